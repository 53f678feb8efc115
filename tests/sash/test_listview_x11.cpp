// List and tree views in a real window under the X server: the window as the server shows
// it against a golden picture (a report list with a header, a list box and a tree), real
// input through XTEST (clicks with Shift and Control, double clicks, arrow keys, Page Down,
// type-ahead, a column-header click, the tree's expander and keys) with the notifications
// and selection it produces, and an owner-data list of 100,000 rows scrolled by keys and
// the wheel whose display requests never name a row that is not on screen; labels edited in
// place in the desktop's field editor (F2, typing, Return, Escape, a click elsewhere).
// Skipped without a display.
#include "KIT/sash/sash-dlg-tmpl.h"
#include "KIT/sash/sash-labeledit.h"
#include "KIT/sash/sash-listview.h"
#include "KIT/sash/sash-treeview.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "list_fixture.h"
#include "platform/FieldEditor.h"
#include "platform/Window.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace sashtest;

namespace {

// Runs lists and trees in a real window and drives them with xdotool commands. RealDialog hosts
// the controls, Show brings the window up with the keyboard focus, and Proc, the dialog's
// procedure, records what the controls report in g_seen or, for finished label edits, in
// g_labelEnds. Input passes through the X server, so its effects come some time after the command,
// and tests wait for a condition with WaitFor before they check anything that depends on it. The
// records are globals that the RealDialog constructor resets, so a test uses one dialog at a time.
struct Seen
{
  int code;
  int item;
  int sub;
  HTREEITEM hItem;
};
std::vector<Seen> g_seen;
// Hears a WM_NOTIFY before Proc filters or records it, but has no say in the reply.
std::function<void(NMHDR*)> g_onNotify;
// The texts of the label edits that ended (none: cancelled); the owner takes every text.
std::vector<std::optional<std::string>> g_labelEnds;

// Lists and trees send different structures, so the code decides the cast. A null text becomes
// nullopt, which keeps a cancelled edit apart from one that ended with an empty label. The reply 1
// accepts the new text, and the label checks after an edit depend on it.
LRESULT LabelEdited(NMHDR* hdr)
{
  const char* text =
    hdr->code == LVN_ENDLABELEDIT ? ((NMLVDISPINFO*)hdr)->item.pszText : ((NMTVDISPINFO*)hdr)->item.pszText;
  g_labelEnds.push_back(text ? std::optional<std::string>(text) : std::nullopt);
  return 1;
}

LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  if (msg == WM_NOTIFY)
  {
    auto* hdr = (NMHDR*)l;
    if (g_onNotify) g_onNotify(hdr);
    if (hdr->code == LVN_ENDLABELEDIT || hdr->code == TVN_ENDLABELEDIT) return LabelEdited(hdr);
    if (hdr->code == LVN_BEGINLABELEDIT || hdr->code == TVN_BEGINLABELEDIT) return 0;
    // These two come from drawing and would bury the user's notifications: the tests read
    // g_seen.back() as the last thing the input caused.
    if (hdr->code == NM_CUSTOMDRAW || hdr->code == LVN_GETDISPINFO) return 0;
    Seen s{hdr->code, 0, 0, nullptr};
    if (SASH_TreeViewOf(hdr->hwndFrom))
    {
      // For a click or right click in a tree the header is not read as an NMTREEVIEW, and hItem
      // stays null.
      if (hdr->code != NM_CLICK && hdr->code != NM_RCLICK) s.hItem = ((NMTREEVIEW*)hdr)->itemNew.hItem;
    }
    else
    {
      s.item = ((NMLISTVIEW*)hdr)->iItem;
      s.sub = ((NMLISTVIEW*)hdr)->iSubItem;
    }
    g_seen.push_back(s);
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// Counts from the creation of the current dialog, not from the last step, so the expected numbers
// within a test add up.
int Count(int code)
{
  int n = 0;
  for (const Seen& s : g_seen) n += s.code == code;
  return n;
}

// A dialog in a real window; controls come from the control factory in top-down points.
struct RealDialog
{
  platform::Ref<Sash_vQuavermill_hwnd> dlg;
  HWND win = nullptr;
  platform::Window* w = nullptr;
  // Empty until Show has run, and At builds its arguments from it, so points for xdotool can be
  // worked out only after Show.
  std::string xid;

  RealDialog(int width, int height)
  {
    g_seen.clear();
    g_labelEnds.clear();
    // A handler has to be installed after the dialog is constructed, or it is lost here.
    g_onNotify = nullptr;
    dlg = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, Proc, 0);
    SetWindowPos(H(dlg), nullptr, 100, 200, width, height, 0);
    win = SASH_CreateModelessFrameForWindow(H(dlg), nullptr, 0);
    w = SASH_WindowOf(win);
  }
  ~RealDialog()
  {
    // Locals that a test declares after its dialog are already gone here, while DestroyWindow may
    // still send notifications through Proc. A handler that refers to them has to go first.
    g_onNotify = nullptr;
    DestroyWindow(win);
  }
  HWND Make(const char* cls, int id, int style, int x, int y, int width, int height)
  {
    // The factory's current parameters are shared state: they name this dialog as the parent for
    // one control and are then set back to no parent, so that a control made later does not land
    // here by accident.
    SASH_MakeSetCurParms(1, -1, 0, 0, H(dlg), false, false);
    HWND made = SASH_MakeControl("", id, cls, style, x, y, width, height, 0);
    SASH_MakeSetCurParms(1, 1, 0, 0, nullptr, false, false);
    return made;
  }
  bool Show()
  {
    ShowWindow(H(dlg), SW_SHOW);
    // Waits for the first picture, then takes the native id and sets the focus through the server,
    // so that xdotool's keys reach this window. The result is false if no picture came or the
    // focus command failed.
    if (!qmtest::WaitFor([&] { return w->PresentCount() > 0; })) return false;
    xid = std::to_string(w->NativeId());
    return qmtest::XTest("windowfocus --sync " + xid);
  }
  // A point of a control as xdotool's window-relative arguments.
  std::string At(HWND control, double x, double y) const
  {
    // Goes from the control's coordinates to the dialog's and cuts off fractions. The leading
    // space in the result lets it follow another xdotool command, as in "keydown shift" + At(...).
    const platform::Point p = SASH_ViewOf(control)->ConvertPointToView({x, y}, dlg.get());
    return " mousemove --window " + xid + " " + std::to_string((int)p.x) + " " + std::to_string((int)p.y);
  }
};

void AddColumn(HWND h, int index, const char* title, int width, int fmt = LVCFMT_LEFT)
{
  LVCOLUMN col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  col.pszText = const_cast<char*>(title);
  col.cx = width;
  col.fmt = fmt;
  ListView_InsertColumn(h, index, &col);
}

void AddRow(HWND h, const char* name, const char* size, const char* kind)
{
  LVITEM it{};
  it.mask = LVIF_TEXT;
  // The row count is the index just past the last row, so the row is appended. The other two texts
  // need the index that the insert returns and therefore follow it.
  it.iItem = ListView_GetItemCount(h);
  it.pszText = const_cast<char*>(name);
  const int row = ListView_InsertItem(h, &it);
  ListView_SetItemText(h, row, 1, size);
  ListView_SetItemText(h, row, 2, kind);
}

HTREEITEM AddItem(HWND h, HTREEITEM parent, const char* text, bool children = false)
{
  TVINSERTSTRUCT ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  ins.item.pszText = const_cast<char*>(text);
  // The flag marks an item as a parent whether or not children are added: "Programs" is given it
  // with nothing beneath.
  ins.item.cChildren = children ? 1 : 0;
  return TreeView_InsertItem(h, &ins);
}

// Tests depend on this order: type-ahead for "ri" must end on "Riser", row 10, and the label edits
// start from "Bass walk", row 1.
const char* kPrograms[][3] = {
  {"Acid line", "2 KB", "Program"}, {"Bass walk", "2 KB", "Program"}, {"Chords", "3 KB", "Program"},
  {"Drone", "1 KB", "Program"},     {"Factory", "98 KB", "Bank"},     {"Gate study", "2 KB", "Program"},
  {"Hats", "2 KB", "Program"},      {"Lead hook", "2 KB", "Program"}, {"Ostinato", "2 KB", "Program"},
  {"Pulse", "2 KB", "Program"},     {"Riser", "4 KB", "Program"},     {"Sequence 12", "2 KB", "Program"},
};

void FillPrograms(HWND list)
{
  AddColumn(list, 0, "Name", 130);
  AddColumn(list, 1, "Size", 60, LVCFMT_RIGHT);
  AddColumn(list, 2, "Kind", 80);
  for (const auto& p : kPrograms) AddRow(list, p[0], p[1], p[2]);
}

TEST(SashListViewX11, ReportListBoxAndTreeAsShown)
{
  QM_REQUIRE_DISPLAY();
  RealDialog d(660, 220);
  HWND list = d.Make("SysListView32", 10, LVS_REPORT, 10, 10, 300, 200);
  FillPrograms(list);
  HDITEM hd{};
  hd.mask = HDI_FORMAT;
  hd.fmt = HDF_SORTUP;
  Header_SetItem(list, 0, &hd);
  ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
  HWND box = d.Make("SysListView32_LB", 11, 0, 320, 10, 150, 200);
  for (const char* t : {"44100 Hz", "48000 Hz", "88200 Hz", "96000 Hz"}) SendMessage(box, LB_ADDSTRING, 0, (LPARAM)t);
  SendMessage(box, LB_SETCURSEL, 1, 0);
  HWND tree = d.Make("SysTreeView32", 12, 0, 480, 10, 170, 200);
  HTREEITEM banks = AddItem(tree, nullptr, "Banks", true);
  AddItem(tree, banks, "Factory");
  HTREEITEM user = AddItem(tree, banks, "User", true);
  AddItem(tree, user, "Live set");
  AddItem(tree, nullptr, "Programs", true);
  TreeView_Expand(tree, banks, TVE_EXPAND);
  TreeView_Expand(tree, user, TVE_EXPAND);
  TreeView_SelectItem(tree, user);
  ASSERT_TRUE(d.Show());
  d.w->MakeFirstResponder(SASH_ViewOf(list));
  d.w->Display();
  d.w->FlushWindow();
  // The picture has to show the list with the focus it was just given, so the test waits for a
  // present beyond this count before it reads the window.
  const int presents = d.w->PresentCount();
  ASSERT_TRUE(qmtest::WaitFor([&] { return d.w->PresentCount() > presents; }));
  platform::Ref<platform::Image> shot;
  // The grab is repeated until it yields an image of the dialog's full width, 660.
  ASSERT_TRUE(qmtest::WaitFor([&] {
    shot = qmtest::GrabXWindow(d.w->NativeId());
    return shot && shot->PixelWidth() == 660;
  }));
  EXPECT_TRUE(qmtest::MatchesGolden(*shot, "sash", "list_views", 16, 400));
}

TEST(SashListViewX11, RealInputSelectsAndNotifies)
{
  QM_REQUIRE_DISPLAY();
  RealDialog d(340, 240);
  HWND list = d.Make("SysListView32", 10, LVS_REPORT, 10, 10, 320, 150);
  FillPrograms(list);
  ASSERT_TRUE(d.Show());
  auto* lv = SASH_ListViewOf(list);
  const double header = lv->HeaderHeight(), rowH = lv->RowHeight();
  // The default x 150 falls in the Size column, which spans 130 to 190, so a click there reports
  // sub-item 1.
  auto rowAt = [&](int row, double x = 150) { return d.At(list, x, header + row * rowH + rowH / 2); };

  // A plain click on row 3, column 1: the selection, then NM_CLICK after the release.
  ASSERT_TRUE(qmtest::XTest(rowAt(3) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Count(NM_CLICK) == 1; }));
  EXPECT_EQ(Selected(list), (std::vector<int>{3}));
  EXPECT_EQ(g_seen.back().item, 3);
  EXPECT_EQ(g_seen.back().sub, 1);
  EXPECT_EQ(Count(LVN_ITEMCHANGED), 1);

  // Shift extends from the last click, Control adds one row.
  ASSERT_TRUE(qmtest::XTest("keydown shift" + rowAt(5) + " click 1 keyup shift"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Selected(list) == std::vector<int>{3, 4, 5}; }));
  ASSERT_TRUE(qmtest::XTest("keydown ctrl" + rowAt(0) + " click 1 keyup ctrl"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Selected(list) == std::vector<int>{0, 3, 4, 5}; }));

  // A double click.
  ASSERT_TRUE(qmtest::XTest(rowAt(1) + " click --repeat 2 --delay 40 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Count(NM_DBLCLK) == 1; }));
  EXPECT_EQ(Selected(list), (std::vector<int>{1}));

  // Keys: arrows, Shift+Down, Page Down, type-ahead.
  ASSERT_TRUE(qmtest::XTest("key --delay 30 Down"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Selected(list) == std::vector<int>{2}; }));
  ASSERT_TRUE(qmtest::XTest("key --delay 30 shift+Down"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Selected(list) == std::vector<int>{2, 3}; }));
  // Page Down moves one row less than a page shows. It starts from row 3, the end of the range
  // just extended, and leaves a single row selected.
  const int page = ListView_GetCountPerPage(list) - 1;
  ASSERT_TRUE(qmtest::XTest("key --delay 30 Next"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Selected(list) == std::vector<int>{3 + page}; }));
  EXPECT_GT(ListView_GetTopIndex(list), 0);
  ASSERT_TRUE(qmtest::XTest("type --delay 30 ri"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Selected(list) == std::vector<int>{10}; }));

  // A click on the "Kind" column's header.
  ASSERT_TRUE(qmtest::XTest(d.At(list, 230, header / 2) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Count(LVN_COLUMNCLICK) == 1; }));
  EXPECT_EQ(g_seen.back().sub, 2);
  EXPECT_EQ(Selected(list), (std::vector<int>{10}));
}

TEST(SashListViewX11, TreeExpandsAndSelectsByRealInput)
{
  QM_REQUIRE_DISPLAY();
  RealDialog d(240, 200);
  HWND tree = d.Make("SysTreeView32", 12, 0, 10, 10, 220, 180);
  HTREEITEM banks = AddItem(tree, nullptr, "Banks", true);
  AddItem(tree, banks, "Factory");
  HTREEITEM user = AddItem(tree, banks, "User");
  AddItem(tree, nullptr, "Programs", true);
  ASSERT_TRUE(d.Show());
  auto* tv = SASH_TreeViewOf(tree);
  const platform::Rect ex = tv->ExpanderRect(0);
  ASSERT_TRUE(qmtest::XTest(d.At(tree, ex.x + ex.w / 2, ex.y + ex.h / 2) + " click 1"));
  // Opening "Banks" adds "Factory" and "User" to the two top-level rows. The click on the expander
  // is still reported as NM_CLICK.
  ASSERT_TRUE(qmtest::WaitFor([&] { return tv->RowCount() == 4; }));
  EXPECT_EQ(Count(TVN_ITEMEXPANDING), 1);
  EXPECT_EQ(Count(NM_CLICK), 1);
  ASSERT_TRUE(qmtest::XTest(d.At(tree, 100, 2 * tv->RowHeight() + 5) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return TreeView_GetSelection(tree) == user; }));
  EXPECT_EQ(g_seen.back().code, TVN_SELCHANGED);
  EXPECT_EQ(g_seen.back().hItem, user);
  // On "User", which has no children, Left goes up to the parent. On the open parent the next Left
  // closes it, which takes the rows from 4 back to 2 and sends the second TVN_ITEMEXPANDING.
  ASSERT_TRUE(qmtest::XTest("key --delay 30 Left"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return TreeView_GetSelection(tree) == banks; }));
  ASSERT_TRUE(qmtest::XTest("key --delay 30 Left"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return tv->RowCount() == 2; }));
  EXPECT_EQ(Count(TVN_ITEMEXPANDING), 2);
  // With "Banks" closed, the next row down is its sibling "Programs".
  ASSERT_TRUE(qmtest::XTest("key --delay 30 Down"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return TreeView_GetSelection(tree) == TreeView_GetNextSibling(tree, banks); }));
  ASSERT_TRUE(qmtest::XTest(d.At(tree, 100, 5) + " click --repeat 2 --delay 40 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Count(NM_DBLCLK) == 1; }));
}

TEST(SashListViewX11, OwnerDataScrollsWithoutAskingForHiddenRows)
{
  QM_REQUIRE_DISPLAY();
  RealDialog d(340, 260);
  HWND list = d.Make("SysListView32", 10, LVS_REPORT | LVS_OWNERDATA, 10, 10, 320, 240);
  AddColumn(list, 0, "Step", 120);
  AddColumn(list, 1, "Value", 120);
  ListView_SetItemCount(list, 100000);
  long requests = 0, outside = 0;
  g_onNotify = [&](NMHDR* hdr) {
    if (hdr->code != LVN_GETDISPINFO) return;
    auto* di = (NMLVDISPINFO*)hdr;
    requests++;
    // The top row is read at the moment of the request, because the steps below keep moving the
    // list. The extra row in the limit allows for one partly shown at the bottom.
    const int top = ListView_GetTopIndex(list);
    if (di->item.iItem < top || di->item.iItem > top + ListView_GetCountPerPage(list) + 1) outside++;
    snprintf(di->item.pszText, (size_t)di->item.cchTextMax, "%d.%d", di->item.iItem, di->item.iSubItem);
  };
  ASSERT_TRUE(d.Show());
  auto* lv = SASH_ListViewOf(list);
  ASSERT_TRUE(qmtest::XTest(d.At(list, 60, lv->HeaderHeight() + 5) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return ListView_GetSelectionMark(list) == 0; }));
  // Each step moves the list; wait until the moved rows are on screen.
  const char* steps[] = {"key Next", "key Next", "click 5", "click 5", "key End", "key Prior", "key Home"};
  for (const char* step : steps)
  {
    // Both counters are read before the input is sent. Read afterwards, they might already include
    // the new picture, and the wait would run out.
    const long before = requests;
    const int presents = d.w->PresentCount();
    ASSERT_TRUE(qmtest::XTest(step));
    ASSERT_TRUE(qmtest::WaitFor([&] { return d.w->PresentCount() > presents && requests > before; })) << step;
  }
  EXPECT_EQ(ListView_GetSelectionMark(list), 0);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(requests, 0);
  // Far fewer requests than rows: only the screens shown were asked for.
  EXPECT_LT(requests, 2000);
}

// The field's text while a list or tree label is edited, or nothing.
std::optional<std::string> EditedText(HWND field)
{
  auto* v = dynamic_cast<SashControl*>(SASH_ViewOf(field));
  if (!v || !platform::FieldEditor::IsEditing(v)) return std::nullopt;
  return v->GetSashText();
}

TEST(SashListViewX11, LabelsEditedInPlaceByRealInput)
{
  QM_REQUIRE_DISPLAY();
  RealDialog d(340, 300);
  HWND list = d.Make("SysListView32", 10, LVS_REPORT | LVS_EDITLABELS, 10, 10, 320, 150);
  FillPrograms(list);
  HWND tree = d.Make("SysTreeView32", 12, TVS_EDITLABELS, 10, 170, 320, 120);
  AddItem(tree, nullptr, "Banks", true);
  HTREEITEM programs = AddItem(tree, nullptr, "Programs");
  ASSERT_TRUE(d.Show());
  auto* lv = SASH_ListViewOf(list);
  const double header = lv->HeaderHeight(), rowH = lv->RowHeight();
  auto rowAt = [&](int row) { return d.At(list, 60, header + row * rowH + rowH / 2); };
  auto text = [&](int row) {
    char buf[64];
    ListView_GetItemText(list, row, 0, buf, sizeof buf);
    return std::string(buf);
  };
  // F2 on the selected row lays the desktop's editor over its label, the label selected.
  auto edit = [&]() -> HWND {
    if (!qmtest::XTest("key F2")) return nullptr;
    HWND field = nullptr;
    // Waits for the edit control and also for the editor on it, because keys typed before that
    // could go to the list.
    qmtest::WaitFor([&] { return (field = ListView_GetEditControl(list)) && EditedText(field); });
    return field;
  };
  ASSERT_TRUE(qmtest::XTest(rowAt(1) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Selected(list) == std::vector<int>{1}; }));

  // Typing replaces the label; Return commits it and the owner takes it.
  HWND field = edit();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(EditedText(field), "Bass walk");
  ASSERT_TRUE(qmtest::XTest("type --delay 30 Pad"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return EditedText(field) == "Pad"; }));
  ASSERT_TRUE(qmtest::XTest("key Return"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return g_labelEnds.size() == 1; }));
  EXPECT_EQ(g_labelEnds[0], "Pad");
  EXPECT_EQ(text(1), "Pad");
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);

  // Escape cancels: the end carries no text and the label stays.
  ASSERT_NE(field = edit(), nullptr);
  ASSERT_TRUE(qmtest::XTest("type --delay 30 zz"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return EditedText(field) == "zz"; }));
  ASSERT_TRUE(qmtest::XTest("key Escape"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return g_labelEnds.size() == 2; }));
  EXPECT_EQ(g_labelEnds[1], std::nullopt);
  EXPECT_EQ(text(1), "Pad");

  // A click on another row commits the edit, then selects that row. The keyboard is the
  // list's again: Down moves the selection.
  ASSERT_NE(field = edit(), nullptr);
  ASSERT_TRUE(qmtest::XTest("type --delay 30 Hook"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return EditedText(field) == "Hook"; }));
  ASSERT_TRUE(qmtest::XTest(rowAt(4) + " click 1"));
  // One wait covers both results, since the end of the edit and the new selection need not be seen
  // at the same moment.
  ASSERT_TRUE(qmtest::WaitFor([&] { return g_labelEnds.size() == 3 && Selected(list) == std::vector<int>{4}; }));
  EXPECT_EQ(g_labelEnds[2], "Hook");
  EXPECT_EQ(text(1), "Hook");
  ASSERT_TRUE(qmtest::XTest("key Down"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return Selected(list) == std::vector<int>{5}; }));
  // Still three ends: Down reached the list and no edit was open to be finished by it.
  EXPECT_EQ(g_labelEnds.size(), 3u);

  // The tree's label the same way.
  auto* tv = SASH_TreeViewOf(tree);
  // One and a half row heights is the middle of row 1, which is "Programs" because "Banks" has no
  // rows under it.
  ASSERT_TRUE(qmtest::XTest(d.At(tree, 100, tv->RowHeight() * 1.5) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return TreeView_GetSelection(tree) == programs; }));
  ASSERT_TRUE(qmtest::XTest("key F2"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return (field = TreeView_GetEditControl(tree)) && EditedText(field); }));
  ASSERT_TRUE(qmtest::XTest("type --delay 30 Live"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return EditedText(field) == "Live"; }));
  ASSERT_TRUE(qmtest::XTest("key Return"));
  // The list and the tree share g_labelEnds, so the tree's edit is the fourth entry.
  ASSERT_TRUE(qmtest::WaitFor([&] { return g_labelEnds.size() == 4; }));
  EXPECT_EQ(g_labelEnds[3], "Live");
  EXPECT_EQ(TreeItemText(tree, programs), "Live");
}

}  // namespace
