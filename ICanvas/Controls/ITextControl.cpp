// ITextControl: setting, formatting and measuring the text, and drawing it over its
// background unless a text field is editing this control.
#include "ICanvas/Controls/ITextControl.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Holds a string that SetStr or SetStrFmt replaces and Draw paints over a filled background. With
// size-to-text on, OnInit and SetStr measure the string and resize the control about its centre. A
// null string is kept as an empty one.
ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor,
                           bool setBoundsBasedOnStr)
    : IControl(bounds), mStr(str ? str : ""), mBGColor(bgColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr)
{
  mIgnoreMouse = true;
  mText = text;
}

void ITextControl::OnInit()
{
  if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
}

void ITextControl::SetStr(const char* str)
{
  const char* s = str ? str : "";
  if (mStr == s) return;
  mStr = s;
  if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
  SetDirty(false, -1);
}

void ITextControl::SetStrFmt(int maxlen, const char* fmt, ...)
{
  mStr.clear();
  if (fmt && maxlen > 0)
  {
    // One char more than maxlen leaves room for the terminator. Longer output is cut by vsnprintf,
    // which still returns the full length, so only a negative result counts as failure.
    std::vector<char> buf((size_t)maxlen + 1);
    va_list args;
    va_start(args, fmt);
    const int n = vsnprintf(buf.data(), buf.size(), fmt, args);
    va_end(args);
    if (n >= 0) mStr = buf.data();
  }
  SetDirty(false, -1);
}

void ITextControl::SetBoundsBasedOnStr()
{
  // Without a UI there is nothing to measure with; OnInit measures again.
  if (!GetUI()) return;
  IRECT r;
  GetUI()->MeasureText(mText, mStr.c_str(), r);
  const float w = r.W(), h = r.H(), cx = mRECT.MW(), cy = mRECT.MH();
  mRECT = mTargetRECT = IRECT(cx - w / 2.f, cy - h / 2.f, cx + w / 2.f, cy + h / 2.f);
  mMouseIsOver = false;
  OnResize();
}

void ITextControl::Draw(ICanvas& g)
{
  g.FillRect(mBGColor, mRECT, &mBlend);
  if (!mStr.empty() && g.GetControlInTextEntry() != this) g.DrawText(mText, mStr.c_str(), mRECT, &mBlend);
}

}  // namespace ideck::icanvas
