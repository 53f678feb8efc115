// Drag and drop inside the tree view: a left press on a row that moves a few points starts a
// drag (never with style 0x10, nor without a parent window); TVN_BEGINDRAG goes to the parent
// window, which takes the drag by taking the mouse capture. While the pointer moves over the
// tree the parent is asked with WM_MOUSEMOVE where the drop goes, and the place is marked
// with a line; the release hands the drop to the parent with WM_LBUTTONUP, which moves the
// items itself.
//
// Sections: press and start, over the tree, release, drawing.
#include "KIT/sash/sash-treeview.h"

#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "platform/Event.h"
#include "platform/Theme.h"

#include <cmath>

using platform::Event;
using platform::Point;
using platform::Rect;

namespace {

// How far a press moves before it is a drag, in points.
constexpr double kDragDistance = 4;

HWND ParentOf(const Sash_vQuavermill_treeview* tv) { return GetParent(SASH_HandleOf(tv)); }

// The cursor in a window's client coordinates, packed.
LPARAM CursorIn(HWND h)
{
  POINT pt;
  GetCursorPos(&pt);
  ScreenToClient(h, &pt);
  return SASH_MakePointParam(pt.x, pt.y);
}

bool ParentHoldsCapture(const Sash_vQuavermill_treeview* tv)
{
  HWND parent = ParentOf(tv);
  return parent && GetCapture() == parent;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Press and start

void Sash_vQuavermill_treeview::PressForDrag(HTREEITEM__* item, Point treePoint)
{
  m_drag = {};
  m_drag.pressed = item;
  m_drag.armed = true;
  m_drag.pressAt = treePoint;
}

void Sash_vQuavermill_treeview::MouseDragged(const Event& e)
{
  if (!m_drag.armed) return;
  const Point p = ToTree(LocalPoint(e));
  if (!m_drag.dragging)
  {
    if (std::hypot(p.x - m_drag.pressAt.x, p.y - m_drag.pressAt.y) < kDragDistance) return;
    if (!BeginDrag(p))
    {
      m_drag.armed = false;
      return;
    }
  }
  DragOver(p);
}

// The dragged item is the one pressed, else the one under the pointer, else the selected
// one; it becomes the selection before the parent hears of the drag.
bool Sash_vQuavermill_treeview::BeginDrag(Point treePoint)
{
  HWND parent = ParentOf(this);
  if ((style & 0x10) || !parent) return false;
  HTREEITEM__* item = m_drag.pressed;
  if (!findItem(item, nullptr, nullptr))
  {
    TVHITTESTINFO hit{};
    hit.pt = {(int)std::floor(treePoint.x - m_scroll.x + 0.5), (int)std::floor(treePoint.y - m_scroll.y + 0.5)};
    item = TreeView_HitTest(SASH_HandleOf(this), &hit);
  }
  if (item && item != m_selected) TreeView_SelectItem(SASH_HandleOf(this), item);
  if (!item) item = m_selected;
  m_drag.dragging = true;
  NMTREEVIEW nm{};
  nm.hdr = SASH_NotifyHeader(this, TVN_BEGINDRAG);
  nm.itemNew.hItem = item;
  nm.itemNew.lParam = item ? item->m_lparam : 0;
  SendMessage(parent, WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&nm);
  m_drag.accepting = ParentHoldsCapture(this);
  return true;
}

// ---------------------------------------------------------------------------------------
// Over the tree

void Sash_vQuavermill_treeview::DragOver(Point treePoint)
{
  const int shownBefore = m_drag.dropIndex;
  const Point view{treePoint.x - m_scroll.x, treePoint.y - m_scroll.y};
  const Rect b = Bounds();
  const bool over = view.x >= 0 && view.y >= 0 && view.x < b.w && view.y < b.h;
  m_drag.dropAllowed = false;
  m_drag.dropIndex = -1;
  if (over && m_drag.accepting && ParentHoldsCapture(this))
  {
    const LRESULT answer = SendMessage(ParentOf(this), WM_MOUSEMOVE, 0, CursorIn(ParentOf(this)));
    if (answer != -1)
    {
      m_drag.dropAllowed = true;
      ProposeDrop(treePoint);
      if (answer == -2 && !m_items.empty() && !m_items.back()->m_children.empty())
      {
        // After the last child of the deepest last branch.
        HTREEITEM__* branch = m_items.back().get();
        while (!branch->m_children.back()->m_children.empty()) branch = branch->m_children.back().get();
        m_drag.dropParent = branch;
        m_drag.dropIndex = (int)branch->m_children.size();
      }
      else if (answer >= 0x10000)
      {
        HTREEITEM__* before = (HTREEITEM__*)answer;
        HTREEITEM__* parent = nullptr;
        int index = -1;
        if (findItem(before, &parent, &index) && parent)
        {
          m_drag.dropParent = parent;
          m_drag.dropIndex = index;
        }
      }
    }
  }
  if (shownBefore != -1 || m_drag.dropIndex != -1) Invalidate();
}

// The place the pointer itself proposes: before the row under it (after it in the row's
// lower half), or after the last top-level item below the rows.
void Sash_vQuavermill_treeview::ProposeDrop(Point treePoint)
{
  const int row = (int)std::floor(treePoint.y / kRowHeight);
  HTREEITEM__* item = ItemAtRow(treePoint.y < 0 ? -1 : row);
  HTREEITEM__* parent = nullptr;
  int index = -1;
  if (item && findItem(item, &parent, &index))
  {
    m_drag.dropParent = parent;
    m_drag.dropIndex = index + (treePoint.y - row * kRowHeight >= kRowHeight / 2 ? 1 : 0);
    return;
  }
  m_drag.dropParent = nullptr;
  m_drag.dropIndex = (int)m_items.size();
}

// ---------------------------------------------------------------------------------------
// Release

// A drop the tree took goes to the parent as WM_LBUTTONUP; the end of the drag sends another
// when the parent still holds the capture (it did not finish on the first).
void Sash_vQuavermill_treeview::DragReleased(const Event& e)
{
  const Point p = ToTree(LocalPoint(e));
  DragOver(p);
  const bool dropped = m_drag.accepting && m_drag.dropAllowed;
  m_drag.accepting = false;
  m_drag.dropIndex = -1;
  Invalidate();
  if (dropped && ParentHoldsCapture(this)) SendMessage(ParentOf(this), WM_LBUTTONUP, 0, CursorIn(ParentOf(this)));
  if (ParentHoldsCapture(this)) SendMessage(ParentOf(this), WM_LBUTTONUP, 0, CursorIn(ParentOf(this)));
}

// ---------------------------------------------------------------------------------------
// Drawing

// A line where the drop goes, at the level of the items it goes between.
void Sash_vQuavermill_treeview::DrawDropMark(platform::Graphics& g)
{
  if (m_drag.dropIndex < 0) return;
  HTREEITEM__* parent = m_drag.dropParent;
  if (parent && !findItem(parent, nullptr, nullptr)) return;
  const auto& children = ChildrenOf(parent);
  const int level = parent ? LevelOf(parent) + 1 : 0;
  const int parentRow = parent ? RowOfItem(parent) : -1;
  int row = parentRow + 1;
  if (m_drag.dropIndex < (int)children.size() && RowOfItem(children[(size_t)m_drag.dropIndex].get()) >= 0)
    row = RowOfItem(children[(size_t)m_drag.dropIndex].get());
  else if (!children.empty() && RowOfItem(children.back().get()) >= 0)
  {
    // Below the last child's shown subtree.
    row = RowOfItem(children.back().get()) + 1;
    while (row < RowCount() && LevelOf(ItemAtRow(row)) >= level + 1) row++;
  }
  const double x = 2 + level * m_indent + 18;
  g.SetFillColor(platform::theme::ViewSelection(true));
  g.FillRect({x, row * kRowHeight - 1, std::max(8.0, Frame().w - x - 4), 2});
}
