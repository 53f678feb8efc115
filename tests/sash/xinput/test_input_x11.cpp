// Real input under the X server (in a binary of its own, whose tests take turns): pointer
// moves, clicks, double clicks, drags with capture, the wheel and keys (with a dead key)
// injected through XTEST reach window procedures as messages; files dropped by another X
// client over XDND arrive as WM_DROPFILES, and files dragged out of a view land on another
// client's window; text and file lists go through the X clipboard to another client and
// back. Skipped without a display.
//
// Sections: the fixture and its helper programs · pointer moves, clicks, drags and the
// wheel · keys and modifiers · warping · files dropped and dragged over XDND · the X
// clipboard · the hidden cursor.
#include "KIT/sash/sash-app.h"
#include "KIT/sash/sash-clip.h"
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash.h"
#include "common/temp_folders.h"
#include "common/x11_window.h"
#include "platform/Drag.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Testing.h"
#include "wnd_fixture.h"
#include "xinput/alongside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using sashtest::Alongside;
using sashtest::H;
using sashtest::RunAlongside;
using sashtest::Msg;
using sashtest::Recorder;

#define WM_LBUTTONDBLCLK 0x0203

// Root (X) coordinates of the window's top left corner.
// Away from where the other window tests put theirs.
constexpr int kLeft = 1300, kTop = 600, kWidth = 240, kHeight = 160;
// A key code that the X server's default layout leaves empty.
constexpr int kDeadKeycode = 248;

// A file URI as XDND carries it: bytes other than letters, digits and "/._~-" escaped.
std::string FileUri(const std::string& path)
{
  std::string out = "file://";
  for (unsigned char c : path)
  {
    char hex[4];
    snprintf(hex, sizeof hex, "%%%02X", c);
    out += isalnum(c) || strchr("/._~-", c) ? std::string(1, (char)c) : std::string(hex);
  }
  return out;
}

struct RealInput : ::testing::Test
{
  Recorder rec;
  platform::Ref<Sash_vQuavermill_hwnd> content;
  HWND win = nullptr;
  platform::Window* w = nullptr;

  void SetUp() override
  {
    QM_REQUIRE_DISPLAY();
    content = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, sashtest::RecordingProc, 0);
    const double screenH = platform::Screens()[0].frame.h;
    SetWindowPos(H(content), nullptr, kLeft, (int)screenH - kTop - kHeight, kWidth, kHeight, 0);
    win = SASH_CreateModelessFrameForWindow(H(content), nullptr, 0);
    w = SASH_WindowOf(win);
    ASSERT_NE(w, nullptr);
    ShowWindow(H(content), SW_SHOW);
    ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0; }));
    // No window manager: give the window the keyboard explicitly.
    ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + std::to_string(w->NativeId())));
  }
  void TearDown() override
  {
    rec.answer = nullptr;
    ReleaseCapture();
    // A test that failed with the button held leaves no press behind for the next.
    if (GetAsyncKeyState(VK_LBUTTON)) qmtest::XTest("mouseup 1");
    if (win && IsWindow(win)) DestroyWindow(win);
  }
  // Injects XTEST input at a point of the window's client area. (xdotool's --sync waits for
  // the pointer to move, so a move to where it already is is left out.)
  bool Pointer(int x, int y, const std::string& then = "")
  {
    POINT now;
    GetCursorPos(&now);
    const int screenH = (int)platform::Screens()[0].frame.h;
    const bool there = now.x == kLeft + x && now.y == screenH - kTop - y;
    const std::string move = "mousemove --sync " + std::to_string(kLeft + x) + " " + std::to_string(kTop + y) + " ";
    return there && then.empty() ? true : qmtest::XTest((there ? "" : move) + then);
  }
  std::vector<Msg> Seen(UINT msg) const
  {
    std::vector<Msg> out;
    for (const Msg& m : rec.log)
      if (m.msg == msg) out.push_back(m);
    return out;
  }
  bool WaitCount(UINT msg, size_t n)
  {
    return qmtest::WaitFor([&] { return Seen(msg).size() >= n; });
  }
};

TEST_F(RealInput, MovesClicksAndDoubleClicks)
{
  ASSERT_TRUE(Pointer(10, 10));  // two points: at least one is a move
  ASSERT_TRUE(Pointer(30, 40));
  ASSERT_TRUE(qmtest::WaitFor([&] {
    auto m = Seen(WM_MOUSEMOVE);
    return !m.empty() && m.back().l == SASH_MakePointParam(30, 40);
  }));
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, kLeft + 30);
  EXPECT_EQ(p.y, (int)platform::Screens()[0].frame.h - kTop - 40);

  ASSERT_TRUE(qmtest::XTest("click 1"));
  ASSERT_TRUE(WaitCount(WM_LBUTTONUP, 1));
  EXPECT_EQ(Seen(WM_LBUTTONDOWN).at(0).l, SASH_MakePointParam(30, 40));
  EXPECT_EQ(Seen(WM_LBUTTONUP).at(0).l, SASH_MakePointParam(30, 40));
  EXPECT_FALSE(Seen(WM_SETCURSOR).empty());

  rec.log.clear();
  {
    // Two clicks count as one double click however late a busy machine sends the second.
    const qmtest::LongDoubleClickTime longClicks;
    ASSERT_TRUE(Pointer(60, 20, "click --repeat 2 --delay 40 1"));
    ASSERT_TRUE(WaitCount(WM_LBUTTONUP, 2));
  }
  std::vector<UINT> buttons;
  for (const Msg& m : rec.log)
    if (m.msg >= WM_LBUTTONDOWN && m.msg <= WM_LBUTTONDBLCLK) buttons.push_back(m.msg);
  EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  EXPECT_EQ(Seen(WM_LBUTTONDBLCLK).at(0).l, SASH_MakePointParam(60, 20));

  rec.log.clear();
  ASSERT_TRUE(qmtest::XTest("click 3"));
  ASSERT_TRUE(WaitCount(WM_RBUTTONUP, 1));
  EXPECT_EQ(Seen(WM_RBUTTONDOWN).at(0).l, SASH_MakePointParam(60, 20));
}

TEST_F(RealInput, DragWithCaptureFollowsThePointerOutOfTheWindow)
{
  auto left = sashtest::MakeView(H(content), 0, 0, 100, kHeight);
  auto right = sashtest::MakeView(H(content), 100, 0, 140, kHeight);
  ShowWindow(H(left), SW_SHOW);
  ShowWindow(H(right), SW_SHOW);
  rec.answer = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_LBUTTONDOWN) SetCapture(h);
    if (msg == WM_LBUTTONUP) ReleaseCapture();
    return DefWindowProc(h, msg, wp, lp);
  };
  ASSERT_TRUE(Pointer(20, 30, "mousedown 1"));
  ASSERT_TRUE(WaitCount(WM_LBUTTONDOWN, 1));
  EXPECT_EQ(GetCapture(), H(left));
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0x8000);
  ASSERT_TRUE(Pointer(150, 60));  // over the other view
  ASSERT_TRUE(Pointer(300, 200));  // out of the window
  ASSERT_TRUE(qmtest::WaitFor([&] {
    auto m = Seen(WM_MOUSEMOVE);
    return !m.empty() && m.back().l == SASH_MakePointParam(300, 200);
  }));
  for (const Msg& m : Seen(WM_MOUSEMOVE)) EXPECT_EQ(m.hwnd, H(left));
  ASSERT_TRUE(qmtest::XTest("mouseup 1"));
  ASSERT_TRUE(WaitCount(WM_LBUTTONUP, 1));
  EXPECT_EQ(Seen(WM_LBUTTONUP).at(0).hwnd, H(left));
  EXPECT_EQ(Seen(WM_LBUTTONUP).at(0).l, SASH_MakePointParam(300, 200));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
}

TEST_F(RealInput, WheelTurnsCarryNotchesAndTheScreenPosition)
{
  ASSERT_TRUE(Pointer(50, 50, "click 4"));
  ASSERT_TRUE(WaitCount(WM_MOUSEWHEEL, 1));
  ASSERT_TRUE(qmtest::XTest("click 5"));
  ASSERT_TRUE(WaitCount(WM_MOUSEWHEEL, 2));
  const std::vector<Msg> wheel = Seen(WM_MOUSEWHEEL);
  EXPECT_EQ((INT_PTR)wheel[0].w, 60 * 65536);
  EXPECT_EQ((INT_PTR)wheel[1].w, -60 * 65536);
  const int screenH = (int)platform::Screens()[0].frame.h;
  EXPECT_EQ(wheel[0].l, SASH_MakePointParam(kLeft + 50, screenH - kTop - 50));
  EXPECT_TRUE(Seen(WM_LBUTTONDOWN).empty());  // wheel buttons are no clicks
}

TEST_F(RealInput, KeysWithModifiersAndADeadKey)
{
  struct Typed
  {
    WPARAM vk;
    LPARAM flags;
    int layoutChar;  // what mode 1 reads while the key is handled
  };
  std::vector<Typed> typed;
  rec.answer = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg != WM_KEYDOWN) return msg == WM_KEYUP ? 0 : DefWindowProc(h, msg, wp, lp);
    int f = 0;
    typed.push_back({wp, lp, SASH_MacKeyToWindowsKeyEx(nullptr, &f, 1)});
    return 0;
  };
  // A dead key in the layout, on a key code that no other key uses, for this test only.
  ASSERT_EQ(qmtest::RunTool("xmodmap -e 'keycode " + std::to_string(kDeadKeycode) + " = dead_acute'"), 0);
  struct Unbind
  {
    ~Unbind() { qmtest::RunTool("xmodmap -e 'keycode " + std::to_string(kDeadKeycode) + " ='"); }
  } unbind;
  ASSERT_TRUE(Pointer(50, 50));
  ASSERT_TRUE(qmtest::XTest("key a shift+a ctrl+c Return KP_Enter shift+Tab Delete F5 dead_acute e"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return typed.size() >= 10; }));
  ASSERT_EQ(typed.size(), 10u);  // the modifier keys alone made none
  struct
  {
    WPARAM vk;
    LPARAM flags;
  } want[] = {{'A', FVIRTKEY},
              {'A', FVIRTKEY | FSHIFT},
              {'C', FVIRTKEY | FCONTROL},
              {VK_RETURN, FVIRTKEY},
              {VK_RETURN, FVIRTKEY | SASH_FEXTENDED},
              {VK_TAB, FVIRTKEY | FSHIFT},
              {VK_DELETE, FVIRTKEY | SASH_FEXTENDED},
              {VK_F1 + 4, FVIRTKEY},
              // The dead key types nothing: the layer's code for it (1024 + its X key code)
              // + 1024.
              {2048 + kDeadKeycode, FVIRTKEY},
              {'E', FVIRTKEY}};
  for (size_t i = 0; i < 10; i++)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(typed[i].vk, want[i].vk);
    EXPECT_EQ(typed[i].flags, want[i].flags);
  }
  EXPECT_EQ(typed[8].layoutChar, 0xB4);  // mode 1: the layout's accent for the dead key
  EXPECT_EQ(typed[9].layoutChar, 'E');
  EXPECT_EQ(rec.Count(H(content), WM_KEYUP), 10);
}

// Keys typed faster than they are handled: while the first is handled, another client
// types the same key three times, then another key. Each event with a press of the same
// key waiting behind it is dropped before anything sees it.
TEST_F(RealInput, KeysPiledUpBehindASlowHandlerComeDownToTheLatest)
{
  SASHAppController app([](int, INT_PTR, INT_PTR) -> INT_PTR { return 0; });
  app.AwakeFromNib();
  std::vector<std::pair<UINT, WPARAM>> keys;
  bool typedMore = false;
  rec.answer = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg != WM_KEYDOWN && msg != WM_KEYUP) return DefWindowProc(h, msg, wp, lp);
    keys.emplace_back(msg, wp);
    if (!typedMore)
    {
      typedMore = true;
      EXPECT_TRUE(qmtest::XTest("key a a a b"));  // all of it waits until this returns
    }
    return 0;
  };
  ASSERT_TRUE(Pointer(50, 50));
  ASSERT_TRUE(qmtest::XTest("key q"));
  ASSERT_TRUE(
    qmtest::WaitFor([&] { return !keys.empty() && keys.back() == std::make_pair((UINT)WM_KEYUP, (WPARAM)'B'); }));
  const std::vector<std::pair<UINT, WPARAM>> want = {{WM_KEYDOWN, 'Q'}, {WM_KEYUP, 'Q'},   {WM_KEYDOWN, 'A'},
                                                     {WM_KEYUP, 'A'},   {WM_KEYDOWN, 'B'}, {WM_KEYUP, 'B'}};
  EXPECT_EQ(keys, want);
}

TEST_F(RealInput, HeldModifiersAreTheServersNow)
{
  struct
  {
    const char* key;
    int vk;
  } cases[] = {{"ctrl", VK_CONTROL}, {"shift", VK_SHIFT}, {"alt", VK_MENU}};
  for (auto& c : cases)
  {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetAsyncKeyState(c.vk), 0);
    ASSERT_TRUE(qmtest::XTest(std::string("keydown ") + c.key));
    EXPECT_EQ(GetAsyncKeyState(c.vk), 0x8000);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    ASSERT_TRUE(qmtest::XTest(std::string("keyup ") + c.key));
    EXPECT_EQ(GetAsyncKeyState(c.vk), 0);
  }
}

TEST_F(RealInput, WarpMovesTheRealPointer)
{
  const int screenH = (int)platform::Screens()[0].frame.h;
  ASSERT_EQ(SASH_SetCursorPos(kLeft + 17, screenH - kTop - 23), 1);
  std::string where;
  ASSERT_EQ(RunAlongside("/usr/bin/xdotool", {"getmouselocation"}, &where), 0);
  EXPECT_EQ(where.substr(0, where.find(" screen")),
            "x:" + std::to_string(kLeft + 17) + " y:" + std::to_string(kTop + 23));
}

TEST_F(RealInput, FilesDroppedByAnotherClientArriveAsDroppedFileList)
{
  SetWindowLong(H(content), GWL_EXSTYLE, WS_EX_ACCEPTFILES);
  std::vector<std::string> paths;
  POINT at = {};
  rec.answer = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg != WM_DROPFILES) return DefWindowProc(h, msg, wp, lp);
    char buf[512];
    for (UINT i = 0; i < DragQueryFile((void*)wp, 0xFFFFFFFF, nullptr, 0); i++)
    {
      DragQueryFile((void*)wp, i, buf, sizeof buf);
      paths.emplace_back(buf);
    }
    DragQueryPoint((void*)wp, &at);
    return 0;
  };
  const std::string tool = std::string(QM_BINARY_DIR) + "/bin/qm_xdnd_drop";
  const std::string xid = std::to_string(w->NativeId());
  const int rc = RunAlongside(tool, {xid, std::to_string(kLeft + 40), std::to_string(kTop + 25),
                                     "file:///tmp/take%201.wav", "file:///tmp/beat.mid", "http://example.invalid/x"});
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/take 1.wav", "/tmp/beat.mid"}));
  EXPECT_EQ(at.x, 40);
  EXPECT_EQ(at.y, 25);

  // A window that takes no drops refuses them.
  SetWindowLong(H(content), GWL_EXSTYLE, 0);
  paths.clear();
  EXPECT_EQ(RunAlongside(tool, {xid, std::to_string(kLeft + 40), std::to_string(kTop + 25), "file:///tmp/a.wav"}), 2);
  EXPECT_TRUE(paths.empty());
}

// Files dragged out of a view with the real pointer land on another client's window: the
// drag starts in the button press (as a window procedure starts it) and XTEST moves the
// pointer, button held, over the other window and lets go there. The drags start at one
// point with the desktop's double-click time made long: the press of each is still a press,
// as the one before became a drag, not a click. A promised file dragged again keeps its
// name, and the file dropped before stays as its target got it.
TEST_F(RealInput, FilesDraggedOutReachAnotherClient)
{
  const qmtest::LongDoubleClickTime longDoubleClick;
  const std::string dir = qmtest::MakeTempFolder("qm-dragout-");
  const std::string made = dir + "/take 2.wav";
  qmtest::WriteAll(made, "RIFF");
  const char* promisedName = "bass line.mid";
  struct Case
  {
    const char* name;
    const char* promise;  // what the promised file holds; null: existing files
    std::string uri;  // what the other client gets
  } cases[] = {
    {"existing files", nullptr, "file://" + dir + "/take%202.wav\r\nfile:///tmp/beat.mid\r\n"},
    {"a promised file", "first", ""},
    {"the promised file again", "second", ""},
  };
  static std::string s_written;
  static const char* s_promise;
  std::vector<std::string> written;
  for (Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    s_written.clear();
    s_promise = c.promise;
    rec.answer = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      if (msg != WM_LBUTTONDOWN) return DefWindowProc(h, msg, wp, lp);
      RECT from = {40, 30, 72, 62};
      if (c.promise)
        SASH_InitiateDragDrop(h, &from, promisedName,
                              [](const char* path) { qmtest::WriteAll(s_written = path, s_promise); });
      else
      {
        const char* paths[] = {made.c_str(), "/tmp/beat.mid"};
        SASH_InitiateDragDropOfFileList(h, &from, paths, 2, nullptr);
      }
      return 0;
    };
    // The other client's window, left of ours.
    const int tx = kLeft - 400, ty = kTop;
    Alongside target(std::string(QM_BINARY_DIR) + "/bin/qm_xdnd_target",
                     {std::to_string(tx), std::to_string(ty), "200", "150"});
    ASSERT_TRUE(target.Started());
    ASSERT_TRUE(target.WaitForOutput("ready\n"));
    ASSERT_TRUE(Pointer(50, 40, "mousedown 1"));
    ASSERT_TRUE(qmtest::WaitFor([&] { return !Seen(WM_LBUTTONDOWN).empty() || !Seen(WM_LBUTTONDBLCLK).empty(); }));
    ASSERT_EQ(Seen(WM_LBUTTONDBLCLK).size(), 0u);
    // Several moves, as a hand makes: the drag looks for its target at each.
    for (int step = 1; step <= 4; step++)
    {
      const int x = kLeft + 50 + (tx + 100 - kLeft - 50) * step / 4, y = kTop + 40 + (ty + 60 - kTop - 40) * step / 4;
      ASSERT_TRUE(qmtest::XTest("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
    }
    // A hand lets go once the target has answered: a second position goes out only after
    // the answer to the first has come back.
    ASSERT_TRUE(target.WaitForOutput("position\n"));
    const int x = tx + 101, y = ty + 61;
    ASSERT_TRUE(qmtest::XTest("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(target.WaitForOutput("position\nposition\n"));
    ASSERT_TRUE(qmtest::XTest("mouseup 1"));
    EXPECT_EQ(target.Finish(), 0);
    std::string want = c.uri;
    if (c.promise)
    {
      ASSERT_FALSE(s_written.empty());
      EXPECT_EQ(s_written.substr(s_written.rfind('/') + 1), promisedName);
      want = FileUri(s_written) + "\r\n";
      written.push_back(s_written);
    }
    const std::string out = target.Output();
    ASSERT_NE(out.find("drop\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.find("drop\n") + 5), want);
    EXPECT_TRUE(qmtest::WaitFor([] { return !platform::IsDragging(); }));
    rec.log.clear();
  }
  ASSERT_EQ(written.size(), 2u);
  EXPECT_NE(written[0], written[1]);
  std::string first;
  EXPECT_TRUE(platform::ReadFile(written[0], first, 100));
  EXPECT_EQ(first, "first");
  // The folder the promised files went to, and the drags' folders in it.
  qmtest::RemoveFolders({dir, platform::ParentFolder(platform::ParentFolder(written[0]))});
}

TEST_F(RealInput, TextAndFilesGoThroughTheXClipboard)
{
  // Out: another client reads what we put on the clipboard.
  const char text[] = "C4 D4 E4";
  void* block = GlobalAlloc(0, (INT_PTR)strlen(text));
  memcpy(block, text, strlen(text));
  OpenClipboard(win);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  std::string read;
  ASSERT_EQ(RunAlongside("/usr/bin/xclip", {"-o", "-selection", "clipboard"}, &read), 0);
  EXPECT_EQ(read, text);

  const char list[] = "\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0/tmp/a b.wav\0/tmp/c.mid\0";
  block = GlobalAlloc(0, (INT_PTR)sizeof list);
  memcpy(block, list, sizeof list);
  OpenClipboard(win);
  SetClipboardData(CF_HDROP, block);
  CloseClipboard();
  ASSERT_EQ(RunAlongside("/usr/bin/xclip", {"-o", "-selection", "clipboard", "-t", "text/uri-list"}, &read), 0);
  EXPECT_EQ(read, "file:///tmp/a%20b.wav\r\nfile:///tmp/c.mid\r\n");

  // In: another client owns the clipboard; we read its text and its files.
  const std::string dir = qmtest::MakeTempFolder("qm-clip-");
  struct
  {
    const char* type;
    std::string data;
  } offers[] = {{"UTF8_STRING", "s\xC3\xA9quence"}, {"text/uri-list", "file:///tmp/x%20y.wav\r\n"}};
  for (auto& o : offers)
  {
    SCOPED_TRACE(o.type);
    qmtest::WriteAll(dir + "/offer", o.data);
    std::unique_ptr<platform::Process> owner(platform::Process::Launch(
      "/usr/bin/xclip", {"-quiet", "-selection", "clipboard", "-t", o.type, "-i", dir + "/offer"}, true));
    ASSERT_NE(owner, nullptr);
    const bool isText = o.type[0] == 'U';
    std::string got;
    ASSERT_TRUE(qmtest::WaitFor([&] {
      OpenClipboard(win);
      const bool listed = EnumClipboardFormats(0) == (isText ? (UINT)CF_TEXT : (UINT)CF_HDROP);
      void* b = listed ? GetClipboardData(isText ? CF_TEXT : CF_HDROP) : nullptr;
      char path[256] = {};
      if (b && isText)
        got = static_cast<const char*>(b);
      else if (b && DragQueryFile(b, 0, path, sizeof path))
        got = path;
      CloseClipboard();
      return b != nullptr;
    }));
    EXPECT_EQ(got, isText ? o.data : "/tmp/x y.wav");
    owner->Terminate();
    owner->WaitUntilExit();
  }
  qmtest::RemoveFolders({dir});
}

TEST_F(RealInput, HiddenCursorTurnsMovesIntoMotion)
{
  ASSERT_TRUE(Pointer(100, 80));
  POINT start;
  GetCursorPos(&start);
  ASSERT_EQ(SASH_ShowCursor(false), -1);
  rec.log.clear();
  ASSERT_TRUE(qmtest::XTest("mousemove_relative --sync 15 10"));
  ASSERT_TRUE(WaitCount(WM_MOUSEMOVE, 1));
  POINT now;
  GetCursorPos(&now);
  EXPECT_EQ(now.x, start.x + 15);
  EXPECT_EQ(now.y, start.y - 10);  // y upward
  EXPECT_EQ(Seen(WM_MOUSEMOVE).back().l, SASH_MakePointParam(115, 90));
  // The pointer itself is put back where hiding began.
  ASSERT_TRUE(qmtest::WaitFor([&] {
    std::string where;
    RunAlongside("/usr/bin/xdotool", {"getmouselocation"}, &where);
    return where.rfind("x:" + std::to_string(kLeft + 100) + " y:" + std::to_string(kTop + 80) + " ", 0) == 0;
  }));
  // Shown again, the pointer goes to the virtual position.
  ASSERT_EQ(SASH_ShowCursor(true), 0);
  std::string where;
  ASSERT_EQ(RunAlongside("/usr/bin/xdotool", {"getmouselocation"}, &where), 0);
  EXPECT_EQ(where.substr(0, where.find(" screen")),
            "x:" + std::to_string(kLeft + 115) + " y:" + std::to_string(kTop + 90));
}

}  // namespace
