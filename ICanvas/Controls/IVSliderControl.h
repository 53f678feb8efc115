// IVSliderControl: a linear vector slider. A track with its filled part shows the value, a
// handle sits at the fill's end; the label and value text sit around it, the value text can
// be clicked for entry, and a double click resets the default. The stock control library;
// main thread only.
#pragma once

#include "ICanvas/Controls/IVContinuousControl.h"

namespace ideck::icanvas {

class IVSliderControl : public IVContinuousControl<ISliderControlBase>
{
public:
  // The handle size is half the handle's side; the track size is half the track's width.
  IVSliderControl(const IRECT& bounds, int paramIdx = -1, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                  bool valueIsEditable = false, EDirection direction = kVertical, double gearing = 4.,
                  float handleSize = 8.f, float trackSize = 2.f, bool handleInsideTrack = false,
                  float handleXOffset = 0.f, float handleYOffset = 0.f);
  IVSliderControl(const IRECT& bounds, IControlActionFunc action, const char* label = "",
                  const IVStyle& style = DEFAULT_STYLE, bool valueIsEditable = false, EDirection direction = kVertical,
                  double gearing = 4., float handleSize = 8.f, float trackSize = 2.f, bool handleInsideTrack = false,
                  float handleXOffset = 0.f, float handleYOffset = 0.f);

  void DrawWidget(ICanvas& g) override;
  virtual void DrawTrack(ICanvas& g, const IRECT& filled);
  virtual void DrawHandle(ICanvas& g, const IRECT& bounds);

  // Lays out the rectangles and the track.
  void OnResize() override;

  // The filled part of the track at the current value, and the handle's square.
  IRECT GetFilledBounds() const;
  IRECT GetHandleBounds() const;

protected:
  bool mHandleInsideTrack;
  float mHandleXOffset;
  float mHandleYOffset;
};

}  // namespace ideck::icanvas
