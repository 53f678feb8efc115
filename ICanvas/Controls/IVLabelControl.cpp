// IVLabelControl: background, shadowed text and frame.
#include "ICanvas/Controls/IVLabelControl.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Joins the string held by ITextControl to the look held by IVectorBase: Draw reads mStr from the
// one and mStyle from the other each time.
IVLabelControl::IVLabelControl(const IRECT& bounds, const char* label, const IVStyle& style)
    : ITextControl(bounds, label, DEFAULT_TEXT, DEFAULT_BGCOLOR, false), IVectorBase(style, false, false)
{
  mText = style.valueText;
  AttachIControl(this, label);
}

void IVLabelControl::Draw(ICanvas& g)
{
  DrawBackground(g, mRECT);
  const IBlend blend = GetBlend();
  if (!mStr.empty())
  {
    // The shadow goes first so that the text covers it; a disabled label has none, and an empty
    // one keeps its background and frame.
    if (mStyle.drawShadows && !IsDisabled())
    {
      IText shadow = mStyle.valueText;
      shadow.mFGColor = GetColor(kSH);
      g.DrawText(shadow, mStr.c_str(), mRECT.GetTranslated(mStyle.shadowOffset, mStyle.shadowOffset), &blend);
    }
    g.DrawText(mStyle.valueText, mStr.c_str(), mRECT, &blend);
  }
  if (mStyle.drawFrame) g.DrawRect(GetColor(kFR), mRECT, &blend, mStyle.frameThickness);
}

}  // namespace ideck::icanvas
