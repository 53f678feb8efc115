// The list view's input and its requests to the owner: presses, drags and releases turned
// into NM_CLICK, NM_DBLCLK, LVN_BEGINDRAG, NM_RCLICK, WM_CONTEXTMENU and forwarded mouse
// messages; plain clicks, arrow keys, Page Up/Down and type-ahead select as a desktop
// table does and report the change as the user's; header clicks; the wheel. The cell
// values come from here too: stored rows, or LVN_GETDISPINFO to the owner in owner-data
// mode, asked only for cells being drawn.
//
// Sections: cell values, notifications, left button, right button, header and wheel,
// keyboard.
#include "KIT/sash/sash-listview.h"

#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "platform/Event.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <utility>

using platform::Event;
using platform::Point;
using platform::Rect;
using platform::View;

namespace {

POINT Rounded(Point p) { return {(int)std::floor(p.x + 0.5), (int)std::floor(p.y + 0.5)}; }

// The cursor in a target's client coordinates, packed (a target that is not a view keeps
// screen coordinates).
LPARAM CursorIn(View* target)
{
  POINT pt;
  GetCursorPos(&pt);
  if (target) ScreenToClient(SASH_HandleOf(target), &pt);
  return SASH_MakePointParam(pt.x, pt.y);
}

LPARAM CursorOnScreen()
{
  POINT pt;
  GetCursorPos(&pt);
  return SASH_MakePointParam(pt.x, pt.y);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Cell values

Sash_vQuavermill_listview::CellValue Sash_vQuavermill_listview::ValueOf(int row, int display)
{
  CellValue out;
  const int logical = getColumnIdx(display);
  if (IsOwnerData())
  {
    NMLVDISPINFO di{};
    di.hdr = SASH_NotifyHeader(this, LVN_GETDISPINFO);
    di.item.mask =
      LVIF_TEXT | (m_status_imagelist_type == 1 ? LVIF_STATE : 0) | (m_status_imagelist_type == 2 ? LVIF_IMAGE : 0);
    di.item.iItem = row;
    di.item.iSubItem = logical < ColumnCount() ? logical : -1;
    // The buffer is reused by every request; emptying it keeps the previous cell's text from
    // showing when the owner fills in nothing.
    m_dispBuffer[0] = 0;
    di.item.pszText = m_dispBuffer.data();
    di.item.cchTextMax = 1023;
    di.item.iImage = -1;
    m_dispRequests++;
    SASH_NotifyView(SashTarget(), WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&di);
    // The owner may point pszText at a string of its own instead of filling the buffer, so the
    // pointer is read back, not assumed.
    if (di.item.pszText) out.text = di.item.pszText;
    // Both forms end as a number from 1, with 0 for none: an untouched iImage of -1 gives 0, index
    // 2 gives 3, and a state of 0x30000 gives 3.
    out.image = m_status_imagelist_type == 2   ? di.item.iImage + 1
                : m_status_imagelist_type == 1 ? (int)((di.item.state >> 16) & 0xFF)
                                               : 0;
    return out;
  }
  const SASH_ListView_Row* r = Row(row);
  if (!r) return out;
  const SASH_ListView_Cell* cell =
    logical >= 0 && logical < (int)r->m_cells.size() ? &r->m_cells[(size_t)logical] : nullptr;
  if (cell && cell->text) out.text = *cell->text;
  if (m_status_imagelist_type == 1 || m_status_imagelist_type == 2)
  {
    if (logical == 0)
      out.image = r->m_cells.empty() ? 0 : r->m_cells[0].image;
    else if (m_subitem_images && cell)
      out.image = cell->image;
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Notifications

NMHDR SASH_NotifyHeader(const SashControl* control, int code)
{
  NMHDR h{};
  h.hwndFrom = SASH_HandleOf(control);
  h.idFrom = (uint64_t)control->Tag();
  h.code = code;
  return h;
}

void Sash_vQuavermill_listview::SendClickNotify(int code, int row, int col, Point listPoint)
{
  NMLISTVIEW nm{};
  nm.hdr = SASH_NotifyHeader(this, code);
  nm.iItem = row;
  nm.iSubItem = col;
  nm.ptAction = Rounded(listPoint);
  if (code != NM_RCLICK)
    if (const SASH_ListView_Row* r = Row(row)) nm.lParam = r->m_lparam;
  SASH_NotifyView(SashTarget(), WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&nm);
}

void Sash_vQuavermill_listview::UserSelectionChanged() { SASH_NotifyListSelectionChanged(this); }

// ---------------------------------------------------------------------------------------
// Left button

void Sash_vQuavermill_listview::MouseDown(const Event& e)
{
  if (platform::Window* w = GetWindow()) w->MakeFirstResponder(this);
  const Point view = LocalPoint(e);
  // Keeps its value until the next press, so that the drags and the release belonging to a press
  // on the header or a scroll bar are not taken for row clicks.
  m_offRowsPress = view.y < HeaderHeight();
  if (m_offRowsPress) return HeaderPress(view);
  if (view.x >= VisibleRect().w || view.y >= HeaderHeight() + VisibleRect().h) return ScrollerClick(view);
  if ((e.modifiers & Event::kControl) && IsRightClickEmulateEnabled())
  {
    m_fakerightmouse = true;
    m_start_item = m_start_subitem = -1;
    return;
  }
  const Point p = ToList(view);
  m_pressList = p;
  m_leftmousemovecnt = 0;
  m_fakerightmouse = false;
  m_start_item = RowAtPoint(p);
  m_start_subitem = ColumnAtPoint(p);
  // Bits of how the press is handled: 0x1 it fell on the state image, 0x2 a drag has begun, 0x4
  // the click was already reported at the press. MouseDragged and MouseUp choose their path from
  // them.
  m_start_item_clickmode = 0;
  if (m_start_item < 0) return;
  // m_fastClickMask has one bit per column whose clicks are sent at the press instead of the
  // release. The & 31 keeps the shift within the 32 bits, so column 33 uses bit 1.
  if (m_fastClickMask & (1u << ((unsigned)m_start_subitem & 31)))
  {
    SendClickNotify(e.clickCount < 2 ? NM_CLICK : NM_DBLCLK, m_start_item, m_start_subitem, p);
    m_start_item_clickmode = 0x4;
  }
  else if (m_status_imagelist_type == 1 && p.x <= RowHeight())
    m_start_item_clickmode = 0x1;
}

void Sash_vQuavermill_listview::MouseDragged(const Event& e)
{
  if (m_headerDrag.column >= 0) return HeaderDragged(LocalPoint(e));
  if (m_fakerightmouse || m_offRowsPress) return;
  // Drag events are counted, not distance: the first three are ignored, the fourth starts the
  // drag, and from the fifth on the moves go to the target.
  m_leftmousemovecnt++;
  if (m_leftmousemovecnt < 4) return;
  if (m_leftmousemovecnt == 4)
  {
    if (m_start_item >= 0 && !(m_start_item_clickmode & 0x3) && !m_lbMode)
    {
      // An unselected row is selected first, so the owner finds the pressed row in the selection
      // when LVN_BEGINDRAG arrives. A selected one is left alone, which keeps a multiple selection
      // together.
      if (!(m_start_item_clickmode & 0x4) && !IsSelected(m_start_item))
      {
        SelectRow(m_start_item, (GetAsyncKeyState(VK_CONTROL) & 0x8000) && AllowsMultipleSelection());
        UserSelectionChanged();
      }
      NMLISTVIEW nm{};
      nm.hdr = SASH_NotifyHeader(this, LVN_BEGINDRAG);
      nm.iItem = m_start_item;
      nm.iSubItem = m_start_subitem;
      SASH_NotifyView(SashTarget(), WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&nm);
      m_start_item_clickmode |= 0x2;
    }
    return;
  }
  (void)e;
  if (!(m_start_item_clickmode & 0x1)) SASH_NotifyView(SashTarget(), WM_MOUSEMOVE, 0, CursorIn(SashTarget()));
}

void Sash_vQuavermill_listview::MouseUp(const Event& e)
{
  if (m_headerDrag.column >= 0) return HeaderReleased(LocalPoint(e));
  if (m_offRowsPress) return;
  const Point p = ToList(LocalPoint(e));
  if (m_fakerightmouse || ((e.modifiers & Event::kControl) && IsRightClickEmulateEnabled()))
    RightRelease(e);
  else if (m_start_item_clickmode & 0x1)
  {}
  else if ((m_start_item_clickmode & 0x4) || m_leftmousemovecnt >= 4)
  {
    // From the fourth drag event on, the release belongs to a drag: the target gets the button-up,
    // and the selection stays as it is.
    if (m_leftmousemovecnt >= 4) SASH_NotifyView(SashTarget(), WM_LBUTTONUP, 0, CursorIn(SashTarget()));
  }
  else
    PlainClick(e, m_pressList);
  // Runs after PlainClick, so the owner's NM_CLICK handler already sees the new selection. Skipped
  // after a fast click, which was reported at the press, and after a drag.
  if (!m_lbMode && !(m_start_item_clickmode & 0x6)) SendClickNotify(NM_CLICK, RowAtPoint(p), ColumnAtPoint(p), p);
}

// The table's own click: selects as a desktop list does, reports the change, and runs
// the double action on a second click.
void Sash_vQuavermill_listview::PlainClick(const Event& e, Point p)
{
  // Taken before the DeselectAll below: in a single-selection list box a click on the selected row
  // clears it and selects it again, and comparing with this copy shows no change to report.
  const std::vector<int> before = SelectedRows();
  if (m_lbMode && !AllowsMultipleSelection()) DeselectAll();
  const int row = RowAtPoint(p);
  const bool multi = AllowsMultipleSelection();
  if (row < 0)
    DeselectAll();
  else if (multi && (e.modifiers & Event::kShift) && m_anchor >= 0)
  {
    // Shift selects from the anchor, which stays put, so a later Shift click starts from the same
    // row: anchor 2 and a click on 5 give 2 to 5, then a click on 0 gives 0 to 2. With Command
    // held as well, the range is added to the selection.
    const int lo = std::min(m_anchor, row), hi = std::max(m_anchor, row);
    if (!(e.modifiers & Event::kCommand)) std::fill(m_selected.begin(), m_selected.end(), 0);
    for (int i = lo; i <= hi; i++) m_selected[(size_t)i] = 1;
    m_focused = row;
    Invalidate();
  }
  else if (multi && (e.modifiers & Event::kCommand))
  {
    if (IsSelected(row))
      DeselectRow(row);
    else
      SelectRow(row, true);
    m_anchor = row;
  }
  else
  {
    SelectRow(row, false);
    m_anchor = row;
  }
  if (SelectedRows() != before) UserSelectionChanged();
  if (e.clickCount >= 2) DoubleAction(p);
}

void Sash_vQuavermill_listview::DoubleAction(Point p) { SASH_NotifyDoubleClick(this, RowAtPoint(p), ColumnAtPoint(p)); }

// ---------------------------------------------------------------------------------------
// Right button

void Sash_vQuavermill_listview::RightMouseDown(const Event&)
{
  if (platform::Window* w = GetWindow()) w->MakeFirstResponder(this);
}

void Sash_vQuavermill_listview::RightMouseUp(const Event& e) { RightRelease(e); }

void Sash_vQuavermill_listview::RightRelease(const Event& e)
{
  View* target = SashTarget();
  if (m_lbMode)
    SASH_NotifyView(target, WM_CONTEXTMENU, (WPARAM)SASH_HandleOf(this), CursorOnScreen());
  else
  {
    const Point p = ToList(LocalPoint(e));
    const int row = RowAtPoint(p);
    // A right click inside the selection keeps it, so a menu can act on several rows; elsewhere it
    // selects the row under the pointer first.
    if (row >= 0 && !IsSelected(row))
    {
      SelectRow(row, false);
      UserSelectionChanged();
    }
    NMLISTVIEW nm{};
    nm.hdr = SASH_NotifyHeader(this, NM_RCLICK);
    nm.iItem = row;
    nm.iSubItem = ColumnAtPoint(p);
    nm.ptAction = Rounded(p);
    // A non-zero answer to NM_RCLICK means the owner has dealt with the click, and WM_CONTEXTMENU
    // is then not sent.
    if (SASH_NotifyView(target, WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&nm) == 0)
      SASH_NotifyView(target, WM_CONTEXTMENU, (WPARAM)SASH_HandleOf(this), CursorOnScreen());
  }
  m_fakerightmouse = false;
}

// ---------------------------------------------------------------------------------------
// Header and wheel

void Sash_vQuavermill_listview::HeaderClick(Point view)
{
  const int logical = ColumnAtPoint({view.x + m_scroll.x, 0});
  if (logical >= 0) SASH_NotifyColumnClick(this, logical);
}

// A press on a column's header: the click at once, or, while the user may reorder the
// columns, at the release unless the press became a drag.
void Sash_vQuavermill_listview::HeaderPress(Point view)
{
  m_headerDrag = {};
  if (!m_allowReorder) return HeaderClick(view);
  m_headerDrag.column = ColumnAtPoint({view.x + m_scroll.x, 0});
  m_headerDrag.pressX = view.x;
}

// Dragging a header moves its column to the display position under the pointer, live.
void Sash_vQuavermill_listview::HeaderDragged(Point view)
{
  // Less than 4 of sideways movement still counts as a click; once moving is set the test no
  // longer applies, so the column can be brought back to where it began.
  if (!m_headerDrag.moving && std::fabs(view.x - m_headerDrag.pressX) < 4) return;
  m_headerDrag.moving = true;
  const int from = getColumnPos(m_headerDrag.column);
  const int to = DropPositionFor(m_headerDrag.column, view.x + m_scroll.x);
  if (from != to) MoveColumn(from, to);
}

void Sash_vQuavermill_listview::HeaderReleased(Point view)
{
  // The drag state is reset before the click is reported, so whatever the owner does in its
  // handler meets no drag in progress. The click uses the pressed x, so it names the pressed
  // column even if the pointer slipped over a border.
  const HeaderDrag drag = std::exchange(m_headerDrag, HeaderDrag{});
  if (!drag.moving && drag.column >= 0) HeaderClick({drag.pressX, view.y});
}

// Where a dragged column goes for the pointer at x (the list's own coordinates): past each
// neighbour whose middle the pointer has crossed. After the move those neighbours' middles
// lie further away, so the answer holds until the pointer goes back across them.
int Sash_vQuavermill_listview::DropPositionFor(int logical, double x) const
{
  // Take three columns of 100, the first being dragged: its right neighbour's middle is 150, so x
  // 160 gives position 1. After the move that neighbour spans 0 to 100 with its middle at 50, and
  // the column returns only when x falls below 50.
  const int from = getColumnPos(logical);
  auto middle = [this](int d) {
    const Rect f = CellFrame(d, 0);
    return f.x + f.w / 2;
  };
  int to = from;
  while (to + 1 < (int)m_displayOrder.size() && x > middle(to + 1)) to++;
  if (to == from)
    while (to > 0 && x < middle(to - 1)) to--;
  return to;
}

void Sash_vQuavermill_listview::ScrollerClick(Point view)
{
  m_offRowsPress = true;
  const Rect v = VisibleRect();
  if (view.x >= v.w)
  {
    // With 200 visible of 1000 the thumb is 40, and at scroll 400 it starts 160 * 400 / 800 = 80
    // below the header. A press above it goes back one page, one below it goes forward one page.
    const double thumb = v.h * v.h / std::max(v.h, RowCount() * kRowHeight);
    const double at = HeaderHeight() + (v.h - thumb) * (m_scroll.y / std::max(1.0, RowCount() * kRowHeight - v.h));
    if (view.y < at)
      ScrollTo({m_scroll.x, m_scroll.y - v.h});
    else if (view.y > at + thumb)
      ScrollTo({m_scroll.x, m_scroll.y + v.h});
  }
  else
    ScrollTo({view.x * DocumentWidth() / std::max(1.0, v.w) - v.w / 2, m_scroll.y});
}

void Sash_vQuavermill_listview::ScrollWheel(const Event& e)
{
  m_labelEdit.End(true);  // the field would stay behind while the rows move
  ScrollTo({m_scroll.x - e.deltaX * RowHeight(), m_scroll.y - e.deltaY * RowHeight() * 3});
}

bool Sash_vQuavermill_listview::BecomeFirstResponder()
{
  m_focusedNow = true;
  Invalidate();
  return true;
}

bool Sash_vQuavermill_listview::ResignFirstResponder()
{
  m_focusedNow = false;
  Invalidate();
  return true;
}

// ---------------------------------------------------------------------------------------
// Keyboard

void Sash_vQuavermill_listview::MoveFocusBy(int delta, bool extend)
{
  const int n = RowCount();
  if (n == 0) return;
  const std::vector<int> before = SelectedRows();
  // Without a focused row the start lies just outside the list: Down counts from -1 and reaches
  // row 0, Up counts from n and reaches n - 1. Home and End pass the whole row count and rely on
  // the clamp.
  const int from = m_focused >= 0 ? m_focused : (delta > 0 ? -1 : n);
  const int row = std::clamp(from + delta, 0, n - 1);
  if (extend && AllowsMultipleSelection())
  {
    if (m_anchor < 0) m_anchor = std::max(0, from);
    std::fill(m_selected.begin(), m_selected.end(), 0);
    for (int i = std::min(m_anchor, row); i <= std::max(m_anchor, row); i++) m_selected[(size_t)i] = 1;
    m_focused = row;
    Invalidate();
  }
  else
  {
    SelectRow(row, false);
    m_anchor = row;
  }
  ScrollRowToVisible(row);
  if (SelectedRows() != before) UserSelectionChanged();
}

// The first row from `from` on (wrapping) whose column-0 text starts with prefix, any case.
int Sash_vQuavermill_listview::FindPrefix(const std::string& prefix, int from)
{
  // In owner-data mode each row tested is a request to the owner, n of them when nothing matches.
  // The start must not be negative, as it goes into the remainder below.
  const int n = RowCount();
  const int display = getColumnPos(0);
  for (int k = 0; k < n; k++)
  {
    const int i = (from + k) % n;
    if (!strncasecmp(ValueOf(i, display).text.c_str(), prefix.c_str(), prefix.size())) return i;
  }
  return -1;
}

void Sash_vQuavermill_listview::TypeAhead(const Event& e)
{
  // A pause of a second starts a new search.
  if (e.timestamp - m_typedAt > 1.0) m_typed.clear();
  m_typedAt = e.timestamp;
  m_typed += e.characters;
  // Equal lengths mean a new search, which starts after the focused row, so the same letter typed
  // again after a pause finds the next match. A longer prefix starts on the focused row, which
  // stays if it still matches: after c, adding a may remain on the same row.
  const int start = m_typed.size() == e.characters.size() ? m_focused + 1 : std::max(0, m_focused);
  const int row = FindPrefix(m_typed, std::max(0, start));
  if (row < 0 || row == m_focused) return;
  SelectRow(row, false);
  m_anchor = row;
  ScrollRowToVisible(row);
  UserSelectionChanged();
}

void Sash_vQuavermill_listview::KeyDown(const Event& e)
{
  const bool extend = (e.modifiers & Event::kShift) != 0;
  // One row less than fits, so a row of the old page stays in view: 200 high with rows of 20 gives
  // 10 - 1 = 9. A very low list still moves by 1.
  const int page = std::max(1, (int)(VisibleRect().h / RowHeight()) - 1);
  switch (e.keyCode)
  {
    case platform::kKeyUp: return MoveFocusBy(-1, extend);
    case platform::kKeyDown: return MoveFocusBy(1, extend);
    case platform::kKeyPageUp: return MoveFocusBy(-page, extend);
    case platform::kKeyPageDown: return MoveFocusBy(page, extend);
    case platform::kKeyHome: return MoveFocusBy(-RowCount(), extend);
    case platform::kKeyEnd: return MoveFocusBy(RowCount(), extend);
    case platform::kKeyF2:
      if (!m_lbMode && (style & LVS_EDITLABELS) && m_focused >= 0) ListView_EditLabel(SASH_HandleOf(this), m_focused);
      return;
    default: break;
  }
  const unsigned char c = e.characters.empty() ? 0 : (unsigned char)e.characters[0];
  if (c >= 0x20 && c != 0x7F && !(e.modifiers & (Event::kCommand | Event::kControl))) return TypeAhead(e);
  if (View* s = Superview()) s->KeyDown(e);
}
