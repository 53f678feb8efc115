// List views without a display: the row model through the ListView_ functions and the
// list-box messages (insertion places, selection kept across inserts and deletes, states,
// state images, text copies, sorting, finding) and the exported table's list entries.
// Columns, hit tests, owner data and drawing are in test_listview_view.cpp, the
// notifications of the user's mouse and keys in test_listview_input.cpp.
#include "KIT/sash/sash-listview.h"
#include "KIT/sash/sash-misc.h"
#include "list_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sashtest;

namespace {

// Each case starts with an empty list and checks both the index returned by every insertion and
// the final order. Under a sort style the requested iItem has no effect: the sorted cases ask for
// row 0 each time, yet "c" after "a" and "b" lands at 2.
TEST(SashListView, InsertionPlaces)
{
  struct Case
  {
    int style;
    // Without a sort style, -1 or an index past the end appends: 99 with one row present gives row
    // 1, and the last -1 gives row 4.
    std::vector<std::pair<int, const char*>> inserts;  // iItem, text
    std::vector<int> wantPositions;
    std::vector<std::string> wantOrder;
  };
  // In the last case both sort styles are set and the ascending one wins.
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
    // Positions are collected as the rows go in, since a later insertion can shift an earlier row:
    // "x" is reported at 0 but ends at 2.
    for (auto [at, text] : c.inserts) got.push_back(Insert(h, at, text));
    EXPECT_EQ(got, c.wantPositions) << "style " << c.style;
    EXPECT_EQ(Texts(h), c.wantOrder) << "style " << c.style;
  }
}

// A refused insertion returns 0, which is also the index of a valid first row, so the return value
// alone proves nothing. The row count checked afterwards shows that no row was added.
TEST(SashListView, InsertionRefusals)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT);
  LVITEM it{};
  it.mask = LVIF_TEXT;
  // A new row has to be inserted through column 0; any other subitem is refused.
  it.iSubItem = 1;
  EXPECT_EQ(ListView_InsertItem(h, &it), 0);
  EXPECT_EQ(ListView_InsertItem(h, nullptr), 0);
  EXPECT_EQ(ListView_InsertItem(nullptr, &it), 0);
  EXPECT_EQ(ListView_InsertItem(d.Dlg(), &it), 0);  // not a list view
  EXPECT_EQ(ListView_GetItemCount(h), 0);
  HWND owner = d.Make("SysListView32", 8, LVS_REPORT | LVS_OWNERDATA);
  // With the subitem valid again, the -1 below can only come from the owner-data style, whose rows
  // exist as a count and not as stored items.
  it.iSubItem = 0;
  EXPECT_EQ(ListView_InsertItem(owner, &it), -1);
  ListView_SetItemCount(owner, 5);
  EXPECT_EQ(ListView_GetItemCount(owner), 5);
  ListView_SetItemCount(h, 5);  // stored rows: no effect
  EXPECT_EQ(ListView_GetItemCount(h), 0);
}

// Selection belongs to the row, not to its index. With b and d selected, an insertion at 0 moves
// them from 1 and 3 to 2 and 4, and deleting that row moves them back.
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
  // This deletes b, itself selected, so its selection goes with it and only d remains, now at row
  // 2.
  ListView_DeleteItem(h, 1);
  EXPECT_EQ(Selected(h), (std::vector<int>{2}));
  EXPECT_EQ(Texts(h), (std::vector<std::string>{"a", "c", "d", "e"}));
  EXPECT_EQ(ListView_GetSelectedCount(h), 1);
  EXPECT_TRUE(d.Codes().empty());  // inserting and deleting never notify
  ListView_DeleteAllItems(h);
  EXPECT_EQ(ListView_GetItemCount(h), 0);
  EXPECT_EQ(ListView_GetSelectedCount(h), 0);
  // Emptying the list must also reset the selection mark, or it would point at a row that is gone.
  EXPECT_EQ(ListView_GetSelectionMark(h), -1);
}

// Row -1 addresses all rows at once. A single-selection list keeps what it had but still returns
// TRUE; a multiple-selection list selects everything.
TEST(SashListView, SetItemStateOnAllRows)
{
  struct Case
  {
    int style;
    std::vector<int> preselected;
    std::vector<int> wantSelected;
    // Only rows whose state really changes are notified: with 1 and 2 already selected, just 0 and
    // 3 are reported.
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
    // Drops the notes from the preselection above, so that only the call on all rows is counted.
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
  // Setting a state the row already has succeeds without a second notification, so the count stays
  // at one.
  EXPECT_TRUE(ListView_SetItemState(h, 1, LVIS_SELECTED, LVIS_SELECTED));  // already selected
  EXPECT_EQ(d.Codes().size(), 1u);
  // Only the selected bit was set, but selecting the row through this call gives it the focus as
  // well.
  EXPECT_EQ(ListView_GetItemState(h, 1, LVIS_SELECTED | LVIS_FOCUSED), (unsigned)(LVIS_SELECTED | LVIS_FOCUSED));

  d.notes.clear();
  // The state image index is kept in the bits from 16 up, so 3 << 16 stands for image 3.
  EXPECT_TRUE(ListView_SetItemState(h, 2, 3 << 16, LVIS_STATEIMAGEMASK));
  EXPECT_TRUE(d.Codes().empty());
  EXPECT_EQ(ListView_GetItemState(h, 2, LVIS_STATEIMAGEMASK), 3u << 16);
  LVITEM it{};
  it.mask = LVIF_STATE;
  it.iItem = 2;
  // The mask also asks for the selected bit; row 2 is not selected, so only the image bits come
  // back.
  it.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED;
  ASSERT_TRUE(ListView_GetItem(h, &it));
  EXPECT_EQ(it.state, 3u << 16);
  EXPECT_FALSE(ListView_SetItemState(h, 9, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(ListView_GetItemState(h, 9, ~0u), 0u);
}

// The size counts the terminator: 4 bytes hold "hel", and 1 byte holds just the empty string. A
// column that does not exist reads as empty, and writing to one leaves the others as they were.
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
    // Filled with a non-zero byte so that a copy without its terminator would fail the comparison.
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

// Compares the rows' lParam values. A dir of -1 flips the sign but leaves a tie at 0, so equal
// rows keep their relative order in both directions.
int CompareValues(LPARAM a, LPARAM b, LPARAM dir) { return dir * (int)(a - b); }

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
  // This sort starts from b, d, c, a, e, so the ties a, e and b, d come out in that order and not
  // reversed.
  ListView_SortItems(h, CompareValues, -1);
  EXPECT_EQ(Texts(h), (std::vector<std::string>{"a", "e", "c", "b", "d"}));
  EXPECT_EQ(Selected(h), (std::vector<int>{0, 4}));
  EXPECT_TRUE(d.Codes().empty());
}

// The sort style governs LB_ADDSTRING only. LB_INSERTSTRING puts the text where it is told, with
// -1 meaning the end, which gives Apple, b, fig, pear, zz for the checks that follow.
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
  // The search ignores case, begins at the row after start and wraps round. From 0 it reaches
  // "Apple" last, back at row 0; from 3 it passes row 4 and the top before finding "b" at 1.
  const Find finds[] = {{-1, "APPLE", 0}, {0, "apple", 0}, {3, "b", 1}, {-1, "none", -1}, {-1, nullptr, -1}};
  for (const Find& f : finds)
    EXPECT_EQ(SendMessage(h, LB_FINDSTRINGEXACT, (WPARAM)f.start, (LPARAM)f.key), f.want) << f.start;
  SendMessage(h, LB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 2, 0), 77);
  // A missing row yields 0, the same as a row whose data is 0, unlike the text messages, which
  // return -1.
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

// LB_SETSEL takes the on or off flag in wParam and the row in lParam. Without the extended style
// the selected count stays at one after two rows are set.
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
  // Row -1 applies the flag to every row, so a flag of 0 clears the whole selection.
  SendMessage(multi, LB_SETSEL, 0, -1);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 0);
}

}  // namespace
