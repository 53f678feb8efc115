// The application object: runs the process's life cycle around the main loop and tells
// its delegate about each step (woken, launched, asked to terminate, terminating, active).
//
// Without a display the application runs headless: the delegate is woken and told that
// launching has finished as usual, then the main loop runs with its timers; no window is
// made. SIGINT, SIGTERM and SIGHUP never do work inside the signal handler: they reach
// the delegate's QuitRequested on the main loop through a self-pipe.
//
// Everything here runs on the main thread.
#pragma once

#include <functional>

namespace platform {

class Event;
class Window;

class ApplicationDelegate
{
public:
  virtual ~ApplicationDelegate() = default;

  // Once, before launching finishes: the application object and its delegate exist.
  virtual void AwakeFromNib() {}
  // Launching has finished; the main loop starts right after.
  virtual void DidFinishLaunching() {}
  // The application is asked to end: true ends it now, false keeps it running.
  virtual bool ShouldTerminate() { return true; }
  // The application ends: the main loop stops once this returns.
  virtual void WillTerminate() {}
  // The application became active or inactive.
  virtual void DidChangeActive(bool active) { (void)active; }
  // SIGINT, SIGTERM or SIGHUP arrived (delivered on the main loop). The default asks the
  // application to terminate.
  virtual void QuitRequested(int signo);
};

class Application
{
public:
  // Runs the application to its end and returns the process's exit code (0 after a clean
  // termination). Calls the delegate's AwakeFromNib, then DidFinishLaunching, then runs
  // the main loop until Terminate ends it. Returns 1 at once when an application already
  // runs or delegate is null.
  static int Main(int argc, char** argv, ApplicationDelegate* delegate);

  // Asks the application to end: the delegate's ShouldTerminate decides; when it agrees,
  // WillTerminate is called and the main loop ends. Repeated requests while one is being
  // carried out, or after the end was agreed, do nothing. Before the main loop runs the
  // request is carried out as soon as it starts. While modal runs are open they are ended
  // first (EndModalRuns), and the request is carried out once they have returned.
  static void Terminate();

  // Ends every modal run, innermost first: modal windows, stepped sessions, desktop dialogs
  // and pop-up menus (their answers are those of a cancel). Once all their loops have
  // returned, then (when given) is called on the main loop; with none open, it is called
  // from the main loop soon after. A quit goes this way, so that nothing keeps the process
  // in a nested loop and the teardown runs from the main loop.
  static void EndModalRuns(std::function<void()> then);

  // Whether the application runs without a display (decided by Main; true before it).
  static bool IsHeadless();
  // Whether a display can be opened: an X display is named in DISPLAY.
  static bool DisplayAvailable();

  // Whether Main is running, and whether the end has been agreed (until Main returns).
  static bool IsRunning();
  static bool IsTerminating();

  // The delegate given to Main (null outside it).
  static ApplicationDelegate* Delegate();

  // Writes a message meant for a message box to standard error, as "caption: text".
  // Used wherever no window can show one.
  static void PrintMessage(const char* text, const char* caption);

  // --- events -----------------------------------------------------------------------------
  // Inspects an event before its window gets it; true consumes it. One hook at a time.
  using EventHook = std::function<bool(Window* window, const Event& event)>;
  static void SetEventHook(EventHook hook);
  // The entry of every input event (from the display, or a test's): while a modal window
  // runs, mouse and key events of other windows are dropped; the rest pass the hook, then
  // go to the window's view tree. window may be null for a key event with no window.
  static void SendEvent(Window* window, const Event& event);
  // The window of the event being sent (null outside SendEvent).
  static Window* CurrentEventWindow();
  // Queues an event to be sent (SendEvent) from the main loop, after the events already
  // queued: the application's own events, and a test's without a display.
  static void PostEvent(Window* window, const Event& event);
  // The first key press waiting to be handled, left where it is: among the posted events
  // and, on a display, the events GDK and the X connection hold that have not been handled
  // yet. Only events that have already arrived are seen; nothing is waited for.
  static bool PeekKeyDown(Event* out);

  // --- modal windows ----------------------------------------------------------------------
  // Shows the window, makes it key and runs a nested loop until StopModal or AbortModal
  // ends it; returns the code given to StopModal (kModalAbort after AbortModal). Timers
  // and posted calls keep firing; input to other windows is dropped. Loops nest.
  static int RunModalForWindow(Window* window);
  // Ends the innermost modal run (a loop or a session) with code. Idempotent: a run already
  // told to stop is not stopped twice and never an outer one.
  static void StopModal(int code);
  static void AbortModal();
  // The window of the innermost modal run, or null.
  static Window* ModalWindow();
  enum : int
  {
    kModalStop = -1000,
    kModalAbort = -1001,
    kModalContinue = -1002,
  };
  // A modal run stepped by its caller: Begin makes the window key and the modal window;
  // each Run step handles pending work and answers kModalContinue until StopModal ends the
  // run, then its code; End closes it (null tokens are ignored).
  struct ModalSession;
  static ModalSession* BeginModalSession(Window* window);
  static int RunModalSession(ModalSession* session);
  static void EndModalSession(ModalSession* session);

  // --- activation and presentation ------------------------------------------------------
  // Active while one of our windows is key. Changes reach the delegate's DidChangeActive
  // once the key window has settled (a switch between two of our windows is no change).
  static bool IsActive();
  static void NoteKeyWindowChanged();
  // Hides every window of the application.
  static void Hide();
  // Presentation options (1 auto-hide dock, 2 hide dock, 4 auto-hide menu bar). Linux has
  // no dock or global menu bar: the value is kept and answered, nothing else changes.
  static unsigned PresentationOptions();
  static void SetPresentationOptions(unsigned options);

private:
  Application() = delete;
};

}  // namespace platform
