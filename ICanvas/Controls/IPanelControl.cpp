// IPanelControl: the filled rectangle and its light frame.
#include "ICanvas/Controls/IPanelControl.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Fills the container's rectangle with the given pattern and, on request, outlines it in light
// gray; the constructor sets it to ignore the mouse.
IPanelControl::IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame, AttachFunc attachFunc,
                             ResizeFunc resizeFunc)
    : IContainerBase(bounds, std::move(attachFunc), std::move(resizeFunc)), mPattern(pattern), mDrawFrame(drawFrame)
{
  mIgnoreMouse = true;
}

void IPanelControl::Draw(ICanvas& g)
{
  g.PathClear();
  g.PathMoveTo(mRECT.L, mRECT.T);
  g.PathLineTo(mRECT.R, mRECT.T);
  g.PathLineTo(mRECT.R, mRECT.B);
  g.PathLineTo(mRECT.L, mRECT.B);
  g.PathClose();
  g.PathFill(mPattern, IFillOptions(), &mBlend);
  // Drawn after the fill so that the line lies on top, with the same blend.
  if (mDrawFrame) g.DrawRect(COLOR_LIGHT_GRAY, mRECT, &mBlend, 1.f);
}

}  // namespace ideck::icanvas
