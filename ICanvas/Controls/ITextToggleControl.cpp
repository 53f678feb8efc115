// ITextToggleControl: the toggle and the text that follows the value.
#include "ICanvas/Controls/ITextToggleControl.h"

namespace ideck::icanvas {

// A click flips the value and calls SetDirty, which picks the shown text from the value, so a
// change of value reaches the text only through that call.
ITextToggleControl::ITextToggleControl(const IRECT& bounds, int paramIdx, const char* offText, const char* onText,
                                       const IText& text, const IColor& bgColor)
    : ITextControl(bounds, offText, text, bgColor), mOffText(offText), mOnText(onText)
{
  SetParamIdx(paramIdx, 0);
  mIgnoreMouse = false;
  mDblAsSingleClick = true;
}

ITextToggleControl::ITextToggleControl(const IRECT& bounds, IControlActionFunc action, const char* offText,
                                       const char* onText, const IText& text, const IColor& bgColor)
    : ITextControl(bounds, offText, text, bgColor), mOffText(offText), mOnText(onText)
{
  SetActionFunction(std::move(action));
  mIgnoreMouse = false;
  mDblAsSingleClick = true;
}

void ITextToggleControl::OnMouseDown(float, float, const IMouseMod&)
{
  // At exactly 0.5 the off text is showing and the click gives 0, so the text stays off; from 0.4
  // it gives 1.
  SetValue(GetValue() < 0.5 ? 1. : 0.);
  SetDirty(true, 0);
}

void ITextToggleControl::SetDirty(bool push, int)
{
  SetStr(GetValue() > 0.5 ? mOnText.Get() : mOffText.Get());
  // The given index is replaced by -1, which stands for all value slots.
  IControl::SetDirty(push, -1);
}

}  // namespace ideck::icanvas
