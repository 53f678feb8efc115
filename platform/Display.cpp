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

void SyncDisplay()
{
  if (GdkDisplay* d = IsDisplayOpen() ? gdk_display_get_default() : nullptr) gdk_display_sync(d);
}

bool RunUntil(const std::function<bool()>& done, unsigned timeoutMs)
{
  const gint64 deadline = g_get_monotonic_time() + (gint64)timeoutMs * 1000;
  // Wakes the blocking iteration at the deadline.
  guint wake = g_timeout_add_full(
    G_PRIORITY_HIGH, timeoutMs, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  bool ok = false;
  while (true)
  {
    // Everything pending first, lower priorities (redraws) included: a slow check between
    // single iterations would otherwise leave a repeating timer always ready, and only it
    // would run.
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); i++) g_main_context_iteration(nullptr, FALSE);
    if ((ok = done()) || g_get_monotonic_time() >= deadline) break;
    g_main_context_iteration(nullptr, TRUE);
  }
  if (GSource* s = g_main_context_find_source_by_id(nullptr, wake)) g_source_destroy(s);
  return ok;
}

}  // namespace platform
