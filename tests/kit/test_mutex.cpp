// KIT_Mutex and KIT_MutexLock: recursion and mutual exclusion. A broken lock hangs rather
// than fails, so the locking runs on threads of their own with a bounded wait.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KIT/KIT_Mutex.h"

namespace {

using namespace std::chrono_literals;

// Runs body on a thread of its own; false when it has not returned within the limit. The
// thread is then left behind, so body holds what it uses by shared ownership.
bool ReturnsWithin(std::function<void()> body, std::chrono::milliseconds limit)
{
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> returned = done->get_future();
  std::thread([done, body = std::move(body)] {
    body();
    done->set_value();
  }).detach();
  return returned.wait_for(limit) == std::future_status::ready;
}

TEST(Mutex, HolderCanLockAgain)
{
  auto m = std::make_shared<KIT_Mutex>();
  auto depth = std::make_shared<std::atomic<int>>(0);
  const bool returned = ReturnsWithin(
    [m, depth] {
      KIT_MutexLock outer(m.get());
      ++*depth;
      KIT_MutexLock inner(m.get());  // would deadlock on a non-recursive mutex
      ++*depth;
      m->Enter();
      ++*depth;
      m->Leave();
    },
    10s);
  ASSERT_TRUE(returned) << "the holder's lock again never returned, at depth " << depth->load();
  EXPECT_EQ(depth->load(), 3);
  // Fully released: another thread can take it.
  EXPECT_TRUE(ReturnsWithin([m] { KIT_MutexLock l(m.get()); }, 10s)) << "the mutex was left locked";
}

TEST(Mutex, NullLockDoesNothing)
{
  auto m = std::make_shared<KIT_Mutex>();
  auto held = std::make_unique<KIT_MutexLock>(m.get());
  {
    KIT_MutexLock none(nullptr);  // takes nothing, and gives nothing back
  }
  // m is still held here: another thread waits for it until it is let go.
  auto taken = std::make_shared<std::promise<void>>();
  std::future<void> tookIt = taken->get_future();
  std::thread other([m, taken] {
    KIT_MutexLock l(m.get());
    taken->set_value();
  });
  EXPECT_EQ(tookIt.wait_for(100ms), std::future_status::timeout) << "the null guard let go of a held mutex";
  held.reset();
  const bool took = tookIt.wait_for(10s) == std::future_status::ready;
  EXPECT_TRUE(took) << "the mutex was not let go";
  took ? other.join() : other.detach();
  // Nor does a null guard wait for anything, on any thread.
  EXPECT_TRUE(ReturnsWithin([] { KIT_MutexLock none(nullptr); }, 10s));
}

// Counters updated only under the (nested) lock end up exact.
TEST(Mutex, ExcludesOtherThreads)
{
  KIT_Mutex m;
  long counter = 0;
  const int threads = 4, rounds = 20000;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int i = 0; i < rounds; ++i)
      {
        KIT_MutexLock a(&m);
        KIT_MutexLock b(&m);
        const long v = counter;
        counter = v + 1;
      }
    });
  for (auto& th : pool) th.join();
  EXPECT_EQ(counter, (long)threads * rounds);
}

}  // namespace
