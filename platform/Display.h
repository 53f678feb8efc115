// The connection to the display. Until it is opened, windows stay models that draw into
// memory; once open, new windows are realised on it.
#pragma once

namespace platform {

// Opens the display named by DISPLAY (X11) once; true when it is open.
bool OpenDisplay();
bool IsDisplayOpen();
// Handles pending display events (and the rest of the main loop's work) now.
void PumpDisplayEvents();

}  // namespace platform
