// A dialog holding list and tree views made by the control factory, with every WM_NOTIFY
// (and the mouse and context-menu messages the controls forward) copied as it arrives,
// and an optional answer for the owner's side (display requests, NM_RCLICK).
#pragma once

#include "KIT/sash/sash-dlg-tmpl.h"
#include "KIT/sash/sash-listview.h"
#include "KIT/sash/sash-treeview.h"
#include "ctrl_fixture.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace sashtest {

struct Note
{
  UINT msg = 0;
  int code = 0;
  int item = 0;
  int sub = 0;
  unsigned newState = 0;
  LPARAM lParam = 0;
  POINT pt{};
  HTREEITEM hItem = nullptr;
  UINT action = 0;
  WPARAM w = 0;
};

struct ListDialog : CtrlDialog
{
  std::vector<Note> notes;
  // The owner's answer to a WM_NOTIFY; null answers 0.
  std::function<LRESULT(NMHDR*)> reply;

  ListDialog()
  {
    rec.answer = [this](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == WM_NOTIFY) return OnNotify((NMHDR*)l);
      if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP || msg == WM_CONTEXTMENU || msg == WM_COMMAND)
      {
        Note n;
        n.msg = msg;
        n.w = w;
        n.lParam = l;
        notes.push_back(n);
        return 0;
      }
      return DefWindowProc(h, msg, w, l);
    };
  }

  LRESULT OnNotify(NMHDR* h)
  {
    Note n;
    n.msg = WM_NOTIFY;
    n.code = h->code;
    if (h->code == TVN_SELCHANGED || h->code == TVN_ITEMEXPANDING || h->code == TVN_BEGINDRAG)
    {
      const auto* t = (NMTREEVIEW*)h;
      n.hItem = t->itemNew.hItem;
      n.lParam = t->itemNew.lParam;
      n.action = t->action;
    }
    else if (h->code != NM_CUSTOMDRAW && h->code != LVN_GETDISPINFO && !SASH_TreeViewOf(h->hwndFrom))
    {
      const auto* l = (NMLISTVIEW*)h;
      n.item = l->iItem;
      n.sub = l->iSubItem;
      n.newState = l->uNewState;
      n.lParam = l->lParam;
      n.pt = l->ptAction;
    }
    if (h->code != NM_CUSTOMDRAW && h->code != LVN_GETDISPINFO) notes.push_back(n);
    return reply ? reply(h) : 0;
  }

  // Makes a control of the class through the factory, in the dialog's top-down space.
  HWND Make(const char* cls, int id, int style, int x = 10, int y = 10, int w = 300, int h = 200)
  {
    SASH_MakeSetCurParms(1, -1, 0, 0, Dlg(), false, false);
    HWND made = SASH_MakeControl("", id, cls, style, x, y, w, h, 0);
    SASH_MakeSetCurParms(1, 1, 0, 0, nullptr, false, false);
    return made;
  }

  std::vector<int> Codes(bool withoutCustomDraw = true) const
  {
    std::vector<int> out;
    for (const Note& n : notes)
      if (n.msg == WM_NOTIFY && (!withoutCustomDraw || n.code != NM_CUSTOMDRAW)) out.push_back(n.code);
    return out;
  }
  int CountCode(int code) const
  {
    int k = 0;
    for (const Note& n : notes) k += n.msg == WM_NOTIFY && n.code == code;
    return k;
  }
};

// The list-view helpers of the tests: rows and columns added, texts and selected rows read,
// rows selected, a sort that keeps every row in place, and the control drawn once into
// pixels.
inline int Insert(HWND h, int at, const char* text, LPARAM value = 0)
{
  LVITEM it{};
  it.mask = LVIF_TEXT | LVIF_PARAM;
  it.iItem = at;
  it.pszText = const_cast<char*>(text);
  it.lParam = value;
  return ListView_InsertItem(h, &it);
}

inline void AddColumns(HWND h, int count, int width)
{
  LVCOLUMN col{};
  col.mask = LVCF_WIDTH;
  col.cx = width;
  for (int i = 0; i < count; i++) ListView_InsertColumn(h, i, &col);
}

inline std::vector<std::string> Texts(HWND h, int sub = 0)
{
  std::vector<std::string> out;
  char buf[64];
  for (int i = 0; i < ListView_GetItemCount(h); i++)
  {
    ListView_GetItemText(h, i, sub, buf, sizeof buf);
    out.push_back(buf);
  }
  return out;
}

inline std::vector<int> Selected(HWND h)
{
  std::vector<int> out;
  for (int i = ListView_GetNextItem(h, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(h, i, LVNI_SELECTED))
    out.push_back(i);
  return out;
}

inline void Select(HWND h, std::initializer_list<int> rows)
{
  for (int r : rows) ListView_SetItemState(h, r, LVIS_SELECTED, LVIS_SELECTED);
}

// A sort comparison that finds every pair of rows equal.
inline int CompareNothing(LPARAM, LPARAM, LPARAM) { return 0; }

// Draws the control into pixels, as the window would.
inline void DrawOnce(Sash_vQuavermill_listview* lv)
{
  const int w = (int)lv->Frame().w, hgt = (int)lv->Frame().h;
  std::vector<uint32_t> pixels((size_t)w * hgt);
  auto g = platform::Graphics::CreateForPixels(pixels.data(), w, hgt, platform::Graphics::StrideForWidth(w));
  ASSERT_TRUE(g);
  lv->Draw(*g, lv->Bounds());
}

// A tree item's text as TreeView_GetItem gives it.
inline std::string TreeItemText(HWND tree, HTREEITEM item)
{
  char buf[64];
  TVITEM it{};
  it.mask = TVIF_HANDLE | TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  return TreeView_GetItem(tree, &it) ? std::string(buf) : std::string();
}

}  // namespace sashtest
