// Drag and drop inside a tree view, through the window's events: TVN_BEGINDRAG for the item
// pressed, the owner's capture deciding whether drops are taken, its WM_MOUSEMOVE answers
// placing the drop (the pointer's own place, after the deepest last branch, before an item,
// nowhere), and the WM_LBUTTONUP of the drop and of the drag's end.
#include "list_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sashtest;
using platform::Event;

namespace {

// An owner that takes every drag by the capture (unless told not to), answers WM_MOUSEMOVE
// as told and keeps the capture until the test ends.
struct DragDialog : ListDialog
{
  bool takeCapture = true;
  LRESULT moveAnswer = 0;

  DragDialog()
  {
    auto base = rec.answer;
    rec.answer = [this, base](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      const LRESULT r = base(h, msg, w, l);
      if (msg == WM_NOTIFY && ((NMHDR*)l)->code == TVN_BEGINDRAG && takeCapture) SetCapture(h);
      return msg == WM_MOUSEMOVE ? moveAnswer : r;
    };
  }
  ~DragDialog() { ReleaseCapture(); }
  int Count(UINT msg) const
  {
    int n = 0;
    for (const Note& note : notes) n += note.msg == msg;
    return n;
  }
};

HTREEITEM Add(HWND tree, HTREEITEM parent, const char* text)
{
  TVINSERTSTRUCT ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
  ins.item.pszText = const_cast<char*>(text);
  ins.item.cChildren = 1;
  ins.item.lParam = (LPARAM)text[0];
  return TreeView_InsertItem(tree, &ins);
}

TEST(SashTreeViewDrag, OwnerPlacesAndTakesTheDrop)
{
  enum Answer : int
  {
    kPointer,  // 0: the pointer's own place
    kDeepest,  // -2
    kBeforeUser,  // the item User
    kBeforeTopLevel,  // the top-level item Programs: the pointer's place stays
    kRefused,  // -1
  };
  struct Case
  {
    const char* name;
    int style;
    bool takeCapture;
    Answer answer;
    double fromY, toY;  // in rows
    const char* dropParent;  // null: top level
    int dropIndex;  // -1: no drop place
    int begins, moves, releases;
  };
  // Rows: Banks, Factory, User, Live set, Programs, Drums, Kick.
  const Case cases[] = {
    {"before the row under the pointer", 0, true, kPointer, 1.5, 4.2, nullptr, 1, 1, 1, 2},
    {"after the row, in its lower half", 0, true, kPointer, 1.5, 1.8, "Banks", 1, 1, 1, 2},
    {"after the deepest last branch", 0, true, kDeepest, 1.5, 0.2, "Drums", 1, 1, 1, 2},
    {"before the item answered", 0, true, kBeforeUser, 1.5, 6.5, "Banks", 1, 1, 1, 2},
    {"a top-level answer leaves the pointer's place", 0, true, kBeforeTopLevel, 1.5, 4.2, nullptr, 1, 1, 1, 2},
    {"refused: no drop, only the drag's end", 0, true, kRefused, 1.5, 4.2, nullptr, -1, 1, 1, 1},
    {"an owner without the capture takes nothing", 0, false, kPointer, 1.5, 4.2, nullptr, -1, 1, 0, 0},
    {"style 0x10 drags nothing", 0x10, true, kPointer, 1.5, 4.2, nullptr, -1, 0, 0, 0},
    {"a short move is no drag", 0, true, kPointer, 1.5, 1.6, nullptr, -1, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    DragDialog d;
    d.takeCapture = c.takeCapture;
    HWND tree = d.Make("SysTreeView32", 12, c.style);
    HTREEITEM banks = Add(tree, nullptr, "Banks");
    HTREEITEM factory = Add(tree, banks, "Factory");
    HTREEITEM user = Add(tree, banks, "User");
    Add(tree, user, "Live set");
    HTREEITEM programs = Add(tree, nullptr, "Programs");
    HTREEITEM drums = Add(tree, programs, "Drums");
    Add(tree, drums, "Kick");
    for (HTREEITEM it : {banks, user, programs, drums}) TreeView_Expand(tree, it, TVE_EXPAND);
    const LRESULT answers[] = {0, -2, (LRESULT)user, (LRESULT)programs, -1};
    d.moveAnswer = answers[c.answer];
    auto* tv = SASH_TreeViewOf(tree);
    ASSERT_EQ(tv->RowCount(), 7);
    const double rowH = tv->RowHeight();
    d.Mouse(tv, Event::Type::MouseDown, 80, c.fromY * rowH);
    for (int k = 1; k <= 3; k++)
      d.Mouse(tv, Event::Type::MouseDragged, 80, (c.fromY + (c.toY - c.fromY) * k / 3) * rowH);
    EXPECT_EQ(d.CountCode(TVN_BEGINDRAG), c.begins);
    if (c.begins)
    {
      const Note& begin = d.notes[d.notes.size() - 1 - (size_t)std::min(d.Count(WM_MOUSEMOVE), 3)];
      EXPECT_EQ(begin.code, TVN_BEGINDRAG);
      EXPECT_EQ(begin.hItem, factory);
      EXPECT_EQ(begin.lParam, 'F');
      EXPECT_EQ(TreeView_GetSelection(tree), factory);
    }
    EXPECT_EQ(d.Count(WM_MOUSEMOVE) > 0, c.moves > 0);
    const Sash_vQuavermill_treeview::DragState& drag = tv->Drag();
    EXPECT_EQ(drag.dropIndex, c.dropIndex);
    const std::string dropParent = drag.dropIndex >= 0 && drag.dropParent ? TreeItemText(tree, drag.dropParent) : "";
    EXPECT_EQ(dropParent, c.dropParent ? c.dropParent : "");
    d.Mouse(tv, Event::Type::MouseUp, 80, c.toY * rowH);
    EXPECT_EQ(d.Count(WM_LBUTTONUP), c.releases);
    EXPECT_EQ(tv->Drag().dropIndex, -1);
  }
}

// The owner moves the item on the drop and gives the capture back: the drag's end then sends
// nothing more.
TEST(SashTreeViewDrag, OwnerThatMovesOnTheDropHearsOneRelease)
{
  DragDialog d;
  HWND tree = d.Make("SysTreeView32", 12, 0);
  HTREEITEM a = Add(tree, nullptr, "Arp");
  Add(tree, nullptr, "Bass");
  // Captured by value: the dialog's procedure still runs while the dialog goes.
  auto dragged = std::make_shared<HTREEITEM>(nullptr);
  d.rec.answer = [base = d.rec.answer, tree, dragged](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_NOTIFY && ((NMHDR*)l)->code == TVN_BEGINDRAG) *dragged = ((NMTREEVIEW*)l)->itemNew.hItem;
    if (msg == WM_LBUTTONUP && GetCapture() == h)
    {
      TreeView_DeleteItem(tree, *dragged);  // the owner's move: out here, in elsewhere
      ReleaseCapture();
    }
    return base(h, msg, w, l);
  };
  auto* tv = SASH_TreeViewOf(tree);
  d.Mouse(tv, Event::Type::MouseDown, 60, 5);
  d.Mouse(tv, Event::Type::MouseDragged, 60, 30);
  d.Mouse(tv, Event::Type::MouseDragged, 60, 38);
  d.Mouse(tv, Event::Type::MouseUp, 60, 38);
  EXPECT_EQ(*dragged, a);
  EXPECT_EQ(d.Count(WM_LBUTTONUP), 1);
  EXPECT_EQ(TreeView_GetRoot(tree), TreeView_GetNextSibling(tree, nullptr));
  EXPECT_EQ(TreeItemText(tree, TreeView_GetRoot(tree)), "Bass");
}

}  // namespace
