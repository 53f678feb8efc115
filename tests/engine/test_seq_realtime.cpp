// The sequencer on the audio thread allocates nothing: at its densest clock, with the voice
// playing, ties, controllers on the pan and on a synth parameter, the transport driven from
// another thread and the editor reading the playing step.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "test_seq_rig.h"
#include "tests/common/alloc_counter.h"

namespace {

using seqtest::SeqRig;

TEST(SeqRealTimeTest, ProcessingTheDensestClockAllocatesNothing)
{
  QM_REQUIRE_ALLOCATION_HOOK();

  SeqRig rig(48000, 64);
  rig.set(Quavermill::kSynthOnOff, 1);
  rig.set(Quavermill::kTempo, 960);
  rig.set(Quavermill::kDivision, 19);
  rig.set(Quavermill::kControlA, 16 + 10);  // pan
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
    qmtest::AllocationCounter counter;
    rig.renderBlocks(75);
    allocations += counter.Stop();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(rig.output().size(), 1000u);
}

}  // namespace
