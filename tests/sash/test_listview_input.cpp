// List views without a display: the notifications that the user's mouse and keys produce
// (clicks, fast-click columns, drags, right clicks, keys and type-ahead, column clicks,
// list-box selection).
#include "KIT/sash/sash-listview.h"
#include "list_fixture.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

using namespace sashtest;
using platform::Event;

namespace {

// Sends synthetic mouse and key events to list views and compares the notifications heard by the
// parent with the selection that results. A test makes a control inside a ListDialog, fills it and
// feeds it events through d. What the parent hears piles up in d.notes, and Codes gives the
// notification codes from it in order. The record keeps growing, so a test clears it before a step
// whose notes it wants to see alone.
TEST(SashListView, ClickNotifiesAfterTheReleaseAndSelects)
{
  ListDialog d;
  HWND h = d.Make("SysListView32", 7, LVS_REPORT, 0, 0, 300, 224);
  AddColumns(h, 2, 100);
  for (int i = 0; i < 6; i++) Insert(h, -1, "row", 100 + i);
  auto* lv = SASH_ListViewOf(h);
  // Rows start below the 24-point header, so this is 5 points into row 3. At x 150 the point lies
  // in the second 100-point column, hence sub-item 1, and row 3 was inserted with the parameter
  // 100 + 3 = 103.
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
  // This press has no modifier and its release has Shift, yet the range below still starts at row
  // 3: the plain press by itself has not moved the anchor.
  d.Mouse(lv, Event::Type::MouseDown, 20, row5);
  auto send = [&](Event::Type type, double y, unsigned mods, int clicks = 1) {
    Event e;
    e.type = type;
    // The event goes in through the window, not the view, so the point is first converted out of
    // the list's own coordinates.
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
  // The pair with click count 1 reduces the four selected rows to row 0; the pair with count 2
  // yields the one NM_DBLCLK.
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
  // The mask has one bit per column, so 0x2 marks column 1, where x 150 falls.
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
    // Four of the six moves are used up before the drag starts and the other two reach the owner
    // as WM_MOUSEMOVE, hence 6 - 4 = 2 below. The list box forwards the same two but sends no
    // LVN_BEGINDRAG.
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
    // A reply of 0 to NM_RCLICK leaves the click unhandled and WM_CONTEXTMENU follows; a reply of
    // 1 holds the menu back.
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
  // The six keys Down, Shift+Down twice, Page Down, End and Home each change the selection once.
  // Typing "go" adds one more: "g" already finds "golf", and "o" stays on the same row, so it
  // reports nothing.
  EXPECT_EQ(changes, 7);
}

TEST(SashListView, ColumnClicksUnlessTheStyleSaysNo)
{
  for (int style : {LVS_REPORT, LVS_REPORT | LVS_NOSORTHEADER})
  {
    ListDialog d;
    HWND h = d.Make("SysListView32", 7, style, 0, 0, 300, 200);
    AddColumns(h, 2, 100);
    // The point is inside the 24-point header, over column 1.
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

}  // namespace
