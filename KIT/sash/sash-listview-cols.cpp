// The list view's columns and geometry: column and header functions (logical order kept
// apart from the display order), styles, image lists and colours, hit tests, item
// rectangles and scrolling. The list's own coordinates start at the top left of row 0 and
// move with scrolling; the header above the rows is not part of them.
//
// Sections: columns, header, styles and colours, geometry, scrolling.
#include "KIT/sash/sash-listview.h"

#include "KIT/sash/sash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::Point;
using platform::Rect;

namespace {

// Takes a logical index, the position in m_cols, not the place on screen.
bool ValidColumn(const Sash_vQuavermill_listview* lv, int index) { return index >= 0 && index < lv->ColumnCount(); }

// Gates titles in both directions: when false, the column functions neither store a title nor hand
// one back.
bool ShowsTitles(const Sash_vQuavermill_listview* lv) { return !lv->m_lbMode && !(lv->style & LVS_NOCOLUMNHEADER); }

// Formats other than right and centre collapse to 0, so align holds one of three values.
int AlignOf(int fmt) { return fmt == LVCFMT_RIGHT || fmt == LVCFMT_CENTER ? fmt : 0; }

// The cell kind of a column after the image list or sub-item images changed.
void ApplyCellKind(Sash_vQuavermill_listview* lv, int logical)
{
  SASH_ListView_Column* c = lv->Column(logical);
  // Column 0 gets image cells as soon as there is an image list, the others only with sub-item
  // images. Just column 0 is marked to indent even when a row has no image.
  c->statusCell = lv->m_status_imagelist && (logical == 0 || lv->m_subitem_images);
  c->alwaysIndent = c->statusCell && logical == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation

Sash_vQuavermill_listview* SASH_CreateListView(platform::View* owner, int id, bool listBoxMode, int style,
                                               const Rect& frame)
{
  platform::Ref<Sash_vQuavermill_listview> lv(new Sash_vQuavermill_listview(frame));
  lv->setSashStyle(style);
  lv->setSashNotificationMode(listBoxMode ? 1 : 0);
  // Both bits are masked and compared with LVS_REPORT alone, so a report list with
  // LVS_NOCOLUMNHEADER gets no header.
  lv->SetHasHeader(!listBoxMode && (style & (LVS_REPORT | LVS_NOCOLUMNHEADER)) == LVS_REPORT);
  lv->SetTag(id);
  lv->SetSashTarget(owner);
  // A negative style is one with its top bit set; that bit makes the view start hidden.
  if (style < 0) lv->SetHidden(true);
  if (owner) owner->AddSubview(lv.get());
  HWND h = SASH_HandleOf(lv.get());
  if (listBoxMode || !(style & LVS_REPORT))
  {
    // Without report columns the rows still need one column to live in. The record is zeroed
    // because ListView_InsertColumn reads fmt and pszText without looking at the mask. In a
    // 500-wide frame a plain list gets max(300, 496) = 496, a list box 1200.
    LVCOLUMN col{};
    col.mask = LVCF_WIDTH;
    col.cx = (int)std::ceil(std::max(listBoxMode ? 1200.0 : 300.0, frame.w - 4));
    ListView_InsertColumn(h, 0, &col);
  }
  // Relies on the block above having made column 0, which it does for every list box.
  if (listBoxMode && (style & LBS_OWNERDRAWFIXED)) lv->Column(0)->ownerDrawn = true;
  return lv.get();
}

// ---------------------------------------------------------------------------------------
// Columns

SASH_ListView_Column* Sash_vQuavermill_listview::Column(int logical) const
{
  return logical >= 0 && logical < ColumnCount() ? m_cols[(size_t)logical].get() : nullptr;
}

// Logical index to display position, the inverse of getColumnIdx. With m_displayOrder {2, 0, 1},
// logical 0 is at display 1. An invalid index comes back unchanged, so callers must check it
// themselves.
int Sash_vQuavermill_listview::getColumnPos(int logical) const
{
  if (!ValidColumn(this, logical)) return logical;
  const auto it = std::find(m_displayOrder.begin(), m_displayOrder.end(), logical);
  return it == m_displayOrder.end() ? logical : (int)(it - m_displayOrder.begin());
}

int Sash_vQuavermill_listview::getColumnIdx(int display) const
{
  if (display < 0 || display >= (int)m_displayOrder.size()) return display;
  return m_displayOrder[(size_t)display];
}

// toDisplay is the place the column has when the move is done, because the insertion happens after
// the removal. Moving 0 to 2 in {0, 1, 2, 3} gives {1, 2, 3}, then {1, 2, 0, 3}. Logical indexes,
// and so the cell data, stay as they are.
void Sash_vQuavermill_listview::MoveColumn(int fromDisplay, int toDisplay)
{
  const int n = (int)m_displayOrder.size();
  if (fromDisplay < 0 || fromDisplay >= n || toDisplay < 0 || toDisplay >= n || fromDisplay == toDisplay) return;
  const int logical = m_displayOrder[(size_t)fromDisplay];
  m_displayOrder.erase(m_displayOrder.begin() + fromDisplay);
  m_displayOrder.insert(m_displayOrder.begin() + toDisplay, logical);
  Invalidate();
}

// An index outside the present columns appends. Otherwise the new column takes that index both
// logically and on screen: inserting at 0 into the order {1, 0} renumbers it to {2, 1}, appends to
// {2, 1, 0} and moves the last entry to the front, {0, 2, 1}.
void ListView_InsertColumn(HWND h, int index, const LVCOLUMN* col)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !col) return;
  auto c = std::make_unique<SASH_ListView_Column>();
  c->align = AlignOf(col->fmt);
  if (ShowsTitles(lv) && col->pszText) c->title = col->pszText;
  const int count = lv->ColumnCount();
  const bool inside = index >= 0 && index < count;
  const int logical = inside ? index : count;
  // Logical indexes at or above the new one move up in the display order.
  for (int& l : lv->m_displayOrder)
    if (l >= logical) l++;
  // m_cols and m_displayOrder must grow together: the order has to hold each logical index once,
  // and MoveColumn and the geometry functions look columns up through it.
  lv->m_cols.insert(lv->m_cols.begin() + logical, std::move(c));
  lv->m_displayOrder.push_back(logical);
  if (inside) lv->MoveColumn((int)lv->m_displayOrder.size() - 1, index);
  ApplyCellKind(lv, logical);
  // Goes through the setter so that a width of 0 creates a hidden column.
  if (col->mask & LVCF_WIDTH) ListView_SetColumnWidth(h, logical, col->cx);
  lv->Reload();
}

bool ListView_DeleteColumn(HWND h, int index)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !ValidColumn(lv, index)) return false;
  // The display position is looked up while both lists still hold the column. Afterwards higher
  // logical indexes step down to close the gap: deleting 0 from {2, 0, 1} leaves {2, 1}, which
  // becomes {1, 0}.
  const int display = lv->getColumnPos(index);
  lv->m_displayOrder.erase(lv->m_displayOrder.begin() + display);
  for (int& l : lv->m_displayOrder)
    if (l > index) l--;
  lv->m_cols.erase(lv->m_cols.begin() + index);
  lv->Reload();
  return true;
}

void ListView_GetColumn(HWND h, int index, LVCOLUMN* col)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !col || !ValidColumn(lv, index)) return;
  const SASH_ListView_Column* c = lv->Column(index);
  if (col->mask & LVCF_FMT) col->fmt = c->align;
  // A hidden column reports 0 here although its width field keeps the last visible width.
  if (col->mask & LVCF_WIDTH) col->cx = c->hidden ? 0 : (int)c->width;
  if ((col->mask & LVCF_TEXT) && ShowsTitles(lv) && col->pszText && col->cchTextMax > 0)
    lstrcpyn(col->pszText, c->title.c_str(), col->cchTextMax);
}

void ListView_SetColumn(HWND h, int index, const LVCOLUMN* col)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !col || !ValidColumn(lv, index)) return;
  SASH_ListView_Column* c = lv->Column(index);
  if (col->mask & LVCF_FMT) c->align = AlignOf(col->fmt);
  if (col->mask & LVCF_WIDTH) ListView_SetColumnWidth(h, index, col->cx);
  // A null text with LVCF_TEXT set clears the title.
  if ((col->mask & LVCF_TEXT) && ShowsTitles(lv)) c->title = col->pszText ? col->pszText : "";
  lv->Invalidate();
}

int ListView_GetColumnWidth(HWND h, int index)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !ValidColumn(lv, index)) return 0;
  const SASH_ListView_Column* c = lv->Column(index);
  return c->hidden ? 0 : (int)std::floor(c->width + 0.5);
}

void ListView_SetColumnWidth(HWND h, int index, int width)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !ValidColumn(lv, index)) return;
  SASH_ListView_Column* c = lv->Column(index);
  // Width 0 hides the column but keeps the old number in width, so geometry code must test hidden
  // before using it. Any other width shows the column again, and negative ones become 1.
  c->hidden = width == 0;
  if (width != 0) c->width = std::max(1, width);
  lv->Reload();
}

bool ListView_GetColumnOrderArray(HWND h, int count, int* order)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !order || count != lv->ColumnCount()) return false;
  // Entry i is the display position of logical column i, not the column found at position i. The
  // order {2, 0, 1} is returned as {1, 2, 0}. ListView_SetColumnOrderArray takes the same form.
  for (int i = 0; i < count; i++) order[i] = lv->getColumnPos(i);
  return true;
}

bool ListView_SetColumnOrderArray(HWND h, int count, int* order)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !order || count != lv->ColumnCount()) return false;
  // Positions are filled from left to right. For a full permutation the column wanted at p is then
  // at p or further right, so moving it leaves the settled ones alone. From {0, 1, 2} with the
  // array {2, 0, 1}: column 1 goes to 0, giving {1, 0, 2}, column 2 goes to 1, giving {1, 2, 0},
  // and column 0 is already last.
  for (int p = 0; p < count; p++)
    for (int j = 0; j < count; j++)
      if (order[j] == p)
      {
        lv->MoveColumn(lv->getColumnPos(j), p);
        break;
      }
  return true;
}

// ---------------------------------------------------------------------------------------
// Header

HWND ListView_GetHeader(HWND h) { return SASH_ListViewOf(h) ? h : nullptr; }

// ListView_GetHeader answers the list's own handle, so the header functions resolve a list view
// and index its logical columns.
int Header_GetItemCount(HWND h)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  return lv ? lv->ColumnCount() : 0;
}

bool Header_GetItem(HWND h, int index, HDITEM* item)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !item || !ValidColumn(lv, index)) return false;
  // The sort arrow is the one thing reported; other mask bits leave the item untouched and the
  // call still succeeds.
  if (item->mask & HDI_FORMAT) item->fmt = lv->Column(index)->sortIndicator;
  return true;
}

bool Header_SetItem(HWND h, int index, HDITEM* item)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !item || !ValidColumn(lv, index)) return false;
  if (item->mask & HDI_FORMAT)
  {
    SASH_ListView_Column* c = lv->Column(index);
    // Up wins when both flags are set; neither flag removes the arrow.
    c->sortIndicator = (item->fmt & HDF_SORTUP) ? HDF_SORTUP : (item->fmt & HDF_SORTDOWN) ? HDF_SORTDOWN : 0;
    lv->Invalidate();
  }
  return true;
}

// Also the offset between view and list coordinates, so it must be 0 when no header is drawn.
double Sash_vQuavermill_listview::HeaderHeight() const { return m_header ? 24 : 0; }

int SASH_GetListViewHeaderHeight(HWND h)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  return lv ? (int)std::floor(lv->HeaderHeight() + 0.5) : 0;
}

// ---------------------------------------------------------------------------------------
// Styles, images and colours

void ListView_SetExtendedListViewStyleEx(HWND h, int mask, int style)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return;
  // The mask picks which settings change and style gives their new values: LVS_EX_GRIDLINES in the
  // mask with style 0 turns the grid off and leaves the rest. The sub-item flag is read when a
  // column is inserted or an image list set, so set it before those calls.
  if (mask & LVS_EX_SUBITEMIMAGES) lv->m_subitem_images = (style & LVS_EX_SUBITEMIMAGES) != 0;
  if (mask & LVS_EX_GRIDLINES) lv->m_gridLines = (style & LVS_EX_GRIDLINES) != 0;
  if (mask & LVS_EX_HEADERDRAGDROP) lv->m_allowReorder = (style & LVS_EX_HEADERDRAGDROP) != 0;
  lv->Invalidate();
}

void SASH_SetListViewFastClickMask(HWND h, int mask)
{
  if (Sash_vQuavermill_listview* lv = SASH_ListViewOf(h)) lv->m_fastClickMask = mask;
}

void ListView_SetImageList(HWND h, HIMAGELIST list, int which)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return;
  lv->m_status_imagelist = list;
  lv->m_status_imagelist_type = which;
  // The cell kind follows for column 0 and, with sub-item images, for every column.
  for (int i = 0; i < lv->ColumnCount(); i++)
    if (i == 0 || lv->m_subitem_images)
    {
      SASH_ListView_Column* c = lv->Column(i);
      c->statusCell = true;
      c->alwaysIndent = i == 0;
    }
  lv->Reload();
}

void ListView_SetBkColor(HWND h, int color)
{
  if (Sash_vQuavermill_listview* lv = SASH_ListViewOf(h))
  {
    // Only the low 24 bits are kept, so -1 is stored as 0xFFFFFF. The other colour setters do the
    // same.
    lv->m_bgColor = color & 0xFFFFFF;
    lv->Invalidate();
  }
}

void ListView_SetGridColor(HWND h, int color)
{
  if (Sash_vQuavermill_listview* lv = SASH_ListViewOf(h))
  {
    lv->m_gridColor = color & 0xFFFFFF;
    lv->Invalidate();
  }
}

void ListView_SetTextColor(HWND h, int color)
{
  if (Sash_vQuavermill_listview* lv = SASH_ListViewOf(h))
  {
    lv->m_fgColor = color & 0xFFFFFF;
    lv->Invalidate();
  }
}

void ListView_SetTextBkColor(HWND, int) {}

// ---------------------------------------------------------------------------------------
// Geometry

Rect Sash_vQuavermill_listview::HeaderRect() const { return {0, 0, Frame().w, HeaderHeight()}; }

double Sash_vQuavermill_listview::DocumentWidth() const
{
  double w = 0;
  for (const auto& c : m_cols)
    if (!c->hidden) w += c->width;
  return w;
}

// The part of the list that shows, in list coordinates. Each scroller takes room that may make the
// other necessary, hence the second height test. With 15-wide scrollers, 195 of rows fit a height
// of 200; a horizontal scroller cuts that to 185, and then a vertical one is needed too. List
// boxes get no horizontal scroller.
Rect Sash_vQuavermill_listview::VisibleRect() const
{
  const double docH = RowCount() * kRowHeight;
  double w = Frame().w, h = Frame().h - HeaderHeight();
  const bool vbar = docH > h;
  if (vbar) w -= kScrollerWidth;
  if (!m_lbMode && DocumentWidth() > w) h -= kScrollerWidth;
  if (!vbar && docH > h) w -= kScrollerWidth;
  return {m_scroll.x, m_scroll.y, std::max(0.0, w), std::max(0.0, h)};
}

// A point on the header maps to a row scrolled away beneath it: y 10 under a 24-high header with
// the list scrolled by 100 gives 86. Callers must rule out the header first.
Point Sash_vQuavermill_listview::ToList(Point viewPoint) const
{
  return {viewPoint.x + m_scroll.x, viewPoint.y - HeaderHeight() + m_scroll.y};
}

// Takes list coordinates and ignores x. The result is -1 above row 0 and past the last row.
int Sash_vQuavermill_listview::RowAtPoint(Point p) const
{
  if (p.y < 0) return -1;
  const int row = (int)std::floor(p.y / kRowHeight);
  return row < RowCount() ? row : -1;
}

// Walks the columns as displayed but answers the logical index, or -1 beyond the last column. A
// shared edge belongs to the column on its right.
int Sash_vQuavermill_listview::ColumnAtPoint(Point p) const
{
  double x = 0;
  for (int logical : m_displayOrder)
  {
    const SASH_ListView_Column* c = Column(logical);
    if (c->hidden) continue;
    if (p.x >= x && p.x < x + c->width) return logical;
    x += c->width;
  }
  return -1;
}

Rect Sash_vQuavermill_listview::RowRect(int row) const
{
  // At least as wide as the visible part, so a row reaches across the empty space beside narrow
  // columns.
  return {0, row * kRowHeight, std::max(DocumentWidth(), VisibleRect().w), kRowHeight};
}

// Takes a display position, so logical indexes must pass through getColumnPos first. A hidden
// column yields a zero-width frame at its place, a position out of range an empty one. The row is
// not checked.
Rect Sash_vQuavermill_listview::CellFrame(int display, int row) const
{
  double x = 0;
  for (int d = 0; d < (int)m_displayOrder.size(); d++)
  {
    const SASH_ListView_Column* c = Column(m_displayOrder[(size_t)d]);
    const double w = c->hidden ? 0 : c->width;
    if (d == display) return {x, row * kRowHeight, w, kRowHeight};
    x += w;
  }
  return {};
}

int ListView_HitTest(HWND h, LVHITTESTINFO* info)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !info) return -1;
  info->flags = 0;
  info->iItem = -1;
  const Rect v = lv->VisibleRect();
  // info->pt is in list coordinates; subtracting the visible origin gives the offset inside the
  // visible part, which decides the outside flags.
  const int dx = (int)(info->pt.x - v.x), dy = (int)(info->pt.y - v.y);
  if (dx < 0) info->flags |= LVHT_TOLEFT;
  if (dx >= v.w) info->flags |= LVHT_TORIGHT;
  if (dy < 0) info->flags |= LVHT_ABOVE;
  // Returns at once, keeping a left or right flag set above, so a corner carries two flags.
  if (dy >= v.h)
  {
    info->flags |= LVHT_BELOW;
    return info->iItem;
  }
  if (info->flags) return info->iItem;
  const Point pt{(double)info->pt.x, (double)info->pt.y};
  info->iItem = lv->RowAtPoint(pt);
  if (info->iItem < 0)
  {
    // The point is in view but past the last row.
    info->flags = dy <= 9 && lv->RowCount() > 0 ? LVHT_ABOVE : LVHT_NOWHERE;
    return -1;
  }
  info->flags = LVHT_ONITEMLABEL;
  if (lv->m_status_imagelist)
  {
    // The icon zone is a square of the row's height at the left of column 0, wherever that column
    // is displayed now.
    const Rect cell = lv->CellFrame(lv->getColumnPos(0), info->iItem);
    if (pt.x >= cell.x && pt.x <= cell.x + lv->RowHeight()) info->flags = LVHT_ONITEMSTATEICON;
  }
  return info->iItem;
}

int ListView_SubItemHitTest(HWND h, LVHITTESTINFO* info)
{
  const int item = ListView_HitTest(h, info);
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  // Stored as a logical index even when no row was hit, and -1 beside the last column.
  if (lv && info) info->iSubItem = lv->ColumnAtPoint({(double)info->pt.x, (double)info->pt.y});
  return item;
}

namespace {

// A negative column means the whole row. An item equal to the row count passes and gives the slot
// just after the last row. The result is in list coordinates, so scrolling does not change it.
bool GetRectImpl(Sash_vQuavermill_listview* lv, int item, int column, RECT* r)
{
  if (!lv || !r || item < 0 || item > lv->RowCount() || column >= lv->ColumnCount()) return false;
  const Rect f = column >= 0 ? lv->CellFrame(lv->getColumnPos(column), item) : lv->RowRect(item);
  r->left = (int)std::floor(f.x + 0.5);
  r->top = (int)std::floor(f.y + 0.5);
  // The far edge is rounded as a sum, not as a rounded width, so neighbouring cells share the same
  // edge without gaps or overlaps.
  r->right = (int)std::floor(f.x + f.w + 0.5);
  r->bottom = (int)std::floor(f.y + f.h + 0.5);
  return true;
}

}  // namespace

bool ListView_GetItemRect(HWND h, int item, RECT* r, int) { return GetRectImpl(SASH_ListViewOf(h), item, -1, r); }

bool ListView_GetSubItemRect(HWND h, int item, int subitem, int, RECT* r)
{
  return GetRectImpl(SASH_ListViewOf(h), item, subitem, r);
}

int ListView_GetTopIndex(HWND h)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return -1;
  // A row that is partly scrolled off still counts as the top one; an empty list gives -1.
  return lv->RowAtPoint({0, lv->VisibleRect().y});
}

int ListView_GetCountPerPage(HWND h)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  // Counts whole rows: a height of 100 with rows of 18 gives 5.
  return lv ? (int)(lv->VisibleRect().h / lv->RowHeight()) : 0;
}

// ---------------------------------------------------------------------------------------
// Scrolling

void Sash_vQuavermill_listview::ScrollTo(Point origin)
{
  m_scroll = {0, 0};
  const Rect v = VisibleRect();
  // The outer max keeps both limits at 0 or more when everything fits, which std::clamp needs for
  // its bounds.
  const double maxX = std::max(0.0, DocumentWidth() - v.w), maxY = std::max(0.0, RowCount() * kRowHeight - v.h);
  // Origins are whole pixels. The vertical limit is rounded up so that the last row's bottom edge
  // can be reached: a limit of 40.5 allows 41.
  const Point clamped{std::clamp(std::floor(origin.x), 0.0, std::floor(maxX)),
                      std::clamp(std::floor(origin.y), 0.0, std::ceil(maxY))};
  m_scroll = clamped;
  Invalidate();
}

// Scrolls by the least amount and not at all when the row is fully in view. With rows of 20 and a
// height of 100, row 7 ends at 160, so the origin moves from 0 to 60.
void Sash_vQuavermill_listview::ScrollRowToVisible(int row)
{
  const Rect v = VisibleRect();
  const double top = row * kRowHeight;
  if (top < v.y)
    ScrollTo({v.x, top});
  else if (top + kRowHeight > v.y + v.h)
    ScrollTo({v.x, top + kRowHeight - v.h});
}

void Sash_vQuavermill_listview::ScrollColumnToVisible(int display)
{
  const Rect v = VisibleRect();
  const Rect f = CellFrame(display, 0);
  if (f.x < v.x)
    ScrollTo({f.x, v.y});
  else if (f.x + f.w > v.x + v.w)
    ScrollTo({std::min(f.x, f.x + f.w - v.w), v.y});
}

void Sash_vQuavermill_listview::SetFrame(const Rect& frame)
{
  SashControl::SetFrame(frame);
  // A larger frame may leave the old origin past the new limits, so it is clamped again. ScrollTo
  // takes its argument by value, which matters because it resets m_scroll first.
  ScrollTo(m_scroll);
}

// Takes pixel distances but turns them into steps of rows and columns, then brings the target cell
// into view.
bool ListView_Scroll(HWND h, int dx, int dy)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return false;
  const int rows = lv->RowCount(), cols = lv->ColumnCount();
  const Rect v = lv->VisibleRect();
  // Measures from the edge that leads the movement: the last visible pixel when going down or
  // right, the first when going up or left. From the other edge the target could already be in
  // view and nothing would move.
  const Point anchor{dx > 0 ? v.x + v.w - 1 : v.x, dy > 0 ? v.y + v.h - 1 : v.y};
  // An anchor below the last row is clamped back to that row.
  const int r = std::clamp(lv->RowAtPoint(anchor) < 0 ? (int)(anchor.y / lv->RowHeight()) : lv->RowAtPoint(anchor), 0,
                           std::max(0, rows - 1));
  const int c = cols > 0 ? lv->getColumnPos(std::clamp(lv->ColumnAtPoint(anchor), 0, cols - 1)) : 0;
  const Rect f = lv->CellFrame(c, r);
  if (dy != 0 && rows > 0)
  {
    // With rows of 20 and anchor row 4, dy 40 targets row 6. The fraction is dropped, so dy 10
    // stays on row 4 and at most brings it fully into view.
    const int target = f.h > 0 ? (int)(r + dy / f.h) : r;
    lv->ScrollRowToVisible(std::clamp(target, 0, rows - 1));
  }
  if (dx != 0 && cols > 0)
  {
    // Steps are counted in widths of the anchor column, and c is a display position as
    // ScrollColumnToVisible expects. A zero-width column would divide by zero, hence the test.
    const int target = f.w > 0 ? (int)(c + dx / f.w) : c;
    lv->ScrollColumnToVisible(std::clamp(target, 0, cols - 1));
  }
  return true;
}

bool ListView_GetScroll(HWND h, POINT* p)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!p) return false;
  // Cleared before the handle is checked, so a failed call still leaves 0, 0 in p.
  p->x = p->y = 0;
  if (!lv) return false;
  p->x = (int)lv->ScrollOrigin().x;
  p->y = (int)lv->ScrollOrigin().y;
  return true;
}
