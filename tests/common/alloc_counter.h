// Counts the allocations of the calling thread while a counter is alive: the tests' check
// that code on the audio thread never reaches the allocator. Under a sanitizer, which owns
// malloc, it counts through the sanitizer's allocation hooks; otherwise it replaces malloc,
// calloc and realloc (weakly) and forwards to the C library. Link qm_test_common to use it.
#pragma once

namespace qmtest {

class AllocationCounter
{
public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // Stops counting; the allocations since construction.
  long Stop();

  // True when the hook sees this thread's allocations in this build (another replacement
  // of malloc in the same program would win over ours).
  static bool Works();
};

}  // namespace qmtest

#define QM_REQUIRE_ALLOCATION_HOOK()                                                                                   \
  if (!qmtest::AllocationCounter::Works()) GTEST_SKIP() << "allocation hook not active in this build"
