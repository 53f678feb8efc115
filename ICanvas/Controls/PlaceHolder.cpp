// PlaceHolder: the position and size texts, the crossed box and the rename.
#include "ICanvas/Controls/PlaceHolder.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

namespace {

// Draws a crossed box labelled with its own geometry and lets the user retype its name. OnResize
// formats the position and size texts, and Draw only paints those stored strings. A double click
// opens a text entry whose result comes back through OnTextEntryCompletion and replaces the centre
// text.
IText WithSize(IText t, float size)
{
  t.mSize = size;
  return t;
}

}  // namespace

PlaceHolder::PlaceHolder(const IRECT& bounds, const char* str)
    : ITextControl(bounds, str, WithSize(DEFAULT_TEXT, 20.f), COLOR_WHITE),
      mTLGCText(DEFAULT_TEXT),
      mWidthText(DEFAULT_TEXT),
      mHeightText(DEFAULT_TEXT)
{
  mTLGCText.mAlign = kAlignNear;
  mHeightText.mAngle = 270.f;
  mDisablePrompt = false;
  // Keeps a double click from being treated as a single one, so that it reaches OnMouseDblClick.
  mDblAsSingleClick = false;
  mIgnoreMouse = false;
}

void PlaceHolder::OnResize()
{
  // A box from (10, 20) to (110, 70) gives "10.0, 20.0", width "100.0" and height "50.0".
  mTLHCStr.SetFormatted(32, "%0.1f, %0.1f", mRECT.L, mRECT.T);
  mWidthStr.SetFormatted(32, "%0.1f", mRECT.W());
  mHeightStr.SetFormatted(32, "%0.1f", mRECT.H());
}

void PlaceHolder::DrawLabelAt(ICanvas& g, const IText& text, const char* str, float x, float y, const IBlend& blend)
{
  // Starts as an empty rectangle at the anchor point, which MeasureText turns into the text's area
  // for the backing patch.
  IRECT r(x, y, x, y);
  g.MeasureText(text, str, r);
  g.FillRect(mBGColor, r, &blend);
  g.DrawText(text, str, x, y);
}

void PlaceHolder::Draw(ICanvas& g)
{
  g.FillRect(mBGColor, mRECT);
  g.DrawLine(COLOR_RED, mRECT.L, mRECT.T, mRECT.R, mRECT.B, &BLEND_50, 2.f);
  g.DrawLine(COLOR_RED, mRECT.L, mRECT.B, mRECT.R, mRECT.T, &BLEND_50, 2.f);
  // The labels follow the cross so that their patches fade the red lines behind the text.
  DrawLabelAt(g, mHeightText, mHeightStr.Get(), mRECT.L + 10.f, mRECT.MH(), BLEND_50);
  DrawLabelAt(g, mWidthText, mWidthStr.Get(), mRECT.MW(), mRECT.T + 10.f, BLEND_75);
  DrawLabelAt(g, mTLGCText, mTLHCStr.Get(), mRECT.L + 10.f, mRECT.T + 10.f, BLEND_50);
  if (!mStr.empty())
  {
    IRECT r = mRECT;
    g.MeasureText(mText, mStr.c_str(), r);
    g.FillRect(mBGColor, r, &BLEND_75);
    g.DrawText(mText, mStr.c_str(), r);
    mCentreLabelBounds = r;
  }
}

void PlaceHolder::OnMouseDblClick(float, float, const IMouseMod&)
{
  GetUI()->CreateTextEntry(*this, mText, mRECT, mStr.c_str(), 0);
}

void PlaceHolder::OnTextEntryCompletion(const char* str, int) { SetStr(str); }

}  // namespace ideck::icanvas
