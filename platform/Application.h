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

namespace platform {

class ApplicationDelegate {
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

class Application {
public:
  // Runs the application to its end and returns the process's exit code (0 after a clean
  // termination). Calls the delegate's AwakeFromNib, then DidFinishLaunching, then runs
  // the main loop until Terminate ends it. Returns 1 at once when an application already
  // runs or delegate is null.
  static int Main(int argc, char** argv, ApplicationDelegate* delegate);

  // Asks the application to end: the delegate's ShouldTerminate decides; when it agrees,
  // WillTerminate is called and the main loop ends. Repeated requests while one is being
  // carried out, or after the end was agreed, do nothing. Before the main loop runs the
  // request is carried out as soon as it starts.
  static void Terminate();

  // Whether the application runs without a display (decided by Main; true before it).
  static bool IsHeadless();
  // Whether a display can be opened: an X display is named in DISPLAY.
  static bool DisplayAvailable();

  // Whether Main is running, and whether the end has been agreed.
  static bool IsRunning();
  static bool IsTerminating();

  // The delegate given to Main (null outside it).
  static ApplicationDelegate* Delegate();

  // Writes a message meant for a message box to standard error, as "caption: text".
  // Used wherever no window can show one.
  static void PrintMessage(const char* text, const char* caption);

private:
  Application() = delete;
};

}  // namespace platform
