// Menus: handles over platform::Menu, templates, item functions, window menus, command
// binding and pop-up tracking. The accelerator grammar and key equivalents are in
// sash-menu-keys.cpp. Called by the host's windows and dialogs and by the editor.
//
// Sections: handles - creation and templates - items - queries - windows and binding -
// pop-ups.
#include "KIT/sash/sash-menu.h"

#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/Menu.h"
#include "platform/Window.h"

#include <cstdlib>
#include <cstring>

using platform::Menu;
using platform::MenuItem;
using platform::Ref;
using platform::View;
using platform::Window;

// Implements Win32-style menu calls on top of platform::Menu, where a handle is the menu's address
// and lookups go through SASH_MenuOf, so a dead handle finds nothing. The insert functions build a
// MENUITEMINFO and hand it to InsertMenuItem, except AddMenuItem, which writes a plain item
// directly; the edit functions find their item through ItemOf. Commands flow the other way:
// binding a menu to a window stores that window's view in the items, and a chosen item sends
// WM_COMMAND there with its tag as the id. The handlers that make this work are installed when
// NewMenu first runs. The main menu handle is the state shared by the window functions and
// DestroyMenu.
SASH_MenuResourceIndex* SASH_curmodule_menuresource_head = nullptr;

// ---------------------------------------------------------------------------------------
// Handles

namespace {

// Holds no counted reference, so it can outlive its menu; SASH_GetCurrentMenu checks that it is
// live on every read.
HMENU g_mainMenu = nullptr;

HMENU HandleOf(Menu* m) { return reinterpret_cast<HMENU>(m); }

// A chosen item's command (a click on a menu bar item, or its key equivalent) goes to the
// window its item is bound to.
void DispatchActivation(Menu* m, int index)
{
  // The index is checked again here because Item is about to be read with it.
  if (index < 0 || index >= m->Count()) return;
  const MenuItem& item = m->Item(index);
  if (SASH_Internal_SendsCommand(item)) SASH_NotifyView(item.target, WM_COMMAND, (WPARAM)item.tag, 0);
}

// A menu bar's submenu about to open: its window hears WM_INITMENUPOPUP and may change it;
// items it added are bound to the window too.
void DispatchOpening(Menu* m)
{
  // The delegate is the view that Bind stored in this menu, so a menu that was never bound, or
  // whose view is gone, opens without a message.
  View* delegate = m->Delegate();
  if (!View::IsLive(delegate)) return;
  HWND window = SASH_HandleOf(delegate);
  SendMessage(window, WM_INITMENUPOPUP, (WPARAM)HandleOf(m), 0);
  // The message handler may have destroyed the menu or the window, so both are checked again
  // before the rebinding touches them.
  if (Menu::IsLive(m) && View::IsLive(delegate)) SASH_SetMenuDestination(HandleOf(m), window);
}

// A new layer menu with one reference for the caller.
HMENU NewMenu(const std::string& title)
{
  // The static initializer runs once, on the first menu made, and installs the process-wide
  // handlers for activation, opening and window key presses.
  static const bool handled = (Menu::SetActivationHandler(DispatchActivation), Menu::SetOpeningHandler(DispatchOpening),
                               Window::SetKeyEquivalentHandler(SASH_Internal_WindowKeyEquivalent), true);
  (void)handled;
  auto* m = new Menu(title);
  m->SetAutoEnables(false);
  // This is the reference the caller owns and gives back through DestroyMenu, or passes on by
  // attaching the menu as a submenu.
  m->Retain();
  return HandleOf(m);
}

// The item an id or position names: by position, or the first item with that tag in the
// menu, then in each submenu in item order.
bool FindItem(Menu* m, int idOrPos, bool byPosition, Menu** owner, int* index)
{
  if (!m) return false;
  if (byPosition)
  {
    // A position counts only in the menu itself and never reaches into a submenu.
    if (idOrPos < 0 || idOrPos >= m->Count()) return false;
    *owner = m;
    *index = idOrPos;
    return true;
  }
  // Direct items are searched before any submenu. With id 40 both in a submenu at position 0 and
  // on a direct item at position 3, the direct item wins.
  for (int i = 0; i < m->Count(); i++)
    if (!m->Item(i).separator && m->Item(i).tag == idOrPos)
    {
      *owner = m;
      *index = i;
      return true;
    }
  for (int i = 0; i < m->Count(); i++)
    if (Menu* sub = m->Item(i).submenu.get())
      if (FindItem(sub, idOrPos, false, owner, index)) return true;
  return false;
}

// The returned pointer refers into the owning menu, which may be a nested submenu. It must not be
// used after an item of that menu is inserted or removed.
MenuItem* ItemOf(HMENU menu, int idOrPos, int flags, Menu** ownerOut = nullptr)
{
  Menu* owner = nullptr;
  int index = -1;
  if (!FindItem(SASH_MenuOf(menu), idOrPos, (flags & MF_BYPOSITION) != 0, &owner, &index)) return nullptr;
  if (ownerOut) *ownerOut = owner;
  return &owner->Item(index);
}
}  // namespace

bool SASH_Internal_SendsCommand(const MenuItem& item) { return item.hasAction && View::IsLive(item.target); }

platform::Menu* SASH_MenuOf(HMENU menu) { return Menu::IsLive(menu) ? reinterpret_cast<Menu*>(menu) : nullptr; }

// ---------------------------------------------------------------------------------------
// Creation and templates

HMENU CreatePopupMenu() { return NewMenu(""); }

HMENU CreatePopupMenuEx(const char* title)
{
  std::string label, key;
  unsigned mods;
  // Only the label is wanted: "&File" gives "File", and anything from a tab on is dropped. A null
  // title gives an empty one.
  SASH_ParseMenuText(title, false, &label, &key, &mods);
  return NewMenu(label);
}

HMENU SASH_LoadMenu(SASH_MenuResourceIndex* head, const char* resid)
{
  // Ids are compared as pointers, not as text, so the caller must pass the same pointer value that
  // was registered. The first match is used, and an entry without a creation function still yields
  // an empty menu.
  for (SASH_MenuResourceIndex* r = head; r; r = r->_next)
    if (r->resid == resid)
    {
      HMENU m = NewMenu("");
      if (r->createFunc) r->createFunc(m);
      return m;
    }
  return nullptr;
}

// Appends template entries until the end mark or the count, and returns how many entries were
// used, counting the end mark. For submenu A, item, end mark, item B, the nested call sees the
// last three, stops at its index 1 and returns 2; the caller moves from 0 to 0 + 2 + 1 = 3, which
// is item B.
int SASH_GenerateMenuFromList(HMENU menu, const void* entries, int count)
{
  const auto* e = static_cast<const SASH_MenuTemplateEntry*>(entries);
  const size_t markLen = strlen(SASH_MENU_SUBMENU_MARK);
  int pos = 0;
  while (e && pos < count)
  {
    MENUITEMINFO mii = {};
    mii.cbSize = sizeof mii;
    const char* text = e[pos].text;
    if (!text)
    {
      mii.fMask = MIIM_TYPE;
      mii.fType = MFT_SEPARATOR;
      InsertMenuItem(menu, GetMenuItemCount(menu), TRUE, &mii);
      pos++;
    }
    else if (!strcmp(text, SASH_MENU_END_MARK))
      break;
    else if (!strncmp(text, SASH_MENU_SUBMENU_MARK, markLen))
    {
      HMENU sub = CreatePopupMenuEx(text + markLen);
      const int used = SASH_GenerateMenuFromList(sub, e + pos + 1, count - pos - 1);
      mii.fMask = MIIM_STATE | MIIM_TYPE | MIIM_SUBMENU;
      mii.dwTypeData = const_cast<char*>(text + markLen);
      mii.hSubMenu = sub;
      // The insertion takes over the reference from CreatePopupMenuEx, so the submenu must not be
      // destroyed here.
      InsertMenuItem(menu, GetMenuItemCount(menu), TRUE, &mii);
      pos += used + 1;
    }
    else
    {
      mii.fMask = MIIM_ID | MIIM_STATE | MIIM_TYPE;
      mii.wID = e[pos].id;
      // Any nonzero flags value grays the item; the individual bits are not looked at.
      mii.fState = e[pos].flags ? MFS_GRAYED : 0;
      mii.dwTypeData = const_cast<char*>(text);
      InsertMenuItem(menu, GetMenuItemCount(menu), TRUE, &mii);
      pos++;
    }
  }
  return pos + 1;
}

HMENU SASH_DuplicateMenu(HMENU menu)
{
  Menu* m = SASH_MenuOf(menu);
  if (!m) return nullptr;
  Ref<Menu> copy = m->Copy();
  // The local Ref drops its reference on return, so the handle needs one of its own to keep the
  // copy alive.
  copy->Retain();
  return HandleOf(copy.get());
}

void DestroyMenu(HMENU menu)
{
  Menu* m = SASH_MenuOf(menu);
  if (!m) return;
  // Unbinding happens on every call, even when other references keep the menu alive, so a
  // surviving menu must be bound again before it can send commands.
  SASH_SetMenuDestination(menu, nullptr);
  // The main menu is forgotten only when this release drops the last reference; while others hold
  // the menu it stays current.
  if (g_mainMenu == menu && m->RefCount() == 1) g_mainMenu = nullptr;
  m->Release();
}

// ---------------------------------------------------------------------------------------
// Items

namespace {

// The command routing a new item takes over from the items already there.
void InheritRouting(Menu* m, int newIndex)
{
  // The count already includes the new item, so this must run after the insertion.
  const int n = m->Count();
  auto consider = [&](int i) {
    if (i == newIndex || i < 0 || i >= n) return false;
    const MenuItem& o = m->Item(i);
    // The first item with an action or a target decides, and whichever of the two it has is
    // copied. Items with neither are passed over.
    if (!o.hasAction && !o.target) return false;
    MenuItem& it = m->Item(newIndex);
    if (o.hasAction) it.hasAction = true;
    if (o.target) it.target = o.target;
    return true;
  };
  // Up to 15 items are all looked at. Longer menus check only both ends: with 20 items, positions
  // 0 to 5 and then 15 to 19.
  if (n - 1 < 15)
  {
    for (int i = 0; i < n; i++)
      if (consider(i)) return;
    return;
  }
  for (int i = 0; i <= 5; i++)
    if (consider(i)) return;
  for (int i = n - 5; i < n; i++)
    if (consider(i)) return;
}

void ApplyText(MenuItem& item, const char* text, bool wantKey)
{
  std::string label, key;
  unsigned mods = 0;
  SASH_ParseMenuText(text, wantKey, &label, &key, &mods);
  item.title = label;
  if (item.submenu) item.submenu->SetTitle(label);
  // Text without a key leaves the existing key equivalent in place, so renaming an item does not
  // lose its shortcut.
  if (!key.empty())
  {
    item.keyEquivalent = key;
    item.keyModifiers = mods;
  }
}

// Attaches a submenu, taking over the caller's reference.
void AttachSubmenu(Menu* owner, int index, HMENU sub)
{
  Menu* s = SASH_MenuOf(sub);
  if (!s) return;
  MenuItem& item = owner->Item(index);
  s->SetTitle(item.title);
  // Remove ends the life of the item that the reference names, so the change is made on a copy
  // that goes back in at the same position.
  MenuItem copy = item;
  copy.submenu = s;
  owner->Remove(index);
  owner->Insert(index, std::move(copy));
  // The item now holds its own reference, so the caller's is dropped. When the submenu handle is
  // dead, the early return above leaves the item unchanged.
  s->Release();
}

}  // namespace

void InsertMenuItem(HMENU menu, int pos, BOOL byPosition, MENUITEMINFO* mii)
{
  Menu* m = SASH_MenuOf(menu);
  if (!m || !mii) return;
  const int n = m->Count();
  if (!byPosition)
  {
    // An id is looked up among the direct items only, without searching submenus as ItemOf does.
    // When none matches, the position stays -1 and the item is appended.
    const long tag = pos;
    pos = -1;
    for (int i = 0; i < n && pos < 0; i++)
      if (!m->Item(i).separator && m->Item(i).tag == tag) pos = i;
  }
  if (pos < 0 || pos > n) pos = n;
  MenuItem item;
  // The type is read whatever fMask says, so callers must zero the structure. Zero or
  // MFT_RADIOCHECK alone means text; of the rest, exactly MFT_BITMAP is an image and everything
  // else a separator.
  const bool textType = !(mii->fType & ~(UINT)MFT_RADIOCHECK);
  if (!textType)
  {
    if (mii->fType == MFT_BITMAP)
    {
      item.title = "(no image)";
      item.hasImage = mii->dwTypeData != nullptr;
      if (item.hasImage) item.title.clear();
    }
    else
      item.separator = true;
  }
  else
  {
    std::string label, key;
    unsigned mods = 0;
    SASH_ParseMenuText(mii->dwTypeData ? mii->dwTypeData : "(null)", !(mii->fMask & MIIM_NOKEYEQUIVALENT), &label, &key,
                       &mods);
    item.title = label;
    item.keyEquivalent = key;
    item.keyModifiers = mods;
  }
  if (mii->fMask & MIIM_STATE)
  {
    // Either bit disables the item, MF_GRAYED (1) or MF_DISABLED (2); MFS_GRAYED is both.
    item.enabled = !(mii->fState & 3);
    item.checked = (mii->fState & MFS_CHECKED) != 0;
  }
  if (mii->fMask & MIIM_DATA)
  {
    item.hasData = true;
    item.data = (intptr_t)mii->dwItemData;
  }
  if (mii->fMask & MIIM_ID) item.tag = (long)mii->wID;
  m->Insert(pos, item);
  // Attached after the insertion because AttachSubmenu works on an item already in the menu and
  // takes the submenu's title from it.
  if ((mii->fMask & MIIM_SUBMENU) && mii->hSubMenu) AttachSubmenu(m, pos, mii->hSubMenu);
  if (n == 0) m->SetAutoEnables(false);
  InheritRouting(m, pos);
}

void SASH_InsertMenu(HMENU menu, int pos, unsigned int flags, UINT_PTR idOrSubmenu, const char* text)
{
  MENUITEMINFO mii = {};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_ID | MIIM_STATE | MIIM_TYPE;
  mii.fType = MFT_STRING;
  // The menu flags for grayed, disabled and checked have the same values as the state bits, so
  // they pass straight through once the other flags are removed.
  mii.fState = flags & ~(unsigned)MF_BYPOSITION;
  mii.wID = (UINT)idOrSubmenu;
  mii.dwTypeData = const_cast<char*>(text);
  if (flags & MF_POPUP)
  {
    // With MF_POPUP the id argument carries a submenu handle instead, whose reference passes to
    // the new item.
    mii.hSubMenu = (HMENU)idOrSubmenu;
    mii.wID = 0;
    mii.fMask |= MIIM_SUBMENU;
    mii.fState &= ~(unsigned)MF_POPUP;
  }
  if (flags & MF_SEPARATOR)
  {
    // Replacing the whole mask also drops MIIM_SUBMENU, so a separator never attaches a submenu,
    // even with MF_POPUP set.
    mii.fMask = MIIM_TYPE;
    mii.fType = MFT_SEPARATOR;
    mii.fState &= ~0xC00u;
  }
  else if (flags & MF_BITMAP)
  {
    mii.fType = MFT_BITMAP;
    mii.fState &= ~(unsigned)MF_BITMAP;
  }
  InsertMenuItem(menu, pos, (flags & MF_BYPOSITION) != 0, &mii);
}

void SASH_Menu_AddMenuItem(HMENU menu, const char* text, int id, unsigned int flags)
{
  MENUITEMINFO mii = {};
  mii.cbSize = sizeof mii;
  if (!text)
  {
    mii.fMask = MIIM_TYPE;
    mii.fType = MFT_SEPARATOR;
  }
  else
  {
    mii.fMask = MIIM_ID | MIIM_STATE | MIIM_TYPE;
    mii.wID = (UINT)id;
    // Any nonzero flags value grays the item, as in the templates.
    mii.fState = flags ? MFS_GRAYED : 0;
    mii.dwTypeData = const_cast<char*>(text);
  }
  InsertMenuItem(menu, GetMenuItemCount(menu), TRUE, &mii);
}

int AddMenuItem(HMENU menu, int pos, const char* text, int tag)
{
  Menu* m = SASH_MenuOf(menu);
  if (!m) return -1;
  MenuItem item;
  // The text is used as it stands, so ampersands and tabs stay in the title and no key is set. The
  // item also takes over no routing from its neighbours, and the position is passed on unclamped.
  item.title = text ? text : "";
  item.tag = tag;
  m->Insert(pos, item);
  return 0;
}

BOOL DeleteMenu(HMENU menu, int idOrPos, int flags)
{
  Menu* owner = nullptr;
  MenuItem* item = ItemOf(menu, idOrPos, flags, &owner);
  if (!item) return FALSE;
  // ItemOf gives a pointer, not an index; the subtraction relies on a menu keeping its items in
  // one contiguous array.
  const int index = (int)(item - &owner->Item(0));
  // A submenu can live on through other references, so it is unbound first and no longer points at
  // the window.
  if (item->submenu) SASH_SetMenuDestination(HandleOf(item->submenu.get()), nullptr);
  owner->Remove(index);
  return TRUE;
}

BOOL EnableMenuItem(HMENU menu, int idOrPos, int flags)
{
  MenuItem* item = ItemOf(menu, idOrPos, flags);
  if (!item) return FALSE;
  item->enabled = !(flags & MF_GRAYED);
  // TRUE means the item was found; the previous state is not reported.
  return TRUE;
}

BOOL CheckMenuItem(HMENU menu, int idOrPos, int flags)
{
  MenuItem* item = ItemOf(menu, idOrPos, flags);
  if (!item) return FALSE;
  item->checked = (flags & MF_CHECKED) != 0;
  return TRUE;
}

BOOL SetMenuItemText(HMENU menu, int idOrPos, int flags, const char* text)
{
  MenuItem* item = ItemOf(menu, idOrPos, flags);
  if (!item) return FALSE;
  // The flags argument serves two purposes: MF_BYPOSITION steers the lookup and
  // MIIM_NOKEYEQUIVALENT stops the text after a tab from setting a key.
  ApplyText(*item, text ? text : "", !(flags & MIIM_NOKEYEQUIVALENT));
  return TRUE;
}

BOOL SetMenuItemModifier(HMENU menu, int idOrPos, int flags, int keyCode, unsigned int accelFlags)
{
  MenuItem* item = ItemOf(menu, idOrPos, flags);
  if (!item) return FALSE;
  unsigned key = 0;
  const bool isVirtual = accelFlags & FVIRTKEY;
  const bool letter = keyCode >= 'A' && keyCode <= 'Z';
  // Shift on a letter is expressed by its case: 'S' with FCONTROL and FSHIFT gives the key "S"
  // with the command modifier alone, and without FSHIFT the key is "s". Other codes depend on
  // FVIRTKEY: 37 is Left with it and '%' without it, and 112 is F1 with it, stored as 0xF704 just
  // as the text "F1" would be, and 'p' without it.
  if (letter)
    key = (accelFlags & FSHIFT) ? (unsigned)keyCode : (unsigned)(keyCode - 'A' + 'a');
  else if ((keyCode >= '0' && keyCode <= '9') || keyCode == ' ' || (!isVirtual && keyCode >= 33 && keyCode <= 126))
    key = (unsigned)keyCode;
  else if (keyCode >= 112 && keyCode <= 135)
    key = 0xF704 + (unsigned)(keyCode - 112);
  else
  {
    struct Pair
    {
      int vk;
      unsigned key;
    };
    static const Pair pairs[] = {{8, 8},       {9, 9},       {13, 13},     {27, 27},     {33, 0xF72C},
                                 {34, 0xF72D}, {35, 0xF72B}, {36, 0xF729}, {37, 0xF702}, {38, 0xF700},
                                 {39, 0xF703}, {40, 0xF701}, {45, 0xF727}, {46, 127},    {109, '-'}};
    for (const Pair& p : pairs)
      if (p.vk == keyCode) key = p.key;
  }
  unsigned mods = 0;
  if (accelFlags & FLWIN) mods |= platform::Event::kControl;
  if (accelFlags & FCONTROL) mods |= platform::Event::kCommand;
  if (accelFlags & FALT) mods |= platform::Event::kOption;
  // For letters the upper-case key already carries Shift, so the modifier is added only for other
  // keys.
  if ((accelFlags & FSHIFT) && !letter) mods |= platform::Event::kShift;
  item->keyModifiers = mods;
  // A code that maps to nothing clears the key equivalent, and an item with an empty one matches
  // no key press.
  item->keyEquivalent = key ? SASH_Internal_Utf8(key) : std::string();
  return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, int idOrPos, BOOL byPosition, MENUITEMINFO* mii)
{
  Menu* owner = nullptr;
  MenuItem* item = ItemOf(menu, idOrPos, byPosition ? MF_BYPOSITION : 0, &owner);
  if (!item || !mii) return FALSE;
  const int index = (int)(item - &owner->Item(0));
  // Text is applied before the submenu so that a newly attached submenu takes the new title.
  if ((mii->fMask & MIIM_TYPE) && !(mii->fType & ~(UINT)MFT_RADIOCHECK) && mii->dwTypeData)
    ApplyText(*item, mii->dwTypeData, !(mii->fMask & MIIM_NOKEYEQUIVALENT));
  if (mii->fMask & MIIM_SUBMENU)
  {
    // Naming the submenu the item already has changes nothing, and no reference is taken over in
    // that case.
    if (mii->hSubMenu && SASH_MenuOf(mii->hSubMenu) != item->submenu.get())
      AttachSubmenu(owner, index, mii->hSubMenu);
    else if (!mii->hSubMenu && item->submenu)
    {
      MenuItem copy = *item;
      copy.submenu = nullptr;
      owner->Remove(index);
      owner->Insert(index, std::move(copy));
    }
    // Both branches may have removed and reinserted the item, so the old pointer is stale and must
    // be fetched again before the writes below.
    item = &owner->Item(index);
  }
  if (mii->fMask & MIIM_STATE)
  {
    item->checked = (mii->fState & MFS_CHECKED) != 0;
    item->enabled = !(mii->fState & 3);
  }
  if (mii->fMask & MIIM_ID) item->tag = (long)mii->wID;
  if (mii->fMask & MIIM_DATA)
  {
    item->hasData = true;
    item->data = (intptr_t)mii->dwItemData;
  }
  return TRUE;
}

BOOL GetMenuItemInfo(HMENU menu, int idOrPos, BOOL byPosition, MENUITEMINFO* mii)
{
  MenuItem* item = ItemOf(menu, idOrPos, byPosition ? MF_BYPOSITION : 0);
  if (!item || !mii) return FALSE;
  if (mii->fMask & MIIM_TYPE)
  {
    // Everything but a separator is reported as a string, items with an image or a submenu
    // included.
    mii->fType = item->separator ? MFT_SEPARATOR : MFT_STRING;
    if (mii->dwTypeData && mii->cch > 0)
    {
      // One byte is kept for the terminator: with cch 4, "Open" comes back as "Ope". The title is
      // the parsed label, without the tab and key text.
      const size_t n = std::min(item->title.size(), (size_t)mii->cch - 1);
      memcpy(mii->dwTypeData, item->title.data(), n);
      mii->dwTypeData[n] = 0;
    }
  }
  if (mii->fMask & MIIM_DATA) mii->dwItemData = item->hasData ? (ULONG_PTR)item->data : 0;
  if (mii->fMask & MIIM_STATE) mii->fState = (item->checked ? MFS_CHECKED : 0) | (item->enabled ? 0 : MFS_GRAYED);
  if (mii->fMask & MIIM_ID) mii->wID = (UINT)item->tag;
  // The handle is borrowed from the item with no reference added, so the caller must not destroy
  // it.
  if (mii->fMask & MIIM_SUBMENU) mii->hSubMenu = item->submenu ? HandleOf(item->submenu.get()) : nullptr;
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// Queries

int GetMenuItemCount(HMENU menu)
{
  Menu* m = SASH_MenuOf(menu);
  return m ? m->Count() : 0;
}

int GetMenuItemID(HMENU menu, int pos)
{
  Menu* m = SASH_MenuOf(menu);
  if (!m || pos < 0 || pos >= m->Count()) return 0;
  // Returns -1 for an item with a submenu, and 0 for a dead menu or a position out of range.
  return m->Item(pos).submenu ? -1 : (int)m->Item(pos).tag;
}

HMENU GetSubMenu(HMENU menu, int pos)
{
  Menu* m = SASH_MenuOf(menu);
  if (!m || pos < 0 || pos >= m->Count() || !m->Item(pos).submenu) return nullptr;
  // Borrowed in the same way as the handle from GetMenuItemInfo: the parent item keeps the
  // reference.
  return HandleOf(m->Item(pos).submenu.get());
}

// ---------------------------------------------------------------------------------------
// Windows and binding

namespace {

// The layer view that takes a window's commands: a top-level window's content view, or
// the view itself.
Sash_vQuavermill_hwnd* CommandView(HWND window)
{
  return dynamic_cast<Sash_vQuavermill_hwnd*>(SASH_ViewOrContentOf(window));
}

void Bind(Menu* m, View* target, bool hasWindow)
{
  // The delegate is what DispatchOpening later reads to find the window to notify.
  m->SetDelegate(target);
  for (int i = 0; i < m->Count(); i++)
  {
    MenuItem& item = m->Item(i);
    // An item with a submenu gets no target of its own; the binding goes to the items inside.
    // Items with tag 0 are left as they were, since they have no command id to send.
    if (item.submenu)
      Bind(item.submenu.get(), target, hasWindow);
    else if (item.tag != 0)
    {
      item.target = target;
      // The action flag is only ever set here. Unbinding clears just the target, which is the
      // other half of what SASH_Internal_SendsCommand requires.
      if (hasWindow) item.hasAction = true;
    }
  }
}

}  // namespace

BOOL SetMenu(HWND window, HMENU menu)
{
  Sash_vQuavermill_hwnd* v = CommandView(window);
  if (!v || platform::Application::IsTerminating()) return FALSE;
  // The previous menu no longer sends its commands here; the new one does.
  if (HMENU old = v->SashGetMenu(); old && old != menu) SASH_SetMenuDestination(old, nullptr);
  v->SashSetMenu(menu);
  // Binding overwrites the earlier target, so a menu given to two windows sends its commands to
  // the one bound last.
  if (menu) SASH_SetMenuDestination(menu, SASH_HandleOf(v));
  // A child view still stores its menu and receives its commands, but it gets no bar and never
  // changes the main menu.
  const bool topLevel = SASH_WindowOf(window) || SASH_IsContentView(v);
  Window* w = v->GetWindow();
  // A top-level window shows its menu as a bar above its client area.
  if (topLevel && w) w->SetMenuBar(SASH_MenuOf(menu));
  // The key window's menu becomes the main menu at once, and a null menu clears it. The window is
  // told only when the main menu really changes.
  if (topLevel && w && w->IsKey() && g_mainMenu != menu)
  {
    g_mainMenu = menu;
    if (menu) SendMessage(window, WM_INITMENUPOPUP, (WPARAM)menu, 0);
  }
  return TRUE;
}

HMENU GetMenu(HWND window)
{
  Sash_vQuavermill_hwnd* v = CommandView(window);
  return v ? v->SashGetMenu() : nullptr;
}

HMENU SASH_GetCurrentMenu() { return SASH_MenuOf(g_mainMenu) ? g_mainMenu : nullptr; }

void SASH_SetCurrentMenu(HMENU menu)
{
  // A null or dead handle is ignored, so this call cannot clear the main menu.
  if (!platform::Application::IsTerminating() && SASH_MenuOf(menu)) g_mainMenu = menu;
}

// Shows the menu's current items in the window's bar.
void DrawMenuBar(HWND window)
{
  View* v = SASH_ViewOrContentOf(window);
  // Does nothing for a child view, since only a content view's window has a bar to refresh.
  if (Window* w = v && SASH_IsContentView(v) ? v->GetWindow() : nullptr) w->UpdateMenuBar();
}

void SASH_SetMenuDestination(HMENU menu, HWND window)
{
  Menu* m = SASH_MenuOf(menu);
  if (!m) return;
  Sash_vQuavermill_hwnd* v = window ? CommandView(window) : nullptr;
  // A window that cannot take commands leaves the present binding alone; only a null window
  // unbinds.
  if (window && !v) return;
  Bind(m, v, v != nullptr);
}

// ---------------------------------------------------------------------------------------
// Pop-ups

int TrackPopupMenu(HMENU menu, int flags, int x, int y, int, HWND window, const RECT*)
{
  ReleaseCapture();
  Menu* m = SASH_MenuOf(menu);
  if (!m) return 0;
  // Message handlers that run while the menu is up may destroy it, so a reference is held until
  // the function returns.
  Ref<Menu> keep(m);
  View* over = SASH_ViewOrContentOf(window);
  if (!window)
    if (Window* key = Window::KeyWindow()) over = key->ContentView();
  if (!over) return 0;
  // This governs the WM_INITMENUPOPUP messages and the binding. TPM_NONOTIFY does not hold back
  // the final WM_COMMAND.
  const bool notify = window && !(flags & TPM_NONOTIFY);
  SASH_SetMenuDestination(menu, notify ? window : nullptr);
  if (notify)
  {
    SendMessage(window, WM_INITMENUPOPUP, (WPARAM)menu, 0);
    // Bound a second time because the handler may just have added items, which need the target as
    // well.
    SASH_SetMenuDestination(menu, window);
  }
  platform::Point at{(double)x, (double)y - 4};
  if (Window* w = over->GetWindow()) at = over->ConvertPointFromView(w->ConvertScreenToBase(at), nullptr);
  auto opening = [&](Menu* sub) {
    // The top menu was announced before the pop-up started, so only its submenus are announced as
    // they open.
    if (sub == m || !notify) return;
    SendMessage(window, WM_INITMENUPOPUP, (WPARAM)HandleOf(sub), 0);
    SASH_SetMenuDestination(HandleOf(sub), window);
  };
  const Menu::Choice c = m->PopUp(over, at, opening);
  const long cmd = c.menu ? c.menu->Item(c.index).tag : 0;
  // The binding lasts only as long as the pop-up; any earlier destination of the menu is not
  // restored.
  SASH_SetMenuDestination(menu, nullptr);
  // Nothing chosen and a chosen item with a tag of zero or less give the same result, 0, and send
  // nothing.
  if (cmd <= 0) return 0;
  // With TPM_RETURNCMD the id is the result and no message is sent. Otherwise the result is 1, and
  // the command goes to the window if there is one.
  if (flags & TPM_RETURNCMD) return (int)cmd;
  if (!window) return 1;
  SendMessage(window, WM_COMMAND, (WPARAM)cmd, 0);
  return 1;
}
