// IVColorSwatchControl: the cell layout, drawing of swatches, frames and labels, hover, and
// the colour prompt whose answer changes the role's colour in the control's own style.
#include "ICanvas/Controls/IVColorSwatchControl.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

IVColorSwatchControl::IVColorSwatchControl(const IRECT& bounds, const char* label, ColorChosenFunc func,
                                           const IVStyle& style, ECellLayout layout,
                                           std::initializer_list<EVColor> colorIDs,
                                           std::initializer_list<const char*> labelsForIDs)
    : IControl(bounds), IVectorBase(style), mColorChosenFunc(std::move(func)), mLayout(layout), mColorIDs(colorIDs)
{
  mCellRects.resize(mColorIDs.size());
  const std::vector<const char*> labels(labelsForIDs);
  for (size_t k = 0; k < mColorIDs.size(); ++k)
    mCellLabels.emplace_back(k < labels.size() && labels[k] ? labels[k] : "");
  mStyle.valueText.mAlign = kAlignFar;
  mText = mStyle.valueText;
  AttachIControl(this, label);
}

void IVColorSwatchControl::OnResize()
{
  SetTargetRECT(MakeRects(mRECT, true));
  mMouseIsOver = false;
  const int n = NCells();
  int columns = 3, rows = 3;
  if (mLayout == ECellLayout::kHorizontal) columns = n, rows = 1;
  if (mLayout == ECellLayout::kVertical) columns = 1, rows = n;
  // A cell beyond the grid (a tenth role in three by three) covers the whole widget.
  for (int k = 0; k < n; ++k) mCellRects[(size_t)k] = mWidgetBounds.GetGridCell(k, rows, columns).GetPadded(-2.f);
  SetDirty(false);
}

void IVColorSwatchControl::Draw(ICanvas& g)
{
  DrawWidget(g);
  DrawLabel(g);
}

// A labelled cell shows its swatch in the right quarter and its label, right-aligned, in
// the left 70 %.
void IVColorSwatchControl::DrawWidget(ICanvas& g)
{
  const IBlend blend = ControlBlend();
  for (int k = 0; k < NCells(); ++k)
  {
    const IRECT& cell = mCellRects[(size_t)k];
    const std::string& label = mCellLabels[(size_t)k];
    const IRECT swatch = label.empty() ? cell : cell.GetFromRight(cell.W() * 0.25f);
    g.FillRect(GetColor(mColorIDs[(size_t)k]), swatch, &blend);
    g.DrawRect(k == mCellUnderMouse ? COLOR_GRAY : COLOR_DARK_GRAY, swatch.GetPadded(0.5f), &blend, 1.f);
    if (!label.empty()) g.DrawText(mStyle.valueText, label.c_str(), cell.GetFromLeft(cell.W() * 0.7f), &blend);
  }
}

int IVColorSwatchControl::CellAt(float x, float y) const
{
  for (int k = 0; k < NCells(); ++k)
    if (mCellRects[(size_t)k].Contains(x, y)) return k;
  return -1;
}

void IVColorSwatchControl::OnMouseOver(float x, float y, const IMouseMod&)
{
  mCellUnderMouse = CellAt(x, y);
  SetDirty(true);
}

void IVColorSwatchControl::OnMouseOut()
{
  mCellUnderMouse = -1;
  SetDirty(true);
}

void IVColorSwatchControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  const int k = CellAt(x, y);
  ICanvas* g = GetUI();
  if (k < 0 || !g) return;
  const EVColor role = mColorIDs[(size_t)k];
  IColor c = GetColor(role);
  if (!g->PromptForColor(c, "Choose a color")) return;
  SetColor(role, c);
  SetDirty(false);
  if (mColorChosenFunc) mColorChosenFunc(k, c);
}

}  // namespace ideck::icanvas
