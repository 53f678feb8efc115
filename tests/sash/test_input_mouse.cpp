// The window view's input without a display: platform events sent to a model window's
// event entry point arrive at window procedures as mouse, wheel, key, focus and gesture
// messages, with the capture redirect, the hit test and the cursor negotiation.
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "platform/Event.h"
#include "platform/Keys.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using platform::Event;
using sashtest::H;
using sashtest::Msg;
using sashtest::Recorder;
using sashtest::TopLevel;
using T = Event::Type;

#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCMOUSEMOVE 0x00A0

// An event at a client point (top left origin) of the window's content.
Event At(const TopLevel& t, T type, int x, int y, int clicks = 1, unsigned mods = 0)
{
  Event e;
  e.type = type;
  e.location = {(double)x, t.window->Frame().h - y};
  e.clickCount = clicks;
  e.modifiers = mods;
  return e;
}

platform::Ref<Sash_vQuavermill_hwnd> Shown(platform::Ref<Sash_vQuavermill_hwnd> v)
{
  ShowWindow(H(v), SW_SHOW);
  return v;
}

// The input messages of one window: without the hit tests (and the frame questions of the
// default one) and the focus messages.
std::vector<Msg> Of(const Recorder& r, HWND h)
{
  std::vector<Msg> out;
  for (const Msg& m : r.log)
    if (m.hwnd == h && m.msg != WM_NCHITTEST && m.msg != WM_NCCALCSIZE && m.msg != WM_SETFOCUS &&
        m.msg != WM_KILLFOCUS && m.msg != WM_MOUSEACTIVATE)
      out.push_back(m);
  return out;
}

Msg Last(const Recorder& r, HWND h, UINT msg)
{
  for (auto it = r.log.rbegin(); it != r.log.rend(); ++it)
    if (it->hwnd == h && it->msg == msg) return *it;
  return {};
}

std::vector<UINT> Codes(const std::vector<Msg>& ms)
{
  std::vector<UINT> out;
  for (const Msg& m : ms) out.push_back(m.msg);
  return out;
}

struct Input : ::testing::Test
{
  Recorder rec;
  TopLevel top{200, 300, 160, 100};
  void SetUp() override
  {
    SASH_EnableRightClickEmulate(false);
    SASH_SetCursor(nullptr);
    ShowWindow(top.Content(), SW_SHOW);
    rec.log.clear();
  }
  void TearDown() override
  {
    rec.answer = nullptr;  // its captures are gone
    ReleaseCapture();
    SASH_EnableRightClickEmulate(true);  // the default
  }
  void Send(T type, int x, int y, int clicks = 1, unsigned mods = 0)
  {
    top.window->SendEvent(At(top, type, x, y, clicks, mods));
  }
};

TEST_F(Input, ClicksAndDoubleClicksWithClientCoordinates)
{
  Send(T::MouseDown, 10, 20);
  Send(T::MouseUp, 11, 21);
  Send(T::MouseDown, 11, 21, 2);
  Send(T::MouseUp, 11, 21, 2);
  const std::vector<Msg> ms = Of(rec, top.Content());
  const std::vector<UINT> want = {WM_LBUTTONDOWN,   WM_LBUTTONUP, WM_SETCURSOR,
                                  WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_SETCURSOR};
  ASSERT_EQ(Codes(ms), want);
  EXPECT_EQ(ms[0].l, SASH_MakePointParam(10, 20));
  EXPECT_EQ(ms[0].w, 0u);
  EXPECT_EQ(ms[1].l, SASH_MakePointParam(11, 21));
  // The cursor question after a release: the view, and (message << 16) | hit code.
  EXPECT_EQ(ms[2].w, (WPARAM)top.Content());
  EXPECT_EQ(ms[2].l, (LPARAM)((WM_LBUTTONUP << 16) | 1));
  EXPECT_EQ(rec.Count(top.Content(), WM_NCHITTEST), 4);
}

TEST_F(Input, PositionsRoundAndGoNegativeOutsideTheView)
{
  Event e = At(top, T::MouseDown, 0, 0);
  e.location = {10.5, top.window->Frame().h - 19.4};
  top.window->SendEvent(e);
  EXPECT_EQ(Last(rec, top.Content(), WM_LBUTTONDOWN).l, SASH_MakePointParam(11, 19));
  // A drag leaves the view and keeps going to it, with coordinates past its edges.
  rec.log.clear();
  SetCapture(top.Content());
  Send(T::MouseDragged, -5, 130);
  const std::vector<Msg> ms = Of(rec, top.Content());
  ASSERT_EQ(Codes(ms), std::vector<UINT>{WM_MOUSEMOVE});
  EXPECT_EQ(SASH_PointParamX(ms[0].l), -5);
  EXPECT_EQ(SASH_PointParamY(ms[0].l), 130);
}

TEST_F(Input, ControlClickIsARightClickWhileEmulating)
{
  SASH_EnableRightClickEmulate(true);
  Send(T::MouseDown, 5, 5, 1, Event::kControl);
  Send(T::MouseUp, 5, 5, 1, Event::kControl);
  EXPECT_EQ(rec.Count(top.Content(), WM_RBUTTONDOWN), 1);
  EXPECT_EQ(rec.Count(top.Content(), WM_RBUTTONUP), 1);
  EXPECT_EQ(rec.Count(top.Content(), WM_LBUTTONUP), 0);
  // A Control-double-click does not mark the press as a right one: its release is left.
  rec.log.clear();
  Send(T::MouseDown, 5, 5, 2, Event::kControl);
  EXPECT_EQ(top.content->SashIsFakeRightMouse(), 0);
  Send(T::MouseUp, 5, 5, 2, Event::kControl);
  EXPECT_EQ(rec.Count(top.Content(), WM_RBUTTONDBLCLK), 1);
  EXPECT_EQ(rec.Count(top.Content(), WM_LBUTTONUP), 1);
  // Without emulation a Control-click is a left click.
  SASH_EnableRightClickEmulate(false);
  rec.log.clear();
  Send(T::MouseDown, 5, 5, 1, Event::kControl);
  EXPECT_EQ(rec.Count(top.Content(), WM_LBUTTONDOWN), 1);
}

TEST_F(Input, HitTestAnswerTurnsButtonsNonClient)
{
  rec.answer = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    return msg == WM_NCHITTEST ? 2 : DefWindowProc(h, msg, w, l);
  };
  Send(T::MouseDown, 30, 40);
  Send(T::MouseMoved, 31, 40);
  const std::vector<Msg> ms = Of(rec, top.Content());
  ASSERT_EQ(Codes(ms), (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCMOUSEMOVE}));
  EXPECT_EQ(ms[0].w, 2u);
  // Both carry the screen position, y upward: screen = window frame + base point.
  EXPECT_EQ(SASH_PointParamX(ms[0].l), 200 + 30);
  EXPECT_EQ(SASH_PointParamY(ms[0].l), 300 + 100 - 40);
  // The hit test itself was asked with the same screen position.
  auto hit = std::find_if(rec.log.begin(), rec.log.end(), [](const Msg& m) { return m.msg == WM_NCHITTEST; });
  ASSERT_NE(hit, rec.log.end());
  EXPECT_EQ(hit->l, ms[0].l);
}

TEST_F(Input, WheelDeltasAndNoHitTest)
{
  struct
  {
    double dy, dx;
    UINT msg;
    int steps;
  } cases[] = {{-0.1, 0, WM_MOUSEWHEEL, -6}, {1, 0, WM_MOUSEWHEEL, 60}, {0, 2.5, WM_MOUSEHWHEEL, 150}};
  for (auto& c : cases)
  {
    rec.log.clear();
    Event e = At(top, T::ScrollWheel, 40, 30);
    e.deltaX = c.dx;
    e.deltaY = c.dy;
    top.window->SendEvent(e);
    ASSERT_EQ(rec.log.size(), 1u);
    EXPECT_EQ(rec.log[0].msg, c.msg);
    EXPECT_EQ((INT_PTR)rec.log[0].w, (INT_PTR)c.steps * 65536);
    EXPECT_EQ(rec.log[0].l, SASH_MakePointParam(240, 370));  // screen position
  }
}

TEST_F(Input, CaptureTakesClicksInItsWindowOnly)
{
  auto a = Shown(sashtest::MakeView(top.Content(), 0, 0, 80, 100));
  auto b = Shown(sashtest::MakeView(top.Content(), 80, 0, 80, 100));
  TopLevel other(500, 300, 100, 100);
  ShowWindow(other.Content(), SW_SHOW);
  SetCapture(H(a));
  Send(T::MouseDown, 100, 10);  // over b
  EXPECT_EQ(rec.Count(H(a), WM_LBUTTONDOWN), 1);
  EXPECT_EQ(rec.Count(H(b), WM_LBUTTONDOWN), 0);
  EXPECT_EQ(Last(rec, H(a), WM_LBUTTONDOWN).l, SASH_MakePointParam(100, 10));  // in a's coordinates
  // No hit test and no cursor question while the capture is held.
  EXPECT_EQ(rec.Count(H(a), WM_NCHITTEST), 0);
  Send(T::MouseUp, 100, 10);
  EXPECT_EQ(rec.Count(H(a), WM_SETCURSOR), 0);
  // A click in another window stays there.
  other.window->SendEvent(At(other, T::MouseDown, 10, 10));
  EXPECT_EQ(rec.Count(other.Content(), WM_LBUTTONDOWN), 1);
  EXPECT_EQ(rec.Count(H(a), WM_LBUTTONDOWN), 1);
  // Moves without a button reach only the capture holder.
  Send(T::MouseMoved, 100, 20);
  EXPECT_EQ(rec.Count(H(b), WM_MOUSEMOVE), 0);
}

TEST_F(Input, CursorQuestionAfterMovesAndReleasesOnly)
{
  Send(T::MouseMoved, 10, 10);
  Send(T::RightMouseDown, 10, 10);
  Send(T::RightMouseUp, 10, 10);
  Send(T::OtherMouseDown, 10, 10);
  Send(T::OtherMouseUp, 10, 10);
  const std::vector<UINT> want = {WM_MOUSEMOVE, WM_SETCURSOR,   WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU,
                                  WM_SETCURSOR, WM_MBUTTONDOWN, WM_MBUTTONUP,   WM_SETCURSOR};
  EXPECT_EQ(Codes(Of(rec, top.Content())), want);
  // Unanswered, the arrow is made current; an answer keeps the cursor the view set.
  EXPECT_EQ(SASH_GetCursor(), SASH_LoadCursor((const char*)(intptr_t)IDC_ARROW));
  HCURSOR ibeam = SASH_LoadCursor((const char*)(intptr_t)IDC_IBEAM);
  rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != WM_SETCURSOR) return DefWindowProc(h, msg, w, l);
    SASH_SetCursor(ibeam);
    return 1;
  };
  Send(T::MouseMoved, 12, 10);
  EXPECT_EQ(SASH_GetCursor(), ibeam);
}

TEST_F(Input, DisabledViewReportsOnlyRightAndMiddlePresses)
{
  EnableWindow(top.Content(), 0);
  Send(T::MouseDown, 10, 10);
  Send(T::MouseUp, 10, 10);
  Send(T::MouseMoved, 10, 10);
  Send(T::RightMouseDown, 10, 10);
  Send(T::RightMouseUp, 10, 10);
  Send(T::OtherMouseDown, 10, 10);
  EXPECT_EQ(Codes(Of(rec, top.Content())), (std::vector<UINT>{WM_RBUTTONDOWN, WM_MBUTTONDOWN}));
}

// A click on a window that is not key activates it. An enabled view under it is told
// (WM_MOUSEACTIVATE to it and to its parent) and gets the click too; a disabled one does
// not, and neither gets the release.
TEST_F(Input, FirstClickOnAnInactiveWindowActivatesIt)
{
  struct Case
  {
    bool enabled;
    int activates, presses, releases;
  } cases[] = {{true, 1, 1, 1}, {false, 0, 0, 0}};
  // Taking the focus sends WM_MOUSEACTIVATE after WM_SETFOCUS too; the rest come from
  // the first click.
  auto FirstMouseAsks = [&](HWND h) { return rec.Count(h, WM_MOUSEACTIVATE) - rec.Count(h, WM_SETFOCUS); };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.enabled);
    TopLevel front(500, 300, 100, 100);
    ShowWindow(front.Content(), SW_SHOW);
    front.window->MakeKeyAndOrderFront();
    auto v = Shown(sashtest::MakeView(top.Content(), 10, 10, 60, 60));
    EnableWindow(H(v), c.enabled);
    rec.log.clear();
    Send(T::MouseDown, 20, 20);
    Send(T::MouseUp, 20, 20);
    EXPECT_TRUE(top.window->IsKey());
    EXPECT_EQ(FirstMouseAsks(H(v)), c.activates);
    EXPECT_EQ(FirstMouseAsks(top.Content()), c.activates);
    EXPECT_EQ(rec.Count(H(v), WM_LBUTTONDOWN), c.presses);
    EXPECT_EQ(rec.Count(H(v), WM_LBUTTONUP), c.releases);
    // On the key window a click is not asked about.
    EnableWindow(H(v), 1);
    rec.log.clear();
    Send(T::MouseDown, 20, 20);
    Send(T::MouseUp, 20, 20);
    EXPECT_EQ(FirstMouseAsks(H(v)), 0);
    EXPECT_EQ(rec.Count(H(v), WM_LBUTTONDOWN), 1);
    DestroyWindow(H(v));
  }
}

TEST_F(Input, DestroyedViewGetsNothing)
{
  auto child = Shown(sashtest::MakeView(top.Content(), 0, 0, 160, 100));
  rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (h == H(child) && msg == WM_NCHITTEST) DestroyWindow(h);  // gone in the middle
    return DefWindowProc(h, msg, w, l);
  };
  Send(T::MouseDown, 10, 10);
  EXPECT_EQ(rec.Count(H(child), WM_LBUTTONDOWN), 0);
  EXPECT_EQ(SASH_SendMouseMessage(child.get(), WM_LBUTTONDOWN, At(top, T::MouseDown, 1, 1)), -1);
  EXPECT_EQ(SASH_SendMouseMessage(nullptr, WM_LBUTTONDOWN, At(top, T::MouseDown, 1, 1)), 0);
}

TEST_F(Input, KeysGoToTheFocusAndUpWhenPassedOn)
{
  auto child = Shown(sashtest::MakeView(top.Content(), 0, 0, 80, 50));
  ASSERT_TRUE(top.window->MakeFirstResponder(child.get()));
  EXPECT_EQ(rec.Count(H(child), WM_SETFOCUS), 1);
  EXPECT_EQ(rec.Count(H(child), WM_MOUSEACTIVATE), 1);
  rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_KEYDOWN && h == H(child)) return w == 'A' ? 0 : SASH_PASS_KEY_ON;
    return msg == WM_KEYDOWN || msg == WM_KEYUP ? 0 : DefWindowProc(h, msg, w, l);
  };
  top.window->SendEvent(platform::KeyEventFromGdk(true, 'a', 38, 4));  // Ctrl+A
  top.window->SendEvent(platform::KeyEventFromGdk(true, 0xff1b, 9, 0));  // Escape
  top.window->SendEvent(platform::KeyEventFromGdk(false, 0xff1b, 9, 0));
  std::vector<Msg> keys;
  for (const Msg& m : rec.log)
    if (m.msg == WM_KEYDOWN || m.msg == WM_KEYUP) keys.push_back(m);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].hwnd, H(child));
  EXPECT_EQ(keys[0].w, (WPARAM)'A');
  EXPECT_EQ(keys[0].l, FVIRTKEY | FCONTROL);
  EXPECT_EQ(keys[1].hwnd, H(child));  // Escape: passed on ...
  EXPECT_EQ(keys[2].hwnd, top.Content());  // ... to the parent
  EXPECT_EQ(keys[2].w, (WPARAM)VK_ESCAPE);
  EXPECT_EQ(keys[3].msg, (UINT)WM_KEYUP);
  // Moving the focus away tells the view.
  ASSERT_TRUE(top.window->MakeFirstResponder(nullptr));
  EXPECT_EQ(rec.Count(H(child), WM_KILLFOCUS), 1);
}

// The gesture records as a window procedure reads them.
struct Gesture
{
  unsigned int cbSize, dwFlags, dwID;
  HWND hwndTarget;
  short x, y;
  unsigned int dwInstanceID, dwSequenceID;
  unsigned long long ullArguments;
  unsigned int cbExtraArgs;
};
static_assert(sizeof(Gesture) == 56);

TEST_F(Input, GesturesSendBeginAndEndRecords)
{
  std::vector<Gesture> seen;
  std::vector<WPARAM> params;
  rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != WM_GESTURE) return DefWindowProc(h, msg, w, l);
    Gesture g;
    memcpy(&g, (const void*)l, sizeof g);
    seen.push_back(g);
    params.push_back(w);
    return 0;
  };
  struct
  {
    T type;
    double value;
    unsigned id;
    unsigned long long begin, end;
  } cases[] = {
    {T::Magnify, 0, GID_ZOOM, 1024, 1025},         {T::Magnify, -1, GID_ZOOM, 1024, 512},
    {T::Magnify, 0.5, GID_ZOOM, 1024, 1536},       {T::Magnify, 3, GID_ZOOM, 1024, 2048},
    {T::Rotate, 0, GID_ROTATE, 0, 32768},          {T::Rotate, -0.0001, GID_ROTATE, 0, 32766},
    {T::Rotate, 30, GID_ROTATE, 0, 32767 + 16383}, {T::Rotate, -200, GID_ROTATE, 0, 0},
  };
  for (auto& c : cases)
  {
    seen.clear();
    params.clear();
    Event e = At(top, c.type, 10, 20);
    e.magnification = c.value;
    e.rotation = c.value;
    top.window->SendEvent(e);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].dwFlags, (unsigned)GF_BEGIN);
    EXPECT_EQ(seen[1].dwFlags, (unsigned)GF_END);
    EXPECT_EQ(seen[0].dwID, c.id);
    EXPECT_EQ(seen[0].ullArguments, c.begin);
    EXPECT_EQ(seen[1].ullArguments, c.end) << c.value;
    EXPECT_EQ(params[0], 0u);
    EXPECT_EQ(params[1], c.end);
    EXPECT_EQ(seen[0].cbSize, 56u);
    EXPECT_EQ(seen[0].hwndTarget, top.Content());
    EXPECT_EQ(seen[0].x, 210);
    EXPECT_EQ(seen[0].y, 380);
  }
  // A swipe to the left moves the end's location by one view width.
  seen.clear();
  Event swipe = At(top, T::Swipe, 10, 20);
  swipe.deltaX = -1;
  top.window->SendEvent(swipe);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].dwID, (unsigned)GID_PAN);
  EXPECT_EQ(seen[1].x, 210 - 160);
  EXPECT_EQ(seen[1].y, 380);
}

}  // namespace
