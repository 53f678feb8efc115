// The tree view on screen: rows, geometry and scrolling; the user's input (NM_CLICK on
// every plain press, selection by click, arrow keys, Page Up/Down and type-ahead reported
// as TVN_SELCHANGED, expanding and collapsing by the expander or Left/Right, double
// clicks, NM_RCLICK and WM_CONTEXTMENU); and drawing with the theme's look (expanders,
// indentation, selection in the theme's or the owner's colours).
//
// Sections: geometry, mouse, keyboard, drawing.
#include "KIT/sash/sash-treeview.h"

#include "KIT/sash/sash-ctrl-draw.h"
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "platform/Event.h"
#include "platform/Theme.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

using platform::Color;
using platform::Event;
using platform::Graphics;
using platform::Point;
using platform::Rect;
namespace theme = platform::theme;

// ---------------------------------------------------------------------------------------
// Geometry

Rect Sash_vQuavermill_treeview::RowRect(int row) const { return {0, row * kRowHeight, Frame().w, kRowHeight}; }

// The expander sits 2 in from the left plus one indent step per level, centred in the row. With an
// indent of 16, an item at level 2 in row 3 gives x = 2 + 32 = 34 and y = 60 + 2 = 62. A row
// without an item counts as level 0.
Rect Sash_vQuavermill_treeview::ExpanderRect(int row) const
{
  const HTREEITEM__* item = ItemAtRow(row);
  const double x = 2 + (item ? LevelOf(item) : 0) * m_indent;
  return {x, row * kRowHeight + (kRowHeight - 16) / 2, 16, 16};
}

void Sash_vQuavermill_treeview::ScrollTo(Point origin)
{
  const double maxY = std::max(0.0, RowCount() * kRowHeight - VisibleHeight());
  // Whole units keep the rows from landing between pixels, and rounding the limit up keeps the
  // last row fully reachable when the view height is fractional. Ten rows in a view 150 high give
  // a limit of 50, so a request for 70.5 ends at 50.
  m_scroll = {0, std::clamp(std::floor(origin.y), 0.0, std::ceil(maxY))};
  Invalidate();
}

// Scrolls by the least that shows the whole row, and not at all when it already shows. In a view
// 150 high at the top, row 9 starts at 180, so the origin becomes 180 + 20 - 150 = 50.
void Sash_vQuavermill_treeview::ScrollRowToVisible(int row)
{
  const double top = row * kRowHeight;
  if (top < m_scroll.y)
    ScrollTo({0, top});
  else if (top + kRowHeight > m_scroll.y + VisibleHeight())
    ScrollTo({0, top + kRowHeight - VisibleHeight()});
}

// ---------------------------------------------------------------------------------------
// Mouse

void Sash_vQuavermill_treeview::MouseDown(const Event& e)
{
  if (platform::Window* w = GetWindow()) w->MakeFirstResponder(this);
  m_drag = {};
  if ((e.modifiers & Event::kControl) && IsRightClickEmulateEnabled())
  {
    // A Control press stands in for the right button: it sends no NM_CLICK and selects nothing,
    // and MouseUp finishes it through RightRelease.
    m_fakerightmouse = true;
    return;
  }
  // NM_CLICK goes out before the press is handled, so the owner's handler still sees the old
  // selection and expansion.
  NMTREEVIEW nm{};
  nm.hdr = SASH_NotifyHeader(this, NM_CLICK);
  SASH_NotifyView(SashTarget(), WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&nm);
  m_fakerightmouse = false;
  // The outline's own handling: the expander toggles, a row selects.
  const Point p = ToTree(LocalPoint(e));
  const int row = (int)std::floor(p.y / kRowHeight);
  HTREEITEM__* item = ItemAtRow(p.y < 0 ? -1 : row);
  if (item && item->m_has_children)
  {
    const Rect ex = ExpanderRect(row);
    // The target is 2 wider than the expander on both sides, so at level 0 it covers x from 0 up
    // to 20. Returning here keeps a toggle from also selecting the row, arming a drag or counting
    // as a double click.
    if (p.x >= ex.x - 2 && p.x < ex.x + ex.w + 2) return (void)SetExpanded(item, !item->m_expanded);
  }
  if (item) UserSelect(item);
  PressForDrag(item, p);
  // Sent after UserSelect, so the owner finds the double-clicked row already selected.
  if (e.clickCount >= 2) SASH_NotifyDoubleClick(this, row, 0);
}

void Sash_vQuavermill_treeview::MouseUp(const Event& e)
{
  if (m_fakerightmouse) RightRelease();
  // The drop is delivered while m_drag still holds its state; the reset has to come last.
  if (m_drag.dragging) DragReleased(e);
  m_drag = {};
}

void Sash_vQuavermill_treeview::RightMouseUp(const Event&) { RightRelease(); }

void Sash_vQuavermill_treeview::RightRelease()
{
  NMTREEVIEW nm{};
  nm.hdr = SASH_NotifyHeader(this, NM_RCLICK);
  // Only a zero answer to NM_RCLICK leads on to WM_CONTEXTMENU, so an owner that handles the click
  // itself can suppress the menu message.
  if (SASH_NotifyView(SashTarget(), WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&nm) == 0)
  {
    POINT pt;
    GetCursorPos(&pt);
    SASH_NotifyView(SashTarget(), WM_CONTEXTMENU, (WPARAM)SASH_HandleOf(this), SASH_MakePointParam(pt.x, pt.y));
  }
  m_fakerightmouse = false;
}

void Sash_vQuavermill_treeview::ScrollWheel(const Event& e)
{
  m_labelEdit.End(true);  // the field would stay behind while the rows move
  // One unit of deltaY moves three rows, 60 in tree coordinates, and ScrollTo stops it at the
  // ends.
  ScrollTo({0, m_scroll.y - e.deltaY * kRowHeight * 3});
}

bool Sash_vQuavermill_treeview::BecomeFirstResponder()
{
  // The selection's colours depend on focus, so gaining it needs a redraw; ResignFirstResponder
  // does the same for losing it.
  Invalidate();
  return true;
}

bool Sash_vQuavermill_treeview::ResignFirstResponder()
{
  Invalidate();
  return true;
}

// ---------------------------------------------------------------------------------------
// Keyboard

void Sash_vQuavermill_treeview::TypeAhead(const Event& e)
{
  // A gap of more than 1.0 between key timestamps starts a new prefix instead of extending the old
  // one.
  if (e.timestamp - m_typedAt > 1.0) m_typed.clear();
  m_typedAt = e.timestamp;
  m_typed += e.characters;
  const int n = RowCount();
  const int current = RowOfItem(m_selected);
  // The first character searches from the row after the selection, so typing it again after a
  // pause steps to the next match. A longer prefix starts at the selected row, which may stay
  // selected if it still matches.
  const int from = m_typed.size() == e.characters.size() ? current + 1 : std::max(0, current);
  for (int k = 0; k < n; k++)
  {
    // The modulo wraps the search past the last row: with 5 rows and row 4 selected, from is 5 and
    // the search begins at row 0. An empty tree never reaches the division.
    HTREEITEM__* item = ItemAtRow((from + k) % n);
    const std::string text = item->m_text ? *item->m_text : "";
    if (strncasecmp(text.c_str(), m_typed.c_str(), m_typed.size())) continue;
    UserSelect(item);
    ScrollRowToVisible(RowOfItem(item));
    return;
  }
}

void Sash_vQuavermill_treeview::KeyDown(const Event& e)
{
  const int n = RowCount();
  const int current = RowOfItem(m_selected);
  // A page keeps one row of overlap and is at least one row: a height of 150 holds 7 full rows, so
  // the step is 6.
  const int page = std::max(1, (int)(VisibleHeight() / kRowHeight) - 1);
  // Clamping makes keys at either end stay on the end row. UserSelect is silent when the row is
  // already selected, but the row is still scrolled into view.
  auto moveTo = [this, n](int row) {
    if (n == 0) return;
    row = std::clamp(row, 0, n - 1);
    UserSelect(ItemAtRow(row));
    ScrollRowToVisible(row);
  };
  switch (e.keyCode)
  {
    // With no selection current is -1, so Up starts at the last row while Down reaches row 0.
    case platform::kKeyUp: return moveTo(current < 0 ? n - 1 : current - 1);
    case platform::kKeyDown: return moveTo(current + 1);
    case platform::kKeyPageUp: return moveTo(current - page);
    case platform::kKeyPageDown: return moveTo(current < 0 ? page : current + page);
    case platform::kKeyHome: return moveTo(0);
    case platform::kKeyEnd: return moveTo(n - 1);
    case platform::kKeyRight:
      if (m_selected && m_selected->m_has_children && !m_selected->m_expanded) SetExpanded(m_selected, true);
      return;
    case platform::kKeyLeft:
      if (!m_selected) return;
      // Left first collapses an expanded item; on a collapsed one or a leaf it moves to the
      // parent, and at top level it does nothing.
      if (m_selected->m_expanded)
        SetExpanded(m_selected, false);
      else
      {
        HTREEITEM__* parent = nullptr;
        if (findItem(m_selected, &parent, nullptr) && parent) moveTo(RowOfItem(parent));
      }
      return;
    case platform::kKeyF2:
      if ((style & TVS_EDITLABELS) && m_selected) TreeView_EditLabel(SASH_HandleOf(this), m_selected);
      return;
    default: break;
  }
  // The unsigned cast lets bytes from 0x80 up count as text. Control characters, DEL and Command
  // or Control combinations go on to the superview.
  const unsigned char c = e.characters.empty() ? 0 : (unsigned char)e.characters[0];
  if (c >= 0x20 && c != 0x7F && !(e.modifiers & (Event::kCommand | Event::kControl))) return TypeAhead(e);
  if (platform::View* s = Superview()) s->KeyDown(e);
}

// ---------------------------------------------------------------------------------------
// Drawing

void Sash_vQuavermill_treeview::Draw(Graphics& g, const Rect& dirty)
{
  g.SaveState();
  g.SetFillColor(m_bgColor ? SASH_ColorFromRGB(*m_bgColor) : theme::ViewBackground());
  g.FillRect(Bounds());
  g.ClipToRect(Bounds());
  g.Translate(0, -m_scroll.y);
  const bool focused = GetFocus() == SASH_HandleOf(this);
  // The dirty area is in view coordinates, so the scroll offset is added before dividing into
  // rows. Scrolled by 50 with a dirty strip from 0 to 40, rows 2 to 5 are drawn.
  const int first = std::max(0, (int)std::floor((dirty.y + m_scroll.y) / kRowHeight));
  const int last = std::min(RowCount() - 1, (int)std::ceil((dirty.y + dirty.h + m_scroll.y) / kRowHeight));
  for (int row = first; row <= last; row++) DrawRow(g, row, focused);
  DrawDropMark(g);
  // Undoes the scroll translation, so the scrollbar and frame below stay fixed to the view.
  g.RestoreState();
  const double docH = RowCount() * kRowHeight, h = VisibleHeight();
  if (docH > h && h > 0)
  {
    const double width = Sash_vQuavermill_listview::kScrollerWidth;
    const Rect trough{Frame().w - width, 0, width, h};
    // The thumb's length shows the visible share, with a minimum of 24. For 400 of content in a
    // height of 100 it is 25, and at scroll 150 of 300 it sits at 75 * 0.5 = 37.5.
    const double len = std::max(24.0, h * h / docH);
    const double pos = (h - len) * (m_scroll.y / std::max(1.0, docH - h));
    theme::DrawScrollbar(g, trough, {trough.x, pos, width, len}, true);
  }
  theme::DrawGroupFrame(g, Bounds(), 0, 0);
}

void Sash_vQuavermill_treeview::DrawRow(Graphics& g, int row, bool focused)
{
  HTREEITEM__* item = ItemAtRow(row);
  const Rect r = RowRect(row);
  const bool selected = item == m_selected;
  // m_selColors holds pairs of fill and text colour: entries 0 and 1 with focus, 2 and 3 without.
  // A short list is allowed, so each entry is checked against the size before use.
  const size_t entry = focused ? 0 : 2;
  const bool ownColors = m_hasSelColors && m_selColors.size() > entry;
  int color = m_fgColor ? *m_fgColor : -1;
  if (selected)
  {
    g.SetFillColor(ownColors ? SASH_ColorFromRGB(m_selColors[entry]) : theme::ViewSelection(focused));
    g.FillRect(r);
    if (m_hasSelColors && m_selColors.size() > entry + 1)
      color = m_selColors[entry + 1];
    else if (!ownColors)
      color = SASH_RGBFromColor(theme::ViewSelectedText(focused));
  }
  const Rect ex = ExpanderRect(row);
  if (item->m_has_children) theme::DrawExpander(g, ex, item->m_expanded);
  // Leaf rows keep the expander's space too, so labels of one level line up. At level 0 in a row
  // 200 wide the text starts at 20 and is 180 wide.
  const Rect text{ex.x + ex.w + 2, r.y, r.w - ex.x - ex.w - 2, r.h};
  SashDrawLabel(g, item->m_text ? *item->m_text : "", text, m_fontSize, 0, theme::State{}, color, 2);
}
