// IFPSDisplayControl: the frame-time graph of the last 100 frames with a reading in frames
// per second, milliseconds per frame or per cent; a click cycles the reading. The graphics
// context shows one above everything when asked (ShowFPSDisplay) and feeds it a sample at
// the start of every frame.
#pragma once

#include <string>

#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IFPSDisplayControl : public IControl, public IVectorBase
{
public:
  enum EStyle : int
  {
    kFPS = 0,
    kFrameTime,
    kPercentage
  };
  static constexpr int kNumSamples = 100;

  IFPSDisplayControl(const IRECT& bounds, EStyle style = kFPS, const char* label = "Frame Time");

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(ICanvas& g) override;
  bool IsDirty() override { return true; }

  // The time since the previous frame, in seconds.
  void Update(float seconds);
  EStyle GetStyleKind() const { return mStyle; }
  // The readings as drawn ("60.00 FPS", "16.67 ms", ...); the second is empty but for frames
  // per second.
  void GetReadings(std::string& upper, std::string& lower) const;

private:
  float Mean() const;

  EStyle mStyle;
  std::string mName;
  float mSamples[kNumSamples] = {};
  int mNewest = 0;
  IText mAPIText;
  IText mTopText;
  IText mBottomText;
};

}  // namespace ideck::icanvas
