// Tree views without a display: insertion places, lookups of foreign and deleted handles,
// deletion with the selection's move to the parent, expansion, item get and set, the
// notifications of clicks, keys and the expander; and the hosting view for foreign
// editors, which is an ordinary child view with no hosted window.
#include "KIT/sash/sash-hostview.h"
#include "KIT/sash/sash-treeview.h"
#include "list_fixture.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

using namespace sashtest;
using platform::Event;

namespace {

// Trees are built in a ListDialog through Add, read back as text with TextOf and Children, and
// changed through the TreeView calls or through simulated mouse and key input. What the control
// reports to its parent collects in d.notes, so tests clear it just before the step they measure.
// The last test creates a hosting view in the same kind of dialog and checks its handle, its size
// and the values it leaves untouched.
HTREEITEM Add(HWND h, HTREEITEM parent, HTREEITEM after, const char* text, LPARAM value = 0, int children = -1)
{
  TVINSERTSTRUCT ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  // A negative children count leaves TVIF_CHILDREN out, so cChildren is not passed on. Tests that
  // need an expander give 1.
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | (children >= 0 ? TVIF_CHILDREN : 0);
  ins.item.pszText = const_cast<char*>(text);
  ins.item.lParam = value;
  ins.item.cChildren = children;
  return TreeView_InsertItem(h, &ins);
}

std::string TextOf(HWND h, HTREEITEM item)
{
  char buf[32] = "";
  TVITEM it{};
  it.mask = TVIF_HANDLE | TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  return TreeView_GetItem(h, &it) ? buf : "<none>";
}

std::vector<std::string> Children(HWND h, HTREEITEM parent)
{
  std::vector<std::string> out;
  // A null parent lists the top-level items.
  for (HTREEITEM c = TreeView_GetChild(h, parent); c; c = TreeView_GetNextSibling(h, c)) out.push_back(TextOf(h, c));
  return out;
}

TEST(SashTreeView, InsertionPlaces)
{
  ListDialog d;
  HWND h = d.Make("SysTreeView32", 9, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(SASH_ControlOf(h)->GetSashClass(), "SysTreeView32");
  HTREEITEM top = Add(h, TVI_ROOT, TVI_LAST, "top", 0, 1);
  // A null parent means the root and a null place means the end, so this item follows top.
  HTREEITEM other = Add(h, nullptr, nullptr, "other");
  HTREEITEM b = Add(h, top, TVI_LAST, "b");
  Add(h, top, TVI_FIRST, "a");
  Add(h, top, TVI_SORT, "z");  // no sorting: appended
  Add(h, top, b, "b2");
  Add(h, top, other, "first");  // not a child of top: first
  // Step by step: b; a b; a b z; a b b2 z; first a b b2 z. The last one goes to the front because
  // other is a top-level item, not a child of top.
  EXPECT_EQ(Children(h, top), (std::vector<std::string>{"first", "a", "b", "b2", "z"}));
  EXPECT_EQ(Children(h, nullptr), (std::vector<std::string>{"top", "other"}));
  EXPECT_EQ(TreeView_GetRoot(h), top);
  EXPECT_EQ(TreeView_GetParent(h, b), top);
  EXPECT_EQ(TreeView_GetParent(h, top), nullptr);
  // Without an item the answer is the first top-level item, not null.
  EXPECT_EQ(TreeView_GetParent(h, nullptr), top);
  EXPECT_EQ(TreeView_GetNextSibling(h, other), nullptr);
  EXPECT_EQ(TreeView_GetChild(h, TVI_ROOT), top);
  // Insertion under an item of another tree fails.
  HWND h2 = d.Make("SysTreeView32", 10, 0);
  EXPECT_EQ(Add(h2, top, TVI_LAST, "x"), nullptr);
  EXPECT_EQ(TreeView_GetRoot(h2), nullptr);
  // The dialog is a valid window but not a tree view, so the insertion fails.
  EXPECT_EQ(Add(d.Dlg(), nullptr, nullptr, "not a tree"), nullptr);
  EXPECT_EQ(TreeView_InsertItem(h, nullptr), nullptr);
}

TEST(SashTreeView, ForeignAndDeletedHandlesFindNothing)
{
  ListDialog d;
  HWND h = d.Make("SysTreeView32", 9, 0);
  HWND h2 = d.Make("SysTreeView32", 10, 0);
  HTREEITEM mine = Add(h, nullptr, nullptr, "mine", 5);
  HTREEITEM theirs = Add(h2, nullptr, nullptr, "theirs", 6);
  // The handle is a live item of the other tree, so finding nothing means it was searched for
  // among this tree's own items.
  EXPECT_EQ(TextOf(h, theirs), "<none>");
  TVITEM it{};
  it.mask = TVIF_HANDLE | TVIF_PARAM;
  it.hItem = theirs;
  it.lParam = 1;
  EXPECT_FALSE(TreeView_SetItem(h, &it));
  TreeView_DeleteItem(h, theirs);
  // The deletion asked of the wrong tree has left the item in its own.
  EXPECT_EQ(TextOf(h2, theirs), "theirs");
  EXPECT_EQ(TreeView_GetNextSibling(h, theirs), nullptr);
  EXPECT_FALSE(TreeView_Expand(h, theirs, TVE_EXPAND));
  TreeView_SelectItem(h, theirs);
  EXPECT_EQ(TreeView_GetSelection(h), nullptr);
  EXPECT_EQ(d.CountCode(TVN_SELCHANGED), 0);
  // The handle itself is valid here; the call fails because hItem counts only with TVIF_HANDLE.
  it.mask = TVIF_PARAM;  // no handle flag
  it.hItem = mine;
  EXPECT_FALSE(TreeView_GetItem(h, &it));
  TreeView_DeleteAllItems(h);
  // The item is gone, so its old handle may be compared with the items that exist but not
  // dereferenced.
  EXPECT_EQ(TextOf(h, mine), "<none>");
}

TEST(SashTreeView, DeletingTheSelectionMovesItToTheParent)
{
  struct Case
  {
    bool topLevel;
    bool selectInside;
    int wantSelChanged;
  };
  // Deleting child while grand is selected moves the selection to root, with one notification.
  // Deleting root leaves no parent to move to, so none is sent. With the selection outside the
  // deleted branch nothing changes.
  const Case cases[] = {{false, true, 1}, {true, true, 0}, {false, false, 0}};
  for (const Case& c : cases)
  {
    ListDialog d;
    HWND h = d.Make("SysTreeView32", 9, 0);
    HTREEITEM root = Add(h, nullptr, nullptr, "root", 1, 1);
    HTREEITEM keep = Add(h, nullptr, nullptr, "keep", 2, 0);
    HTREEITEM child = Add(h, root, nullptr, "child", 3, 1);
    HTREEITEM grand = Add(h, child, nullptr, "grand", 4);
    TreeView_Expand(h, root, TVE_EXPAND);
    TreeView_Expand(h, child, TVE_EXPAND);
    TreeView_SelectItem(h, c.selectInside ? grand : keep);
    // Drops what expanding and selecting have sent, so the count below covers the deletion alone.
    d.notes.clear();
    TreeView_DeleteItem(h, c.topLevel ? root : child);
    EXPECT_EQ(d.CountCode(TVN_SELCHANGED), c.wantSelChanged);
    if (c.wantSelChanged)
    {
      EXPECT_EQ(TreeView_GetSelection(h), root);
      EXPECT_EQ(d.notes.back().hItem, root);
      // The notification carries the value of the newly selected item: root was added with 1.
      EXPECT_EQ(d.notes.back().lParam, 1);
    }
    if (!c.selectInside)
    {
      EXPECT_EQ(TreeView_GetSelection(h), keep);
    }
    if (c.topLevel)
    {
      EXPECT_EQ(TreeView_GetRoot(h), keep);
    }
  }
}

TEST(SashTreeView, ExpandAndItemStates)
{
  ListDialog d;
  HWND h = d.Make("SysTreeView32", 9, 0);
  HTREEITEM folder = Add(h, nullptr, nullptr, "folder", 7, 1);
  // Added without a children count, so it has no expander even after it gets a child.
  HTREEITEM plain = Add(h, nullptr, nullptr, "plain", 8);
  Add(h, plain, nullptr, "hidden child");
  struct Step
  {
    HTREEITEM item;
    unsigned action;
    bool want;
  };
  // The result tells whether the state changed. Folder starts collapsed: expand opens it, a second
  // expand does nothing, the toggles close and open it, collapse closes it and a second collapse
  // does nothing.
  const Step steps[] = {
    {folder, TVE_EXPAND, true},   {folder, TVE_EXPAND, false},  {folder, TVE_TOGGLE, true},
    {folder, TVE_TOGGLE, true},   {folder, TVE_COLLAPSE, true}, {folder, TVE_COLLAPSE, false},
    {plain, TVE_EXPAND, false},  // no expander
    {nullptr, TVE_EXPAND, false}, {folder, 9, false},
  };
  for (const Step& s : steps) EXPECT_EQ(TreeView_Expand(h, s.item, s.action), s.want) << s.action;
  int expanding = 0;
  for (const Note& n : d.notes)
    if (n.code == TVN_ITEMEXPANDING)
    {
      expanding++;
      EXPECT_EQ(n.hItem, folder);
      EXPECT_EQ(n.lParam, 7);
    }
  // One for each step that returned true; the refused ones send nothing.
  EXPECT_EQ(expanding, 4);

  TVITEM it{};
  it.mask = TVIF_HANDLE;
  it.hItem = folder;
  it.stateMask = TVIS_SELECTED;
  it.state = 0;
  d.notes.clear();
  EXPECT_TRUE(TreeView_SetItem(h, &it));  // state without the selected bit changes nothing
  EXPECT_EQ(TreeView_GetSelection(h), nullptr);
  it.state = TVIS_SELECTED;
  EXPECT_TRUE(TreeView_SetItem(h, &it));
  EXPECT_EQ(TreeView_GetSelection(h), folder);
  EXPECT_EQ(d.CountCode(TVN_SELCHANGED), 1);
  // Folder was left collapsed by the steps above, so this opens it through its state instead of
  // TreeView_Expand.
  it.stateMask = TVIS_EXPANDED;
  it.state = TVIS_EXPANDED;
  EXPECT_TRUE(TreeView_SetItem(h, &it));
  it.mask = TVIF_HANDLE | TVIF_CHILDREN;
  it.stateMask = 0;
  ASSERT_TRUE(TreeView_GetItem(h, &it));
  // Both bits come back although stateMask is 0, so the mask does not filter what is read.
  EXPECT_EQ(it.state, (UINT)(TVIS_SELECTED | TVIS_EXPANDED));
  EXPECT_EQ(it.cChildren, 1);
  // The value is filled in as well, without TVIF_PARAM having been asked for.
  EXPECT_EQ(it.lParam, 7);
  // A cut text copy.
  char small[4];
  it.mask = TVIF_HANDLE | TVIF_TEXT;
  it.pszText = small;
  it.cchTextMax = sizeof small;
  ASSERT_TRUE(TreeView_GetItem(h, &it));
  // Four bytes hold three characters and the terminator.
  EXPECT_STREQ(small, "fol");
}

TEST(SashTreeView, ClicksKeysAndTheExpander)
{
  ListDialog d;
  HWND h = d.Make("SysTreeView32", 9, 0, 0, 0, 300, 200);
  HTREEITEM a = Add(h, nullptr, nullptr, "apple", 1, 1);
  Add(h, a, nullptr, "apricot", 2);
  HTREEITEM b = Add(h, nullptr, nullptr, "banana", 3);
  Add(h, nullptr, nullptr, "cherry", 4);
  auto* tv = SASH_TreeViewOf(h);
  // Click positions are worked out from the row height, so the test does not depend on its actual
  // value.
  const double row = tv->RowHeight();
  // A click on the expander expands; a click on a row selects (after NM_CLICK).
  d.Click(tv, tv->ExpanderRect(0).x + 8, row / 2);
  EXPECT_EQ(d.Codes(), (std::vector<int>{NM_CLICK, TVN_ITEMEXPANDING}));
  // Apple, apricot, banana and cherry. The expander click opened apple without selecting it.
  EXPECT_EQ(tv->RowCount(), 4);
  d.notes.clear();
  // Rows count from 0 and apricot now takes row 1, so 5 below the top of row 2 is banana.
  d.Click(tv, 150, 2 * row + 5);
  EXPECT_EQ(d.Codes(), (std::vector<int>{NM_CLICK, TVN_SELCHANGED}));
  EXPECT_EQ(TreeView_GetSelection(h), b);
  EXPECT_EQ(d.notes.back().lParam, 3);
  // Keys: up, left to the parent, left collapses, type-ahead.
  d.Key(126);
  EXPECT_EQ(TextOf(h, TreeView_GetSelection(h)), "apricot");
  d.Key(123);
  EXPECT_EQ(TreeView_GetSelection(h), a);
  // The same key as before acts differently: the first press went from apricot up to apple, and
  // this one closes apple, which leaves three rows.
  d.Key(123);
  EXPECT_EQ(tv->RowCount(), 3);
  d.Key(124);
  EXPECT_EQ(tv->RowCount(), 4);
  d.Type("ch");
  EXPECT_EQ(TextOf(h, TreeView_GetSelection(h)), "cherry");
  // The right button: NM_RCLICK, then a menu request when it is answered with 0.
  d.notes.clear();
  // The point lies in apple's row while cherry is selected, so a right click that selected would
  // show in the last check.
  d.Mouse(tv, Event::Type::RightMouseUp, 150, 5);
  ASSERT_EQ(d.notes.size(), 2u);
  EXPECT_EQ(d.notes[0].code, NM_RCLICK);
  EXPECT_EQ(d.notes[1].msg, (UINT)WM_CONTEXTMENU);
  EXPECT_EQ(TextOf(h, TreeView_GetSelection(h)), "cherry");  // unchanged
}

TEST(SashTreeView, HitTest)
{
  ListDialog d;
  HWND h = d.Make("SysTreeView32", 9, 0, 0, 0, 300, 200);
  HTREEITEM a = Add(h, nullptr, nullptr, "a");
  HTREEITEM b = Add(h, nullptr, nullptr, "b");
  struct Case
  {
    int x, y;
    HTREEITEM want;
    UINT wantFlags;
  };
  // Heights of 5 and 25 fall in the first and second row as long as a row is more than 12.5 and at
  // most 25 high; 100 is then below both. Left of the view gives no item but also no TVHT_NOWHERE,
  // so flags of 0 do not prove a hit.
  const Case cases[] = {{5, 5, a, 0}, {5, 25, b, 0}, {5, 100, nullptr, TVHT_NOWHERE}, {-5, 5, nullptr, 0}};
  for (const Case& c : cases)
  {
    TVHITTESTINFO info{};
    info.pt = {c.x, c.y};
    EXPECT_EQ(TreeView_HitTest(h, &info), c.want) << c.x << "," << c.y;
    EXPECT_EQ(info.flags, c.wantFlags) << c.x << "," << c.y;
  }
}

TEST(SashHostView, AChildViewWithoutAHostedWindow)
{
  ListDialog d;
  // Starts as something other than null, so the null found after the call must have been written
  // by it.
  void* ref = (void*)1;
  RECT r{10, 10, 50, 50};
  HWND v = SASH_CreateCarbonWindowView(d.Dlg(), &ref, &r, true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(GetParent(v), d.Dlg());
  EXPECT_FALSE(IsWindowVisible(v));
  RECT cr;
  GetClientRect(v, &cr);
  // The client area is 300 by 200 although r spans only 40 by 40: the view does not take its size
  // from the rectangle passed in.
  EXPECT_EQ(cr.right - cr.left, 300);
  EXPECT_EQ(cr.bottom - cr.top, 200);
  EXPECT_TRUE(SASH_IsCarbonHostingView(v));
  EXPECT_FALSE(SASH_IsCarbonHostingView(d.Dlg()));
  EXPECT_EQ(SASH_GetWindowFromCarbonWindowView(v), nullptr);
  EXPECT_EQ(SASH_GetWindowFromCarbonWindowView(nullptr), nullptr);
  RECT before = r;
  EXPECT_EQ(SASH_GetAudioUnitCocoaView(d.Dlg(), nullptr, nullptr, &r), nullptr);
  // The request gives no view and must leave the caller's rectangle as it was.
  EXPECT_EQ(memcmp(&r, &before, sizeof r), 0);
  DestroyWindow(v);
  // Asking about a handle after its window was destroyed has to give false, so callers may still
  // put the question.
  EXPECT_FALSE(SASH_IsCarbonHostingView(v));
}

}  // namespace
