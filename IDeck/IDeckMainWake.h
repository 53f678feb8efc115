// ideck::MainWake: lets any thread, the audio thread included, have a function called on the
// main loop soon, without a lock, an allocation or I/O on the asking thread: Signal posts a
// semaphore (once until the call has run), and a thread of its own, asleep on it otherwise,
// posts the call to the run loop. The API base uses it to tick only when processing hands
// something over, in place of a periodic timer that wakes the main thread for nothing.
// Made and destroyed on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace ideck {

class MainWake
{
public:
  explicit MainWake(std::function<void()> onMain);
  // Stops the thread; a call posted and not yet run is dropped.
  ~MainWake();
  MainWake(const MainWake&) = delete;
  MainWake& operator=(const MainWake&) = delete;

  // Any thread: onMain runs on the main loop soon. Signals that come before it runs are one.
  void Signal();

private:
  struct Shared;
  std::shared_ptr<Shared> mShared;
  std::thread mThread;
};

}  // namespace ideck
