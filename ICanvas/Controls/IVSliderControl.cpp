// IVSliderControl: layout of the track, and the drawing of the track, its filled part and the
// handle. The label, value text, hit test and reset come from IVContinuousControl.
#include "ICanvas/Controls/IVSliderControl.h"

#include <algorithm>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Derives the slider's picture from one stored rectangle, mTrack. OnResize computes it from the
// widget bounds, GetFilledBounds cuts it at the current value, and GetHandleBounds centres a
// square on the end of that cut. The last two read the value on each call, so a new value needs
// only a redraw, but a changed handle size, track size or direction needs OnResize again.
IVSliderControl::IVSliderControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                 bool valueIsEditable, EDirection direction, double gearing, float handleSize,
                                 float trackSize, bool handleInsideTrack, float handleXOffset, float handleYOffset)
    : IVContinuousControl(label, style, valueIsEditable, false, trackSize, bounds, paramIdx, direction, gearing,
                          handleSize),
      mHandleInsideTrack(handleInsideTrack),
      mHandleXOffset(handleXOffset),
      mHandleYOffset(handleYOffset)
{}

IVSliderControl::IVSliderControl(const IRECT& bounds, IControlActionFunc action, const char* label,
                                 const IVStyle& style, bool valueIsEditable, EDirection direction, double gearing,
                                 float handleSize, float trackSize, bool handleInsideTrack, float handleXOffset,
                                 float handleYOffset)
    : IVContinuousControl(label, style, valueIsEditable, false, trackSize, bounds, std::move(action), direction,
                          gearing, handleSize),
      mHandleInsideTrack(handleInsideTrack),
      mHandleXOffset(handleXOffset),
      mHandleYOffset(handleYOffset)
{}

void IVSliderControl::OnResize()
{
  // This comes first because the track is cut from the mWidgetBounds it sets.
  LayOutRects();
  // The inset leaves room for half the handle at either end: a vertical widget 200 high with a
  // handle size of 8 gets a track 184 long.
  const IRECT inner = mWidgetBounds.GetPadded(-mHandleSize);
  if (mDirection == kVertical)
    mTrack = IRECT(inner.MW() - mTrackSize, inner.T, inner.MW() + mTrackSize, inner.B);
  else
    mTrack = IRECT(inner.L, inner.MH() - mTrackSize, inner.R, inner.MH() + mTrackSize);
  SetDirty(false);
}

IRECT IVSliderControl::GetFilledBounds() const
{
  IRECT f = mTrack;
  const float v = (float)GetValue();
  // A vertical fill grows upwards from the bottom: for a track from 8 to 192, a value of 0.25 puts
  // the top at 192 - 46 = 146.
  if (mDirection == kVertical)
    f.T = mTrack.B - mTrack.H() * v;
  else
    f.R = mTrack.L + mTrack.W() * v;
  return f;
}

IRECT IVSliderControl::GetHandleBounds() const
{
  const IRECT f = GetFilledBounds();
  // Half the shadow offset shifts the handle across the track, never along it, so the position
  // still matches the value. Ellipses and styles without shadows get no shift.
  const float o = mStyle.drawShadows && mShape != kShapeEllipse ? mStyle.shadowOffset / 2.f : 0.f;
  const float px = (mDirection == kVertical ? f.MW() + o : f.R) + mHandleXOffset;
  const float py = (mDirection == kVertical ? f.T : f.MH() + o) + mHandleYOffset;
  const float h = mHandleSize;
  return IRECT(px - h, py - h, px + h, py + h);
}

void IVSliderControl::DrawWidget(ICanvas& g)
{
  if (mTrackSize > 0.f) DrawTrack(g, GetFilledBounds());
  if (mHandleSize > 0.f) DrawHandle(g, GetHandleBounds());
}

void IVSliderControl::DrawTrack(ICanvas& g, const IRECT& filled)
{
  // Lengthening affects the drawing alone; mTrack, and with it the handle's travel, stays as it
  // was. Both ends of the fill grow too, so at value 0 a handle size of 8 still leaves 16 of fill,
  // centred on the handle when its offsets are zero.
  const float e = mHandleInsideTrack ? mHandleSize : 0.f;
  const auto lengthen = [&](IRECT r) {
    if (mDirection == kVertical)
      r = IRECT(r.L, r.T - e, r.R, r.B + e);
    else
      r = IRECT(r.L - e, r.T, r.R + e, r.B);
    return r;
  };
  const IRECT track = lengthen(mTrack), fill = lengthen(filled);
  // The radius uses the track's narrow side, so a track 4 wide with roundness 1 gets fully rounded
  // ends of radius 2.
  const float radius = std::min(mTrack.W(), mTrack.H()) * 0.5f * mStyle.roundness;
  const IBlend blend = ControlBlend();
  g.FillRoundRect(GetColor(kSH), track, radius, &blend);
  g.FillRoundRect(GetColor(kX1), fill, radius, &blend);
  if (mStyle.drawFrame) g.DrawRoundRect(GetColor(kFR), track, radius, &blend, mStyle.frameThickness);
}

void IVSliderControl::DrawHandle(ICanvas& g, const IRECT& bounds)
{
  DrawPressableShape(g, mShape, bounds, mMouseDown, mMouseIsOver, IsDisabled());
}

}  // namespace ideck::icanvas
