// The bitmap controls' construction (frame-sized rectangles), the bitmap switch's click,
// the bitmap slider's track, handle placement and drawing, and the three extras: the
// rotating knob, the bitmap-font text and the message-fed meter.
#include "ICanvas/Controls/IBitmapControls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Sizes controls from one frame of their bitmap and turns control values into what is drawn: a
// frame, a handle position, an angle or a meter level. The constructors place the rectangle and
// then tie the bitmap base to the control. For the slider, OnResize sets mTrack, GetHandleBounds
// derives the handle's place from it, and Draw paints track and handle. The meter runs the other
// way: a message arrives, LevelToValue maps its levels to 0..1, and the results become the
// control's values.
IRECT FrameRectAt(float x, float y, const IBitmap& b) { return {x, y, x + (float)b.FW(), y + (float)b.FH()}; }

// The size comes from the frame alone, so a frame larger than bounds sticks out equally on both
// sides: bounds 0 to 100 with a frame 140 wide give -20 to 120.
IRECT FrameRectIn(const IRECT& bounds, const IBitmap& b)
{
  const float l = bounds.MW() - (float)b.FW() / 2.f, t = bounds.MH() - (float)b.FH() / 2.f;
  return {l, t, l + (float)b.FW(), t + (float)b.FH()};
}

// ---- image ----

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
    : IBitmapControl(FrameRectAt(x, y, bitmap), bitmap, paramIdx, blend)
{}

// Keeps bounds as given, unlike the switch, knob and button below, which shrink theirs to one
// centred frame.
IBitmapControl::IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EBlend blend)
    : IControl(bounds, paramIdx), IBitmapBase(bitmap)
{
  mBlend = IBlend(blend, 1.f);
  // The control and the bitmap base are separate bases, so they are joined here in the body, when
  // both have been constructed.
  AttachIControl(this);
}

// ---- switch ----

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
    : ISwitchControlBase(FrameRectAt(x, y, bitmap), paramIdx), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

// bounds says where to centre the switch, not how large it is: the control's own rectangle is one
// frame. The bitmap parameter is used for this because mBitmap does not exist yet while the first
// base is initialised.
IBSwitchControl::IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx)
    : ISwitchControlBase(FrameRectIn(bounds, bitmap), paramIdx), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&)
{
  // The frames divide 0..1 into n - 1 steps: three frames give 0, 0.5, 1 and then back to 0. With
  // fewer than two frames the step is 1, which avoids a division by zero and makes the click
  // toggle between 0 and 1.
  const int n = mBitmap.N();
  double v = GetValue(0) + (n >= 2 ? 1. / (n - 1) : 1.);
  // The margin above 1 absorbs rounding in the summed steps, so that the last frame is still
  // reached before the value wraps.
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
// length runs along the direction of travel and the handle gives the other side: length 200 with a
// 30 x 20 handle makes 200 x 20 when horizontal and 30 x 200 when vertical.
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

// The slider base is initialised before mBitmap exists, so the handle's size is taken from the
// parameter.
IBSliderControl::IBSliderControl(const IRECT& bounds, const IBitmap& handle, const IBitmap& track, int paramIdx,
                                 EDirection direction, double gearing)
    : ISliderControlBase(bounds, paramIdx, direction, gearing, HandleSize(handle, direction)),
      IBitmapBase(handle),
      mTrackBitmap(track)
{
  AttachIControl(this);
}

// GetHandleBounds works from mTrack, so it must be set again whenever mRECT changes. With a track
// bitmap it is that bitmap's centred frame; without one it is a strip as thick as the handle over
// the control's full length.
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
  // The handle travels the track's length less its own, so it stays inside at both ends.
  if (mDirection == kHorizontal) return r.GetTranslated((float)((mTrack.W() - fw) * value), 0.f);
  // y grows downwards, hence 1 - value: on a track 200 high with a handle 20 high, 0.25 puts the
  // handle's top 180 x 0.75 = 135 below the track's top.
  return r.GetTranslated(0.f, (float)((mTrack.H() - fh) * (1. - value)));
}

void IBSliderControl::Draw(ICanvas& g)
{
  // The track goes first so that the handle lies over it.
  if (mTrackBitmap.IsValid()) g.DrawBitmap(mTrackBitmap, FrameRectIn(mRECT, mTrackBitmap), 0, 0, &mBlend);
  g.DrawBitmap(mBitmap, GetHandleBounds(-1.), 1, &mBlend);
}

// ---- rotating knob ----

void IBKnobRotaterControl::Draw(ICanvas& g)
{
  // The 260 degree sweep is centred on upright: a value of 0.75 gives 195 - 130 = 65 degrees.
  const double angle = GetValue(0) * 260. - 130.;
  g.DrawRotatedBitmap(mBitmap, (mRECT.L + mRECT.R) * 0.5f, (mRECT.T + mRECT.B) * 0.5f, angle, &mBlend);
}

// ---- bitmap text ----

IBTextControl::IBTextControl(const IRECT& bounds, const IBitmap& bitmap, const IText& text, const char* str,
                             int cellWidth, int cellHeight, int cellGap, bool multiLine, bool centreVertically,
                             EBlend blend)
    : ITextControl(bounds, str, text, DEFAULT_BGCOLOR, false),
      IBitmapBase(bitmap),
      mCellWidth(cellWidth),
      mCellHeight(cellHeight),
      mCellGap(cellGap),
      mMultiLine(multiLine),
      mCentreVertically(centreVertically)
{
  mBlend = IBlend(blend, 1.f);
}

void IBTextControl::Draw(ICanvas& g)
{
  // Drawn also while a text field edits the control, and over no background.
  g.DrawBitmapedText(mBitmap, mRECT, mText, &mBlend, mStr.c_str(), mCentreVertically, mMultiLine, mCellWidth,
                     mCellHeight, mCellGap);
}

// ---- meter ----

IBMeterControl::IBMeterControl(float x, float y, const IBitmap& bitmap, float rangeHighDB, float rangeLowDB,
                               int meterResponse, EBlend blend)
    : IBMeterControl(FrameRectAt(x, y, bitmap), bitmap, rangeHighDB, rangeLowDB, meterResponse, blend)
{}

IBMeterControl::IBMeterControl(const IRECT& bounds, const IBitmap& bitmap, float rangeHighDB, float rangeLowDB,
                               int meterResponse, EBlend blend)
    : IBitmapControl(bounds, bitmap, -1, blend),
      mRangeHighDB(rangeHighDB),
      mRangeLowDB(rangeLowDB),
      mMeterResponse(meterResponse)
{}

// NaN shows as 0 in both responses, and the result stays within 0..1.
double IBMeterControl::LevelToValue(float x) const
{
  if (std::isnan(x)) return 0.;
  // With a range of -60 to 0 dB, a level of 0.1 is -20 dB, so p = (-20 + 60) / 60, about 0.67.
  // Adding the magnitude of mRangeLowDB equals subtracting it only while the low end is zero or
  // negative.
  if (mMeterResponse == kLogarithmic)
  {
    // ln|x| x 20 / ln 10 is the level in decibels; silence (-inf) shows as 0.
    double p = (std::log(std::fabs((double)x)) * 8.685889638065037 + std::fabs((double)mRangeLowDB)) /
               std::fabs((double)mRangeHighDB - (double)mRangeLowDB);
    if (std::isnan(p)) return 0.;  // an empty range
    return std::min(1., std::max(0., p));
  }
  return (double)std::min(1.f, std::max(0.f, x));
}

void IBMeterControl::OnMsgFromDelegate(int msgTag, int dataSize, const void* data)
{
  if (msgTag != 0 || IsDisabled()) return;
  Message m;
  // Data shorter than a full record is not read at all: m keeps its defaults, one channel starting
  // at 0, which resets channel 0 to level 0.
  const bool whole = data && dataSize >= (int)sizeof(Message);
  if (whole) memcpy(&m, data, sizeof(Message));
  // Only the channels the data holds a pair for and this control has a slot for; channel 0
  // of a short message reads the record's default level 0.
  const int64_t first = std::max<int64_t>(m.firstChan, 0);
  // The sum is made in 64 bits because two large ints from the message could overflow. A message
  // for 4 channels from 1 on a control with 2 values gives first 1 and end 2, so just channel 1 is
  // set.
  const int64_t end = std::min<int64_t>((int64_t)m.firstChan + m.nChans, NVals());
  for (int64_t c = first; c < end; ++c)
  {
    float x = 0.f;
    // Twelve bytes of header and the pair's first float come before channel 0's level. The offset
    // counts from channel 0, not from firstChan: channel 2 is read at byte 32 and needs at least
    // 36 bytes. memcpy copes with data that is not aligned for a float.
    const int64_t at = 16 + 8 * c;
    if (c == 0 && !whole)
      x = m.pair[1];
    else if (whole && at + 4 <= (int64_t)dataSize)
      memcpy(&x, (const char*)data + at, sizeof(float));
    else
      continue;
    SetValue(LevelToValue(x), (int)c);
  }
  SetDirty(false, -1);
}

}  // namespace ideck::icanvas
