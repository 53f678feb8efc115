// List views without a display: columns and their display order, the header, hit tests,
// scrolling, owner data with its display requests, and drawing (only the rows shown,
// custom-draw and selection colours, owner-drawn list-box rows, state images).
#include "KIT/sash/sash-listview.h"
#include "list_fixture.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

using namespace sashtest;

namespace {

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
    // Index 99 is past the end, so the column is appended and the titles keep the logical order 0,
    // 1, 2. The widths 80, 81 and 82 differ so that a cell's position tells which columns stand to
    // its left.
    ListView_InsertColumn(h, 99, &col);
  }
  EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(h)), 3);
  EXPECT_EQ(ListView_GetColumnWidth(h, 1), 81);
  // The array is indexed by logical column and holds display positions: Name goes to position 2,
  // Size to 0 and Kind to 1. From the left the columns read Size, Kind, Name, so the cell of Name
  // starts at 81 + 82 = 163.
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
  // Clearing the field makes sure that the value checked next was written by the list and is not
  // left over from the call before.
  hd.fmt = 0;
  EXPECT_TRUE(Header_GetItem(h, 0, &hd));
  EXPECT_EQ(hd.fmt, HDF_SORTDOWN);
  EXPECT_FALSE(Header_GetItem(h, 3, &hd));
  EXPECT_EQ(SASH_GetListViewHeaderHeight(h), 24);

  EXPECT_TRUE(ListView_DeleteColumn(h, 0));
  EXPECT_FALSE(ListView_DeleteColumn(h, 5));
  EXPECT_EQ(Header_GetItemCount(h), 2);
  // With Name gone the logical indexes move down by one: Size is now column 0 at position 0 and
  // Kind is column 1 at position 1.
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
    // A plain list and a list box bring their own column 0, at least 300 points wide; the two
    // report list views start with no column to measure.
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
  // Points are measured from the top of the rows, not of the header, so y 5 is in row 0 and y -3
  // is above. With 20-point rows, y 45 is row 2; y 100 is past the three rows (60 points) but
  // within the 200 shown, so nowhere; y 400 is below. x 250 is right of both columns, which still
  // hits row 0 but gives sub-item -1.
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
  // Ten of the 50 rows fit, so the last one is in view once the top row is 40.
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
    // The mask says which fields this request wants, and the text goes into the buffer that came
    // with it, within cchTextMax.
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
  // One request was for the text and one for the parameter. Row 100 is past the end and was
  // refused without asking the owner.
  EXPECT_EQ(asked, 2);
  // Selection works by index; states other than the selection are not stored.
  EXPECT_TRUE(ListView_SetItemState(h, 99, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_SELECTED), 99);
  EXPECT_FALSE(ListView_SetItemState(h, 100, LVIS_SELECTED, LVIS_SELECTED));
  ListView_SetItemText(h, 0, 0, "refused");
  ListView_SortItems(h, CompareNothing, 0);
  EXPECT_EQ(ListView_GetItemCount(h), 100);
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
    // Scrolling may itself ask for rows, so the record is emptied here and holds the requests made
    // by the drawing alone.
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
    // Ten whole rows fit in the 200 points under the header, so the limit is 2 columns times 12
    // rows, 24 requests, out of 100,000 rows.
    EXPECT_LE((int)asked.size(), 2 * (perPage + 2));
    EXPECT_LE(top, target);
    EXPECT_GE(top + perPage, target);
  }
  EXPECT_GT(ListView_GetTopIndex(h), 80000);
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
    // Row 0 gets a colour from the owner. Row 1 is left as it came, which reads as -1 below: no
    // colour of its own.
    if (cd->dwItemSpec == 0) cd->clrText = 0xFF0000;
    return 0;
  };
  EXPECT_EQ(SASH_ListCellColor(lv, 0, 0, false), 0xFF0000);
  EXPECT_EQ(seenId, 0x2345u);  // the low 16 bits of the id
  EXPECT_EQ(SASH_ListCellColor(lv, 1, 0, true), -1);
  int colors[4] = {0x111111, 0x222222, 0x333333, 0x444444};
  ListView_SetSelColors(h, colors, 4);
  EXPECT_EQ(SASH_ListCellColor(lv, 1, 0, true), 0x444444);  // not focused: the second pair
  // Passing two colours drops the pair for a list without focus, so the selected row falls back to
  // the list's text colour.
  ListView_SetSelColors(h, colors, 2);
  ListView_SetTextColor(h, 0x00AA00);
  EXPECT_EQ(SASH_ListCellColor(lv, 1, 0, true), 0x00AA00);
}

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
    // The fields are copied because the checks run after DrawOnce, when the message and its
    // structure are over; the device context is kept just as a yes or no.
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
  // The state-image number is stored from bit 16 up and counts from 1, so 1 << 16 names the
  // picture at index 0 of the image list.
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
  // The list view lives until d goes out of scope, so it lets go of the images before they are
  // destroyed.
  ListView_SetImageList(h, nullptr, LVSIL_STATE);
  ImageList_Destroy(images);
}

}  // namespace
