// IURLControl: the click that opens the address, the hover cursor and colours, and the
// underline drawn by the text's alignment.
#include "ICanvas/Controls/IURLControl.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Draws a line of text with an underline and opens its address on a press. The mouse handlers and
// the clicked flag only record state; Draw turns that state into a colour each time, overwriting
// the text's own foreground.
IURLControl::IURLControl(const IRECT& bounds, const char* str, const char* url, const IText& text,
                         const IColor& bgColor, const IColor& mouseOverColor, const IColor& clickedColor)
    : ITextControl(bounds, str, text, bgColor, false),
      mURLStr(url),
      mOriginalColor(text.mFGColor),
      mMOColor(mouseOverColor),
      mCLColor(clickedColor)
{
  mIgnoreMouse = false;
}

void IURLControl::OnMouseDown(float, float, const IMouseMod&)
{
  GetUI()->OpenURL(mURLStr.Get());
  GetUI()->ReleaseMouseCapture();
  mClicked = true;
}

void IURLControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  GetUI()->SetMouseCursor(kHand);
  ITextControl::OnMouseOver(x, y, mod);
}

void IURLControl::OnMouseOut()
{
  GetUI()->SetMouseCursor(kArrow);
  ITextControl::OnMouseOut();
}

void IURLControl::SetText(const IText& text)
{
  mText = text;
  // Draw overwrites mText's colour, so the normal one is kept here; without this the next Draw
  // would bring back the old colour.
  mOriginalColor = text.mFGColor;
}

void IURLControl::Draw(ICanvas& g)
{
  g.FillRect(mBGColor, mRECT, &mBlend);
  // Hover wins over clicked, so a clicked link still shows the hover colour under the mouse.
  mText.mFGColor = mMouseIsOver ? mMOColor : (mClicked ? mCLColor : mOriginalColor);
  if (mStr.empty()) return;
  IRECT r;
  g.MeasureText(mText, mStr.c_str(), r);
  const float w = r.R - r.L, h = r.B - r.T, cx = mRECT.MW(), cy = mRECT.MH();
  float x1 = mRECT.L, x2 = mRECT.L + w;
  // Centred text uses the measured edges as offsets from the centre: with r from -20 to 20 and a
  // centre of 100, the line runs from 80 to 120.
  if (mText.mAlign == kAlignCenter)
    x1 = cx + r.L, x2 = cx + r.R;
  else if (mText.mAlign == kAlignFar)
    x1 = mRECT.R - w, x2 = mRECT.R;
  float y = mRECT.B;
  if (mText.mVAlign == kVAlignTop)
    y = mRECT.T + h;
  else if (mText.mVAlign == kVAlignMiddle)
    y = cy + r.B;
  g.DrawLine(mText.mFGColor, x1, y, x2, y, &mBlend, 1.f);
  g.DrawText(mText, mStr.c_str(), mRECT, &mBlend);
}

}  // namespace ideck::icanvas
