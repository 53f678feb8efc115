// The list view's rows: the row model, the selected set, item functions (insert, delete,
// get and set items, texts and states), sorting and the list-box messages. Changes made
// here never count as the user's: the selection changes are bracketed by
// sash_ignore_listview_changes.
//
// Sections: control and selected set, insertion place, item functions, item state,
// sorting, list-box messages.
#include "KIT/sash/sash-listview.h"

#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using platform::Rect;

// Above zero, SASH_NotifyListSelectionChanged returns without telling the owner. It is a count, so
// brackets may nest, and only leaving the outermost one turns the reports on again.
int sash_ignore_listview_changes = 0;

namespace {

// Process-wide re-entrancy guards of ListView_SetItemState.
bool s_rowNotifying = false;
// Separate from s_rowNotifying: it is set while SetAllRowsState sends one row's change, so a
// handler that calls back for all rows changes them without sending a further round.
bool s_allNotifying = false;
// Above zero, SetOneRowState neither notifies nor reloads; the pass over all rows does both
// itself.
int s_allRowsDepth = 0;

struct IgnoreChanges
{
  IgnoreChanges() { sash_ignore_listview_changes++; }
  ~IgnoreChanges() { sash_ignore_listview_changes--; }
};

const char* TextOr(const std::optional<std::string>& t) { return t ? t->c_str() : ""; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Control and selected set

Sash_vQuavermill_listview::Sash_vQuavermill_listview(const Rect& frame) : SashControl(frame) {}

Sash_vQuavermill_listview* SASH_ListViewOf(HWND h) { return dynamic_cast<Sash_vQuavermill_listview*>(SASH_ViewOf(h)); }

// Null for an index out of range, and in owner-data mode, where ListView_InsertItem stores no
// rows; callers need the test even for a row below RowCount().
SASH_ListView_Row* Sash_vQuavermill_listview::Row(int i) const
{
  return i >= 0 && i < (int)m_items.size() ? m_items[(size_t)i].get() : nullptr;
}

bool Sash_vQuavermill_listview::IsSelected(int row) const
{
  return row >= 0 && row < (int)m_selected.size() && m_selected[(size_t)row];
}

int Sash_vQuavermill_listview::SelectedCount() const
{
  // Counts entries equal to 1, so m_selected must hold nothing but 0 and 1.
  return (int)std::count(m_selected.begin(), m_selected.end(), 1);
}

std::vector<int> Sash_vQuavermill_listview::SelectedRows() const
{
  std::vector<int> out;
  for (size_t i = 0; i < m_selected.size(); i++)
    if (m_selected[i]) out.push_back((int)i);
  return out;
}

void Sash_vQuavermill_listview::ResizeSelection(int count)
{
  // New rows come in unselected. A focus or anchor past the new end becomes -1; range selections
  // index m_selected from the anchor, so a stale one would reach outside it.
  m_selected.resize((size_t)std::max(0, count), 0);
  if (m_focused >= count) m_focused = -1;
  if (m_anchor >= count) m_anchor = -1;
}

void Sash_vQuavermill_listview::SelectRow(int row, bool extend)
{
  if (row < 0 || row >= RowCount()) return;
  ResizeSelection(RowCount());
  if (!extend) std::fill(m_selected.begin(), m_selected.end(), 0);
  m_selected[(size_t)row] = 1;
  // The focus follows, but the anchor of range selection is left to the mouse and key handlers, so
  // a selection made by the program does not move it.
  m_focused = row;
  Invalidate();
}

void Sash_vQuavermill_listview::DeselectRow(int row)
{
  if (!IsSelected(row)) return;
  m_selected[(size_t)row] = 0;
  if (m_focused == row)
  {
    // The focus passes to the last row still selected: with 1, 4 and 7 selected and 7 focused,
    // dropping 7 focuses 4.
    const std::vector<int> rest = SelectedRows();
    m_focused = rest.empty() ? -1 : rest.back();
  }
  Invalidate();
}

void Sash_vQuavermill_listview::SelectAll()
{
  ResizeSelection(RowCount());
  std::fill(m_selected.begin(), m_selected.end(), 1);
  if (m_focused < 0 && RowCount() > 0) m_focused = RowCount() - 1;
  Invalidate();
}

void Sash_vQuavermill_listview::DeselectAll()
{
  std::fill(m_selected.begin(), m_selected.end(), 0);
  m_focused = -1;
  Invalidate();
}

void Sash_vQuavermill_listview::SelectionRowInserted(int index)
{
  // Taken before the insert, which changes the size. A row added at the end moves no other row, so
  // focus and anchor need no shift.
  const bool last = index >= (int)m_selected.size();
  m_selected.insert(m_selected.begin() + std::min((size_t)index, m_selected.size()), 0);
  if (last) return;
  // Rows from index on move down by one, so with the focus on 3 an insert at 3 makes it 4, and it
  // stays with its row.
  if (m_focused >= index) m_focused++;
  if (m_anchor >= index) m_anchor++;
}

void Sash_vQuavermill_listview::SelectionRowRemoved(int index)
{
  if (index < 0 || index >= (int)m_selected.size()) return;
  // Noted while the old numbering still holds. Higher numbers then drop by one, and a focus on the
  // removed row goes to the last selected row left, or to -1.
  const bool wasFocused = m_focused == index;
  m_selected.erase(m_selected.begin() + index);
  if (m_focused > index) m_focused--;
  if (m_anchor > index) m_anchor--;
  if (wasFocused)
  {
    const std::vector<int> rest = SelectedRows();
    m_focused = rest.empty() ? -1 : rest.back();
  }
}

void Sash_vQuavermill_listview::Reload()
{
  // The selected set is resized even while batching, so it keeps matching the rows; only the
  // scroll and the repaint wait.
  ResizeSelection(RowCount());
  if (m_batching) return;
  ScrollTo(m_scroll);  // clamps to the new size
  Invalidate();
}

void Sash_vQuavermill_listview::SetBatching(bool on)
{
  // A count that stops at zero, so batches may nest: the Reload below still returns early until
  // the last one has ended.
  m_batching = std::max(0, m_batching + (on ? 1 : -1));
  if (!on) Reload();
}

// ---------------------------------------------------------------------------------------
// Insertion place: a bisection over rows assumed to be ordered by c(key, row)

namespace {

// A positive result means the key belongs after the row in the wanted order; descending order
// comes from swapping the arguments. strcmp makes the order bytewise and case-sensitive, unlike
// the search in FindStringExact.
int CompareKey(const Sash_vQuavermill_listview* lv, const char* key, int row, bool descending)
{
  const SASH_ListView_Row* r = lv->Row(row);
  const char* text = r && !r->m_cells.empty() ? TextOr(r->m_cells[0].text) : "";
  return descending ? strcmp(text, key) : strcmp(key, text);
}

int InsertionPoint(const Sash_vQuavermill_listview* lv, const char* key, bool descending)
{
  const int count = (int)lv->m_items.size();
  if (!key) key = "";
  int lo = 0, n = count;
  if (n == 0) return 0;
  // lo and n describe the span still open, tested at its middle. For b in a, c, e: row 1 (c) is
  // greater, so n becomes 1; row 0 (a) is smaller and row 1 is not, so the answer is 1.
  for (;;)
  {
    const int i = lo + n / 2;
    const int c = CompareKey(lv, key, i, descending);
    // An equal row met on the way ends the search, and the new one goes in front of it; among
    // several equal rows that need not be the first.
    if (c == 0) return i;
    if (c > 0)
    {
      if (i + 1 == count) return count;
      if (CompareKey(lv, key, i + 1, descending) <= 0) return i + 1;
      lo = i + 1;
      // The middle row itself is out as well: 7 rows leave 3 after it, and (7 - 1) / 2 = 3.
      n--;
    }
    // With ordered rows the return is reached only when the key comes before the first row:
    // whenever lo was raised, the key compared greater than row lo, and such a span ends in one of
    // the returns above.
    if (n < 2) return 0;
    n /= 2;
  }
}

// Inserts a row at pos (already clamped) and keeps the selected set in step.
int InsertRowAt(Sash_vQuavermill_listview* lv, int pos, std::unique_ptr<SASH_ListView_Row> row)
{
  // The order is rows, set, Reload: Reload sizes the set to RowCount(), so running it before
  // SelectionRowInserted would add the new entry at the end and not at pos.
  lv->m_items.insert(lv->m_items.begin() + pos, std::move(row));
  lv->SelectionRowInserted(pos);
  lv->Reload();
  return pos;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Item functions

int ListView_InsertItem(HWND h, const LVITEM* item)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !item || item->iSubItem != 0) return 0;
  if (lv->IsOwnerData()) return -1;
  // A negative or too large place appends.
  const int count = (int)lv->m_items.size();
  int pos = item->iItem < 0 || item->iItem > count ? count : item->iItem;
  const bool hasText = (item->mask & LVIF_TEXT) != 0;
  // List-box mode does not sort here: LB_ADDSTRING finds the place itself, and LB_INSERTSTRING
  // must keep the one it was given. With both sort styles set, ascending wins.
  if (!lv->m_lbMode && hasText && (lv->style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)))
    pos = InsertionPoint(lv, item->pszText, !(lv->style & LVS_SORTASCENDING));

  auto row = std::make_unique<SASH_ListView_Row>();
  SASH_ListView_Cell cell;
  // Without LVIF_TEXT the cell gets an empty string, whereas the flag with a null pointer leaves
  // it with no text at all; LB_GETTEXT tells them apart by returning 0 or -1.
  if (!hasText)
    cell.text = std::string();
  else if (item->pszText)
    cell.text = std::string(item->pszText);
  if ((item->mask & LVIF_STATE) && (item->stateMask & LVIS_STATEIMAGEMASK))
    cell.image = (int)((item->state >> 16) & 0xFF);
  row->m_cells.push_back(std::move(cell));
  if (item->mask & LVIF_PARAM) row->m_lparam = item->lParam;
  InsertRowAt(lv, pos, std::move(row));

  if ((item->mask & LVIF_STATE) && (item->stateMask & LVIS_SELECTED) && (item->state & LVIS_SELECTED))
  {
    IgnoreChanges quiet;
    lv->SelectRow(pos, lv->AllowsMultipleSelection());
  }
  return pos;
}

void ListView_DeleteItem(HWND h, int index)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return;
  lv->m_labelEdit.End(false);  // rows move: an edit in progress is dropped
  if (index < 0 || index >= (int)lv->m_items.size()) return;
  {
    IgnoreChanges quiet;
    lv->SelectionRowRemoved(index);
  }
  lv->m_items.erase(lv->m_items.begin() + index);
  lv->Reload();
}

void ListView_DeleteAllItems(HWND h)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return;
  lv->m_labelEdit.End(false);
  lv->ownermode_cnt = 0;
  lv->m_items.clear();
  {
    IgnoreChanges quiet;
    lv->DeselectAll();
  }
  lv->Reload();
}

int ListView_GetItemCount(HWND h)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  return lv ? lv->RowCount() : 0;
}

void ListView_SetItemCount(HWND h, int count)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !lv->IsOwnerData()) return;
  lv->ownermode_cnt = std::max(0, count);
  lv->Reload();
}

namespace {

// The owner-data part of ListView_GetItem: the owner fills text and value.
bool GetOwnerItem(Sash_vQuavermill_listview* lv, LVITEM* item)
{
  if (item->iItem < 0 || item->iItem >= lv->RowCount()) return false;
  const bool textBuffer = item->pszText && item->cchTextMax > 0;
  // Only text and value need the owner; the selected and focused bits come from this list, in
  // ListView_GetItem, so a request for those alone sends nothing.
  UINT wanted = item->mask & (LVIF_TEXT | LVIF_PARAM);
  if (!textBuffer) wanted &= ~(UINT)LVIF_TEXT;
  if (!wanted) return true;
  NMLVDISPINFO di{};
  di.hdr = SASH_NotifyHeader(lv, LVN_GETDISPINFO);
  di.item.mask = wanted;
  di.item.iItem = item->iItem;
  di.item.iSubItem = item->iSubItem;
  di.item.pszText = item->pszText;
  di.item.cchTextMax = item->cchTextMax;
  SendMessage(GetParent(SASH_HandleOf(lv)), WM_NOTIFY, (WPARAM)lv->Tag(), (LPARAM)&di);
  if ((wanted & LVIF_TEXT) && di.item.pszText != item->pszText)
    lstrcpyn(item->pszText, di.item.pszText, item->cchTextMax);
  if (wanted & LVIF_PARAM) item->lParam = di.item.lParam;
  return true;
}

bool GetStoredItem(Sash_vQuavermill_listview* lv, LVITEM* item)
{
  SASH_ListView_Row* row = lv->Row(item->iItem);
  if (!row) return false;
  const SASH_ListView_Cell* cell =
    item->iSubItem >= 0 && item->iSubItem < (int)row->m_cells.size() ? &row->m_cells[(size_t)item->iSubItem] : nullptr;
  if (item->mask & LVIF_PARAM) item->lParam = row->m_lparam;
  if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0)
    lstrcpyn(item->pszText, cell ? TextOr(cell->text) : "", item->cchTextMax);
  if ((item->mask & LVIF_STATE) && (item->stateMask & LVIS_STATEIMAGEMASK))
    item->state |= (UINT)(cell ? cell->image : 0) << 16;
  return true;
}

}  // namespace

bool ListView_GetItem(HWND h, LVITEM* item)
{
  if (!item) return false;
  // The buffer is emptied and the state cleared before the handle and the row are checked, so a
  // caller that ignores the result reads no leftovers. GetStoredItem also relies on this, as it
  // only adds bits to the state.
  if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0) item->pszText[0] = 0;
  item->state = 0;
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return false;
  if (!(lv->IsOwnerData() ? GetOwnerItem(lv, item) : GetStoredItem(lv, item))) return false;
  if (item->mask & LVIF_STATE)
  {
    if ((item->stateMask & LVIS_SELECTED) && lv->IsSelected(item->iItem)) item->state |= LVIS_SELECTED;
    if ((item->stateMask & LVIS_FOCUSED) && lv->FocusedRow() == item->iItem) item->state |= LVIS_FOCUSED;
  }
  return true;
}

void ListView_GetItemText(HWND h, int item, int subitem, char* buf, int size)
{
  LVITEM it{};
  it.mask = LVIF_TEXT;
  it.iItem = item;
  it.iSubItem = subitem;
  it.pszText = buf;
  it.cchTextMax = size;
  ListView_GetItem(h, &it);
}

bool ListView_SetItem(HWND h, LVITEM* item)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || !item) return false;
  if (!lv->IsOwnerData())
  {
    SASH_ListView_Row* row = lv->Row(item->iItem);
    if (!row) return false;
    if (item->mask & LVIF_PARAM) row->m_lparam = item->lParam;
    // Text goes before the image: ListView_SetItemText adds the missing cells up to iSubItem, and
    // the image below is stored only in a cell that exists.
    if ((item->mask & LVIF_TEXT) && item->pszText) ListView_SetItemText(h, item->iItem, item->iSubItem, item->pszText);
    if ((item->mask & LVIF_IMAGE) && item->iImage >= 0 && item->iSubItem >= 0 &&
        item->iSubItem < (int)row->m_cells.size())
    {
      row->m_cells[(size_t)item->iSubItem].image = item->iImage + 1;
      lv->Reload();
    }
  }
  if ((item->mask & LVIF_STATE) && item->stateMask) ListView_SetItemState(h, item->iItem, item->state, item->stateMask);
  return true;
}

void ListView_SetItemText(HWND h, int item, int subitem, const char* text)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || subitem < 0 || lv->IsOwnerData()) return;
  SASH_ListView_Row* row = lv->Row(item);
  if (!row || (subitem != 0 && subitem >= lv->ColumnCount())) return;
  while ((int)row->m_cells.size() <= subitem) row->m_cells.push_back({std::string(), 0});
  SASH_ListView_Cell& cell = row->m_cells[(size_t)subitem];
  if (text)
    cell.text = std::string(text);
  else
    cell.text.reset();
  lv->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Item state

namespace {

void SendItemChanged(Sash_vQuavermill_listview* lv, int item, unsigned state)
{
  NMLISTVIEW nm{};
  nm.hdr = SASH_NotifyHeader(lv, LVN_ITEMCHANGED);
  nm.iItem = item;
  nm.uNewState = state;
  SendMessage(GetParent(SASH_HandleOf(lv)), WM_NOTIFY, (WPARAM)lv->Tag(), (LPARAM)&nm);
}

// The state-image part of one row: true when the image changed.
bool SetRowImage(Sash_vQuavermill_listview* lv, int item, unsigned state)
{
  SASH_ListView_Row* row = lv->Row(item);
  const int image = (int)((state >> 16) & 0xFF);
  if (row->m_cells.empty()) return (state & LVIS_STATEIMAGEMASK) != 0;
  if (row->m_cells[0].image == image) return false;
  row->m_cells[0].image = image;
  return true;
}

bool SetOneRowState(Sash_vQuavermill_listview* lv, int item, unsigned state, unsigned mask)
{
  if (item < 0 || item >= lv->RowCount()) return false;
  const bool imageChanged = !lv->IsOwnerData() && (mask & LVIS_STATEIMAGEMASK) && SetRowImage(lv, item, state);
  bool selectionChanged = false;
  if (mask & LVIS_SELECTED)
  {
    IgnoreChanges quiet;
    if ((state & LVIS_SELECTED) && !lv->IsSelected(item))
    {
      lv->SelectRow(item, lv->AllowsMultipleSelection());
      selectionChanged = true;
    }
    else if (!(state & LVIS_SELECTED) && lv->IsSelected(item))
    {
      lv->DeselectRow(item);
      selectionChanged = true;
    }
  }
  if (s_allRowsDepth > 0) return true;
  // The handler may itself set item states; those nested calls take effect but send no
  // LVN_ITEMCHANGED of their own, which keeps two rows that change each other from looping.
  if (selectionChanged && !s_rowNotifying)
  {
    s_rowNotifying = true;
    SendItemChanged(lv, item, state);
    s_rowNotifying = false;
  }
  if (imageChanged) lv->Reload();
  return true;
}

bool SetAllRowsState(Sash_vQuavermill_listview* lv, unsigned state, unsigned mask)
{
  std::vector<char> before;
  if (mask & LVIS_SELECTED)
  {
    // The old selection is kept because it changes in one go below, while each row's change is
    // told afterwards: with 0 and 2 of four selected, selecting all sends LVN_ITEMCHANGED for 1
    // and 3 only.
    for (int i = 0; i < lv->RowCount(); i++) before.push_back(lv->IsSelected(i) ? 1 : 0);
    IgnoreChanges quiet;
    // A single-selection list cannot select all its rows, so there the selected bit is dropped
    // from the mask and the other bits still apply.
    if (!(state & LVIS_SELECTED))
      lv->DeselectAll();
    else if (lv->AllowsMultipleSelection())
      lv->SelectAll();
    else
      mask &= ~(unsigned)LVIS_SELECTED;
  }
  s_allRowsDepth++;
  const unsigned others = mask & ~(unsigned)LVIS_SELECTED;
  if (mask & LVIS_SELECTED)
  {
    for (int i = 0; i < lv->RowCount(); i++)
    {
      if (others) SetOneRowState(lv, i, state, others);
      if ((before[(size_t)i] != 0) != ((state & LVIS_SELECTED) != 0) && !s_allNotifying)
      {
        s_allNotifying = true;
        SendItemChanged(lv, i, state);
        s_allNotifying = false;
      }
    }
  }
  else if (others)
    for (int i = 0; i < lv->RowCount(); i++) SetOneRowState(lv, i, state, others);
  s_allRowsDepth--;
  lv->Reload();
  return true;
}

}  // namespace

bool ListView_SetItemState(HWND h, int item, unsigned state, unsigned mask)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return false;
  if (item == -1) return SetAllRowsState(lv, state, mask);
  return SetOneRowState(lv, item, state, mask);
}

unsigned ListView_GetItemState(HWND h, int item, unsigned mask)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || item < 0 || item >= lv->RowCount()) return 0;
  unsigned out = 0;
  if ((mask & LVIS_STATEIMAGEMASK) && !lv->IsOwnerData())
  {
    const SASH_ListView_Row* row = lv->Row(item);
    if (!row->m_cells.empty()) out |= (unsigned)row->m_cells[0].image << 16;
  }
  if ((mask & LVIS_SELECTED) && lv->IsSelected(item)) out |= LVIS_SELECTED;
  if ((mask & LVIS_FOCUSED) && lv->FocusedRow() == item) out |= LVIS_FOCUSED;
  return out;
}

int ListView_GetNextItem(HWND h, int start, int flags)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return -1;
  if (flags == LVNI_FOCUSED) return lv->FocusedRow();
  if (flags != LVNI_SELECTED) return -1;
  // The search begins after start, so passing each result back in walks the selection: from -1,
  // with 2 and 5 selected, the results are 2, 5 and -1.
  for (int i = start < 0 ? 0 : start + 1; i < lv->RowCount(); i++)
    if (lv->IsSelected(i)) return i;
  return -1;
}

int ListView_GetSelectedCount(HWND h)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  return lv ? lv->SelectedCount() : 0;
}

int ListView_GetSelectionMark(HWND h)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  return lv ? lv->FocusedRow() : 0;
}

// ---------------------------------------------------------------------------------------
// Sorting: a stable top-down merge sort of the rows by their user values

namespace {

using RowPtr = std::unique_ptr<SASH_ListView_Row>;

void MergeSort(RowPtr* rows, int n, RowPtr* scratch, PFNLVCOMPARE compare, LPARAM sortParam)
{
  if (n < 2) return;
  const int left = n / 2;
  if (n > 2)
  {
    MergeSort(rows, left, scratch, compare, sortParam);
    // Both halves can share the scratch space, since each call has moved its rows back before it
    // returns.
    MergeSort(rows + left, n - left, scratch, compare, sortParam);
  }
  int i = 0, j = left, k = 0;
  while (i < left && j < n)
  {
    // On a tie the left row goes first, which is what makes the sort stable.
    if (compare(rows[i]->m_lparam, rows[j]->m_lparam, sortParam) <= 0)
      scratch[k++] = std::move(rows[i++]);
    else
      scratch[k++] = std::move(rows[j++]);
  }
  while (i < left) scratch[k++] = std::move(rows[i++]);
  // Right-hand rows left over are already in place and are not moved: by then i equals left, so k
  // equals j. For 1, 4 and 2, 9 the scratch gets 1, 2, 4, and 9 stays at index 3.
  for (int m = 0; m < k; m++) rows[m] = std::move(scratch[m]);
}

}  // namespace

void ListView_SortItems(HWND h, PFNLVCOMPARE compare, LPARAM lParamSort)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || lv->m_lbMode || lv->IsOwnerData() || !compare) return;
  const int n = (int)lv->m_items.size();
  // The selected set goes by index and the rows are about to move, so each row carries its own
  // mark through the sort.
  for (int i = 0; i < n; i++) lv->m_items[(size_t)i]->m_sort_selected = lv->IsSelected(i) ? 1 : 0;
  std::vector<RowPtr> scratch((size_t)n);
  MergeSort(lv->m_items.data(), n, scratch.data(), compare, lParamSort);
  if (n > 0)
  {
    IgnoreChanges quiet;
    lv->DeselectAll();
    // Rows are reselected from the top, so the focus ends on the last selected one, whichever row
    // had it before; with none selected it stays at -1.
    for (int i = 0; i < n; i++)
      if (lv->m_items[(size_t)i]->m_sort_selected) lv->SelectRow(i, true);
  }
  lv->Reload();
}

void ListView_RedrawItems(HWND h, int, int)
{
  if (Sash_vQuavermill_listview* lv = SASH_ListViewOf(h)) lv->Reload();
}

void ListView_EnsureVisible(HWND h, int item, bool)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv || lv->RowCount() == 0) return;
  lv->ScrollRowToVisible(std::clamp(item, 0, lv->RowCount() - 1));
}

// ---------------------------------------------------------------------------------------
// List-box messages

namespace {

int InsertString(Sash_vQuavermill_listview* lv, int pos, const char* text)
{
  LVITEM it{};
  it.mask = LVIF_TEXT;
  it.iItem = pos;
  it.pszText = const_cast<char*>(text);
  return ListView_InsertItem(SASH_HandleOf(lv), &it);
}

LRESULT FindStringExact(Sash_vQuavermill_listview* lv, WPARAM start, const char* text)
{
  if (!text) return -1;
  const int n = (int)lv->m_items.size();
  // The row after start comes first and start itself last: from 3 in 5 rows the order is 4, 0, 1,
  // 2, 3. A negative start begins at row 0.
  const int first = (int)start < 0 ? 0 : (int)start + 1;
  for (int k = 0; k < n; k++)
  {
    const int i = (first + k) % n;
    const SASH_ListView_Row* row = lv->Row(i);
    if (row->m_cells.empty() || !row->m_cells[0].text) continue;
    if (!strcasecmp(row->m_cells[0].text->c_str(), text)) return i;
  }
  return -1;
}

LRESULT GetText(Sash_vQuavermill_listview* lv, int index, char* buf)
{
  if (!buf) return -1;
  buf[0] = 0;
  const SASH_ListView_Row* row = lv->Row(index);
  if (!row || row->m_cells.empty() || !row->m_cells[0].text) return -1;
  const std::string& t = *row->m_cells[0].text;
  // The message brings no buffer size: the caller must have room for the length LB_GETTEXTLEN
  // gives plus the terminator copied here.
  memcpy(buf, t.c_str(), t.size() + 1);
  return (LRESULT)t.size();
}

LRESULT SetCurSel(Sash_vQuavermill_listview* lv, WPARAM index)
{
  IgnoreChanges quiet;
  // The comparison is unsigned, so -1 counts as far too large and clears the selection.
  if (index < (WPARAM)lv->RowCount())
  {
    lv->SelectRow((int)index, false);
    lv->ScrollRowToVisible((int)index);
  }
  else
    lv->DeselectAll();
  return 0;
}

}  // namespace

LRESULT Sash_vQuavermill_listview::OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
  HWND self = SASH_HandleOf(this);
  const int index = (int)wParam;
  switch (msg)
  {
    case WM_SETREDRAW:
      if (SASH_GetOSXVersion() >= 0x1070) SetBatching(wParam == 0);
      return 0;
    case LB_ADDSTRING:
    {
      int pos = RowCount();
      if (m_lbMode && (style & LBS_SORT) && !IsOwnerData()) pos = InsertionPoint(this, (const char*)lParam, false);
      return InsertString(this, pos, (const char*)lParam);
    }
    case LB_INSERTSTRING:
      return InsertString(this, wParam < (WPARAM)RowCount() ? index : RowCount(), (const char*)lParam);
    case LB_DELETESTRING: ListView_DeleteItem(self, index); return 0;
    case LB_GETTEXT: return GetText(this, index, (char*)lParam);
    case LB_RESETCONTENT: ListView_DeleteAllItems(self); return 0;
    // The row is in lParam here, and -1 there reaches all rows through ListView_SetItemState.
    case LB_SETSEL: ListView_SetItemState(self, (int)lParam, wParam ? 1 : 0, LVIS_SELECTED); return 0;
    case LB_SETCURSEL: return SetCurSel(this, wParam);
    case LB_GETSEL: return IsSelected(index) ? 1 : 0;
    case LB_GETCURSEL: return FocusedRow();
    case LB_GETTEXTLEN:
    {
      const SASH_ListView_Row* row = Row(index);
      if (!row) return -1;
      return row->m_cells.empty() || !row->m_cells[0].text ? 0 : (LRESULT)row->m_cells[0].text->size();
    }
    case LB_GETCOUNT: return RowCount();
    case LB_GETSELCOUNT: return SelectedCount();
    case LB_GETITEMDATA:
    {
      const SASH_ListView_Row* row = Row(index);
      return row ? row->m_lparam : 0;
    }
    case LB_SETITEMDATA:
      if (SASH_ListView_Row* row = Row(index)) row->m_lparam = lParam;
      return 0;
    case LB_FINDSTRINGEXACT: return FindStringExact(this, wParam, (const char*)lParam);
    case LVM_EDITLABEL: return (LRESULT)ListView_EditLabel(self, index);
    case LVM_GETEDITCONTROL: return (LRESULT)ListView_GetEditControl(self);
    case LVM_CANCELEDITLABEL: ListView_CancelEditLabel(self); return 0;
    default: return 0;
  }
}
