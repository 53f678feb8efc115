// Threads, events, socket events, descriptors and the wait functions.
#include "KIT/sash/sash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// A thread function that runs until its gate opens, then returns 1234.
struct Gate
{
  std::atomic<bool> open{false};
  // Stays 0 until the thread has started, so a test can wait for a nonzero value to know that it
  // runs.
  std::atomic<DWORD> threadId{0};
};

// Publishes its id before it waits for the gate, so the id can be read while the thread is still
// held. The Gate has to outlive the thread.
unsigned int GatedThread(void* p)
{
  Gate* g = static_cast<Gate*>(p);
  g->threadId = GetCurrentThreadId();
  while (!g->open) Sleep(1);
  return 1234;
}

TEST(SashThread, RunsItsFunctionAndIsWaitedFor)
{
  Gate gate;
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, GatedThread, &gate, 0, &id);
  ASSERT_NE(h, nullptr);
  // The gate is still closed, so both waits must time out: the first merely polls, the second
  // really sleeps.
  EXPECT_EQ(WaitForSingleObject(h, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(h, 20), (DWORD)WAIT_TIMEOUT);
  // A running thread takes a priority (clamped to what its policy allows).
  EXPECT_TRUE(SetThreadPriority(h, 0));
  gate.open = true;
  // The bound turns a thread that never ends into a failed check instead of a hang.
  EXPECT_EQ(WaitForSingleObject(h, 10000), (DWORD)WAIT_OBJECT_0);
  // A finished thread stays signalled, so a second wait succeeds as well.
  EXPECT_EQ(WaitForSingleObject(h, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(gate.threadId.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  // The return value lives in the thread's record, so it has to be read before CloseHandle gives
  // up this test's reference.
  EXPECT_EQ(static_cast<SASH_ThreadHandle*>(h)->retv.load(), 1234u);
  // A thread whose function has returned takes no priority.
  EXPECT_FALSE(SetThreadPriority(h, 0));
  EXPECT_TRUE(CloseHandle(h));
}

TEST(SashThread, HandleClosedBeforeTheThreadEndsStaysValidForTheThread)
{
  static Gate gate;  // outlives the test: the thread may still be finishing
  HANDLE h = CreateThread(nullptr, 0, GatedThread, &gate, 0, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(CloseHandle(h));  // the thread's own reference keeps the record
  while (!gate.threadId) Sleep(1);
  gate.open = true;  // the thread drops the last reference and frees it
}

TEST(SashThread, DetachedThreadRuns)
{
  // Static because nothing joins this thread, which could otherwise write to a dead stack
  // variable. The reset on the next line lets the test run more than once in a process.
  static std::atomic<int> ran{0};
  ran = 0;
  CreateThreadNS(
    nullptr, 0,
    [](void* p) -> unsigned int {
      static_cast<std::atomic<int>*>(p)->store(7);
      return 0;
    },
    &ran, 0, nullptr);
  // Polls for at least 10 seconds at most, since there is no handle to wait on.
  for (int i = 0; i < 10000 && ran == 0; ++i) Sleep(1);
  EXPECT_EQ(ran.load(), 7);
}

// Both kinds of event behave alike towards SetEvent, ResetEvent and the waits.
using EventMaker = HANDLE (*)(void*, BOOL, BOOL, const char*);

// One row of the parameter list: the function that makes the event and the name that ends the
// test's name.
struct EventKind
{
  const char* name;
  EventMaker make;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const EventKind& k, std::ostream* os) { *os << k.name; }

// Each TEST_P below runs once per kind of event, so an expectation here has to hold for both.
class SashEvent : public ::testing::TestWithParam<EventKind>
{
protected:
  HANDLE Make(bool manual, bool initial) { return GetParam().make(nullptr, manual, initial, nullptr); }
};

TEST_P(SashEvent, AutoResetIsConsumedByOneWait)
{
  HANDLE e = Make(false, true);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(e));
  EXPECT_TRUE(SetEvent(e));  // setting twice still wakes once
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 10), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(e));
}

TEST_P(SashEvent, ManualResetStaysSetUntilReset)
{
  HANDLE e = Make(true, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
  // Waiting without a limit cannot hang here, because the first wait did not clear the event.
  EXPECT_EQ(WaitForSingleObject(e, INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 10), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(e));
}

TEST_P(SashEvent, SetFromAnotherThreadEndsAWait)
{
  // Covers a wait with a limit and one without.
  for (DWORD timeout : {(DWORD)10000, INFINITE})
  {
    HANDLE e = Make(false, false);
    ASSERT_NE(e, nullptr);
    // The sleep normally lets the main thread block first. If the set comes earlier, the event
    // stays set and the wait still succeeds.
    std::thread setter([e] {
      Sleep(20);
      SetEvent(e);
    });
    EXPECT_EQ(WaitForSingleObject(e, timeout), (DWORD)WAIT_OBJECT_0);
    // Joined before the handle is closed, so that SetEvent cannot run on a closed event.
    setter.join();
    EXPECT_TRUE(CloseHandle(e));
  }
}

TEST_P(SashEvent, OneSetOfAnAutoResetEventWakesExactlyOneOfTwoWaiters)
{
  HANDLE e = Make(false, false);
  ASSERT_NE(e, nullptr);
  std::atomic<int> woken{0}, timedOut{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
  {
    waiters.emplace_back([&] {
      // Much longer than the sleeps below, so the second waiter does not time out before the
      // second set.
      const DWORD r = WaitForSingleObject(e, 30000);
      if (r == WAIT_OBJECT_0) woken++;
      if (r == WAIT_TIMEOUT) timedOut++;
    });
  }
  // Gives both waiters time to block; a late one would still leave a single set with a single
  // taker.
  Sleep(50);
  SetEvent(e);
  for (int ms = 0; woken.load() == 0 && ms < 30000; ms += 5) Sleep(5);
  // The other waiter stays asleep until the next set.
  Sleep(200);
  EXPECT_EQ(woken.load(), 1);
  SetEvent(e);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_EQ(timedOut.load(), 0);
  EXPECT_TRUE(CloseHandle(e));
}

TEST_P(SashEvent, ASetManualResetEventWakesEveryWaiter)
{
  HANDLE e = Make(true, false);
  ASSERT_NE(e, nullptr);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
  {
    waiters.emplace_back([&] {
      if (WaitForSingleObject(e, 10000) == WAIT_OBJECT_0) woken++;
    });
  }
  // A waiter that arrives after the set passes too, since nothing resets the event.
  Sleep(20);
  SetEvent(e);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 3);
  EXPECT_TRUE(CloseHandle(e));
}

// The last argument names the instances, as in
// Kinds/SashEvent.ManualResetStaysSetUntilReset/Socket.
INSTANTIATE_TEST_SUITE_P(Kinds, SashEvent,
                         ::testing::Values(EventKind{"Condition", CreateEvent},
                                           EventKind{"Socket", CreateEventAsSocket}),
                         [](const ::testing::TestParamInfo<EventKind>& i) { return std::string(i.param.name); });

TEST(SashSocketEvent, WaitForAnyGivesTheFirstSignalledIndex)
{
  HANDLE a = CreateEventAsSocket(nullptr, false, false, nullptr);
  HANDLE b = CreateEventAsSocket(nullptr, true, false, nullptr);
  HANDLE c = CreateEventAsSocket(nullptr, false, false, nullptr);
  HANDLE cond = CreateEvent(nullptr, true, true, nullptr);  // not a socket: never takes part
  // Results are positions in this list, and the skipped event at 0 still counts: a is 1, b is 2
  // and c is 3.
  HANDLE list[] = {cond, a, b, c};
  EXPECT_EQ(WaitForAnySocketObject(4, list, 10), (DWORD)WAIT_TIMEOUT);
  // c is set before b, yet b is reported first: position decides, not the order of the sets.
  SetEvent(c);
  SetEvent(b);
  EXPECT_EQ(WaitForAnySocketObject(4, list, 1000), 2u);  // b, which is manual: stays set
  EXPECT_EQ(WaitForAnySocketObject(4, list, 1000), 2u);
  ResetEvent(b);
  EXPECT_EQ(WaitForAnySocketObject(4, list, 1000), 3u);  // c, consumed by the wait
  EXPECT_EQ(WaitForAnySocketObject(4, list, 10), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForAnySocketObject(0, list, 10), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForAnySocketObject(1, list, 10), (DWORD)WAIT_TIMEOUT);  // no participant
  for (HANDLE h : list) EXPECT_TRUE(CloseHandle(h));
}

TEST(SashSocketEvent, WaitForAnyWatchesMoreThan128)
{
  std::vector<HANDLE> events;
  for (int i = 0; i < 200; ++i) events.push_back(CreateEventAsSocket(nullptr, false, false, nullptr));
  ASSERT_EQ(events.back() != nullptr, true);
  SetEvent(events[150]);
  EXPECT_EQ(WaitForAnySocketObject((int)events.size(), events.data(), 1000), 150u);
  for (HANDLE h : events) CloseHandle(h);
}

TEST(SashDescriptorHandle, IsWaitedOnButNotFreedByCloseHandle)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Built on the stack by hand, so CloseHandle must refuse it rather than free it; the pipe ends
  // are closed at the end of the test.
  SASH_DescriptorHandle d;
  d.hdr.type = SASH_HANDLE_TYPE_FD;
  d.hdr.refcnt = 1;
  d.fd = fds[0];
  EXPECT_EQ(WaitForSingleObject(&d, 0), (DWORD)WAIT_TIMEOUT);
  // One unread byte keeps the read end readable, and the waits do not read it, so each of them
  // succeeds.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(WaitForSingleObject(&d, 1000), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(&d, 0), (DWORD)WAIT_OBJECT_0);  // not consumed
  HANDLE list[] = {&d};
  EXPECT_EQ(WaitForAnySocketObject(1, list, 0), 0u);
  EXPECT_FALSE(CloseHandle(&d));
  d.fd = -1;
  EXPECT_EQ(WaitForSingleObject(&d, 0), (DWORD)WAIT_FAILED);
  close(fds[0]);
  close(fds[1]);
}

TEST(SashHandle, BadHandlesAreRefused)
{
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), (DWORD)WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(nullptr));
  SASH_HandleHeader bogus;
  // A type that the calls below do not accept. The header lies on the stack, so freeing it would
  // corrupt memory.
  bogus.type = 0x2000000;
  bogus.refcnt = 1;
  EXPECT_FALSE(CloseHandle(&bogus));
  EXPECT_EQ(WaitForSingleObject(&bogus, 0), (DWORD)WAIT_FAILED);
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_FALSE(ResetEvent(&bogus));
  EXPECT_FALSE(SetThreadPriority(nullptr, 0));
  HANDLE e = CreateEvent(nullptr, false, false, nullptr);
  // A valid handle of the wrong kind is refused just like a null one.
  EXPECT_FALSE(SetThreadPriority(e, 0));
  CloseHandle(e);
}

}  // namespace
