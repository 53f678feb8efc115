// ideck::Timer: a periodic timer on the main run loop. It also fires inside nested
// (modal) loops, since every loop iterates the same event context.
#pragma once

#include <functional>
#include <memory>

#include "platform/RunLoop.h"

namespace ideck {

class Timer
{
public:
  using ITimerFunction = std::function<void(Timer& timer)>;

  // A new repeating timer (owned by the caller) that calls func with itself every
  // intervalMs milliseconds, the first time as soon as the main loop runs. Callbacks run
  // on the main thread. Returns null for an empty function.
  static Timer* Create(ITimerFunction func, unsigned intervalMs);

  // Stops the timer and destroys the function.
  virtual ~Timer() {}
  // Stops the timer; nothing when it is already stopped.
  virtual void Stop() = 0;

  // Whether the timer still fires.
  virtual bool IsRunning() const = 0;
};

// The run-loop implementation of Timer.
class Timer_impl : public Timer
{
public:
  Timer_impl(ITimerFunction func, unsigned intervalMs);
  ~Timer_impl() override;
  void Stop() override;
  bool IsRunning() const override;

  unsigned GetInterval() const { return mIntervalMs; }

private:
  platform::RunLoop::TimerId mTimerId = 0;  // 0 when stopped
  // Shared with the run loop's callback, so a timer deleted from inside its own callback
  // keeps the running function alive until it returns.
  std::shared_ptr<ITimerFunction> mTimerFunc;
  unsigned mIntervalMs;
};

}  // namespace ideck
