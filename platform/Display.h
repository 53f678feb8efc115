// The connection to the display. Until it is opened, windows stay models that draw into
// memory; once open, new windows are realised on it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Opens the display named by DISPLAY (X11) once; true when it is open. A server that
// does not answer within 30 s is given up on (DisplayTimedOut); stillWaiting, if given, is
// called once when it has not answered after 5 s. While it waits, and nobody watches them
// yet, SIGINT and SIGTERM end the wait (DisplayWaitEndedBy). librariesLoaded, if given, is
// called once the server has answered and GTK's libraries are in, before GTK starts on
// the display: work that loads libraries of its own begun there does not hold the loader's
// lock while GTK's are loaded. Main thread.
bool OpenDisplay(const std::function<void()>& librariesLoaded = {}, const std::function<void()>& stillWaiting = {});
// Puts in the environment what GTK's start on the display reads (GDK_GL, and
// GSETTINGS_BACKEND without a session bus; none the user set). Call it before any other
// thread runs: setting the environment is not safe beside a thread that reads it (the GPU
// driver's start). OpenDisplay calls it too; again it does nothing.
void PrepareDisplayEnvironment();
// The names PrepareDisplayEnvironment added: the programs the application starts are started
// without them.
bool DisplayEnvironmentAdded(const char* name);
const std::vector<std::string>& DisplayEnvironmentAddedNames();
bool IsDisplayOpen();
// Whether OpenDisplay gave up on a server that did not answer in time.
bool DisplayTimedOut();
// The quit signal that ended OpenDisplay's wait for the server, or 0.
int DisplayWaitEndedBy();
// The handler of a lost display: called once, from inside the X library, when the
// connection to the X server breaks. It must not touch windows or the main loop; the
// process then ends at once (no exit handlers) with the code it returns.
void SetDisplayLostHandler(std::function<int()> handler);
// Handles pending display events (and the rest of the main loop's work) now.
void PumpDisplayEvents();
// Waits until the display server has handled every request sent so far.
void SyncDisplay();
// Runs the main loop, blocking on its events, until done() answers true or timeoutMs have
// passed; true when done. Nothing sleeps: each round waits for the next event or timer.
bool RunUntil(const std::function<bool()>& done, unsigned timeoutMs);

}  // namespace platform
