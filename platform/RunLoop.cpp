// Run loop on the GLib default main context. Every loop (main, nested, timed) iterates the
// default context, which is what keeps timers and posted calls alive inside modal loops.
#include "platform/RunLoop.h"

#include "platform/RunLoopNative.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct Timer
{
  RunLoop::TimerId id = 0;
  unsigned interval = 1;
  gint priority = G_PRIORITY_DEFAULT;
  RunLoop::Callback callback;
};

// GDK's own painting priority (GDK_PRIORITY_REDRAW): after input events and default work.
constexpr gint kDrawingPriority = G_PRIORITY_HIGH_IDLE + 20;

// Live timers by id, each with the GSource currently driving it (we hold a reference).
struct TimerEntry
{
  std::shared_ptr<Timer> timer;
  GSource* source = nullptr;
};

std::mutex& TimerMutex()
{
  static std::mutex m;
  return m;
}

std::unordered_map<RunLoop::TimerId, TimerEntry>& Timers()
{
  static auto* timers = new std::unordered_map<RunLoop::TimerId, TimerEntry>();
  return *timers;
}

std::atomic<RunLoop::TimerId> g_nextTimerId{1};

void DeleteTimerRef(gpointer data) { delete static_cast<std::shared_ptr<Timer>*>(data); }

gboolean FireRepeating(gpointer data)
{
  // Keep the timer alive for the call even if the callback removes it.
  std::shared_ptr<Timer> timer = *static_cast<std::shared_ptr<Timer>*>(data);
  timer->callback();
  return G_SOURCE_CONTINUE;
}

// Timers share the main thread's wakes: one whose interval is a multiple of kShareUs fires on
// the multiples of its interval on the monotonic clock, and one of kShareAllUs or more at the
// first multiple of kShareUs at or after its time (less than kShareUs late). So timers due
// together (the 20 ms editor tick, a 250 ms watch) wake the thread once, not once each.
constexpr gint64 kShareUs = 20000;
constexpr gint64 kShareAllUs = 100000;

struct SharedTick
{
  GSource source;
  gint64 intervalUs;
  gint64 dueUs;
};

gint64 OnShareGrid(gint64 us) { return (us + kShareUs - 1) / kShareUs * kShareUs; }

// The time after dueUs: an interval on, or an interval from now when the loop fell behind.
gint64 NextDue(gint64 dueUs, gint64 intervalUs, gint64 nowUs)
{
  const gint64 next = dueUs + intervalUs;
  return OnShareGrid(next > nowUs ? next : nowUs + intervalUs);
}

gboolean DispatchShared(GSource* source, GSourceFunc callback, gpointer data)
{
  auto* tick = reinterpret_cast<SharedTick*>(source);
  tick->dueUs = NextDue(tick->dueUs, tick->intervalUs, g_source_get_time(source));
  g_source_set_ready_time(source, tick->dueUs);
  return callback ? callback(data) : G_SOURCE_REMOVE;
}

GSourceFuncs g_sharedTickFuncs = {nullptr, nullptr, DispatchShared, nullptr, nullptr, nullptr};

GSource* NewRepeatingSource(unsigned intervalMs)
{
  const gint64 intervalUs = (gint64)intervalMs * 1000;
  if (intervalUs % kShareUs != 0 && intervalUs < kShareAllUs) return g_timeout_source_new(intervalMs);
  GSource* source = g_source_new(&g_sharedTickFuncs, sizeof(SharedTick));
  auto* tick = reinterpret_cast<SharedTick*>(source);
  tick->intervalUs = intervalUs;
  tick->dueUs = OnShareGrid(g_get_monotonic_time() + intervalUs);
  g_source_set_ready_time(source, tick->dueUs);
  return source;
}

GSource* AttachRepeating(const std::shared_ptr<Timer>& timer)
{
  GSource* src = NewRepeatingSource(timer->interval);
  g_source_set_priority(src, timer->priority);
  g_source_set_callback(src, FireRepeating, new std::shared_ptr<Timer>(timer), DeleteTimerRef);
  g_source_attach(src, nullptr);
  return src;  // the caller keeps the reference from g_source_new
}

// The first firing when it differs from the interval: fire once, then hand over to a
// repeating source unless the timer was removed meanwhile.
gboolean FireFirst(gpointer data)
{
  std::shared_ptr<Timer> timer = *static_cast<std::shared_ptr<Timer>*>(data);
  timer->callback();
  GSource* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(TimerMutex());
    auto it = Timers().find(timer->id);
    if (it != Timers().end() && it->second.timer == timer)
    {
      old = it->second.source;
      it->second.source = AttachRepeating(timer);
    }
  }
  if (old) g_source_unref(old);
  return G_SOURCE_REMOVE;
}

// Posted calls wait in a queue of our own under a mutex, which makes the hand-over from the
// posting thread to the main thread visible to thread checkers (GLib's own locks are not).
// One source, made once and never freed, runs them: a posting thread only queues and wakes
// the loop, so no memory of GLib's passes between threads. It runs one call per dispatch
// and may recurse, so that later calls still run while an earlier one runs a nested loop.
struct PostQueue
{
  std::mutex mutex;
  std::deque<RunLoop::Callback> calls;
  std::once_flag made;
};

PostQueue& Posted()
{
  static auto* queue = new PostQueue();
  return *queue;
}

bool HasPosted()
{
  PostQueue& queue = Posted();
  std::lock_guard<std::mutex> lock(queue.mutex);
  return !queue.calls.empty();
}

gboolean PreparePosted(GSource*, gint* timeout)
{
  *timeout = -1;
  return HasPosted();
}

gboolean CheckPosted(GSource*) { return HasPosted(); }

gboolean RunPosted(GSource*, GSourceFunc, gpointer)
{
  PostQueue& queue = Posted();
  RunLoop::Callback call;
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.calls.empty()) return G_SOURCE_CONTINUE;
    call = std::move(queue.calls.front());
    queue.calls.pop_front();
  }
  call();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs g_postedFuncs = {PreparePosted, CheckPosted, RunPosted, nullptr, nullptr, nullptr};

void MakePostedSource()
{
  GSource* source = g_source_new(&g_postedFuncs, sizeof(GSource));
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_can_recurse(source, TRUE);
  g_source_attach(source, nullptr);
}

// Loops run on the main thread only, so these need no lock.
GMainLoop* g_mainLoop = nullptr;

struct NestedLoop
{
  GMainLoop* loop = nullptr;
  bool stopping = false;
  int code = 0;
};
std::vector<NestedLoop*> g_nested;
std::vector<RunLoop::LoopEnder*> g_enders;
// The calls waiting for an EndAllNested to finish; an end is under way while there are any.
std::vector<RunLoop::Callback> g_afterEnd;
bool g_endingAll = false;

// Once the last nested loop has returned, the end is over and its calls run on the main loop.
void FinishEndIfUnwound()
{
  if (!g_endingAll || !g_nested.empty() || !g_enders.empty()) return;
  g_endingAll = false;
  for (RunLoop::Callback& then : std::exchange(g_afterEnd, {}))
    if (then) RunLoop::Post(std::move(then));
}

}  // namespace

gboolean QuitMainLoop(gpointer loop)
{
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

RunLoop::TimerId RunLoop::AddTimer(unsigned intervalMs, Callback callback, int firstDelayMs, Priority priority)
{
  if (!callback) return 0;
  auto timer = std::make_shared<Timer>();
  timer->id = g_nextTimerId.fetch_add(1);
  timer->interval = intervalMs == 0 ? 1 : intervalMs;
  timer->priority = priority == Priority::kDrawing ? kDrawingPriority : G_PRIORITY_DEFAULT;
  timer->callback = std::move(callback);
  std::lock_guard<std::mutex> lock(TimerMutex());
  TimerEntry entry;
  entry.timer = timer;
  if (firstDelayMs < 0 || static_cast<unsigned>(firstDelayMs) == timer->interval)
  {
    entry.source = AttachRepeating(timer);
  }
  else
  {
    GSource* src = g_timeout_source_new(static_cast<guint>(firstDelayMs));
    g_source_set_priority(src, timer->priority);
    g_source_set_callback(src, FireFirst, new std::shared_ptr<Timer>(timer), DeleteTimerRef);
    entry.source = src;
    // Registered before attaching so that the first firing finds its entry.
    Timers().emplace(timer->id, entry);
    g_source_attach(src, nullptr);
    return timer->id;
  }
  Timers().emplace(timer->id, entry);
  return timer->id;
}

bool RunLoop::RemoveTimer(TimerId id)
{
  GSource* src = nullptr;
  std::shared_ptr<Timer> timer;
  {
    std::lock_guard<std::mutex> lock(TimerMutex());
    auto it = Timers().find(id);
    if (it == Timers().end()) return false;
    src = it->second.source;
    timer = std::move(it->second.timer);
    Timers().erase(it);
  }
  // Outside the lock: destroying the source may destroy the callback, whose captures
  // may call back into the run loop.
  if (src)
  {
    g_source_destroy(src);
    g_source_unref(src);
  }
  timer.reset();
  return true;
}

bool RunLoop::HasTimer(TimerId id)
{
  std::lock_guard<std::mutex> lock(TimerMutex());
  return Timers().count(id) != 0;
}

bool RunLoop::Post(Callback callback)
{
  if (!callback) return false;
  PostQueue& queue = Posted();
  std::call_once(queue.made, MakePostedSource);
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.calls.push_back(std::move(callback));
  }
  g_main_context_wakeup(nullptr);
  return true;
}

void RunLoop::Run()
{
  if (g_mainLoop) return;
  g_mainLoop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(g_mainLoop);
  g_main_loop_unref(g_mainLoop);
  g_mainLoop = nullptr;
}

void RunLoop::Quit()
{
  if (g_mainLoop && g_main_loop_is_running(g_mainLoop)) g_main_loop_quit(g_mainLoop);
}

bool RunLoop::IsRunning() { return g_mainLoop != nullptr && g_main_loop_is_running(g_mainLoop); }

int RunLoop::RunNested()
{
  NestedLoop nested;
  if (g_endingAll) return nested.code;
  nested.loop = g_main_loop_new(nullptr, FALSE);
  g_nested.push_back(&nested);
  g_main_loop_run(nested.loop);
  // Inner loops have all returned by now, so this loop is the top of the stack.
  g_nested.pop_back();
  g_main_loop_unref(nested.loop);
  FinishEndIfUnwound();
  return nested.code;
}

void RunLoop::EndAllNested(Callback then)
{
  g_afterEnd.push_back(std::move(then));
  if (g_endingAll) return;
  g_endingAll = true;
  // Quitting a loop only marks it; each returns as the stack unwinds, innermost first.
  for (auto it = g_enders.rbegin(); it != g_enders.rend(); ++it)
    if ((*it)->mEnd) (*it)->mEnd();
  for (auto it = g_nested.rbegin(); it != g_nested.rend(); ++it)
  {
    (*it)->stopping = true;
    g_main_loop_quit((*it)->loop);
  }
  FinishEndIfUnwound();
}

bool RunLoop::EndingAllNested() { return g_endingAll; }

RunLoop::LoopEnder::LoopEnder(Callback end) : mEnd(std::move(end))
{
  g_enders.push_back(this);
  if (g_endingAll && mEnd) mEnd();
}

RunLoop::LoopEnder::~LoopEnder()
{
  g_enders.erase(std::find(g_enders.begin(), g_enders.end(), this));
  FinishEndIfUnwound();
}

bool RunLoop::StopNested(int code)
{
  if (g_nested.empty()) return false;
  NestedLoop* top = g_nested.back();
  if (top->stopping) return false;
  top->stopping = true;
  top->code = code;
  g_main_loop_quit(top->loop);
  return true;
}

int RunLoop::NestedDepth() { return static_cast<int>(g_nested.size()); }

bool RunLoop::InNestedLoop() { return !g_nested.empty() || !g_enders.empty(); }

void RunLoop::RunFor(unsigned ms)
{
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GSource* src = g_timeout_source_new(ms);
  g_source_set_callback(src, QuitMainLoop, loop, nullptr);
  g_source_attach(src, nullptr);
  g_main_loop_run(loop);
  g_source_destroy(src);
  g_source_unref(src);
  g_main_loop_unref(loop);
}

int RunLoop::RunPending(int maxIterations)
{
  int n = 0;
  while (n < maxIterations && g_main_context_iteration(nullptr, FALSE)) ++n;
  return n;
}

}  // namespace platform
