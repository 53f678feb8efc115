// The SVG controls: the plain image (through the cached layer when asked), the two-state
// images of the button and toggle in their chosen colours, the turning knob, the switch's
// image per state, and the slider's layout of track and handle.
#include "ICanvas/Controls/ISVGControl.h"

#include <algorithm>

namespace ideck::icanvas {

// Draws SVG images placed or chosen by a control's rectangle, value and mouse state. The plain
// image goes straight to the canvas or through mLayer, which is recorded without the blend because
// DrawLayer applies it; blending in both places would fade the image twice. Button and toggle
// share DrawTwoState, while the knob turns its value into an angle and the switch into an image
// index. For the slider, OnResize computes the rectangles that Draw and GetHandleBounds read, so a
// layout has to come first.
void ISVGControl::Draw(ICanvas& g)
{
  if (!mUseLayer)
  {
    g.DrawSVG(mSVG, mRECT, &mBlend);
    return;
  }
  if (!g.CheckLayer(mLayer))
  {
    g.StartLayer(this, mRECT, false);
    g.DrawSVG(mSVG, mRECT);
    mLayer = g.EndLayer();
  }
  g.DrawLayer(mLayer, &mBlend);
}

// ---- button and toggle ----

void ISVGTwoStateImages::DrawTwoState(ICanvas& g, const IControl& c) const
{
  const bool isOn = c.GetValue(0) > 0.5;
  const ISVG& image = isOn ? mOnSVG : mOffSVG;
  // The index is 1 for on plus 2 for mouse over, the order of ISVGStateColors: on with the mouse
  // over takes entry 3. A value of exactly 0.5 counts as off.
  const IColor& color = mColors[(size_t)((isOn ? 1 : 0) + (c.GetMouseIsOver() ? 2 : 0))];
  // The colour goes in the last argument for fills and in the one before it for strokes; any other
  // replacement leaves mColors unused.
  if (mColorReplacement == kColorReplaceFill)
    g.DrawSVG(image, c.GetRECT(), &c.GetBlend(), nullptr, &color);
  else if (mColorReplacement == kColorReplaceStroke)
    g.DrawSVG(image, c.GetRECT(), &c.GetBlend(), &color, nullptr);
  else
    g.DrawSVG(image, c.GetRECT(), &c.GetBlend());
}

ISVGButtonControl::ISVGButtonControl(const IRECT& bounds, IControlActionFunc action, const ISVG& offImage,
                                     const ISVG& onImage)
    : IButtonControlBase(bounds, std::move(action)), ISVGTwoStateImages(offImage, onImage)
{}

// One image serves both states, so only the colours can tell on from off.
ISVGButtonControl::ISVGButtonControl(const IRECT& bounds, IControlActionFunc action, const ISVG& image,
                                     const ISVGStateColors& colors, int replacement)
    : IButtonControlBase(bounds, std::move(action)), ISVGTwoStateImages(image, image, colors, replacement)
{}

// The action overloads pass -1 as the parameter index, the paramIdx overloads a null action; the
// state count is 2 in both, matching the two images.
ISVGToggleControl::ISVGToggleControl(const IRECT& bounds, IControlActionFunc action, const ISVG& offImage,
                                     const ISVG& onImage)
    : ISwitchControlBase(bounds, -1, std::move(action), 2), ISVGTwoStateImages(offImage, onImage)
{}

ISVGToggleControl::ISVGToggleControl(const IRECT& bounds, int paramIdx, const ISVG& offImage, const ISVG& onImage)
    : ISwitchControlBase(bounds, paramIdx, nullptr, 2), ISVGTwoStateImages(offImage, onImage)
{}

ISVGToggleControl::ISVGToggleControl(const IRECT& bounds, IControlActionFunc action, const ISVG& image,
                                     const ISVGStateColors& colors, int replacement)
    : ISwitchControlBase(bounds, -1, std::move(action), 2), ISVGTwoStateImages(image, image, colors, replacement)
{}

ISVGToggleControl::ISVGToggleControl(const IRECT& bounds, int paramIdx, const ISVG& image,
                                     const ISVGStateColors& colors, int replacement)
    : ISwitchControlBase(bounds, paramIdx, nullptr, 2), ISVGTwoStateImages(image, image, colors, replacement)
{}

// ---- knob ----

ISVGKnobControl::ISVGKnobControl(const IRECT& bounds, const ISVG& image, int paramIdx)
    : IKnobControlBase(bounds, paramIdx, kVertical, 4.), mSVG(image)
{
  mHideCursorOnDrag = true;
}

void ISVGKnobControl::Draw(ICanvas& g)
{
  // With the default angles 0.5 gives 0, the image unturned, and 0.75 gives -135 + 270 * 0.75 =
  // 67.5 degrees.
  const double angle = mStartAngle + (mEndAngle - mStartAngle) * GetValue(0);
  g.DrawRotatedSVG(mSVG, mRECT.MW(), mRECT.MH(), mRECT.W(), mRECT.H(), angle, &mBlend);
}

void ISVGKnobControl::SetSVG(const ISVG& image)
{
  mSVG = image;
  SetDirty(false);
}

// ---- switch ----

ISVGSwitchControl::ISVGSwitchControl(const IRECT& bounds, const std::vector<ISVG>& images, int paramIdx,
                                     IControlActionFunc action)
    : ISwitchControlBase(bounds, paramIdx, std::move(action), (int)images.size()), mSVGs(images)
{}

int ISVGSwitchControl::GetImageIndex() const
{
  const double v = std::clamp(GetValue(0), 0., 1.);  // NaN stays NaN and picks the first below
  // Rounds to the nearest state: with 4 states, 0.4 gives 3 * 0.4 + 0.5 = 1.7, so 1, and 0.5 gives
  // 2. The comparison is false for NaN, which keeps it out of the integer cast.
  const int i = v >= 0. ? (int)((mNumStates - 1) * v + 0.5) : 0;
  // A parameter may bring more states than there are images: the last image stands for the rest.
  return std::clamp(i, 0, std::max((int)mSVGs.size() - 1, 0));
}

void ISVGSwitchControl::Draw(ICanvas& g)
{
  // GetImageIndex returns 0 even without images, and that would index an empty vector.
  if (mSVGs.empty()) return;
  g.DrawSVG(mSVGs[(size_t)GetImageIndex()], mRECT, &mBlend);
}

// ---- slider ----

ISVGSliderControl::ISVGSliderControl(const IRECT& bounds, const ISVG& handleImage, const ISVG& trackImage, int paramIdx,
                                     EDirection direction, double gearing)
    : ISliderControlBase(bounds, paramIdx, direction, gearing, 0.f), mHandleSVG(handleImage), mTrackSVG(trackImage)
{}

namespace {

// A rectangle of (w, h) centred in r; a width below 1 counts as 1, a height of 0 or less as
// the width.
IRECT CentredOfSize(const IRECT& r, float w, float h)
{
  const float cw = std::max(w, 1.f), ch = h > 0.f ? h : cw;
  return r.GetCentredInside(cw, ch);
}

// Keeps the aspect and ratio divisions in OnResize clear of a zero divisor.
bool HasArea(const ISVG& image) { return image.W() > 0.f && image.H() > 0.f; }

}  // namespace

void ISVGSliderControl::OnResize()
{
  // Images without area have no aspect to lay out by: the track is the whole rectangle.
  if (!HasArea(mHandleSVG) || !HasArea(mTrackSVG))
  {
    mTrackSVGBounds = mTrack = mRECT;
    mHandleBoundsAtMax = IRECT();
    SetDirty(false);
    return;
  }
  const float trackAspect = mTrackSVG.W() / mTrackSVG.H(), handleAspect = mHandleSVG.W() / mHandleSVG.H();
  const float ratio = mHandleSVG.H() / mTrackSVG.H();
  if (mDirection == kVertical)
  {
    // For a rectangle 200 high, a 20 by 100 track image and a 20 by 10 handle image, the track
    // becomes 40 by 200 and the handle 40 by 20. At value 1 the handle covers the top 20, and
    // mTrack keeps the other 180: the handle's travel, not the visible track.
    const float h = mRECT.H();
    mTrackSVGBounds = CentredOfSize(mRECT, h * trackAspect, h);
    const float handleH = h * ratio;
    const IRECT handle = CentredOfSize(IRECT(), handleH * handleAspect, handleH);
    const float hw = handle.W(), hh = handle.H(), cx = mRECT.MW();
    mHandleBoundsAtMax = IRECT(cx - hw / 2.f, mTrackSVGBounds.T, cx + hw / 2.f, mTrackSVGBounds.T + hh);
    mTrack = mTrackSVGBounds;
    mTrack.T += hh;
  }
  else
  {
    // Here the width leads and fixes the track's height; the travel loses the handle's width at
    // the left end.
    mTrackSVGBounds = CentredOfSize(mRECT, mRECT.W(), mRECT.W() / trackAspect);
    const float handleH = mTrackSVGBounds.H() * ratio;
    const IRECT handle = CentredOfSize(IRECT(), handleH * handleAspect, handleH);
    const float hw = handle.W(), hh = handle.H(), cy = mTrackSVGBounds.MH();
    mHandleBoundsAtMax = IRECT(mTrackSVGBounds.R - hw, cy - hh / 2.f, mTrackSVGBounds.R, cy + hh / 2.f);
    mTrack = mTrackSVGBounds;
    mTrack.L += hw;
  }
  SetDirty(false);
}

IRECT ISVGSliderControl::GetHandleBounds(double value) const
{
  if (value < 0.) value = GetValue(0);
  // The handle moves back from its place at 1 by the unused share of the travel: with a vertical
  // travel of 180, value 0.25 shifts it 0.75 * 180 = 135 down.
  if (mDirection == kHorizontal)
    return mHandleBoundsAtMax.GetTranslated(-(float)((1. - value) * (mTrack.R - mTrack.L)), 0.f);
  return mHandleBoundsAtMax.GetTranslated(0.f, (float)((1. - value) * (mTrack.B - mTrack.T)));
}

void ISVGSliderControl::Draw(ICanvas& g)
{
  g.DrawSVG(mTrackSVG, mTrackSVGBounds, &mBlend);
  g.DrawSVG(mHandleSVG, GetHandleBounds(-1.), &mBlend);
}

}  // namespace ideck::icanvas
