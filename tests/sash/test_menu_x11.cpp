// A window's menu as a real menu bar under the X server: the bar sits above the client
// area, which keeps its size; real clicks on the bar and on an item, and key equivalents
// typed on the keyboard, reach the window procedure as WM_COMMAND; the window with its bar
// is compared with a golden picture. A menu opened by a real click shows each item's key
// equivalent as the desktop writes it (Ctrl where the shortcut says Ctrl+), and that key
// sends the item's command, also while a menu of the bar is open, which it closes. Skipped
// without a display.
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-menu.h"
#include "KIT/sash/sash-misc.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "platform/Menu.h"
#include "platform/Testing.h"
#include "platform/Window.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sashtest;

namespace {

const SASH_MenuTemplateEntry kBar[] = {
  {SASH_MENU_SUBMENU_MARK "&File", 0, 0},
  {"&Preferences...\tCtrl+,", 40006, 0},
  {nullptr, 0, 0},
  {"&Quit\tCtrl+Q", 40007, 0},
  {SASH_MENU_END_MARK, 0, 0},
  {SASH_MENU_SUBMENU_MARK "&Debug", 0, 0},
  {"&Live Edit Mode\tCtrl+E", 40025, 1},
  {"&Show FPS\tCtrl+F", 40027, 0},
  {SASH_MENU_END_MARK, 0, 0},
};

int CommandCount(const Recorder& rec, HWND h, int id)
{
  int n = 0;
  for (const Msg& m : rec.log) n += m.hwnd == h && m.msg == WM_COMMAND && (int)m.w == id && m.l == 0;
  return n;
}

// Clicks a menu item shown on the screen, once it is shown.
void ClickItem(platform::Menu* menu, int index)
{
  int x = 0, y = 0;
  ASSERT_TRUE(qmtest::WaitFor([&] { return platform::testing::MenuItemOnScreen(menu, index, &x, &y); }));
  ASSERT_TRUE(qmtest::XTest("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
}

// A window of 320 by height points carrying a bar made of the template, shown, with the
// keyboard focus. The caller checks HasFatalFailure.
struct BarWindow
{
  platform::Ref<Sash_vQuavermill_hwnd> dlg;
  HWND win = nullptr;
  HMENU bar = nullptr;
  std::string xid;

  void Show(const SASH_MenuTemplateEntry* entries, int count, int height)
  {
    dlg = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 0);
    SetWindowPos(H(dlg), nullptr, 100, 300, 320, height, 0);
    win = SASH_CreateModelessFrameForWindow(H(dlg), nullptr, 0);
    platform::Window* w = SASH_WindowOf(win);
    ASSERT_NE(w, nullptr);
    bar = CreatePopupMenu();
    SASH_GenerateMenuFromList(bar, entries, count);
    ASSERT_TRUE(SetMenu(win, bar));
    ShowWindow(H(dlg), SW_SHOW);
    ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0; }));
    xid = std::to_string(w->NativeId());
    ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + xid));
  }
  ~BarWindow()
  {
    if (win) DestroyWindow(win);
    if (bar) DestroyMenu(bar);
  }
};

TEST(SashMenuBarX11, BarAboveClientAreaDeliversCommands)
{
  QM_REQUIRE_DISPLAY();
  Recorder rec;
  RECT clientAtSize = {};
  auto dlg = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 0);
  rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_SIZE) GetClientRect(h, &clientAtSize);
    return DefWindowProc(h, msg, w, l);
  };
  SetWindowPos(H(dlg), nullptr, 100, 300, 320, 160, 0);
  {
    platform::Ref<platform::View> ok(new Sash_vQuavermill_button({10, 10, 100, 28}));
    static_cast<Sash_vQuavermill_button*>(ok.get())->SetSashText("Top left");
    dlg->AddSubview(ok.get());
  }
  HWND win = SASH_CreateModelessFrameForWindow(H(dlg), nullptr, 0);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_NE(w, nullptr);
  RECT before = {};
  GetWindowRect(win, &before);

  HMENU bar = CreatePopupMenu();
  SASH_GenerateMenuFromList(bar, kBar, (int)(sizeof kBar / sizeof kBar[0]));
  ASSERT_TRUE(SetMenu(win, bar));
  EXPECT_EQ(GetMenu(win), bar);

  // The bar takes room above the client area, which keeps its size; the window grows.
  const int barHeight = (int)w->MenuBarHeight();
  EXPECT_GE(barHeight, 16);
  RECT client = {}, after = {};
  GetClientRect(H(dlg), &client);
  GetWindowRect(win, &after);
  EXPECT_EQ(client, (RECT{0, 0, 320, 160}));
  EXPECT_EQ(clientAtSize, (RECT{0, 0, 320, 160}));
  EXPECT_EQ(after.bottom - after.top, (before.bottom - before.top) + barHeight);

  ShowWindow(H(dlg), SW_SHOW);
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0; }));
  const std::string xid = std::to_string(w->NativeId());
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + xid));

  // A click just below the bar lands at the top of the client area.
  ASSERT_TRUE(qmtest::XTest("mousemove --window " + xid + " 12 " + std::to_string(barHeight + 5) + " click 1"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return rec.Count(H(dlg), WM_LBUTTONUP) == 1; }));
  LPARAM down = -1;
  for (const Msg& m : rec.log)
    if (m.msg == WM_LBUTTONDOWN) down = m.l;
  EXPECT_EQ(down, SASH_MakePointParam(12, 5));

  // File, then Quit: the window hears the submenu open, then the command.
  platform::Menu* model = SASH_MenuOf(bar);
  ClickItem(model, 0);
  if (HasFatalFailure()) return;
  ClickItem(model->Item(0).submenu.get(), 2);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(qmtest::WaitFor([&] { return CommandCount(rec, H(dlg), 40007) == 1; }));
  int opened = 0;
  for (const Msg& m : rec.log) opened += m.msg == WM_INITMENUPOPUP && m.w == (WPARAM)GetSubMenu(bar, 0);
  EXPECT_GE(opened, 1);

  // Key equivalents: a grayed item's keys do nothing; the others send their commands.
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + xid + " key --delay 30 ctrl+e ctrl+comma ctrl+f"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return CommandCount(rec, H(dlg), 40027) == 1; }));
  EXPECT_EQ(CommandCount(rec, H(dlg), 40006), 1);
  EXPECT_EQ(CommandCount(rec, H(dlg), 40025), 0);

  // What the server shows: the bar over the client area.
  w->Display();
  const int presents = w->PresentCount();
  w->FlushWindow();
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > presents; }));
  platform::Ref<platform::Image> shot;
  ASSERT_TRUE(qmtest::WaitFor([&] {
    shot = qmtest::GrabXWindow(w->NativeId());
    return shot && shot->PixelHeight() == 160 + barHeight;
  }));
  EXPECT_TRUE(qmtest::MatchesGolden(*shot, "sash", "menu_bar_window", 16, 300));

  // Without a menu the bar goes and the window shrinks back around the client area.
  ASSERT_TRUE(SetMenu(win, nullptr));
  EXPECT_EQ(w->MenuBarHeight(), 0);
  GetClientRect(H(dlg), &client);
  EXPECT_EQ(client, (RECT{0, 0, 320, 160}));
  DestroyWindow(win);
  DestroyMenu(bar);
}

// A shortcut text, what the open menu shows beside its item, and the keys that send it.
struct Shortcut
{
  const char* text;
  unsigned short id;
  const char* shown;
  const char* keys;
};
const Shortcut kShortcuts[] = {
  {"&Preferences...\tCtrl+,", 201, "Ctrl+,", "ctrl+comma"},
  {"&Find...\tCtrl+Shift+F", 202, "Shift+Ctrl+F", "ctrl+shift+f"},
  {"&Refresh\tF5", 203, "F5", "F5"},
  {"&Back\tAlt+Left", 204, "Alt+Left", "alt+Left"},
  {"&Start\tWin+Home", 205, "Super+Home", "super+Home"},
  {"Select &all\tCtrl+a", 206, "", "ctrl+a"},  // a lower-case letter names no key
  {"&Paste\tIns, Ctrl+V", 207, "Ctrl+V", "ctrl+v"},
  {"&Delete\tDel", 208, "Delete", "Delete"},
  {"&Quit\tCtrl+Q", 209, "Ctrl+Q", "ctrl+q"},
};

TEST(SashMenuKeysX11, ShortcutsShownInTheOpenMenuAndDispatched)
{
  QM_REQUIRE_DISPLAY();
  Recorder rec;
  std::vector<SASH_MenuTemplateEntry> entries = {{SASH_MENU_SUBMENU_MARK "&Edit", 0, 0}};
  for (const Shortcut& s : kShortcuts) entries.push_back({s.text, s.id, 0});
  entries.push_back({SASH_MENU_END_MARK, 0, 0});
  BarWindow shown;
  shown.Show(entries.data(), (int)entries.size(), 300);
  if (HasFatalFailure()) return;
  const HWND view = H(shown.dlg);
  const HMENU bar = shown.bar;
  const std::string& xid = shown.xid;

  // Opened by a click on the bar: each item shows its key as the desktop writes it.
  platform::Menu* edit = SASH_MenuOf(GetSubMenu(bar, 0));
  ClickItem(SASH_MenuOf(bar), 0);
  if (HasFatalFailure()) return;
  int x, y;
  ASSERT_TRUE(qmtest::WaitFor([&] { return platform::testing::MenuItemOnScreen(edit, 0, &x, &y); }));
  for (int i = 0; i < (int)(sizeof kShortcuts / sizeof kShortcuts[0]); i++)
    EXPECT_EQ(platform::testing::MenuItemShortcutShown(edit, i), kShortcuts[i].shown) << kShortcuts[i].text;
  platform::Ref<platform::Image> shot;
  ASSERT_TRUE(qmtest::WaitFor([&] {
    const unsigned long menuXid = platform::testing::MenuWindowOnScreen(edit);
    shot = menuXid ? qmtest::GrabXWindow(menuXid) : nullptr;
    return shot != nullptr;
  }));
  EXPECT_TRUE(qmtest::MatchesGolden(*shot, "sash", "menu_shortcuts_open", 16, 300));
  ASSERT_TRUE(qmtest::XTest("key Escape"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return !platform::testing::MenuItemOnScreen(edit, 0, &x, &y); }));

  // With the menu closed, each key sends its item's command once; a key the menu does not
  // name sends nothing.
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + xid));
  for (const Shortcut& s : kShortcuts)
  {
    ASSERT_TRUE(qmtest::XTest("key " + std::string(s.keys)));
    if (*s.shown)
    {
      EXPECT_TRUE(qmtest::WaitFor([&] { return CommandCount(rec, view, s.id) == 1; })) << s.text;
    }
  }
  for (const Shortcut& s : kShortcuts) EXPECT_EQ(CommandCount(rec, view, s.id), *s.shown ? 1 : 0) << s.text;
}

// A key pressed while a menu of the bar is open: with the menu opened by a click (and the
// pointer, in some cases, left on one of its items), the keys typed, and the command they
// send (0: none; the menu then closes with Escape).
struct OpenMenuKeys
{
  int open;  // the bar's item clicked
  int hover;  // the open menu's item pointed at, -1: none
  const char* keys;
  unsigned short command;
};
const OpenMenuKeys kOpenMenuKeys[] = {
  {0, -1, "ctrl+q", 302},
  {0, 0, "ctrl+q", 302},  // the item under the pointer does not matter
  {0, -1, "ctrl+shift+f", 303},  // an item of the bar's other menu, a shifted letter
  {1, -1, "ctrl+comma", 301},
  {1, -1, "F5", 305},  // a function key alone
  {0, -1, "Down Return", 301},  // the menu's own keys choose as before
  {0, -1, "ctrl+f Down Return", 301},  // Ctrl+F names no item: the menu stays open
  {1, -1, "ctrl+e Down Return", 303},  // a grayed item's key does nothing
  {0, -1, "Escape", 0},
  {1, 1, "Escape", 0},
};

TEST(SashMenuBarX11, KeyEquivalentsRunWhileAMenuIsOpen)
{
  QM_REQUIRE_DISPLAY();
  Recorder rec;
  const SASH_MenuTemplateEntry entries[] = {
    {SASH_MENU_SUBMENU_MARK "&File", 0, 0},
    {"&Preferences...\tCtrl+,", 301, 0},
    {nullptr, 0, 0},
    {"&Quit\tCtrl+Q", 302, 0},
    {SASH_MENU_END_MARK, 0, 0},
    {SASH_MENU_SUBMENU_MARK "&Edit", 0, 0},
    {"&Find...\tCtrl+Shift+F", 303, 0},
    {"&Live Edit Mode\tCtrl+E", 304, 1},
    {"&Refresh\tF5", 305, 0},
    {SASH_MENU_END_MARK, 0, 0},
  };
  BarWindow shown;
  shown.Show(entries, (int)(sizeof entries / sizeof entries[0]), 160);
  if (HasFatalFailure()) return;
  const HWND view = H(shown.dlg);
  const HMENU bar = shown.bar;
  const std::string& xid = shown.xid;
  platform::Menu* model = SASH_MenuOf(bar);
  int want[306] = {};
  int x, y;
  for (const OpenMenuKeys& c : kOpenMenuKeys)
  {
    const std::string what = std::to_string(c.open) + " " + c.keys;
    platform::Menu* open = model->Item(c.open).submenu.get();
    // From the client area (the pointer never stays there), so that the pointer moves.
    ASSERT_TRUE(qmtest::XTest("mousemove --sync --window " + xid + " 160 120"));
    ClickItem(model, c.open);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(qmtest::WaitFor([&] { return platform::testing::MenuItemOnScreen(open, 0, &x, &y); })) << what;
    if (c.hover >= 0)
    {
      ASSERT_TRUE(platform::testing::MenuItemOnScreen(open, c.hover, &x, &y));
      ASSERT_TRUE(qmtest::XTest("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
    }
    ASSERT_TRUE(qmtest::XTest("key --delay 30 " + std::string(c.keys)));
    if (c.command)
    {
      want[c.command]++;
      EXPECT_TRUE(qmtest::WaitFor([&] { return CommandCount(rec, view, c.command) == want[c.command]; })) << what;
    }
    // Every case ends with the menus closed.
    EXPECT_TRUE(qmtest::WaitFor([&] {
      for (int i = 0; i < model->Count(); i++)
        if (platform::testing::MenuItemOnScreen(model->Item(i).submenu.get(), 0, &x, &y)) return false;
      return true;
    }))
      << what;
  }
  // F5 in the window itself: once its command has come, so has anything the keys above
  // sent. Nothing ran but what each case expects.
  ASSERT_TRUE(qmtest::XTest("key F5"));
  want[305]++;
  ASSERT_TRUE(qmtest::WaitFor([&] { return CommandCount(rec, view, 305) == want[305]; }));
  for (unsigned short id = 301; id <= 305; id++) EXPECT_EQ(CommandCount(rec, view, id), want[id]) << id;
}

}  // namespace
