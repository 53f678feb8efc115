// ICaptionControl: the value text, the enumeration triangle and the value prompt.
#include "ICanvas/Controls/ICaptionControl.h"

#include "ICanvas/ICanvas.h"
#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_String.h"

namespace ideck::icanvas {

// Shows a linked parameter's value as text and opens its value prompt on a click. The text is
// fetched again on each Draw, so the parameter stays the source and mStr just a copy for the text
// base to paint. OnResize places the triangle for enumerations, and Draw tests that rectangle to
// decide whether to paint it.
ICaptionControl::ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text, const IColor& bgColor,
                                 bool showParamLabel)
    : ITextControl(bounds, "", text, bgColor), mShowParamLabel(showParamLabel)
{
  SetParamIdx(paramIdx, 0);
  mDisablePrompt = false;
  mDblAsSingleClick = true;
  mIgnoreMouse = false;
}

void ICaptionControl::OnResize()
{
  const IParam* p = GetParam();
  if (!p || p->Type() != IParam::kTypeEnum) return;
  const IRECT part(mRECT.R - 0.2f * mRECT.W(), mRECT.T, mRECT.R, mRECT.B);
  const float cx = part.MW(), cy = part.MH();
  // An 8 x 5 triangle centred in the right-hand fifth: a control from 0 to 100 has it at 86 to 94.
  // For other parameter types mTri is left as it was, initially empty.
  mTri = IRECT(cx - 4.f, cy - 2.5f, cx + 4.f, cy + 2.5f);
}

void ICaptionControl::Draw(ICanvas& g)
{
  if (const IParam* p = GetParam())
  {
    KIT_String s;
    if (mShowParamLabel)
      p->GetDisplayWithLabel(s);
    else
      p->GetDisplay(p->Value(), false, s);
    mStr = s.Get();
  }
  ITextControl::Draw(g);
  if (mTri.L < mTri.R)
  {
    if (mMouseIsOver)
      g.FillTriangle(mTriangleMouseOverColor, mTri.L, mTri.T, mTri.R, mTri.T, mTri.MW(), mTri.B);
    else
      g.FillTriangle(mTriangleColor, mTri.L, mTri.T, mTri.R, mTri.T, mTri.MW(), mTri.B, &BLEND_50);
  }
}

void ICaptionControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  // Needs a linked parameter, since the prompt edits that parameter's value.
  if ((mod.L || mod.R) && GetParamIdx() >= 0 && !mDisablePrompt) GetUI()->PromptUserInput(*this, mRECT, 0);
}

}  // namespace ideck::icanvas
