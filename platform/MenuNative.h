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

// Where a widget's area lies on the X screen, in root-window pixels.
bool WidgetOnScreen(GtkWidget* w, int* x, int* y, int* width, int* height);

// For a pop-up gm about to open with its top left corner at the anchor at (over's
// coordinates): when it would not fit on the screen there, or would open with an item under
// the pointer, moves at to a place with no item under the pointer (above the anchor, above the
// pointer or beside it) and answers true; false leaves GTK's own placement.
bool PlaceAwayFromPointer(GtkWidget* gm, GdkWindow* over, GdkRectangle* at);

// The press that opened a pop-up: its release chooses nothing unless the pointer has moved
// onto the item after the menu appeared (GTK's own menus choose on a release half a second
// after the press wherever the pointer is). Lives as long as the pop-up's menus.
class PopUpPress
{
public:
  // Notes, once the top menu is on the screen, whether a button is held and the item under
  // the pointer.
  void Begin(GtkWidget* topMenu);
  // Filters the pointer's events in a menu of the pop-up (the top one and each submenu).
  void Watch(GtkWidget* menu);

private:
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean OnRelease(GtkWidget*, GdkEventButton* e, gpointer self);

  bool mHeld = false;
  bool mMoved = false;
  const GtkWidget* mStartItem = nullptr;  // compared only: it may be gone
};

}  // namespace platform
