// POSIX signals turned into calls on the main loop.
//
// The signal handler only writes the signal's number into a pipe (a self-pipe); the main
// loop watches the pipe's other end and calls the handler function there, so no work is
// ever done inside the signal handler. Used by the application to quit cleanly on SIGINT,
// SIGTERM and SIGHUP.
#pragma once

#include <functional>
#include <initializer_list>

namespace platform {

class SignalWatch
{
public:
  using Handler = std::function<void(int signo)>;

  // Catches the given signals from now on; each delivery calls handler(signo) on the main
  // loop (the thread that runs platform::RunLoop). Signals already watched keep being
  // watched; the handler replaces any earlier one. False when the pipe or a signal
  // handler cannot be installed, or the handler is empty (nothing is changed then).
  static bool Watch(std::initializer_list<int> signals, Handler handler);

  // Puts back the signal dispositions found by Watch and stops watching. Main thread.
  static void Unwatch();

  // Whether signo is being watched.
  static bool IsWatched(int signo);

private:
  SignalWatch() = delete;
};

}  // namespace platform
