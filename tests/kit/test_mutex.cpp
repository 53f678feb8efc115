// KIT_Mutex and KIT_MutexLock: recursion and mutual exclusion.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KIT/KIT_Mutex.h"

namespace {

TEST(Mutex, HolderCanLockAgain)
{
  KIT_Mutex m;
  int depth = 0;
  {
    KIT_MutexLock outer(&m);
    ++depth;
    {
      KIT_MutexLock inner(&m);  // would deadlock on a non-recursive mutex
      ++depth;
      m.Enter();
      ++depth;
      m.Leave();
    }
  }
  EXPECT_EQ(depth, 3);
  // Fully released: another thread can take it.
  bool taken = false;
  std::thread t([&] {
    KIT_MutexLock l(&m);
    taken = true;
  });
  t.join();
  EXPECT_TRUE(taken);
}

TEST(Mutex, NullLockDoesNothing)
{
  KIT_MutexLock l(nullptr);
  SUCCEED();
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
