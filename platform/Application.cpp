// The application object on the GLib main loop.
#include "platform/Application.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/RunLoop.h"
#include "platform/Signals.h"

namespace platform {
namespace {

ApplicationDelegate* g_delegate = nullptr;
bool g_running = false;
bool g_headless = true;
bool g_inTerminate = false;  // a request is being asked of the delegate
bool g_terminating = false;  // the end has been agreed

void CarryOutTerminate()
{
  if (!g_delegate || g_inTerminate || g_terminating) return;
  g_inTerminate = true;
  const bool agree = g_delegate->ShouldTerminate();
  g_inTerminate = false;
  if (!agree) return;
  g_terminating = true;
  g_delegate->WillTerminate();
  RunLoop::Quit();
}

}  // namespace

void ApplicationDelegate::QuitRequested(int signo)
{
  (void)signo;
  Application::Terminate();
}

int Application::Main(int argc, char** argv, ApplicationDelegate* delegate)
{
  (void)argc;
  (void)argv;
  if (g_running || !delegate) return 1;
  g_delegate = delegate;
  g_running = true;
  g_inTerminate = false;
  g_terminating = false;
  g_headless = !DisplayAvailable();

  // A quit signal is handled like the user quitting, on the main loop. A hang-up (the
  // terminal or the session that started the application went away) is one as well.
  SignalWatch::Watch({SIGINT, SIGTERM, SIGHUP}, [](int signo) {
    if (g_delegate && !g_terminating) g_delegate->QuitRequested(signo);
  });

  delegate->AwakeFromNib();
  if (!g_terminating) delegate->DidFinishLaunching();
  // A terminate agreed during launching ends the application before the loop runs.
  if (!g_terminating) RunLoop::Run();

  SignalWatch::Unwatch();
  // Calls posted before the end that have not run yet are dropped with the loop's context.
  g_running = false;
  g_terminating = false;  // the run is over: a later Main starts afresh
  g_delegate = nullptr;
  return 0;
}

void Application::Terminate()
{
  if (!g_running || g_inTerminate || g_terminating) return;
  if (RunLoop::NestedDepth() > 0 || ModalWindow() || RunLoop::EndingAllNested())
  {
    // The teardown runs from the main loop, after every nested loop has returned.
    EndModalRuns([] { Terminate(); });
    return;
  }
  if (RunLoop::IsRunning())
  {
    // Nested loops return first; the main loop ends after them.
    CarryOutTerminate();
    return;
  }
  // Before the main loop runs: carried out as soon as it does.
  RunLoop::Post([] { CarryOutTerminate(); });
}

bool Application::IsHeadless() { return g_headless; }

bool Application::DisplayAvailable()
{
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

bool Application::IsRunning() { return g_running; }

bool Application::IsTerminating() { return g_terminating; }

ApplicationDelegate* Application::Delegate() { return g_delegate; }

void Application::PrintMessage(const char* text, const char* caption)
{
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
}

}  // namespace platform
