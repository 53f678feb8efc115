// The bitmap controls: a control drawn as the frame of a filmstrip bitmap that its value
// selects. A passive image (also the editor's background), a switch stepping through its
// frames, a knob, a momentary button, and a slider moving a handle bitmap over a track.
// Beside them three stock extras: a knob that turns one whole bitmap, a string drawn from a
// bitmap font of fixed cells, and a filmstrip meter fed by messages from the plug-in side.
// The editor layout builds them; the bitmaps belong to the shared bitmap cache.
#pragma once

#include "ICanvas/Controls/ITextControl.h"
#include "ICanvas/IControlBases.h"

namespace ideck::icanvas {

// A rectangle of the bitmap's frame size, at (x, y) or centred in bounds.
IRECT FrameRectAt(float x, float y, const IBitmap& bitmap);
IRECT FrameRectIn(const IRECT& bounds, const IBitmap& bitmap);

class IBitmapControl : public IControl, public IBitmapBase
{
public:
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = -1, EBlend blend = kBlendDefault);
  IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = -1, EBlend blend = kBlendDefault);

  void Draw(ICanvas& g) override { DrawBitmap(g); }
  void OnRescale() override { RescaleBitmap(*GetUI()); }
};

class IBSwitchControl : public ISwitchControlBase, public IBitmapBase
{
public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = -1);
  IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = -1);

  // Steps by the bitmap's frame count, not by the switch's number of states.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(ICanvas& g) override { DrawBitmap(g); }
  void OnRescale() override { RescaleBitmap(*GetUI()); }
};

class IBKnobControl : public IKnobControlBase, public IBitmapBase
{
public:
  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction = kVertical,
                double gearing = 4.);
  IBKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EDirection direction = kVertical,
                double gearing = 4.);

  void Draw(ICanvas& g) override { DrawBitmap(g); }
  void OnRescale() override { RescaleBitmap(*GetUI()); }
};

class IBButtonControl : public IButtonControlBase, public IBitmapBase
{
public:
  IBButtonControl(float x, float y, const IBitmap& bitmap, IControlActionFunc action = DefaultClickActionFunc);
  IBButtonControl(const IRECT& bounds, const IBitmap& bitmap, IControlActionFunc action = DefaultClickActionFunc);

  void Draw(ICanvas& g) override { DrawBitmap(g); }
  void OnRescale() override { RescaleBitmap(*GetUI()); }
};

// The base's bitmap is the handle; the track bitmap (may be empty) is drawn under it.
class IBSliderControl : public ISliderControlBase, public IBitmapBase
{
public:
  IBSliderControl(float x, float y, float length, const IBitmap& handle, const IBitmap& track, int paramIdx,
                  EDirection direction = kVertical, double gearing = 4.);
  IBSliderControl(const IRECT& bounds, const IBitmap& handle, const IBitmap& track, int paramIdx,
                  EDirection direction = kVertical, double gearing = 4.);

  void Draw(ICanvas& g) override;
  void OnRescale() override { RescaleBitmap(*GetUI()); }
  void OnResize() override;
  // Where the handle lies for a value (a negative value means the current one); 1 is at the
  // top of a vertical track and at the right of a horizontal one.
  virtual IRECT GetHandleBounds(double value = -1.) const;

private:
  IBitmap mTrackBitmap;
};

// A knob that draws its whole bitmap turned about the control's centre: 130 degrees
// anticlockwise at 0, upright at 0.5, 130 degrees clockwise at 1.
class IBKnobRotaterControl : public IBKnobControl
{
public:
  using IBKnobControl::IBKnobControl;

  void Draw(ICanvas& g) override;
};

// A string drawn with a bitmap font: each character a frame of cellWidth x cellHeight points,
// cellGap points apart, placed by the text style's horizontal alignment. No background.
class IBTextControl : public ITextControl, public IBitmapBase
{
public:
  // The cells' size is the font bitmap's frame size in points.
  IBTextControl(const IRECT& bounds, const IBitmap& bitmap, const IText& text, const char* str, int cellWidth,
                int cellHeight, int cellGap = 0, bool multiLine = false, bool centreVertically = true,
                EBlend blend = kBlendDefault);

  void Draw(ICanvas& g) override;
  void OnRescale() override { RescaleBitmap(*GetUI()); }

protected:
  int mCellWidth;
  int mCellHeight;
  int mCellGap;
  bool mMultiLine;
  bool mCentreVertically;
};

// A filmstrip meter whose values come as messages (tag 0) from the plug-in side, one slot per
// channel: linear values clamped to 0..1, or levels in decibels mapped over a range.
class IBMeterControl : public IBitmapControl
{
public:
  enum EResponse : int
  {
    kLinear = 0,
    kLogarithmic = 1
  };
  // The message: the control's tag, the channel count, the first channel, then per channel a
  // pair of floats of which the second is shown.
  struct Message
  {
    int controlTag = 0;
    int nChans = 1;
    int firstChan = 0;
    float pair[2] = {0.f, 0.f};
  };
  static_assert(sizeof(Message) == 20, "the meter message is 20 bytes without padding");

  IBMeterControl(float x, float y, const IBitmap& bitmap, float rangeHighDB = 0.f, float rangeLowDB = -60.f,
                 int meterResponse = kLinear, EBlend blend = kBlendDefault);
  IBMeterControl(const IRECT& bounds, const IBitmap& bitmap, float rangeHighDB = 0.f, float rangeLowDB = -60.f,
                 int meterResponse = kLinear, EBlend blend = kBlendDefault);

  void OnMsgFromDelegate(int msgTag, int dataSize, const void* data) override;
  // The shown value for a channel's level x.
  double LevelToValue(float x) const;

protected:
  float mRangeHighDB;
  float mRangeLowDB;
  int mMeterResponse;
};

}  // namespace ideck::icanvas
