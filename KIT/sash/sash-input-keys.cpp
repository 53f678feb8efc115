// Key translation: platform key events (key codes of the layer's table, characters, and
// modifiers with Ctrl in the Command role) to virtual keys or characters with accelerator
// flags; the US-layout shifted digits; the held-key state. Called by the window views for
// every key event and by the application's key hook.
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "platform/Event.h"
#include "platform/Pointer.h"

#include <cctype>
#include <string>

namespace {

using platform::Event;

const Event* g_currentKey = nullptr;

struct FixedKey
{
  int code;
  int vk;
  bool extended;
};

// Key codes that always give a virtual key.
const FixedKey kFixed[] = {
  {51, VK_BACK, false},   {65, 110, false},      {67, 106, false},      {69, 107, false},       {71, 144, false},
  {75, 111, false},       {76, VK_RETURN, true}, {78, 109, false},      {81, 108, false},       {82, 96, false},
  {83, 97, false},        {84, 98, false},       {85, 99, false},       {86, 100, false},       {87, 101, false},
  {88, 102, false},       {89, 103, false},      {91, 104, false},      {92, 105, false},       {122, 112, false},
  {120, 113, false},      {99, 114, false},      {118, 115, false},     {96, 116, false},       {97, 117, false},
  {98, 118, false},       {100, 119, false},     {101, 120, false},     {109, 121, false},      {103, 122, false},
  {111, 123, false},      {105, 124, false},     {107, 125, false},     {113, 126, false},      {106, 127, false},
  {114, VK_INSERT, true}, {115, VK_HOME, true},  {116, VK_PRIOR, true}, {117, VK_DELETE, true}, {119, VK_END, true},
  {121, VK_NEXT, true},   {123, VK_LEFT, true},  {124, VK_RIGHT, true}, {125, VK_DOWN, true},   {126, VK_UP, true},
};

int ModifierFlags(unsigned mods)
{
  int f = 0;
  if (mods & Event::kShift) f |= FSHIFT;
  if (mods & Event::kCommand) f |= FCONTROL;
  if (mods & Event::kOption) f |= FALT;
  if ((mods & Event::kControl) && !IsRightClickEmulateEnabled()) f |= FLWIN;
  return f;
}

// The first character of a UTF-8 string as a code point (0 for an empty string).
int FirstCharacter(const std::string& s)
{
  if (s.empty()) return 0;
  const unsigned char c = (unsigned char)s[0];
  int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  int cp = n == 0 ? c : c & (0x3F >> n);
  for (int i = 1; i <= n && i < (int)s.size(); i++) cp = (cp << 6) | ((unsigned char)s[i] & 0x3F);
  return cp;
}

// A character's result: function keys, upper-case letters, back-tab, and which characters
// count as virtual keys.
int FromCharacter(int c, int& flags)
{
  if (c >= 0xF704 && c <= 0xF71B)
  {
    flags |= FVIRTKEY;
    return c - 0xF694;
  }
  if (c >= 'a' && c <= 'z') c += 'A' - 'a';
  if (c == 25 && (flags & FSHIFT)) c = VK_TAB;
  if ((c < 128 && isalnum(c)) || c == 9 || c == 10 || c == 13 || c == 27 || c == 32) flags |= FVIRTKEY;
  return c;
}

}  // namespace

const Event* SASH_CurrentKeyEvent() { return g_currentKey; }

void SASH_Internal_SetCurrentKeyEvent(const Event* e) { g_currentKey = e; }

int SASH_MacKeyToWindowsKeyEx(const Event* event, int* flagsOut, int mode)
{
  if (!event) event = g_currentKey;
  if (!event) return 0;
  int flags = ModifierFlags(event->modifiers);
  int code = 0;
  bool fixed = false;
  for (const FixedKey& k : kFixed)
    if (k.code == event->keyCode)
    {
      code = k.vk;
      flags |= FVIRTKEY | (k.extended ? SASH_FEXTENDED : 0);
      fixed = true;
      break;
    }
  if (!fixed)
  {
    const std::string& chars =
      mode == 1 && !event->characters.empty() ? event->characters : event->charactersIgnoringModifiers;
    const int layout = chars.empty() && mode == 1 ? FirstCharacter(event->layoutCharacter) : 0;
    if (!chars.empty())
      code = FromCharacter(FirstCharacter(chars), flags);
    else if (layout)
      code = layout;
    else
    {
      code = event->keyCode + 1024;
      flags |= FVIRTKEY;
    }
  }
  if (!(flags & FVIRTKEY)) flags &= ~FSHIFT;  // the character carries the Shift already
  if (flagsOut) *flagsOut = flags;
  return code;
}

int SASH_MacKeyToWindowsKey(const Event* event, int* flags)
{
  if (!event) return 0;
  return SASH_MacKeyToWindowsKeyEx(event, flags, 0);
}

int SASH_KeyToASCII(int vk, int flags, int* newflags)
{
  static const char kShifted[] = ")!@#$%^&*(";
  if (vk < '0' || vk > '9' || flags != (FSHIFT | FVIRTKEY)) return 0;
  if (newflags) *newflags = 0;
  return kShifted[vk - '0'];
}

WORD GetAsyncKeyState(int vk)
{
  bool held = false;
  switch (vk)
  {
    case VK_LBUTTON: held = platform::pointer::Buttons() & 1; break;
    case VK_RBUTTON: held = platform::pointer::Buttons() & 2; break;
    case VK_MBUTTON: held = platform::pointer::Buttons() & 4; break;
    case VK_SHIFT: held = platform::pointer::Modifiers() & Event::kShift; break;
    case VK_CONTROL: held = platform::pointer::Modifiers() & Event::kCommand; break;
    case VK_MENU: held = platform::pointer::Modifiers() & Event::kOption; break;
    case VK_LWIN: held = !IsRightClickEmulateEnabled() && (platform::pointer::Modifiers() & Event::kControl); break;
    default: break;
  }
  return held ? 0x8000 : 0;
}
