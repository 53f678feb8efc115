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

// Runs the application, with the plug-in the factory makes, to its end; the process's exit
// code.
int RunApplication(int argc, char** argv, IDeckAPPHost::PlugFactory factory);

// Ends the application the way closing the main window does: the host is deleted (the
// audio stream ends with a faded buffer, the MIDI ports close, the plug-in goes last) and
// the application is asked to quit. Used for the quit signals while no window exists.
void EndApplication();

}  // namespace ideck
