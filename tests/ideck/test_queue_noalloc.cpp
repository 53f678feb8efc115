// The rings allocate in their constructor only: pushing, popping and dropping on a full
// ring never reach the allocator.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckQueue.h"
#include "test_preset_plugin.h"
#include "tests/common/alloc_counter.h"

namespace {

using Counting = qmtest::AllocationCounter;

// Each ring is filled past its capacity and then emptied in every round, so accepted pushes,
// refused pushes, pops and empty pops all run while allocations are counted.
TEST(RingQueueAllocation, PushPopAndDropAllocateNothing)
{
  QM_REQUIRE_ALLOCATION_HOOK();
  ideck::IRingQueue<ideck::IMidiMsg, 32> midi;
  ideck::IRingQueue<ideck::SysExData, 4> sysex;
  ideck::IRingQueue<ideck::ParamTuple, 512> params;
  ideck::SysExData d;
  ideck::IMidiMsg m;
  ideck::ParamTuple t;
  long n;
  {
    // Counting starts only once the rings exist, which leaves their constructors' allocations out.
    Counting c;
    for (int round = 0; round < 100; ++round)
    {
      for (int i = 0; i < 40; ++i) midi.Push(ideck::IMidiMsg::NoteOn(i, 100));  // 8 dropped
      // Six pushes into four slots drop two; the 600 below into 512 drop 88.
      for (int i = 0; i < 6; ++i) sysex.Push(d);
      for (int i = 0; i < 600; ++i) params.Push(ideck::ParamTuple(i, i * 0.5));
      while (midi.Pop(m))
      {}
      while (sysex.Pop(d))
      {}
      while (params.Pop(t))
      {}
    }
    // The count is taken before the assertion runs, so nothing the test framework allocates is
    // included.
    n = c.Stop();
  }
  EXPECT_EQ(n, 0);
}

TEST(RingQueueAllocation, PluginQueuePathsAllocateNothing)
{
  QM_REQUIRE_ALLOCATION_HOOK();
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
      // Draining to empty gives the next round the same starting point, so a later round repeats
      // the accepted pushes instead of only dropping.
      while (p.MidiFromEditor().Pop(m))
      {}
      ideck::SysExData d;
      while (p.SysExFromEditor().Pop(d))
      {}
      ideck::ParamTuple t;
      while (p.ParamQueue().Pop(t))
      {}
    }
    n = c.Stop();
  }
  EXPECT_EQ(n, 0);
}

}  // namespace
