// Opening the X display through GTK, once.
#include "platform/Display.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace platform {
namespace {
int g_state = 0;  // 0 not tried, 1 open, -1 failed
}

bool OpenDisplay()
{
  if (g_state == 0)
  {
    const char* d = getenv("DISPLAY");
    g_state = -1;
    if (d && *d)
    {
      gdk_set_allowed_backends("x11");
      if (gtk_init_check(nullptr, nullptr)) g_state = 1;
    }
  }
  return g_state == 1;
}

bool IsDisplayOpen() { return g_state == 1; }

void PumpDisplayEvents()
{
  for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); i++)
  {}
}

}  // namespace platform
