// ITextControl: a string over a background colour. It takes no mouse input and is bound to
// no parameter; the program sets its text. With size-to-text the control takes the size of
// its measured text about its centre. The editor's version text and the stock text
// controls use it.
#pragma once

#include <string>

#include "ICanvas/IControl.h"

namespace ideck::icanvas {

class ITextControl : public IControl
{
public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = DEFAULT_TEXT,
               const IColor& bgColor = DEFAULT_BGCOLOR, bool setBoundsBasedOnStr = false);

  void OnInit() override;
  void Draw(ICanvas& g) override;

  // Nothing happens when the text is unchanged.
  virtual void SetStr(const char* str);
  // At most maxlen characters; never resizes the control.
  virtual void SetStrFmt(int maxlen, const char* fmt, ...);
  virtual void ClearStr() { SetStr(""); }
  void SetBoundsBasedOnStr();

  const char* GetStr() const { return mStr.c_str(); }
  const IColor& GetBGColor() const { return mBGColor; }

protected:
  std::string mStr;
  IColor mBGColor;
  bool mSetBoundsBasedOnStr;
};

}  // namespace ideck::icanvas
