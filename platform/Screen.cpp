// Screens from GDK's monitors, turned into the layer's bottom-left, y-up coordinates.
#include "platform/Screen.h"

#include "platform/Display.h"

#include <gtk/gtk.h>

namespace platform {
namespace {

std::vector<Screen>& Override()
{
  static std::vector<Screen> s;
  return s;
}

Rect FromGdk(const GdkRectangle& r, double primaryHeight)
{
  return {(double)r.x, primaryHeight - r.y - r.height, (double)r.width, (double)r.height};
}

}  // namespace

std::vector<Screen> Screens()
{
  if (!Override().empty()) return Override();
  std::vector<Screen> out;
  if (!IsDisplayOpen()) return out;
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return out;
  GdkMonitor* primary = gdk_display_get_primary_monitor(d);
  const int n = gdk_display_get_n_monitors(d);
  if (!primary && n > 0) primary = gdk_display_get_monitor(d, 0);
  if (!primary) return out;
  GdkRectangle pg;
  gdk_monitor_get_geometry(primary, &pg);
  const double ph = pg.y + pg.height;
  auto add = [&](GdkMonitor* m, int id) {
    GdkRectangle g, wa;
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &wa);
    Screen s;
    s.frame = FromGdk(g, ph);
    s.visibleFrame = FromGdk(wa, ph);
    s.displayId = id;
    const char* model = gdk_monitor_get_model(m);
    s.name = model ? model : "";
    s.scale = gdk_monitor_get_scale_factor(m);
    out.push_back(s);
  };
  add(primary, 0);
  for (int i = 0; i < n; i++)
    if (GdkMonitor* m = gdk_display_get_monitor(d, i); m != primary) add(m, i + 1);
  return out;
}

double MenuBarHeight() { return 0; }

namespace testing {
void SetScreens(const std::vector<Screen>& screens) { Override() = screens; }
}  // namespace testing

}  // namespace platform
