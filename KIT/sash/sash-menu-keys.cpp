// Key equivalents of menu items: the accelerator grammar of an item's text after its tab
// (parsed into a key and modifiers), and key presses matched against the items of a
// window's menu or the main menu. Called by the menu item functions and by windows for
// their key presses.
//
// Sections: accelerator text - key equivalents.
#include "KIT/sash/sash-menu.h"

#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/Event.h"
#include "platform/Menu.h"
#include "platform/Window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

using platform::Menu;
using platform::MenuItem;
using platform::Ref;
using platform::Window;

std::string SASH_Internal_Utf8(unsigned cp)
{
  std::string s;
  if (cp < 0x80)
    s += (char)cp;
  else if (cp < 0x800)
  {
    s += (char)(0xC0 | (cp >> 6));
    s += (char)(0x80 | (cp & 0x3F));
  }
  else
  {
    s += (char)(0xE0 | (cp >> 12));
    s += (char)(0x80 | ((cp >> 6) & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
  }
  return s;
}

// ---------------------------------------------------------------------------------------
// Accelerator text

namespace {

using platform::Event;

bool Is(const std::string& name, const char* word) { return strcasecmp(name.c_str(), word) == 0; }
bool Begins(const std::string& name, const char* prefix)
{
  return strncasecmp(name.c_str(), prefix, strlen(prefix)) == 0;
}

// The key character of a key name with the modifiers gathered so far (which a shifted
// letter or a lone modifier name changes); 0 for no key.
unsigned KeyOfName(const std::string& name, unsigned* mods)
{
  if (name.size() >= 2 && name[0] == 'F' && isdigit((unsigned char)name[1]))
  {
    const int n = atoi(name.c_str() + 1);
    return n >= 1 && n <= 24 ? 0xF703 + n : 0;
  }
  if (isdigit((unsigned char)name[0])) return (unsigned char)name[0];
  struct Named
  {
    const char* name;
    unsigned key;
    bool prefix;
  };
  static const Named table[] = {
    {"Up", 0xF700, false},
    {"Down", 0xF701, false},
    {"Left", 0xF702, false},
    {"Right", 0xF703, false},
    {"Ins", 0xF727, true},
    {"Del", 0xF728, true},
    {"Back", 8, true},
    {"Home", 0xF729, false},
    {"End", 0xF72B, false},
    {"PageDown", 0xF72D, false},
    {"PgDn", 0xF72D, false},
    {"PageUp", 0xF72C, false},
    {"PgUp", 0xF72C, false},
    {"-", '-', false},
    {"+", '+', false},
    {"Enter", 13, false},
    {"Return", 13, false},
    {"Tab", 9, false},
    {"Esc", 27, true},
    {",", ',', false},
    {"Click", 0xF700, false},
    {"(Click)", 0xF700, false},
    {"Doubleclick", 0xF729, false},
    {"(Doubleclick)", 0xF729, false},
  };
  for (const Named& n : table)
    if (n.prefix ? Begins(name, n.name) : Is(name, n.name)) return n.key;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
  {
    if (*mods & Event::kShift)
    {
      *mods &= ~(unsigned)Event::kShift;
      return (unsigned char)name[0];
    }
    return (unsigned char)(name[0] - 'A' + 'a');
  }
  struct Lone
  {
    const char* name;
    unsigned mod;
  };
  static const Lone lone[] = {
    {"Ctrl", Event::kCommand}, {"Alt", Event::kOption}, {"Shift", Event::kShift}, {"Win", Event::kControl}};
  for (const Lone& l : lone)
    if (name == l.name)
    {
      *mods |= l.mod;
      return 0xF700;
    }
  return 0;
}

// Parses a shortcut part: modifier prefixes, then the key name.
unsigned ParseShortcut(const char* p, unsigned* mods)
{
  *mods = 0;
  for (;;)
  {
    static const struct
    {
      const char* prefix;
      unsigned mod;
    } prefixes[] = {
      {"Ctrl+", Event::kCommand}, {"Alt+", Event::kOption}, {"Shift+", Event::kShift}, {"Win+", Event::kControl}};
    bool found = false;
    for (const auto& pre : prefixes)
      if (strncasecmp(p, pre.prefix, strlen(pre.prefix)) == 0)
      {
        *mods |= pre.mod;
        p += strlen(pre.prefix);
        found = true;
      }
    if (!found) break;
  }
  if (!*p) return 0;
  size_t n = *p == ',' ? 1 : strcspn(p, " ,");
  if (n > 127) n = 127;
  const std::string name(p, n);
  if (Begins(name, "Ins") && p[n] == ',')
  {
    const char* rest = p + n + 1;
    while (*rest == ' ') rest++;
    if (*rest) return ParseShortcut(rest, mods);
  }
  return KeyOfName(name, mods);
}

}  // namespace

void SASH_ParseMenuText(const char* text, bool wantKey, std::string* label, std::string* key, unsigned* modifiers)
{
  if (!text) text = "";
  label->clear();
  key->clear();
  *modifiers = 0;
  const char* tab = strchr(text, '\t');
  const size_t len = std::min<size_t>(tab ? (size_t)(tab - text) : strlen(text), 1023);
  for (size_t i = 0; i < len; i++)
  {
    if (text[i] != '&')
      *label += text[i];
    else if (i + 1 < len)
      *label += text[++i];
  }
  if (!wantKey || !tab || !tab[1]) return;
  unsigned mods = 0;
  const unsigned k = ParseShortcut(tab + 1, &mods);
  if (!k) return;
  *key = SASH_Internal_Utf8(k);
  *modifiers = mods;
}

// ---------------------------------------------------------------------------------------
// Key equivalents

namespace {

// The key character a key press stands for in key equivalents.
std::string KeyCharacter(const platform::Event& e)
{
  struct Pair
  {
    int code;
    unsigned key;
  };
  static const Pair special[] = {
    {123, 0xF702}, {124, 0xF703}, {125, 0xF701}, {126, 0xF700}, {115, 0xF729}, {119, 0xF72B}, {116, 0xF72C},
    {121, 0xF72D}, {117, 0xF728}, {36, 13},      {48, 9},       {53, 27},      {51, 8},       {122, 0xF704},
    {120, 0xF705}, {99, 0xF706},  {118, 0xF707}, {96, 0xF708},  {97, 0xF709},  {98, 0xF70A},  {100, 0xF70B},
    {101, 0xF70C}, {109, 0xF70D}, {103, 0xF70E}, {111, 0xF70F},
  };
  for (const Pair& p : special)
    if (p.code == e.keyCode) return SASH_Internal_Utf8(p.key);
  return e.charactersIgnoringModifiers;
}

bool Matches(const MenuItem& item, const std::string& key, unsigned mods)
{
  if (item.keyEquivalent.empty() || !item.enabled || item.separator) return false;
  const bool letter = key.size() == 1 && isalpha((unsigned char)key[0]);
  if (letter)
    return item.keyEquivalent == key &&
           (item.keyModifiers & ~(unsigned)platform::Event::kShift) == (mods & ~(unsigned)platform::Event::kShift);
  return item.keyEquivalent == key && item.keyModifiers == mods;
}

// The first item of the menu (or its submenus) that the key names, as (menu, index).
Menu::Choice FindKey(Menu* m, const std::string& key, unsigned mods)
{
  for (int i = 0; i < m->Count(); i++)
  {
    const MenuItem& item = m->Item(i);
    if (item.submenu)
    {
      if (const Menu::Choice hit = FindKey(item.submenu.get(), key, mods); hit.menu) return hit;
    }
    else if (Matches(item, key, mods))
      return {m, i};
  }
  return {};
}

// The item a key press names in the menu, when that item has a command to send.
Menu::Choice KeyItem(HMENU menu, const platform::Event& key)
{
  Menu* m = SASH_MenuOf(menu);
  const Menu::Choice hit = m ? FindKey(m, KeyCharacter(key), key.modifiers) : Menu::Choice{};
  if (!hit.menu || !SASH_Internal_SendsCommand(hit.menu->Item(hit.index))) return {};
  return hit;
}

}  // namespace

// A key press in a window: its own menu's key equivalents, else the main menu's.
Menu::Choice SASH_Internal_WindowKeyEquivalent(Window* w, const platform::Event& e)
{
  HMENU own = w->ContentView() ? GetMenu(SASH_HandleOf(w->ContentView())) : nullptr;
  // A modal dialog box shows the default modal menu while it is key: its keys are those.
  if (!own && dynamic_cast<Sash_vQuavermill_dialogbox*>(w)) own = SASH_GetDefaultModalWindowMenu();
  return KeyItem(own ? own : SASH_GetCurrentMenu(), e);
}

bool SASH_MenuKeyEquivalent(HMENU menu, const platform::Event& key)
{
  Ref<Menu> keep(SASH_MenuOf(menu));
  const Menu::Choice hit = KeyItem(menu, key);
  if (!hit.menu) return false;
  Menu::Activate(hit.menu, hit.index);
  return true;
}
