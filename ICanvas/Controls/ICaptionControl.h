// ICaptionControl: a parameter's value shown as text (with its unit label when asked), with
// a menu triangle for enumerations; a click opens the parameter's value prompt.
#pragma once

#include "ICanvas/Controls/ITextControl.h"

namespace ideck::icanvas {

class ICaptionControl : public ITextControl
{
public:
  ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text = DEFAULT_TEXT,
                  const IColor& bgColor = DEFAULT_BGCOLOR, bool showParamLabel = true);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnResize() override;
  void Draw(ICanvas& g) override;

  const IRECT& GetTriangleRECT() const { return mTri; }

protected:
  bool mShowParamLabel;
  IColor mTriangleColor = COLOR_BLACK;
  IColor mTriangleMouseOverColor = COLOR_WHITE;
  IRECT mTri;
};

}  // namespace ideck::icanvas
