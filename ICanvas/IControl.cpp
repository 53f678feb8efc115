// IControl: the base behaviour of every control (events, value slots, the SetDirty road to
// the plug-in object, prompts, position and size, animation) and the stock action and
// animation functions.
#include "ICanvas/IControl.h"

#include <cmath>
#include <stdexcept>

#include "ICanvas/ICanvas.h"
#include "ICanvas/ICanvasEditorDelegate.h"
#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_Clock.h"

namespace ideck::icanvas {

// Routes user edits and delegate values through the slots in mVals along two different paths. A
// user edit is stored and ends in SetDirty with push, which clamps it, sends it to the delegate
// and peers and then runs the action. A value from the delegate is stored and followed by Redraw,
// which pushes nothing, so it is not echoed back. Setters for appearance finish in Redraw as well.
// Parameter lookups need a delegate and prompts need a graphics context; until these are set, such
// calls quietly do nothing.
double MonotonicMs() { return kit::MonotonicMs(); }

IControl::IControl(const IRECT& bounds, int paramIdx, IControlActionFunc action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action))
{
  // One slot exists even when paramIdx is -1, so GetValue(0) is valid for an unbound control.
  mVals.emplace_back(paramIdx, 0.0);
}

IControl::IControl(const IRECT& bounds, IControlActionFunc action) : IControl(bounds, -1, std::move(action)) {}

IControl::IControl(const IRECT& bounds, const std::vector<int>& params, IControlActionFunc action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action))
{
  // An empty list leaves the control with no slots; GetValue does no range check, so it must not
  // be called then.
  for (int p : params) mVals.emplace_back(p, 0.0);
}

// ---- events ----

void IControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // mDisablePrompt starts out true, so a right click opens nothing until DisablePrompt(false) is
  // called.
  if (mod.R) PromptUserInput(GetValIdxForPos(x, y));
}

// With several slots the default GetValIdxForPos gives -1, which SetValueToDefault takes as a
// request to reset them all.
void IControl::OnMouseDblClick(float x, float y, const IMouseMod&) { SetValueToDefault(GetValIdxForPos(x, y)); }

void IControl::OnMouseOver(float, float, const IMouseMod&)
{
  const bool was = mMouseIsOver;
  mMouseIsOver = true;
  // Pointer moves repeat this call, so only the first one after entering costs a redraw.
  if (!was) Redraw();
}

void IControl::OnMouseOut()
{
  const bool was = mMouseIsOver;
  mMouseIsOver = false;
  if (was) Redraw();
}

void IControl::OnDropMultiple(const std::vector<const char*>& paths)
{
  if (!paths.empty()) OnDrop(paths[0]);
}

bool IControl::OnGesture(const IGestureInfo& info)
{
  auto it = mGestureFuncs.find(info.type);
  if (it == mGestureFuncs.end()) return false;
  mLastGesture = info.type;
  it->second(this, info);
  return true;
}

void IControl::OnPopupMenuSelection(IPopupMenu* menu, int valIdx)
{
  if (!menu || valIdx < 0 || GetParamIdx(valIdx) < 0 || mDisablePrompt) return;
  const IParam* p = GetParam(0);
  if (!p) return;
  SetValueFromUserInput(Normalise(*p, (double)menu->GetChosenItemIdx()), valIdx);
}

void IControl::DrawPTHighlight(ICanvas& g)
{
  if (mPTisHighlighted) g.FillCircle(mPTHighlightColor, mTargetRECT.R - 5.f, mTargetRECT.T + 5.f, 2.f);
}

// ---- values ----

double IControl::Normalise(const IParam& p, double v)
{
  // Rounding comes before clamping because the nearest multiple of the step can lie outside the
  // range: with 0..1 and a step of 0.6, v = 1 rounds to 1.2 and is then brought back to 1.
  if (p.GetStepped() && p.GetStep() > 0.) v = std::round(v / p.GetStep()) * p.GetStep();
  v = std::clamp(v, p.GetMin(), p.GetMax());
  return std::clamp(p.GetShape()->ValueToNormalized(v, p), 0.0, 1.0);
}

// Returns the first matching slot. Unbound slots hold -1, so asking for -1 finds the first of
// those.
int IControl::LinkedToParam(int paramIdx) const
{
  for (int v = 0; v < NVals(); ++v)
    if (mVals[(size_t)v].idx == paramIdx) return v;
  return -1;
}

// Changes the binding only; the slot keeps its old value until someone sets a new one.
void IControl::SetParamIdx(int paramIdx, int valIdx)
{
  if (valIdx < 0 || valIdx >= NVals()) return;  // no such slot: nothing changes
  mVals[(size_t)valIdx].idx = paramIdx;
  Redraw();
}

const IParam* IControl::GetParam(int valIdx) const
{
  const int idx = GetParamIdx(valIdx);
  if (idx < 0 || !mDelegate || idx >= mDelegate->NParams()) return nullptr;
  return mDelegate->GetParam(idx);
}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
  if (valIdx < 0 || valIdx >= NVals()) return;
  // While the user holds this control, values from the delegate are dropped so that they cannot
  // pull it away from the pointer.
  if (mGraphics && mGraphics->IsCaptured(this)) return;
  const double current = GetValue(valIdx);
  if (value != current || std::isnan(value) || std::isnan(current))
  {
    SetValue(value, valIdx);
    Redraw();
  }
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
  if (valIdx < 0 || valIdx >= NVals()) return;
  // Entering the value already held sends nothing and does not run the action.
  if (GetValue(valIdx) != value)
  {
    SetValue(value, valIdx);
    SetDirty(true, valIdx);
  }
}

void IControl::SetValueToDefault(int valIdx)
{
  if (NVals() == 1) valIdx = 0;
  for (int v = 0; v < NVals(); ++v)
  {
    if (valIdx >= 0 && v != valIdx) continue;
    // Slots without a parameter have no default and keep their value.
    if (const IParam* p = GetParam(v)) SetValue(Normalise(*p, p->GetDefault()), v);
  }
  // One push after the loop, so the action runs once however many slots were reset.
  SetDirty(true, valIdx);
}

// A negative index covers every slot. An index past the last one makes both loops empty, but the
// control is still marked dirty and, with push, the action still runs.
void IControl::SetDirty(bool push, int valIdx)
{
  if (NVals() == 1) valIdx = 0;
  const int first = valIdx >= 0 ? valIdx : 0;
  const int end = valIdx >= 0 ? std::min(valIdx + 1, NVals()) : NVals();
  // Clamping comes first so that the delegate, the peers and the action see values within 0..1;
  // callers such as the wheel handlers rely on this and may store a value slightly outside.
  for (int v = first; v < end; ++v) SetValue(std::clamp(GetValue(v), 0.0, 1.0), v);
  mDirty = true;
  if (mGraphics) mGraphics->OnControlDirtied();
  if (!push) return;
  for (int v = first; v < end; ++v)
  {
    const int paramIdx = GetParamIdx(v);
    if (paramIdx < 0) continue;
    if (mDelegate) mDelegate->SendParameterValueFromUI(paramIdx, GetValue(v));
    if (mGraphics) mGraphics->UpdatePeers(this, v);
  }
  // Runs last and once per call, when all the slots have been sent.
  if (mActionFunc) mActionFunc(this);
}

void IControl::SnapToMouse(float x, float y, EDirection direction, const IRECT& b, int valIdx, double minClip,
                           double maxClip)
{
  x = std::clamp(x, b.L, b.R);
  y = std::clamp(y, b.T, b.B);
  // Screen y grows downwards, so the vertical case is inverted: with T = 0 and B = 200, y = 50
  // gives 1 - 0.25 = 0.75. Points outside b were pinned to its edge above.
  double v = direction == kHorizontal ? (x - b.L) / (b.R - b.L) : 1.0 - (y - b.T) / (b.B - b.T);
  // Rounded to thousandths before clipping, so the clip limits themselves are kept exactly.
  v = std::clamp(std::round(v / 0.001) * 0.001, minClip, maxClip);
  for (int i = 0; i < NVals(); ++i)
    if (valIdx < 0 || i == valIdx) SetValue(v, i);
  SetDirty(true, valIdx);
}

// ---- geometry and state ----

void IControl::SetPosition(float x, float y)
{
  x = std::max(x, 0.f);
  y = std::max(y, 0.f);
  // The offset is taken after clamping: from L = 30, a request for x = -10 moves by -30, not -40.
  const float dx = x - mRECT.L, dy = y - mRECT.T;
  mRECT = mRECT.GetTranslated(dx, dy);
  mMouseIsOver = false;
  OnResize();
  mTargetRECT = mTargetRECT.GetTranslated(dx, dy);
  mMouseIsOver = false;
}

void IControl::SetSize(float w, float h)
{
  w = std::max(w, 0.f);
  h = std::max(h, 0.f);
  // The top left corner stays, and any separate hit rectangle is replaced by the new draw
  // rectangle.
  mRECT = mTargetRECT = IRECT(mRECT.L, mRECT.T, mRECT.L + w, mRECT.T + h);
  mMouseIsOver = false;
  OnResize();
}

void IControl::Hide(bool hide)
{
  if (mHide == hide) return;
  mHide = hide;
  Redraw();
}

void IControl::SetDisabled(bool disable)
{
  const float weight = disable ? 0.25f : 1.f;
  // The weight is compared too, because SetBlend may have changed it since; calling again with the
  // same flag then restores 0.25 or 1.
  if (mDisabled == disable && mBlend.mWeight == weight) return;
  mBlend.mWeight = weight;
  mDisabled = disable;
  Redraw();
}

void IControl::SetBlend(const IBlend& blend)
{
  if (mBlend == blend) return;
  mBlend = blend;
  Redraw();
}

bool IControl::IsHit(float x, float y) const
{
  if (mTargetRECT.Empty()) return false;
  // Right and bottom edges are excluded, so two controls sharing an edge never both claim a point
  // on it.
  return x >= mTargetRECT.L && x < mTargetRECT.R && y >= mTargetRECT.T && y < mTargetRECT.B;
}

// ---- prompts, highlight, animation, gestures ----

void IControl::PromptUserInput(int valIdx)
{
  if (valIdx < 0 || GetParamIdx(valIdx) < 0 || mDisablePrompt || !mGraphics) return;
  const IParam* p = GetParam(valIdx);
  if (!p) return;
  // A parameter with display texts gets the whole control as its prompt area, others a 40 by 16
  // box.
  const IRECT r =
    p->NDisplayTexts() > 0 ? mRECT : IRECT(mRECT.MW() - 20.f, mRECT.MH() - 8.f, mRECT.MW() + 20.f, mRECT.MH() + 8.f);
  mGraphics->PromptUserInput(*this, r, valIdx);
  Redraw();
}

void IControl::PromptUserInput(const IRECT& bounds, int valIdx)
{
  if (valIdx < 0 || GetParamIdx(valIdx) < 0 || mDisablePrompt || !mGraphics) return;
  mGraphics->PromptUserInput(*this, bounds, valIdx);
}

void IControl::SetPTParameterHighlight(bool on, int colorIdx)
{
  static const IColor colours[] = {COLOR_RED, COLOR_BLUE, COLOR_GREEN, COLOR_YELLOW};
  // An index outside 0..3 keeps the current colour.
  const IColor colour = colorIdx >= 0 && colorIdx < 4 ? colours[colorIdx] : mPTHighlightColor;
  if (mPTisHighlighted == on && mPTHighlightColor == colour) return;
  mPTHighlightColor = colour;
  mPTisHighlighted = on;
  Redraw();
}

double IControl::GetAnimationProgress() const
{
  if (!mAnimationFunc) return 0.;
  return (MonotonicMs() - mAnimationStartTime) / mAnimationDuration;
}

void IControl::OnEndAnimation()
{
  // Cleared before the end action runs, so that the action can start a new animation without
  // having it wiped here. It also stops IsDirty from reporting true on every call.
  mAnimationFunc = nullptr;
  Redraw();
  if (mAnimationEndActionFunc) mAnimationEndActionFunc(this);
}

IControl* IControl::AttachGestureRecognizer(EGestureType type, IGestureFunc func)
{
  mGestureFuncs.emplace((int)type, std::move(func));
  if (mGraphics) mGraphics->AttachGestureRecognizer(type);
  return this;
}

void DefaultAnimationFunc(IControl* caller)
{
  // Progress is elapsed time over duration, so at 100 ms the animation ends on the first call
  // after more than 100 ms have passed.
  if (caller->GetAnimationFunction() && caller->GetAnimationProgress() > 1.) caller->OnEndAnimation();
}

void DefaultClickActionFunc(IControl* caller) { caller->SetAnimation(DefaultAnimationFunc, 100); }

void EmptyClickActionFunc(IControl*) {}

}  // namespace ideck::icanvas
