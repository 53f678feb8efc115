// ISVGControl: drawing the image, through the cached layer when asked.
#include "ICanvas/Controls/ISVGControl.h"

namespace ideck::icanvas {

void ISVGControl::Draw(ICanvas& g)
{
  if (!mUseLayer)
  {
    g.DrawSVG(mSVG, mRECT, &mBlend);
    return;
  }
  if (!g.CheckLayer(mLayer))
  {
    g.StartLayer(this, mRECT, false);
    g.DrawSVG(mSVG, mRECT);
    mLayer = g.EndLayer();
  }
  g.DrawLayer(mLayer, &mBlend);
}

}  // namespace ideck::icanvas
