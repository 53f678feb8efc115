// Menus of the window layer: Win32-style menu handles over the platform's menu model,
// items found by command id or position, key equivalents parsed from the text after a tab,
// compact menu templates, pop-up menus and the binding of a menu's commands to a window.
//
// A menu handle is the address of a platform::Menu and a counted reference to it:
// DestroyMenu releases it, InsertMenuItem with a submenu takes over the caller's reference
// to that submenu.
//
// Main thread only.
#pragma once

#include "KIT/sash/sash-types.h"
#include "platform/Menu.h"

#include <string>

namespace platform {
class Event;
class Window;
}  // namespace platform

#define MF_ENABLED 0
#define MF_GRAYED 1
#define MF_DISABLED 2
#define MF_BITMAP 4
#define MF_UNCHECKED 0
#define MF_CHECKED 8
#define MF_POPUP 0x10
#define MF_BYCOMMAND 0
#define MF_BYPOSITION 0x400
#define MF_SEPARATOR 0x800
#define MF_STRING 0
#define MIIM_ID 1
#define MIIM_STATE 2
#define MIIM_TYPE 4
#define MIIM_SUBMENU 8
#define MIIM_DATA 0x10
#define MIIM_NOKEYEQUIVALENT 0x40000000
#define MFT_STRING 0
#define MFT_BITMAP 4
#define MFT_RADIOCHECK 0x200
#define MFT_SEPARATOR 0x800
#define MFS_CHECKED 8
#define MFS_GRAYED 3
#define TPM_NONOTIFY 0x80
#define TPM_RETURNCMD 0x100
#define FVIRTKEY 1
#define FSHIFT 4
#define FCONTROL 8
#define FALT 16
#define FLWIN 32

struct MENUITEMINFO
{
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  void* hbmpChecked;
  void* hbmpUnchecked;
  ULONG_PTR dwItemData;
  char* dwTypeData;
  int cch;
  void* hbmpItem;
};

// One registered menu resource: its creation function fills a new menu.
struct SASH_MenuResourceIndex
{
  const char* resid;
  void (*createFunc)(HMENU);
  SASH_MenuResourceIndex* _next;
};
extern SASH_MenuResourceIndex* SASH_curmodule_menuresource_head;

// One entry of a menu template: a NULL text is a separator; SASH_MENU_SUBMENU_MARK opens a
// submenu titled with the rest of the text; SASH_MENU_END_MARK closes it.
struct SASH_MenuTemplateEntry
{
  const char* text;
  unsigned short id;
  unsigned short flags;
};
#define SASH_MENU_SUBMENU_MARK "/.BO^O:"
#define SASH_MENU_END_MARK "EN%%%^:"

HMENU CreatePopupMenu();
HMENU CreatePopupMenuEx(const char* title);
HMENU SASH_LoadMenu(SASH_MenuResourceIndex* head, const char* resid);
int SASH_GenerateMenuFromList(HMENU menu, const void* entries, int count);
HMENU SASH_DuplicateMenu(HMENU menu);
void DestroyMenu(HMENU menu);

void InsertMenuItem(HMENU menu, int pos, BOOL byPosition, MENUITEMINFO* mii);
void SASH_InsertMenu(HMENU menu, int pos, unsigned int flags, UINT_PTR idOrSubmenu, const char* text);
void SASH_Menu_AddMenuItem(HMENU menu, const char* text, int id, unsigned int flags);
int AddMenuItem(HMENU menu, int pos, const char* text, int tag);
BOOL DeleteMenu(HMENU menu, int idOrPos, int flags);
BOOL EnableMenuItem(HMENU menu, int idOrPos, int flags);
BOOL CheckMenuItem(HMENU menu, int idOrPos, int flags);
BOOL SetMenuItemText(HMENU menu, int idOrPos, int flags, const char* text);
BOOL SetMenuItemModifier(HMENU menu, int idOrPos, int flags, int keyCode, unsigned int accelFlags);
BOOL SetMenuItemInfo(HMENU menu, int idOrPos, BOOL byPosition, MENUITEMINFO* mii);
BOOL GetMenuItemInfo(HMENU menu, int idOrPos, BOOL byPosition, MENUITEMINFO* mii);
int GetMenuItemCount(HMENU menu);
int GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);

BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
HMENU SASH_GetCurrentMenu();
void SASH_SetCurrentMenu(HMENU menu);
void DrawMenuBar(HWND window);
void SASH_SetMenuDestination(HMENU menu, HWND window);
int TrackPopupMenu(HMENU menu, int flags, int x, int y, int reserved, HWND window, const RECT* rect);

// The platform menu behind a handle (null for NULL and dead handles).
platform::Menu* SASH_MenuOf(HMENU menu);
// Splits an item text into its label and, when wanted, its key equivalent (the key as
// UTF-8, empty for none, and the platform modifiers); see the accelerator grammar.
void SASH_ParseMenuText(const char* text, bool wantKey, std::string* label, std::string* key, unsigned* modifiers);
// A key press matched against the key equivalents of a menu (and its submenus): the
// first enabled item with that key sends its command; true when one did.
bool SASH_MenuKeyEquivalent(HMENU menu, const platform::Event& key);

// For the menu files: a code point as UTF-8 text, and a key press in a window matched
// against its own menu's key equivalents, else the main menu's.
std::string SASH_Internal_Utf8(unsigned codepoint);
platform::Menu::Choice SASH_Internal_WindowKeyEquivalent(platform::Window* window, const platform::Event& key);
// Whether choosing the item sends a command: it has an action and its window is still there.
bool SASH_Internal_SendsCommand(const platform::MenuItem& item);
