// IVMenuButtonControl: a container that shows its parameter's display text on a vector
// button and, once the button's splash has ended, opens the parameter's value menu there.
// The button is built when the container is attached and belongs to the graphics context.
// The stock control library; main thread only.
#pragma once

#include "ICanvas/Controls/IVButtonControl.h"

namespace ideck::icanvas {

class IVMenuButtonControl : public IContainerBase, public IVectorBase
{
public:
  IVMenuButtonControl(const IRECT& bounds, int paramIdx, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                      EVShape shape = kShapeRectangle);

  void SetStyle(const IVStyle& style) override;
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  void SetValueFromDelegate(double value, int valIdx = 0) override;
  void SetValueFromUserInput(double value, int valIdx = 0) override;

  IVButtonControl* GetButton() const { return mButton; }

private:
  void BuildButton();
  void FitButton();
  // Shows text on the button; nothing before the button exists.
  void SetButtonText(const char* text);
  static IVStyle ButtonStyle(IVStyle style);

  IVButtonControl* mButton = nullptr;
  std::string mButtonLabel;
};

}  // namespace ideck::icanvas
