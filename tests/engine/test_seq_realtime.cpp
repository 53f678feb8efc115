// The sequencer on the audio thread allocates nothing: at its densest clock, with the voice
// playing, ties, controllers on the pan and on a synth parameter, the transport driven from
// another thread and the editor reading the playing step. Counted through the sanitizer's
// allocation hooks, so this runs in the sanitizer build and is skipped elsewhere.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "test_seq_rig.h"

#if defined(__SANITIZE_ADDRESS__)
#define QM_SEQ_ALLOC_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_SEQ_ALLOC_HOOK 1
#endif
#endif

namespace {

thread_local bool tCounting = false;
thread_local long tAllocations = 0;

#ifdef QM_SEQ_ALLOC_HOOK
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
void onMalloc(const volatile void*, size_t)
{
  if (tCounting) ++tAllocations;
}
void onFree(const volatile void*) {}
const bool kHooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
#else
const bool kHooked = false;
#endif

using seqtest::SeqRig;

TEST(SeqRealTimeTest, ProcessingTheDensestClockAllocatesNothing)
{
  if (!kHooked) GTEST_SKIP() << "allocations are counted in the sanitizer build";
  {
    // The hook sees an allocation of this thread.
    tAllocations = 0;
    tCounting = true;
    std::vector<int>* v = new std::vector<int>(100);
    tCounting = false;
    delete v;
    ASSERT_GT(tAllocations, 0);
  }

  SeqRig rig(48000, 64);
  rig.set(Quavermill::kSynthOnOff, 1);
  rig.set(Quavermill::kTempo, 960);
  rig.set(Quavermill::kDivision, 19);
  rig.set(Quavermill::kControlA, 16 + 10);                 // pan
  rig.set(Quavermill::kControlB, Quavermill::kSynthCutoff);  // a synth parameter
  for (int b = 0; b < 4; ++b) rig.set(Quavermill::kBank1 + b, 1);
  for (int s = 0; s < 64; ++s)
  {
    rig.step(Quavermill::kRowGate, s, s % 3 == 0 ? 1.0 : 0.4);
    rig.step(Quavermill::kRowPitch, s, s % 7 - 3);
    rig.step(Quavermill::kRowControlB, s, (s * 9) % 128);
  }
  rig.plug().seqStart();
  rig.renderBlocks(200);  // warm-up
  rig.session().Host().Log().Clear();

  long allocations = 0;
  for (int round = 0; round < 20; ++round)
  {
    // The editor's transport and its refresh, on their own thread.
    SeqRig::fromEditor([&] {
      if (round % 5 == 4) rig.plug().seqReset();
      if (round % 7 == 6) rig.plug().seqStop();
      if (round % 7 == 0) rig.plug().seqStart();
      rig.plug().pollSeqStatus();
    });
    tAllocations = 0;
    tCounting = true;
    rig.renderBlocks(75);
    tCounting = false;
    allocations += tAllocations;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(rig.output().size(), 1000u);
}

}  // namespace
