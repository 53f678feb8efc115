// Pop-up menus under the X server, opened by a real right click (on the press, on the
// context-menu message of the release) or from a timer with no event at hand: the menu
// shows where it was asked, TrackPopupMenu blocks until an item is chosen by a real click
// or key, or the menu is dismissed, and then answers as its flags say (the command id, or
// WM_COMMAND and 1, or 0). The window takes clicks as before once the menu has gone. A key
// equivalent of the window's bar pressed in an open pop-up dismisses it, then runs. A menu too
// tall for the screen around the pointer opens under no item, and the release of the press
// that opened it, held, chooses nothing unless the pointer moved onto an item.
// Skipped without a display.
#include "KIT/sash/sash-menu.h"
#include "KIT/sash/sash-misc.h"
#include "common/busy_main_loop.h"
#include "common/x11_window.h"
#include "input_script.h"
#include "platform/Menu.h"
#include "platform/Testing.h"
#include "platform/Window.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace sashtest;

namespace {

// 0 Copy, 1 Paste, 2 Locked (grayed), 3 a separator, 4 More: 0 Rename, 1 Delete.
const SASH_MenuTemplateEntry kPopUp[] = {
  {"&Copy\tCtrl+C", 101, 0},
  {"&Paste", 102, 0},
  {"&Locked", 105, 1},
  {nullptr, 0, 0},
  {SASH_MENU_SUBMENU_MARK "&More", 0, 0},
  {"&Rename", 103, 0},
  {"&Delete", 104, 0},
  {SASH_MENU_END_MARK, 0, 0},
};

const int kScreenHeight = 1080;  // the test display's, for the layer's upward screen y

// A window whose procedure opens the pop-up menu on one message.
struct PopUpWindow
{
  Recorder rec;
  platform::Ref<Sash_vQuavermill_hwnd> view;
  HWND win = nullptr;
  platform::Window* w = nullptr;
  HMENU menu = nullptr;
  UINT openOn = WM_CONTEXTMENU;
  int flags = 0;
  std::vector<int> results;
  POINT openedAt = {};  // X screen pixels

  PopUpWindow()
  {
    view = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 0);
    rec.answer = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) { return Answer(h, msg, wp, lp); };
    SetWindowPos(H(view), nullptr, 100, 300, 360, 240, 0);
    win = SASH_CreateModelessFrameForWindow(H(view), nullptr, 0);
    w = SASH_WindowOf(win);
    menu = CreatePopupMenu();
    SASH_GenerateMenuFromList(menu, kPopUp, (int)(sizeof kPopUp / sizeof kPopUp[0]));
  }
  ~PopUpWindow()
  {
    DestroyWindow(win);
    DestroyMenu(menu);
  }

  LRESULT Answer(HWND h, UINT msg, WPARAM wp, LPARAM lp)
  {
    if (msg != openOn) return DefWindowProc(h, msg, wp, lp);
    POINT p{SASH_PointParamX(lp), SASH_PointParamY(lp)};
    if (msg == WM_TIMER)
    {
      KillTimer(h, wp);
      p = {50, 60};
    }
    if (msg != WM_CONTEXTMENU) ClientToScreen(h, &p);
    openedAt = {p.x, kScreenHeight - p.y};
    results.push_back(TrackPopupMenu(menu, flags, p.x, p.y, 0, h, nullptr));
    return 0;
  }

  // Shows the window and gives it the keyboard: its X id, or empty when it never showed.
  std::string ShowFocused()
  {
    ShowWindow(H(view), SW_SHOW);
    if (!qmtest::WaitFor([&] { return w->PresentCount() > 0; })) return "";
    const std::string xid = std::to_string(w->NativeId());
    return qmtest::XTest("windowfocus --sync " + xid) ? xid : "";
  }

  int Commands(int id) const
  {
    int n = 0;
    for (const Msg& m : rec.log) n += m.msg == WM_COMMAND && (int)m.w == id && m.l == 0;
    return n;
  }
  int Opened(HMENU m) const
  {
    int n = 0;
    for (const Msg& x : rec.log) n += x.msg == WM_INITMENUPOPUP && (HMENU)x.w == m;
    return n;
  }
};

// Where the pointer is on the X screen, as xdotool reads it.
bool PointerOnScreen(int* x, int* y)
{
  platform::SyncDisplay();
  FILE* f = popen("xdotool getmouselocation 2>/dev/null", "r");
  if (!f) return false;
  const bool read = std::fscanf(f, "x:%d y:%d", x, y) == 2;
  pclose(f);
  return read;
}

platform::Menu* Sub(HMENU menu) { return SASH_MenuOf(GetSubMenu(menu, 4)); }

// Steps taken once the pop-up is open.
Script::Step WhenOpen(Script::Step s)
{
  return {[] { return platform::testing::PopUpShown() != nullptr; }, s.act};
}
Script::Step ClickItem(std::function<const platform::Menu*()> menu, int index)
{
  return ClickAt(
    [menu, index](int* x, int* y) { return menu() && platform::testing::MenuItemOnScreen(menu(), index, x, y); });
}

TEST(SashPopUpMenuX11, RealClicksAndKeysChooseOrDismiss)
{
  QM_REQUIRE_DISPLAY();
  PopUpWindow t;
  ASSERT_NE(t.w, nullptr);
  const std::string xid = t.ShowFocused();
  ASSERT_FALSE(xid.empty());
  platform::Menu* top = SASH_MenuOf(t.menu);
  auto topMenu = [top] { return top; };
  auto subMenu = [&t] { return Sub(t.menu); };

  struct Case
  {
    const char* what;
    UINT openOn;
    int flags;
    std::vector<Script::Step> input;
    int want;  // TrackPopupMenu's answer
    int command;  // the command the window hears (0: none)
  };
  const Case cases[] = {
    {"press, click", WM_RBUTTONDOWN, 0, {ClickItem(topMenu, 1)}, 1, 102},
    {"context menu, keys", WM_CONTEXTMENU, TPM_RETURNCMD, {WhenOpen(Keys("Down Return"))}, 101, 0},
    {"submenu", WM_CONTEXTMENU, 0, {ClickItem(topMenu, 4), ClickItem(subMenu, 1)}, 1, 104},
    {"no notify", WM_CONTEXTMENU, TPM_NONOTIFY | TPM_RETURNCMD, {ClickItem(topMenu, 0)}, 101, 0},
    {"escape", WM_RBUTTONDOWN, 0, {WhenOpen(Keys("Escape"))}, 0, 0},
    {"grayed, then escape", WM_CONTEXTMENU, 0, {ClickItem(topMenu, 2), Keys("Escape")}, 0, 0},
    {"click outside",
     WM_CONTEXTMENU,
     TPM_RETURNCMD,
     {ClickAt([](int* x, int* y) {
       *x = 1500, *y = 900;
       return platform::testing::PopUpShown() != nullptr;
     })},
     0,
     0},
    {"timer, no event at hand", WM_TIMER, TPM_RETURNCMD, {WhenOpen(Keys("Down Down Return"))}, 102, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    t.rec.log.clear();
    t.openOn = c.openOn;
    t.flags = c.flags;
    const size_t before = t.results.size();
    Script script(c.input, false);
    if (c.openOn == WM_TIMER)
      SetTimer(H(t.view), 7, 10, nullptr);
    else
      ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + " 40 50 click 3"));
    ASSERT_TRUE(qmtest::WaitFor([&] { return t.results.size() == before + 1; }));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(t.results.back(), c.want);
    for (int id : {101, 102, 103, 104, 105}) EXPECT_EQ(t.Commands(id), id == c.command ? 1 : 0) << id;
    const bool notify = !(c.flags & TPM_NONOTIFY);
    EXPECT_EQ(t.Opened(t.menu), notify ? 1 : 0);
    EXPECT_EQ(t.Opened(GetSubMenu(t.menu, 4)), notify && c.command == 104 ? 1 : 0);
  }

  // The menu opened at the point asked for (in the layer's upward screen coordinates, 4
  // pixels above the menu's top left corner), with its items' key equivalents shown.
  {
    int x = 0, y = 0, width = 0, height = 0;
    t.openOn = WM_CONTEXTMENU;
    t.flags = 0;
    Script script({WhenOpen({nullptr,
                             [&] {
                               EXPECT_TRUE(platform::testing::MenuOnScreen(top, &x, &y, &width, &height));
                               EXPECT_EQ(platform::testing::MenuItemShortcutShown(top, 0), "Ctrl+C");
                               qmtest::XTest("key Escape");
                             }})},
                  false);
    ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + " 70 90 click 3"));
    ASSERT_TRUE(qmtest::WaitFor([&] { return script.Done() && t.results.back() == 0; }));
    EXPECT_NEAR(x, t.openedAt.x, 1);
    EXPECT_NEAR(y, t.openedAt.y + 4, 1);
    EXPECT_GT(width, 40);
    EXPECT_GT(height, 60);
  }

  // Afterwards the window takes clicks where they land.
  t.rec.log.clear();
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + " 30 20 click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return t.rec.Count(H(t.view), WM_LBUTTONUP) == 1; }));
  LPARAM down = -1;
  for (const Msg& m : t.rec.log)
    if (m.msg == WM_LBUTTONDOWN) down = m.l;
  EXPECT_EQ(down, SASH_MakePointParam(30, 20));
}

// A choice returns at once though the main loop never runs out of work: the command chosen
// does not wait for the loop to go idle (a click meanwhile would open the menu again
// without it).
TEST(SashPopUpMenuX11, AChoiceReturnsWhileTheMainLoopIsKeptBusy)
{
  QM_REQUIRE_DISPLAY();
  PopUpWindow t;
  ASSERT_NE(t.w, nullptr);
  const std::string xid = t.ShowFocused();
  ASSERT_FALSE(xid.empty());
  t.flags = TPM_RETURNCMD;
  const qmtest::BusyMainLoop busy(std::chrono::seconds(60));
  Script script({WhenOpen(Keys("Down Return"))}, false);
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + " 40 50 click 3"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return !t.results.empty(); }, 90000));
  EXPECT_TRUE(busy.Running()) << "the choice came back only once the main loop had nothing else to do";
  EXPECT_EQ(t.results.back(), 101);
}

// A key equivalent of the window's menu bar pressed while a pop-up is open, in the pop-up or
// in its submenu: the pop-up goes with no choice, and the bar's item sends its command once
// TrackPopupMenu has returned. A grayed item's key leaves the pop-up open and choosing.
TEST(SashPopUpMenuX11, WindowKeyEquivalentsDismissAndRunAfter)
{
  QM_REQUIRE_DISPLAY();
  PopUpWindow t;
  ASSERT_NE(t.w, nullptr);
  const SASH_MenuTemplateEntry barEntries[] = {
    {SASH_MENU_SUBMENU_MARK "&File", 0, 0},
    {"&Quit\tCtrl+Q", 302, 0},
    {"&Live Edit Mode\tCtrl+E", 304, 1},
    {SASH_MENU_END_MARK, 0, 0},
  };
  HMENU bar = CreatePopupMenu();
  SASH_GenerateMenuFromList(bar, barEntries, (int)(sizeof barEntries / sizeof barEntries[0]));
  ASSERT_TRUE(SetMenu(t.win, bar));
  const std::string xid = t.ShowFocused();
  ASSERT_FALSE(xid.empty());
  auto topMenu = [&t] { return SASH_MenuOf(t.menu); };
  auto subMenu = [&t] { return Sub(t.menu); };
  // A step taken once the submenu is open.
  auto whenSubOpen = [&t](Script::Step s) -> Script::Step {
    return {[&t] {
              int x, y;
              return platform::testing::MenuItemOnScreen(Sub(t.menu), 0, &x, &y);
            },
            s.act};
  };

  struct Case
  {
    const char* what;
    std::vector<Script::Step> input;
    int want;  // TrackPopupMenu's answer
    int command;
  };
  const Case cases[] = {
    {"in the pop-up", {WhenOpen(Keys("ctrl+q"))}, 0, 302},
    {"in its submenu", {ClickItem(topMenu, 4), whenSubOpen(Keys("ctrl+q"))}, 0, 302},
    {"grayed, then a choice", {WhenOpen(Keys("ctrl+e Down Return"))}, 1, 101},
    {"submenu, grayed, then a choice",
     {ClickItem(topMenu, 4), whenSubOpen(Keys("ctrl+e")), ClickItem(subMenu, 0)},
     1,
     103},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    t.rec.log.clear();
    const size_t before = t.results.size();
    Script script(c.input, false);
    ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + " 40 50 click 3"));
    ASSERT_TRUE(qmtest::WaitFor([&] { return t.results.size() == before + 1; }));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(t.results.back(), c.want);
    EXPECT_EQ(platform::testing::PopUpShown(), nullptr);
    EXPECT_TRUE(qmtest::WaitFor([&] { return t.Commands(c.command) == 1; }));
  }
  // A key equivalent in the window: its command once it has come, so has any the keys above
  // sent. Nothing ran twice, and the grayed item never.
  t.rec.log.clear();
  ASSERT_TRUE(qmtest::XTest("key ctrl+q"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return t.Commands(302) == 1; }));
  for (int id : {101, 103, 304}) EXPECT_EQ(t.Commands(id), 0) << id;
  SetMenu(t.win, nullptr);
  DestroyMenu(bar);
}

// A menu of 32 items opened by a held right press: too tall to open below or above the
// pointer, it opens beside it, with the pointer on no item. Let go where it opened, even after
// GTK's half second, the press chooses nothing and the menu stays open; dragged onto an item
// and let go there, it chooses that item.
TEST(SashPopUpMenuX11, AHeldPressChoosesOnlyWhereThePointerMoved)
{
  QM_REQUIRE_DISPLAY();
  PopUpWindow t;
  ASSERT_NE(t.w, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < 32; i++) names.push_back("Item " + std::to_string(i));
  std::vector<SASH_MenuTemplateEntry> entries;
  for (int i = 0; i < 32; i++) entries.push_back({names[(size_t)i].c_str(), (unsigned short)(201 + i), 0});
  entries.push_back({SASH_MENU_END_MARK, 0, 0});
  HMENU tall = CreatePopupMenu();
  SASH_GenerateMenuFromList(tall, entries.data(), (int)entries.size());
  std::swap(t.menu, tall);
  t.openOn = WM_RBUTTONDOWN;
  const std::string xid = t.ShowFocused();
  ASSERT_FALSE(xid.empty());
  platform::Menu* menu = SASH_MenuOf(t.menu);
  using Clock = std::chrono::steady_clock;
  Clock::time_point opened;
  // The menu's place and the pointer's, once it shows.
  auto whenOpen = [&] {
    return Script::Step{[] { return platform::testing::PopUpShown() != nullptr; },
                        [&] {
                          opened = Clock::now();
                          int x = 0, y = 0, width = 0, height = 0, px = 0, py = 0;
                          ASSERT_TRUE(platform::testing::MenuOnScreen(menu, &x, &y, &width, &height));
                          ASSERT_TRUE(PointerOnScreen(&px, &py));
                          EXPECT_FALSE(px >= x && px < x + width && py >= y && py < y + height)
                            << "menu " << width << "x" << height << "+" << x << "+" << y << ", pointer " << px << " "
                            << py;
                        }};
  };
  // Done once the press has been held past GTK's half second.
  auto held = [&](std::string act) {
    return Script::Step{[&] { return Clock::now() - opened > std::chrono::milliseconds(800); },
                        [act] { EXPECT_TRUE(qmtest::XTest(act)); }};
  };
  struct Case
  {
    const char* what;
    std::vector<Script::Step> input;
    int want;
  };
  Clock::time_point released;
  const Case cases[] = {
    {"let go where it opened",
     {whenOpen(),
      held("mouseup 3"),
      {[&] { return true; }, [&] { released = Clock::now(); }},
      // Still open a second on: nothing was chosen, and Escape closes it.
      {[&] { return Clock::now() - released > std::chrono::seconds(1); },
       [&] {
         EXPECT_NE(platform::testing::PopUpShown(), nullptr);
         qmtest::XTest("key Escape");
       }}},
     0},
    {"dragged onto an item",
     {whenOpen(),
      {[&] { return Clock::now() - opened > std::chrono::milliseconds(800); },
       [&] {
         int x = 0, y = 0;
         ASSERT_TRUE(platform::testing::MenuItemOnScreen(menu, 5, &x, &y));
         EXPECT_TRUE(qmtest::XTest("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mouseup 3"));
       }}},
     206},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    t.rec.log.clear();
    t.flags = TPM_RETURNCMD;
    const size_t before = t.results.size();
    Script script(c.input, false);
    ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + " 40 50 mousedown 3"));
    ASSERT_TRUE(qmtest::WaitFor([&] { return t.results.size() == before + 1; }));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(t.results.back(), c.want);
  }
  std::swap(t.menu, tall);
  DestroyMenu(tall);
}

}  // namespace
