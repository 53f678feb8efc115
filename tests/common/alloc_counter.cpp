// The allocation hook behind qmtest::AllocationCounter.
#include "alloc_counter.h"
#include "sanitizer.h"

#include <cstddef>
#include <cstdlib>

namespace {

// Both are per thread, so allocations on other threads leave the result alone. This is a flag, not
// a nesting depth: one counter at a time per thread.
thread_local int tArmed = 0;
thread_local long tAllocations = 0;

// Runs inside the allocator, so it must not allocate itself.
inline void CountAllocation()
{
  if (tArmed) ++tAllocations;
}

}  // namespace

#if QM_TEST_SANITIZED
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void MallocHook(const volatile void*, size_t) { CountAllocation(); }
void FreeHook(const volatile void*) {}
// Installed during static initialisation; zero means refused, which Works() reports as false.
const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

// Forwards to __libc_malloc because calling malloc here would recurse.
__attribute__((weak)) void* malloc(size_t n)
{
  CountAllocation();
  return __libc_malloc(n);
}
__attribute__((weak)) void* calloc(size_t n, size_t size)
{
  CountAllocation();
  return __libc_calloc(n, size);
}
__attribute__((weak)) void* realloc(void* p, size_t n)
{
  CountAllocation();
  return __libc_realloc(p, n);
}
__attribute__((weak)) void free(void* p) { __libc_free(p); }
}
#endif

namespace qmtest {

AllocationCounter::AllocationCounter()
{
  tAllocations = 0;
  tArmed = 1;
}

AllocationCounter::~AllocationCounter() { tArmed = 0; }

long AllocationCounter::Stop()
{
  tArmed = 0;
  return tAllocations;
}

bool AllocationCounter::Works()
{
#if QM_TEST_SANITIZED
  if (!kHooksInstalled) return false;
#endif
  // Volatile pointers keep the compiler from dropping the unused malloc and free pair, which would
  // leave the count at 0.
  void* (*volatile allocate)(size_t) = malloc;
  void (*volatile release)(void*) = free;
  // This resets and then disarms the thread's count, so call Works() before constructing the
  // counter that measures.
  AllocationCounter counter;
  void* p = allocate(24);
  const long n = counter.Stop();
  release(p);
  return n >= 1;
}

}  // namespace qmtest
