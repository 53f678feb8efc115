// Window geometry and the paint cycle: rectangles and conversion with flipped and
// unflipped parents, placing and stacking, the window under a point, screens, metrics,
// invalidation, WM_PAINT with its paint record and clipping, pixels in the backing store.
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/Screen.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

using namespace sashtest;
using platform::Ref;

namespace {

// A window at screen (100, 200) of 400 x 300 holding a flipped dialog with a flipped and an
// unflipped child, each at (10, 20) of size 50 x 40 in the dialog.
struct Layout
{
  Recorder rec;
  TopLevel top{100, 200, 400, 300};
  Ref<Sash_vQuavermill_hwnd> flipped, unflipped;
  Layout()
  {
    flipped = MakeView(top.Content());
    unflipped = MakeView(top.Content());
    SASH_SetWindowFlip(H(unflipped), false);
    for (auto* v : {&flipped, &unflipped}) SetWindowPos(H(*v), nullptr, 10, 20, 50, 40, SWP_NOZORDER);
  }
  // Shows the window and the flipped child and draws everything once.
  void ShowAndDraw()
  {
    top.window->OrderFront();
    ShowWindow(top.Content(), SW_SHOW);
    ShowWindow(H(flipped), SW_SHOW);
    top.window->DisplayIfNeeded();
  }
};

TEST(SashGeometry, RectanglesAndPointsWithFlippedAndUnflippedViews)
{
  Layout l;
  RECT r;
  EXPECT_TRUE(GetWindowRect(l.top.Win(), &r));
  EXPECT_EQ(r, (RECT{100, 200, 500, 500}));  // a window: top < bottom
  GetWindowRect(l.top.Content(), &r);
  EXPECT_EQ(r, (RECT{100, 200, 500, 500}));  // a content view stands for its window
  GetWindowRect(H(l.flipped), &r);
  EXPECT_EQ(r, (RECT{110, 480, 160, 440}));  // flipped: top > bottom
  GetWindowRect(H(l.unflipped), &r);
  EXPECT_EQ(r, (RECT{110, 440, 160, 480}));  // unflipped: origin at its bottom left
  struct Case
  {
    HWND h;
    POINT client, screen;
  };
  const Case cases[] = {
    {l.top.Content(), {0, 0}, {100, 500}}, {l.top.Win(), {0, 300}, {100, 200}},  {H(l.flipped), {0, 0}, {110, 480}},
    {H(l.flipped), {5, 10}, {115, 470}},   {H(l.unflipped), {0, 0}, {110, 440}}, {H(l.unflipped), {5, 10}, {115, 450}},
  };
  for (const Case& c : cases)
  {
    POINT p = c.client;
    ClientToScreen(c.h, &p);
    EXPECT_EQ(p.x, c.screen.x);
    EXPECT_EQ(p.y, c.screen.y);
    ScreenToClient(c.h, &p);
    EXPECT_EQ(p.x, c.client.x);
    EXPECT_EQ(p.y, c.client.y);
  }
  GetWindowContentViewRect(l.top.Win(), &r);
  EXPECT_EQ(r, (RECT{100, 500, 500, 200}));  // the flipped content view's corners
  GetWindowContentViewRect(H(l.flipped), &r);
  EXPECT_EQ(r, (RECT{110, 480, 160, 440}));  // any other view: its window rectangle
}

TEST(SashGeometry, ClientRectTakesTheProceduresNonClientArea)
{
  Layout l;
  l.rec.answer = [](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
    if (msg == WM_NCCALCSIZE)
    {
      RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0];
      r = {r.left + 10, r.top + 10, r.right - 10, r.bottom - 10};
    }
    return 0;
  };
  RECT r;
  GetClientRect(H(l.flipped), &r);
  EXPECT_EQ(r, (RECT{0, 0, 30, 20}));
  l.rec.answer = nullptr;
  GetClientRect(l.top.Win(), &r);
  EXPECT_EQ(r, (RECT{0, 0, 400, 300}));
}

TEST(SashGeometry, SetWindowPosFlags)
{
  struct Case
  {
    int x, y, cx, cy, flags;
    platform::Rect want;
  };
  const Case cases[] = {
    {10, 20, 0, 0, SWP_NOSIZE, {10, 20, 50, 40}},
    {0, 0, 300, 200, SWP_NOMOVE, {1, 2, 300, 200}},
    {7, 7, 7, 7, SWP_NOMOVE | SWP_NOSIZE, {1, 2, 50, 40}},
    {3, 4, 60, -200, 0, {3, 4, 60, 200}},
  };
  for (const Case& c : cases)
  {
    Layout l;
    SetWindowPos(H(l.flipped), nullptr, 1, 2, 50, 40, SWP_NOZORDER);
    l.rec.log.clear();
    SetWindowPos(H(l.flipped), nullptr, c.x, c.y, c.cx, c.cy, c.flags | SWP_NOZORDER);
    EXPECT_EQ(l.flipped->Frame(), c.want) << "flags " << c.flags;
    EXPECT_EQ(l.rec.Count(H(l.flipped), WM_SIZE), c.flags == 3 ? 0 : 1) << "flags " << c.flags;
  }
}

TEST(SashGeometry, Restacking)
{
  struct Case
  {
    const char* what;
    int moved;  // index of the view moved (of a, b, c)
    int after;  // -1 top (0), -2 bottom (1), else index of the sibling
    const char* want;  // the order afterwards
    bool captured = false;
  };
  const Case cases[] = {
    {"to the top", 0, -1, "bca"},
    {"already on top", 2, -1, "abc"},
    {"to the bottom", 2, -2, "cab"},
    {"already at the bottom", 0, -2, "abc"},
    {"above a sibling", 0, 2, "bca"},
    {"sibling directly below", 1, 0, "abc"},
    {"captured views stay", 0, -1, "abc", true},
  };
  for (const Case& c : cases)
  {
    Recorder rec;
    TopLevel top(0, 0, 100, 100);
    Ref<Sash_vQuavermill_hwnd> v[3] = {MakeView(top.Content()), MakeView(top.Content()), MakeView(top.Content())};
    if (c.captured) SetCapture(H(v[c.moved]));
    HWND after = c.after == -1 ? HWND_TOP : c.after == -2 ? HWND_BOTTOM : H(v[c.after]);
    SetWindowPos(H(v[c.moved]), after, 5, 5, 10, 10, 0);
    std::string order;
    for (auto& s : top.content->Subviews())
      for (int i = 0; i < 3; i++)
        if (s.get() == v[i].get()) order += char('a' + i);
    EXPECT_EQ(order, c.want) << c.what;
    EXPECT_EQ(v[c.moved]->Frame(), (platform::Rect{5, 5, 10, 10})) << c.what;  // moved in any case
    ReleaseCapture();
  }
}

TEST(SashGeometry, TopLevelSizeLimits)
{
  Recorder rec;
  TopLevel top(0, 0, 400, 300);
  top.window->SetMinSize({200, 100});
  SetWindowPos(top.Win(), nullptr, 0, 0, 50, 50, SWP_NOMOVE);
  EXPECT_EQ(top.window->Frame(), (platform::Rect{0, 200, 200, 100}));  // the top edge kept
  EXPECT_EQ(top.content->Frame(), (platform::Rect{0, 0, 200, 100}));
  EXPECT_GE(rec.Count(top.Content(), WM_SIZE), 1);
  // Huge and negative sizes: limited by the window, never a crash or a giant store.
  SetWindowPos(top.Win(), nullptr, 0, 0, 2000000000, -2000000000, SWP_NOMOVE);
  EXPECT_EQ(top.window->Frame().w, top.window->MaxSize().w);
  EXPECT_LE(top.window->BackingWidth(), 8192);
  SetWindowPos(top.Win(), nullptr, 0, 0, -50, 0, SWP_NOMOVE);
  EXPECT_EQ(top.window->Frame().w, 200);
  auto child = MakeView(top.Content());
  SetWindowPos(H(child), nullptr, -10, -20, -30, 2000000000, SWP_NOZORDER);
  EXPECT_EQ(child->Frame().w, 0);
  InvalidateRect(H(child), nullptr, 0);
  top.window->Display();
}

// SWP_NOMOVE keeps a top-level window's top-left corner (its frame's origin is the
// bottom-left one); a new size that would leave the work area is moved back inside it, top
// and left edges first, unless the user resizes the window by a drag in it. A move without
// a new size goes where it is told.
TEST(SashGeometry, TopLevelKeepsItsTopLeftAndTheWorkArea)
{
  platform::Screen screen;
  screen.frame = {0, 0, 1920, 1080};
  screen.visibleFrame = {0, 0, 1920, 1050};  // a panel along the top
  platform::testing::SetScreens({screen});
  const struct
  {
    const char* what;
    platform::Rect before;
    int x, y, cx, cy, flags;
    platform::Rect want;
    bool live = false;  // in a live resize
  } cases[] = {
    {"grows, keeps the top-left", {100, 300, 884, 695}, 0, 0, 1250, 972, SWP_NOMOVE, {100, 23, 1250, 972}},
    {"shrinks, keeps the top-left", {100, 23, 1250, 972}, 0, 0, 442, 360, SWP_NOMOVE, {100, 635, 442, 360}},
    {"would leave below: up to the bottom", {100, 100, 884, 695}, 0, 0, 1250, 972, SWP_NOMOVE, {100, 0, 1250, 972}},
    {"would leave right: left", {1000, 300, 884, 695}, 0, 0, 1250, 695, SWP_NOMOVE, {670, 300, 1250, 695}},
    {"taller than the area: the top at its top",
     {100, 300, 884, 695},
     0,
     0,
     1768,
     1365,
     SWP_NOMOVE,
     {100, 1050 - 1365, 1768, 1365}},
    {"larger both ways: the top-left at the area's",
     {600, 300, 884, 695},
     0,
     0,
     3536,
     2705,
     SWP_NOMOVE,
     {0, 1050 - 2705, 3536, 2705}},
    {"placed and sized: kept inside", {100, 300, 884, 695}, 1500, 900, 800, 600, 0, {1120, 450, 800, 600}},
    {"moved only: where told", {100, 300, 884, 695}, 1500, 900, 0, 0, SWP_NOSIZE, {1500, 900, 884, 695}},
    // Resized by a drag in it: where it is, past the area.
    {"live: past the bottom", {100, 100, 884, 695}, 0, 0, 1250, 972, SWP_NOMOVE, {100, -177, 1250, 972}, true},
    {"live: past the right", {1000, 300, 884, 695}, 0, 0, 1250, 695, SWP_NOMOVE, {1000, 300, 1250, 695}, true},
  };
  for (const auto& c : cases)
  {
    TopLevel top(c.before.x, c.before.y, c.before.w, c.before.h);
    top.window->SetInLiveResize(c.live);
    SetWindowPos(top.Win(), nullptr, c.x, c.y, c.cx, c.cy, c.flags | SWP_NOZORDER);
    EXPECT_EQ(top.window->Frame(), c.want) << c.what;
  }
  platform::testing::SetScreens({});
}

LRESULT TransparentProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  return msg == WM_NCHITTEST ? -1 : DefWindowProc(h, msg, w, l);
}

TEST(SashGeometry, WindowFromPointSkipsTransparentWindows)
{
  Recorder rec;
  TopLevel back(0, 0, 100, 100), front(0, 0, 100, 100);
  ShowWindow(back.Content(), SW_SHOW);
  ShowWindow(front.Content(), SW_SHOW);
  auto child = MakeView(back.Content());
  SetWindowPos(H(child), nullptr, 0, 0, 20, 20, SWP_NOZORDER);
  ShowWindow(H(child), SW_SHOW);
  EXPECT_EQ(WindowFromPoint({50, 50}), front.Content());
  SetWindowLong(front.Content(), GWL_WNDPROC, (LONG_PTR)TransparentProc);
  EXPECT_EQ(WindowFromPoint({50, 50}), back.Content());
  EXPECT_EQ(WindowFromPoint({5, 95}), H(child));  // flipped dialog: top left corner
  EXPECT_EQ(WindowFromPoint({500, 500}), nullptr);
}

TEST(SashGeometry, ViewPortChoosesTheScreen)
{
  platform::Screen a, b;
  a.frame = a.visibleFrame = {0, 0, 1000, 800};
  b.frame = b.visibleFrame = {1000, 0, 1000, 800};
  a.visibleFrame.h = 780;
  struct Case
  {
    std::vector<platform::Screen> screens;
    bool source;
    RECT src;
    bool work;
    RECT want;
  };
  const Case cases[] = {
    {{a}, true, {1500, 10, 1600, 20}, false, {0, 0, 1000, 800}},  // one screen: source ignored
    {{a, b}, true, {1500, 10, 1600, 20}, false, {1000, 0, 2000, 800}},  // wholly on the second
    {{a, b}, true, {900, 10, 1100, 20}, false, {0, 0, 1000, 800}},  // equal overlap: the earlier
    {{a, b}, true, {2100, 10, 2200, 20}, false, {1000, 0, 2000, 800}},  // outside: the nearer
    {{a, b}, false, {}, true, {0, 0, 1000, 780}},  // no source: the main screen
  };
  for (const Case& c : cases)
  {
    platform::testing::SetScreens(c.screens);
    RECT out = {};
    SASH_GetViewPort(&out, c.source ? &c.src : nullptr, c.work);
    EXPECT_EQ(out, c.want);
  }
  // No screens at all, which only a process without a display sees: a test that ran before
  // in the same process may have opened one.
  platform::testing::SetScreens({});
  if (platform::Screens().empty())
  {
    RECT out = {};
    SASH_GetViewPort(&out, nullptr, false);
    EXPECT_EQ(out, (RECT{0, 0, 1600, 1200}));
  }
  platform::testing::SetScreens({a});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1000);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(2), 16);
  EXPECT_EQ(GetSystemMetrics(4), 0);
  platform::testing::SetScreens({});
}

TEST(SashGeometry, ScrollWindowMovesChildren)
{
  Layout l;
  EXPECT_FALSE(ScrollWindow(l.top.Content(), 0, 0, nullptr, nullptr));
  EXPECT_TRUE(ScrollWindow(l.top.Content(), 5, 7, nullptr, nullptr));
  EXPECT_EQ(l.flipped->Frame(), (platform::Rect{15, 27, 50, 40}));  // downward in a flipped view
}

// --- invalidation and painting ---------------------------------------------------------------------

TEST(SashPaint, InvalidateMarksOnceAndAcceptsSwappedRectangles)
{
  Layout l;
  l.top.content->SetDirtyBits(0);
  l.flipped->SetDirtyBits(0);
  l.flipped->SetNeedsDisplay(false);
  RECT swapped = {5, 30, 25, 10};
  EXPECT_TRUE(InvalidateRect(H(l.flipped), &swapped, 0));
  EXPECT_EQ(l.flipped->DirtyRect(), (platform::Rect{5, 10, 20, 20}));
  EXPECT_EQ(l.flipped->DirtyBits(), 1);
  EXPECT_EQ(l.top.content->DirtyBits(), 2);
  l.top.content->SetDirtyBits(0);
  InvalidateRect(H(l.flipped), nullptr, 0);  // already dirty: no second walk
  EXPECT_EQ(l.top.content->DirtyBits(), 0);
}

TEST(SashPaint, PaintCycleSendsTheMessagesAndFillsThePaintRecord)
{
  Layout l;
  l.ShowAndDraw();
  PAINTSTRUCT seen = {};
  HDC paintDc = nullptr;
  l.rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == WM_PAINT && h == H(l.flipped))
    {
      paintDc = BeginPaint(h, &seen);
      HBRUSH red = CreateSolidBrush(0xFF0000);
      RECT all = {0, 0, 50, 40};
      SASH_FillRect((HDC)w, &all, red);
      DeleteObject(red);
      EndPaint(h, &seen);
    }
    return 0;
  };
  l.rec.log.clear();
  RECT part = {5, 5, 15, 15};
  InvalidateRect(H(l.flipped), &part, 0);
  l.top.window->DisplayIfNeeded();
  // BeginPaint measures the client area once more.
  EXPECT_EQ(l.rec.Messages(H(l.flipped)), (std::vector<UINT>{WM_NCCALCSIZE, WM_NCPAINT, WM_PAINT, WM_NCCALCSIZE}));
  EXPECT_NE(paintDc, nullptr);
  EXPECT_EQ(seen.rcPaint, (RECT{5, 5, 15, 15}));
  // Only the invalid part was painted: the view's (5,5) is red, (30,30) still the background.
  EXPECT_EQ(l.top.window->BackingPixel(10 + 6, 20 + 6) & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(l.top.window->BackingPixel(10 + 30, 20 + 30) & 0xFFFFFF, 0xFF0000u);
  PAINTSTRUCT outside;
  memset(&outside, 0x55, sizeof outside);
  EXPECT_EQ(BeginPaint(H(l.flipped), &outside), nullptr);  // no paint running
  EXPECT_EQ(outside.rcPaint, (RECT{0, 0, 0, 0}));
}

TEST(SashPaint, WindowContextStartsAtTheFrameCornerWhereverTheBoundsBegin)
{
  // A view whose bounds begin at (5, 5): its own (5, 5) is its frame corner.
  struct Case
  {
    HDC (*get)(HWND);
    RECT fill;
    bool cornerPainted;
  };
  const Case cases[] = {
    {GetWindowDC, {0, 0, 4, 4}, true},
    {GetDC, {5, 5, 9, 9}, true},
    {GetDC, {0, 0, 4, 4}, false},  // before the bounds: clipped away
  };
  for (const Case& c : cases)
  {
    Layout l;
    l.ShowAndDraw();
    l.flipped->SetBoundsOrigin({5, 5});
    l.top.window->DisplayIfNeeded();
    const uint32_t before = l.top.window->BackingPixel(10 + 1, 20 + 1) & 0xFFFFFF;
    ASSERT_NE(before, 0xFF0000u);
    HDC dc = c.get(H(l.flipped));
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(0xFF0000);
    SASH_FillRect(dc, &c.fill, red);
    DeleteObject(red);
    ReleaseDC(H(l.flipped), dc);
    EXPECT_EQ(l.top.window->BackingPixel(10 + 1, 20 + 1) & 0xFFFFFF, c.cornerPainted ? 0xFF0000u : before)
      << (c.get == GetWindowDC ? "window" : "client") << " context, fill from " << c.fill.left;
  }
}

TEST(SashPaint, ShrunkClientAreaClipsAndShiftsThePaint)
{
  Layout l;
  l.ShowAndDraw();
  PAINTSTRUCT seen = {};
  l.rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM lp) -> LRESULT {
    if (h != H(l.flipped)) return 0;
    if (msg == WM_NCCALCSIZE)
    {
      RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0];
      r = {r.left + 10, r.top + 10, r.right - 10, r.bottom - 10};
    }
    if (msg == WM_PAINT)
    {
      BeginPaint(h, &seen);
      HBRUSH blue = CreateSolidBrush(0x0000FF);
      RECT all = {0, 0, 50, 40};
      SASH_FillRect((HDC)w, &all, blue);  // clipped to the client rectangle (0, 0, 30, 20)
      DeleteObject(blue);
    }
    return 0;
  };
  InvalidateRect(H(l.flipped), nullptr, 0);
  l.top.window->DisplayIfNeeded();
  EXPECT_EQ(seen.rcPaint, (RECT{10, 10, 30, 20}));  // shifted by the offset, cut at the client rect
  EXPECT_EQ(l.top.window->BackingPixel(10 + 5, 20 + 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_NE(l.top.window->BackingPixel(10 + 40, 20 + 5) & 0xFFFFFF, 0x0000FFu);
}

TEST(SashPaint, EmptyPaintAreaSendsNoPaint)
{
  Layout l;
  l.rec.log.clear();
  l.flipped->DrawSashViewRectImpl({0, 0, 0.5, 10}, nullptr, false);
  EXPECT_EQ(l.rec.Messages(H(l.flipped)), (std::vector<UINT>{WM_NCCALCSIZE, WM_NCPAINT}));
  l.rec.log.clear();
  l.flipped->DrawSashViewRectImpl({0, 0, 10, 10}, nullptr, true);  // the other order
  EXPECT_EQ(l.rec.Messages(H(l.flipped)), (std::vector<UINT>{WM_NCCALCSIZE, WM_PAINT, WM_NCPAINT}));
}

TEST(SashPaint, DialogBackgroundAndBrushAnswers)
{
  struct Case
  {
    LRESULT eraseAnswer;
    int brushColour;  // -1: the procedure answers no brush
    uint32_t want;
  };
  const Case cases[] = {{0, -1, 0xE8E8E8}, {0, 0x00FF00, 0x00FF00}, {1, 0x00FF00, 0x123456}};
  for (const Case& c : cases)
  {
    platform::Ref<platform::Window> w(new platform::Window({0, 0, 40, 30}, 0));
    SASH_DialogResourceIndex res = {"3", nullptr, 4 | 0x10, nullptr, 40, 30, nullptr};
    HBRUSH brush = c.brushColour >= 0 ? CreateSolidBrush(c.brushColour) : nullptr;
    static const Case* current;
    static HBRUSH currentBrush;
    current = &c;
    currentBrush = brush;
    auto dlgProc = [](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
      if (msg == WM_ERASEBKGND) return current->eraseAnswer;
      if (msg == WM_CTLCOLORDLG) return (LRESULT)currentBrush;
      return 0;
    };
    auto dlg = Sash_vQuavermill_hwnd::InitChild(&res, SASH_HandleOf(w.get()), dlgProc, 0);
    w->OrderFront();
    ShowWindow(H(dlg), SW_SHOW);
    // Paint something else first so that the background must come from the dialog.
    auto g = w->BackingGraphics();
    g->SetFillColor({0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1});
    g->FillRect({0, 0, 40, 30});
    g.reset();
    // The window's own background would cover it: draw just the view.
    auto vg = dlg->LockFocus();
    dlg->Draw(*vg, dlg->Bounds());
    vg.reset();
    EXPECT_EQ(w->BackingPixel(20, 15) & 0xFFFFFF, c.want) << "erase " << c.eraseAnswer;
    if (brush) DeleteObject(brush);
    w->Close();
  }
}

}  // namespace
