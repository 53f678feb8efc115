// Dialogs without a display: resource lookup and resource-less ids, placement of top-level
// dialogs, modal dialog boxes (EndDialog from WM_INITDIALOG, nested loops with timers and
// posted messages firing inside, input to other windows dropped), and the window classes'
// messages for the close button, size, zoom, moves, size limits and key status.
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-misc.h"
#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace sashtest;
using platform::Application;
using platform::Event;
using platform::Ref;
using platform::View;
using platform::Window;

namespace {

// The integer widens through uintptr_t before the cast, so the result has pointer size. It is an
// id in the form of a pointer and must not be dereferenced or printed as a string.
#define RESID(n) ((const char*)(uintptr_t)(n))

// Dialog procedures are plain functions: the test's behaviour per message lives here.
struct DlgScript
{
  std::vector<Msg> log;
  // A message with no entry here is still logged and is answered 0.
  std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> on;
  // One script at a time: the constructor replaces the current one and the destructor clears it,
  // so a second script in the same scope would cut off the first.
  static DlgScript*& Current()
  {
    static DlgScript* s = nullptr;
    return s;
  }
  DlgScript() { Current() = this; }
  ~DlgScript() { Current() = nullptr; }
  // A null handle counts the message for all windows together.
  int Count(HWND h, UINT m) const
  {
    int n = 0;
    for (const Msg& x : log) n += (x.hwnd == h || !h) && x.msg == m;
    return n;
  }
};

LRESULT ScriptProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  DlgScript* s = DlgScript::Current();
  if (!s) return 0;
  // Logged before the handler runs, so a handler finds its own message in the log, and messages
  // sent from inside it come after. The vector may reallocate then, so keep no reference into it
  // across a send.
  s->log.push_back({h, msg, w, l});
  auto it = s->on.find(msg);
  return it != s->on.end() ? it->second(h, w, l) : 0;
}

// The records link through their last field, g_plain to g_resizable to g_child, and are defined in
// reverse because each takes the address of the next.
SASH_DialogResourceIndex g_child = {RESID(300), nullptr, 1 | 4, nullptr, 120, 80, nullptr};
SASH_DialogResourceIndex g_resizable = {RESID(200), "Resizable", 2 | 4, nullptr, 240, 160, &g_child};
SASH_DialogResourceIndex g_plain = {RESID(100), "Plain", 4, nullptr, 200, 100, &g_resizable};

// A view that counts the input it gets (to see what a modal loop lets through).
class CountingView : public View
{
public:
  using View::View;
  int mouse = 0, keys = 0;
  void MouseDown(const Event&) override { mouse++; }
  void KeyDown(const Event&) override { keys++; }
  // Lets the view take the key focus, so that a key count of zero means the event was dropped and
  // not that it had no receiver.
  bool AcceptsFirstResponder() const override { return true; }
};

Event MouseDownAt(double x, double y)
{
  Event e;
  e.type = Event::Type::MouseDown;
  e.location = {x, y};
  return e;
}

Event KeyA()
{
  Event e;
  e.type = Event::Type::KeyDown;
  e.keyCode = 0;
  e.characters = e.charactersIgnoringModifiers = "a";
  return e;
}

// A layer top-level window (which can own dialogs) at a screen frame.
struct LayerParent
{
  Ref<Sash_vQuavermill_hwnd> content;
  HWND win;
  LayerParent(double x, double y, double w, double h)
  {
    content = MakeView(nullptr, 0, 0, w, h);
    win = SASH_CreateModelessFrameForWindow(H(content), nullptr, 7);
    // The size matches the content; only the position is new. Screen y grows upward, so the
    // window's top edge is at y + h.
    SASH_WindowOf(win)->SetFrame({x, y, w, h}, false);
  }
  ~LayerParent() { DestroyWindow(win); }
  HWND Content() const { return H(content); }
};

// Gives null for a handle that is no view and for a view that is in no window.
Window* WindowOfDialog(HWND dlg)
{
  View* v = SASH_ViewOf(dlg);
  return v ? v->GetWindow() : nullptr;
}

}  // namespace

TEST(SashDialogs, ResourceLessIdsChooseChildOrWindowAndStyle)
{
  DlgScript s;
  TopLevel parent(100, 100, 400, 300);
  struct Case
  {
    // Without a parent 0x400000 gives style 7; bit 1 adds 8, bit 2 takes away 4 and bit 4 takes
    // away 2, so 0x400003 gives 7 + 8 - 4 = 11. Bit 1 also asks for a window of its own where a
    // parent would otherwise make the dialog a child.
    uintptr_t id;
    bool withParent;
    bool child;
    unsigned style;
  } cases[] = {
    {0x400000, true, true, 15},   {0x400001, true, false, 15}, {0x400002, false, false, 3}, {0x400004, false, false, 5},
    {0x400003, false, false, 11}, {0x400000, false, false, 7}, {0, true, true, 15},  // a plain id 0 is a child request
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << " parent " << c.withParent);
    HWND d = SASH_CreateDialog(&g_plain, RESID(c.id), c.withParent ? parent.Content() : nullptr, ScriptProc, 0);
    ASSERT_NE(d, nullptr);
    View* v = SASH_ViewOf(d);
    auto* lv = SASH_LayerViewOf(d);
    ASSERT_NE(lv, nullptr);
    if (c.child)
    {
      EXPECT_EQ(v->Superview(), parent.content.get());
      EXPECT_EQ(v->Frame().w, 300);
      EXPECT_EQ(v->Frame().h, 200);
      EXPECT_TRUE(v->IsHidden());
    }
    else
    {
      Window* w = v->GetWindow();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->ContentView(), v);
      EXPECT_EQ(w->StyleMask(), c.style);
      EXPECT_EQ(w->Frame().w, 10);
      EXPECT_EQ(w->Frame().h, 10);
    }
    // Checked for children too: they have no window of their own to carry the style, so the view
    // has to remember it.
    EXPECT_EQ(lv->SashCreateWindowFlags(), c.style);
    DestroyWindow(d);
  }
}

TEST(SashDialogs, ResourcesAreFoundAlongTheListOrRefused)
{
  DlgScript s;
  LayerParent parent(300, 400, 500, 300);
  // A top-level dialog: 50 right of the parent's left edge, its top 100 below the parent's top.
  HWND d = SASH_CreateDialog(&g_plain, RESID(200), parent.Content(), ScriptProc, 0);
  Window* w = WindowOfDialog(d);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Frame().x, 350);
  // The parent's top is 400 + 300 = 700. The dialog's top lies 100 below that, at 600, and its
  // origin another 160 lower, at 440.
  EXPECT_EQ(w->Frame().y, 700 - 160 - 100);
  EXPECT_EQ(w->Frame().w, 240);
  EXPECT_EQ(w->StyleMask(), 15u);  // resizable: title, close, minimise and resize
  EXPECT_EQ(w->Title(), "Resizable");
  EXPECT_EQ(s.Count(d, WM_INITDIALOG), 1);
  // The parent's window owns it.
  EXPECT_EQ(SASH_OwnerWindowOf(d)->SashGetOwner(), SASH_WindowOf(parent.win));
  DestroyWindow(d);
  EXPECT_FALSE(IsWindow(d));

  // Without a parent the work area places it.
  RECT work;
  SASH_GetViewPort(&work, nullptr, true);
  d = SASH_CreateDialog(&g_plain, RESID(100), nullptr, ScriptProc, 0);
  w = WindowOfDialog(d);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Frame().x, work.left + 50);
  // With y growing upward, the rectangle's bottom field holds the upper edge of the work area. The
  // first 100 is the dialog's height, the second the gap above it.
  EXPECT_EQ(w->Frame().y, work.bottom - 100 - 100);
  EXPECT_EQ(w->StyleMask(), 7u);
  DestroyWindow(d);

  // A child resource inside a parent; missing ids.
  d = SASH_CreateDialog(&g_plain, RESID(300), parent.Content(), ScriptProc, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(SASH_ViewOf(d)->Superview(), parent.content.get());
  EXPECT_EQ(SASH_CreateDialog(&g_plain, RESID(999), parent.Content(), ScriptProc, 0), nullptr);
  EXPECT_EQ(SASH_CreateDialog(nullptr, RESID(100), nullptr, ScriptProc, 0), nullptr);
  // The search starts at the record given: an earlier record is not found.
  EXPECT_EQ(SASH_CreateDialog(&g_resizable, RESID(100), nullptr, ScriptProc, 0), nullptr);
  EXPECT_EQ(SASH_DialogBox(&g_plain, RESID(999), nullptr, ScriptProc, 0), -1);
  // Record 300 exists but is a child resource, and without a parent there is nothing to put it in;
  // the box reports -1, as for a missing id.
  EXPECT_EQ(SASH_DialogBox(&g_plain, RESID(300), nullptr, ScriptProc, 0), -1);
  // One each for the dialogs 200, 100 and 300 that were made: a refused request must not reach the
  // procedure.
  EXPECT_EQ(s.Count(nullptr, WM_INITDIALOG), 3);
}

TEST(SashDialogs, EndDialogDuringInitDialogRunsNoLoop)
{
  DlgScript s;
  Window* seen = nullptr;
  s.on[WM_INITDIALOG] = [&](HWND h, WPARAM, LPARAM l) {
    seen = WindowOfDialog(h);
    // The creation parameter, 42 here, comes back as the result, which shows that an end given
    // before the loop starts is kept.
    EndDialog(h, (int)l);
    EXPECT_EQ(Application::ModalWindow(), nullptr);
    return (LRESULT)0;
  };
  s.on[WM_DESTROY] = [&](HWND, WPARAM, LPARAM) {
    EXPECT_EQ(platform::RunLoop::NestedDepth(), 0);
    return (LRESULT)0;
  };
  EXPECT_EQ(SASH_DialogBox(&g_plain, RESID(100), nullptr, ScriptProc, 42), 42);
  EXPECT_EQ(s.Count(nullptr, WM_DESTROY), 1);
  ASSERT_NE(seen, nullptr);
  // The pointer may be stale by now, so IsLive has to come first; the short circuit keeps IsClosed
  // from touching a freed window.
  EXPECT_FALSE(Window::IsLive(seen) && !seen->IsClosed());
}

TEST(SashDialogs, NestedModalLoopsRunTimersAndPostedMessagesAndBlockOtherWindows)
{
  SASH_Internal_PostMessage_Init();
  DlgScript s;
  Ref<Window> other(new Window({0, 0, 200, 200}, 0));
  Ref<CountingView> counter(new CountingView({0, 0, 200, 200}));
  other->SetContentView(counter.get());
  // The counter needs the focus, or the key events sent below would miss it even without a modal
  // dialog.
  other->MakeFirstResponder(counter.get());
  other->OrderFront();

  HWND outer = nullptr, inner = nullptr;
  int innerResult = 0;
  std::vector<std::string> steps;
  const UINT kOpenInner = 0x400, kEndInner = 0x401;
  s.on[WM_INITDIALOG] = [&](HWND h, WPARAM, LPARAM l) {
    // The creation parameter tells the dialogs apart: 1 for the outer, 2 for the inner.
    if (l == 1)
    {
      outer = h;
      SetTimer(h, 5, 1, nullptr);  // the outer dialog's timer opens the inner one
    }
    else
    {
      inner = h;
      PostMessage(h, kEndInner, 0, 0);  // delivered inside the inner loop
    }
    return (LRESULT)1;
  };
  s.on[WM_TIMER] = [&](HWND h, WPARAM id, LPARAM) {
    if (h != outer || id != 5) return (LRESULT)0;
    // A timer repeats until it is killed. Left running, it would fire again inside the inner loop
    // and ask for another inner dialog.
    KillTimer(h, 5);
    steps.push_back("timer");
    EXPECT_EQ(Application::ModalWindow(), WindowOfDialog(outer));
    PostMessage(h, kOpenInner, 0, 0);
    return (LRESULT)0;
  };
  s.on[kOpenInner] = [&](HWND h, WPARAM, LPARAM) {
    steps.push_back("open inner");
    // This call returns only when the inner dialog has ended, so the handler for kEndInner runs
    // while this one is still on the stack.
    innerResult = SASH_DialogBox(&g_plain, RESID(200), h, ScriptProc, 2);
    steps.push_back("inner returned");
    EndDialog(h, innerResult + 1);
    return (LRESULT)0;
  };
  s.on[kEndInner] = [&](HWND h, WPARAM, LPARAM) {
    steps.push_back("end inner");
    // The outer loop is still active beneath the inner one, hence two.
    EXPECT_EQ(platform::RunLoop::NestedDepth(), 2);
    EXPECT_EQ(Application::ModalWindow(), WindowOfDialog(h));
    // Input to any other window is dropped while the dialog runs, the outer dialog included.
    Application::SendEvent(other.get(), MouseDownAt(10, 10));
    Application::SendEvent(other.get(), KeyA());
    Application::SendEvent(WindowOfDialog(outer), KeyA());
    EXPECT_EQ(counter->mouse + counter->keys, 0);
    EndDialog(h, 7);
    EndDialog(h, 9);  // a second end changes nothing: the loop has already been told
    return (LRESULT)0;
  };
  const int r = SASH_DialogBox(&g_plain, RESID(100), nullptr, ScriptProc, 1);
  EXPECT_EQ(innerResult, 9) << "the stored result is the last one given";
  // The inner box returns 9, the later of 7 and 9, and the handler that opened it ends the outer
  // one with 9 + 1.
  EXPECT_EQ(r, 10);
  EXPECT_EQ(steps, (std::vector<std::string>{"timer", "open inner", "end inner", "inner returned"}));
  // The handles are dead by now and serve only as keys into the log. Two calls of EndDialog must
  // still give a single WM_DESTROY.
  EXPECT_EQ(s.Count(inner, WM_DESTROY), 1);
  EXPECT_EQ(s.Count(outer, WM_DESTROY), 1);
  EXPECT_EQ(Application::ModalWindow(), nullptr);
  // Input flows again once the loops have ended.
  Application::SendEvent(other.get(), MouseDownAt(10, 10));
  Application::SendEvent(other.get(), KeyA());
  EXPECT_EQ(counter->mouse, 1);
  EXPECT_EQ(counter->keys, 1);
  other->Close();
}

TEST(SashDialogs, EndDialogIgnoresWhatIsNoModalDialog)
{
  DlgScript s;
  HWND modeless = SASH_CreateDialog(&g_plain, RESID(100), nullptr, ScriptProc, 0);
  auto loose = MakeView(nullptr);
  EndDialog(nullptr, 1);
  EndDialog(H(loose), 1);
  // An address that is no view at all: the handle has to be checked before it is used as one.
  EndDialog((HWND)&s, 1);
  // A real dialog, but no modal loop runs it, so it stays open until DestroyWindow.
  EndDialog(modeless, 1);
  EXPECT_TRUE(IsWindow(modeless));
  EXPECT_FALSE(WindowOfDialog(modeless)->IsClosed());
  EXPECT_EQ(s.Count(modeless, WM_DESTROY), 0);
  DestroyWindow(modeless);
}

TEST(SashDialogs, CloseButtonAsksTheDialogAndNeverClosesByItself)
{
  DlgScript s;
  HWND closing = nullptr;
  s.on[WM_INITDIALOG] = [&](HWND h, WPARAM, LPARAM) {
    // Posted so that the close button is pressed inside the modal loop, once the dialog is
    // running.
    PostMessage(h, 0x400, 0, 0);
    return (LRESULT)1;
  };
  s.on[0x400] = [&](HWND h, WPARAM, LPARAM) {
    closing = h;
    WindowOfDialog(h)->PerformClose();
    return (LRESULT)0;
  };
  // WM_CLOSE answered 0: IDCANCEL follows, and the procedure ends the dialog.
  s.on[WM_COMMAND] = [&](HWND h, WPARAM w, LPARAM) {
    if (w == IDCANCEL) EndDialog(h, IDCANCEL);
    return (LRESULT)1;
  };
  SASH_Internal_PostMessage_Init();
  EXPECT_EQ(SASH_DialogBox(&g_plain, RESID(100), nullptr, ScriptProc, 0), IDCANCEL);
  ASSERT_EQ(s.Count(closing, WM_CLOSE), 1);
  ASSERT_EQ(s.Count(closing, WM_COMMAND), 1);

  // A procedure that handles WM_CLOSE gets no IDCANCEL.
  s.log.clear();
  // The WM_INITDIALOG handler from above posts 0x400 again, but no loop runs before DestroyWindow,
  // so the single WM_CLOSE counted below comes from the direct PerformClose.
  HWND d = SASH_CreateDialog(&g_plain, RESID(100), nullptr, ScriptProc, 0);
  s.on[WM_CLOSE] = [](HWND, WPARAM, LPARAM) { return (LRESULT)1; };
  WindowOfDialog(d)->PerformClose();
  EXPECT_EQ(s.Count(d, WM_CLOSE), 1);
  EXPECT_EQ(s.Count(d, WM_COMMAND), 0);
  EXPECT_FALSE(WindowOfDialog(d)->IsClosed());
  DestroyWindow(d);
}

TEST(SashDialogs, SizeZoomAndMoveMessages)
{
  DlgScript s;
  platform::Screen screen;
  screen.frame = {0, 0, 1024, 768};
  screen.visibleFrame = {0, 0, 1024, 740};
  // A fixed screen gives the zoom a known area that is larger than the dialog; the empty list at
  // the end of the test takes it away again.
  platform::testing::SetScreens({screen});
  HWND d = SASH_CreateDialog(&g_plain, RESID(200), nullptr, ScriptProc, 0);
  Window* w = WindowOfDialog(d);
  auto sizes = [&] {
    std::vector<WPARAM> out;
    for (const Msg& m : s.log)
      if (m.hwnd == d && m.msg == WM_SIZE) out.push_back(m.w);
    return out;
  };
  s.log.clear();
  w->Zoom();
  ASSERT_FALSE(sizes().empty());
  // In Win32 terms 2 is SIZE_MAXIMIZED and 0 is SIZE_RESTORED. Only the last message counts here,
  // while un-zooming must send nothing but 0.
  EXPECT_EQ(sizes().back(), 2u) << "zoomed";
  s.log.clear();
  w->Zoom();
  ASSERT_FALSE(sizes().empty());
  for (WPARAM p : sizes()) EXPECT_EQ(p, 0u) << "un-zoomed";

  s.log.clear();
  // The size is passed back unchanged, so this is purely a move.
  w->SetFrame({120.6, 80.4, w->Frame().w, w->Frame().h}, false);
  ASSERT_EQ(s.Count(d, WM_MOVE), 1);
  EXPECT_EQ(s.log.back().l, SASH_MakePointParam(121, 80));
  s.log.clear();
  w->SetFrame({-20.5, -3, w->Frame().w, w->Frame().h}, false);
  // Halves round up, toward the greater value: -20.5 becomes -20, where std::round would give -21.
  // The coordinates must also keep their sign when unpacked.
  EXPECT_EQ(SASH_PointParamX(s.log.back().l), -20);
  EXPECT_EQ(SASH_PointParamY(s.log.back().l), -3);
  DestroyWindow(d);
  platform::testing::SetScreens({});
}

TEST(SashDialogs, SizeLimitsComeFromTheDialogsAnswer)
{
  DlgScript s;
  struct MinMax
  {
    // The five points stand in the order of Win32's MINMAXINFO, because lParam is read through
    // this struct; reordering them would write the limits into the wrong fields.
    POINT reserved, maxSize, maxPos, minTrack, maxTrack;
  };
  int maxAnswer = 0;
  s.on[WM_GETMINMAXINFO] = [&](HWND, WPARAM, LPARAM l) {
    auto* mm = (MinMax*)l;
    mm->minTrack = {200, 100};
    // While maxAnswer is 0 the sender's own value stays in place.
    if (maxAnswer) mm->maxTrack = {maxAnswer, 700};
    return (LRESULT)0;
  };
  HWND d = SASH_CreateDialog(&g_plain, RESID(200), nullptr, ScriptProc, 0);
  auto* w = SASH_OwnerWindowOf(d);
  w->SetMaxSize({3000, 2000});
  EXPECT_EQ(w->SashMinSize().w, 200);
  EXPECT_EQ(w->SashMinSize().h, 100);
  for (int answer : {640, 999999, 1000000})
  {
    maxAnswer = answer;
    // The dialog is asked anew at each call, so a changed answer takes effect at once. A width up
    // to 999999 is used as it is; 1000000 counts as no limit and falls back to the window's 3000.
    // The height is judged separately and stays 700.
    EXPECT_EQ(w->SashMaxSize().w, answer > 999999 ? 3000 : answer) << answer;
    EXPECT_EQ(w->SashMaxSize().h, 700);
  }
  DestroyWindow(d);
}

TEST(SashDialogs, KeyStatusActivatesAndChoosesTheMenuBar)
{
  DlgScript s;
  // Made-up handles that the test only compares; no menu stands behind them.
  HMENU ownerMenu = (HMENU)0x5001, fallback = (HMENU)0x5002, modalMenu = (HMENU)0x5003;
  SASH_SetDefaultWindowMenu(fallback);
  HWND a = SASH_CreateDialog(&g_plain, RESID(100), nullptr, ScriptProc, 0);
  HWND b = SASH_CreateDialog(&g_plain, RESID(100), a, ScriptProc, 0);
  SASH_LayerViewOf(a)->SashSetMenu(ownerMenu);

  ShowWindow(a, SW_SHOW);
  EXPECT_EQ(SASH_Internal_GetApplicationMenu(), ownerMenu);
  // Drops what showing the first dialog logged, leaving only the change from a to b.
  s.log.clear();
  ShowWindow(b, SW_SHOW);
  // The owned window has no menu: its owner's is shown.
  EXPECT_EQ(SASH_Internal_GetApplicationMenu(), ownerMenu);
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Msg& m : s.log)
    if (m.msg == WM_ACTIVATE || m.msg == WM_MOUSEACTIVATE) seen.push_back({m.hwnd, m.msg});
  // The window that loses key status hears of it before the new one is activated, and
  // WM_MOUSEACTIVATE comes last.
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{a, WM_ACTIVATE}, {b, WM_ACTIVATE}, {b, WM_MOUSEACTIVATE}}));
  for (const Msg& m : s.log)
  {
    if (m.hwnd == a && m.msg == WM_ACTIVATE)
    {
      EXPECT_EQ(m.w, 0u);
    }
    if (m.hwnd == b && m.msg == WM_ACTIVATE)
    {
      EXPECT_EQ(m.w, 1u);
      EXPECT_EQ((HWND)m.l, a) << "lParam names the window that was key";
    }
  }
  EXPECT_EQ(last_key_window, WindowOfDialog(a));
  // Destroying the window that was key last forgets it.
  DestroyWindow(a);
  // Otherwise the global would keep pointing at a destroyed window.
  EXPECT_EQ(last_key_window, nullptr);

  // With no owner's menu the default menu shows; a dialog box shows the modal default.
  HWND c = SASH_CreateDialog(&g_plain, RESID(100), nullptr, ScriptProc, 0);
  // Clears the menu that is showing, so the fallback can only appear because showing c puts it
  // there.
  SASH_Internal_SetApplicationMenu(nullptr);
  ShowWindow(c, SW_SHOW);
  EXPECT_EQ(SASH_Internal_GetApplicationMenu(), fallback);
  SASH_SetDefaultModalWindowMenu(modalMenu);
  s.on[WM_INITDIALOG] = [](HWND h, WPARAM, LPARAM) {
    PostMessage(h, 0x400, 0, 0);
    return (LRESULT)1;
  };
  s.on[0x400] = [&](HWND h, WPARAM, LPARAM) {
    // Inside the box the modal default goes before the ordinary fallback, which is still set.
    EXPECT_EQ(SASH_Internal_GetApplicationMenu(), modalMenu);
    EndDialog(h, 1);
    return (LRESULT)0;
  };
  SASH_Internal_PostMessage_Init();
  EXPECT_EQ(SASH_DialogBox(&g_plain, RESID(100), c, ScriptProc, 0), 1);
  DestroyWindow(c);
  // Both defaults are global and would carry over into later tests.
  SASH_SetDefaultWindowMenu(nullptr);
  SASH_SetDefaultModalWindowMenu(nullptr);
}
