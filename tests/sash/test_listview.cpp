// List views without a display: the row model through the ListView_ functions and the
// list-box messages (insertion places, selection kept across inserts and deletes, states,
// state images, text copies, sorting, finding), columns and their display order, hit
// tests, owner data with its display requests, and the notifications that the user's
// mouse and keys produce.
#include "KIT/sash/sash-listview.h"
#include "KIT/sash/sash-misc.h"
#include "list_fixture.h"
#include "platform/Event.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sashtest;
using platform::Event;

namespace {

int Insert(HWND h, int at, const char* text, LPARAM value = 0)
{
  LVITEM it{};
  it.mask = LVIF_TEXT | LVIF_PARAM;
  it.iItem = at;
  it.pszText = const_cast<char*>(text);
  it.lParam = value;
  return ListView_InsertItem(h, &it);
}

void AddColumns(HWND h, int count, int width)
{
  LVCOLUMN col{};
  col.mask = LVCF_WIDTH;
  col.cx = width;
  for (int i = 0; i < count; i++) ListView_InsertColumn(h, i, &col);
}

std::vector<std::string> Texts(HWND h, int sub = 0)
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

std::vector<int> Selected(HWND h)
{
  std::vector<int> out;
  for (int i = ListView_GetNextItem(h, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(h, i, LVNI_SELECTED))
    out.push_back(i);
  return out;
}

void Select(HWND h, std::initializer_list<int> rows)
{
  for (int r : rows) ListView_SetItemState(h, r, LVIS_SELECTED, LVIS_SELECTED);
}

TEST(SashListView, InsertionPlaces)
{
  struct Case
  {
    int style;
    std::vector<std::pair<int, const char*>> inserts;  // iItem, text
    std::vector<int> wantPositions;
    std::vector<std::string> wantOrder;
  };
  const Case cases[] = {
    {LVS_REPORT, {{-1, "x"}, {99, "y"}, {0, "z"}, {1, "w"}, {-1, "v"}}, {0, 1, 0, 1, 4}, {"z", "w", "x", "y", "v"}},
    {LVS_SORTASCENDING, {{0, "b"}, {0, "a"}, {0, "c"}}, {0, 0, 2}, {"a", "b", "c"}},
    {LVS_SORTDESCENDING, {{0, "b"}, {0, "a"}, {0, "c"}}, {0, 1, 0}, {"c", "b", "a"}},
    // An equal text goes where the search meets the equal row, before it.
    {LVS_SORTASCENDING, {{0, "a"}, {0, "c"}, {0, "e"}, {0, "c"}}, {0, 1, 2, 1}, {"a", "c", "c", "e"}},
    {LVS_SORTASCENDING | LVS_SORTDESCENDING, {{0, "b"}, {0, "c"}, {0, "a"}}, {0, 1, 0}, {"a", "b", "c"}},
  };
  for (const Case& c : cases)
  {
    ListDialog d;
    HWND h = d.Make("SysListView32", 7, c.style);
    ASSERT_NE(h, nullptr);
    std::vector<int> got;
    for (auto [at, text] : c.inserts) got.push_back(Insert(h, at, text));
    EXPECT_EQ(got, c.wantPositions) << "style " << c.style;
    EXPECT_EQ(Texts(h), c.wantOrder) << "style " << c.style;
  }
}

TEST(SashListView, InsertionRefusals)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT);
  LVITEM it{};
  it.mask = LVIF_TEXT;
  it.iSubItem = 1;
  EXPECT_EQ(ListView_InsertItem(h, &it), 0);
  EXPECT_EQ(ListView_InsertItem(h, nullptr), 0);
  EXPECT_EQ(ListView_InsertItem(nullptr, &it), 0);
  EXPECT_EQ(ListView_InsertItem(d.Dlg(), &it), 0);  // not a list view
  EXPECT_EQ(ListView_GetItemCount(h), 0);
  HWND owner = d.Make("SysListView32", 8, LVS_REPORT | LVS_OWNERDATA);
  it.iSubItem = 0;
  EXPECT_EQ(ListView_InsertItem(owner, &it), -1);
  ListView_SetItemCount(owner, 5);
  EXPECT_EQ(ListView_GetItemCount(owner), 5);
  ListView_SetItemCount(h, 5);  // stored rows: no effect
  EXPECT_EQ(ListView_GetItemCount(h), 0);
}

TEST(SashListView, SelectionFollowsInsertAndDelete)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT);
  for (const char* t : {"a", "b", "c", "d", "e"}) Insert(h, -1, t);
  Select(h, {1, 3});
  d.notes.clear();
  Insert(h, 0, "new");
  EXPECT_EQ(Selected(h), (std::vector<int>{2, 4}));
  ListView_DeleteItem(h, 0);
  EXPECT_EQ(Selected(h), (std::vector<int>{1, 3}));
  ListView_DeleteItem(h, 1);
  EXPECT_EQ(Selected(h), (std::vector<int>{2}));
  EXPECT_EQ(Texts(h), (std::vector<std::string>{"a", "c", "d", "e"}));
  EXPECT_EQ(ListView_GetSelectedCount(h), 1);
  EXPECT_TRUE(d.Codes().empty());  // inserting and deleting never notify
  ListView_DeleteAllItems(h);
  EXPECT_EQ(ListView_GetItemCount(h), 0);
  EXPECT_EQ(ListView_GetSelectedCount(h), 0);
  EXPECT_EQ(ListView_GetSelectionMark(h), -1);
}

TEST(SashListView, SetItemStateOnAllRows)
{
  struct Case
  {
    int style;
    std::vector<int> preselected;
    std::vector<int> wantSelected;
    std::vector<int> wantNotifiedRows;
  };
  const Case cases[] = {
    {LVS_REPORT | LVS_SINGLESEL, {}, {}, {}},
    {LVS_REPORT | LVS_SINGLESEL, {2}, {2}, {}},
    {LVS_REPORT, {}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    {LVS_REPORT, {1, 2}, {0, 1, 2, 3}, {0, 3}},
  };
  for (const Case& c : cases)
  {
    ListDialog d;
    HWND h = d.Make("SysListView32", 7, c.style);
    for (const char* t : {"a", "b", "c", "d"}) Insert(h, -1, t);
    for (int r : c.preselected) ListView_SetItemState(h, r, LVIS_SELECTED, LVIS_SELECTED);
    d.notes.clear();
    EXPECT_TRUE(ListView_SetItemState(h, -1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(Selected(h), c.wantSelected) << "style " << c.style;
    std::vector<int> rows;
    for (const Note& n : d.notes)
      if (n.code == LVN_ITEMCHANGED) rows.push_back(n.item);
    EXPECT_EQ(rows, c.wantNotifiedRows) << "style " << c.style;
  }
}

TEST(SashListView, OneRowStateNotifiesSelectionButNotImages)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT);
  for (const char* t : {"a", "b", "c"}) Insert(h, -1, t);
  d.notes.clear();
  EXPECT_TRUE(ListView_SetItemState(h, 1, LVIS_SELECTED, LVIS_SELECTED));
  ASSERT_EQ(d.Codes(), (std::vector<int>{LVN_ITEMCHANGED}));
  EXPECT_EQ(d.notes[0].item, 1);
  EXPECT_EQ(d.notes[0].newState, (unsigned)LVIS_SELECTED);
  EXPECT_TRUE(ListView_SetItemState(h, 1, LVIS_SELECTED, LVIS_SELECTED));  // already selected
  EXPECT_EQ(d.Codes().size(), 1u);
  EXPECT_EQ(ListView_GetItemState(h, 1, LVIS_SELECTED | LVIS_FOCUSED), (unsigned)(LVIS_SELECTED | LVIS_FOCUSED));

  d.notes.clear();
  EXPECT_TRUE(ListView_SetItemState(h, 2, 3 << 16, LVIS_STATEIMAGEMASK));
  EXPECT_TRUE(d.Codes().empty());
  EXPECT_EQ(ListView_GetItemState(h, 2, LVIS_STATEIMAGEMASK), 3u << 16);
  LVITEM it{};
  it.mask = LVIF_STATE;
  it.iItem = 2;
  it.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED;
  ASSERT_TRUE(ListView_GetItem(h, &it));
  EXPECT_EQ(it.state, 3u << 16);
  EXPECT_FALSE(ListView_SetItemState(h, 9, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(ListView_GetItemState(h, 9, ~0u), 0u);
}

TEST(SashListView, TextCopiesAreCutAndTerminated)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT);
  AddColumns(h, 2, 100);
  Insert(h, -1, "hello", 42);
  ListView_SetItemText(h, 0, 1, "second");
  ListView_SetItemText(h, 0, 5, "no such column");
  struct Case
  {
    int sub;
    int size;
    const char* want;
  };
  const Case cases[] = {{0, 64, "hello"}, {0, 4, "hel"}, {0, 1, ""}, {1, 64, "second"}, {2, 64, ""}, {1, 3, "se"}};
  for (const Case& c : cases)
  {
    char buf[64];
    memset(buf, 'X', sizeof buf);
    ListView_GetItemText(h, 0, c.sub, buf, c.size);
    EXPECT_STREQ(buf, c.want) << "sub " << c.sub << " size " << c.size;
  }
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = 0;
  ASSERT_TRUE(ListView_GetItem(h, &it));
  EXPECT_EQ(it.lParam, 42);
  it.iItem = 3;
  EXPECT_FALSE(ListView_GetItem(h, &it));
  // Setting a NULL text clears the cell; the list-box text message then finds none.
  ListView_SetItemText(h, 0, 0, nullptr);
  char buf[16] = "junk";
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 0, (LPARAM)buf), -1);
  EXPECT_STREQ(buf, "");
}

int CompareValues(LPARAM a, LPARAM b, LPARAM dir) { return dir * (int)(a - b); }
int CompareNothing(LPARAM, LPARAM, LPARAM) { return 0; }

TEST(SashListView, SortingIsStableAndKeepsTheSelectedRows)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT);
  const std::pair<const char*, int> rows[] = {{"a", 3}, {"b", 1}, {"c", 2}, {"d", 1}, {"e", 3}};
  for (auto [t, v] : rows) Insert(h, -1, t, v);
  Select(h, {0, 3});
  d.notes.clear();
  ListView_SortItems(h, CompareNothing, 0);
  EXPECT_EQ(Texts(h), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  ListView_SortItems(h, CompareValues, 1);
  EXPECT_EQ(Texts(h), (std::vector<std::string>{"b", "d", "c", "a", "e"}));
  EXPECT_EQ(Selected(h), (std::vector<int>{1, 3}));  // d and a moved, still selected
  ListView_SortItems(h, CompareValues, -1);
  EXPECT_EQ(Texts(h), (std::vector<std::string>{"a", "e", "c", "b", "d"}));
  EXPECT_EQ(Selected(h), (std::vector<int>{0, 4}));
  EXPECT_TRUE(d.Codes().empty());
}

TEST(SashListView, ListBoxMessages)
{
  ListDialog d;
  HWND h = d.Make("SysListView32_LB", 7, LBS_SORT);
  EXPECT_STREQ(SASH_ControlOf(h)->GetSashClass(), "SysListView32_LB");
  for (const char* t : {"pear", "Apple", "fig"}) SendMessage(h, LB_ADDSTRING, 0, (LPARAM)t);
  EXPECT_EQ(Texts(h), (std::vector<std::string>{"Apple", "fig", "pear"}));
  EXPECT_EQ(SendMessage(h, LB_INSERTSTRING, (WPARAM)-1, (LPARAM) "zz"), 3);
  EXPECT_EQ(SendMessage(h, LB_INSERTSTRING, 1, (LPARAM) "b"), 1);
  EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessage(h, LB_GETTEXTLEN, 2, 0), 3);
  EXPECT_EQ(SendMessage(h, LB_GETTEXTLEN, 9, 0), -1);
  char buf[16];
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 0, (LPARAM)buf), 5);
  EXPECT_STREQ(buf, "Apple");
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 0, 0), -1);
  struct Find
  {
    int start;
    const char* key;
    LRESULT want;
  };
  const Find finds[] = {{-1, "APPLE", 0}, {0, "apple", 0}, {3, "b", 1}, {-1, "none", -1}, {-1, nullptr, -1}};
  for (const Find& f : finds)
    EXPECT_EQ(SendMessage(h, LB_FINDSTRINGEXACT, (WPARAM)f.start, (LPARAM)f.key), f.want) << f.start;
  SendMessage(h, LB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 2, 0), 77);
  EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 20, 0), 0);
  SendMessage(h, LB_SETCURSEL, 3, 0);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessage(h, LB_GETSEL, 3, 0), 1);
  SendMessage(h, LB_SETCURSEL, (WPARAM)-1, 0);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), -1);
  SendMessage(h, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 4);
  SendMessage(h, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(d.Codes().empty());
  EXPECT_TRUE(d.Commands().empty());  // code changes are not the user's
}

TEST(SashListView, ExtendedListBoxSelectsSeveral)
{
  ListDialog d;
  HWND single = d.Make("SysListView32_LB", 7, 0);
  HWND multi = d.Make("SysListView32_LB", 8, LBS_EXTENDEDSEL);
  for (HWND h : {single, multi})
  {
    for (const char* t : {"a", "b", "c"}) SendMessage(h, LB_ADDSTRING, 0, (LPARAM)t);
    SendMessage(h, LB_SETSEL, 1, 0);
    SendMessage(h, LB_SETSEL, 1, 2);
  }
  EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 2);
  SendMessage(multi, LB_SETSEL, 0, -1);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 0);
}

TEST(SashListView, ColumnsKeepLogicalIndexesApartFromDisplayOrder)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT);
  const char* titles[] = {"Name", "Size", "Kind"};
  for (int i = 0; i < 3; i++)
  {
    LVCOLUMN col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = const_cast<char*>(titles[i]);
    col.cx = 80 + i;
    col.fmt = i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    ListView_InsertColumn(h, 99, &col);
  }
  EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(h)), 3);
  EXPECT_EQ(ListView_GetColumnWidth(h, 1), 81);
  int order[3] = {2, 0, 1};
  EXPECT_TRUE(ListView_SetColumnOrderArray(h, 3, order));
  int back[3] = {};
  EXPECT_TRUE(ListView_GetColumnOrderArray(h, 3, back));
  EXPECT_EQ(std::vector<int>(back, back + 3), (std::vector<int>{2, 0, 1}));
  EXPECT_FALSE(ListView_GetColumnOrderArray(h, 2, back));
  // Display order starts with "Size": the cell frame of logical column 1 is at x 0.
  Insert(h, -1, "row");
  RECT r;
  ASSERT_TRUE(ListView_GetSubItemRect(h, 0, 1, 0, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 81);
  ASSERT_TRUE(ListView_GetSubItemRect(h, 0, 0, 0, &r));
  EXPECT_EQ(r.left, 81 + 82);
  EXPECT_FALSE(ListView_GetSubItemRect(h, 0, 3, 0, &r));
  EXPECT_TRUE(ListView_GetItemRect(h, 1, &r, 0));  // one past the last row is accepted
  EXPECT_FALSE(ListView_GetItemRect(h, 2, &r, 0));

  ListView_SetColumnWidth(h, 2, 0);
  LVCOLUMN got{};
  char title[8];
  got.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
  got.pszText = title;
  got.cchTextMax = sizeof title;
  ListView_GetColumn(h, 2, &got);
  EXPECT_EQ(got.cx, 0);
  EXPECT_STREQ(title, "Kind");
  EXPECT_EQ(ListView_GetColumnWidth(h, 2), 0);
  ListView_GetColumn(h, 1, &got);
  EXPECT_EQ(got.fmt, LVCFMT_RIGHT);

  HDITEM hd{};
  hd.mask = HDI_FORMAT;
  hd.fmt = HDF_SORTDOWN;
  EXPECT_TRUE(Header_SetItem(h, 0, &hd));
  hd.fmt = 0;
  EXPECT_TRUE(Header_GetItem(h, 0, &hd));
  EXPECT_EQ(hd.fmt, HDF_SORTDOWN);
  EXPECT_FALSE(Header_GetItem(h, 3, &hd));
  EXPECT_EQ(SASH_GetListViewHeaderHeight(h), 24);

  EXPECT_TRUE(ListView_DeleteColumn(h, 0));
  EXPECT_FALSE(ListView_DeleteColumn(h, 5));
  EXPECT_EQ(Header_GetItemCount(h), 2);
  EXPECT_TRUE(ListView_GetColumnOrderArray(h, 2, back));
  EXPECT_EQ(std::vector<int>(back, back + 2), (std::vector<int>{0, 1}));
}

TEST(SashListView, HeaderAndDefaultColumnByStyle)
{
  struct Case
  {
    const char* cls;
    int style;
    int wantColumns;
    int wantHeader;
  };
  const Case cases[] = {
    {"SysListView32", LVS_REPORT, 0, 24},
    {"SysListView32", LVS_REPORT | LVS_NOCOLUMNHEADER, 0, 0},
    {"SysListView32", 0, 1, 0},
    {"SysListView32_LB", LVS_REPORT, 1, 0},
  };
  for (const Case& c : cases)
  {
    ListDialog d;
    HWND h = d.Make(c.cls, 7, c.style);
    EXPECT_EQ(Header_GetItemCount(h), c.wantColumns) << c.cls << " " << c.style;
    EXPECT_EQ(SASH_GetListViewHeaderHeight(h), c.wantHeader) << c.cls << " " << c.style;
    if (c.wantColumns)
    {
      EXPECT_GE(ListView_GetColumnWidth(h, 0), 300);
    }
  }
}

TEST(SashListView, HitTests)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT, 10, 10, 300, 224);  // 200 points of rows
  AddColumns(h, 2, 100);
  for (const char* t : {"a", "b", "c"}) Insert(h, -1, t);
  struct Case
  {
    int x, y;
    int wantItem;
    UINT wantFlags;
    int wantSub;
  };
  const Case cases[] = {
    {5, 5, 0, LVHT_ONITEMLABEL, 0},    {150, 45, 2, LVHT_ONITEMLABEL, 1}, {-1, 5, -1, LVHT_TOLEFT, -1},
    {5, -3, -1, LVHT_ABOVE, 0},        {5, 100, -1, LVHT_NOWHERE, 0},     {5, 400, -1, LVHT_BELOW, 0},
    {250, 5, 0, LVHT_ONITEMLABEL, -1},
  };
  for (const Case& c : cases)
  {
    LVHITTESTINFO info{};
    info.pt = {c.x, c.y};
    EXPECT_EQ(ListView_SubItemHitTest(h, &info), c.wantItem) << c.x << "," << c.y;
    EXPECT_EQ(info.flags, c.wantFlags) << c.x << "," << c.y;
    EXPECT_EQ(info.iSubItem, c.wantSub) << c.x << "," << c.y;
  }
  EXPECT_EQ(ListView_GetTopIndex(h), 0);
  EXPECT_EQ(ListView_GetCountPerPage(h), 10);
}

TEST(SashListView, ScrollingMovesTheTopRow)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT, 10, 10, 300, 224);
  AddColumns(h, 1, 100);
  for (int i = 0; i < 50; i++) Insert(h, -1, "row");
  EXPECT_TRUE(ListView_Scroll(h, 0, 200));
  POINT p;
  EXPECT_TRUE(ListView_GetScroll(h, &p));
  EXPECT_GT(p.y, 0);
  ListView_EnsureVisible(h, 49, false);
  EXPECT_GE(ListView_GetTopIndex(h), 40);
  ListView_EnsureVisible(h, -5, false);
  EXPECT_EQ(ListView_GetTopIndex(h), 0);
  EXPECT_FALSE(ListView_GetScroll(d.Dlg(), &p));
  EXPECT_EQ(p.x, 0);
}

TEST(SashListView, OwnerDataAsksTheOwner)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT | LVS_OWNERDATA);
  ListView_SetItemCount(h, 100);
  int asked = 0, askedText = 0;
  d.reply = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code != LVN_GETDISPINFO) return 0;
    auto* di = (NMLVDISPINFO*)hdr;
    asked++;
    if (di->item.mask & LVIF_TEXT)
    {
      askedText++;
      snprintf(di->item.pszText, (size_t)di->item.cchTextMax, "row %d", di->item.iItem);
    }
    if (di->item.mask & LVIF_PARAM) di->item.lParam = di->item.iItem * 10;
    return 0;
  };
  char buf[32];
  ListView_GetItemText(h, 42, 0, buf, sizeof buf);
  EXPECT_STREQ(buf, "row 42");
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = 7;
  ASSERT_TRUE(ListView_GetItem(h, &it));
  EXPECT_EQ(it.lParam, 70);
  it.iItem = 100;
  EXPECT_FALSE(ListView_GetItem(h, &it));
  EXPECT_EQ(asked, 2);
  // Selection works by index; states other than the selection are not stored.
  EXPECT_TRUE(ListView_SetItemState(h, 99, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_SELECTED), 99);
  EXPECT_FALSE(ListView_SetItemState(h, 100, LVIS_SELECTED, LVIS_SELECTED));
  ListView_SetItemText(h, 0, 0, "refused");
  ListView_SortItems(h, CompareNothing, 0);
  EXPECT_EQ(ListView_GetItemCount(h), 100);
}

// Draws the control into pixels, as the window would.
void DrawOnce(Sash_vQuavermill_listview* lv)
{
  const int w = (int)lv->Frame().w, hgt = (int)lv->Frame().h;
  std::vector<uint32_t> pixels((size_t)w * hgt);
  auto g = platform::Graphics::CreateForPixels(pixels.data(), w, hgt, platform::Graphics::StrideForWidth(w));
  ASSERT_TRUE(g);
  lv->Draw(*g, lv->Bounds());
}

TEST(SashListView, OwnerDataDrawsOnlyTheRowsShown)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT | LVS_OWNERDATA, 10, 10, 300, 224);
  AddColumns(h, 2, 140);
  ListView_SetItemCount(h, 100000);
  std::vector<std::pair<int, int>> asked;  // row, column
  d.reply = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code == LVN_GETDISPINFO)
    {
      auto* di = (NMLVDISPINFO*)hdr;
      EXPECT_EQ(di->item.cchTextMax, 1023);
      EXPECT_EQ(di->item.mask & LVIF_TEXT, (UINT)LVIF_TEXT);
      asked.push_back({di->item.iItem, di->item.iSubItem});
      snprintf(di->item.pszText, 1023, "%d", di->item.iItem);
    }
    return 0;
  };
  auto* lv = SASH_ListViewOf(h);
  const int perPage = ListView_GetCountPerPage(h);
  for (int target : {0, 50000, 99999})
  {
    ListView_EnsureVisible(h, target, false);
    asked.clear();
    DrawOnce(lv);
    const int top = ListView_GetTopIndex(h);
    ASSERT_FALSE(asked.empty());
    // Every request is for a row on screen (a partly shown row at the bottom included).
    for (auto [row, column] : asked)
    {
      EXPECT_GE(row, top);
      EXPECT_LE(row, top + perPage + 1);
      EXPECT_TRUE(column == 0 || column == 1);
    }
    EXPECT_LE((int)asked.size(), 2 * (perPage + 2));
    EXPECT_LE(top, target);
    EXPECT_GE(top + perPage, target);
  }
  EXPECT_GT(ListView_GetTopIndex(h), 80000);
}

TEST(SashListView, ClickNotifiesAfterTheReleaseAndSelects)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT, 0, 0, 300, 224);
  AddColumns(h, 2, 100);
  for (int i = 0; i < 6; i++) Insert(h, -1, "row", 100 + i);
  auto* lv = SASH_ListViewOf(h);
  const double rowY = 24 + 3 * lv->RowHeight() + 5;  // below the header
  d.Mouse(lv, Event::Type::MouseDown, 150, rowY);
  EXPECT_TRUE(d.Codes().empty());
  d.Mouse(lv, Event::Type::MouseUp, 150, rowY);
  ASSERT_EQ(d.Codes(), (std::vector<int>{LVN_ITEMCHANGED, NM_CLICK}));
  EXPECT_EQ(d.notes[0].item, 3);
  EXPECT_EQ(d.notes[1].item, 3);
  EXPECT_EQ(d.notes[1].sub, 1);
  EXPECT_EQ(d.notes[1].lParam, 103);
  EXPECT_EQ(d.notes[1].pt.x, 150);
  EXPECT_EQ(Selected(h), (std::vector<int>{3}));

  // Shift extends from the anchor, Control toggles.
  d.notes.clear();
  const double row5 = 24 + 5 * lv->RowHeight() + 5, row0 = 24 + 5;
  d.Mouse(lv, Event::Type::MouseDown, 20, row5);
  auto send = [&](Event::Type type, double y, unsigned mods, int clicks = 1) {
    Event e;
    e.type = type;
    e.location = lv->ConvertPointToView({20, y}, nullptr);
    e.modifiers = mods;
    e.clickCount = clicks;
    d.top.window->SendEvent(e);
  };
  send(Event::Type::MouseUp, row5, Event::kShift);
  d.notes.clear();
  send(Event::Type::MouseDown, row5, Event::kShift);
  send(Event::Type::MouseUp, row5, Event::kShift);
  EXPECT_EQ(Selected(h), (std::vector<int>{3, 4, 5}));
  send(Event::Type::MouseDown, row0, Event::kCommand);
  send(Event::Type::MouseUp, row0, Event::kCommand);
  EXPECT_EQ(Selected(h), (std::vector<int>{0, 3, 4, 5}));
  // A double click sends the double action's NM_DBLCLK.
  d.notes.clear();
  send(Event::Type::MouseDown, row0, 0, 1);
  send(Event::Type::MouseUp, row0, 0, 1);
  send(Event::Type::MouseDown, row0, 0, 2);
  send(Event::Type::MouseUp, row0, 0, 2);
  EXPECT_EQ(d.CountCode(NM_DBLCLK), 1);
  EXPECT_EQ(Selected(h), (std::vector<int>{0}));
}

TEST(SashListView, FastClickColumnsNotifyAtThePress)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT, 0, 0, 300, 224);
  AddColumns(h, 2, 100);
  for (int i = 0; i < 3; i++) Insert(h, -1, "row");
  SASH_SetListViewFastClickMask(h, 0x2);
  auto* lv = SASH_ListViewOf(h);
  const double y = 24 + lv->RowHeight() + 5;
  d.Mouse(lv, Event::Type::MouseDown, 150, y, 1);
  EXPECT_EQ(d.Codes(), (std::vector<int>{NM_CLICK}));
  d.Mouse(lv, Event::Type::MouseUp, 150, y, 1);
  d.Mouse(lv, Event::Type::MouseDown, 150, y, 2);
  d.Mouse(lv, Event::Type::MouseUp, 150, y, 2);
  EXPECT_EQ(d.Codes(), (std::vector<int>{NM_CLICK, NM_DBLCLK}));
  EXPECT_TRUE(Selected(h).empty());  // the press was the owner's, not the table's
}

TEST(SashListView, DragsBeginAfterFourMoves)
{
  struct Case
  {
    const char* cls;
    std::vector<int> wantCodes;
  };
  const Case cases[] = {
    {"SysListView32", {LVN_ITEMCHANGED, LVN_BEGINDRAG}},
    {"SysListView32_LB", {}},
  };
  for (const Case& c : cases)
  {
    ListDialog d;
    HWND h = d.Make(c.cls, 7, 0, 0, 0, 300, 200);
    for (int i = 0; i < 4; i++) SendMessage(h, LB_ADDSTRING, 0, (LPARAM) "row");
    auto* lv = SASH_ListViewOf(h);
    const double y = lv->RowHeight() * 2 + 5;
    d.Mouse(lv, Event::Type::MouseDown, 20, y);
    for (int i = 0; i < 6; i++) d.Mouse(lv, Event::Type::MouseDragged, 20, y + i);
    d.Mouse(lv, Event::Type::MouseUp, 20, y + 6);
    EXPECT_EQ(d.Codes(), c.wantCodes) << c.cls;
    int moves = 0, ups = 0;
    for (const Note& n : d.notes)
    {
      moves += n.msg == WM_MOUSEMOVE;
      ups += n.msg == WM_LBUTTONUP;
    }
    EXPECT_EQ(moves, 2) << c.cls;
    EXPECT_EQ(ups, 1) << c.cls;
    if (!strcmp(c.cls, "SysListView32"))
    {
      EXPECT_EQ(Selected(h), (std::vector<int>{2}));
    }
  }
}

TEST(SashListView, RightClickSelectsThenAsksForAMenu)
{
  for (LRESULT answer : {0, 1})
  {
    ListDialog d;
    HWND h = d.Make("SysListView32", 7, 0, 0, 0, 300, 200);
    for (int i = 0; i < 4; i++) Insert(h, -1, "row");
    Select(h, {0});
    d.notes.clear();
    d.reply = [answer](NMHDR* hdr) -> LRESULT { return hdr->code == NM_RCLICK ? answer : 0; };
    auto* lv = SASH_ListViewOf(h);
    d.Mouse(lv, Event::Type::RightMouseDown, 20, lv->RowHeight() * 2 + 5);
    d.Mouse(lv, Event::Type::RightMouseUp, 20, lv->RowHeight() * 2 + 5);
    EXPECT_EQ(Selected(h), (std::vector<int>{2}));
    ASSERT_GE(d.notes.size(), 2u);
    EXPECT_EQ(d.notes[1].code, NM_RCLICK);
    EXPECT_EQ(d.notes[1].item, 2);
    const bool menu = d.notes.back().msg == WM_CONTEXTMENU;
    EXPECT_EQ(menu, answer == 0);
    if (menu)
    {
      EXPECT_EQ(d.notes.back().w, (WPARAM)h);
    }
  }
}

TEST(SashListView, KeysMoveTheSelectionAndTypeAheadFinds)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, 0, 0, 0, 300, 100);
  const char* names[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india"};
  for (const char* n : names) Insert(h, -1, n);
  auto* lv = SASH_ListViewOf(h);
  d.top.window->MakeFirstResponder(lv);
  d.Key(125);  // down
  EXPECT_EQ(Selected(h), (std::vector<int>{0}));
  d.Key(125, "", Event::kShift);
  d.Key(125, "", Event::kShift);
  EXPECT_EQ(Selected(h), (std::vector<int>{0, 1, 2}));
  d.Key(121);  // page down: a page is the rows shown less one
  EXPECT_EQ(ListView_GetSelectionMark(h), 2 + ListView_GetCountPerPage(h) - 1);
  d.Key(119);  // end
  EXPECT_EQ(Selected(h), (std::vector<int>{8}));
  EXPECT_GT(ListView_GetTopIndex(h), 0);
  d.Key(115);  // home
  EXPECT_EQ(Selected(h), (std::vector<int>{0}));
  d.Type("go");
  EXPECT_EQ(Selected(h), (std::vector<int>{6}));
  int changes = 0;
  for (const Note& n : d.notes) changes += n.code == LVN_ITEMCHANGED;
  EXPECT_EQ(changes, 7);
}

TEST(SashListView, ColumnClicksUnlessTheStyleSaysNo)
{
  for (int style : {LVS_REPORT, LVS_REPORT | LVS_NOSORTHEADER})
  {
    ListDialog d;
    HWND h = d.Make("SysListView32", 7, style, 0, 0, 300, 200);
    AddColumns(h, 2, 100);
    d.Click(SASH_ListViewOf(h), 150, 10);
    if (style & LVS_NOSORTHEADER)
      EXPECT_TRUE(d.Codes().empty());
    else
    {
      ASSERT_EQ(d.Codes(), (std::vector<int>{LVN_COLUMNCLICK}));
      EXPECT_EQ(d.notes[0].item, -1);
      EXPECT_EQ(d.notes[0].sub, 1);
    }
  }
}

TEST(SashListView, ListBoxUserSelectionIsACommand)
{
  ListDialog d;
  HWND h = d.Make("SysListView32_LB", 7, 0, 0, 0, 300, 200);
  for (int i = 0; i < 3; i++) SendMessage(h, LB_ADDSTRING, 0, (LPARAM) "row");
  auto* lv = SASH_ListViewOf(h);
  d.Click(lv, 20, lv->RowHeight() + 5);
  EXPECT_EQ(d.Commands(), (std::vector<std::pair<int, int>>{{7, LBN_SELCHANGE}}));
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(d.Codes().empty());  // list boxes send no NM_CLICK
}

TEST(SashListView, CustomDrawColoursAndSelectionColours)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 0x12345, 0);
  Insert(h, -1, "a");
  Insert(h, -1, "b");
  auto* lv = SASH_ListViewOf(h);
  Select(h, {1});
  uint64_t seenId = 0;
  d.reply = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code != NM_CUSTOMDRAW) return 0;
    auto* cd = (NMLVCUSTOMDRAW*)hdr;
    seenId = hdr->idFrom;
    EXPECT_EQ(cd->dwDrawStage, (DWORD)CDDS_ITEMPREPAINT);
    if (cd->dwItemSpec == 0) cd->clrText = 0xFF0000;
    return 0;
  };
  EXPECT_EQ(SASH_ListCellColor(lv, 0, 0, false), 0xFF0000);
  EXPECT_EQ(seenId, 0x2345u);  // the low 16 bits of the id
  EXPECT_EQ(SASH_ListCellColor(lv, 1, 0, true), -1);
  int colors[4] = {0x111111, 0x222222, 0x333333, 0x444444};
  ListView_SetSelColors(h, colors, 4);
  EXPECT_EQ(SASH_ListCellColor(lv, 1, 0, true), 0x444444);  // not focused: the second pair
  ListView_SetSelColors(h, colors, 2);
  ListView_SetTextColor(h, 0x00AA00);
  EXPECT_EQ(SASH_ListCellColor(lv, 1, 0, true), 0x00AA00);
}

TEST(SashListView, EveryListAndTreeEntryOfTheTableIsThere)
{
  const char* names[] = {
    "Header_GetItem",
    "Header_GetItemCount",
    "Header_SetItem",
    "ListView_DeleteAllItems",
    "ListView_GetItem",
    "ListView_InsertItem",
    "ListView_SetSelColors",
    "ListView_SortItems",
    "ListView_SubItemHitTest",
    "SASH_GetListViewHeaderHeight",
    "SASH_SetListViewFastClickMask",
    "TreeView_InsertItem",
    "TreeView_SetTextColor",
  };
  for (const char* n : names) EXPECT_NE(SASHAPI_GetFunc(n), nullptr) << n;
  EXPECT_EQ(SASHAPI_GetFunc("ListView_InsertItem"), (void*)&ListView_InsertItem);
}

}  // namespace

namespace {

TEST(SashListView, OwnerDrawnListBoxRowsAreDrawnByTheParent)
{
  ListDialog d;
  HWND h = d.Make("SysListView32_LB", 0x10007, LBS_OWNERDRAWFIXED, 0, 0, 200, 100);
  for (int i = 0; i < 8; i++)
  {
    SendMessage(h, LB_ADDSTRING, 0, (LPARAM) "row");
    SendMessage(h, LB_SETITEMDATA, (WPARAM)i, 1000 + i);
  }
  struct Drawn
  {
    UINT type, id, item;
    HWND control;
    bool hasDC;
    RECT rc;
    ULONG_PTR data;
  };
  std::vector<Drawn> drawn;
  d.rec.answer = [&](HWND hw, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != WM_DRAWITEM) return DefWindowProc(hw, msg, w, l);
    const auto* dis = (DRAWITEMSTRUCT*)l;
    drawn.push_back(
      {dis->CtlType, dis->CtlID, dis->itemID, dis->hwndItem, dis->hDC != nullptr, dis->rcItem, dis->itemData});
    return 1;
  };
  DrawOnce(SASH_ListViewOf(h));
  ASSERT_EQ(drawn.size(), 5u);  // the rows on screen, 100 points of 20
  for (size_t i = 0; i < drawn.size(); i++)
  {
    EXPECT_EQ(drawn[i].type, (UINT)ODT_LISTBOX);
    EXPECT_EQ(drawn[i].id, 0x10007u);
    EXPECT_EQ(drawn[i].item, (UINT)i);
    EXPECT_EQ(drawn[i].control, h);
    EXPECT_TRUE(drawn[i].hasDC);
    EXPECT_EQ(drawn[i].rc.top, (int)i * 20);
    EXPECT_EQ(drawn[i].rc.bottom, (int)i * 20 + 20);
    EXPECT_EQ(drawn[i].data, (ULONG_PTR)(1000 + i));
  }
}

TEST(SashListView, StateImagesShowBeforeTheText)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, 0, 0, 0, 200, 60);
  HIMAGELIST images = ImageList_CreateEx();
  std::vector<uint32_t> px(16 * 16, 0xFFFF0000u);
  HBITMAP bmp = CreateBitmap(16, 16, 1, 32, (const unsigned char*)px.data());
  ASSERT_EQ(ImageList_Add(images, bmp, nullptr), 0);
  ListView_SetImageList(h, images, LVSIL_STATE);
  LVITEM it{};
  it.mask = LVIF_TEXT | LVIF_STATE;
  it.pszText = const_cast<char*>("checked");
  it.state = 1 << 16;
  it.stateMask = LVIS_STATEIMAGEMASK;
  ListView_InsertItem(h, &it);
  auto* lv = SASH_ListViewOf(h);
  EXPECT_EQ(lv->ValueOf(0, 0).image, 1);
  // A press on the image is the owner's: the table does not select, the owner hears NM_CLICK.
  LVHITTESTINFO info{};
  info.pt = {5, 5};
  EXPECT_EQ(ListView_HitTest(h, &info), 0);
  EXPECT_EQ(info.flags, (UINT)LVHT_ONITEMSTATEICON);
  d.Click(lv, 5, 5);
  EXPECT_EQ(d.Codes(), (std::vector<int>{NM_CLICK}));
  EXPECT_TRUE(Selected(h).empty());
  DeleteObject(bmp);
  ListView_SetImageList(h, nullptr, LVSIL_STATE);
  ImageList_Destroy(images);
}

}  // namespace
