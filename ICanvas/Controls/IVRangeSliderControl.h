// IVRangeSliderControl: two or more values on one shared track, drawn as arrow handles with
// the range between neighbouring handles filled; each handle is dragged between its
// neighbours' values, so handles never pass each other. The stock control library; main
// thread only.
#pragma once

#include "ICanvas/Controls/IVTrackControlBase.h"

namespace ideck::icanvas {

class IVRangeSliderControl : public IVTrackControlBase
{
public:
  IVRangeSliderControl(const IRECT& bounds, const std::vector<int>& params, const char* label = "",
                       const IVStyle& style = DEFAULT_STYLE, EDirection direction = kVertical, float handleSize = 8.f,
                       float trackSize = 2.f);

  void Draw(ICanvas& g) override;
  void DrawWidget(ICanvas& g) override;
  void DrawTrack(ICanvas& g, const IRECT& r, int chIdx) override;
  void MakeTrackRects(const IRECT& r) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;

  // The square that handle i's arrow is drawn in (and that takes its clicks).
  IRECT GetHandleBounds(int i) const;
  int GetMouseOverHandle() const { return mMouseOverHandle; }

private:
  int HandleAt(float x, float y) const;

  int mMouseOverHandle = -1;
  float mHandleSize;
  bool mMouseIsDown = false;
};

}  // namespace ideck::icanvas
