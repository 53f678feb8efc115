// The application's run loop: repeating timers, one-shot calls posted to the main loop,
// the main loop itself and nested (modal) loops.
//
// Everything runs on one event context (the process's default context). Every loop,
// the main loop and each nested loop alike, iterates that context, so timers and posted
// calls keep firing while a nested loop runs. A timer is never fired again while its own
// callback is still running (for example while that callback runs a nested loop).
//
// Thread use: AddTimer, RemoveTimer and Post may be called from any thread; callbacks
// always run on the thread that runs the loops (the main thread). The loop functions
// (Run, RunNested, RunFor, RunPending) are called on the main thread only.
#pragma once

#include <functional>

namespace platform {

class RunLoop
{
public:
  // Identifies a timer; 0 is never a valid id.
  using TimerId = unsigned long;
  using Callback = std::function<void()>;

  // Which ready work a timer waits for. kDefault runs beside input events, posted calls and
  // the other timers; kDrawing, for drawing, runs once none of those is ready, as the
  // desktop's own painting does, so that input never waits for a frame that is slow to
  // draw and always wanted.
  enum class Priority
  {
    kDefault,
    kDrawing,
  };

  // Adds a repeating timer that calls callback every intervalMs milliseconds (an interval
  // of 0 is taken as 1 ms). The first call comes after firstDelayMs milliseconds; a
  // negative firstDelayMs means one interval, 0 means as soon as the loop runs.
  // Timers due together wake the loop once: one whose interval is a multiple of 20 ms
  // fires on the multiples of its interval on the monotonic clock, and one of 100 ms or
  // more on a multiple of 20 ms, less than 20 ms after its time.
  // Returns the timer's id, or 0 when the callback is empty.
  static TimerId AddTimer(unsigned intervalMs, Callback callback, int firstDelayMs = -1,
                          Priority priority = Priority::kDefault);

  // Stops and removes a timer; its callback is destroyed once it is no longer running.
  // A timer may remove itself from inside its callback. Returns false for an id that
  // names no live timer (0, unknown, or already removed).
  static bool RemoveTimer(TimerId id);

  // Whether the id names a live timer.
  static bool HasTimer(TimerId id);

  // Queues a one-shot call to run on the main loop (in order with other posted calls).
  // Returns false when the callback is empty.
  static bool Post(Callback callback);

  // Runs the main loop until Quit is called. Returns at once when the main loop is
  // already running.
  static void Run();
  // Ends the main loop; it returns once every nested loop above it has returned.
  // Calling it again, or when the main loop is not running, does nothing.
  static void Quit();
  static bool IsRunning();

  // Runs a nested loop until StopNested ends it; returns the code given to StopNested.
  static int RunNested();
  // Stops the innermost running nested loop, which then returns code from RunNested.
  // Stopping is idempotent: when that loop has already been told to stop (and has not
  // returned yet), or no nested loop runs, nothing happens and false is returned; a
  // repeated call never stops an outer loop.
  static bool StopNested(int code = 0);
  // Number of nested loops currently running (0 when only the main loop, or none, runs).
  static int NestedDepth();
  // Whether any nested loop runs now: one of RunNested's, or the loop of its own that a
  // desktop dialog or a pop-up menu runs (a LoopEnder lives). Their callers go on with what
  // they held once those return: work that would take such things away waits until none runs.
  static bool InNestedLoop();

  // Ends every nested loop that runs now, innermost first: the loops RunNested runs and the
  // loops of their own that desktop dialogs and pop-up menus run (see LoopEnder). Until all
  // of them have returned, a nested loop that starts returns at once. Then, once no nested
  // loop is left, then (when given) is called on the main loop. A quit uses it: nothing may
  // keep the process in a nested loop. Calls made while an end is under way add their then.
  static void EndAllNested(Callback then = nullptr);
  // Whether an EndAllNested is under way (nested loops are still returning).
  static bool EndingAllNested();

  // Registers, for its lifetime, how to end a loop of its own that a desktop dialog or a
  // pop-up menu runs on the main context; EndAllNested calls end. Made while an end is under
  // way, it calls end at once (the caller checks EndingAllNested before it runs its loop).
  // EndAllNested's then waits until every LoopEnder is gone: one with no end holds it back
  // while what must come first is done (a dialog's cancel, once its loop has returned).
  class LoopEnder
  {
  public:
    explicit LoopEnder(Callback end);
    ~LoopEnder();
    LoopEnder(const LoopEnder&) = delete;
    LoopEnder& operator=(const LoopEnder&) = delete;

  private:
    Callback mEnd;
    friend class RunLoop;
  };

  // Runs the loop for ms milliseconds, firing timers and posted calls, then returns.
  static void RunFor(unsigned ms);
  // Handles what is pending now without waiting: at most maxIterations rounds, stopping
  // at the first round that has nothing to do. Returns the number of rounds that did work.
  static int RunPending(int maxIterations = 100);

private:
  RunLoop() = delete;
};

}  // namespace platform
