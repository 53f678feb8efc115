// ICornerResizerControl: the triangle in the editor's bottom-right corner that resizes the
// window while dragged and restores the first size on a double click. The graphics context
// keeps it outside the control list and draws and hit-tests it after the list.
#pragma once

#include "ICanvas/IControl.h"

namespace ideck::icanvas {

class ICornerResizerControl : public IControl
{
public:
  ICornerResizerControl(const IRECT& windowBounds, float size, const IColor& color = COLOR_TRANSLUCENT,
                        const IColor& mouseOverColor = COLOR_BLACK, const IColor& dragColor = COLOR_BLACK);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnRescale() override;
  void OnResize() override;
  void Draw(ICanvas& g) override;

  const IRECT& GetInitialBounds() const { return mInitialGraphicsBounds; }

private:
  // The size x size square (in screen points) at the context's bottom-right corner.
  void PlaceInCorner();

  float mSize;
  bool mMouseOver = false;
  ECursor mPrevCursorType = kArrow;
  IRECT mInitialGraphicsBounds;
  IColor mColor;
  IColor mMouseOverColor;
  IColor mDragColor;
};

}  // namespace ideck::icanvas
