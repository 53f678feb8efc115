// The bitmap controls: a control drawn as the frame of a filmstrip bitmap that its value
// selects. A passive image (also the editor's background), a switch stepping through its
// frames, a knob, a momentary button, and a slider moving a handle bitmap over a track.
// The editor layout builds them; the bitmaps belong to the shared bitmap cache.
#pragma once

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

}  // namespace ideck::icanvas
