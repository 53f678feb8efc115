// The key table: GDK key values to the layer's virtual key codes.
#include "platform/Keys.h"

#include "platform/Display.h"

#include <gdk/gdk.h>

#include <cctype>

namespace platform {
namespace {

// Turns a GDK key press or release into the layer's Event, working out the key code and the text
// separately. The code comes from the letter and digit arrays, then from a scan of kKeys, then
// from a fallback built on the hardware keycode. The text comes from the key value alone, while
// layoutCharacter asks the display's keymap what the physical key gives without modifiers. Dead
// keys have a table of their own, since they should yield a visible accent.
struct KeyRow
{
  unsigned keyval;
  // A virtual key code in kKeys, but a Unicode code point in kDeadKeys.
  int code;
};

// Scanned in order, with the first match winning. Several key values may share a code: the
// keypad's navigation values map to the same codes as the main keys, and Insert and Help both give
// 114. Letters and main-row digits are missing because KeyCodeFromKeyval settles them before the
// scan.
const KeyRow kKeys[] = {
  {GDK_KEY_BackSpace, kKeyBackspace},
  {GDK_KEY_Return, kKeyReturn},
  {GDK_KEY_KP_Enter, kKeyKeypadEnter},
  {GDK_KEY_Tab, kKeyTab},
  {GDK_KEY_ISO_Left_Tab, kKeyTab},
  {GDK_KEY_Escape, kKeyEscape},
  {GDK_KEY_Delete, kKeyDelete},
  {GDK_KEY_Home, kKeyHome},
  {GDK_KEY_End, kKeyEnd},
  {GDK_KEY_Page_Up, kKeyPageUp},
  {GDK_KEY_Page_Down, kKeyPageDown},
  {GDK_KEY_Left, kKeyLeft},
  {GDK_KEY_Right, kKeyRight},
  {GDK_KEY_Down, kKeyDown},
  {GDK_KEY_Up, kKeyUp},
  {GDK_KEY_space, kKeySpace},
  {GDK_KEY_F1, 122},
  {GDK_KEY_F2, kKeyF2},
  {GDK_KEY_F3, 99},
  {GDK_KEY_F4, 118},
  {GDK_KEY_F5, 96},
  {GDK_KEY_F6, 97},
  {GDK_KEY_F7, 98},
  {GDK_KEY_F8, 100},
  {GDK_KEY_F9, 101},
  {GDK_KEY_F10, 109},
  {GDK_KEY_F11, 103},
  {GDK_KEY_F12, 111},
  {GDK_KEY_KP_0, 82},
  {GDK_KEY_KP_1, 83},
  {GDK_KEY_KP_2, 84},
  {GDK_KEY_KP_3, 85},
  {GDK_KEY_KP_4, 86},
  {GDK_KEY_KP_5, 87},
  {GDK_KEY_KP_6, 88},
  {GDK_KEY_KP_7, 89},
  {GDK_KEY_KP_8, 91},
  {GDK_KEY_KP_9, 92},
  {GDK_KEY_KP_Decimal, 65},
  {GDK_KEY_KP_Multiply, 67},
  {GDK_KEY_KP_Add, 69},
  {GDK_KEY_KP_Subtract, 78},
  {GDK_KEY_KP_Divide, 75},
  {GDK_KEY_KP_Equal, 81},
  {GDK_KEY_minus, 27},
  {GDK_KEY_equal, 24},
  {GDK_KEY_bracketleft, 33},
  {GDK_KEY_bracketright, 30},
  {GDK_KEY_semicolon, 41},
  {GDK_KEY_apostrophe, 39},
  {GDK_KEY_comma, 43},
  {GDK_KEY_period, 47},
  {GDK_KEY_slash, 44},
  {GDK_KEY_backslash, 42},
  {GDK_KEY_grave, 50},
  {GDK_KEY_F13, 105},
  {GDK_KEY_F14, 107},
  {GDK_KEY_F15, 113},
  {GDK_KEY_F16, 106},
  {GDK_KEY_Insert, 114},
  {GDK_KEY_Help, 114},
  {GDK_KEY_Num_Lock, 71},
  {GDK_KEY_KP_Insert, 114},
  {GDK_KEY_KP_Delete, kKeyDelete},
  {GDK_KEY_KP_Home, kKeyHome},
  {GDK_KEY_KP_End, kKeyEnd},
  {GDK_KEY_KP_Page_Up, kKeyPageUp},
  {GDK_KEY_KP_Page_Down, kKeyPageDown},
  {GDK_KEY_KP_Left, kKeyLeft},
  {GDK_KEY_KP_Right, kKeyRight},
  {GDK_KEY_KP_Down, kKeyDown},
  {GDK_KEY_KP_Up, kKeyUp},
};

// Dead keys and the accent each types before a space.
const KeyRow kDeadKeys[] = {
  {GDK_KEY_dead_grave, '`'},      {GDK_KEY_dead_acute, 0xB4},     {GDK_KEY_dead_circumflex, '^'},
  {GDK_KEY_dead_tilde, '~'},      {GDK_KEY_dead_diaeresis, 0xA8}, {GDK_KEY_dead_cedilla, 0xB8},
  {GDK_KEY_dead_abovering, 0xB0}, {GDK_KEY_dead_macron, 0xAF},    {GDK_KEY_dead_caron, 0x2C7},
};

// Character 0 means that the key types nothing and gives an empty string. g_unichar_to_utf8 writes
// at most six bytes and no terminator, so the zeroed buffer supplies it.
std::string Utf8(gunichar c)
{
  char buf[8] = {};
  if (c) g_unichar_to_utf8(c, buf);
  return std::string(buf);
}

// Empty for a key that is not dead, which LayoutCharacter uses as its test. For dead_acute the
// code 0xB4 becomes the two bytes C2 B4.
std::string DeadKeyAccent(unsigned keyval)
{
  for (const KeyRow& r : kDeadKeys)
    if (r.keyval == keyval) return Utf8((gunichar)r.code);
  return {};
}

// The character a key value types; the back-tab of Shift+Tab is 25, as the tables expect.
gunichar CharacterOf(unsigned keyval)
{
  if (keyval == GDK_KEY_ISO_Left_Tab) return 25;
  return gdk_keyval_to_unicode(keyval);
}

// ANSI key codes of the letters a..z and the digits 0..9.
const int kLetters[26] = {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6};
// Indexed by the digit's value, so 0 comes first: the key 5 gives 23.
const int kDigits[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};

}  // namespace

int KeyCodeFromKeyval(unsigned keyval, unsigned hardwareKeycode)
{
  // Lowering first gives a letter one code with or without Shift: S and s both reach index 18 and
  // give 1.
  const unsigned lower = gdk_keyval_to_lower(keyval);
  if (lower >= GDK_KEY_a && lower <= GDK_KEY_z) return kLetters[lower - GDK_KEY_a];
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return kDigits[keyval - GDK_KEY_0];
  for (const KeyRow& r : kKeys)
    if (r.keyval == keyval) return r.code;
  // The offset keeps unknown keys clear of the codes in the tables, which all lie below 128.
  // Hardware keycode 200 becomes 1224.
  return 1024 + (int)hardwareKeycode;
}

Event KeyEventFromGdk(bool down, unsigned keyval, unsigned hardwareKeycode, unsigned state)
{
  Event e;
  e.type = down ? Event::Type::KeyDown : Event::Type::KeyUp;
  e.keyCode = KeyCodeFromKeyval(keyval, hardwareKeycode);
  e.systemKeyCode = hardwareKeycode;
  if (state & GDK_SHIFT_MASK) e.modifiers |= Event::kShift;
  // The modifiers are not mapped by name: Control counts as the layer's command key, and Super as
  // its control key. State bits not tested here, such as Caps Lock, leave no trace in the event.
  if (state & GDK_CONTROL_MASK) e.modifiers |= Event::kCommand;
  if (state & GDK_MOD1_MASK) e.modifiers |= Event::kOption;
  if (state & GDK_SUPER_MASK) e.modifiers |= Event::kControl;
  e.characters = Utf8(CharacterOf(keyval));
  // Both strings come from the key value and neither looks at state, so Control with c still gives
  // c, and a capital key value stays a capital in both.
  e.charactersIgnoringModifiers = e.characters;
  // The layout may change right after the key (input tools remap spare keys to type one
  // symbol): the key's own dead symbol stands in when the layout no longer has it.
  e.layoutCharacter = LayoutCharacter(hardwareKeycode);
  if (e.layoutCharacter.empty()) e.layoutCharacter = DeadKeyAccent(keyval);
  return e;
}

std::string LayoutCharacter(unsigned hardwareKeycode)
{
  // The default display is asked for only once one is open; without it the result is empty and
  // KeyEventFromGdk falls back to the dead key's accent.
  GdkDisplay* d = IsDisplayOpen() ? gdk_display_get_default() : nullptr;
  if (!d) return {};
  guint keyval = 0;
  // The zero modifier state makes the answer independent of a Shift held during the event.
  if (!gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(d), hardwareKeycode, (GdkModifierType)0, 0,
                                           &keyval, nullptr, nullptr, nullptr))
    return {};
  // The accent is looked up first, so it takes precedence over whatever character GDK gives for a
  // dead key.
  const std::string dead = DeadKeyAccent(keyval);
  return dead.empty() ? Utf8(CharacterOf(keyval)) : dead;
}

}  // namespace platform
