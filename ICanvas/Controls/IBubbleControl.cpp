// IBubbleControl: placement beside or above the caller with the arrow on the right edge,
// the fade-in, hold and fade-out animation, and the drawing of the rounded body with its
// arrow, drop shadow and text.
#include "ICanvas/Controls/IBubbleControl.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

namespace {
// Shows a short-lived text bubble whose life is a state machine driven by animation callbacks.
// ShowBubble measures the text, places the body, picks the arrow's edge and, from kHidden, starts
// the fade-in through the action function. Animation sets the blend weight on each tick and
// changes state when the time is up; AnimationEnded starts the hold. Draw reads the bounds, arrow
// direction and weight left by these steps.
constexpr int kFadeMs = 200;
constexpr int kHoldMs = 1000;
}  // namespace

IBubbleControl::IBubbleControl(const IText& text, const IColor& fillColor, const IColor& strokeColor, float roundness)
    : IControl(IRECT()), mRoundness(roundness), mFillColor(fillColor), mStrokeColor(strokeColor)
{
  mText = text;
  mHide = true;
  mIgnoreMouse = true;
  // The callbacks capture this, so the bubble must stay at the same address for as long as they
  // can run.
  mActionFunc = [this](IControl*) {
    SetAnimation([this](IControl*) { Animation(); });
    StartAnimation(kFadeMs);
  };
  mAnimationEndActionFunc = [this](IControl*) { AnimationEnded(); };
}

void IBubbleControl::Animation()
{
  const double p = GetAnimationProgress();
  // While time remains only the weight changes: halfway through the fade-in, with mOpacity 0.95,
  // it is 0.475.
  if (p <= 1.)
  {
    if (mState == kFadingIn)
      mBubbleBlend.mWeight = (float)p * mOpacity;
    else if (mState == kShown)
      mBubbleBlend.mWeight = mOpacity;
    else if (mState == kFadingOut)
      mBubbleBlend.mWeight = (float)(1. - p) * mOpacity;
    return;
  }
  switch (mState)
  {
    case kFadingIn:
      mBubbleBlend.mWeight = mOpacity;
      // Set before OnEndAnimation, because AnimationEnded starts the hold only in kShown.
      mState = kShown;
      OnEndAnimation();
      break;
    case kShown:
      // Held while the caller is pressed; otherwise the fade-out starts.
      if (!(mCaller && GetUI() && GetUI()->IsCaptured(mCaller)))
      {
        mBubbleBlend.mWeight = mOpacity;
        mState = kFadingOut;
      }
      // Runs the action function, which starts another 200 ms run. If the state is now kFadingOut,
      // that run is the fade-out; if the caller is still pressed, it is a further wait, after
      // which the press is tested again.
      SetDirty(true);
      break;
    case kFadingOut:
      mBubbleBlend.mWeight = 0.f;
      Hide(true);
      // ShowBubble starts a new fade-in only from this state.
      mState = kHidden;
      mTouchID = 0;
      SetDirty(false);
      OnEndAnimation();
      break;
    default: OnEndAnimation(); break;
  }
}

void IBubbleControl::AnimationEnded()
{
  // The end of the fade-out arrives here too, with the state already kHidden, and must not start a
  // hold.
  if (mState != kShown) return;
  SetAnimation([this](IControl*) { Animation(); });
  StartAnimation(kHoldMs);
}

// A bubble that is already showing takes the new text and place but keeps its current phase.
void IBubbleControl::ShowBubble(IControl* caller, float x, float y, const char* str, EDirection dir,
                                const IRECT& minimumContent, uint64_t touchID)
{
  ICanvas* g = GetUI();
  if (mMaxBounds.W() == 0.f && g) mMaxBounds = g->GetBounds();
  mDirection = dir;
  mTouchID = touchID;
  mStr = str ? str : "";

  IRECT c;
  MeasureText(mStr.c_str(), c);
  if (!minimumContent.Empty())
  {
    if (c.W() < minimumContent.W()) c.R = c.L + minimumContent.W();
    if (c.H() < minimumContent.H()) c.B = c.T + minimumContent.H();
  }
  const float s = mDropShadowSize, m = mHorizontalTextPadding;
  // Room for the shadow is added on all sides and text padding left and right: text of 40 x 12
  // gives 70 x 32. Draw takes the shadow's margin off again, leaving a body of 50 x 12.
  c = IRECT(c.L - m - s, c.T - s, c.R + m + s, c.B + s);
  const float w = c.W(), hh = c.H() / 2.f;
  if (dir == kHorizontal)
  {
    mBubbleBounds = IRECT(x, y - hh, x + w, y + hh);
    // Too close to the right limit, the bubble flips to the caller's left and its arrow moves to
    // the right edge. Without a caller there is nothing to flip around, so it stays.
    if (mBubbleBounds.R > mMaxBounds.R - m - s && caller)
    {
      const float left = caller->GetRECT().L;
      mBubbleBounds = IRECT(left - w, y - hh, left, y + hh);
      mArrowDir = 1;
    }
    else
      mArrowDir = 3;
  }
  else
  {
    mBubbleBounds = IRECT(x - w / 2.f, y - 2.f * hh, x + w / 2.f, y);
    if (mBubbleBounds.T < mMaxBounds.T)
    {
      // Moves the top to y plus the caller's height: with y = 20, a bubble 32 high and a caller 40
      // high, -12 becomes 60.
      const float down = (caller ? caller->GetRECT().H() : 0.f) + mBubbleBounds.H();
      mBubbleBounds = mBubbleBounds.GetTranslated(0.f, down);
      mArrowDir = 0;
    }
    else
      mArrowDir = 2;
  }

  // Covers the former place as well as the new one, so a moved bubble is redrawn over both.
  mRECT = mRECT.Union(mBubbleBounds);
  mMouseIsOver = false;
  OnResize();
  if (mState == kHidden)
  {
    Hide(false);
    mState = kFadingIn;
    SetDirty(true, -1);
  }
  // For a new caller the rectangle shrinks to the new place, and the redraw of all controls clears
  // the old one. The test needs the previous mCaller, so that is replaced last.
  if (caller != mCaller)
  {
    mRECT = mBubbleBounds;
    if (g) g->SetAllControlsDirty();
  }
  mCaller = caller;
}

void IBubbleControl::MeasureText(const char* str, IRECT& bounds) const
{
  if (GetUI()) GetUI()->MeasureText(mText, str, bounds);
}

void IBubbleControl::Draw(ICanvas& g)
{
  const IRECT r = mBubbleBounds.GetPadded(-mDropShadowSize);
  g.DrawFastDropShadow(r, mBubbleBounds, 2.f, mRoundness, 10.f, &mBubbleBlend);
  DrawBubble(g, r);
  DrawContent(g, r);
}

void IBubbleControl::DrawContent(ICanvas& g, const IRECT& r)
{
  if (!mStr.empty()) g.DoDrawText(mText, mStr.c_str(), r, &mBubbleBlend);
}

// Traces the outline clockwise from the left edge, with the arrow put in between the corners of
// its own edge. The tip reaches mArrowSize beyond r, by default equal to the shadow margin, so it
// ends at the edge of mBubbleBounds.
void IBubbleControl::DrawBubble(ICanvas& g, const IRECT& r)
{
  const float rd = mRoundness, a = mArrowSize, h = a / 2.f, mx = r.MW(), my = r.MH();
  auto topRight = [&] { g.PathArc(r.R - rd, r.T + rd, rd, 0.f, 90.f, kCW); };
  auto bottomRight = [&] { g.PathArc(r.R - rd, r.B - rd, rd, 90.f, 180.f, kCW); };
  auto bottomLeft = [&] { g.PathArc(r.L + rd, r.B - rd, rd, 180.f, 270.f, kCW); };
  g.PathClear();
  g.PathMoveTo(r.L, r.T + rd);
  g.PathArc(r.L + rd, r.T + rd, rd, 270.f, 360.f, kCW);
  switch (mArrowDir)
  {
    case 0:
      g.PathLineTo(mx - h, r.T);
      g.PathLineTo(mx, r.T - a);
      g.PathLineTo(mx + h, r.T);
      topRight();
      bottomRight();
      bottomLeft();
      break;
    case 1:
      topRight();
      g.PathLineTo(r.R, my - h);
      g.PathLineTo(r.R + a, my);
      g.PathLineTo(r.R, my + h);
      bottomRight();
      bottomLeft();
      break;
    case 2:
      topRight();
      bottomRight();
      g.PathLineTo(mx + h, r.B);
      g.PathLineTo(mx, r.B + a);
      g.PathLineTo(mx - h, r.B);
      bottomLeft();
      break;
    case 3:
      topRight();
      bottomRight();
      bottomLeft();
      g.PathLineTo(r.L, my + h);
      g.PathLineTo(r.L - a, my);
      g.PathLineTo(r.L, my - h);
      break;
    default: break;
  }
  g.PathClose();
  IFillOptions fill;
  // Keeps the path after the fill so that the stroke can use it.
  fill.mPreserve = true;
  g.PathFill(mFillColor, fill, &mBubbleBlend);
  g.PathStroke(mStrokeColor, mStrokeThickness, IStrokeOptions(), &mBubbleBlend);
}

}  // namespace ideck::icanvas
