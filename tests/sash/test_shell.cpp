// Focus, top-level window options, stepped modal runs, desktop services, path cutting and
// mouse routing by hit test, without a display.
#include "KIT/sash/sash-ctrl-draw.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "platform/Application.h"
#include "platform/Display.h"
#include "platform/Event.h"
#include "platform/RunLoop.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace sashtest;
using platform::Application;
using platform::Event;
using platform::Ref;
using platform::View;
using platform::Window;

namespace {

// A layer top-level window with a content view and one focusable child.
struct ShellLayerWindow
{
  Ref<Sash_vQuavermill_hwnd> content, child;
  HWND win;
  ShellLayerWindow()
  {
    content = MakeView(nullptr, 0, 0, 200, 100);
    win = SASH_CreateModelessFrameForWindow(H(content), nullptr, 7);
    child = MakeView(H(content), 10, 10, 50, 20);
  }
  ~ShellLayerWindow() { DestroyWindow(win); }
  Window* W() const { return SASH_WindowOf(win); }
};

// Drops the desktop session from the environment for the life of the object.
struct NoDesktopSession
{
  std::vector<std::pair<std::string, std::string>> saved;
  NoDesktopSession()
  {
    for (const char* n : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP"})
      if (const char* v = getenv(n))
      {
        saved.push_back({n, v});
        unsetenv(n);
      }
  }
  ~NoDesktopSession()
  {
    for (auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
  }
};

}  // namespace

TEST(SashFocus, FocusFollowsTheKeyWindow)
{
  Recorder rec;
  ShellLayerWindow a, b;
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);

  // A hidden window's control takes its window's focus; the window does not become key.
  SetFocus(H(a.child));
  EXPECT_EQ(a.W()->FirstResponder(), a.child.get());
  EXPECT_FALSE(a.W()->IsKey());
  EXPECT_EQ(GetFocus(), nullptr);

  ShowWindow(a.win, SW_SHOWNA);
  ShowWindow(b.win, SW_SHOWNA);
  SetFocus(H(a.child));
  EXPECT_TRUE(a.W()->IsKey());
  EXPECT_EQ(GetFocus(), H(a.child));
  EXPECT_EQ(GetForegroundWindow(), H(a.child));

  // A window handle: its content view takes the focus and it comes to the front.
  SetForegroundWindow(b.win);
  EXPECT_TRUE(b.W()->IsKey());
  EXPECT_EQ(GetFocus(), H(b.content));
  EXPECT_EQ(Window::OrderedWindows().front(), b.W());
  // No focused view: the foreground window is the key window itself.
  b.W()->MakeFirstResponder(nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetForegroundWindow(), b.win);
  // A view that refuses the focus, NULL and views outside windows change nothing.
  a.W()->MakeFirstResponder(a.content.get());
  a.child->SetEnabled(false);
  SetFocus(H(a.child));
  EXPECT_EQ(a.W()->FirstResponder(), a.content.get());
  auto loose = MakeView(nullptr);
  SetFocus(H(loose));
  SetFocus(nullptr);
  EXPECT_TRUE(a.W()->IsKey());
}

TEST(SashWindowOptions, RaiseAmountLevelsAndDefaultButton)
{
  Recorder rec;
  ShellLayerWindow w;
  // The application is active while one of its windows is key.
  ShowWindow(w.win, SW_SHOW);
  platform::RunLoop::RunPending();
  ASSERT_TRUE(Application::IsActive());
  EXPECT_EQ(SASH_SetWindowLevel(H(w.child), 2), 0);
  struct Step
  {
    int amount, level;
  } steps[] = {{3, 5}, {3, 5}, {1, 3}, {0, 2}};
  for (const Step& s : steps)
  {
    SASH_SetWindowWantRaiseAmt(w.win, s.amount);
    EXPECT_EQ(SASH_GetWindowWantRaiseAmt(H(w.content)), s.amount);
    EXPECT_EQ(w.W()->Level(), s.level) << s.amount;
  }
  EXPECT_EQ(SASH_SetWindowLevel(w.win, 0), 2);
  EXPECT_EQ(SASH_GetWindowWantRaiseAmt(nullptr), 0);
  auto loose = MakeView(nullptr);
  EXPECT_EQ(SASH_SetWindowLevel(H(loose), 4), 0);

  // The default button: its id, or 0 while disabled when only an enabled one counts.
  EXPECT_EQ(SASH_GetDefaultButtonID(H(w.content), false), 0);
  w.child->SetTag(12);
  SASH_Internal_SetDefaultButton(w.win, H(w.child));
  for (bool enabled : {true, false})
  {
    w.child->SetEnabled(enabled);
    EXPECT_EQ(SASH_GetDefaultButtonID(H(w.content), true), enabled ? 12 : 0);
    EXPECT_EQ(SASH_GetDefaultButtonID(H(w.content), false), 12);
  }
  EXPECT_EQ(SASH_GetDefaultButtonID(w.win, false), 0) << "a window handle is no view";
  DestroyWindow(H(w.child));
  EXPECT_EQ(SASH_GetDefaultButtonID(H(w.content), false), 0) << "a destroyed button";
}

TEST(SashWindowOptions, RepresentedFileAndFlags)
{
  Recorder rec;
  ShellLayerWindow w;
  bool edited = false;
  SASH_SetWindowRepre(H(w.child), "/tmp/song.fxp", false);
  EXPECT_STREQ(SASH_Internal_GetWindowRepre(w.win, &edited), "/tmp/song.fxp");
  SASH_SetWindowRepre(w.win, nullptr, true);
  EXPECT_STREQ(SASH_Internal_GetWindowRepre(w.win, &edited), "");
  EXPECT_TRUE(edited);
  SetProp(H(w.content), "SASH_DisableWindowRepre", (void*)1);
  SASH_SetWindowRepre(w.win, "/tmp/other.fxp", false);
  EXPECT_STREQ(SASH_Internal_GetWindowRepre(w.win, &edited), "");
  EXPECT_TRUE(edited);

  SASH_SetNoMultiMonitorAutoSize(H(w.content), true);
  EXPECT_TRUE(SASH_OwnerWindowOf(w.win)->m_disableMonitorAutosize);
  SetOpaque(H(w.child), false);
  EXPECT_FALSE(w.child->IsOpaque());
  SetOpaque(w.win, true);  // a window is no layer view: ignored
  SASH_SetWindowShadow(w.win, false);
  SetTransparent(w.win);
}

TEST(SashApplication, AutoHideRestoresTheFirstOptions)
{
  Application::SetPresentationOptions(0);
  SASH_SetAppAutoHideMenuAndDock(2);
  EXPECT_EQ(Application::PresentationOptions(), 6u);
  SASH_SetAppAutoHideMenuAndDock(1);
  EXPECT_EQ(Application::PresentationOptions(), 5u);
  SASH_SetAppAutoHideMenuAndDock(0);
  EXPECT_EQ(Application::PresentationOptions(), 0u);
  SASH_SetAppAutoHideMenuAndDock(7);
  SASH_SetAppAutoHideMenuAndDock(-3);
  EXPECT_EQ(Application::PresentationOptions(), 0u);
}

TEST(SashModalRuns, SteppedRunEndsWithTheCodeGiven)
{
  Recorder rec;
  ShellLayerWindow w;
  EXPECT_EQ(SASH_ModalWindowStart(nullptr), nullptr);
  auto loose = MakeView(nullptr);
  EXPECT_EQ(SASH_ModalWindowStart(H(loose)), nullptr);
  EXPECT_FALSE(SASH_ModalWindowRun(nullptr, nullptr));
  SASH_ModalWindowEnd(nullptr);

  void* run = SASH_ModalWindowStart(H(w.child));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(Application::ModalWindow(), w.W());
  EXPECT_TRUE(w.W()->IsKey());
  int result = -1;
  EXPECT_TRUE(SASH_ModalWindowRun(run, &result));
  EXPECT_TRUE(SASH_ModalWindowRun(run, nullptr));
  EXPECT_EQ(result, -1);
  Application::StopModal(7);
  EXPECT_FALSE(SASH_ModalWindowRun(run, &result));
  EXPECT_EQ(result, 7);
  SASH_ModalWindowEnd(run);
  EXPECT_EQ(Application::ModalWindow(), nullptr);

  // Ended while it still runs: stopped first, and no loop is left behind.
  run = SASH_ModalWindowStart(w.win);
  EXPECT_TRUE(SASH_ModalWindowRun(run, nullptr));
  SASH_ModalWindowEnd(run);
  EXPECT_EQ(Application::ModalWindow(), nullptr);
}

TEST(SashShell, DesktopServicesRefuseWithoutASession)
{
  NoDesktopSession none;
  char path[] = "/tmp/qm-shell-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string select = std::string("/select,\"") + path + "\"";
  struct Case
  {
    const char* file;
    const char* params;
  } cases[] = {
    {"https://example.invalid/", nullptr},
    {"HTTP://example.invalid/", nullptr},
    {path, nullptr},
    {"explorer.exe", select.c_str()},
    {"notepad", path},
    {"/usr/share/applications/x.desktop", nullptr},
    {"/opt/Tool.app", nullptr},
    {nullptr, path},
    {nullptr, nullptr},
    {"", ""},
    {"explorer.exe", "explorer.exe"},
    {"explorer.exe", "/select,\""},
    {"explorer.exe", "/select,\"\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShellExecute(nullptr, "open", c.file, c.params, nullptr, 1), 0)
      << (c.file ? c.file : "(null)") << " " << (c.params ? c.params : "(null)");
  unlink(path);
}

TEST(SashShell, RemoveFilePart)
{
  struct Case
  {
    const char* in;
    const char* out;
    bool result;
  } cases[] = {
    {"/home/user/song.fxp", "/home/user", true},
    {"C:\\Songs\\a.fxp", "C:\\Songs", true},
    {"dir/sub\\file", "dir/sub", true},
    {"/file", "", true},
    {"song.fxp", "", false},
    {"", "", false},
  };
  for (const Case& c : cases)
  {
    char buf[64];
    strcpy(buf, c.in);
    EXPECT_EQ(KIT_remove_filepart(buf), c.result) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  EXPECT_FALSE(KIT_remove_filepart(nullptr));
}

namespace {

// A view whose procedure answers WM_NCHITTEST with a chosen code and counts mouse-downs.
struct HitView
{
  Ref<Sash_vQuavermill_hwnd> v;
  LRESULT answer = 1;
};
std::vector<HitView*> g_hits;
std::vector<HWND> g_downs;
LPARAM g_lastHitPoint = 0;

LRESULT HitProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  if (msg == WM_NCHITTEST)
  {
    g_lastHitPoint = l;
    for (HitView* hv : g_hits)
      if (H(hv->v) == h) return hv->answer;
  }
  return DefWindowProc(h, msg, w, l);
}

// A layer view that notes the mouse-downs delivered to it.
class DownCounter : public Sash_vQuavermill_hwnd
{
public:
  DownCounter(HWND parent, const platform::Rect& frame) : Sash_vQuavermill_hwnd(frame)
  {
    SetSashWindowProc(HitProc);
    SASH_ViewOrContentOf(parent)->AddSubview(this);
  }
  void MouseDown(const Event&) override { g_downs.push_back(SASH_HandleOf(this)); }
};

}  // namespace

TEST(SashInputRouting, OutermostClaimantGetsTheMouseEvent)
{
  Recorder rec;
  TopLevel top(100, 200, 300, 200);
  top.content->SetHidden(false);
  HitView outer, middle, inner;
  outer.v = new DownCounter(top.Content(), {0, 0, 200, 200});
  middle.v = new DownCounter(H(outer.v), {0, 0, 150, 150});
  inner.v = new DownCounter(H(middle.v), {0, 0, 100, 100});
  g_hits = {&outer, &middle, &inner};
  for (HitView* h : g_hits) h->v->SetSashWindowProc(HitProc);
  top.content->SetSashWindowProc(HitProc);
  Event e;
  e.type = Event::Type::MouseDown;
  e.location = {10.4, 190.6};  // base coordinates: inside all three views
  struct Case
  {
    LRESULT outer, middle, inner;
    HitView* receiver;  // null: nobody claims
  } cases[] = {
    {1, 1, 2, &inner},  // the inner view claims
    {2, 1, 2, &outer},  // an enclosing view claims as well: the outer one wins
    {1, 1, 1, nullptr}, {0, 0, 0, nullptr}, {1, -1, 1, &middle},  // -1 claims too
  };
  for (const Case& c : cases)
  {
    outer.answer = c.outer;
    middle.answer = c.middle;
    inner.answer = c.inner;
    g_downs.clear();
    EXPECT_EQ(SASH_HandleMouseEvent(top.window.get(), &e), c.receiver != nullptr);
    EXPECT_EQ(g_downs, c.receiver ? std::vector<HWND>{H(c.receiver->v)} : std::vector<HWND>{});
  }
  EXPECT_EQ(SASH_PointParamX(g_lastHitPoint), 110);
  EXPECT_EQ(SASH_PointParamY(g_lastHitPoint), 391);
  // Not a mouse event, no window, or a window holding the capture: nothing.
  outer.answer = 2;
  Event key;
  key.type = Event::Type::KeyDown;
  EXPECT_FALSE(SASH_HandleMouseEvent(top.window.get(), &key));
  EXPECT_FALSE(SASH_HandleMouseEvent(nullptr, &e));
  SetCapture(H(inner.v));
  EXPECT_FALSE(SASH_HandleMouseEvent(top.window.get(), &e));
  ReleaseCapture();
  EXPECT_TRUE(SASH_HandleMouseEvent(top.window.get(), &e));
  g_hits.clear();
}

TEST(SashInputRouting, GestureRecordIsCopiedWhole)
{
  tagGESTUREINFO in = {};
  in.cbSize = 56;
  in.dwFlags = 1;
  in.dwID = 3;
  in.x = -5;
  in.y = 700;
  in.ullArguments = 0x123456789ull;
  tagGESTUREINFO out = {};
  EXPECT_TRUE(SASH_GetGestureInfo((LPARAM)&in, &out));
  EXPECT_EQ(memcmp(&in, &out, sizeof in), 0);
  EXPECT_FALSE(SASH_GetGestureInfo(0, &out));
  EXPECT_FALSE(SASH_GetGestureInfo((LPARAM)&in, nullptr));
}

namespace {

void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  fputs(text.c_str(), f);
  fclose(f);
  chmod(path.c_str(), mode);
}

}  // namespace

// With a desktop session, a file goes to the application the desktop associates with its
// type: here a desktop entry of the test's own, made the default for plain text, that
// writes the path it was given into a marker file.
TEST(SashShell, FilesOpenWithTheAssociatedApplication)
{
  char root[] = "/tmp/qm-desktop-XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const std::string r = root;
  mkdir((r + "/data").c_str(), 0755);
  mkdir((r + "/data/applications").c_str(), 0755);
  mkdir((r + "/config").c_str(), 0755);
  const std::string marker = r + "/opened", script = r + "/open.sh", doc = r + "/notes.txt";
  WriteFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > " + marker + ".part && mv " + marker + ".part " + marker + "\n",
            0755);
  WriteFile(r + "/data/applications/qm-open.desktop",
            "[Desktop Entry]\nType=Application\nName=QmOpen\nExec=" + script + " %f\nMimeType=text/plain;\n");
  WriteFile(r + "/config/mimeapps.list", "[Default Applications]\ntext/plain=qm-open.desktop\n");
  WriteFile(doc, "hello\n");
  // GLib reads these once per process: this test runs in a process of its own under ctest.
  setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
  setenv("XDG_CURRENT_DESKTOP", "QmTest", 1);
  if (!getenv("DISPLAY")) setenv("DISPLAY", ":99", 1);

  ASSERT_EQ(ShellExecute(nullptr, "open", doc.c_str(), nullptr, nullptr, 1), 1);
  // The launched script's exit wakes the loop; a light timer keeps it turning meanwhile.
  const auto tick = platform::RunLoop::AddTimer(50, [] {});
  const bool opened = platform::RunUntil([&] { return access(marker.c_str(), F_OK) == 0; }, 20000);
  platform::RunLoop::RemoveTimer(tick);
  ASSERT_TRUE(opened);
  FILE* f = fopen(marker.c_str(), "r");
  char got[512] = {};
  ASSERT_NE(f, nullptr);
  EXPECT_GT(fread(got, 1, sizeof got - 1, f), 0u);
  fclose(f);
  EXPECT_EQ(std::string(got), doc);
  // A missing file is refused before anything starts.
  EXPECT_EQ(ShellExecute(nullptr, "open", (r + "/missing.txt").c_str(), nullptr, nullptr, 1), 0);
  EXPECT_EQ(system(("rm -rf " + r).c_str()), 0);
}

// The size a control would fit its title in, measured without moving it: wider for a
// longer title, a push button's margins wider than a check box's; other handles leave the
// answer as it was.
TEST(SashShell, DesiredControlSizeFitsTheTitleAndKeepsTheFrame)
{
  using Kind = Sash_vQuavermill_button::Kind;
  struct Case
  {
    Kind kind;
    const char* title;
  } cases[] = {{Kind::Push, "OK"}, {Kind::Push, "Record the next take"}, {Kind::Check, "Record the next take"}};
  std::vector<RECT> sizes;
  for (const Case& c : cases)
  {
    Ref<Sash_vQuavermill_button> b(new Sash_vQuavermill_button({5, 7, 10, 10}, c.kind));
    b->SetSashText(c.title);
    RECT r = {-1, -1, -1, -1};
    SASH_GetDesiredControlSize(SASH_HandleOf(b.get()), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_GE(r.right, (int)SashTextWidth(c.title, b->FontSize())) << c.title;
    EXPECT_GT(r.bottom, (int)b->FontSize()) << c.title;
    EXPECT_EQ(b->Frame(), (platform::Rect{5, 7, 10, 10}));
    sizes.push_back(r);
  }
  EXPECT_GT(sizes[1].right, sizes[0].right);
  EXPECT_GT(sizes[1].right, sizes[2].right);

  Ref<Sash_vQuavermill_textfield> f(new Sash_vQuavermill_textfield({0, 0, 300, 40}));
  f->SetSashText("C4");
  RECT r = {};
  SASH_GetDesiredControlSize(SASH_HandleOf(f.get()), &r);
  EXPECT_LT(r.right, 300);
  EXPECT_GE(r.right, (int)SashTextWidth("C4", f->FontSize()));

  auto plain = MakeView(nullptr, 0, 0, 50, 50);
  RECT untouched = {1, 2, 3, 4};
  SASH_GetDesiredControlSize(H(plain), &untouched);
  SASH_GetDesiredControlSize(nullptr, &untouched);
  SASH_GetDesiredControlSize(SASH_HandleOf(f.get()), nullptr);
  EXPECT_EQ(untouched, (RECT{1, 2, 3, 4}));
  EXPECT_EQ(SASHAPI_GetFunc("SASH_GetDesiredControlSize"), (void*)&SASH_GetDesiredControlSize);
}
