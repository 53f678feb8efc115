// Timers and posted messages on the main loop, with stand-in windows reached through the
// window hooks.
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash.h"
#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using platform::RunLoop;

namespace {

// The tests use four FakeWindow objects whose addresses serve as window handles. SetUp installs
// hooks through which the layer's ticks and posted messages come back here and are appended to a
// window's got, while callback timers append to g_callsA or g_callsB. A test sets timers or posts
// messages, turns the loop with RunUntil or RunFor, or empties the queue by hand with
// SASH_MessageQueue_Flush, and then compares the records. The globals are shared by the tests, so
// SetUp resets them, and TearDown must kill the timers before the windows they name go away.
struct TimerMsg
{
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::thread::id thread;
};

// A stand-in for a layer window: records what it receives.
struct FakeWindow
{
  // When set, HookTimerTarget hands this window's ticks to the content window, so the messages
  // land in content->got.
  FakeWindow* content = nullptr;  // set for a top-level window
  // The window stays in g_windows but HookCanPostMessage refuses it, which is the state between
  // the start of destruction and its end.
  bool destroying = false;
  std::vector<TimerMsg> got;
  // Runs after the message has been recorded, so a handler that posts or checks counts already
  // sees it in got.
  std::function<void(FakeWindow*, const TimerMsg&)> onMessage;

  // The handle is the object's own address, so a FakeWindow must not move or die while a timer or
  // a queued message names it.
  HWND hwnd() { return reinterpret_cast<HWND>(this); }
  int Count(UINT msg, WPARAM wParam) const
  {
    int n = 0;
    for (const TimerMsg& m : got) n += m.msg == msg && m.wParam == wParam;
    return n;
  }
};

FakeWindow* Fake(HWND h) { return reinterpret_cast<FakeWindow*>(h); }

// HookTimerTarget and HookCanPostMessage look a handle up here before they dereference it. There
// is no lock, hence the main thread only.
std::set<FakeWindow*> g_windows;  // windows that exist (main thread)
std::atomic<int> g_targetCalls{0};
// Counted on the calling thread and read by the test on the main one, so it is atomic. A value
// above 0 means window code was reached from a worker.
std::atomic<int> g_targetCallsOffMain{0};
std::thread::id g_mainThread;

// Answers which window takes the ticks: null for an unknown handle, the content for a top-level
// window, otherwise the window itself.
HWND HookTimerTarget(HWND h)
{
  g_targetCalls++;
  if (std::this_thread::get_id() != g_mainThread) g_targetCallsOffMain++;
  FakeWindow* w = Fake(h);
  if (!g_windows.count(w)) return nullptr;
  return w->content ? w->content->hwnd() : h;
}

LRESULT HookSendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
  FakeWindow* w = Fake(h);
  // A local copy, so onMessage keeps a valid message even if got grows and reallocates while it
  // runs.
  TimerMsg m{msg, wParam, lParam, std::this_thread::get_id()};
  w->got.push_back(m);
  if (w->onMessage) w->onMessage(w, m);
  return 0;
}

// A tick becomes a WM_TIMER record with the timer's id in wParam, which is what Count(WM_TIMER,
// id) looks for.
void HookTimerTick(HWND h, UINT_PTR id) { HookSendMessage(h, WM_TIMER, id, 0); }

bool HookCanPostMessage(HWND h) { return g_windows.count(Fake(h)) && !Fake(h)->destroying; }

// Calls of the timer callbacks.
struct CallbackRecord
{
  HWND hwnd;
  UINT msg;
  UINT_PTR id;
  std::thread::id thread;
  // Taken at the moment of the call: above 0 means the callback ran inside a nested loop.
  int nestedDepth;
};
std::vector<CallbackRecord> g_callsA, g_callsB;

void TimerProcA(HWND h, UINT msg, UINT_PTR id, DWORD)
{
  g_callsA.push_back({h, msg, id, std::this_thread::get_id(), RunLoop::NestedDepth()});
}
void TimerProcB(HWND h, UINT msg, UINT_PTR id, DWORD)
{
  g_callsB.push_back({h, msg, id, std::this_thread::get_id(), RunLoop::NestedDepth()});
}

class SashTimers : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_mainThread = std::this_thread::get_id();
    SASH_Internal_PostMessage_Init();
    // Messages left in the queue by an earlier test would otherwise reach this test's windows.
    SASH_Internal_PMQ_ClearAllMessages(nullptr);
    const SASH_WindowHooks hooks = {HookTimerTarget, HookTimerTick, HookCanPostMessage, HookSendMessage};
    SASH_Internal_SetWindowHooks(&hooks);
    g_callsA.clear();
    g_callsB.clear();
    g_targetCalls = 0;
    g_targetCallsOffMain = 0;
    for (FakeWindow* w : {&w1, &w2, &top, &view}) g_windows.insert(w);
    top.content = &view;
    // Keeps a stuck test from hanging: every nested loop is stopped before the main one is told to
    // quit, and TearDown then reports the failure. At 120 s it lies well beyond RunUntil's own
    // limit of 60 s, so an unmet condition is reported there first.
    mGuard = RunLoop::AddTimer(120000, [this] {
      mTimedOut = true;
      while (RunLoop::StopNested(-1))
      {}
      RunLoop::Quit();
    });
  }
  void TearDown() override
  {
    // An id of -1 kills all timers of a window. This comes while the hooks and windows still
    // exist, since the windows are members of the fixture and end with it.
    for (FakeWindow* w : {&w1, &w2, &top, &view}) KillTimer(w->hwnd(), (UINT_PTR)-1);
    // Timers without a window are not covered by the loop above and have to be killed by their
    // ids.
    for (UINT_PTR id : mCallbackTimers) KillTimer(nullptr, id);
    SASH_Internal_PMQ_ClearAllMessages(nullptr);
    SASH_Internal_SetWindowHooks(nullptr);
    g_windows.clear();
    RunLoop::RemoveTimer(mGuard);
    EXPECT_FALSE(mTimedOut) << "the loop had to be ended by the guard";
  }

  // Runs the main loop until pred holds or 60 s have passed (only a fault takes that long).
  bool RunUntil(const std::function<bool()>& pred)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred() && std::chrono::steady_clock::now() < deadline) RunLoop::RunFor(2);
    // Asked once more, so a condition that came true in the last slice before the deadline still
    // counts.
    return pred();
  }
  UINT_PTR CallbackTimer(UINT ms, TIMERPROC proc)
  {
    // No window and an id of 0 ask for a new timer under an id chosen by SetTimer.
    const UINT_PTR id = SetTimer(nullptr, 0, ms, proc);
    if (id) mCallbackTimers.push_back(id);
    return id;
  }

  FakeWindow w1, w2, top, view;
  std::vector<UINT_PTR> mCallbackTimers;
  RunLoop::TimerId mGuard = 0;
  bool mTimedOut = false;
};

TEST_F(SashTimers, WindowTimerWithZeroIntervalSendsWmTimer)
{
  EXPECT_EQ(SetTimer(w1.hwnd(), 5, 0, nullptr), 5u);
  // Three ticks rather than one show that a zero interval repeats.
  EXPECT_TRUE(RunUntil([&] { return w1.Count(WM_TIMER, 5) >= 3; }));
  for (const TimerMsg& m : w1.got) EXPECT_EQ(m.thread, g_mainThread);
  EXPECT_TRUE(KillTimer(w1.hwnd(), 5));
  EXPECT_FALSE(KillTimer(w1.hwnd(), 5));
  const size_t seen = w1.got.size();
  RunLoop::RunFor(20);
  EXPECT_EQ(w1.got.size(), seen);
}

TEST_F(SashTimers, SettingTheSameTimerAgainReplacesIt)
{
  EXPECT_EQ(SetTimer(w1.hwnd(), 7, 1, TimerProcA), 7u);
  EXPECT_EQ(SetTimer(w1.hwnd(), 7, 1, TimerProcB), 7u);
  // Both timers were set before the loop turned, so a single call of TimerProcA would mean the
  // first one had survived.
  EXPECT_TRUE(RunUntil([] { return g_callsB.size() >= 3; }));
  EXPECT_TRUE(g_callsA.empty());
  EXPECT_EQ(g_callsB[0].hwnd, w1.hwnd());
  EXPECT_EQ(g_callsB[0].msg, (UINT)WM_TIMER);
  EXPECT_EQ(g_callsB[0].id, 7u);
  EXPECT_TRUE(KillTimer(w1.hwnd(), 7));
  EXPECT_FALSE(KillTimer(w1.hwnd(), 7));  // there was only one
}

TEST_F(SashTimers, WindowlessCallbackTimerGetsItsOwnId)
{
  // The interval is long and the loop does not run before the kill, so this timer has no chance to
  // tick.
  const UINT_PTR id = SetTimer(nullptr, 0, 100, TimerProcA);
  EXPECT_NE(id, 0u);
  const UINT_PTR other = SetTimer(nullptr, 0, 100, TimerProcB);
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, id);
  EXPECT_TRUE(KillTimer(nullptr, id));
  EXPECT_FALSE(KillTimer(nullptr, id));
  // Setting again by its id replaces the timer and keeps the id.
  EXPECT_EQ(SetTimer(nullptr, other, 1, TimerProcA), other);
  EXPECT_TRUE(RunUntil([] { return !g_callsA.empty(); }));
  EXPECT_EQ(g_callsA[0].hwnd, nullptr);
  EXPECT_EQ(g_callsA[0].id, other);
  EXPECT_TRUE(KillTimer(nullptr, other));
}

TEST_F(SashTimers, RequestsThatCannotMakeATimer)
{
  FakeWindow stranger;  // not a layer window: takes no ticks
  // With a window the id must not be 0, which is also the result that reports failure.
  EXPECT_EQ(SetTimer(w1.hwnd(), 0, 100, TimerProcA), 0u);
  EXPECT_EQ(SetTimer(nullptr, 0, 100, nullptr), 0u);
  // The stranger is not in g_windows, so HookTimerTarget answers null and no timer can be made.
  EXPECT_EQ(SetTimer(stranger.hwnd(), 1, 100, nullptr), 0u);
  EXPECT_FALSE(KillTimer(nullptr, 0));
  // Without a window, -1 does not mean all timers: nothing is killed.
  EXPECT_FALSE(KillTimer(nullptr, (UINT_PTR)-1));
  EXPECT_FALSE(KillTimer(w1.hwnd(), 99));
  SASH_Internal_SetWindowHooks(nullptr);  // no window code at all
  EXPECT_EQ(SetTimer(w1.hwnd(), 1, 100, nullptr), 0u);
}

TEST_F(SashTimers, TopLevelWindowTimerTicksOnItsContent)
{
  EXPECT_EQ(SetTimer(top.hwnd(), 3, 1, nullptr), 3u);
  EXPECT_TRUE(RunUntil([&] { return view.Count(WM_TIMER, 3) >= 2; }));
  // Ticks go to the content, yet the timer still belongs to the handle it was set with, so the
  // kill below names top.
  EXPECT_TRUE(top.got.empty());
  EXPECT_TRUE(KillTimer(top.hwnd(), 3));
}

TEST_F(SashTimers, KillAllTimersOfOneWindow)
{
  SetTimer(w1.hwnd(), 1, 1000, nullptr);
  SetTimer(w1.hwnd(), 2, 1000, TimerProcA);
  SetTimer(w2.hwnd(), 1, 1000, nullptr);
  // Takes the plain timer and the callback timer alike. The timer of w2 with the same id 1 stays,
  // because a timer is identified by window and id together.
  EXPECT_TRUE(KillTimer(w1.hwnd(), (UINT_PTR)-1));
  EXPECT_FALSE(KillTimer(w1.hwnd(), (UINT_PTR)-1));
  EXPECT_FALSE(KillTimer(w1.hwnd(), 1));
  EXPECT_TRUE(KillTimer(w2.hwnd(), 1));
}

TEST_F(SashTimers, TimersFireInsideANestedLoop)
{
  CallbackTimer(1, TimerProcA);
  const auto nestedCalls = [] {
    int n = 0;
    for (const CallbackRecord& c : g_callsA) n += c.nestedDepth > 0;
    return n;
  };
  // The stopper counts only calls made at a nested depth above 0, so ticks outside the nested loop
  // cannot end it early.
  RunLoop::TimerId stopper = RunLoop::AddTimer(1, [&] {
    if (nestedCalls() >= 3) RunLoop::StopNested();
  });
  RunLoop::RunNested();  // a modal loop; the guard ends it should the timer never fire
  RunLoop::RemoveTimer(stopper);
  EXPECT_GE(nestedCalls(), 3);
}

TEST_F(SashTimers, OnlyTheGivenWindowsTimersFireDuringRunRunLoopEx)
{
  SetTimer(w1.hwnd(), 1, 1, nullptr);
  SetTimer(w2.hwnd(), 1, 1, nullptr);
  CallbackTimer(1, TimerProcA);
  SASH_RunRunLoopEx(50, w1.hwnd());
  EXPECT_GT(w1.Count(WM_TIMER, 1), 0);
  EXPECT_EQ(w2.Count(WM_TIMER, 1), 0);
  EXPECT_TRUE(g_callsA.empty());
  EXPECT_EQ(g_sash_only_timerhwnd, nullptr);
  // The other timers were held back, not killed: they tick again once the restriction is lifted.
  EXPECT_TRUE(RunUntil([&] { return w2.Count(WM_TIMER, 1) > 0 && !g_callsA.empty(); }));
}

TEST_F(SashTimers, TimerSetOnAWorkerThreadIsMadeOnTheMainThread)
{
  UINT_PTR got = 0;
  // The main thread is blocked in join, so SetTimer must return the id without waiting for the
  // main loop.
  std::thread([&] { got = SetTimer(w1.hwnd(), 9, 1, nullptr); }).join();
  EXPECT_EQ(got, 9u);
  EXPECT_EQ(g_targetCallsOffMain.load(), 0);
  EXPECT_TRUE(RunUntil([&] { return w1.Count(WM_TIMER, 9) >= 2; }));
  EXPECT_EQ(g_targetCallsOffMain.load(), 0);
  for (const TimerMsg& m : w1.got) EXPECT_EQ(m.thread, g_mainThread);

  // A kill from a worker thread takes effect with the next tick.
  BOOL killed = FALSE;
  std::thread([&] { killed = KillTimer(w1.hwnd(), 9); }).join();
  EXPECT_TRUE(killed);
  // Does the work of a tick by hand. The worker's KillTimer returned TRUE while its request was
  // still queued; afterwards there is nothing left to kill.
  SASH_MessageQueue_Flush();
  EXPECT_FALSE(KillTimer(w1.hwnd(), 9));
}

TEST_F(SashTimers, SetThenKillFromAWorkerBeforeTheTickMakesNoTimer)
{
  // Both requests are made while the main thread waits in join, so no tick can come between them.
  std::thread([&] {
    SetTimer(w1.hwnd(), 4, 1, nullptr);
    KillTimer(w1.hwnd(), 4);
  }).join();
  SASH_MessageQueue_Flush();
  // The two requests became one kill: no timer was made (making one asks the window code
  // for the window taking the ticks; the kill asks at most once).
  EXPECT_LE(g_targetCalls.load(), 1);
  RunLoop::RunFor(20);
  EXPECT_EQ(w1.Count(WM_TIMER, 4), 0);
  EXPECT_FALSE(KillTimer(w1.hwnd(), 4));
}

TEST_F(SashTimers, WindowlessTimerFromAWorkerIsMadeAndKilledAtOnce)
{
  UINT_PTR id = 0;
  std::thread([&] { id = SetTimer(nullptr, 0, 1, TimerProcA); }).join();
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(RunUntil([] { return !g_callsA.empty(); }));
  EXPECT_EQ(g_callsA[0].thread, g_mainThread);
  BOOL killed = FALSE;
  std::thread([&] { killed = KillTimer(nullptr, id); }).join();
  EXPECT_TRUE(killed);
  // No flush is needed first, unlike for a window's timer: the worker's kill has already taken
  // effect.
  EXPECT_FALSE(KillTimer(nullptr, id));
}

TEST_F(SashTimers, MessagePostedFromAWorkerIsDeliveredInOrderOnTheMainThread)
{
  std::thread([&] {
    // Each message carries its index in all three fields: for i = 3 they are 0x503, 3 and -3. A
    // lost, swapped or reordered message therefore shows.
    for (UINT i = 0; i < 10; ++i) EXPECT_TRUE(PostMessage(w1.hwnd(), 0x500 + i, i, -(LPARAM)i));
  }).join();
  // The 50 ms tick on the running loop delivers them.
  EXPECT_TRUE(RunUntil([&] { return w1.got.size() >= 10; }));
  ASSERT_EQ(w1.got.size(), 10u);
  for (UINT i = 0; i < 10; ++i)
  {
    EXPECT_EQ(w1.got[i].msg, 0x500 + i);
    EXPECT_EQ(w1.got[i].wParam, i);
    EXPECT_EQ(w1.got[i].lParam, -(LPARAM)i);
    EXPECT_EQ(w1.got[i].thread, g_mainThread);
  }
}

TEST_F(SashTimers, MessagePostedDuringAFlushWaitsForTheNextTick)
{
  w1.onMessage = [](FakeWindow* w, const TimerMsg& m) {
    if (m.msg == 0x401) PostMessage(w->hwnd(), 0x402, 0, 0);
  };
  ASSERT_TRUE(PostMessage(w1.hwnd(), 0x401, 0, 0));
  SASH_MessageQueue_Flush();
  // Only 0x401 arrives in the first flush. If a flush also took what its handlers post, a handler
  // that posts each time would keep it going forever.
  ASSERT_EQ(w1.got.size(), 1u);
  EXPECT_EQ(w1.got[0].msg, 0x401u);
  SASH_MessageQueue_Flush();
  ASSERT_EQ(w1.got.size(), 2u);
  EXPECT_EQ(w1.got[1].msg, 0x402u);
}

TEST_F(SashTimers, QueueHoldsAtMost1024NewRecords)
{
  // Records are recycled and never freed, so earlier tests may have left spare ones: the
  // bound applies once no free record is left.
  int n = 0;
  while (n < 100000 && PostMessage(w1.hwnd(), 0x600, (WPARAM)n, 0)) ++n;
  // The count may exceed 1024 by the number of spare records. Staying below 100000 shows that the
  // loop ended on a refused post, not on its own limit.
  EXPECT_GE(n, 1024);
  EXPECT_LT(n, 100000);
  EXPECT_FALSE(PostMessage(w1.hwnd(), 0x600, 0, 0));
  // Dropping them frees every record: exactly as many fit again.
  SASH_MessageQueue_Clear(w1.hwnd());
  for (int i = 0; i < n; ++i) ASSERT_TRUE(PostMessage(w2.hwnd(), 0x601, (WPARAM)i, 0));
  EXPECT_FALSE(PostMessage(w2.hwnd(), 0x601, 0, 0));
  SASH_MessageQueue_Flush();
  ASSERT_EQ(w2.got.size(), (size_t)n);
  EXPECT_EQ(w2.got.back().wParam, (WPARAM)(n - 1));
  EXPECT_TRUE(w1.got.empty());
}

TEST_F(SashTimers, ClearingDropsOneWindowsMessagesOrAll)
{
  PostMessage(w1.hwnd(), 1, 0, 0);
  PostMessage(w2.hwnd(), 2, 0, 0);
  PostMessage(w1.hwnd(), 3, 0, 0);
  PostMessage(w2.hwnd(), 4, 0, 0);
  // Takes out 1 and 3, leaving 2 and 4; the next post has to be linked behind 4.
  SASH_MessageQueue_Clear(w1.hwnd());
  PostMessage(w1.hwnd(), 5, 0, 0);  // the queue's end is still right after a clear
  SASH_MessageQueue_Flush();
  ASSERT_EQ(w2.got.size(), 2u);
  EXPECT_EQ(w2.got[0].msg, 2u);
  EXPECT_EQ(w2.got[1].msg, 4u);
  ASSERT_EQ(w1.got.size(), 1u);
  EXPECT_EQ(w1.got[0].msg, 5u);

  PostMessage(w1.hwnd(), 6, 0, 0);
  PostMessage(w2.hwnd(), 7, 0, 0);
  SASH_Internal_PMQ_ClearAllMessages(nullptr);
  SASH_MessageQueue_Flush();
  EXPECT_EQ(w1.got.size(), 1u);
  EXPECT_EQ(w2.got.size(), 2u);
}

TEST_F(SashTimers, MessagesForAWindowBeingDestroyedAreDropped)
{
  FakeWindow stranger;
  EXPECT_FALSE(PostMessage(nullptr, 1, 0, 0));
  EXPECT_FALSE(SASH_Internal_PostMessage(nullptr, 1, 0, 0));
  w1.destroying = true;
  // Accepted although the window is being destroyed: whether a window can take a message is
  // decided at delivery, while a null handle is refused at once.
  EXPECT_TRUE(PostMessage(w1.hwnd(), 1, 0, 0));
  EXPECT_TRUE(PostMessage(stranger.hwnd(), 1, 0, 0));
  SASH_MessageQueue_Flush();
  w1.destroying = false;
  // The window accepts messages again, so a record that had only been put off would arrive now.
  SASH_MessageQueue_Flush();
  EXPECT_TRUE(w1.got.empty());
  EXPECT_TRUE(stranger.got.empty());
}

}  // namespace
