// ICornerResizerControl: starting the context's drag-resize, the double-click restore, the
// diagonal cursor while hovered, the placement at the window's corner and the triangle.
#include "ICanvas/Controls/ICornerResizerControl.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

ICornerResizerControl::ICornerResizerControl(const IRECT& windowBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
    : IControl(
        IRECT(windowBounds.R - size + 1.f, windowBounds.B - size + 1.f, windowBounds.R - 1.f, windowBounds.B - 1.f)),
      mSize(size),
      mInitialGraphicsBounds(windowBounds),
      mColor(color),
      mMouseOverColor(mouseOverColor),
      mDragColor(dragColor)
{}

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&)
{
  if (GetUI()) GetUI()->StartDragResize();
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  if (!GetUI()) return;
  GetUI()->Resize((int)mInitialGraphicsBounds.W(), (int)mInitialGraphicsBounds.H(), 1.f, true);
  // Back at its full size too: no drag end follows to rescale it.
  PlaceInCorner();
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (!mMouseOver && GetUI()) mPrevCursorType = GetUI()->SetMouseCursor(kSizeNWSE);
  mMouseOver = true;
  IControl::OnMouseOver(x, y, mod);
}

void ICornerResizerControl::OnMouseOut()
{
  if (mMouseOver && GetUI()) GetUI()->SetMouseCursor(mPrevCursorType);
  mMouseOver = false;
  IControl::OnMouseOut();
}

void ICornerResizerControl::OnRescale()
{
  if (!GetUI()) return;
  PlaceInCorner();
  mMouseIsOver = false;
  OnResize();
}

void ICornerResizerControl::OnResize()
{
  // Resizing by size moves the window's corner away from the handle; by scale the corner
  // stays where it is in points.
  if (GetUI() && GetUI()->GetResizerMode() == kResizeModeSize) PlaceInCorner();
}

void ICornerResizerControl::PlaceInCorner()
{
  const ICanvas* g = GetUI();
  const float s = mSize / g->GetDrawScale(), w = (float)g->Width(), h = (float)g->Height();
  mRECT = mTargetRECT = IRECT(w - s, h - s, w, h);
}

void ICornerResizerControl::Draw(ICanvas& g)
{
  const IColor& c = g.IsDragResizing() ? mDragColor : mMouseIsOver ? mMouseOverColor : mColor;
  g.FillTriangle(c, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B);
}

}  // namespace ideck::icanvas
