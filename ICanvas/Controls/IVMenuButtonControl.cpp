// IVMenuButtonControl: builds and fits its button, prompts for the value when the button's
// splash ends, and keeps the button's text on the parameter's display text.
#include "ICanvas/Controls/IVMenuButtonControl.h"

#include "ICanvas/Controls/IVParamText.h"
#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Wraps a button whose click leads to a value prompt. The two lambdas tie attaching to BuildButton
// and resizing to FitButton, so mButton is null until the container is attached and the methods
// that use it check for that. A press runs the button's splash, its end opens the prompt, and the
// choice comes back through OnPopupMenuSelection.
IVMenuButtonControl::IVMenuButtonControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                         EVShape shape)
    : IContainerBase(
        bounds, [](IContainerBase* c, const IRECT&) { static_cast<IVMenuButtonControl*>(c)->BuildButton(); },
        [](IContainerBase* c, const IRECT&) { static_cast<IVMenuButtonControl*>(c)->FitButton(); }),
      IVectorBase(style, false, false),
      mButtonLabel(label ? label : "")
{
  SetParamIdx(paramIdx);
  mText = style.valueText;
  mShape = shape;
  mDisablePrompt = false;
  AttachIControl(this, "");
}

// Takes the style by value, so the middle alignment reaches the button but not the container's own
// style.
IVStyle IVMenuButtonControl::ButtonStyle(IVStyle style)
{
  style.valueText.mVAlign = kVAlignMiddle;
  return style;
}

void IVMenuButtonControl::BuildButton()
{
  auto* button =
    new IVButtonControl(mRECT, SplashClickActionFunc, mButtonLabel.c_str(), ButtonStyle(mStyle), false, true, mShape);
  mButton = static_cast<IVButtonControl*>(AddChildControl(button, -1, GetGroup()));
  if (!mButton) return;
  SetButtonText(ParamDisplayWithLabel(GetParam()).c_str());
  // Index 0 is the container's single prompted value, and the menu is placed at the button's
  // widget area.
  mButton->SetAnimationEndActionFunction([this](IControl*) { PromptUserInput(mButton->GetWidgetBounds(), 0); });
}

void IVMenuButtonControl::FitButton()
{
  if (!mButton) return;
  mButton->SetTargetAndDrawRECTs(mRECT);  // clears the hover and lays the button out
}

void IVMenuButtonControl::SetButtonText(const char* text)
{
  if (!mButton) return;
  mButton->SetValueStr(text);
  mButton->SetDirty(false);
  mButton->OnStyleChanged();
}

void IVMenuButtonControl::SetStyle(const IVStyle& style)
{
  IVectorBase::SetStyle(style);
  // The button holds its own style, so a change must be passed on; before attaching, BuildButton
  // will read mStyle instead.
  if (mButton) mButton->SetStyle(ButtonStyle(style));
}

void IVMenuButtonControl::SetValueFromDelegate(double value, int valIdx)
{
  IContainerBase::SetValueFromDelegate(value, valIdx);
  SetButtonText(ParamDisplayWithLabel(GetParam()).c_str());
}

void IVMenuButtonControl::SetValueFromUserInput(double value, int valIdx)
{
  // An index out of range or an unchanged value ends here, with no push and no new text.
  if (valIdx < 0 || valIdx >= NVals() || value == GetValue(valIdx)) return;
  SetValue(value, valIdx);
  SetDirty(true, valIdx);
  // The text is read from the parameter, not made from value, so this follows the push.
  SetButtonText(ParamDisplayWithLabel(GetParam()).c_str());
}

void IVMenuButtonControl::OnPopupMenuSelection(IPopupMenu* menu, int valIdx)
{
  if (menu)
  {
    const IPopupMenu::Item* chosen = menu->GetChosenItem();
    if (chosen) SetButtonText(chosen->GetText());
  }
  IContainerBase::OnPopupMenuSelection(menu, valIdx);
}

}  // namespace ideck::icanvas
