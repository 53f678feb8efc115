// IPopupMenuControl: opening a menu (cell sizes, placement of the root panel, laying cells in
// columns or a scrolling column), sub-menu panels, pointer input, the collapse that hands the
// choice back, and the fade animations between the states. Drawing is in
// IPopupMenuControlDraw.cpp.
//
// Sections: panels; construction and opening; placement; sub-menus; pointer; keys; collapse;
// animation.
#include "ICanvas/Controls/IPopupMenuControl.h"

#include <algorithm>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

namespace {

// Raises v to lo, then lowers it to hi (hi wins when they cross).
float RaiseThenLower(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
// The mirror of RaiseThenLower: lo wins when the limits cross. With lo 10 and hi -20 this gives
// 10, the other -20, so the choice decides which edge an oversized panel keeps to.
float LowerThenRaise(float v, float lo, float hi) { return std::max(std::min(v, hi), lo); }

}  // namespace

// ---- panels ----

IPopupMenuControl::MenuPanel::MenuPanel(IPopupMenuControl& c, IPopupMenu& menu, float x, float y, int parentIdx)
    : mMenu(menu), mParentIdx(parentIdx)
{
  // Has to come before LayCells, which takes the width and height of the cells from it.
  mSingleCellBounds = c.GetLargestCellRectForMenu(menu, x, y);
  LayCells(c, x, y);
  IRECT body;
  if (c.mSpecifiedExpandedBounds.W() != 0.f)
    body = c.mSpecifiedExpandedBounds;
  else if (!mCellBounds.empty())
  {
    // Starting from a real cell keeps an empty rectangle out of the union; a menu without items
    // leaves body empty.
    body = *mCellBounds[0];
    for (const auto& cell : mCellBounds) body = body.Union(*cell);
  }
  mTargetRECT = body.GetPadded(c.mPadding);
  // With the default padding of 5 and shadow of 10, the body reaches 5 beyond the cells and the
  // drawing area 15.
  mRECT = body.GetPadded(c.mDropShadowSize + c.mPadding);
}

// Each cell is its own heap object, so its address survives growth of the vector; mMouseCellBounds
// and mHighlightedCell rely on that.
IRECT* IPopupMenuControl::MenuPanel::AddCell(float l, float t, float w, float h)
{
  mCellBounds.push_back(std::make_unique<IRECT>(l, t, l + w, t + h));
  return mCellBounds.back().get();
}

// Cells in item order from (x + p, y + p), a new column (or scroll mode) when a cell would
// pass the bottom of the maximum bounds or the column limit is reached.
void IPopupMenuControl::MenuPanel::LayCells(IPopupMenuControl& c, float x, float y)
{
  const float p = c.mPadding, g = c.mCellGap, w = mSingleCellBounds.W(), h = mSingleCellBounds.H();
  const IRECT& m = c.mMaxBounds;
  float left = x + p, top = y + p;
  for (int i = 0; i < mMenu.NItems(); ++i)
  {
    const float hi = mMenu.GetItem(i)->GetIsSeparator() ? c.mSeparatorSize : h;
    // The default limit of 0 turns this off; a limit of 5 breaks before items 5, 10 and so on.
    const bool columnFull = c.mMaxColumnItems >= 1 && i >= 2 && i % c.mMaxColumnItems == 0;
    if (top + hi + p > m.B || columnFull)
    {
      if (c.mScrollIfTooBig)
      {
        // LayScrolling throws away the cells laid so far and lays the whole panel itself, hence
        // the return straight after it.
        LayScrolling(c, x, y);
        return;
      }
      left += w + g;
      top = y + p;
    }
    top = AddCell(left, top, w, hi)->B + g;
  }
}

void IPopupMenuControl::MenuPanel::LayScrolling(IPopupMenuControl& c, float x, float y)
{
  const float p = c.mPadding, g = c.mCellGap, w = mSingleCellBounds.W(), h = mSingleCellBounds.H();
  const IRECT& m = c.mMaxBounds;
  const int n = mMenu.NItems();
  // Rows of full height between the top margin and the bottom padding. Bounds from 0 to 300 with
  // padding 5, shadow 10, cell height 16 and gap 2 give (295 - 15) / 18, cut to 15 rows.
  const int rows = (int)((m.B - p - (p + m.T + c.mDropShadowSize)) / (h + g));
  mScrollMaxRows = rows;
  mCellBounds.clear();
  const bool fits = n < rows;
  mScroller = !fits;
  // A menu that fits is laid upward from y: with y 200, padding 5 and four cells of 16 it starts
  // at 157, so without the gaps its last cell would end at 221, where a single cell at y would
  // end.
  float top = fits ? y + p + h - (float)n * h : p + m.T + c.mDropShadowSize;
  // Bounds too small for one row can make rows zero or negative; the panel then has no cells,
  // which the scrolling code checks for.
  const int count = fits ? n : std::max(rows, 0);
  for (int i = 0; i < count; ++i)
  {
    const float hi = mMenu.GetItem(i)->GetIsSeparator() ? c.mSeparatorSize : h;
    top = AddCell(x + p, top, w, hi)->B + g;
  }
}

IRECT* IPopupMenuControl::MenuPanel::HitTestCells(float x, float y) const
{
  for (int i = 0; i < NCells(); ++i)
  {
    // ItemOfCell adds the scroll offset: cells stay in place while the items move through them.
    const IPopupMenu::Item* item = ItemOfCell(i);
    if (mCellBounds[(size_t)i]->Contains(x, y) && item && item->GetEnabled()) return mCellBounds[(size_t)i].get();
  }
  return nullptr;
}

// Compares addresses and never reads through the pointer, so null or a cell of another panel
// simply gives -1; callers pass mMouseCellBounds unchecked.
int IPopupMenuControl::MenuPanel::CellIdx(const IRECT* cell) const
{
  for (int i = 0; i < NCells(); ++i)
    if (mCellBounds[(size_t)i].get() == cell) return i;
  return -1;
}

// ---- construction and opening ----

IPopupMenuControl::IPopupMenuControl(int paramIdx, IText text, IRECT collapsedBounds, IRECT expandedBounds)
    : IControl(collapsedBounds, paramIdx), mCollapsedBounds(collapsedBounds), mSpecifiedExpandedBounds(expandedBounds)
{
  mText = text;
  // StartAnimation takes its duration from mState, so the state has to be set before this action
  // is triggered.
  mActionFunc = [this](IControl*) { StartAnimation(); };
  mHide = true;
}

IPopupMenuControl::~IPopupMenuControl()
{
  while (!mMenuPanels.empty()) mMenuPanels.pop_back();
}

IRECT IPopupMenuControl::GetLargestCellRectForMenu(IPopupMenu& menu, float x, float y) const
{
  IRECT span;
  bool any = false;
  for (int i = 0; i < menu.NItems() && mGraphics; ++i)
  {
    const char* text = menu.GetItemText(i);
    // Items without text add nothing to the size.
    if (!*text) continue;
    IRECT r;
    mGraphics->MeasureText(mText, text, r);
    span = any ? span.Union(r) : r;
    any = true;
  }
  // With the default settings the extras come to 10 + 10 + 8, so a widest text of 60 gives cells
  // 88 wide. Without a graphics context nothing is measured and only the extras remain.
  const float w = span.W() + 2.f * mTextXPad + mTickWidth + mArrowIconWidth;
  return IRECT(x, y, x + w, y + span.H());
}

// The size as one single column, without padding or shadow. Five items, one of them a separator,
// with cells 16 high give 4 * 2 + 1 * 2 + 4 * 16 = 74.
void IPopupMenuControl::GetPanelDimensions(IPopupMenu& menu, float& width, float& height) const
{
  const IRECT cell = GetLargestCellRectForMenu(menu, 0.f, 0.f);
  const int n = menu.NItems();
  int separators = 0;
  for (int i = 0; i < n; ++i) separators += menu.GetItem(i)->GetIsSeparator() ? 1 : 0;
  width = cell.W();
  height = (float)(n - 1) * mCellGap + (float)separators * mSeparatorSize + (float)(n - separators) * cell.H();
}

void IPopupMenuControl::CreatePopupMenu(IPopupMenu& menu, const IRECT& anchor)
{
  // Only the address is kept, and the panels hold references to the menu and its sub-menus, so the
  // menu has to stay alive until the closing animation has removed the panels.
  mMenu = &menu;
  if (menu.NItems() > 0)
  {
    mMenuHasSubmenu = false;
    for (int i = 0; i < menu.NItems(); ++i) mMenuHasSubmenu |= menu.GetItem(i)->GetSubmenu() != nullptr;
  }
  // Taken again at every opening: the window may have been resized since the last one.
  if (mGivenMaxBounds.W() == 0.f && mGraphics) mMaxBounds = mGraphics->GetBounds();
  if (mState == kCollapsed) Expand(anchor);
}

void IPopupMenuControl::Expand(const IRECT& anchor)
{
  Hide(false);
  mState = kExpanding;
  if (mGraphics) mGraphics->UpdateTooltips();
  // These pointers lead into the panels destroyed just below, so they are cleared first.
  mActiveMenuPanel = mAppearingMenuPanel = nullptr;
  mMouseCellBounds = nullptr;
  while (!mMenuPanels.empty()) mMenuPanels.pop_back();
  mAnchorArea = anchor;
  float w = 0.f, h = 0.f;
  GetPanelDimensions(*mMenu, w, h);
  const Placement at = PlaceRootPanel(anchor, w, h);
  // Parent index -1 marks the root panel; the walk up the parents in OpenSubMenu and the Left key
  // both stop there.
  mMenuPanels.push_back(std::make_unique<MenuPanel>(*this, *mMenu, at.x, at.y, -1));
  mActiveMenuPanel = mAppearingMenuPanel = mMenuPanels.back().get();
  mTargetRECT = mActiveMenuPanel->mTargetRECT;
  // The control itself takes over the panel's area, shadow included; OpenSubMenu widens it for
  // further panels and the end of kClosing restores the collapsed bounds.
  mRECT = mActiveMenuPanel->mRECT;
  mMouseIsOver = false;
  OnResize();
  SetDirty(true, -1);
}

// ---- placement ----

void IPopupMenuControl::PlaceBeside(const IRECT& a, float w, float& x)
{
  // Without a callout the arrow size is 0 and the panel sits directly at the anchor.
  const float A = mCallOut ? mCalloutSize : 0.f, aY = a.MH();
  if (a.MW() <= mMaxBounds.MW())
  {
    x = a.R + A;
    mCalloutArrowBounds = IRECT(a.R, aY - A / 2.f, a.R + A, aY + A / 2.f);
    // The direction tells on which side of the anchor the panel lies: 0 above, 1 right, 2 below, 3
    // left.
    mCalloutArrowDir = 1;
  }
  else
  {
    // x is the left edge of the padded body, not of the cells. With the defaults, an anchor
    // starting at 400 and a width of 88 give x = 302: cells from 307 to 395, body ending at 400.
    x = a.L - A - w - mDropShadowSize;
    mCalloutArrowBounds = IRECT(a.L - A, aY - A / 2.f, a.L, aY + A / 2.f);
    mCalloutArrowDir = 3;
  }
}

// Sets only the arrow and its direction; x and y are left to the caller, as in PlaceAbove.
void IPopupMenuControl::PlaceBelow(const IRECT& a)
{
  const float A = mCallOut ? mCalloutSize : 0.f, aX = a.MW();
  mCalloutArrowBounds = IRECT(aX - A / 2.f, a.B, aX + A / 2.f, a.B + A);
  mCalloutArrowDir = 2;
}

void IPopupMenuControl::PlaceAbove(const IRECT& a)
{
  const float A = mCallOut ? mCalloutSize : 0.f, aX = a.MW();
  mCalloutArrowBounds = IRECT(aX - A / 2.f, a.T - A, aX + A / 2.f, a.T);
  mCalloutArrowDir = 0;
}

// Beside the anchor by default; below or above it when that does not fit; below whenever it
// fits there if preferred; centred below or above a menu with sub-menus.
IPopupMenuControl::Placement IPopupMenuControl::PlaceRootPanel(const IRECT& a, float w, float h)
{
  const IRECT& m = mMaxBounds;
  const float s = mDropShadowSize, A = mCallOut ? mCalloutSize : 0.f, t = mText.mSize;
  // The range of corners that keep the panel and its shadow inside. For bounds 800 wide and a
  // panel 88 wide, x may run from 10 to 692; a panel too wide makes maxX smaller than minX.
  const float minX = m.L + s, maxX = m.R - w - 2.f * s, minY = m.T + s, maxY = m.B - h - 2.f * s;
  const float aX = a.MW(), aY = a.MH(), mX = m.MW(), mY = m.MH();
  // Beside the anchor, the panel starts one text size above the anchor's middle in the upper half,
  // and is lined up by its lower end in the lower half, so it extends toward the centre.
  float x = 0.f, y = aY <= mY ? aY - t - A : aY - h + t + A;
  PlaceBeside(a, w, x);
  if (y <= minY || y > maxY || x <= minX || x > maxX)
  {
    if ((y <= minY || x <= minX || x > maxX) && aY <= mY)
    {
      PlaceBelow(a);
      y = a.B + A;
      if (y <= maxY)
        x = aX - w / 2.f;
      else
      {
        // PlaceBelow has already changed the arrow, so going back beside the anchor has to set it
        // again.
        PlaceBeside(a, w, x);
        y = maxY;
      }
    }
    // At most one of the two blocks runs, because they split on aY against mY: the upper half
    // tries below, the lower half tries above.
    if ((y > maxY || x <= minX || x > maxX) && aY > mY)
    {
      PlaceAbove(a);
      y = a.T - A - h - s;
      if (y > minY)
        x = aX - w / 2.f;
      else
      {
        PlaceBeside(a, w, x);
        y = minY;
      }
    }
    x = RaiseThenLower(x, minX, maxX);
    y = RaiseThenLower(y, minY, maxY);
  }
  if (mPreferBelow)
  {
    // Overrides the choice made so far. With a bottom bound of 600, a height of 74 and a shadow of
    // 10, maxY is 506: an anchor ending at 500 opens below, one ending at 510 keeps the earlier
    // placement.
    if (a.B + A <= maxY)
    {
      PlaceBelow(a);
      x = aX - w / 2.f;
      y = a.B + A;
    }
    x = RaiseThenLower(x, minX, maxX);
  }
  // Comes last, so for a menu with sub-menus it replaces the results above, mPreferBelow included.
  // Sub-menus open toward the half of the bounds with more room, and mMenuShift moves the root
  // panel the opposite way.
  if (mMenuHasSubmenu)
  {
    mSubMenuOpensRight = aX <= mX;
    x = RaiseThenLower(aX - w / 2.f + mMenuShift * (mSubMenuOpensRight ? -1.f : 1.f), minX, maxX);
    // The side with more room wins, and a tie goes below.
    if (m.B - a.B >= a.T - m.T)
    {
      PlaceBelow(a);
      y = LowerThenRaise(a.B + A, minY, maxY);
    }
    else
    {
      PlaceAbove(a);
      y = RaiseThenLower(a.T - A - h - s, minY, maxY);
    }
  }
  // A panel taller than the maximum bounds keeps its top inside them, so that its cells go on
  // in scroll mode or further columns instead of starting out of reach above the bounds.
  return {x, std::max(y, minY)};
}

// ---- sub-menus ----

int IPopupMenuControl::PanelIdx(const MenuPanel* panel) const
{
  // Panels are only appended while a menu is open, so an index stored as mParentIdx keeps its
  // meaning until all are removed.
  for (int i = 0; i < NPanels(); ++i)
    if (mMenuPanels[(size_t)i].get() == panel) return i;
  return -1;
}

// Shows the panel of sub, making it on the first visit and reusing it afterwards. All other panels
// are hidden first, then the parents up to the root are shown again. The caller has checked that
// the cell has an item.
void IPopupMenuControl::OpenSubMenu(IRECT* cell, int cellIdx, IPopupMenu* sub)
{
  MenuPanel* shown = nullptr;
  for (auto& panel : mMenuPanels)
  {
    panel->mShouldDraw = &panel->mMenu == sub;
    if (panel->mShouldDraw) shown = panel.get();
  }
  const IPopupMenu::Item* item = mActiveMenuPanel->ItemOfCell(cellIdx);
  mActiveMenuPanel->mHighlightedCell = item->GetEnabled() ? cell : nullptr;
  const IRECT& m = mMaxBounds;
  const float p = mPadding, g = mCellGap, s = mDropShadowSize, A = mCallOut ? mCalloutSize : 0.f;
  const IRECT& c = *cell;
  if (!shown)
  {
    float sw = 0.f, sh = 0.f;
    GetPanelDimensions(*sub, sw, sh);
    const float maxY = m.B - sh - 2.f * s;
    // When the root opened upward, the sub-menu is placed by its lower end near the cell;
    // otherwise c.T - p puts its first cell level with the item, since cells start one padding
    // below y.
    float y = mCalloutArrowDir == 0 ? RaiseThenLower(c.T - p / 2.f - sh + 2.f * g + s, m.T + s, maxY)
                                    : LowerThenRaise(c.T - p, m.T + s, maxY);
    // As for the root panel: a sub-menu taller than the bounds starts inside them and
    // scrolls, instead of laying its first items above the window, out of reach.
    y = std::max(y, m.T + s);
    float x = mSubMenuOpensRight ? c.R + p + A : c.L - p - A - sw - s;
    x = RaiseThenLower(x, m.L + s, m.R - sw - 2.f * s);
    mMenuPanels.push_back(std::make_unique<MenuPanel>(*this, *sub, x, y, PanelIdx(mActiveMenuPanel)));
  }
  // Must run before the loop that shows the parents again: at this point the wanted panel is the
  // one marked for drawing, and parents come earlier in the list.
  MenuPanel* q = nullptr;
  for (auto& panel : mMenuPanels)
    if (panel->mShouldDraw)
    {
      q = panel.get();
      break;
    }
  // The areas only grow here; going to a smaller sub-menu does not shrink them.
  mRECT = mRECT.Union(q->mRECT);
  mTargetRECT = mTargetRECT.Union(q->mTargetRECT);
  for (int i = q->mParentIdx; i >= 0 && i < NPanels(); i = mMenuPanels[(size_t)i]->mParentIdx)
  {
    MenuPanel& parent = *mMenuPanels[(size_t)i];
    parent.mShouldDraw = true;
    mRECT = mRECT.Union(parent.mRECT);
    mTargetRECT = mTargetRECT.Union(parent.mTargetRECT);
  }
  if (q->mParentIdx >= 0 && q->mParentIdx < NPanels())
  {
    mShowSubMenuCallout = true;
    const float cY = c.MH();
    mSubMenuCalloutArrowBounds = mSubMenuOpensRight ? IRECT(c.R + p, cY - A / 2.f, c.R + p + A, cY + A / 2.f)
                                                    : IRECT(c.L - p - A, cY - A / 2.f, c.L - p, cY + A / 2.f);
  }
  mMouseIsOver = false;
  OnResize();
  // A panel that was the last to appear comes back at once, without the delay of
  // kSubMenuAppearing. In that state clicks do not choose and keys are not taken.
  if (mAppearingMenuPanel != q)
  {
    mState = kSubMenuAppearing;
    mAppearingMenuPanel = q;
  }
  SetDirty(true, -1);
}

void IPopupMenuControl::CloseSubMenusOf(int panelIdx)
{
  bool any = false;
  for (auto& panel : mMenuPanels)
    if (panel->mParentIdx == panelIdx)
    {
      // Hidden, not destroyed: the indices stay valid and OpenSubMenu can show the panel again.
      panel->mShouldDraw = false;
      any = true;
    }
  // A panel that never opened a sub-menu has no highlight or callout to clear.
  if (!any) return;
  mActiveMenuPanel->mHighlightedCell = nullptr;
  mShowSubMenuCallout = false;
}

// Works from mMouseCellBounds, not from the coordinates, so the key handlers can call it with
// zeros. With no cell under the pointer the open sub-menus stay, which lets the pointer cross the
// gap toward them.
void IPopupMenuControl::CalculateMenuPanels(float, float)
{
  if (!mActiveMenuPanel) return;
  const int cellIdx = mActiveMenuPanel->CellIdx(mMouseCellBounds);
  if (cellIdx >= 0)
  {
    const IPopupMenu::Item* item = mActiveMenuPanel->ItemOfCell(cellIdx);
    if (item && item->GetSubmenu())
      OpenSubMenu(mMouseCellBounds, cellIdx, item->GetSubmenu());
    else
      CloseSubMenusOf(PanelIdx(mActiveMenuPanel));
  }
  SetDirty(false, -1);
}

// ---- pointer ----

void IPopupMenuControl::OnMouseOver(float x, float y, const IMouseMod&)
{
  if (!mActiveMenuPanel) return;
  mMouseCellBounds = mActiveMenuPanel->HitTestCells(x, y);
  if (!mMouseCellBounds)
  {
    // Searched from the last panel, because sub-menus are added after their parents. A panel
    // becomes active even when the pointer is on its padding or shadow and hits no cell.
    for (int i = NPanels() - 1; i >= 0; --i)
    {
      MenuPanel* panel = mMenuPanels[(size_t)i].get();
      if (panel->mShouldDraw && panel->mRECT.Contains(x, y))
      {
        mActiveMenuPanel = panel;
        mMouseCellBounds = panel->HitTestCells(x, y);
        break;
      }
    }
  }
  CalculateMenuPanels(x, y);
  MenuPanel& active = *mActiveMenuPanel;
  const int n = active.NCells(), k = active.mMenu.NItems();
  // Each call with the pointer on the first or last cell scrolls by one item. With 40 items in 15
  // cells the offset stays between 0 and 25.
  if (active.mScroller && n > 0 && mMouseCellBounds)
  {
    if (mMouseCellBounds == active.Cell(0))
      active.mScrollItemOffset = std::min(std::max(active.mScrollItemOffset - 1, 0), k - n);
    else if (mMouseCellBounds == active.Cell(n - 1))
      active.mScrollItemOffset = std::min(active.mScrollItemOffset + 1, k - n);
  }
  SetDirty(false, -1);
}

void IPopupMenuControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mState != kIdling)
  {
    IControl::OnMouseDown(x, y, mod);
    return;
  }
  // Tested afresh at the click position; a click that hits no enabled cell of the active panel
  // leaves null here and closes the menu without a choice.
  mMouseCellBounds = mActiveMenuPanel ? mActiveMenuPanel->HitTestCells(x, y) : nullptr;
  CollapseEverything();
}

void IPopupMenuControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  if (!mActiveMenuPanel) return;
  // Dragging moves the highlight within the active panel only and opens no sub-menu.
  mMouseCellBounds = mActiveMenuPanel->HitTestCells(x, y);
  SetDirty(false, -1);
}

void IPopupMenuControl::OnMouseOut() { mMouseCellBounds = nullptr; }

// ---- keys ----

namespace {

enum : int
{
  kVKReturn = 0x0D,
  kVKEscape = 0x1B,
  kVKSpace = 0x20,
  kVKLeft = 0x25,
  kVKUp = 0x26,
  kVKRight = 0x27,
  kVKDown = 0x28,
};

bool TakesHighlight(const IPopupMenu::Item* item) { return item && item->GetEnabled() && !item->GetIsSeparator(); }

}  // namespace

void IPopupMenuControl::ScrollToShow(MenuPanel& panel, int i)
{
  const int n = panel.NCells(), k = panel.mMenu.NItems();
  if (!panel.mScroller || n < 1) return;
  // Cell 0 is an up arrow once scrolled, the last cell a down arrow until the end.
  auto first = [&](int o) { return o + (o >= 1 ? 1 : 0); };
  // Example with 40 items in 15 cells: at offset 0 the last usable item is 13, as cell 14 is the
  // arrow. Asking for item 14 moves the offset to 1, where cells 1 to 13 show items 2 to 14.
  auto last = [&](int o) { return o + (o < k - n ? n - 2 : n - 1); };
  int o = panel.mScrollItemOffset;
  while (i < first(o) && o > 0) --o;
  while (i > last(o) && o < k - n) ++o;
  panel.mScrollItemOffset = o;
}

void IPopupMenuControl::StepMouseCell(int step)
{
  MenuPanel& panel = *mActiveMenuPanel;
  const int k = panel.mMenu.NItems(), cellIdx = panel.CellIdx(mMouseCellBounds);
  // With no cell highlighted, stepping down starts before the first item and stepping up after the
  // last. The active panel must not be null.
  int i = cellIdx >= 0 ? cellIdx + panel.mScrollItemOffset : (step > 0 ? -1 : k);
  do i += step;
  while (i >= 0 && i < k && !TakesHighlight(panel.mMenu.GetItem(i)));
  // No wrap-around: when no further item can take the highlight, nothing changes.
  if (i < 0 || i >= k) return;
  // The scroll comes first, since the cell that shows item i depends on the new offset.
  ScrollToShow(panel, i);
  if (IRECT* cell = panel.Cell(i - panel.mScrollItemOffset)) mMouseCellBounds = cell;
  CalculateMenuPanels(0.f, 0.f);
}

bool IPopupMenuControl::EnterSubMenu()
{
  const int cellIdx = mActiveMenuPanel->CellIdx(mMouseCellBounds);
  const IPopupMenu::Item* item = cellIdx >= 0 ? mActiveMenuPanel->ItemOfCell(cellIdx) : nullptr;
  // False tells the Return and Space keys to choose the item instead.
  if (!item || !item->GetSubmenu()) return false;
  CalculateMenuPanels(0.f, 0.f);  // shows the sub-menu's panel again after a Left
  const int parent = PanelIdx(mActiveMenuPanel);
  for (auto& panel : mMenuPanels)
    if (&panel->mMenu == item->GetSubmenu() && panel->mParentIdx == parent && panel->mShouldDraw)
    {
      mActiveMenuPanel = panel.get();
      // The old cell belongs to the parent panel; null makes the step land on the first item that
      // can take the highlight.
      mMouseCellBounds = nullptr;
      StepMouseCell(1);
      return true;
    }
  return false;
}

bool IPopupMenuControl::OnKeyDown(float, float, const IKeyPress& key)
{
  if (mState != kIdling || !mActiveMenuPanel) return false;
  switch (key.VK)
  {
    case kVKUp: StepMouseCell(-1); break;
    case kVKDown: StepMouseCell(1); break;
    case kVKRight: EnterSubMenu(); break;
    case kVKLeft:
    {
      const int parent = mActiveMenuPanel->mParentIdx;
      if (parent < 0 || parent >= NPanels()) break;
      mActiveMenuPanel = mMenuPanels[(size_t)parent].get();
      // Read before CloseSubMenusOf, which clears the highlighted cell of the active panel, by now
      // the parent. The highlight thus returns to the item whose sub-menu was open.
      mMouseCellBounds = mActiveMenuPanel->mHighlightedCell;
      CloseSubMenusOf(parent);
      break;
    }
    case kVKReturn:
    case kVKSpace:
      if (!EnterSubMenu()) CollapseEverything();
      return true;
    case kVKEscape:
      // Without a mouse cell CollapseEverything chooses nothing.
      mMouseCellBounds = nullptr;
      CollapseEverything();
      return true;
    default: return false;
  }
  SetDirty(false, -1);
  return true;
}

// ---- collapse ----

// The choice goes into the menu of the active panel (a sub-menu when the pointer last rested
// there); separators, titles, disabled items and items with a sub-menu are never chosen.
void IPopupMenuControl::CollapseEverything()
{
  IPopupMenu* menu = mActiveMenuPanel ? &mActiveMenuPanel->mMenu : mMenu;
  if (menu)
  {
    // Cleared first, so that a choice from an earlier opening is not reported again.
    menu->SetChosenItemIdx(-1);
    const int cellIdx = mActiveMenuPanel ? mActiveMenuPanel->CellIdx(mMouseCellBounds) : -1;
    if (cellIdx >= 0)
    {
      const int i = cellIdx + mActiveMenuPanel->mScrollItemOffset;
      const IPopupMenu::Item* item = menu->GetItem(i);
      const int never = IPopupMenu::kDisabled | IPopupMenu::kTitle | IPopupMenu::kSeparator;
      if (item && !(item->GetFlags() & never) && !item->GetSubmenu())
      {
        menu->SetChosenItemIdx(i);
        mActiveMenuPanel->mClickedCell = mMouseCellBounds;
      }
    }
    // Runs even when nothing was chosen; the index is already set, -1 meaning no choice.
    menu->ExecFunction();
    if (mGraphics) mGraphics->SetControlValueAfterPopupMenu(menu);
  }
  mShowSubMenuCallout = false;
  // The pointer and key handlers check for null here and so do nothing during the fade, while the
  // panels themselves live on until kClosing ends.
  mActiveMenuPanel = nullptr;
  mState = kFlickering;
  Hide(true);
  SetDirty(true, -1);
}

// ---- animation ----

void IPopupMenuControl::StartAnimation()
{
  SetAnimation([](IControl* c) { static_cast<IPopupMenuControl*>(c)->AnimationTick(); },
               mState == kSubMenuAppearing ? 200 : 100);
}

void IPopupMenuControl::SetAllPanelWeights(float w)
{
  for (auto& panel : mMenuPanels) panel->mBlend.mWeight = w;
}

void IPopupMenuControl::AnimationTick()
{
  const double progress = GetAnimationProgress();
  if (progress > 1.0)
  {
    OnEndAnimation();
    return;
  }
  const float pr = (float)progress;
  switch (mState)
  {
    case kExpanding:
      if (mAppearingMenuPanel) mAppearingMenuPanel->mBlend.mWeight = pr * mOpacity;
      break;
    case kCollapsing: SetAllPanelWeights((1.f - pr) * mOpacity); break;
    case kSubMenuAppearing:
      // A delay, not a fade: of the 200 ms the panel stays invisible for the first 180, then shows
      // at full opacity.
      if (mAppearingMenuPanel) mAppearingMenuPanel->mBlend.mWeight = pr > 0.9f ? mOpacity : 0.f;
      break;
    case kClosing: SetAllPanelWeights(0.f); break;
    default: break;
  }
}

// Moves the state machine on: kExpanding and kSubMenuAppearing end in kIdling, while closing runs
// through kFlickering, kCollapsing and kClosing to kCollapsed. The base class is not told of the
// end in the steps between, only once a resting state is reached.
void IPopupMenuControl::OnEndAnimation()
{
  switch (mState)
  {
    case kExpanding:
    case kSubMenuAppearing:
      SetAllPanelWeights(mOpacity);
      mState = kIdling;
      IControl::OnEndAnimation();
      break;
    case kFlickering:
      mState = kCollapsing;
      SetDirty(true, -1);
      break;
    case kCollapsing:
      mTargetRECT = mCollapsedBounds;
      SetAllPanelWeights(0.f);
      mState = kClosing;
      mMouseCellBounds = nullptr;
      mAnchorArea = IRECT();
      SetDirty(true, -1);
      break;
    case kClosing:
      if (mGraphics) mGraphics->UpdateTooltips();
      // Cleared together with the panels they point to, as in Expand.
      mActiveMenuPanel = mAppearingMenuPanel = nullptr;
      while (!mMenuPanels.empty()) mMenuPanels.pop_back();
      mRECT = mCollapsedBounds;
      // Only from this state does CreatePopupMenu open a menu again.
      mState = kCollapsed;
      IControl::OnEndAnimation();
      break;
    default: IControl::OnEndAnimation(); break;
  }
}

}  // namespace ideck::icanvas
