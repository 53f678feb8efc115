// The behaviour bases: how knobs, sliders, buttons, switches and containers turn pointer
// input into values, and how a filmstrip bitmap's frame follows the value.
#include "ICanvas/IControlBases.h"

#include <algorithm>
#include <cmath>

#include "ICanvas/ICanvas.h"
#include "IDeck/IDeckParameter.h"

namespace ideck::icanvas {

namespace {

// Turns presses, drags and wheel events into normalised values for slot 0, stored with SetValue
// and published by SetDirty with push. Knobs and sliders share the arithmetic helpers here, which
// receive Normalise as a function pointer because it is a protected member that free functions
// cannot name. A press seeds mMouseDragValue and each relative drag adds to it, so OnMouseDown has
// to come before OnMouseDrag. Buttons and switches pick their value on the press itself.
// Containers hand their hidden and disabled state down to their children, and the filmstrip code
// reads its owner's value when drawing.
bool IsStepped(const IParam* p) { return p && p->GetStepped() && p->GetStep() > 0.; }

// A normalised value moved to the nearest step of a stepped parameter.
double Quantise(const IParam& p, double normalised, double (*normalise)(const IParam&, double))
{
  // Converts to the plain value and back, since the steps are even in plain units and need not be
  // so in normalised ones.
  return normalise(p, p.GetShape()->NormalizedToValue(normalised, p));
}

// Shared by knobs and sliders: one wheel event moves a stepped parameter by exactly one
// step, anything else by 0.01 (0.001 fine) per unit.
double WheelValue(const IParam* p, double value, float d, bool fine, double (*normalise)(const IParam&, double))
{
  // The result may leave 0..1 here; SetDirty in the calling handlers clamps it.
  if (!IsStepped(p)) return value + (fine ? 0.001 : 0.01) * d;
  if (d == 0.f) return value;
  // Goes to the step grid first, so a value between steps still lands on one. With a range of
  // 0..10, a step of 2 and a plain value of 5, 2.5 rounds to 3 and gives 6, and a wheel move up
  // gives 8.
  double plain = std::clamp(std::round(p->GetShape()->NormalizedToValue(value, *p) / p->GetStep()) * p->GetStep(),
                            p->GetMin(), p->GetMax());
  // Only the sign of d counts. A step past either end is clamped by normalise.
  plain += d > 0.f ? p->GetStep() : -p->GetStep();
  return normalise(*p, plain);
}

// The change a drag of (dX, dY) makes over the span r at gearing g; upwards is positive.
double DragChange(EDirection dir, const IRECT& r, float dX, float dY, double g)
{
  // T - B is negative, which makes upward movement positive: over a height of 100 with gearing 4,
  // dY = -10 gives -10 / -100 / 4 = 0.025.
  return dir == kHorizontal ? dX / (double)(r.R - r.L) / g : dY / (double)(r.T - r.B) / g;
}

}  // namespace

// ---- knob ----

void IKnobControlBase::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  // Drags build on this copy rather than on the slot, whose value may be rounded to a step.
  mMouseDragValue = GetValue(0);
  if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(true, true);
  if (mod.R) PromptUserInput(GetValIdxForPos(x, y));
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(false, true);
  mMouseDown = false;
  Redraw();
}

void IKnobControlBase::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  // Gearing divides the movement, so ten times the gearing makes a fine drag ten times slower.
  const double gearing = IsFineControl(mod, false) ? mGearing * 10. : mGearing;
  // Kept unrounded so that small moves add up. With steps of 0.25, moves of 0.05 from 0 reach 0.15
  // after three and the value jumps to 0.25; adding to the rounded value would return to 0 each
  // time.
  mMouseDragValue = std::clamp(mMouseDragValue + DragChange(mDirection, GetKnobDragBounds(), dX, dY, gearing), 0., 1.);
  const IParam* p = GetParam(0);
  SetValue(IsStepped(p) ? Quantise(*p, mMouseDragValue, Normalise) : mMouseDragValue, 0);
  SetDirty(true, -1);
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  SetValue(WheelValue(GetParam(0), GetValue(0), d, IsFineControl(mod, true), Normalise), 0);
  SetDirty(true, -1);
}

// ---- slider ----

bool ISliderControlBase::ParamIsStepped() const { return IsStepped(GetParam(0)); }

void ISliderControlBase::OnResize()
{
  mTargetRECT = mRECT;
  mMouseIsOver = false;
  // The track is what SnapToMouse and DragChange measure against, so it must follow the draw
  // rectangle.
  mTrack = mRECT;
  Redraw();
}

void ISliderControlBase::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  // The handle jumps to the pointer at once, which already sends the value and runs the action. A
  // stepped slider stays where it is and moves only by dragging.
  if (!ParamIsStepped()) SnapToMouse(x, y, mDirection, mTrack, -1, 0., 1.);
  // Read after the snap, so a relative drag continues from the new position instead of the old
  // one.
  mMouseDragValue = GetValue(0);
  if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(true, true);
  if (mod.R) PromptUserInput(GetValIdxForPos(x, y));
}

void ISliderControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(false, true);
  mMouseDown = false;
  Redraw();
}

void ISliderControlBase::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  const IParam* p = GetParam(0);
  // Relative dragging accumulates movement as a knob does. It is used for steps, and for touchID 0
  // when the cursor is hidden; otherwise the handle follows the pointer position.
  const bool relative = (mod.touchID == 0 && mHideCursorOnDrag) || IsStepped(p);
  if (!relative)
  {
    SnapToMouse(x, y, mDirection, mTrack, -1, 0., 1.);
    return;
  }
  const double gearing = IsFineControl(mod, false) ? mGearing * 10. : mGearing;
  mMouseDragValue = std::clamp(mMouseDragValue + DragChange(mDirection, mTrack, dX, dY, gearing), 0., 1.);
  SetValue(IsStepped(p) ? Quantise(*p, mMouseDragValue, Normalise) : mMouseDragValue, 0);
  SetDirty(true, -1);
}

void ISliderControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  SetValue(WheelValue(GetParam(0), GetValue(0), d, IsFineControl(mod, true), Normalise), 0);
  SetDirty(true, -1);
}

// ---- button ----

IButtonControlBase::IButtonControlBase(const IRECT& bounds, IControlActionFunc action)
    : IControl(bounds, std::move(action))
{
  mDblAsSingleClick = true;
}

void IButtonControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  // The value stays at 1 until OnEndAnimation, so the action needs to start an animation, as
  // DefaultClickActionFunc does, for the button to come back up.
  SetValue(1., 0);
  SetDirty(true, -1);
}

void IButtonControlBase::OnEndAnimation()
{
  // Reset before the base call, so that its redraw and the end action see 0. The return to 0 is
  // not sent to the delegate.
  SetValue(0., 0);
  IControl::OnEndAnimation();
}

// ---- switch ----

ISwitchControlBase::ISwitchControlBase(const IRECT& bounds, int paramIdx, IControlActionFunc action, int numStates)
    : IControl(bounds, paramIdx, std::move(action)),
      mNumStates(numStates),
      mDisabledState((size_t)std::max(numStates, 0))
{
  mDblAsSingleClick = true;
}

void ISwitchControlBase::OnInit()
{
  // Without a parameter the count given to the constructor stays in force.
  if (const IParam* p = GetParam(0))
  {
    // Both ends count as states: a range of 0..3 gives 4.
    mNumStates = (int)(p->GetMax() - p->GetMin()) + 1;
    mDisabledState.resize((size_t)std::max(mNumStates, 0));
  }
}

// Each press moves on by one state and wraps after the last. Four states go 0, 1/3, 2/3, 1 and
// back to 0.
void ISwitchControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  double v = GetValue(0);
  if (mNumStates == 2)
    v = v == 0. ? 1. : 0.;
  else
  {
    // A state count below 2 has no second state: stay at the first.
    v = mNumStates > 2 ? v + 1. / (mNumStates - 1) : 1.1;
    // The limit sits one rounding step above 1, so a sum of fractions that overshoots by that
    // little still counts as the last state; SetDirty then clamps it to 1.
    if (v > 1.0000000000000002) v = 0.;
  }
  SetValue(v, 0);
  mMouseDown = true;
  SetDirty(true, -1);
}

void ISwitchControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  Redraw();
}

void ISwitchControlBase::SetStateDisabled(int state, bool disabled)
{
  // States outside the current count are ignored, so disable states after OnInit if the parameter
  // has more of them than the constructor was told.
  if (state >= 0 && state < (int)mDisabledState.size()) mDisabledState[(size_t)state] = disabled;
  Redraw();
}

void ISwitchControlBase::SetAllStatesDisabled(bool disabled)
{
  std::fill(mDisabledState.begin(), mDisabledState.end(), disabled);
  Redraw();
}

bool ISwitchControlBase::GetStateDisabled(int state) const
{
  return state >= 0 && state < (int)mDisabledState.size() && mDisabledState[(size_t)state];
}

// ---- container ----

IContainerBase::IContainerBase(const IRECT& bounds, AttachFunc attachFunc, ResizeFunc resizeFunc)
    : IControl(bounds), mAttachFunc(std::move(attachFunc)), mResizeFunc(std::move(resizeFunc))
{
  mIgnoreMouse = true;
}

void IContainerBase::OnAttached()
{
  // The attach function is where children get added; the layout has to follow it because OnResize
  // does nothing while there are no children.
  if (mAttachFunc) mAttachFunc(this, mRECT);
  OnResize();
}

void IContainerBase::OnResize()
{
  if (mResizeFunc && !mChildren.empty()) mResizeFunc(this, mRECT);
}

void IContainerBase::Hide(bool hide)
{
  // Every child takes the container's state, so showing the container also shows a child that had
  // been hidden on its own. Nested containers pass it on through the virtual call.
  for (IControl* c : mChildren) c->Hide(hide);
  IControl::Hide(hide);
}

void IContainerBase::SetDisabled(bool disable)
{
  for (IControl* c : mChildren) c->SetDisabled(disable);
  IControl::SetDisabled(disable);
}

// Needs the container itself to be attached, so call it from the attach function or later. Returns
// null when the child was not added.
IControl* IContainerBase::AddChildControl(IControl* child, int tag, const char* group)
{
  if (!child || !GetUI()) return nullptr;
  // Set before attaching, so the child can already reach its parent while it is being attached.
  child->SetParent(this);
  if (!GetUI()->AttachControl(child, tag, group)) return nullptr;
  // Only children that were accepted are listed, and so receive later state changes.
  mChildren.push_back(child);
  return child;
}

void IContainerBase::ForAllChildrenFunc(const std::function<void(IControl*)>& func)
{
  for (IControl* c : mChildren) func(c);
}

// ---- filmstrip ----

int IBitmapBase::FrameForValue(double value, int n)
{
  // Frames count from 1. With n = 5, a value of 0.6 gives 4 * 0.6 + 0.5 = 2.9, cut to 2, so frame
  // 3; a value of 1 gives frame 5.
  if (n < 2 || !(value >= 0.)) return 1;  // NaN shows the first frame
  // Clamped first: a value far outside 0..1 would overflow the conversion to int.
  return std::min(std::max((int)((n - 1) * std::min(value, 1.) + 0.5), 0) + 1, n);
}

void IBitmapBase::DrawBitmap(ICanvas& g)
{
  if (!mOwner || !mBitmap.IsValid()) return;
  // At least 1, because it divides the bitmap size below.
  const int n = std::max(mBitmap.N(), 1);
  const int frame = FrameForValue(mOwner->GetValue(0), mBitmap.N());
  const bool horizontal = mBitmap.GetFramesAreHorizontal();
  const int fw = horizontal ? mBitmap.W() / n : mBitmap.W();
  const int fh = horizontal ? mBitmap.H() : mBitmap.H() / n;
  const IRECT dest = mOwner->GetRECT().GetCentredInside((float)fw, (float)fh);
  // Multiplies before dividing, so leftover pixels do not pile up: for a width of 101 and 3
  // frames, frame 3 starts at 202 / 3 = 67, not at 2 * 33 = 66.
  const int srcX = horizontal ? (frame - 1) * mBitmap.W() / n : 0;
  const int srcY = horizontal ? 0 : (frame - 1) * mBitmap.H() / n;
  g.DrawBitmap(mBitmap, dest, srcX, srcY, &mOwner->GetBlend());
}

void IBitmapBase::RescaleBitmap(ICanvas& g)
{
  // A bitmap that cannot be found at the new scale keeps the one it had.
  IBitmap scaled = g.GetScaledBitmap(mBitmap);
  if (scaled.IsValid()) mBitmap = scaled;
}

}  // namespace ideck::icanvas
