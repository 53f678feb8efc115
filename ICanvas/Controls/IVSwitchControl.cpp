// The stepping vector switches: layout, drawing, the value text, and the slide switch's
// handle animation between two state slots.
#include "ICanvas/Controls/IVSwitchControl.h"

#include <algorithm>

#include "ICanvas/Controls/IVParamText.h"
#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// ---- switch ----

IVSwitchControl::IVSwitchControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                 bool valueInButton)
    : ISwitchControlBase(bounds, paramIdx, SplashClickActionFunc, 2), IVectorBase(style, false, valueInButton)
{
  MiddleAlignValue(valueInButton);
  AttachIControl(this, label);
}

// Index -1 binds no parameter, so SetDirty leaves the value text as it was last set.
IVSwitchControl::IVSwitchControl(const IRECT& bounds, IControlActionFunc action, const char* label,
                                 const IVStyle& style, int numStates, bool valueInButton)
    : ISwitchControlBase(bounds, -1, std::move(action), numStates), IVectorBase(style, false, valueInButton)
{
  MiddleAlignValue(valueInButton);
  AttachIControl(this, label);
}

// The alignment is changed before the copy so that mText, the control's own text style, matches
// the value text that is drawn.
void IVSwitchControl::MiddleAlignValue(bool valueInButton)
{
  if (valueInButton) mStyle.valueText.mVAlign = kVAlignMiddle;
  mText = mStyle.valueText;
}

void IVSwitchControl::Draw(ICanvas& g)
{
  DrawBackground(g, mRECT);
  DrawLabel(g);
  DrawWidget(g);
  DrawValue(g, false);
}

void IVSwitchControl::DrawWidget(ICanvas& g)
{
  DrawPressableShape(g, mShape, mWidgetBounds, mMouseDown, mMouseIsOver, IsDisabled());
}

// Refreshes the value text whenever the switch is marked dirty, after the base call so that a
// value pushed there is already in the parameter. The index is ignored and -1 is passed on.
void IVSwitchControl::SetDirty(bool push, int)
{
  IControl::SetDirty(push, -1);
  if (const IParam* p = GetParam(0))
  {
    KIT_String s;
    p->GetDisplay(p->Value(), false, s);
    mValueStr = s.Get();
  }
}

void IVSwitchControl::OnInit()
{
  ISwitchControlBase::OnInit();
  ShowParamNameAndValue(*this, GetParam(0));
}

void IVSwitchControl::OnResize()
{
  SetTargetRECT(MakeRects(mRECT, true));
  // The widget may have moved away from the mouse, so the old hover is dropped.
  mMouseIsOver = false;
  SetDirty(false);
}

// Clicks on the label, or on a value text outside the widget, do not step the switch.
bool IVSwitchControl::IsHit(float x, float y) const { return mWidgetBounds.Contains(x, y); }

void IVSwitchControl::OnMouseOut()
{
  ISwitchControlBase::OnMouseOut();
  SetDirty(false);
}

// ---- toggle ----

IVToggleControl::IVToggleControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                 const char* offText, const char* onText)
    : IVSwitchControl(bounds, paramIdx, label, style, true),
      mOffText(offText ? offText : ""),
      mOnText(onText ? onText : "")
{}

IVToggleControl::IVToggleControl(const IRECT& bounds, IControlActionFunc action, const char* label,
                                 const IVStyle& style, const char* offText, const char* onText, bool initialState)
    : IVSwitchControl(bounds, std::move(action), label, style, 2, true),
      mOffText(offText ? offText : ""),
      mOnText(onText ? onText : "")
{
  SetValue(initialState ? 1. : 0.);
}

void IVToggleControl::DrawWidget(ICanvas& g)
{
  // The pressed look follows the value rather than the mouse button, so the toggle stays down
  // while it is on.
  DrawPressableShape(g, mShape, mWidgetBounds, GetValue() > 0.5, mMouseIsOver, IsDisabled());
}

void IVToggleControl::DrawValue(ICanvas& g, bool mouseOver)
{
  const IBlend blend = ControlBlend();
  if (mouseOver) g.FillRect(GetColor(kHL), mValueBounds, &blend);
  // The text is chosen from the value on each draw; mValueStr, which SetDirty fills from the
  // parameter, is not shown.
  g.DrawText(mStyle.valueText, GetValue() > 0.5 ? mOnText.c_str() : mOffText.c_str(), mValueBounds, &blend);
}

// ---- slide switch ----

IVSlideSwitchControl::IVSlideSwitchControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                           bool valueInButton, EDirection direction)
    : IVSwitchControl(bounds, paramIdx, label, style, valueInButton), mDirection(direction)
{
  // Replaces the splash that the base constructor installed as the click action.
  SetActionFunction(StartSlide);
}

IVSlideSwitchControl::IVSlideSwitchControl(const IRECT& bounds, IControlActionFunc action, const char* label,
                                           const IVStyle& style, bool valueInButton, EDirection direction,
                                           int numStates, int initialState)
    : IVSwitchControl(bounds, nullptr, label, style, numStates, valueInButton), mDirection(direction)
{
  // The state number as a normalised value: for two states the number itself, and a state
  // past the last is the last.
  SetValue(numStates > 1 ? std::clamp((double)initialState / (numStates - 1), 0., 1.) : 0.);
  SetActionFunction(StartSlide);
  // The caller's action is held back until the slide ends; the base was given nullptr because the
  // click action only starts the slide.
  SetAnimationEndActionFunction(std::move(action));
}

// Splits the widget into one slot per state, with the handle at the selected slot and the slide's
// target at the next one. The target wraps round: with three states and the last selected, (2 + 1)
// % 3 gives slot 0. Fewer than one state counts as one, which keeps the division and the modulo
// valid.
void IVSlideSwitchControl::UpdateRects()
{
  const int n = std::max(mNumStates, 1);
  const int i = std::clamp(SelectedState(GetValue(), n), 0, n - 1);
  mStartRect = mWidgetBounds.SubRect(mDirection, n, i);
  mHandleBounds = mStartRect;
  mEndRect = mWidgetBounds.SubRect(mDirection, n, (i + 1) % n);
  if (mValueInWidget) mValueBounds = mHandleBounds;
}

void IVSlideSwitchControl::StartSlide(IControl* caller) { caller->SetAnimation(Slide, 100); }

void IVSlideSwitchControl::Slide(IControl* caller)
{
  // The cast holds because only this class's constructors install StartSlide, which in turn
  // installs Slide.
  auto* s = static_cast<IVSlideSwitchControl*>(caller);
  const float p = (float)caller->GetAnimationProgress();
  const auto lerp = [p](float a, float b) { return a + (b - a) * p; };
  const IRECT &a = s->mStartRect, &b = s->mEndRect;
  // Each edge moves in a straight line: a left edge going from 0 to 50 is at 25 when p is 0.5.
  s->mHandleBounds = IRECT(lerp(a.L, b.L), lerp(a.T, b.T), lerp(a.R, b.R), lerp(a.B, b.B));
  if (s->mValueInWidget) s->mValueBounds = s->mHandleBounds;
  // Progress can run past 1, carrying the handle slightly beyond its slot; OnEndAnimation then
  // puts it exactly in place.
  if (p > 1.f) caller->OnEndAnimation();
}

void IVSlideSwitchControl::OnEndAnimation()
{
  // The handle settles in the new state's slot before the base's end handling runs.
  UpdateRects();
  IVSwitchControl::OnEndAnimation();
}

void IVSlideSwitchControl::SetDirty(bool push, int valIdx)
{
  IVSwitchControl::SetDirty(push, valIdx);
  // During a slide the rectangles must keep the slots it began with, or the start and target would
  // shift under the moving handle.
  if (!GetAnimationFunction()) UpdateRects();
}

void IVSlideSwitchControl::OnResize()
{
  IVSwitchControl::OnResize();
  // Needed for a resize during a slide, when SetDirty skips this step and the slots would keep the
  // old widget's size.
  UpdateRects();
}

void IVSlideSwitchControl::Draw(ICanvas& g)
{
  DrawBackground(g, mRECT);
  DrawWidget(g);
  DrawLabel(g);
  // The value text is left out while the handle moves and returns once the animation function is
  // cleared.
  if (!GetAnimationFunction()) DrawValue(g, false);
}

void IVSlideSwitchControl::DrawWidget(ICanvas& g)
{
  DrawTrack(g, mWidgetBounds);
  DrawHandle(g, mHandleBounds);
}

void IVSlideSwitchControl::DrawTrack(ICanvas& g, const IRECT& bounds)
{
  // The radius comes from the handle's shorter side, not the whole track's: a 40 by 20 handle with
  // roundness 1 gives 10.
  const float radius = std::min(mHandleBounds.W(), mHandleBounds.H()) * 0.5f * mStyle.roundness;
  g.FillRoundRect(GetColor(kSH), bounds, radius);
}

void IVSlideSwitchControl::DrawHandle(ICanvas& g, const IRECT& bounds)
{
  DrawPressableShape(g, mShape, bounds, mMouseDown, mMouseIsOver, IsDisabled());
}

}  // namespace ideck::icanvas
