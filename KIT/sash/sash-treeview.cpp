// The tree view's model and functions: items and their lookup, the outline's rows,
// selection and expansion, insertion and deletion, item get and set, navigation and the
// notifications the functions send (TVN_SELCHANGED, TVN_ITEMEXPANDING). Every handle is
// looked up in the tree before it is used, so a handle of another tree or one already
// deleted finds nothing and changes nothing.
//
// Sections: control and lookup, outline rows, functions.
#include "KIT/sash/sash-treeview.h"

#include "KIT/sash/sash.h"

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;

namespace {

// Process-wide re-entrancy guards of TreeView_SelectItem and TreeView_SetItem.
bool s_selectNotifying = false;
// While a guard is set, a nested call from a notification handler still changes the selection but
// sends no further TVN_SELCHANGED, which stops endless recursion. Both guards are shared by all
// trees, so they also silence such a call on another tree.
bool s_setItemNotifying = false;

// Recognises the TVI_ constants, which are not pointers and must not be dereferenced.
bool IsSpecial(HTREEITEM h) { return (uintptr_t)h >= 0xFFFF0000u && (uintptr_t)h <= 0xFFFF0003u; }

// Checks the whole list before descending into any subtree. It only compares addresses and never
// reads through item, so a handle of a deleted item can be looked up. The outputs are written only
// on success.
bool FindIn(const std::vector<std::unique_ptr<HTREEITEM__>>& list, HTREEITEM__* parent, const HTREEITEM__* item,
            HTREEITEM__** parOut, int* idxOut)
{
  for (size_t i = 0; i < list.size(); i++)
    if (list[i].get() == item)
    {
      if (parOut) *parOut = parent;
      if (idxOut) *idxOut = (int)i;
      return true;
    }
  for (const auto& child : list)
    if (FindIn(child->m_children, child.get(), item, parOut, idxOut)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Control and lookup

Sash_vQuavermill_treeview::Sash_vQuavermill_treeview(const Rect& frame) : SashControl(frame) {}

Sash_vQuavermill_treeview* SASH_CreateTreeView(platform::View* owner, int id, int style, const Rect& frame)
{
  platform::Ref<Sash_vQuavermill_treeview> tv(new Sash_vQuavermill_treeview(frame));
  tv->setSashStyle(style);
  tv->SetTag(id);
  tv->SetSashTarget(owner);
  // A negative style makes the view start hidden, and this is settled before it joins the owner.
  if (style < 0) tv->SetHidden(true);
  if (owner) owner->AddSubview(tv.get());
  return tv.get();
}

// The cast yields null for a view of another class, which is why the TreeView_ functions test the
// result before doing anything.
Sash_vQuavermill_treeview* SASH_TreeViewOf(HWND h) { return dynamic_cast<Sash_vQuavermill_treeview*>(SASH_ViewOf(h)); }

bool Sash_vQuavermill_treeview::findItem(const HTREEITEM__* item, HTREEITEM__** parOut, int* idxOut) const
{
  return item && FindIn(m_items, nullptr, item, parOut, idxOut);
}

// Items hold no parent pointer, so each step up is a new search from the top. An item two levels
// below a top-level one gives 2; an item not in the tree gives 0. Drawing calls this for each row
// through ExpanderRect.
int Sash_vQuavermill_treeview::LevelOf(const HTREEITEM__* item) const
{
  int level = 0;
  HTREEITEM__* parent = nullptr;
  while (findItem(item, &parent, nullptr) && parent)
  {
    level++;
    item = parent;
  }
  return level;
}

void SASH_TreeViewSetSelColors(HWND h, std::vector<int> colors)
{
  if (Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h))
  {
    tv->m_selColors = std::move(colors);
    // An empty list still sets the flag, but DrawRow also checks the size and then falls back to
    // the theme's colours.
    tv->m_hasSelColors = true;
    tv->Invalidate();
  }
}

// ---------------------------------------------------------------------------------------
// Outline rows

void Sash_vQuavermill_treeview::AddRows(std::vector<std::unique_ptr<HTREEITEM__>>& list)
{
  for (auto& item : list)
  {
    m_rows.push_back(item.get());
    // An item comes before its children, which gives the outline its order. Descendants of a
    // collapsed item are skipped but keep their own m_expanded, so expanding it again brings back
    // the inner state.
    if (item->m_expanded) AddRows(item->m_children);
  }
}

// m_rows holds plain pointers into the item tree, so this must run after every change to the items
// or their expansion, before the rows are used again.
void Sash_vQuavermill_treeview::Reload()
{
  m_rows.clear();
  AddRows(m_items);
  // The selected item may already be deleted here; RowOfItem compares its address without reading
  // it. A selection that no longer has a row is dropped without a notification.
  if (m_selected && RowOfItem(m_selected) < 0) m_selected = nullptr;
  // Scrolling to the current origin applies the limits again, in case fewer rows remain.
  ScrollTo(m_scroll);
  Invalidate();
}

HTREEITEM__* Sash_vQuavermill_treeview::ItemAtRow(int row) const
{
  // Rows outside the range give null, which the mouse code relies on for presses beside the rows.
  return row >= 0 && row < RowCount() ? m_rows[(size_t)row] : nullptr;
}

// Returns -1 for null and for an item hidden below a collapsed ancestor, not only for an unknown
// one. The search is linear in the number of rows.
int Sash_vQuavermill_treeview::RowOfItem(const HTREEITEM__* item) const
{
  const auto it = std::find(m_rows.begin(), m_rows.end(), item);
  return it == m_rows.end() ? -1 : (int)(it - m_rows.begin());
}

void Sash_vQuavermill_treeview::SelectOnly(HTREEITEM__* item)
{
  // The selection must have a row, so asking for a hidden item clears it.
  m_selected = item && RowOfItem(item) >= 0 ? item : nullptr;
  Invalidate();
}

void Sash_vQuavermill_treeview::SendSelChanged(HTREEITEM__* item)
{
  NMTREEVIEW nm{};
  nm.hdr = SASH_NotifyHeader(this, TVN_SELCHANGED);
  nm.itemNew.hItem = item;
  nm.itemNew.lParam = item ? item->m_lparam : 0;
  // Goes to the parent window through SendMessage, while UserSelect notifies the sash target. Only
  // itemNew's handle and lParam are filled in; itemOld stays zero.
  SendMessage(GetParent(SASH_HandleOf(this)), WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&nm);
}

void Sash_vQuavermill_treeview::UserSelect(HTREEITEM__* item)
{
  if (item == m_selected) return;
  // The selection changes before the notification, so a handler that asks for it gets the new
  // item.
  SelectOnly(item);
  NMTREEVIEW nm{};
  nm.hdr = SASH_NotifyHeader(this, TVN_SELCHANGED);
  nm.itemNew.hItem = m_selected;
  nm.itemNew.lParam = m_selected ? m_selected->m_lparam : 0;
  SASH_NotifyView(SashTarget(), WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&nm);
}

bool Sash_vQuavermill_treeview::SetExpanded(HTREEITEM__* item, bool expanded)
{
  // The expander flag decides, not the actual children: an item flagged but still empty can
  // expand, while one with children and no flag cannot.
  if (!item || item->m_expanded == expanded || !item->m_has_children) return false;
  NMTREEVIEW nm{};
  nm.hdr = SASH_NotifyHeader(this, TVN_ITEMEXPANDING);
  nm.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
  nm.itemNew.hItem = item;
  nm.itemNew.lParam = item->m_lparam;
  // Sent before the state changes, so the owner can insert the children at this moment. The answer
  // is ignored and cannot stop the change.
  SASH_NotifyView(SashTarget(), WM_NOTIFY, (WPARAM)Tag(), (LPARAM)&nm);
  item->m_expanded = expanded;
  // Kept because Reload clears m_selected when the item loses its row; comparing the two
  // afterwards shows whether the collapse hid the selection.
  HTREEITEM__* selected = m_selected;
  Reload();
  // Collapsing the selected item's ancestor leaves no selected row.
  if (selected && !m_selected) SendSelChanged(nullptr);
  return true;
}

// ---------------------------------------------------------------------------------------
// Functions

HTREEITEM TreeView_InsertItem(HWND h, TVINSERTSTRUCT* ins)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv || !ins) return nullptr;
  HTREEITEM__* parent = nullptr;
  // A null parent or a TVI_ constant means top level. Any other handle must be found in this tree,
  // or nothing is inserted.
  if (ins->hParent && !IsSpecial(ins->hParent))
  {
    if (!tv->findItem(ins->hParent, nullptr, nullptr)) return nullptr;
    parent = ins->hParent;
  }
  auto& list = tv->ChildrenOf(parent);
  size_t pos = list.size();
  const HTREEITEM after = ins->hInsertAfter;
  if (after == TVI_FIRST)
    pos = 0;
  else if (after && after != TVI_LAST && after != TVI_SORT)
  {
    const auto it = std::find_if(list.begin(), list.end(), [after](const auto& p) { return p.get() == after; });
    // The new item goes right after the named sibling: found at index 2, it gives position 3. A
    // handle that is not in this list puts the item first.
    pos = it == list.end() ? 0 : (size_t)(it - list.begin()) + 1;
  }
  auto item = std::make_unique<HTREEITEM__>();
  const TVITEM& src = ins->item;
  // The expander comes from this flag alone. Inserting a child does not set it on the parent, so
  // the caller has to, or the parent cannot be expanded.
  if (src.mask & TVIF_CHILDREN) item->m_has_children = src.cChildren != 0;
  if (src.mask & TVIF_PARAM) item->m_lparam = src.lParam;
  if ((src.mask & TVIF_TEXT) && src.pszText) item->m_text = std::string(src.pszText);
  // Taken before the move empties item. The node itself stays at this address when the lists grow
  // or shift, so the handle remains valid until the item is deleted.
  HTREEITEM__* made = item.get();
  list.insert(list.begin() + (ptrdiff_t)pos, std::move(item));
  tv->Reload();
  return made;
}

void TreeView_DeleteItem(HWND h, HTREEITEM item)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  HTREEITEM__* parent = nullptr;
  int index = -1;
  if (!tv) return;
  tv->m_labelEdit.End(false);  // the item edited may be going
  if (!tv->findItem(item, &parent, &index)) return;
  HTREEITEM__* sel = tv->Selected();
  // Must be worked out before the erase, since it walks the subtree that is about to be freed.
  const bool selectionInside = sel && (sel == item || FindIn(item->m_children, item, sel, nullptr, nullptr));
  auto& list = tv->ChildrenOf(parent);
  // Erasing the owning pointer frees the item with all its descendants. m_rows still points at
  // them until the Reload on the next line.
  list.erase(list.begin() + index);
  tv->Reload();
  // A selection lost with the deleted branch moves to the parent and is reported. When a top-level
  // item goes, Reload just clears the selection, without TVN_SELCHANGED.
  if (parent && selectionInside) TreeView_SelectItem(h, parent);
}

void TreeView_DeleteAllItems(HWND h)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv) return;
  tv->m_labelEdit.End(false);
  tv->m_items.clear();
  // With no items left, Reload also clears the selection and brings the scroll back to 0; no
  // notification is sent.
  tv->Reload();
}

bool TreeView_GetItem(HWND h, TVITEM* item)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  // The handle must be announced by TVIF_HANDLE and found in the tree before it is dereferenced.
  if (!tv || !item || !(item->mask & TVIF_HANDLE) || !item->hItem || !tv->findItem(item->hItem, nullptr, nullptr))
    return false;
  HTREEITEM__* it = item->hItem;
  // The child flag, lParam and state are filled in whatever the mask says; only the text depends
  // on it and on a usable buffer.
  item->cChildren = it->m_has_children ? 1 : 0;
  item->lParam = it->m_lparam;
  // The copy is cut to fit with its terminator: a cchTextMax of 5 turns "Folder" into "Fold".
  if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0)
    lstrcpyn(item->pszText, it->m_text ? it->m_text->c_str() : "", item->cchTextMax);
  item->state = 0;
  if (tv->Selected() == it) item->state |= TVIS_SELECTED;
  if (it->m_expanded) item->state |= TVIS_EXPANDED;
  return true;
}

bool TreeView_SetItem(HWND h, TVITEM* item)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv || !item || !(item->mask & TVIF_HANDLE) || !item->hItem || !tv->findItem(item->hItem, nullptr, nullptr))
    return false;
  HTREEITEM__* it = item->hItem;
  bool expanderChanged = false;
  if (item->mask & TVIF_CHILDREN)
  {
    // Only noted here; the rows are rebuilt at the end. Setting the flag first lets one call both
    // give an item its expander and expand it, since SetExpanded refuses items without one.
    expanderChanged = it->m_has_children != (item->cChildren != 0);
    it->m_has_children = item->cChildren != 0;
  }
  if (item->mask & TVIF_PARAM) it->m_lparam = item->lParam;
  if ((item->mask & TVIF_TEXT) && item->pszText)
  {
    it->m_text = std::string(item->pszText);
    // Text does not affect which rows exist, so a repaint is enough and no Reload is needed.
    InvalidateRect(h, nullptr, 0);
  }
  // This can only select: a cleared TVIS_SELECTED bit in state leaves the selection alone, and so
  // does an item without a row.
  if ((item->stateMask & TVIS_SELECTED) && (item->state & TVIS_SELECTED) && tv->RowOfItem(it) >= 0)
  {
    tv->SelectOnly(it);
    if (!s_setItemNotifying)
    {
      s_setItemNotifying = true;
      tv->SendSelChanged(it);
      s_setItemNotifying = false;
    }
  }
  if (item->stateMask & TVIS_EXPANDED) tv->SetExpanded(it, (item->state & TVIS_EXPANDED) != 0);
  if (expanderChanged)
  {
    // An item that lost its expander could no longer be collapsed through SetExpanded, so the
    // state is cleared directly before the rows are rebuilt.
    if (!it->m_has_children) it->m_expanded = false;
    tv->Reload();
  }
  return true;
}

void TreeView_SelectItem(HWND h, HTREEITEM item)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  // A null or unknown item ends here, leaving the selection as it was and sending nothing.
  if (!tv || !tv->findItem(item, nullptr, nullptr)) return;
  if (tv->RowOfItem(item) >= 0) tv->SelectOnly(item);
  // A handler that selects again from within TVN_SELCHANGED gets its selection but no nested
  // notification.
  if (s_selectNotifying) return;
  s_selectNotifying = true;
  tv->SendSelChanged(item);
  s_selectNotifying = false;
}

HTREEITEM TreeView_GetSelection(HWND h)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  return tv ? tv->Selected() : nullptr;
}

// The result tells whether the state changed, so expanding an item that is already expanded
// returns false.
bool TreeView_Expand(HWND h, HTREEITEM item, unsigned action)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv || !item || !tv->findItem(item, nullptr, nullptr)) return false;
  switch (action)
  {
    case TVE_EXPAND: return tv->SetExpanded(item, true);
    case TVE_COLLAPSE: return tv->SetExpanded(item, false);
    case TVE_TOGGLE: return tv->SetExpanded(item, !item->m_expanded);
    default: return false;
  }
}

void TreeView_EnsureVisible(HWND h, HTREEITEM item)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv) return;
  // An item below a collapsed ancestor has no row; its ancestors are not expanded and the scroll
  // stays put.
  const int row = tv->RowOfItem(item);
  if (row >= 0) tv->ScrollRowToVisible(row);
}

HTREEITEM TreeView_HitTest(HWND h, TVHITTESTINFO* info)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv || !info) return nullptr;
  // The point must lie on the control as the screen shows it.
  const Point pt{(double)info->pt.x, (double)info->pt.y};
  // The point is given in the tree's scrolled coordinates, so the origin is taken off to test it
  // against the view. Scrolled by 100, a y of 130 lies 30 down the view and hits row 6, which
  // spans 120 to 140.
  const Point view{pt.x - tv->ScrollOrigin().x, pt.y - tv->ScrollOrigin().y};
  if (view.x < 0 || view.y < 0 || view.x >= tv->Frame().w || view.y >= tv->Frame().h) return nullptr;
  for (int row = 0; row < tv->RowCount(); row++)
  {
    const Rect r = tv->RowRect(row);
    if (pt.x >= r.x && pt.x < r.x + r.w && pt.y >= r.y && pt.y < r.y + r.h) return tv->ItemAtRow(row);
  }
  // The bit is added to whatever flags already holds, so the caller should clear them first. It is
  // set only for a point inside the view and below the last row.
  if (pt.y >= tv->RowCount() * tv->RowHeight()) info->flags |= TVHT_NOWHERE;
  return nullptr;
}

HTREEITEM TreeView_GetRoot(HWND h)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  return tv && !tv->m_items.empty() ? tv->m_items[0].get() : nullptr;
}

HTREEITEM TreeView_GetParent(HWND h, HTREEITEM item)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv) return nullptr;
  // A null item gives the first top-level item, whereas a top-level item gives null because it has
  // no parent.
  if (!item) return TreeView_GetRoot(h);
  HTREEITEM__* parent = nullptr;
  return tv->findItem(item, &parent, nullptr) ? parent : nullptr;
}

HTREEITEM TreeView_GetChild(HWND h, HTREEITEM item)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv) return nullptr;
  // Null and TVI_ROOT both stand for the invisible root, whose first child is the first top-level
  // item. Children are found whether or not the item is expanded.
  if (!item || item == TVI_ROOT) return TreeView_GetRoot(h);
  if (!tv->findItem(item, nullptr, nullptr) || item->m_children.empty()) return nullptr;
  return item->m_children[0].get();
}

HTREEITEM TreeView_GetNextSibling(HWND h, HTREEITEM item)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv) return nullptr;
  if (!item) return TreeView_GetRoot(h);
  HTREEITEM__* parent = nullptr;
  int index = -1;
  if (!tv->findItem(item, &parent, &index)) return nullptr;
  // For a top-level item parent is null and ChildrenOf gives the top-level list, so both cases
  // share this path. The last item of a list gives null.
  auto& list = tv->ChildrenOf(parent);
  return index + 1 < (int)list.size() ? list[(size_t)index + 1].get() : nullptr;
}

bool TreeView_SetIndent(HWND h, int indent)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv) return false;
  // A negative indent counts as 0. Row positions are computed from m_indent on each use, so a
  // repaint is enough.
  tv->m_indent = std::max(0, indent);
  tv->Invalidate();
  return true;
}

void TreeView_SetBkColor(HWND h, int color)
{
  if (Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h))
  {
    // Only the low 24 bits are kept, so -1 becomes 0xFFFFFF. Once set, this colour replaces the
    // theme's background in Draw.
    tv->m_bgColor = color & 0xFFFFFF;
    tv->Invalidate();
  }
}

void TreeView_SetTextColor(HWND h, int color)
{
  if (Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h))
  {
    // The mask keeps the value from being negative, so it cannot be confused with the -1 that
    // DrawRow uses when no text colour is set.
    tv->m_fgColor = color & 0xFFFFFF;
    tv->Invalidate();
  }
}
