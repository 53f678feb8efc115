// IVButtonControl: a momentary vector push button drawn as a pressable shape, with its
// label and value text laid out around or inside it. Only the shape takes clicks. The
// stock control library and the menu button use it; main thread only.
#pragma once

#include "ICanvas/IControlBases.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IVButtonControl : public IButtonControlBase, public IVectorBase
{
public:
  IVButtonControl(const IRECT& bounds, IControlActionFunc action = SplashClickActionFunc, const char* label = "",
                  const IVStyle& style = DEFAULT_STYLE, bool labelInButton = true, bool valueInButton = true,
                  EVShape shape = kShapeRectangle);

  void Draw(ICanvas& g) override;
  void DrawWidget(ICanvas& g) override;
  void OnResize() override;
  bool IsHit(float x, float y) const override;
};

}  // namespace ideck::icanvas
