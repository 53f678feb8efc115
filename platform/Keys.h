// Key events from GDK key values: the virtual key codes that the window layer's tables
// expect (one table, here), the typed characters and the modifiers.
#pragma once

#include "platform/Event.h"

#include <string>

namespace platform {

// The layer's key codes of the keys its controls, fields and views handle by name.
enum KeyCode : int
{
  kKeyReturn = 36,
  kKeyTab = 48,
  kKeySpace = 49,
  kKeyBackspace = 51,
  kKeyEscape = 53,
  kKeyKeypadEnter = 76,
  kKeyHome = 115,
  kKeyPageUp = 116,
  kKeyDelete = 117,
  kKeyEnd = 119,
  kKeyF2 = 120,
  kKeyPageDown = 121,
  kKeyLeft = 123,
  kKeyRight = 124,
  kKeyDown = 125,
  kKeyUp = 126,
};

// The layer's key code for a GDK key value; unknown keys get 1024 + the hardware keycode.
int KeyCodeFromKeyval(unsigned keyval, unsigned hardwareKeycode);
Event KeyEventFromGdk(bool down, unsigned keyval, unsigned hardwareKeycode, unsigned state);
// The character (UTF-8) that the current keyboard layout gives for a hardware key code
// without modifiers; a dead key gives its accent as typed before a space. Empty when the
// key types nothing or there is no display.
std::string LayoutCharacter(unsigned hardwareKeycode);

}  // namespace platform
