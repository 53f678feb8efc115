// The rings allocate in their constructor only: pushing, popping and dropping on a full
// ring never reach the allocator. Counted through the sanitizer's allocation hooks, so
// these tests run in the sanitizer build and are skipped elsewhere.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckQueue.h"
#include "test_preset_plugin.h"

#if defined(__SANITIZE_ADDRESS__)
#define QM_QUEUE_ALLOC_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_QUEUE_ALLOC_HOOK 1
#endif
#endif

namespace {

thread_local bool tCounting = false;
thread_local long tCount = 0;

#ifdef QM_QUEUE_ALLOC_HOOK
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
void OnMalloc(const volatile void*, size_t)
{
  if (tCounting) ++tCount;
}
void OnFree(const volatile void*) {}
const bool kHooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#else
const bool kHooked = false;
#endif

// Counts this thread's allocations while alive.
struct Counting
{
  Counting()
  {
    tCount = 0;
    tCounting = true;
  }
  ~Counting() { tCounting = false; }
  long Stop()
  {
    tCounting = false;
    return tCount;
  }
};

bool HookSeesAllocations()
{
  if (!kHooked) return false;
  void* (*volatile allocate)(size_t) = malloc;
  Counting c;
  void* p = allocate(16);
  const long n = c.Stop();
  free(p);
  return n > 0;
}

TEST(RingQueueAllocation, PushPopAndDropAllocateNothing)
{
  if (!HookSeesAllocations()) GTEST_SKIP() << "allocation hook not active in this build";
  ideck::IRingQueue<ideck::IMidiMsg, 32> midi;
  ideck::IRingQueue<ideck::SysExData, 4> sysex;
  ideck::IRingQueue<ideck::ParamTuple, 512> params;
  ideck::SysExData d;
  ideck::IMidiMsg m;
  ideck::ParamTuple t;
  long n;
  {
    Counting c;
    for (int round = 0; round < 100; ++round)
    {
      for (int i = 0; i < 40; ++i) midi.Push(ideck::IMidiMsg::NoteOn(i, 100));  // 8 dropped
      for (int i = 0; i < 6; ++i) sysex.Push(d);
      for (int i = 0; i < 600; ++i) params.Push(ideck::ParamTuple(i, i * 0.5));
      while (midi.Pop(m)) {}
      while (sysex.Pop(d)) {}
      while (params.Pop(t)) {}
    }
    n = c.Stop();
  }
  EXPECT_EQ(n, 0);
}

TEST(RingQueueAllocation, PluginQueuePathsAllocateNothing)
{
  if (!HookSeesAllocations()) GTEST_SKIP() << "allocation hook not active in this build";
  qmtest::TestPlug p;
  const uint8_t bytes[600] = {0xF0};
  long n;
  {
    Counting c;
    for (int round = 0; round < 50; ++round)
    {
      for (int i = 0; i < 40; ++i) p.DeferMidiMsg(ideck::IMidiMsg::ControlChange(1, i));
      p.DeferSysexMsg(ideck::ISysEx(0, bytes, 100));
      p.DeferSysexMsg(ideck::ISysEx(0, bytes, 600));  // too long: not queued
      for (int i = 0; i < 10; ++i) p.SendParameterValueFromAPI(i % 4, 0.5, true);
      ideck::IMidiMsg m;
      while (p.MidiFromEditor().Pop(m)) {}
      ideck::SysExData d;
      while (p.SysExFromEditor().Pop(d)) {}
      ideck::ParamTuple t;
      while (p.ParamQueue().Pop(t)) {}
    }
    n = c.Stop();
  }
  EXPECT_EQ(n, 0);
}

}  // namespace
