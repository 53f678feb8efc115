// ITextToggleControl: shows one of two texts and toggles its value on a click, bound to a
// parameter or running an action function.
#pragma once

#include "ICanvas/Controls/ITextControl.h"
#include "KIT/KIT_String.h"

namespace ideck::icanvas {

class ITextToggleControl : public ITextControl
{
public:
  ITextToggleControl(const IRECT& bounds, int paramIdx, const char* offText = "OFF", const char* onText = "ON",
                     const IText& text = DEFAULT_TEXT, const IColor& bgColor = DEFAULT_BGCOLOR);
  ITextToggleControl(const IRECT& bounds, IControlActionFunc action, const char* offText = "OFF",
                     const char* onText = "ON", const IText& text = DEFAULT_TEXT,
                     const IColor& bgColor = DEFAULT_BGCOLOR);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // The shown text follows the value (on above 0.5).
  void SetDirty(bool push = true, int valIdx = -1) override;

protected:
  KIT_String mOffText;
  KIT_String mOnText;
};

}  // namespace ideck::icanvas
