// IVLabelControl: a framed vector text label with an optional text shadow, drawn in the
// vector style's value text. The stock control library; main thread only.
#pragma once

#include "ICanvas/Controls/ITextControl.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IVLabelControl : public ITextControl, public IVectorBase
{
public:
  IVLabelControl(const IRECT& bounds, const char* label, const IVStyle& style = DEFAULT_STYLE);

  void Draw(ICanvas& g) override;
};

}  // namespace ideck::icanvas
