// The application entry: the window layer calls SASHAppMain with a code for each step of
// the application's life (1 loaded, 2 launched, 3 terminating, 4 asked to terminate, 153
// a main-menu command, 256 a key event, 4096 activation).
#pragma once

#include "IDeck/APP/IDeckAPP_host.h"
#include "KIT/sash/sash-types.h"

// The main window, NULL while there is none. Message boxes of the host use it as owner.
extern HWND gHWND;

INT_PTR SASHAppMain(int code, INT_PTR parm1, INT_PTR parm2);

namespace ideck {

// The image files (resource names, in the order its layout loads them, ending with null)
// that the instrument's editor loads as it opens (defined by the instrument, as MakePlug).
const char* const* EditorImageFiles();

// Runs the application, with the plug-in the factory makes, to its end; the process's exit
// code. The product's name (the plug-in's) names the JACK client, which starts connecting
// while the plug-in is built. With a display, the editor's images (EditorImageFiles)
// decode on a worker thread meanwhile.
int RunApplication(int argc, char** argv, IDeckAPPHost::PlugFactory factory, const char* productName = nullptr);

// The application's stock main menu (File: Preferences, Quit; Help: About), which the
// main window's menu bar copies. The caller owns it.
HMENU CreateStockMainMenu();
// The main window's menu bar for a main menu: a copy of it (the File and Debug submenus of
// the menu resource are inserted and taken out again). The caller owns it.
HMENU BuildMenuBar(HMENU mainMenu);
// Runs the Preferences dialog modally over owner; on OK the settings file is written.
// The dialog's result (IDOK, IDCANCEL), -1 without a host.
int RunPreferences(HWND owner);
// What the main window's frame adds to its client area (the menu bar, any border): its
// width and height beyond the client's.
POINT MainWindowFrameExtra(HWND hwnd);
// The host's own try at a stream that does not run (lost, or never started), from its
// restart timer: RestartAudio with the settings that were applied, not those being edited
// in an open Preferences, whose lists then show the devices as they are now. While
// Preferences handles a command (a message box of its may be open), or a driver picked
// there has closed the stream, the devices are the dialog's and nothing is tried. True
// when a stream runs.
bool RestartAudioAsApplied(IDeckAPPHost& host);
// The stream's watch over its devices, every time the server's graph changed: the chosen
// devices connected when there and awaited when not (ReconcileDevices), while Preferences is
// open too, whose lists then show them as they are now; not while a command of the dialog's
// runs. What ReconcileDevices did.
IDeckAPPHost::Reconciled WatchChosenDevices(IDeckAPPHost& host);
// Tries the stream again, as after a start without sound: in 1 s, then every 2 s until it
// runs. What the host says about a server that does not answer ("the sound then starts by
// itself") holds wherever it is said.
void RetryAudioSoon();
// Builds the menu bar from the main menu and makes the main window (its WM_INITDIALOG
// opens the editor, sizes, centres and shows it). NULL when the window could not be made.
HWND CreateMainWindow();

// The dialog-key rule of the entry's code 256: Escape and Return without modifiers go
// straight to the focused view (the editor) instead of the dialog's default handling; 1
// when the key went there. keyMsg points at a SASH_KeyMsg, event at the platform event.
INT_PTR DialogKeyToEditor(INT_PTR keyMsg, INT_PTR event);

// Before the process ends, once the host is gone: waits up to 5 s for the close of a JACK
// client that its server still holds (cut short, it leaves the server holding every client
// of it until it finds the dead one), and says so when the server did not answer. Nothing is
// waited for a client still opening or one whose server went away. True while a client's
// thread still runs: the process must then end without the libraries' teardown (_Exit),
// which that thread may be inside.
bool AwaitJackClosesAtExit();
// Ends the application the way closing the main window does: the host is deleted (the
// audio stream ends with a faded buffer, the MIDI ports close, the plug-in goes last) and
// the application is asked to quit. While the main window exists it is destroyed, and its
// WM_DESTROY comes back here.
void EndApplication();
// A quit (Quit, a signal, the main window's close): the dialogs, message boxes, choosers
// and pop-ups that are open end first, innermost first, as a cancel would; then, from the
// main loop, EndApplication.
void QuitApplication();
// A quit the user asked for (Quit, Ctrl+Q, the main window's close): the open dialogs end
// first as QuitApplication ends them; then, while the plug-in's bank holds unsaved
// changes, a box over the main window asks "Save changes to the bank before quitting?"
// (Save, Don't Save, Cancel). Save runs the plug-in's own bank save, and quits only when
// the bank was written; Cancel keeps the application running. A quit asked for while the
// question is open is that same quit.
void RequestQuit();
// Whether a modal dialog, message box, chooser or pop-up runs over the main window now.
bool DialogsOpen();

}  // namespace ideck
