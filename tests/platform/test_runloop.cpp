// The run loop on the default event context: timers, posted calls, main and nested loops.
#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include "common/busy_main_loop.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::RunLoop;

namespace {

// Guards every test against hanging: when the behaviour under test never ends the loop,
// this ends it (and the test then fails on its own expectations).
class RunLoopTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mGuard = RunLoop::AddTimer(10000, [this] {
      mTimedOut = true;
      while (RunLoop::StopNested(-1))
      {}
      RunLoop::Quit();
    });
  }
  void TearDown() override
  {
    RunLoop::RemoveTimer(mGuard);
    for (RunLoop::TimerId id : mTimers) RunLoop::RemoveTimer(id);
    EXPECT_FALSE(mTimedOut) << "the loop had to be ended by the guard";
    EXPECT_EQ(RunLoop::NestedDepth(), 0);
  }
  RunLoop::TimerId Add(unsigned ms, RunLoop::Callback cb, int first = -1,
                       RunLoop::Priority priority = RunLoop::Priority::kDefault)
  {
    RunLoop::TimerId id = RunLoop::AddTimer(ms, std::move(cb), first, priority);
    mTimers.push_back(id);
    return id;
  }

  RunLoop::TimerId mGuard = 0;
  bool mTimedOut = false;
  std::vector<RunLoop::TimerId> mTimers;
};

TEST_F(RunLoopTest, RepeatingTimerFiresOnMainLoopUntilQuit)
{
  int count = 0;
  Add(2, [&] {
    if (++count == 3) RunLoop::Quit();
  });
  EXPECT_FALSE(RunLoop::IsRunning());
  RunLoop::Run();
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(RunLoop::IsRunning());
}

TEST_F(RunLoopTest, TimersAndPostsKeepFiringInsideNestedLoops)
{
  int outerTicks = 0;
  int innerTicks = 0;
  int nestedResult = 0;
  int postedInside = 0;
  RunLoop::Post([&] {
    // A modal loop started from a posted call; a timer made before it keeps running.
    RunLoop::Post([&] { ++postedInside; });
    Add(1, [&] {
      if (++innerTicks == 5) RunLoop::StopNested(42);
    });
    nestedResult = RunLoop::RunNested();
    RunLoop::Quit();
  });
  Add(1, [&] { ++outerTicks; });
  RunLoop::Run();
  EXPECT_EQ(nestedResult, 42);
  EXPECT_EQ(innerTicks, 5);
  EXPECT_GE(outerTicks, 1);
  EXPECT_EQ(postedInside, 1);
}

TEST_F(RunLoopTest, TimerIsNotReenteredWhileItsCallbackRunsANestedLoop)
{
  int entries = 0;
  int depthSeen = 0;
  int otherTicks = 0;
  RunLoop::TimerId self = 0;
  self = Add(1, [&] {
    ++entries;
    if (entries > 1) return;
    Add(1, [&] {
      if (++otherTicks == 10) RunLoop::StopNested(1);
    });
    depthSeen = 1 + RunLoop::NestedDepth();
    RunLoop::RunNested();
    RunLoop::RemoveTimer(self);
    RunLoop::Quit();
  });
  RunLoop::Run();
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(depthSeen, 1);
  EXPECT_EQ(otherTicks, 10);
}

TEST_F(RunLoopTest, StoppingANestedLoopIsIdempotent)
{
  std::vector<bool> stops;
  int outerResult = -100;
  int innerResult = -100;
  int depthAfterInner = -1;
  RunLoop::Post([&] {
    RunLoop::Post([&] {
      RunLoop::Post([&] {
        EXPECT_EQ(RunLoop::NestedDepth(), 2);
        stops.push_back(RunLoop::StopNested(5));
        stops.push_back(RunLoop::StopNested(6));  // same loop, already stopping
      });
      innerResult = RunLoop::RunNested();
      depthAfterInner = RunLoop::NestedDepth();
      // The outer loop is still running; the next posted call stops it.
      RunLoop::Post([&] { stops.push_back(RunLoop::StopNested(7)); });
    });
    outerResult = RunLoop::RunNested();
    RunLoop::Quit();
  });
  RunLoop::Run();
  EXPECT_EQ(innerResult, 5);
  EXPECT_EQ(outerResult, 7);
  EXPECT_EQ(depthAfterInner, 1);
  EXPECT_EQ(stops, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(RunLoop::StopNested(0)) << "no nested loop runs";
}

TEST_F(RunLoopTest, QuitDuringANestedLoopReturnsAfterIt)
{
  std::vector<int> order;
  RunLoop::Post([&] {
    RunLoop::Post([&] {
      RunLoop::Quit();
      RunLoop::Quit();  // repeated: nothing more
      order.push_back(1);
      RunLoop::Post([&] {
        order.push_back(2);
        RunLoop::StopNested();
      });
    });
    RunLoop::RunNested();
    order.push_back(3);
  });
  RunLoop::Run();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, FirstFiringCanComeBeforeTheInterval)
{
  int fired = 0;
  Add(
    60000,
    [&] {
      ++fired;
      RunLoop::Quit();
    },
    0);
  RunLoop::Run();
  EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, FirstDelayThenRepeatsAtInterval)
{
  int fired = 0;
  Add(
    1,
    [&] {
      if (++fired == 4) RunLoop::Quit();
    },
    3);
  RunLoop::Run();
  EXPECT_EQ(fired, 4);
}

// How often the calling thread has blocked (each wake of the loop is one).
long VoluntarySwitches()
{
  std::ifstream in("/proc/thread-self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// Timers due together wake the loop once: a 20 ms tick, a timer on a multiple of it and a
// longer one that is not fire in the tick's wakes, the long one never early.
TEST_F(RunLoopTest, TimersDueTogetherShareTheLoopsWakes)
{
  using Clock = std::chrono::steady_clock;
  int ticks = 0, multiple = 0;
  std::vector<Clock::time_point> longFirings;
  const Clock::time_point start = Clock::now();
  Add(20, [&] {
    if (++ticks == 50) RunLoop::Quit();
  });
  Add(120, [&] { ++multiple; });
  Add(250, [&] { longFirings.push_back(Clock::now()); });
  const long before = VoluntarySwitches();
  ASSERT_GE(before, 0);
  RunLoop::Run();
  const long wakes = VoluntarySwitches() - before;
  EXPECT_LE(wakes, ticks + 3) << multiple << " and " << longFirings.size() << " firings of the others";
  EXPECT_GE(multiple, 4);
  ASSERT_GE(longFirings.size(), 2u);
  // Each firing is due an interval after the last one's due time, so the k-th is never
  // before k intervals (one late firing may still be followed by a shorter gap).
  for (size_t k = 0; k < longFirings.size(); ++k)
    EXPECT_GE(longFirings[k] - start, std::chrono::milliseconds(250 * (k + 1))) << "firing " << k;
}

// A drawing timer runs once no other work is ready: while posted calls keep the loop busy
// (as input events do), a due drawing timer waits, though a default timer beside them fires;
// then it runs. Its first firing (a delay of its own) and its repeats both wait so.
TEST_F(RunLoopTest, ADrawingTimerWaitsWhileOtherWorkIsReady)
{
  using std::chrono::milliseconds;
  auto busy = std::make_unique<qmtest::BusyMainLoop>(milliseconds(200));
  int drawn = 0, drawnWhileBusy = 0, defaultWhileBusy = 0;
  Add(1, [&] { defaultWhileBusy += busy->Running(); });
  Add(
    1,
    [&] {
      drawnWhileBusy += busy->Running();
      if (++drawn < 2)
        busy = std::make_unique<qmtest::BusyMainLoop>(milliseconds(200));
      else
        RunLoop::Quit();
    },
    0, RunLoop::Priority::kDrawing);
  RunLoop::Run();
  EXPECT_EQ(drawnWhileBusy, 0) << drawn << " firings";
  EXPECT_GT(defaultWhileBusy, 0);
}

TEST_F(RunLoopTest, TimerRemovingItselfStopsAndReleasesItsCallback)
{
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  int fired = 0;
  RunLoop::TimerId id = 0;
  id = RunLoop::AddTimer(1, [&fired, &id, token] {
    ++fired;
    EXPECT_TRUE(RunLoop::RemoveTimer(id));
    EXPECT_FALSE(RunLoop::HasTimer(id));
  });
  token.reset();
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(RunLoop::HasTimer(id));
  RunLoop::RunFor(30);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(watch.expired()) << "the callback and its captures are destroyed";
  EXPECT_FALSE(RunLoop::RemoveTimer(id)) << "already removed";
}

TEST_F(RunLoopTest, RemovingBeforeTheFirstFiringAlsoStopsADelayedTimer)
{
  int fired = 0;
  RunLoop::TimerId id = RunLoop::AddTimer(
    1, [&] { ++fired; }, 2);
  EXPECT_TRUE(RunLoop::RemoveTimer(id));
  RunLoop::RunFor(20);
  EXPECT_EQ(fired, 0);
}

TEST_F(RunLoopTest, InvalidRequestsAreRefused)
{
  EXPECT_EQ(RunLoop::AddTimer(10, RunLoop::Callback()), 0u);
  EXPECT_FALSE(RunLoop::Post(RunLoop::Callback()));
  EXPECT_FALSE(RunLoop::RemoveTimer(0));
  EXPECT_FALSE(RunLoop::RemoveTimer(~0ul));
  EXPECT_FALSE(RunLoop::HasTimer(0));
}

TEST_F(RunLoopTest, PostsFromOtherThreadsRunOnTheLoopThreadInOrder)
{
  const std::thread::id mainId = std::this_thread::get_id();
  std::vector<int> seen;
  bool allOnMain = true;
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i)
    {
      RunLoop::Post([&, i] {
        allOnMain = allOnMain && std::this_thread::get_id() == mainId;
        seen.push_back(i);
        if (i == 19) RunLoop::Quit();
      });
    }
  });
  RunLoop::Run();
  worker.join();
  ASSERT_EQ(seen.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_TRUE(allOnMain);
}

TEST_F(RunLoopTest, TimerRemovedFromAnotherThreadStopsFiring)
{
  std::atomic<int> fired{0};
  RunLoop::TimerId id = Add(1, [&] { ++fired; });
  // Let it fire, then remove it from a worker while the loop runs.
  Add(1, [&] {
    if (fired.load() >= 3 && RunLoop::HasTimer(id))
    {
      std::thread([id] { RunLoop::RemoveTimer(id); }).join();
      RunLoop::Post([] { RunLoop::Quit(); });
    }
  });
  RunLoop::Run();
  int after = fired.load();
  RunLoop::RunFor(20);
  EXPECT_EQ(fired.load(), after);
  EXPECT_FALSE(RunLoop::HasTimer(id));
}

TEST_F(RunLoopTest, RunPendingHandlesWhatIsReadyWithoutWaiting)
{
  int ran = 0;
  RunLoop::Post([&] { ++ran; });
  RunLoop::Post([&] { ++ran; });
  EXPECT_GE(RunLoop::RunPending(), 1);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(RunLoop::RunPending(), 0) << "nothing left to do";
}

TEST_F(RunLoopTest, RunForReturnsInsideATimerCallback)
{
  int inner = 0;
  int outer = 0;
  Add(1, [&] {
    if (++outer > 1) return;
    RunLoop::RunFor(10);
    RunLoop::Quit();
  });
  Add(1, [&] { ++inner; });
  RunLoop::Run();
  EXPECT_EQ(outer, 1);
  EXPECT_GE(inner, 1);
}

}  // namespace
