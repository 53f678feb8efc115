// IPanelControl: a container filled with a paint, optionally framed; the graphics context's
// panel background is one over the whole window.
#pragma once

#include "ICanvas/IControlBases.h"

namespace ideck::icanvas {

class IPanelControl : public IContainerBase
{
public:
  IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame = false, AttachFunc attachFunc = nullptr,
                ResizeFunc resizeFunc = nullptr);

  void Draw(ICanvas& g) override;
  const IPattern& GetPattern() const { return mPattern; }

private:
  IPattern mPattern;
  bool mDrawFrame;
};

}  // namespace ideck::icanvas
