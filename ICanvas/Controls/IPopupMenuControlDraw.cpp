// IPopupMenuControl drawing: every shown panel (shadow, rounded body, one cell per visible
// item with its highlight, text, tick, sub-menu arrow or separator, scroll arrows), then the
// callout arrows. Each element goes through a virtual hook and the panel's blend, so that a
// panel fades as one.
#include <algorithm>

#include "ICanvas/Controls/IPopupMenuControl.h"
#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Paints the menu back to front: Draw walks the panels in list order, DrawPanel splits each into
// cells, and the hooks after it put single elements on the canvas. The highlight is decided by
// address, not by coordinates, so a caller has to pass the panel's own cell rectangle; an equal
// copy would not match. A null cell is not highlighted even while mMouseCellBounds is null too.
bool IPopupMenuControl::IsHighlighted(const MenuPanel& panel, const IRECT* cell) const
{
  return cell && (cell == mMouseCellBounds || cell == panel.mHighlightedCell);
}

void IPopupMenuControl::Draw(ICanvas& g)
{
  for (auto& panel : mMenuPanels)
    if (panel->mShouldDraw) DrawPanel(g, *panel);
  // The callouts fade with the first panel, whose blend they take, so the empty test has to come
  // before mMenuPanels[0] is read.
  if (mMenuPanels.empty() || !mCallOut) return;
  IBlend* rootBlend = &mMenuPanels[0]->mBlend;
  DrawCalloutArrow(g, mCalloutArrowBounds, rootBlend);
  if (mMenuHasSubmenu && mShowSubMenuCallout) DrawSubMenuCalloutArrow(g, mSubMenuCalloutArrowBounds, rootBlend);
}

void IPopupMenuControl::DrawPanel(ICanvas& g, MenuPanel& panel)
{
  IBlend* b = &panel.mBlend;
  DrawPanelShadow(g, &panel);
  DrawPanelBackground(g, &panel);
  const int n = panel.NCells(), k = panel.mMenu.NItems(), o = panel.mScrollItemOffset;
  int first = 0, last = n - 1;
  // Fewer cells than items means the panel scrolls, and an end cell gives way to an arrow where
  // items are hidden beyond it. With n = 5 and k = 12, offset 0 leaves items in cells 0 to 3,
  // offset 3 in cells 1 to 3, and offset 7 in cells 1 to 4.
  if (n < k && n > 0)
  {
    if (o >= 1)
    {
      const bool sel = IsHighlighted(panel, panel.Cell(0));
      DrawCellBackground(g, *panel.Cell(0), nullptr, sel, b);
      DrawUpArrow(g, *panel.Cell(0), sel, b);
      first = 1;
    }
    if (o < k - n)
    {
      const bool sel = IsHighlighted(panel, panel.Cell(n - 1));
      DrawCellBackground(g, *panel.Cell(n - 1), nullptr, sel, b);
      DrawDownArrow(g, *panel.Cell(n - 1), sel, b);
      last = n - 2;
    }
  }
  // During the flicker the panel holding the clicked cell leaves out its items' highlight
  // backgrounds, while their text, ticks and arrows keep the highlight colour.
  const bool flickering = mState == kFlickering && panel.mClickedCell;
  for (int j = first; j <= last; ++j)
  {
    const IPopupMenu::Item* item = panel.ItemOfCell(j);
    if (!item) continue;
    const IRECT& cell = *panel.Cell(j);
    if (item->GetIsSeparator())
    {
      DrawSeparator(g, cell, b);
      continue;
    }
    const bool sel = IsHighlighted(panel, &cell);
    if (!flickering) DrawCellBackground(g, cell, item, sel, b);
    DrawCellText(g, cell, item, sel, b);
    if (item->GetChecked()) DrawTick(g, cell, item, sel, b);
    if (item->GetSubmenu()) DrawSubMenuArrow(g, cell, item, sel, b);
  }
}

void IPopupMenuControl::DrawPanelShadow(ICanvas& g, MenuPanel* panel)
{
  g.DrawFastDropShadow(panel->mRECT.GetPadded(-mDropShadowSize), panel->mRECT, 2.f, mRoundness, 10.f, &panel->mBlend);
}

void IPopupMenuControl::DrawPanelBackground(ICanvas& g, MenuPanel* panel)
{
  g.FillRoundRect(mPanelBackgroundColor, panel->mTargetRECT, mRoundness, &panel->mBlend);
}

// The item is null when DrawPanel calls this for a scroll arrow, so an override has to allow for
// that. The highlight runs mPadding past the cell on both sides.
void IPopupMenuControl::DrawCellBackground(ICanvas& g, const IRECT& cell, const IPopupMenu::Item*, bool sel,
                                           IBlend* blend)
{
  if (sel) g.FillRect(mCellBackGroundColor, IRECT(cell.L - mPadding, cell.T, cell.R + mPadding, cell.B), blend);
}

// Colour and alignment go into the shared mText, so each call sets both. The tick column stays
// free even for an unticked item: with mTickWidth 10 and mTextXPad 2 the text starts at cell.L +
// 12.
void IPopupMenuControl::DrawCellText(ICanvas& g, const IRECT& cell, const IPopupMenu::Item* item, bool sel,
                                     IBlend* blend)
{
  mText.mFGColor = sel ? mItemMouseoverColor : !item->GetEnabled() ? mDisabledItemColor : mItemColor;
  mText.mAlign = kAlignNear;
  const float t = mTickWidth;
  const IRECT textRect(cell.L + t / 2.f + std::max(1.f, t) / 2.f + mTextXPad, cell.T, cell.R - mTextXPad, cell.B);
  g.DrawText(mText, item->GetText(), textRect, blend);
}

void IPopupMenuControl::DrawTick(ICanvas& g, const IRECT& cell, const IPopupMenu::Item*, bool sel, IBlend* blend)
{
  const float t = mTickWidth, q = std::max(1.f, t / 2.f), cy = cell.MH();
  const IRECT tick(cell.L + t / 2.f - q / 2.f, cy - q / 2.f, cell.L + t / 2.f + q / 2.f, cy + q / 2.f);
  g.FillRoundRect(sel ? mItemMouseoverColor : mItemColor, tick, 2.f, blend);
}

void IPopupMenuControl::DrawSubMenuArrow(ICanvas& g, const IRECT& cell, const IPopupMenu::Item*, bool sel,
                                         IBlend* blend)
{
  // In a cell 20 high the arrow is 10 long and 10 tall, its tip half of mPadding outside the cell.
  const float d = cell.H() / 2.f, cy = cell.MH();
  const float tip = mSubMenuOpensRight ? cell.R + mPadding / 2.f : cell.L - mPadding / 2.f;
  const float base = mSubMenuOpensRight ? tip - d : tip + d;
  g.FillTriangle(sel ? mItemMouseoverColor : mItemColor, base, cy + d / 2.f, base, cy - d / 2.f, tip, cy, blend);
}

void IPopupMenuControl::DrawUpArrow(ICanvas& g, const IRECT& cell, bool sel, IBlend* blend)
{
  const float a = 0.6f * cell.H(), cx = cell.MW(), base = cell.MH() + a / 2.f;
  g.FillTriangle(sel ? mItemMouseoverColor : mItemColor, cx - a / 2.f, base, cx + a / 2.f, base, cx, base - a, blend);
}

void IPopupMenuControl::DrawDownArrow(ICanvas& g, const IRECT& cell, bool sel, IBlend* blend)
{
  const float a = 0.6f * cell.H(), cx = cell.MW(), base = cell.MH() - a / 2.f;
  g.FillTriangle(sel ? mItemMouseoverColor : mItemColor, cx - a / 2.f, base, cx + a / 2.f, base, cx, base + a, blend);
}

// Only on a fully shown panel: the line stays out of the fades.
void IPopupMenuControl::DrawSeparator(ICanvas& g, const IRECT& cell, IBlend* blend)
{
  // The panel's blend is only a threshold here; the line itself takes the fixed BLEND_25, and a
  // null blend draws nothing.
  if (blend && blend->mWeight > 0.9f) g.FillRect(mSeparatorColor, cell, &BLEND_25);
}

void IPopupMenuControl::DrawCalloutArrow(ICanvas& g, const IRECT& r, IBlend* blend)
{
  // The size comes from the height alone: a rectangle 10 high gives a 10 by 10 triangle about its
  // centre. Direction 0 points down, 1 left, 2 up, any other value right.
  const float f = r.H() / 2.f, cx = r.MW(), cy = r.MH();
  switch (mCalloutArrowDir)
  {
    case 0: g.FillTriangle(mPanelBackgroundColor, cx - f, cy - f, cx + f, cy - f, cx, cy + f, blend); break;
    case 1: g.FillTriangle(mPanelBackgroundColor, cx + f, cy + f, cx + f, cy - f, cx - f, cy, blend); break;
    case 2: g.FillTriangle(mPanelBackgroundColor, cx - f, cy + f, cx + f, cy + f, cx, cy - f, blend); break;
    default: g.FillTriangle(mPanelBackgroundColor, cx - f, cy + f, cx - f, cy - f, cx + f, cy, blend); break;
  }
}

void IPopupMenuControl::DrawSubMenuCalloutArrow(ICanvas& g, const IRECT& r, IBlend* blend)
{
  const float f = r.H() / 2.f, cx = r.MW(), cy = r.MH();
  // Points against the opening direction: left when sub-menus open to the right.
  if (mSubMenuOpensRight)
    g.FillTriangle(mPanelBackgroundColor, cx + f, cy + f, cx + f, cy - f, cx - f, cy, blend);
  else
    g.FillTriangle(mPanelBackgroundColor, cx - f, cy + f, cx - f, cy - f, cx + f, cy, blend);
}

}  // namespace ideck::icanvas
