// Menus: the accelerator grammar, templates, items by command and position, item
// information, binding to a window, pop-ups (headless answers) and key equivalents.
#include "KIT/sash/sash-menu.h"
#include "KIT/sash/sash-misc.h"
#include "platform/Display.h"
#include "platform/Event.h"
#include "platform/Menu.h"
#include "platform/Testing.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

using namespace sashtest;
using platform::Event;

namespace {

// Builds small menus through the Windows-style calls, then reads them back both through those
// calls and through the platform::Menu behind the handle, so the two views are checked against
// each other. The parser is tested alone first, then templates, item edits and resource loading,
// and finally tracking and key dispatch, where a Recorder logs what the window procedure hears.
// Cases share one menu or log and build on earlier steps, so their order matters. U spells the
// expected key strings in UTF-8: one byte for ASCII, three for the 0xF7xx function keys, so
// U(0xF708) gives EF 9C 88.
std::string U(unsigned cp)
{
  std::string s;
  if (cp < 0x80) return std::string(1, (char)cp);
  s += (char)(0xE0 | (cp >> 12));
  s += (char)(0x80 | ((cp >> 6) & 0x3F));
  s += (char)(0x80 | (cp & 0x3F));
  return s;
}

TEST(SashMenuText, AcceleratorGrammar)
{
  struct Case
  {
    const char* text;
    const char* label;
    std::string key;
    unsigned mods;
  };
  const unsigned cmd = Event::kCommand, shift = Event::kShift, opt = Event::kOption, ctl = Event::kControl;
  // Ctrl in the text becomes kCommand, Alt kOption and Win kControl. Shift on a letter is carried
  // by the capital alone, so Ctrl+Shift+F expects "F" with cmd and no shift bit, while Ctrl+F
  // expects "f". With alternatives such as "Ins, Ctrl+V" the last one wins, but a trailing comma,
  // as in "Ins,", still leaves Ins.
  const Case cases[] = {
    {"&Preferences...\tCtrl+,", "Preferences...", ",", cmd},
    {"&Show FPS\tCtrl+F", "Show FPS", "f", cmd},
    {"Find\tCtrl+Shift+F", "Find", "F", cmd},
    {"Reload\tF5", "Reload", U(0xF708), 0},
    {"Nothing\tF25", "Nothing", "", 0},
    {"Lower\tCtrl+a", "Lower", "", 0},
    {"Paste\tIns, Ctrl+V", "Paste", "v", cmd},
    {"Insert\tIns,", "Insert", U(0xF727), 0},
    {"Up\tAlt+Up", "Up", U(0xF700), opt},
    {"Del\tShift+Delete", "Del", U(0xF728), shift},
    {"Page\tWin+PgDn", "Page", U(0xF72D), ctl},
    {"Digit\tctrl+alt+7", "Digit", "7", cmd | opt},
    {"Esc\tEscape", "Esc", U(27), 0},
    {"Solo\tShift", "Solo", U(0xF700), shift},
    {"Only prefix\tCtrl+", "Only prefix", "", 0},
    {"A && B\t", "A & B", "", 0},
    {"Trailing&", "Trailing", "", 0},
    {"Minus\tCtrl+-", "Minus", "-", cmd},
  };
  for (const Case& c : cases)
  {
    std::string label, key;
    unsigned mods = 99;
    SASH_ParseMenuText(c.text, true, &label, &key, &mods);
    EXPECT_EQ(label, c.label) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
    // Modifiers mean something only beside a key, so rows that expect no key leave them unchecked.
    if (!c.key.empty())
    {
      EXPECT_EQ(mods, c.mods) << c.text;
    }
  }
  std::string label, key;
  unsigned mods;
  // With the second argument false the accelerator is not reported, though the text holds a valid
  // Ctrl+Q.
  SASH_ParseMenuText("Quit\tCtrl+Q", false, &label, &key, &mods);
  EXPECT_EQ(key, "");
}

TEST(SashMenu, TemplatesBuildNestedMenus)
{
  const SASH_MenuTemplateEntry entries[] = {
    {"&File", 10, 0},
    {SASH_MENU_SUBMENU_MARK "&Recent", 0, 0},
    {"One", 11, 0},
    {"Two", 12, 1},
    {SASH_MENU_END_MARK, 0, 0},
    {nullptr, 0, 0},
    {"Last\tCtrl+L", 13, 0},
  };
  HMENU m = CreatePopupMenu();
  // In both template calls here the answer is one more than the number of entries passed: 7 gives
  // 8, and 6 gives 7 below.
  EXPECT_EQ(SASH_GenerateMenuFromList(m, entries, 7), 8);
  // The submenu counts as one item and its entries and end mark as none: File, Recent, the
  // separator, Last.
  ASSERT_EQ(GetMenuItemCount(m), 4);
  EXPECT_EQ(GetMenuItemID(m, 0), 10);
  // A submenu answers -1, which tells it apart from a position out of range, which answers 0.
  EXPECT_EQ(GetMenuItemID(m, 1), -1);
  EXPECT_EQ(GetMenuItemID(m, -1), 0);
  EXPECT_EQ(GetMenuItemID(m, 9), 0);
  HMENU sub = GetSubMenu(m, 1);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(SASH_MenuOf(sub)->Title(), "Recent");
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  MENUITEMINFO mii = {};
  char buf[32];
  mii.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
  mii.dwTypeData = buf;
  mii.cch = sizeof buf;
  ASSERT_TRUE(GetMenuItemInfo(m, 12, FALSE, &mii));  // found in the submenu
  EXPECT_STREQ(buf, "Two");
  EXPECT_EQ(mii.fState, (UINT)MFS_GRAYED);
  EXPECT_EQ(mii.wID, 12u);
  EXPECT_EQ(mii.hSubMenu, nullptr);
  // TRUE makes the number a position, so 2 is the separator after Recent and not a command id.
  ASSERT_TRUE(GetMenuItemInfo(m, 2, TRUE, &mii));
  EXPECT_EQ(mii.fType, (UINT)MFT_SEPARATOR);
  EXPECT_EQ(SASH_MenuOf(m)->Item(3).keyEquivalent, "l");
  // The template of the six-entry example: 7.
  HMENU six = CreatePopupMenu();
  EXPECT_EQ(SASH_GenerateMenuFromList(six, entries, 6), 7);
  EXPECT_EQ(GetMenuItemCount(six), 3);
  DestroyMenu(six);
  DestroyMenu(m);
}

TEST(SashMenu, ItemsByCommandAndPosition)
{
  HMENU m = CreatePopupMenu(), sub = CreatePopupMenuEx("&Sub"), deep = CreatePopupMenu();
  SASH_Menu_AddMenuItem(deep, "Deep", 30, 0);
  SASH_InsertMenu(sub, -1, MF_BYPOSITION | MF_POPUP, (UINT_PTR)deep, "Deeper");
  SASH_Menu_AddMenuItem(m, "A", 1, 0);
  // The top level grows from A to separator, A, then separator, A, Sub; placing B before id 1
  // gives separator, B, A, Sub. Position -1 appends.
  SASH_InsertMenu(m, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  SASH_InsertMenu(m, -1, MF_BYPOSITION | MF_POPUP, (UINT_PTR)sub, "Sub");
  SASH_InsertMenu(m, 1, MF_BYCOMMAND | MF_GRAYED, 2, "B");  // before the item with id 1
  ASSERT_EQ(GetMenuItemCount(m), 4);
  EXPECT_EQ(GetMenuItemID(m, 1), 2);
  EXPECT_FALSE(SASH_MenuOf(m)->Item(1).enabled);
  EXPECT_TRUE(EnableMenuItem(m, 2, MF_ENABLED));
  EXPECT_TRUE(SASH_MenuOf(m)->Item(1).enabled);
  // Id 30 lives two levels down in deep, yet it is reached through m: lookups by command search
  // the submenus too.
  EXPECT_TRUE(CheckMenuItem(m, 30, MF_CHECKED));
  EXPECT_TRUE(SASH_MenuOf(deep)->Item(0).checked);
  EXPECT_TRUE(SetMenuItemText(m, 30, 0, "&Renamed\tCtrl+R"));
  EXPECT_EQ(SASH_MenuOf(deep)->Item(0).title, "Renamed");
  EXPECT_EQ(SASH_MenuOf(deep)->Item(0).keyEquivalent, "r");
  // Shift again shows only as the capital "S"; the modifiers checked below hold kCommand alone.
  EXPECT_TRUE(SetMenuItemModifier(m, 30, 0, 'S', FVIRTKEY | FCONTROL | FSHIFT));
  EXPECT_EQ(SASH_MenuOf(deep)->Item(0).keyEquivalent, "S");
  EXPECT_EQ(SASH_MenuOf(deep)->Item(0).keyModifiers, (unsigned)Event::kCommand);
  EXPECT_TRUE(SetMenuItemModifier(m, 30, 0, 116, FVIRTKEY));  // F5
  EXPECT_EQ(SASH_MenuOf(deep)->Item(0).keyEquivalent, U(0xF708));
  EXPECT_FALSE(EnableMenuItem(m, 99, 0));
  EXPECT_FALSE(CheckMenuItem(nullptr, 1, 0));
  MENUITEMINFO mii = {};
  mii.fMask = MIIM_DATA | MIIM_ID;
  mii.dwItemData = 1234;
  mii.wID = 31;
  // The item is found by its old id 30 and renumbered to 31 by the same call, so later lookups
  // must use 31.
  EXPECT_TRUE(SetMenuItemInfo(m, 30, FALSE, &mii));
  // Clearing the structure ensures that the 1234 read below comes from the menu and is not left
  // over from the set.
  mii = {};
  mii.fMask = MIIM_DATA;
  EXPECT_TRUE(GetMenuItemInfo(m, 31, FALSE, &mii));
  EXPECT_EQ(mii.dwItemData, 1234u);
  EXPECT_TRUE(DeleteMenu(m, 31, 0));  // two submenus deep
  EXPECT_EQ(GetMenuItemCount(deep), 0);
  // Removes the separator at the top, leaving B, A, Sub.
  EXPECT_TRUE(DeleteMenu(m, 0, MF_BYPOSITION));
  EXPECT_FALSE(DeleteMenu(m, 5, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(m), 3);
  EXPECT_EQ(AddMenuItem(nullptr, 0, "x", 1), -1);
  // The answer is the position of the new item. Unlike the template and SetMenuItemText, this call
  // keeps the ampersand in the title.
  EXPECT_EQ(AddMenuItem(m, 0, "Plain &text", 7), 0);
  EXPECT_EQ(SASH_MenuOf(m)->Item(0).title, "Plain &text");
  HMENU copy = SASH_DuplicateMenu(m);
  EXPECT_NE(copy, m);
  EXPECT_EQ(GetMenuItemCount(copy), 4);
  DestroyMenu(copy);
  DestroyMenu(m);
  EXPECT_EQ(SASH_MenuOf(m), nullptr);
  EXPECT_EQ(GetMenuItemCount(m), 0);  // a destroyed handle answers 0
}

void FillResource(HMENU m) { SASH_Menu_AddMenuItem(m, "From resource", 5, 0); }

TEST(SashMenu, ResourcesLoadByIdentity)
{
  // The name is the integer 101 cast to a pointer, so it has to be matched by value; reading it as
  // a string would touch an invalid address.
  static SASH_MenuResourceIndex rec = {(const char*)101, FillResource, nullptr};
  HMENU m = SASH_LoadMenu(&rec, (const char*)101);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetMenuItemID(m, 0), 5);
  EXPECT_EQ(SASH_LoadMenu(&rec, (const char*)102), nullptr);
  DestroyMenu(m);
}

TEST(SashMenu, PopUpsBoundCommandsAndKeyEquivalents)
{
  // Headless answers only: with a display open in this process a pop-up would wait for a user.
  if (platform::IsDisplayOpen()) GTEST_SKIP() << "a display is open";
  Recorder rec;
  TopLevel top(0, 0, 300, 200);
  HMENU m = CreatePopupMenu(), sub = CreatePopupMenu();
  SASH_Menu_AddMenuItem(m, "Open\tCtrl+O", 40, 0);
  SASH_Menu_AddMenuItem(m, "Gray", 41, 1);
  SASH_Menu_AddMenuItem(sub, "Big\tCtrl+Shift+B", 0x12345, 0);
  SASH_InsertMenu(m, -1, MF_BYPOSITION | MF_POPUP, (UINT_PTR)sub, "More");
  struct Case
  {
    int answer, flags;
    HWND window;
    int want;
    int commands;
  };
  // The answer is the index of the item to choose, or -1 to dismiss. TPM_RETURNCMD returns the id
  // (40) and sends no command; without it the call returns 1 and WM_COMMAND is sent. TPM_NONOTIFY
  // silences only WM_INITMENUPOPUP, so its row still expects one command.
  const Case cases[] = {
    {0, TPM_RETURNCMD, top.Content(), 40, 0},
    {0, 0, top.Content(), 1, 1},
    {-1, 0, top.Content(), 0, 0},
    {1, 0, top.Content(), 0, 0},  // a grayed item cannot be chosen
    {0, TPM_NONOTIFY, top.Content(), 1, 1},
    {0, 0, nullptr, 0, 0},  // no window, no key window
  };
  for (const Case& c : cases)
  {
    rec.log.clear();
    platform::testing::SetMenuAnswer(c.answer);
    EXPECT_EQ(TrackPopupMenu(m, c.flags, 10, 10, 0, c.window, nullptr), c.want) << c.answer << " " << c.flags;
    EXPECT_EQ(rec.Count(top.Content(), WM_COMMAND), c.commands) << c.answer << " " << c.flags;
    // The opening message is expected even when the menu is dismissed or the grayed item is
    // picked, since it comes before any choice.
    EXPECT_EQ(rec.Count(top.Content(), WM_INITMENUPOPUP), c.window && !(c.flags & TPM_NONOTIFY) ? 1 : 0);
  }
  // Removes the canned answer so that it cannot reach a later pop-up in this process.
  platform::testing::ClearAnswers();
  EXPECT_EQ(TrackPopupMenu(nullptr, 0, 0, 0, 0, top.Content(), nullptr), 0);
  // Tracking leaves the menu unbound; binding routes key equivalents to the window.
  Event key;
  key.type = Event::Type::KeyDown;
  key.charactersIgnoringModifiers = "o";
  key.modifiers = Event::kCommand;
  EXPECT_FALSE(SASH_MenuKeyEquivalent(m, key));
  // The destination is the frame, but the commands are counted at its content view.
  SASH_SetMenuDestination(m, top.Win());
  rec.log.clear();
  EXPECT_TRUE(SASH_MenuKeyEquivalent(m, key));
  // The event carries kShift, while the item stores "B" with kCommand alone; the capital letter
  // accounts for the shift.
  key.charactersIgnoringModifiers = "B";
  key.modifiers = Event::kCommand | Event::kShift;
  EXPECT_TRUE(SASH_MenuKeyEquivalent(m, key));
  key.modifiers = Event::kOption | Event::kShift;
  EXPECT_FALSE(SASH_MenuKeyEquivalent(m, key));
  // Stops the test on a wrong count, since the next lines index the log, which was cleared just
  // before the two key presses.
  ASSERT_EQ(rec.Count(top.Content(), WM_COMMAND), 2);
  EXPECT_EQ(rec.log[0].w, 40u);
  EXPECT_EQ(rec.log[1].w, 0x12345u);  // a tag past 16 bits goes whole
  // Window menus.
  EXPECT_TRUE(SetMenu(top.Win(), m));
  EXPECT_EQ(GetMenu(top.Win()), m);
  // The content view answers with the menu of the window that holds it.
  EXPECT_EQ(GetMenu(top.Content()), m);
  // A key press in the window that carries the menu reaches the bound item.
  rec.log.clear();
  key.charactersIgnoringModifiers = "o";
  key.modifiers = Event::kCommand;
  top.window->SendEvent(key);
  EXPECT_EQ(rec.Count(top.Content(), WM_COMMAND), 1);
  // A key taken by the menu is not also delivered to the view as a key press.
  EXPECT_EQ(rec.Count(top.Content(), WM_KEYDOWN), 0);
  EXPECT_FALSE(SetMenu(nullptr, m));
  DestroyMenu(m);
}

}  // namespace
