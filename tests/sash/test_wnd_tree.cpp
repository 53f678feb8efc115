// The window tree, dispatch and the default procedure: walks, finding, routing, bubbling,
// hit tests, key answers, capture, showing, and what NULL, destroyed and foreign handles
// get.
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-wnd.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sashtest;
using platform::Ref;

namespace {

// A dialog of three children a, b, c (ids 1, 2, 3); b holds a grandchild (id 4).
struct Tree
{
  // Declared before the window and the views, so it is built first and destroyed last: messages
  // sent while they are set up or torn down still find a live recorder.
  Recorder rec;
  TopLevel top{0, 0, 300, 200};
  Ref<Sash_vQuavermill_hwnd> a, b, c, g;
  Tree()
  {
    a = MakeView(top.Content());
    b = MakeView(top.Content());
    c = MakeView(top.Content());
    g = MakeView(H(b));
    // The tag is the number GetDlgItem searches by and GWL_ID answers. The tests use the literals
    // 2 and 4 for b and g, so this list's order matters.
    int id = 1;
    for (auto* v : {&a, &b, &c, &g}) (*v)->SetTag(id++);
  }
};

TEST(SashTree, GetWindowCodes)
{
  Tree t;
  struct Case
  {
    HWND from;
    int code;
    HWND want;
  };
  // Siblings are walked in creation order a, b, c, without wrapping: past either end the answer is
  // NULL. The content view counts as an only sibling, its own first with no next. GW_OWNER on a
  // child view answers its parent, and a code the walk does not handle, here 6, answers NULL.
  const Case cases[] = {
    {H(t.b), GW_HWNDFIRST, H(t.a)},
    {H(t.b), GW_HWNDLAST, H(t.c)},
    {H(t.a), GW_HWNDNEXT, H(t.b)},
    {H(t.c), GW_HWNDNEXT, nullptr},
    {H(t.a), GW_HWNDPREV, nullptr},
    {H(t.b), GW_HWNDPREV, H(t.a)},
    {H(t.b), GW_CHILD, H(t.g)},
    {H(t.a), GW_CHILD, nullptr},
    {H(t.g), GW_OWNER, H(t.b)},
    {t.top.Content(), GW_HWNDFIRST, t.top.Content()},
    {t.top.Content(), GW_HWNDNEXT, nullptr},
    {t.top.Win(), GW_CHILD, H(t.a)},
    {H(t.a), 6, nullptr},
    {nullptr, GW_CHILD, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(GetWindow(c.from, c.code), c.want) << "code " << c.code;
}

TEST(SashTree, ParentsItemsAndChildren)
{
  Tree t;
  // Id 0 names the view itself rather than a child; through the window's handle that is the
  // content view.
  EXPECT_EQ(GetDlgItem(t.top.Content(), 0), t.top.Content());
  EXPECT_EQ(GetDlgItem(t.top.Win(), 0), t.top.Content());
  EXPECT_EQ(GetDlgItem(t.top.Content(), 2), H(t.b));
  EXPECT_EQ(GetDlgItem(t.top.Content(), 4), nullptr);  // a grandchild is not searched
  EXPECT_EQ(GetParent(H(t.g)), H(t.b));
  EXPECT_EQ(GetParent(t.top.Content()), nullptr);
  EXPECT_TRUE(IsChild(t.top.Content(), H(t.g)));
  EXPECT_TRUE(IsChild(t.top.Win(), H(t.g)));
  // The relation is strict: a view is not its own child, though any depth below counts, as g under
  // the content view shows.
  EXPECT_FALSE(IsChild(H(t.g), H(t.g)));
  EXPECT_FALSE(IsChild(H(t.a), H(t.g)));
  EXPECT_TRUE(IsWindow(H(t.g)));
  EXPECT_TRUE(IsWindow(t.top.Win()));
}

TEST(SashTree, EnumChildWindowsIsDepthFirstAndStops)
{
  Tree t;
  std::vector<HWND> seen;
  // The callback captures nothing, so its state has to travel through the LPARAM, here the address
  // of the vector.
  auto collect = [](HWND h, LPARAM lp) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
  };
  EXPECT_TRUE(EnumChildWindows(t.top.Content(), collect, (LPARAM)&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{H(t.a), H(t.b), H(t.g), H(t.c)}));
  // The walk goes a, b, g; at g (id 4) the callback answers FALSE, and the enumeration reports
  // that stop as its own FALSE.
  auto stopAtGrandchild = [](HWND h, LPARAM) -> BOOL { return GetWindowLong(h, GWL_ID) != 4; };
  EXPECT_FALSE(EnumChildWindows(t.top.Content(), stopAtGrandchild, 0));
  EXPECT_TRUE(EnumChildWindows(nullptr, collect, (LPARAM)&seen));
}

TEST(SashTree, FindWindowEx)
{
  Tree t;
  // b and c get the same text on purpose: only the start position or the class name can then tell
  // them apart.
  SetDlgItemText(H(t.b), 0, "Bee");
  SetDlgItemText(H(t.c), 0, "Bee");
  SASH_SetClassName(H(t.c), "Knob");
  SetDlgItemText(t.top.Content(), 0, "Main");
  EXPECT_EQ(FindWindowEx(t.top.Content(), nullptr, nullptr, nullptr), H(t.a));
  EXPECT_EQ(FindWindowEx(t.top.Content(), nullptr, nullptr, "Bee"), H(t.b));
  // The search starts behind the given child, so b is passed over although its text matches too.
  EXPECT_EQ(FindWindowEx(t.top.Content(), H(t.b), nullptr, "Bee"), H(t.c));
  EXPECT_EQ(FindWindowEx(t.top.Content(), nullptr, "Knob", "Bee"), H(t.c));
  // With no parent the search covers top-level content views only. The class "Knob" belongs to the
  // child c and is not found, while "Main" is.
  EXPECT_EQ(FindWindowEx(nullptr, nullptr, "Knob", nullptr), nullptr);
  EXPECT_EQ(FindWindowEx(nullptr, nullptr, nullptr, "Main"), t.top.Content());
}

TEST(SashTree, SetParentMovesAndAnswersTheOldParent)
{
  Tree t;
  EXPECT_EQ(SetParent(H(t.g), H(t.a)), H(t.b));
  EXPECT_EQ(GetParent(H(t.g)), H(t.a));
  // g now sits below a, so this move would close a cycle in the tree. The refusal answers NULL and
  // leaves a where it was.
  EXPECT_EQ(SetParent(H(t.a), H(t.g)), nullptr);  // into its own descendant: refused
  EXPECT_EQ(GetParent(H(t.a)), t.top.Content());
}

// --- dispatch and the default procedure ------------------------------------------------------------

TEST(SashDispatch, TopLevelWindowHandsMessagesToItsContent)
{
  Tree t;
  // A nonzero answer for this one message shows that the procedure's result comes back to the
  // sender, not just that the message arrived.
  t.rec.answer = [](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == 0x143 ? 17 : 0; };
  EXPECT_EQ(SendMessage(t.top.Win(), 0x143, 0, 0), 17);  // CB_ADDSTRING reaches the view's procedure
  EXPECT_EQ(t.rec.Count(t.top.Content(), 0x143), 1);
  EXPECT_EQ(SendMessage(nullptr, 0x143, 0, 0), 0);
}

TEST(SashDispatch, BubblingStopsBelowTheContentView)
{
  Tree t;
  EXPECT_EQ(SendMessage(H(t.g), WM_CONTEXTMENU, 0, 0), 0);
  // Each procedure hands it on: b, then the content view, where it ends with 0.
  EXPECT_EQ(t.rec.Count(H(t.g), WM_CONTEXTMENU), 1);
  EXPECT_EQ(t.rec.Count(H(t.b), WM_CONTEXTMENU), 1);
  EXPECT_EQ(t.rec.Count(t.top.Content(), WM_CONTEXTMENU), 1);
  EXPECT_EQ(t.rec.Count(H(t.a), WM_CONTEXTMENU), 0);
  t.rec.log.clear();
  // The wheel distance sits in the high word of the WPARAM, hence the shift.
  SendMessage(H(t.g), WM_MOUSEWHEEL, 120 << 16, 0);
  EXPECT_EQ(t.rec.Messages(H(t.b)), (std::vector<UINT>{WM_MOUSEWHEEL}));
  t.rec.log.clear();
  EXPECT_EQ(SendMessage(t.top.Content(), WM_CONTEXTMENU, 0, 0), 0);  // goes nowhere from the content view
  EXPECT_EQ(t.rec.log.size(), 1u);
}

TEST(SashDispatch, RightButtonReleaseBecomesContextMenu)
{
  Tree t;
  t.top.window->OrderFront();
  ShowWindow(t.top.Content(), SW_SHOW);
  for (auto* v : {&t.a, &t.b, &t.c, &t.g}) ShowWindow(H(*v), SW_SHOW);
  // The three rectangles do not overlap: a covers 10 to 60 on both axes, so the point (20, 20) can
  // only hit a.
  SetWindowPos(H(t.a), nullptr, 10, 10, 50, 50, SWP_NOZORDER);
  SetWindowPos(H(t.b), nullptr, 200, 10, 50, 50, SWP_NOZORDER);
  SetWindowPos(H(t.c), nullptr, 200, 100, 50, 50, SWP_NOZORDER);
  t.rec.log.clear();
  // The release carries client coordinates, but the context menu message it turns into carries
  // screen ones: in a window 200 high at the origin, y 20 from the top becomes 180.
  EXPECT_EQ(DefWindowProc(t.top.Content(), WM_RBUTTONUP, 0, SASH_MakePointParam(20, 20)), 1);
  ASSERT_EQ(t.rec.Count(t.top.Content(), WM_CONTEXTMENU), 1);
  const Msg& m = t.rec.log.back();
  EXPECT_EQ((HWND)m.w, H(t.a));  // the child under the point
  EXPECT_EQ(SASH_PointParamX(m.l), 20);
  EXPECT_EQ(SASH_PointParamY(m.l), 200 - 20);  // screen y grows upward
}

TEST(SashDispatch, HitTestAcceptsFlippedRectangles)
{
  TopLevel top(100, 100, 200, 100);
  struct Case
  {
    int x, y;
    LRESULT want;
  };
  // Screen rectangle: x 100..300, y 100..200 (top > bottom for the flipped view).
  const Case cases[] = {{100, 100, 1}, {299, 199, 1}, {300, 150, 0}, {150, 99, 0}, {150, 200, 0}};
  // The edges are half open: x 299 and y 199 are inside, x 300 and y 200 outside. A test that took
  // top for the smaller y would reject every point here.
  for (const Case& c : cases)
    EXPECT_EQ(DefWindowProc(top.Content(), WM_NCHITTEST, 0, SASH_MakePointParam(c.x, c.y)), c.want)
      << c.x << "," << c.y;
}

TEST(SashDispatch, KeyAnswers)
{
  Tree t;
  struct Case
  {
    WPARAM key;
    LPARAM flags;
    LRESULT want;
  };
  const Case cases[] = {{'S', 0x8, SASH_PASS_KEY_ON}, {9, 1, SASH_PASS_KEY_ON}, {'A', 0, SASH_PASS_KEY_ON}};
  for (const Case& c : cases) EXPECT_EQ(DefWindowProc(H(t.a), WM_KEYDOWN, c.key, c.flags), c.want);
}

TEST(SashDispatch, StaticColourOnlyInDarkAppearance)
{
  HDC dc = SASH_CreateMemContext(nullptr, 4, 4);
  // An arbitrary colour, so that an untouched context can be told from one the default procedure
  // has set to white.
  SetTextColor(dc, 0x123456);
  EXPECT_EQ(DefWindowProc(nullptr, WM_CTLCOLORSTATIC, (WPARAM)dc, 0), 0);
  EXPECT_EQ(GetTextColor(dc), 0x123456);
  SASH_SetDarkAppearance(true);
  EXPECT_NE(DefWindowProc(nullptr, WM_CTLCOLORSTATIC, (WPARAM)dc, 0), 0);
  EXPECT_EQ(GetTextColor(dc), 0xFFFFFF);
  // The appearance belongs to no window or context, so leaving it dark would carry over into later
  // tests of the same process.
  SASH_SetDarkAppearance(false);
  SASH_DeleteGfxContext(dc);
}

TEST(SashDispatch, BroadcastReachesEveryTopLevelContent)
{
  Recorder rec;
  TopLevel one(0, 0, 10, 10), two(20, 0, 10, 10);
  // Creating the windows may already have logged messages; the counts below are to come from the
  // broadcast alone.
  rec.log.clear();
  SASH_BroadcastMessage(WM_ACTIVATEAPP, 1, 0);
  EXPECT_EQ(rec.Count(one.Content(), WM_ACTIVATEAPP), 1);
  EXPECT_EQ(rec.Count(two.Content(), WM_ACTIVATEAPP), 1);
}

// --- capture, showing, enabling -------------------------------------------------------------------

TEST(SashCapture, ChangeNotifications)
{
  Tree t;
  t.rec.log.clear();
  EXPECT_EQ(SetCapture(H(t.a)), nullptr);
  // The answer is the previous holder, which is also told of its loss, with the new holder's
  // handle in the LPARAM.
  EXPECT_EQ(SetCapture(H(t.b)), H(t.a));
  ASSERT_EQ(t.rec.Count(H(t.a), WM_CAPTURECHANGED), 1);
  EXPECT_EQ((HWND)t.rec.log.back().l, H(t.b));
  // Capturing again for the current holder is no change, so it gets no notification until the
  // release, whose LPARAM is 0.
  SetCapture(H(t.b));
  EXPECT_EQ(t.rec.Count(H(t.b), WM_CAPTURECHANGED), 0);
  ReleaseCapture();
  EXPECT_EQ(t.rec.Count(H(t.b), WM_CAPTURECHANGED), 1);
  EXPECT_EQ(t.rec.log.back().l, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // The address of a local variable stands for a handle the layer never gave out; it must not
  // become the capture.
  int foreign = 0;
  EXPECT_EQ(SetCapture((HWND)&foreign), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(SashShow, ViewsAndContentViews)
{
  Tree t;
  t.rec.log.clear();
  // The view is unhidden and gets WM_SHOWWINDOW at once, but it counts as visible only when its
  // window is on screen too.
  ShowWindow(H(t.a), SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(H(t.a)) == FALSE);  // its window is not on screen yet
  EXPECT_EQ(t.rec.Messages(H(t.a)), (std::vector<UINT>{WM_SHOWWINDOW}));
  ShowWindow(t.top.Content(), SW_SHOW);
  EXPECT_TRUE(t.top.window->IsVisible());
  EXPECT_TRUE(IsWindowVisible(H(t.a)));
  ShowWindow(H(t.a), SW_SHOWMINIMIZED);  // nothing for a view
  EXPECT_FALSE(t.a->IsHidden());
  ShowWindow(t.top.Content(), SW_HIDE);
  EXPECT_FALSE(t.top.window->IsVisible());
  EXPECT_TRUE(t.top.content->IsHidden());
}

TEST(SashEnable, DisablingTheFocusedDialogMovesFocusToItsParent)
{
  Tree t;
  // The focus is on g, inside b rather than on b itself, so disabling b has to notice focus
  // anywhere below it.
  t.top.window->MakeFirstResponder(t.g.get());
  EnableWindow(H(t.b), 0);
  EXPECT_EQ(t.top.window->FirstResponder(), t.top.content.get());
  EXPECT_FALSE(IsWindowEnabled(H(t.b)));
  EnableWindow(H(t.b), -1000);
  EXPECT_TRUE(IsWindowEnabled(H(t.b)));
  EXPECT_FALSE(t.b->AcceptsFirstResponder());  // enabled without taking the focus
}

// --- bad handles ------------------------------------------------------------------------------------

TEST(SashBadHandles, NullDestroyedAndForeignHandlesAnswerNeutrally)
{
  int foreignObject = 0;
  // The handle is kept past the scope below, where the view's reference and the recorder go away;
  // the calls in the loop then get a handle whose window no longer exists.
  HWND destroyed;
  {
    Recorder rec;
    auto v = MakeView(nullptr);
    destroyed = H(v);
    DestroyWindow(destroyed);
  }
  for (HWND h : {(HWND) nullptr, destroyed, (HWND)&foreignObject})
  {
    // The buffer, rectangle and point start with nonzero contents so that the checks can tell
    // cleared from untouched: a failed call empties the text and zeroes the rectangle, while
    // ClientToScreen leaves the point alone.
    char buf[8] = "x";
    RECT r = {1, 2, 3, 4};
    POINT p = {5, 6};
    EXPECT_EQ(SendMessage(h, WM_COMMAND, 0, 0), 0);
    EXPECT_EQ(DefWindowProc(h, WM_NCHITTEST, 0, 0), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_EQ(GetParent(h), nullptr);
    EXPECT_EQ(GetWindow(h, GW_CHILD), nullptr);
    EXPECT_EQ(GetDlgItem(h, 0), nullptr);
    EXPECT_EQ(GetWindowLong(h, GWL_USERDATA), 0);
    EXPECT_EQ(SetWindowLong(h, GWL_USERDATA, 1), 0);
    EXPECT_FALSE(GetDlgItemText(h, 0, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(SetDlgItemText(h, 0, "x"));
    EXPECT_EQ(GetClassName(h, buf, sizeof buf), 0);
    EXPECT_FALSE(SetProp(h, "a", nullptr));
    // Failure here is -1, not the 0 or FALSE that the neighbouring calls give.
    EXPECT_EQ(EnumPropsEx(h, nullptr, 0), -1);
    EXPECT_FALSE(GetWindowRect(h, &r));
    EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0);
    ClientToScreen(h, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(InvalidateRect(h, nullptr, 0), FALSE);
    PAINTSTRUCT ps;
    EXPECT_EQ(BeginPaint(h, &ps), nullptr);
    EXPECT_EQ(GetDC(h), nullptr);
    // These calls have no result checked; the test is that they return at all for such a handle.
    ShowWindow(h, SW_SHOW);
    DestroyWindow(h);
    EnableWindow(h, 0);
    SetWindowPos(h, nullptr, 0, 0, 10, 10, 0);
    SetParent(h, nullptr);
    EXPECT_FALSE(IsWindowEnabled(h));
  }
}

}  // namespace
