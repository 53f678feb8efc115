// IVSliderControl: a linear vector slider. A track with its filled part shows the value, a
// handle sits at the fill's end; the label and value text sit around it, the value text can
// be clicked for entry, and a double click resets the default. The stock control library;
// main thread only.
#pragma once

#include "ICanvas/IControlBases.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IVSliderControl : public ISliderControlBase, public IVectorBase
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

  void Draw(ICanvas& g) override;
  void DrawWidget(ICanvas& g) override;
  virtual void DrawTrack(ICanvas& g, const IRECT& filled);
  virtual void DrawHandle(ICanvas& g, const IRECT& bounds);

  void OnInit() override;
  void OnResize() override;
  bool IsHit(float x, float y) const override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  // All value slots, whatever index is given; the value text follows the parameter.
  void SetDirty(bool push = true, int valIdx = -1) override;

  // The filled part of the track at the current value, and the handle's square.
  IRECT GetFilledBounds() const;
  IRECT GetHandleBounds() const;

protected:
  bool mHandleInsideTrack;
  bool mValueMouseOver = false;
  float mHandleXOffset;
  float mHandleYOffset;

private:
  void SetUp(const char* label, bool valueIsEditable, float trackSize);
};

}  // namespace ideck::icanvas
