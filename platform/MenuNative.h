// The GTK side of menus (private to platform/): menu items with their key equivalents shown,
// and a window's menu bar whose submenus refill themselves from the model as they open.
#pragma once

#include "platform/Menu.h"

#include <gtk/gtk.h>

#include <functional>

namespace platform {

class Window;

// A GtkMenuItem (a GtkCheckMenuItem when checked) titled, enabled and showing its key
// equivalent as the item says.
GtkWidget* NewGtkMenuItem(const MenuItem& item);

// Empties a menu shell and fills it with the menu's items (separators, and NewGtkMenuItem
// items noted as shown); hook(item, menu, index) gives each item that is no separator its
// submenu or its action.
void FillGtkMenu(GtkWidget* shell, Menu* menu, const std::function<void(GtkWidget*, Menu*, int)>& hook);

// Notes that a widget shows the menu's item at index while it lives (platform::testing finds
// it there).
void NoteShownItem(GtkWidget* w, const Menu* menu, int index);

// Runs the item's command from the main loop, once GTK has closed the menu it was chosen in
// and let go of its grab, so that it may open a modal dialog, rebuild the bar or quit.
void RunWhenClosed(Menu* menu, int index);

// The item a key pressed in an open menu of ours names among the window's key equivalents:
// none for the keys an open menu keeps when typed without Control, Alt or Super (its
// navigation keys and typed characters), nor for a key that names no enabled item.
Menu::Choice OpenMenuKeyItem(Window* window, const GdkEventKey* e);

// A GtkMenuBar of the window's menu. Choosing an item runs Menu::Activate; a submenu tells
// Menu::NoteOpening and refills itself from the model each time it opens. While a menu of
// the bar is open, a key equivalent of the window closes it and chooses its item.
GtkWidget* NewGtkMenuBar(Menu* menu, Window* window);

}  // namespace platform
