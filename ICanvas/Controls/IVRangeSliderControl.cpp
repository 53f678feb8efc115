// IVRangeSliderControl: the shared track, the arrow handles beside it, and dragging a handle
// between its neighbours.
#include "ICanvas/Controls/IVRangeSliderControl.h"

#include <algorithm>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

IVRangeSliderControl::IVRangeSliderControl(const IRECT& bounds, const std::vector<int>& params, const char* label,
                                           const IVStyle& style, EDirection direction, float handleSize,
                                           float trackSize)
    : IVTrackControlBase(bounds, label, style, params, 0, direction), mHandleSize(handleSize)
{
  mTrackSize = trackSize;
}

// Every track is the same strip of half-width trackSize along the middle of r, inset by
// the handle size so that the arrows fit at its ends.
void IVRangeSliderControl::MakeTrackRects(const IRECT& r)
{
  const IRECT inner = r.GetPadded(-mHandleSize);
  IRECT strip = inner;
  if (mDirection == kVertical)
  {
    strip.L = inner.MW() - mTrackSize;
    strip.R = inner.MW() + mTrackSize;
  }
  else
  {
    strip.T = inner.MH() - mTrackSize;
    strip.B = inner.MH() + mTrackSize;
  }
  std::fill(mTrackBounds.begin(), mTrackBounds.end(), strip);
}

IRECT IVRangeSliderControl::GetHandleBounds(int i) const
{
  const IRECT fill = FilledPart(mTrackBounds[(size_t)i], i);
  const float o = mStyle.drawShadows && mShape != kShapeEllipse ? mStyle.shadowOffset / 2.f : 0.f;
  const float h = mHandleSize, s = mTrackSize;
  const bool even = i % 2 == 0;
  if (mDirection == kHorizontal)
  {
    const float x = fill.R, cy = fill.MH() + o;
    return even ? IRECT(x - h, cy + s, x + h, cy + s + 2.f * h) : IRECT(x - h, cy - 2.f * h, x + h, cy);
  }
  const float cx = fill.MW() + o, y = fill.T;
  return even ? IRECT(cx - 2.f * h, y - h, cx, y + h) : IRECT(cx + s, y - h, cx + s + 2.f * h, y + h);
}

// ---- drawing ----

void IVRangeSliderControl::Draw(ICanvas& g)
{
  DrawBackground(g, mRECT);
  DrawLabel(g);
  DrawWidget(g);
}

void IVRangeSliderControl::DrawWidget(ICanvas& g)
{
  if (NVals() == 0) return;
  const IBlend blend = ControlBlend();
  DrawTrackBackground(g, mTrackBounds[0], 0);
  for (int i = 0; i + 1 < NVals(); ++i)
  {
    const IRECT a = FilledPart(mTrackBounds[(size_t)i], i), b = FilledPart(mTrackBounds[(size_t)i + 1], i + 1);
    const IRECT range = mDirection == kHorizontal ? IRECT(std::min(a.R, b.R), a.T, std::max(a.R, b.R), a.B)
                                                  : IRECT(a.L, std::min(a.T, b.T), a.R, std::max(a.T, b.T));
    g.FillRect(GetColor(kX1), range, &blend);
  }
  if (mStyle.drawFrame) g.DrawRect(GetColor(kFR), mTrackBounds[0], &blend, mStyle.frameThickness);
  for (int i = 0; i < NVals(); ++i) DrawTrack(g, mTrackBounds[(size_t)i], i);
}

void IVRangeSliderControl::DrawTrack(ICanvas& g, const IRECT&, int chIdx)
{
  // Arrows point at the track: up or down across a horizontal one, right or left across a
  // vertical one.
  const bool even = chIdx % 2 == 0;
  const float angle = mDirection == kHorizontal ? (even ? 0.f : 180.f) : (even ? 90.f : 270.f);
  const bool over = chIdx == mMouseOverHandle;
  DrawPressableTriangle(g, GetHandleBounds(chIdx), over && mMouseIsDown, over, angle, IsDisabled());
}

// ---- mouse ----

int IVRangeSliderControl::HandleAt(float x, float y) const
{
  for (int i = 0; i < NVals(); ++i)
    if (GetHandleBounds(i).Contains(x, y)) return i;
  return -1;
}

void IVRangeSliderControl::OnMouseOver(float x, float y, const IMouseMod&)
{
  mMouseOverHandle = HandleAt(x, y);
  mMouseOverTrack = GetValIdxForPos(x, y);
  SetDirty(false);
}

void IVRangeSliderControl::OnMouseOut()
{
  mMouseOverHandle = -1;
  mMouseOverTrack = -1;
  SetDirty(false);
}

void IVRangeSliderControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseIsDown = true;
  // The press picks its handle itself: without hover events nothing else would.
  mMouseOverHandle = HandleAt(x, y);
  OnMouseDrag(x, y, 0.f, 0.f, mod);
}

void IVRangeSliderControl::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseIsDown = false;
  SetDirty(false);  // the released handle loses its pressed look at once
}

void IVRangeSliderControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  const int k = mMouseOverHandle;
  if (k < 0) return;
  const double lo = k > 0 ? GetValue(k - 1) : 0., hi = k + 1 < NVals() ? GetValue(k + 1) : 1.;
  SnapToMouse(x, y, mDirection, mWidgetBounds, k, lo, hi);
}

}  // namespace ideck::icanvas
