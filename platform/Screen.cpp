// Screens from GDK's monitors, turned into the layer's bottom-left, y-up coordinates.
#include "platform/Screen.h"

#include "platform/Display.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace platform {
namespace {

// Builds the list of screens from GDK's monitors on each request, and answers from it which screen
// a frame is on and where the frame may lie. Two static lists are shared: a non-empty override
// hides the real monitors, and the handlers are called when GDK signals a change, when a window's
// centre moves to another screen, or when the override is set. Watching GDK needs an open display,
// so several entry points try to start it.
std::vector<Screen>& Override()
{
  static std::vector<Screen> s;
  return s;
}

std::vector<std::function<void()>>& Handlers()
{
  static std::vector<std::function<void()>> h;
  return h;
}

void NotifyScreenChange()
{
  // A handler may add another: call those there were.
  const std::vector<std::function<void()>> now = Handlers();
  for (const auto& h : now) h();
}

void OnMonitorsChanged(GdkScreen*, gpointer) { NotifyScreenChange(); }

// GDK's monitor changes, once a display is open.
void WatchMonitors()
{
  // Set only once the signal is connected: calls before the display opens leave it false, and a
  // later call connects exactly once.
  static bool watching = false;
  if (watching || !IsDisplayOpen()) return;
  if (GdkScreen* s = gdk_screen_get_default())
  {
    g_signal_connect(s, "monitors-changed", G_CALLBACK(OnMonitorsChanged), nullptr);
    watching = true;
  }
}

// Flips y. With the primary's bottom at 1080, a monitor at GDK y 200 and 1024 high gets 1080 - 200
// - 1024 = -144.
Rect FromGdk(const GdkRectangle& r, double primaryHeight)
{
  return {(double)r.x, primaryHeight - r.y - r.height, (double)r.width, (double)r.height};
}

}  // namespace

std::vector<Screen> Screens()
{
  if (!Override().empty()) return Override();
  // Handlers added before the display opened start watching it here.
  if (!Handlers().empty()) WatchMonitors();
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
  // The index plus one keeps clear of the primary's id 0: with the primary at index 1, index 0
  // gets id 1 and index 2 gets id 3.
  for (int i = 0; i < n; i++)
    if (GdkMonitor* m = gdk_display_get_monitor(d, i); m != primary) add(m, i + 1);
  return out;
}

double MenuBarHeight() { return 0; }

int ScreenIdOf(const Rect& frame)
{
  const std::vector<Screen> screens = Screens();
  if (screens.empty()) return -1;
  const double cx = frame.x + frame.w / 2, cy = frame.y + frame.h / 2;
  // The far edges are excluded, so a centre on the edge two screens share belongs to one of them
  // only.
  for (const Screen& s : screens)
    if (cx >= s.frame.x && cx < s.frame.x + s.frame.w && cy >= s.frame.y && cy < s.frame.y + s.frame.h)
      return s.displayId;
  return screens.front().displayId;
}

Rect WorkAreaFor(const Rect& frame)
{
  const std::vector<Screen> screens = Screens();
  const Screen* best = nullptr;
  double bestScore = 0;
  for (const Screen& s : screens)
  {
    // The overlap's area where they overlap, else minus the squared gap between them.
    const Rect i = frame.Intersect(s.frame);
    const double dx = std::max({0.0, s.frame.x - frame.MaxX(), frame.x - s.frame.MaxX()});
    const double dy = std::max({0.0, s.frame.y - frame.MaxY(), frame.y - s.frame.MaxY()});
    const double score = i.IsEmpty() ? -(dx * dx + dy * dy) : i.w * i.h;
    // The first screen is taken whatever its score, since scores can be negative. On a tie the
    // earlier screen stays.
    if (!best || score > bestScore)
    {
      best = &s;
      bestScore = score;
    }
  }
  return best ? best->visibleFrame : Rect{};
}

Rect KeepInside(const Rect& frame, const Rect& area)
{
  if (area.IsEmpty()) return frame;
  // A frame 1200 wide in an area from 0 to 1000 ends at x 0; one 900 high in an area from 0 to 800
  // ends at y -100, its top at 800.
  Rect f = frame;
  // Right, then left; bottom, then top (y runs upward): the second wins.
  f.x = std::max(area.x, std::min(f.x, area.MaxX() - f.w));
  f.y = std::min(area.MaxY() - f.h, std::max(f.y, area.y));
  return f;
}

void AddScreenChangeHandler(std::function<void()> handler)
{
  WatchMonitors();
  Handlers().push_back(std::move(handler));
}

void NoteWindowFrameChange(const Rect& before, const Rect& after)
{
  if (Handlers().empty()) return;
  WatchMonitors();
  if (ScreenIdOf(before) != ScreenIdOf(after)) NotifyScreenChange();
}

namespace testing {
void SetScreens(const std::vector<Screen>& screens)
{
  // Stored before the handlers run, so that they already see the new list.
  Override() = screens;
  NotifyScreenChange();
}
}  // namespace testing

}  // namespace platform
