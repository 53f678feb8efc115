// IVColorSwatchControl: a set of colour cells, one per colour role of the control's own
// style, each with an optional label; a click on a cell asks the platform's colour picker
// for a new colour of that role and reports the cell and the colour. The stock control
// library; main thread only.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ICanvas/IControl.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IVColorSwatchControl : public IControl, public IVectorBase
{
public:
  using ColorChosenFunc = std::function<void(int cellIdx, IColor color)>;
  // Three by three cells, one row, or one column.
  enum class ECellLayout : int
  {
    kGrid = 0,
    kHorizontal,
    kVertical
  };

  IVColorSwatchControl(const IRECT& bounds, const char* label = "", ColorChosenFunc func = nullptr,
                       const IVStyle& style = DEFAULT_STYLE, ECellLayout layout = ECellLayout::kGrid,
                       std::initializer_list<EVColor> colorIDs = {kBG, kFG, kPR, kFR, kHL, kSH, kX1, kX2, kX3},
                       std::initializer_list<const char*> labelsForIDs = {});

  void Draw(ICanvas& g) override;
  void DrawWidget(ICanvas& g) override;
  void OnResize() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;

  int NCells() const { return (int)mColorIDs.size(); }
  const IRECT& GetCellRect(int k) const { return mCellRects[(size_t)k]; }
  int GetCellUnderMouse() const { return mCellUnderMouse; }

private:
  int CellAt(float x, float y) const;

  ColorChosenFunc mColorChosenFunc;
  int mCellUnderMouse = -1;
  ECellLayout mLayout;
  std::vector<IRECT> mCellRects;
  std::vector<std::string> mCellLabels;
  std::vector<EVColor> mColorIDs;
};

}  // namespace ideck::icanvas
