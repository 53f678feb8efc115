// Key translation from key events as the platform makes them from X key symbols (the key
// table, the characters and the modifiers with Ctrl as Command), the shifted digits, and the
// held-key state that events leave behind.
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "platform/Event.h"
#include "platform/Keys.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

// X modifier state bits.
constexpr unsigned kShiftMask = 1, kControlMask = 4, kAltMask = 8, kSuperMask = 1u << 26;

struct KeyCase
{
  const char* name;
  unsigned keysym;
  unsigned state;
  int vk;
  int flags;
};

const KeyCase kKeys[] = {
  {"letter", 'a', 0, 'A', FVIRTKEY},
  {"shifted letter", 'A', kShiftMask, 'A', FVIRTKEY | FSHIFT},
  {"digit", '7', 0, '7', FVIRTKEY},
  {"punctuation", '=', 0, '=', 0},
  {"shifted punctuation drops Shift", '+', kShiftMask, '+', 0},
  {"shifted digit gives its symbol", '@', kShiftMask, '@', 0},
  {"space", ' ', 0, VK_SPACE, FVIRTKEY},
  {"Return", 0xff0d, 0, VK_RETURN, FVIRTKEY},
  {"keypad Enter", 0xff8d, 0, VK_RETURN, FVIRTKEY | SASH_FEXTENDED},
  {"Tab", 0xff09, 0, VK_TAB, FVIRTKEY},
  {"Shift+Tab (back-tab)", 0xfe20, kShiftMask, VK_TAB, FVIRTKEY | FSHIFT},
  {"Escape", 0xff1b, 0, VK_ESCAPE, FVIRTKEY},
  {"BackSpace", 0xff08, 0, VK_BACK, FVIRTKEY},
  {"forward Delete", 0xffff, 0, VK_DELETE, FVIRTKEY | SASH_FEXTENDED},
  {"Insert", 0xff63, 0, VK_INSERT, FVIRTKEY | SASH_FEXTENDED},
  {"Home", 0xff50, 0, VK_HOME, FVIRTKEY | SASH_FEXTENDED},
  {"Page Down", 0xff56, 0, VK_NEXT, FVIRTKEY | SASH_FEXTENDED},
  {"Left", 0xff51, 0, VK_LEFT, FVIRTKEY | SASH_FEXTENDED},
  {"Up", 0xff52, 0, VK_UP, FVIRTKEY | SASH_FEXTENDED},
  {"F1", 0xffbe, 0, VK_F1, FVIRTKEY},
  {"F12", 0xffc9, 0, VK_F1 + 11, FVIRTKEY},
  {"F16", 0xffcd, 0, VK_F1 + 15, FVIRTKEY},
  {"keypad 1", 0xffb1, 0, 97, FVIRTKEY},
  {"keypad 9", 0xffb9, 0, 105, FVIRTKEY},
  {"keypad minus", 0xffad, 0, 109, FVIRTKEY},
  {"Num Lock (keypad Clear)", 0xff7f, 0, 144, FVIRTKEY},
  {"Ctrl acts as Command", 'c', kControlMask, 'C', FVIRTKEY | FCONTROL},
  {"Ctrl+Shift", 'Z', kControlMask | kShiftMask, 'Z', FVIRTKEY | FCONTROL | FSHIFT},
  {"Alt acts as Option", 'x', kAltMask, 'X', FVIRTKEY | FALT},
  {"Super acts as Control", 'q', kSuperMask, 'Q', FVIRTKEY | FLWIN},
  {"Ctrl+, keeps the comma", ',', kControlMask, ',', FCONTROL},
  // A dead key types nothing by itself: its key code + 1024 as a virtual key.
  {"dead key", 0xfe51, 0, 1024 + 1024 + 48, FVIRTKEY},
};

TEST(SashKeys, EventsFromKeySymbolsTranslate)
{
  SASH_EnableRightClickEmulate(false);
  for (const KeyCase& c : kKeys)
  {
    SCOPED_TRACE(c.name);
    const platform::Event e = platform::KeyEventFromGdk(true, c.keysym, 48, c.state);
    int flags = -1;
    EXPECT_EQ(SASH_MacKeyToWindowsKey(&e, &flags), c.vk);
    EXPECT_EQ(flags, c.flags);
  }
  SASH_EnableRightClickEmulate(true);  // the default
}

TEST(SashKeys, ControlFlagOnlyWithoutRightClickEmulation)
{
  const platform::Event e = platform::KeyEventFromGdk(true, 'q', 24, kSuperMask);
  int flags = 0;
  SASH_EnableRightClickEmulate(true);
  SASH_MacKeyToWindowsKey(&e, &flags);
  EXPECT_EQ(flags, FVIRTKEY);
  SASH_EnableRightClickEmulate(false);
  SASH_MacKeyToWindowsKey(&e, &flags);
  EXPECT_EQ(flags, FVIRTKEY | FLWIN);
  SASH_EnableRightClickEmulate(true);
}

TEST(SashKeys, ModesAndMissingEvents)
{
  int flags = 1234;
  EXPECT_EQ(SASH_MacKeyToWindowsKey(nullptr, &flags), 0);
  EXPECT_EQ(flags, 1234);
  EXPECT_EQ(SASH_MacKeyToWindowsKeyEx(nullptr, &flags, 0), 0);  // no key event being handled
  EXPECT_EQ(flags, 1234);

  // Mode 1 reads the typed characters, mode 0 those without modifiers.
  platform::Event e = platform::KeyEventFromGdk(true, 'e', 26, 0);
  e.characters = "\xC3\xA9";  // é, as an input method would type it
  EXPECT_EQ(SASH_MacKeyToWindowsKeyEx(&e, &flags, 1), 0xE9);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(SASH_MacKeyToWindowsKeyEx(&e, &flags, 0), 'E');
  EXPECT_EQ(flags, FVIRTKEY);
  // A dead key types nothing: mode 1 takes the layout's accent for it, mode 0 its key code
  // + 1024.
  const platform::Event dead = platform::KeyEventFromGdk(true, 0xfe51, 21, kShiftMask);
  EXPECT_EQ(SASH_MacKeyToWindowsKeyEx(&dead, &flags, 1), 0xB4);
  EXPECT_EQ(flags, 0);  // a character: no Shift flag
  EXPECT_EQ(SASH_MacKeyToWindowsKeyEx(&dead, &flags, 0), dead.keyCode + 1024);
  EXPECT_EQ(flags, FVIRTKEY | FSHIFT);
  platform::Event silent = dead;
  silent.layoutCharacter.clear();
  EXPECT_EQ(SASH_MacKeyToWindowsKeyEx(&silent, &flags, 1), dead.keyCode + 1024);
  // The platform's function-key characters.
  platform::Event fkey;
  fkey.keyCode = 1100;
  fkey.charactersIgnoringModifiers = "\xEF\x9C\x86";  // U+F706, F3
  EXPECT_EQ(SASH_MacKeyToWindowsKey(&fkey, nullptr), 114);
}

TEST(SashKeys, ShiftedDigitsOfTheUsLayout)
{
  const char* symbols = ")!@#$%^&*(";
  for (int d = 0; d < 10; d++)
  {
    int nf = 99;
    EXPECT_EQ(SASH_KeyToASCII('0' + d, FSHIFT | FVIRTKEY, &nf), symbols[d]);
    EXPECT_EQ(nf, 0);
  }
  int nf = 99;
  EXPECT_EQ(SASH_KeyToASCII('2', FVIRTKEY, &nf), 0);
  EXPECT_EQ(SASH_KeyToASCII('2', FSHIFT | FVIRTKEY | FCONTROL, &nf), 0);
  EXPECT_EQ(SASH_KeyToASCII('A', FSHIFT | FVIRTKEY, &nf), 0);
  EXPECT_EQ(nf, 99);
}

TEST(SashKeys, HeldKeysFollowTheEventsSent)
{
  platform::Ref<platform::Window> w = new platform::Window({0, 0, 50, 50}, 0);
  platform::Event e = platform::KeyEventFromGdk(true, 0xffe3, 37, kControlMask | kShiftMask);
  w->SendEvent(e);
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0x8000);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0x8000);
  EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
  EXPECT_EQ(GetAsyncKeyState('A'), 0);

  platform::Event press;
  press.type = platform::Event::Type::MouseUp;  // whatever earlier events left held
  w->SendEvent(press);
  press.type = platform::Event::Type::RightMouseDown;
  press.location = {5, 5};
  w->SendEvent(press);
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0x8000);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  press.type = platform::Event::Type::RightMouseUp;
  w->SendEvent(press);
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);  // the release carried no modifiers
  w->Close();
}

}  // namespace
