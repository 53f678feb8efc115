// IVXYPadControl: a two-value pad; value slot 0 is x (left to right), slot 1 is y (bottom to
// top), shown by a draggable round handle over an optional cross. The stock control library;
// main thread only.
#pragma once

#include <vector>

#include "ICanvas/IControl.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IVXYPadControl : public IControl, public IVectorBase
{
public:
  IVXYPadControl(const IRECT& bounds, const std::vector<int>& params, const char* label = "",
                 const IVStyle& style = DEFAULT_STYLE, float handleRadius = 10.f, bool trackClipsHandle = true,
                 bool drawCross = true);

  void Draw(ICanvas& g) override;
  void DrawWidget(ICanvas& g) override;
  virtual void DrawHandle(ICanvas& g, const IRECT& trackBounds, const IRECT& handleBounds);
  virtual void DrawTrack(ICanvas& g);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnResize() override;

  // Where the handle's centre travels, and the handle's square at the current values.
  IRECT GetTravelBounds() const;
  IRECT GetHandleBounds() const;

private:
  float mHandleRadius;
  bool mMouseDown = false;
  bool mTrackClipsHandle;
  bool mDrawCross;
};

}  // namespace ideck::icanvas
