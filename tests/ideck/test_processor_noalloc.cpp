// What the audio thread calls in the processor frame and the MIDI queue must not allocate.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckProcessor.h"
#include "tests/common/alloc_counter.h"

namespace {

using namespace ideck;
using qmtest::AllocationCounter;

// Runs calls on the MIDI queue and a processor between the start of an AllocationCounter and its
// Stop, and expects a count of zero. Setup that may allocate, such as construction, the block size
// and the latency delay, comes before the counter starts, and the assertions follow once it has
// stopped. Proc counts its blocks before handing on to the base class, so a test can tell that
// processing ran. One test expects an allocation instead, which shows that the hook notices the
// queue growing.
class Proc : public IDeckProcessor
{
public:
  explicit Proc(const Config& c) : IDeckProcessor(c, kAPIApp) {}
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    ++blocks;
    IDeckProcessor::ProcessBlock(inputs, outputs, nFrames);
  }
  bool SendMidiMsg(const IMidiMsg&) override { return true; }
  int blocks = 0;
};

Config MakeNoAllocConfig(const char* io, int plugType, int latency = 0)
{
  Config c;
  c.channelIOStr = io;
  c.plugType = plugType;
  c.latency = latency;
  return c;
}

TEST(AudioThreadAllocation, MidiQueueWithinCapacity)
{
  QM_REQUIRE_ALLOCATION_HOOK();
  IMidiQueueBase<IMidiMsg> q(512, 512);
  SysExData sysex;
  const uint8_t bytes[] = {0xF0, 1, 2, 0xF7};
  int handled = 0;
  long n;
  {
    AllocationCounter counter;
    // 50 blocks of 40 adds put 2000 messages through 512 places, so the capacity checked below
    // holds only if the room of consumed messages is used again.
    for (int block = 0; block < 50; ++block)
    {
      // Out-of-order arrivals, compaction of consumed messages and flushing.
      for (int i = 0; i < 40; ++i) q.Add(IMidiMsg::NoteOn(i & 0x7F, 100, 0, (i * 37) % 100));
      // Offsets run 0, 37, 74, 11 and so on up to 99. Those from 64 up lie beyond this block and
      // stay queued when the loop stops.
      while (q.ToDo() && q.Peek().mOffset < 64)
      {
        ++handled;
        q.Remove();
      }
      q.Flush(64);
      sysex.Set(0, bytes, 4);
    }
    q.Clear();
    n = counter.Stop();
  }
  EXPECT_EQ(n, 0);
  // Without this, a queue that handed out nothing would pass too.
  EXPECT_GT(handled, 0);
  EXPECT_EQ(q.GetCapacity(), 512);
}

TEST(AudioThreadAllocation, MidiQueueAllocatesOnlyToGrow)
{
  QM_REQUIRE_ALLOCATION_HOOK();
  IMidiQueueBase<IMidiMsg> q(4, 4);
  // Fills all four places before counting starts, so the count covers the fifth Add alone.
  for (int i = 0; i < 4; ++i) q.Add(IMidiMsg::NoteOn(60, 100, 0, i));
  long n;
  {
    AllocationCounter counter;
    q.Add(IMidiMsg::NoteOn(61, 100, 0, 0));
    n = counter.Stop();
  }
  EXPECT_GE(n, 1);
  EXPECT_EQ(q.GetCapacity(), 8);
}

TEST(AudioThreadAllocation, HostSubBlocks)
{
  QM_REQUIRE_ALLOCATION_HOOK();
  struct Case
  {
    const char* io;
    int plugType;
    int frames;  // above the block size for the pieces path
  };
  const Case cases[] = {{"0-2", kPlugTypeInstrument, 64},
                        {"2-2", kPlugTypeInstrument, 64},
                        {"2-3", kPlugTypeEffect, 64},
                        {"1-2", kPlugTypeInstrument, 200}};
  for (const Case& c : cases)
  {
    Proc p(MakeNoAllocConfig(c.io, c.plugType));
    p.SetBlockSize(64);
    // Sized for the widest case, two inputs and three outputs. The channels lie one after another,
    // c.frames samples apart.
    std::vector<double> in(2 * (size_t)c.frames, 0.5), out(3 * (size_t)c.frames, 0.0);
    double* hostIn[2] = {in.data(), in.data() + c.frames};
    double* hostOut[3] = {out.data(), out.data() + c.frames, out.data() + 2 * c.frames};
    long n;
    {
      AllocationCounter counter;
      for (int block = 0; block < 20; ++block)
      {
        // Connections are set before attaching, since the attach calls below take their channel
        // counts from them. Instruments get their inputs disconnected.
        p.SetChannelConnections(kInput, 0, p.NInChannels(), !p.IsInstrument());
        p.SetChannelConnections(kOutput, 0, p.NOutChannels(), true);
        p.AttachBuffers(kInput, 0, p.NChannelsConnected(kInput), hostIn, c.frames);
        p.AttachBuffers(kOutput, 0, p.NChannelsConnected(kOutput), hostOut, c.frames);
        p.ProcessBuffers(0.0, c.frames);
        p.ProcessMidiMsg(IMidiMsg::NoteOn(60, 1));
      }
      n = counter.Stop();
    }
    EXPECT_EQ(n, 0) << c.io;
    // A lower bound, because a 200-frame host block exceeds the block size of 64 and may reach
    // ProcessBlock in several pieces.
    EXPECT_GE(p.blocks, 20) << c.io;
  }
}

TEST(AudioThreadAllocation, FloatBuffersAndPassThrough)
{
  QM_REQUIRE_ALLOCATION_HOOK();
  Proc p(MakeNoAllocConfig("2-2", kPlugTypeEffect, 16));
  p.SetBlockSize(64);
  p.InitLatencyDelay();
  ASSERT_TRUE(p.HasLatencyDelay());
  float fin[2][64] = {}, fout[2][64] = {};
  float* fi[2] = {fin[0], fin[1]};
  float* fo[2] = {fout[0], fout[1]};
  double din[2][64] = {}, dout[2][64] = {};
  double* di[2] = {din[0], din[1]};
  double* dd[2] = {dout[0], dout[1]};
  long n;
  {
    AllocationCounter counter;
    for (int block = 0; block < 10; ++block)
    {
      p.SetChannelConnections(kInput, 0, 2, true);
      p.SetChannelConnections(kOutput, 0, 2, true);
      p.AttachBuffers(kInput, 0, 2, fi, 64);
      p.AttachBuffers(kOutput, 0, 2, fo, 64);
      p.ProcessBuffers(0.0f, 64);
      p.ProcessBuffersAccumulating(64);
      p.PassThroughBuffers(0.0f, 64);
      // Swaps the float buffers for double ones within the same block, so the change of sample
      // type is counted as well.
      p.AttachBuffers(kInput, 0, 2, di, 64);
      p.AttachBuffers(kOutput, 0, 2, dd, 64);
      p.PassThroughBuffers(0.0, 64);
      p.ZeroScratchBuffers();
    }
    n = counter.Stop();
  }
  EXPECT_EQ(n, 0);
}

}  // namespace
