// Opening the X display through GTK, once: a server that does not answer is given up on
// after a bounded wait, and a connection that breaks later ends the process through the
// application's handler instead of GDK's silent exit.
#include "platform/Display.h"

#include "platform/DisplayProbe.h"
#include "platform/Signals.h"
#include "platform/WindowNative.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
int g_state = 0;  // 0 not tried, 1 open, -1 failed
bool g_timedOut = false;
std::function<int()> g_lostHandler;

// A server that has not answered after kPatienceMs is said to be waited for; one that has
// not answered after kAnswerMs is given up on. A loaded machine's Xvfb took more than 5 s.
constexpr unsigned kPatienceMs = 5000;
constexpr unsigned kAnswerMs = 30000;
int g_quitSignal = 0;  // the quit signal that ended the wait

// Whether the X server answers within the time. A stopped server accepts the connection and
// never answers it: the probe waits on a thread of its own, and is ended (its thread with it)
// when the time runs out. The main loop runs meanwhile, so that a quit signal (SIGINT,
// SIGTERM) ends the wait when nobody else watches them yet.
bool Answers(const std::string& name, const std::function<void()>& stillWaiting)
{
  // The main context (and its wake-up descriptor) is made here, before the probe starts, so
  // that the probe's wake-up comes after it.
  GMainContext* context = g_main_context_default();
  const DisplayProbe probe(name, [context] { g_main_context_wakeup(context); });
  const bool watch = !SignalWatch::IsWatched(SIGINT) && !SignalWatch::IsWatched(SIGTERM);
  if (watch) SignalWatch::Watch({SIGINT, SIGTERM}, [](int signo) { g_quitSignal = signo; });
  const auto settled = [&] { return probe.Get() != DisplayProbe::Result::kWaiting || g_quitSignal; };
  if (!RunUntil(settled, kPatienceMs))
  {
    if (stillWaiting) stillWaiting();
    RunUntil(settled, kAnswerMs - kPatienceMs);
  }
  if (watch) SignalWatch::Unwatch();
  const DisplayProbe::Result result = probe.Get();
  g_timedOut = result == DisplayProbe::Result::kWaiting && !g_quitSignal;
  return result == DisplayProbe::Result::kAnswers && !g_quitSignal;
}

// Every GDK event passes here before GTK handles it.
void OnGdkEvent(GdkEvent* e, gpointer)
{
  if (!CloseRequestUnderGrab(e)) gtk_main_do_event(e);
}

// The connection to the X server broke. Xlib ends the process when this returns, and no
// window may be touched any more: the application's handler closes what it must.
int OnIOError(Display*)
{
  static bool once = false;
  int code = 3;
  if (!once)
  {
    once = true;
    if (g_lostHandler)
      code = g_lostHandler();
    else
      std::fprintf(stderr, "The display went away\n");
  }
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

bool g_envPrepared = false;
std::vector<std::string> g_added;

void AddToEnvironment(const char* name, const char* value)
{
  if (getenv(name)) return;
  setenv(name, value, 0);
  g_added.emplace_back(name);
}

// Whether GLib would find a session bus: without one, GSettings' desktop store would try to
// start a bus for every write and print a warning each time (the file chooser writes its
// view settings while it is open).
bool HasSessionBus()
{
  if (getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st;
  return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

// GDK would probe GLX at its start to pick visuals for drawing through its GL contexts,
// which loads the GL driver (on Mesa its shader compiler too) and took longer than the rest
// of the start on a software renderer. Nothing draws through GDK's GL: the GPU layer has a
// context of its own. Without a session bus, GTK's own settings stay in memory. The settings
// stay for the process (GLib and GDK read them once); the user's own are left alone.
void PrepareDisplayEnvironment()
{
  if (std::exchange(g_envPrepared, true)) return;
  AddToEnvironment("GDK_GL", "disable");
  if (!HasSessionBus()) AddToEnvironment("GSETTINGS_BACKEND", "memory");
}

bool DisplayEnvironmentAdded(const char* name)
{
  for (const std::string& n : g_added)
    if (n == name) return true;
  return false;
}

const std::vector<std::string>& DisplayEnvironmentAddedNames() { return g_added; }

bool OpenDisplay(const std::function<void()>& librariesLoaded, const std::function<void()>& stillWaiting)
{
  if (g_state == 0)
  {
    const char* d = getenv("DISPLAY");
    g_state = -1;
    if (d && *d && Answers(d, stillWaiting))
    {
      gdk_set_allowed_backends("x11");
      PrepareDisplayEnvironment();
      // A program that loads GTK on its first use has it loaded by this first call.
      (void)gtk_get_major_version();
      if (librariesLoaded) librariesLoaded();
      if (gtk_init_check(nullptr, nullptr))
      {
        g_state = 1;
        gdk_event_handler_set(OnGdkEvent, nullptr, nullptr);
        // In place of GDK's, which exits at once and says little.
        XSetIOErrorHandler(OnIOError);
      }
    }
  }
  return g_state == 1;
}

bool DisplayTimedOut() { return g_timedOut; }

int DisplayWaitEndedBy() { return g_quitSignal; }

void SetDisplayLostHandler(std::function<int()> handler) { g_lostHandler = std::move(handler); }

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
