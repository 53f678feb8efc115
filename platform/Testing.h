// platform::testing: the answers that headless pop-up menus, text fields and the desktop's
// dialogs (alerts, file, colour and font choosers) take. Without a
// display a menu or text field cannot wait for the user; it takes the answer a test set
// here (each answer is used once), or, with none set, the cancel answer. Any thread may set
// an answer; the main thread takes it.
#pragma once

#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

class Menu;
class View;
class Window;

namespace testing {
// The next headless pop-up menu chooses this item (-1 dismisses it).
void SetMenuAnswer(int item);
// The next headless text field is ended with this text.
void SetTextAnswer(const std::string& text);
// The next headless alert answers this (the answer of one of its buttons).
void SetAlertAnswer(int answer);
// The next headless file chooser returns these paths (none: cancelled) with this filter
// selected (-1: the one it started with).
void SetFileAnswer(const std::vector<std::string>& paths, int filter = -1);
// The next headless colour chooser ends with this colour (0xRRGGBB; -1 cancels).
void SetColorAnswer(int rgb);
// The next headless font chooser ends with this font description ("" cancels).
void SetFontAnswer(const std::string& description);
// Sets the desktop's double-click time on a display (milliseconds); answers the old one.
int SetDoubleClickTime(int ms);
// Forgets answers that were not taken.
void ClearAnswers();
// Where the item of a menu that a window's bar or a pop-up shows (or a submenu of it that is
// open) lies on the X screen: its centre in root-window pixels, for real clicks. False while
// the item is not shown.
bool MenuItemOnScreen(const Menu* menu, int index, int* x, int* y);
// Where the open menu that shows this menu's items lies on the X screen (root-window pixels),
// and its X window id; false and 0 while it is not open.
bool MenuOnScreen(const Menu* menu, int* x, int* y, int* width, int* height);
unsigned long MenuWindowOnScreen(const Menu* menu);
// The size in pixels of the text that a shown item of an open menu lays out (its label's
// logical extents, in the font the label draws with); false while the item is not shown.
bool MenuItemTextSize(const Menu* menu, int index, double* width, double* height);
// The key equivalent that the shown item writes beside its title ("Ctrl+Q"), empty for none.
std::string MenuItemShortcutShown(const Menu* menu, int index);
// The menu of the pop-up that runs now (the innermost), null while none does.
const Menu* PopUpShown();
// Where a point of a view (in the view's coordinates) lies on the X screen, in root-window
// pixels, for real clicks: also for a window whose content a desktop dialog shows. False
// while the view's window is not shown.
bool ViewPointOnScreen(const View* view, Point p, int* x, int* y);
// What assistive technology reads of a realised window through ATK, walking down from the
// accessible of the area that shows it: one line per object, indented two spaces a level,
// as "role name", with " [focused]" when its state says so and " (misplaced)" when the object
// does not give this parent and place as its own. Empty while not realised.
std::string AccessibleTree(Window* w);
// The object ATK finds at a root-window pixel of the window, described as above and followed
// by " at X,Y WIDTHxHEIGHT" (its extents on the screen); empty for none.
std::string AccessibleAt(Window* w, int rootX, int rootY);
// From now on, notes each change of an ATK object's focused state as "role name: focused"
// or "role name: not focused" (what a screen reader hears of focus moves).
void RecordAccessibleFocusChanges();
std::vector<std::string> TakeAccessibleFocusChanges();
// The desktop dialog shown now (an alert, or a file, colour or font chooser): its X window
// id, 0 while none is shown.
unsigned long DialogOnScreen();
// Ends the shown desktop dialog as its window's close box would (a test's way out once its
// input was lost); false while none is shown.
bool DismissDialogOnScreen();
// The window that the shown desktop dialog is modal over: its X window id, 0 when the dialog
// is not modal over a window (or none is shown).
unsigned long DialogParentOnScreen();
// Where the button of the shown desktop dialog with this label (mnemonic marks left out)
// lies on the X screen: its centre in root-window pixels. False while there is none.
bool DialogButtonOnScreen(const std::string& label, int* x, int* y);
// Where the colour swatch with this index (in the order shown, the palette's first) of the
// shown colour chooser lies on the X screen: its centre in root-window pixels. False while
// there is none.
bool DialogSwatchOnScreen(int index, int* x, int* y);
// The colour the shown colour chooser holds now, as 0xRRGGBB; false while none is shown.
bool DialogColourNow(int* rgb);
// The question of the shown alert (its first line of text); false while no alert is shown.
bool DialogMessageText(std::string* text);
// The text of the shown desktop dialog's entry that has its focus (a chooser's location
// entry); false while no entry of it has the focus.
bool DialogEntryText(std::string* text);
// The folder the shown file chooser has loaded and shows; false while none is shown. (A chooser
// loads the folder it was given after it is shown; what is typed before that is lost.)
bool DialogFolderNow(std::string* path);
// Whether keys typed now reach a window of this process: the X server's keyboard focus is in
// one, or on the root with the pointer over one.
bool KeysGoToThisProcess();
}  // namespace testing

// The item a headless pop-up menu chooses: the test's answer, or -1 (dismissed).
int TakeMenuAnswer();
// The text a headless text field ends with; false (cancelled) when no answer is set.
bool TakeTextAnswer(std::string& text);

// The dialogs' headless answers; false when the test set none.
bool TakeAlertAnswer(int* answer);
bool TakeFileAnswer(std::vector<std::string>* paths, int* filter);
bool TakeColorAnswer(int* rgb);
bool TakeFontAnswer(std::string* description);

}  // namespace platform
