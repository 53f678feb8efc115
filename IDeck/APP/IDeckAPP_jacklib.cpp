// The host's turns with the JACK client library, the lookups beside them and the watch on
// its threads (see IDeckAPP_jacklib.h).
#include "IDeck/APP/IDeckAPP_jacklib.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace ideck {

namespace {

using Clock = std::chrono::steady_clock;

// Never destroyed: a client's thread left to finish by itself may give its turn back while
// the process exits.
struct TurnState
{
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;  // guarded by mutex
};
TurnState& Turn()
{
  static TurnState* const state = new TurnState;
  return *state;
}
// When the close that runs now began (ms on the steady clock), 0 while none runs.
std::atomic<int64_t> gCloseSinceMs{0};

// The lookups inside the library, and whether an open or a close bars new ones. Never
// destroyed, as the turn.
struct LookupState
{
  std::mutex mutex;
  std::condition_variable left;
  int inside = 0;  // guarded by mutex
  bool barred = false;  // guarded by mutex
};
LookupState& Lookups()
{
  static LookupState* const state = new LookupState;
  return *state;
}

// Runs call with no lookup inside the library: those inside are waited for (each is one
// pass over shared memory, which never waits for the server), later ones refused.
void WithLookupsBarred(const std::function<void()>& call)
{
  LookupState& l = Lookups();
  {
    std::unique_lock<std::mutex> lock(l.mutex);
    l.barred = true;
    l.left.wait(lock, [&] { return l.inside == 0; });
  }
  call();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.barred = false;
}

int64_t NowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

// --- LibraryTurn ---

std::unique_ptr<LibraryTurn> LibraryTurn::Take(const std::function<bool()>& stop)
{
  TurnState& t = Turn();
  std::unique_lock<std::mutex> lock(t.mutex);
  t.changed.wait(lock, [&] { return !t.held || stop(); });
  if (t.held) return nullptr;
  t.held = true;
  return std::unique_ptr<LibraryTurn>(new LibraryTurn());
}

void LibraryTurn::WakeWaiters()
{
  // Taken once, so that a waiter is either before its look at stop() or already waiting.
  TurnState& t = Turn();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
  }
  t.changed.notify_all();
}

bool LibraryTurn::Stuck()
{
  const int64_t since = gCloseSinceMs.load();
  return since != 0 && NowMs() - since > kStuckMs;
}

LibraryTurn::~LibraryTurn()
{
  TurnState& t = Turn();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    t.held = false;
  }
  t.changed.notify_all();
}

void LibraryTurn::Open(const std::function<void()>& open) { WithLookupsBarred(open); }

void LibraryTurn::Close(const std::function<void()>& close)
{
  gCloseSinceMs.store(std::max<int64_t>(NowMs(), 1));
  WithLookupsBarred(close);
  gCloseSinceMs.store(0);
}

// --- LibraryLookup ---

LibraryLookup::LibraryLookup()
{
  LookupState& l = Lookups();
  std::lock_guard<std::mutex> lock(l.mutex);
  mAdmitted = !l.barred;
  if (mAdmitted) ++l.inside;
}

LibraryLookup::~LibraryLookup()
{
  if (!mAdmitted) return;
  LookupState& l = Lookups();
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    --l.inside;
  }
  l.left.notify_all();
}

// --- ThreadEndWatch ---

// Destroyed when its thread ends: after the thread's last call into our code and the
// library's own unwinding, cancelled or not.
struct ThreadEndNotice
{
  std::shared_ptr<ThreadEndWatch> watch;
  ~ThreadEndNotice()
  {
    if (watch) watch->Ended();
  }
};

namespace {
thread_local ThreadEndNotice tEndNotice;
}

void ThreadEndWatch::WatchCallingThread()
{
  if (tEndNotice.watch) return;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mRunning;
  }
  tEndNotice.watch = shared_from_this();
}

bool ThreadEndWatch::WaitAllEnded(int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mMutex);
  return mEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mRunning == 0; });
}

void ThreadEndWatch::Ended()
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    --mRunning;
  }
  mEnded.notify_all();
}

}  // namespace ideck
