// ISVGControl: draws an SVG image over its rectangle, directly or through a cached layer
// that is redrawn only after the control moved or resized or the scale changed. The
// graphics context's SVG background is one over the whole window.
#pragma once

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

class ISVGControl : public IControl
{
public:
  ISVGControl(const IRECT& bounds, const ISVG& svg, bool useLayer = false)
      : IControl(bounds), mUseLayer(useLayer), mSVG(svg)
  {}

  void Draw(ICanvas& g) override;
  const ILayerPtr& GetLayer() const { return mLayer; }

private:
  bool mUseLayer;
  ILayerPtr mLayer;
  ISVG mSVG;
};

}  // namespace ideck::icanvas
