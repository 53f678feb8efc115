// The bitmap controls' construction (frame-sized rectangles), the bitmap switch's click and
// the bitmap slider's track, handle placement and drawing.
#include "ICanvas/Controls/IBitmapControls.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

IRECT FrameRectAt(float x, float y, const IBitmap& b) { return {x, y, x + (float)b.FW(), y + (float)b.FH()}; }

IRECT FrameRectIn(const IRECT& bounds, const IBitmap& b)
{
  const float l = bounds.MW() - (float)b.FW() / 2.f, t = bounds.MH() - (float)b.FH() / 2.f;
  return {l, t, l + (float)b.FW(), t + (float)b.FH()};
}

// ---- image ----

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
    : IBitmapControl(FrameRectAt(x, y, bitmap), bitmap, paramIdx, blend)
{}

IBitmapControl::IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EBlend blend)
    : IControl(bounds, paramIdx), IBitmapBase(bitmap)
{
  mBlend = IBlend(blend, 1.f);
  AttachIControl(this);
}

// ---- switch ----

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
    : ISwitchControlBase(FrameRectAt(x, y, bitmap), paramIdx), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

IBSwitchControl::IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx)
    : ISwitchControlBase(FrameRectIn(bounds, bitmap), paramIdx), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&)
{
  const int n = mBitmap.N();
  double v = GetValue(0) + (n >= 2 ? 1. / (n - 1) : 1.);
  if (v > 1.001) v = 0.;
  SetValue(v, 0);
  SetDirty(true, -1);
}

// ---- knob ----

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
    : IKnobControlBase(FrameRectAt(x, y, bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

IBKnobControl::IBKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
    : IKnobControlBase(FrameRectIn(bounds, bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

// ---- button ----

IBButtonControl::IBButtonControl(float x, float y, const IBitmap& bitmap, IControlActionFunc action)
    : IButtonControlBase(FrameRectAt(x, y, bitmap), std::move(action)), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

IBButtonControl::IBButtonControl(const IRECT& bounds, const IBitmap& bitmap, IControlActionFunc action)
    : IButtonControlBase(FrameRectIn(bounds, bitmap), std::move(action)), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

// ---- slider ----

namespace {
IRECT SliderRectAt(float x, float y, float length, const IBitmap& handle, EDirection dir)
{
  return dir == kHorizontal ? IRECT(x, y, x + length, y + (float)handle.H())
                            : IRECT(x, y, x + (float)handle.W(), y + length);
}
float HandleSize(const IBitmap& handle, EDirection dir)
{
  return (float)(dir == kHorizontal ? handle.W() : handle.H());
}
}  // namespace

IBSliderControl::IBSliderControl(float x, float y, float length, const IBitmap& handle, const IBitmap& track,
                                 int paramIdx, EDirection direction, double gearing)
    : IBSliderControl(SliderRectAt(x, y, length, handle, direction), handle, track, paramIdx, direction, gearing)
{}

IBSliderControl::IBSliderControl(const IRECT& bounds, const IBitmap& handle, const IBitmap& track, int paramIdx,
                                 EDirection direction, double gearing)
    : ISliderControlBase(bounds, paramIdx, direction, gearing, HandleSize(handle, direction)),
      IBitmapBase(handle),
      mTrackBitmap(track)
{
  AttachIControl(this);
}

void IBSliderControl::OnResize()
{
  if (mTrackBitmap.IsValid())
    mTrack = FrameRectIn(mRECT, mTrackBitmap);
  else if (mDirection == kHorizontal)
    mTrack = IRECT(mRECT.L, mRECT.MH() - (float)mBitmap.H() / 2.f, mRECT.R, mRECT.MH() + (float)mBitmap.H() / 2.f);
  else
    mTrack = IRECT(mRECT.MW() - (float)mBitmap.W() / 2.f, mRECT.T, mRECT.MW() + (float)mBitmap.W() / 2.f, mRECT.B);
  Redraw();
}

IRECT IBSliderControl::GetHandleBounds(double value) const
{
  if (value < 0.) value = GetValue(0);
  const float fw = (float)mBitmap.FW(), fh = (float)mBitmap.FH();
  IRECT r(mTrack.L, mTrack.T, mTrack.L + fw, mTrack.T + fh);
  if (mDirection == kHorizontal) return r.GetTranslated((float)((mTrack.W() - fw) * value), 0.f);
  return r.GetTranslated(0.f, (float)((mTrack.H() - fh) * (1. - value)));
}

void IBSliderControl::Draw(ICanvas& g)
{
  if (mTrackBitmap.IsValid()) g.DrawBitmap(mTrackBitmap, FrameRectIn(mRECT, mTrackBitmap), 0, 0, &mBlend);
  g.DrawBitmap(mBitmap, GetHandleBounds(-1.), 1, &mBlend);
}

}  // namespace ideck::icanvas
