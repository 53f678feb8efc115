// Reordering a list view's columns by dragging their headers, through the window's events:
// a drag moves the column live to where the pointer crossed its neighbours' middles and
// sends no column click; a press that does not move clicks at the release; without the
// header drag-and-drop style a press clicks at once and nothing moves.
#include "list_fixture.h"

#include <gtest/gtest.h>

using namespace sashtest;
using platform::Event;

namespace {

TEST(SashListViewHeader, DraggingAHeaderReordersTheColumns)
{
  struct Case
  {
    const char* name;
    bool reorder;
    double pressX, dragX;
    std::vector<int> order;  // display position of each logical column afterwards
    int clicked;  // the column clicked, -1 none
  };
  // Name 0-130, Size 130-190, Kind 190-270.
  const Case cases[] = {
    {"Kind dragged onto Name's left half goes first", true, 230, 20, {1, 2, 0}, -1},
    {"Name dragged past Size's middle goes second", true, 60, 175, {1, 0, 2}, -1},
    {"Name dragged short of Size's middle stays", true, 60, 150, {0, 1, 2}, -1},
    {"a press that hardly moves is a click", true, 60, 62, {0, 1, 2}, 0},
    {"without the style a drag only clicks", false, 230, 20, {0, 1, 2}, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ListDialog d;
    HWND list = d.Make("SysListView32", 10, LVS_REPORT);
    const std::pair<const char*, int> cols[] = {{"Name", 130}, {"Size", 60}, {"Kind", 80}};
    for (int i = 0; i < 3; i++)
    {
      LVCOLUMN col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = const_cast<char*>(cols[i].first);
      col.cx = cols[i].second;
      ListView_InsertColumn(list, i, &col);
    }
    if (c.reorder) ListView_SetExtendedListViewStyleEx(list, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    auto* lv = SASH_ListViewOf(list);
    const double y = lv->HeaderHeight() / 2;
    d.Mouse(lv, Event::Type::MouseDown, c.pressX, y);
    // Several drag events on the way: the move holds while the pointer stays.
    for (int k = 1; k <= 4; k++) d.Mouse(lv, Event::Type::MouseDragged, c.pressX + (c.dragX - c.pressX) * k / 4, y);
    d.Mouse(lv, Event::Type::MouseDragged, c.dragX, y);
    d.Mouse(lv, Event::Type::MouseUp, c.dragX, y);
    std::vector<int> order(3);
    ASSERT_TRUE(ListView_GetColumnOrderArray(list, 3, order.data()));
    EXPECT_EQ(order, c.order);
    const int clicks = d.CountCode(LVN_COLUMNCLICK);
    EXPECT_EQ(clicks, c.clicked >= 0 ? 1 : 0);
    if (clicks == 1)
    {
      EXPECT_EQ(d.notes.back().code, LVN_COLUMNCLICK);
      EXPECT_EQ(d.notes.back().sub, c.clicked);
    }
    // Cells stay with their logical columns: the header under x names the moved column.
    LVHITTESTINFO hit{};
    hit.pt = {5, 5};
    ListView_SubItemHitTest(list, &hit);
    EXPECT_EQ(hit.iSubItem, (int)(std::find(order.begin(), order.end(), 0) - order.begin()));
  }
}

}  // namespace
