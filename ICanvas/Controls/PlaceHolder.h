// PlaceHolder: a labelled white box crossed in red that shows its own position and size,
// marking where a control will go while a layout is being made; a double click renames it.
#pragma once

#include "ICanvas/Controls/ITextControl.h"
#include "KIT/KIT_String.h"

namespace ideck::icanvas {

class PlaceHolder : public ITextControl
{
public:
  PlaceHolder(const IRECT& bounds, const char* str = "Place Holder");

  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnResize() override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(ICanvas& g) override;

  const char* GetPositionStr() const { return mTLHCStr.Get(); }
  const char* GetWidthStr() const { return mWidthStr.Get(); }
  const char* GetHeightStr() const { return mHeightStr.Get(); }

protected:
  // A measured text at (x, y) over the background at blend, then the text itself.
  void DrawLabelAt(ICanvas& g, const IText& text, const char* str, float x, float y, const IBlend& blend);

  IRECT mCentreLabelBounds;
  KIT_String mTLHCStr;
  KIT_String mWidthStr;
  KIT_String mHeightStr;
  IText mTLGCText;
  IText mWidthText;
  IText mHeightText;
};

}  // namespace ideck::icanvas
