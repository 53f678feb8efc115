// What the window view reports on behalf of its list and tree views: the user's selection
// changes (LBN_SELCHANGE or LVN_ITEMCHANGED), double clicks (LBN_DBLCLK or NM_DBLCLK),
// column-header clicks (LVN_COLUMNCLICK), and, before each list cell is drawn,
// NM_CUSTOMDRAW with the colour rules that follow it. Each goes straight to the target
// view's window procedure (SASH_NotifyView), so nothing arrives after it is destroyed.
#include "KIT/sash/sash-listview.h"

#include "KIT/sash/sash-shell.h"

using platform::View;

void SASH_NotifyListSelectionChanged(Sash_vQuavermill_listview* list)
{
  if (sash_ignore_listview_changes) return;
  sash_ignore_listview_changes = 1;
  View* target = list->SashTarget();
  if (list->m_lbMode)
    SASH_NotifyCommand(target, list, LBN_SELCHANGE);
  else
  {
    NMLISTVIEW nm{};
    nm.hdr = SASH_NotifyHeader(list, LVN_ITEMCHANGED);
    nm.iItem = list->FocusedRow();
    SASH_NotifyView(target, WM_NOTIFY, (WPARAM)list->Tag(), (LPARAM)&nm);
  }
  sash_ignore_listview_changes--;
}

void SASH_NotifyDoubleClick(SashControl* control, int row, int column)
{
  View* target = control->SashTarget();
  auto* list = dynamic_cast<Sash_vQuavermill_listview*>(control);
  if (list && list->m_lbMode) return SASH_NotifyCommand(target, control, LBN_DBLCLK);
  NMLISTVIEW nm{};
  nm.hdr = SASH_NotifyHeader(control, NM_DBLCLK);
  if (list)
  {
    nm.iItem = row;
    nm.iSubItem = column;
    if (const SASH_ListView_Row* r = list->Row(row)) nm.lParam = r->m_lparam;
  }
  SASH_NotifyView(target, WM_NOTIFY, (WPARAM)control->Tag(), (LPARAM)&nm);
}

void SASH_NotifyColumnClick(Sash_vQuavermill_listview* list, int logical)
{
  if (list->ColumnCount() == 0 || list->m_lbMode || (list->style & LVS_NOSORTHEADER)) return;
  NMLISTVIEW nm{};
  nm.hdr = SASH_NotifyHeader(list, LVN_COLUMNCLICK);
  nm.iItem = -1;
  nm.iSubItem = logical;
  SASH_NotifyView(list->SashTarget(), WM_NOTIFY, (WPARAM)list->Tag(), (LPARAM)&nm);
}

int SASH_ListCellColor(Sash_vQuavermill_listview* list, int row, int logical, bool selected)
{
  NMLVCUSTOMDRAW cd{};
  cd.hdr = SASH_NotifyHeader(list, NM_CUSTOMDRAW);
  cd.hdr.idFrom &= 0xFFFF;
  cd.dwDrawStage = CDDS_ITEMPREPAINT;
  cd.dwItemSpec = (uint64_t)row;
  cd.clrText = CLR_NONE_SASH;
  cd.clrTextBk = CLR_NONE_SASH;
  cd.iSubItem = logical;
  SASH_NotifyView(list->SashTarget(), WM_NOTIFY, (WPARAM)(list->Tag() & 0xFFFF), (LPARAM)&cd);
  if (cd.clrText != CLR_NONE_SASH) return (int)(cd.clrText & 0xFFFFFF);
  if (list->m_hasSelColors && selected)
  {
    const size_t pair = GetFocus() == SASH_HandleOf(list) ? 0 : 1;
    if (list->m_selColors.size() >= 2 * pair + 2) return list->m_selColors[2 * pair + 1];
  }
  return list->m_fgColor ? *list->m_fgColor : -1;
}
