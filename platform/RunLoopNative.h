// The GLib side of the run loop (private to platform/): callbacks that other GTK code of this
// folder hands to GLib.
#pragma once

#include <glib.h>

namespace platform {

// A GSourceFunc that quits the GMainLoop given as its data, once.
gboolean QuitMainLoop(gpointer loop);

}  // namespace platform
