// IURLControl: a text that opens a web address when clicked. It is underlined along the
// bottom of its text and recoloured while hovered, and keeps a clicked colour once clicked.
#pragma once

#include "ICanvas/Controls/ITextControl.h"
#include "KIT/KIT_String.h"

namespace ideck::icanvas {

class IURLControl : public ITextControl
{
public:
  IURLControl(const IRECT& bounds, const char* str, const char* url, const IText& text = DEFAULT_TEXT,
              const IColor& bgColor = DEFAULT_BGCOLOR, const IColor& mouseOverColor = COLOR_WHITE,
              const IColor& clickedColor = COLOR_BLUE);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(ICanvas& g) override;
  // The text's foreground becomes the normal colour.
  void SetText(const IText& text) override;

  bool GetClicked() const { return mClicked; }

protected:
  KIT_String mURLStr;
  IColor mOriginalColor;
  IColor mMOColor;
  IColor mCLColor;
  bool mClicked = false;
};

}  // namespace ideck::icanvas
