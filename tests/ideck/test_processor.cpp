// The processor frame: channel configurations, channels, connection, attachment and
// processing of blocks.
//
// Sections: the recording processor · channel-I/O strings · construction · connection and
// attachment · block size and scratch buffers · processing · hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "IDeck/IDeckProcessor.h"

using namespace ideck;

namespace {

// Checks how the processor frame turns channel-I/O strings into channels, points those channels at
// host or scratch memory and runs blocks through ProcessBlock. TestProcessor stands in for an
// instrument or effect and records the pointers, frame counts and MIDI messages it is handed. The
// usual order for a block is SetBlockSize, which sizes the scratch buffers, then
// SetChannelConnections, AttachBuffers and ProcessBuffers. Attaching depends on the connections
// made before it, because only connected channels take host pointers. Many tests compare addresses
// as well as samples, since a wrong buffer can hold plausible values.
Config MakeConfig(const char* io, int plugType = kPlugTypeEffect, int latency = 0)
{
  Config c;
  c.channelIOStr = io;
  c.plugType = plugType;
  c.latency = latency;
  c.midiIn = true;
  c.midiOut = true;
  return c;
}

// A processor that records what reaches it. ProcessBlock checks that every channel has a
// buffer and, unless told to run the default, writes a ramp per channel.
class TestProcessor : public IDeckProcessor
{
public:
  explicit TestProcessor(const Config& c) : IDeckProcessor(c, kAPIApp) {}

  // inputs and outputs are the arrays as passed, while in and out copy the channel pointers at the
  // time of the call. The copies matter because the frame moves the slots forward between the
  // pieces of a long block and back afterwards, so looking through the arrays later would show
  // other addresses.
  struct Call
  {
    double** inputs;
    double** outputs;
    int nFrames;
    std::vector<double*> in, out;
  };

  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    Call call{inputs, outputs, nFrames, {}, {}};
    // A direction without channels arrives as a null array, so the array is tested before it is
    // indexed.
    for (int i = 0; inputs && i < NInChannels(); ++i) call.in.push_back(inputs[i]);
    for (int i = 0; outputs && i < NOutChannels(); ++i) call.out.push_back(outputs[i]);
    // Recorded before the branch below, so calls that run the default are counted as well.
    calls.push_back(call);
    if (runDefault)
    {
      IDeckProcessor::ProcessBlock(inputs, outputs, nFrames);
      return;
    }
    // Every channel must have a buffer; reading every input and writing every output
    // lets the sanitizers catch a buffer that is too short.
    for (int c = 0; c < NInChannels(); ++c)
    {
      ASSERT_NE(inputs[c], nullptr);
      for (int s = 0; s < nFrames; ++s) inputSum += inputs[c][s];
    }
    for (int c = 0; c < NOutChannels(); ++c)
    {
      ASSERT_NE(outputs[c], nullptr);
      // The value names both channel and time: channel 1 at frame 7 gets 2000 + 7 = 2007.
      // framesSoFar carries the ramp on over calls, so a piece written to the wrong place or
      // written twice breaks the sequence.
      for (int s = 0; s < nFrames; ++s) outputs[c][s] = 1000.0 * (c + 1) + (framesSoFar + s);
    }
    framesSoFar += nFrames;
  }

  bool SendMidiMsg(const IMidiMsg& msg) override
  {
    sent.push_back(msg);
    // The results are used in turn and start over at the end of the list. The message has already
    // been stored, hence size() - 1: the first message takes entry 0. An empty list means success.
    return sendResult.empty() ? true : sendResult[(sent.size() - 1) % sendResult.size()];
  }

  std::vector<Call> calls;
  std::vector<IMidiMsg> sent;
  std::vector<bool> sendResult;
  bool runDefault = false;
  double inputSum = 0.0;
  int framesSoFar = 0;
};

// ---------------------------------------------------------------------------------------
// Channel-I/O strings

struct ParseCase
{
  const char* str;
  int nConfigs, inChans, outChans, inBuses, outBuses;
};

TEST(ChannelIOStr, Totals)
{
  // The channel and bus counts are maxima taken for each direction over all configurations, and
  // they do not go below 0. "*.2-2" sums to -64 + 2 = -62 input channels, so the total stays 0
  // although both buses are counted.
  const ParseCase cases[] = {
    {"0-2", 1, 0, 2, 0, 1},
    {"1-1 2-2", 2, 2, 2, 1, 1},  // maxima over all configurations
    {"2-2 1-1", 2, 2, 2, 1, 1},  // not the last one
    {"2.2-2", 1, 4, 2, 2, 1},
    {"0.2-2", 1, 2, 2, 1, 1},  // a bus of 0 channels is skipped
    {"*-2", 1, 0, 2, 1, 1},  // a wildcard counts -64: the total stays 0
    {"*.2-2", 1, 0, 2, 2, 1},
    {"**-2", 1, 0, 2, 0, 1},  // only a lone "*" is a wildcard; "**" is no number
    {"", 0, 0, 0, 0, 0},
    {"   ", 0, 0, 0, 0, 0},
    {"  1-1   2-2 ", 2, 2, 2, 1, 1},
    {"2", 1, 2, 0, 1, 0},  // no output part
    {"--2", 1, 2, 0, 1, 0},  // leading separators are skipped: "2" is the input part
    {"1--3", 1, 1, 3, 1, 1},  // runs of "-" count as one
    {"1-1-5", 1, 1, 1, 1, 1},  // a third part is ignored
    {"2..2-2", 1, 4, 2, 2, 1},  // runs of "." count as one
    {"a-b", 1, 0, 0, 0, 0},  // no numbers: no buses, the configuration still counts
    {"2x-3y", 1, 2, 3, 1, 1},  // leading digits are read
    {"-", 1, 0, 0, 0, 0},
    {"99999999999-2", 1, IDeckProcessor::kMaxBusChannels, 2, 1, 1},
  };
  for (const ParseCase& c : cases)
  {
    KIT_PtrList<IOConfig> configs;
    // Starting at -1 makes a total that the parser forgets to write show up even where 0 is
    // expected.
    int in = -1, out = -1, inBuses = -1, outBuses = -1;
    EXPECT_EQ(IDeckProcessor::ParseChannelIOStr(c.str, configs, in, out, inBuses, outBuses), c.nConfigs)
      << "\"" << c.str << "\"";
    EXPECT_EQ(configs.GetSize(), c.nConfigs) << "\"" << c.str << "\"";
    EXPECT_EQ(in, c.inChans) << "\"" << c.str << "\"";
    EXPECT_EQ(out, c.outChans) << "\"" << c.str << "\"";
    EXPECT_EQ(inBuses, c.inBuses) << "\"" << c.str << "\"";
    EXPECT_EQ(outBuses, c.outBuses) << "\"" << c.str << "\"";
    configs.Empty(true);
  }
}

TEST(ChannelIOStr, BusRecords)
{
  KIT_PtrList<IOConfig> configs;
  int in, out, inBuses, outBuses;
  // The bus of 0 channels is dropped and the ones behind it move up, so the 2-channel bus is input
  // bus 1 and not bus 2.
  ASSERT_EQ(IDeckProcessor::ParseChannelIOStr("*.0.2-2.1 0-2", configs, in, out, inBuses, outBuses), 2);

  const IOConfig* a = configs.Get(0);
  ASSERT_EQ(a->NBuses(kInput), 2);
  EXPECT_EQ(a->GetBus(kInput, 0)->mNChans, IDeckProcessor::kWildcardChans);
  EXPECT_EQ(a->GetBus(kInput, 0)->mDirection, kInput);
  EXPECT_EQ(a->GetBus(kInput, 1)->mNChans, 2);
  EXPECT_EQ(a->GetTotalNChannels(kInput), -62);
  EXPECT_TRUE(a->ContainsWildcard(kInput));
  ASSERT_EQ(a->NBuses(kOutput), 2);
  EXPECT_EQ(a->GetBus(kOutput, 1)->mDirection, kOutput);
  EXPECT_EQ(a->GetTotalNChannels(kOutput), 3);
  EXPECT_FALSE(a->ContainsWildcard(kOutput));
  // One past the last bus gives a null pointer from GetBus but a plain 0 from NChansOnBus.
  EXPECT_EQ(a->GetBus(kOutput, 2), nullptr);
  EXPECT_EQ(a->NChansOnBus(kOutput, 2), 0);

  const IOConfig* b = configs.Get(1);
  EXPECT_EQ(b->NBuses(kInput), 0);
  EXPECT_EQ(b->NChansOnBus(kOutput, 0), 2);

  // The inputs come to -62 and 0 in the two configurations, so the maximum is 0; the outputs come
  // to 3 and 2.
  EXPECT_EQ(in, 0);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(inBuses, 2);
  EXPECT_EQ(outBuses, 2);
  configs.Empty(true);

  // A null string adds nothing.
  EXPECT_EQ(IDeckProcessor::ParseChannelIOStr(nullptr, configs, in, out, inBuses, outBuses), 0);
  EXPECT_EQ(configs.GetSize(), 0);
}

TEST(ChannelIOStr, ConfigurationQueries)
{
  TestProcessor p(MakeConfig("1-1 2-2 2.2-2 0-2.2"));
  ASSERT_EQ(p.NIOConfigs(), 4);

  int idx = -1;
  // The second argument receives the index of the configuration with the most buses: 2 for "2.2-2"
  // on the input side and 3 for "0-2.2" on the output side.
  EXPECT_EQ(p.MaxNBuses(kInput, &idx), 2);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(p.MaxNBuses(kOutput, &idx), 2);
  EXPECT_EQ(idx, 3);
  EXPECT_EQ(p.MaxNBuses(kOutput), 2);  // configIdx may be null

  std::vector<int> in = {2}, out = {2};
  // The counts are compared bus by bus, not as sums: one bus of 2 finds configuration 1, while two
  // buses of 2 find configuration 2.
  EXPECT_EQ(p.GetIOConfigWithChanCounts(in, out), 1);
  in = {2, 2};
  EXPECT_EQ(p.GetIOConfigWithChanCounts(in, out), 2);
  in = {};
  out = {2, 2};
  EXPECT_EQ(p.GetIOConfigWithChanCounts(in, out), 3);
  in = {3};
  out = {3};
  EXPECT_EQ(p.GetIOConfigWithChanCounts(in, out), -1);

  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 0), 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 1), 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 5), 0);

  EXPECT_TRUE(p.LegalIO(1, 1));
  // LegalIO looks at totals instead of buses, so 4 in and 2 out is met by "2.2-2". A count of -1
  // leaves that direction open, but the other one must still match: no configuration has 3 inputs.
  EXPECT_TRUE(p.LegalIO(4, 2));
  EXPECT_TRUE(p.LegalIO(0, 4));
  EXPECT_FALSE(p.LegalIO(1, 2));
  EXPECT_TRUE(p.LegalIO(-1, 4));
  EXPECT_TRUE(p.LegalIO(2, -1));
  EXPECT_FALSE(p.LegalIO(3, -1));

  TestProcessor wild(MakeConfig("*-2 4-4"));
  // A wildcard wins over a fixed count: the bus reports -1 although "4-4" offers 4 channels there.
  EXPECT_EQ(wild.MaxNChannelsForBus(kInput, 0), -1);
  EXPECT_EQ(wild.MaxNChannelsForBus(kOutput, 0), 4);

  TestProcessor none(MakeConfig(""));
  EXPECT_EQ(none.MaxNBuses(kInput, &idx), 0);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(none.MaxNChannelsForBus(kOutput, 0), 0);
  // Leaving both directions open is still not legal when there is no configuration at all to
  // match.
  EXPECT_FALSE(none.LegalIO(-1, -1));
  EXPECT_EQ(none.NInChannels(), 0);
  EXPECT_EQ(none.NOutChannels(), 0);
}

// ---------------------------------------------------------------------------------------
// Construction

TEST(Processor, ConstructionFromTheInstrumentsConfiguration)
{
  Config c = MakeConfig("0-2", kPlugTypeInstrument);
  c.mpe = true;
  TestProcessor p(c);
  EXPECT_EQ(p.NInChannels(), 0);
  EXPECT_EQ(p.NOutChannels(), 2);
  EXPECT_EQ(p.NIOConfigs(), 1);
  EXPECT_EQ(p.GetChannelPointers(kInput), nullptr);
  ASSERT_NE(p.GetChannelPointers(kOutput), nullptr);
  EXPECT_EQ(p.GetPlugType(), kPlugTypeInstrument);
  EXPECT_TRUE(p.IsInstrument());
  EXPECT_TRUE(p.DoesMIDIIn());
  EXPECT_TRUE(p.DoesMIDIOut());
  EXPECT_TRUE(p.DoesMPE());
  EXPECT_EQ(p.GetSampleRate(), 48000.0);
  EXPECT_EQ(p.GetBlockSize(), 0);
  EXPECT_EQ(p.GetTailSize(), 0);
  EXPECT_EQ(p.GetLatency(), 0);
  for (int i = 0; i < 2; ++i)
  {
    const IChannelData<float, double>* ch = p.GetChannelData(kOutput, i);
    ASSERT_NE(ch, nullptr);
    EXPECT_FALSE(ch->mConnected);
    // mData holds the address of the channel's slot in the pointer array, not of its samples.
    // Attaching changes the slot, and the channel sees the new buffer without being touched
    // itself.
    EXPECT_EQ(ch->mData, p.GetChannelPointers(kOutput) + i);
    EXPECT_EQ(*ch->mData, nullptr);  // scratch still empty
    EXPECT_STREQ(ch->mLabel.Get(), "");
  }
  EXPECT_EQ(p.GetChannelData(kOutput, 2), nullptr);
  EXPECT_EQ(p.GetChannelData(kInput, 0), nullptr);

  const ITransportInfo& t = p.GetTransportInfo();
  EXPECT_EQ(t.mTempo, 120.0);
  EXPECT_EQ(t.mSamplePos, -1.0);
  EXPECT_EQ(t.mBeatPos, -1.0);
  EXPECT_EQ(t.mLastBarStart, -1.0);
  EXPECT_EQ(t.mCycleStart, -1.0);
  EXPECT_EQ(t.mCycleEnd, -1.0);
  EXPECT_EQ(t.mNumerator, 4);
  EXPECT_EQ(t.mDenominator, 4);
  EXPECT_FALSE(t.mTransportIsRunning);
  EXPECT_FALSE(t.mLoopEnabled);
  // One beat at 120 per minute lasts half a second, so it is half the sample rate: 24000 at 48000
  // and 22050 at 44100.
  EXPECT_EQ(p.GetSamplesPerBeat(), 24000.0);
  p.SetSampleRate(44100.0);
  EXPECT_EQ(p.GetSamplesPerBeat(), 22050.0);
}

TEST(Processor, WildcardInputMakesNoInputChannel)
{
  TestProcessor p(MakeConfig("*-2"));
  EXPECT_EQ(p.NInChannels(), 0);
  EXPECT_EQ(p.NOutChannels(), 2);
  ASSERT_EQ(p.NIOConfigs(), 1);
  // The configuration keeps the wildcard as -64, while the processor, which works with the clamped
  // total, makes no input channel for it.
  EXPECT_EQ(p.GetIOConfig(0)->NChansOnBus(kInput, 0), -64);
}

TEST(Processor, PluginTypeCode)
{
  struct Case
  {
    int type;
    bool midiIn;
    int32_t want;
  };
  // MIDI input only makes a difference for type 0. Type 7 matches none of the other cases and
  // falls back to the effect code even with MIDI input on.
  const Case cases[] = {
    {0, true, FourCC("aumf")}, {0, false, FourCC("aufx")}, {1, false, FourCC("aumu")},
    {2, true, FourCC("aumi")}, {7, true, FourCC("aufx")},
  };
  for (const Case& c : cases)
  {
    Config cfg = MakeConfig("1-1", c.type);
    cfg.midiIn = c.midiIn;
    TestProcessor p(cfg);
    EXPECT_EQ(p.GetAUPluginType(), c.want) << c.type << " " << c.midiIn;
  }
  // The first character ends up in the highest byte: 't' is 0x74, 'h' 0x68, 'Q' 0x51 and 'm' 0x6D.
  EXPECT_EQ(FourCC("thQm"), 0x7468516D);
}

// ---------------------------------------------------------------------------------------
// Connection and attachment

TEST(Processor, ConnectionsAreCutToTheChannelRange)
{
  TestProcessor p(MakeConfig("3-3"));
  p.SetBlockSize(8);
  // Four channels from -2 on cover -2 to 1. The part below 0 is cut off and not shifted up, so
  // channel 2 stays unconnected.
  p.SetChannelConnections(kInput, -2, 4, true);  // channels 0 and 1
  EXPECT_TRUE(p.IsChannelConnected(kInput, 0));
  EXPECT_TRUE(p.IsChannelConnected(kInput, 1));
  EXPECT_FALSE(p.IsChannelConnected(kInput, 2));
  EXPECT_EQ(p.NChannelsConnected(kInput), 2);

  p.SetChannelConnections(kOutput, 1, 100, true);
  EXPECT_EQ(p.NChannelsConnected(kOutput), 2);
  EXPECT_FALSE(p.IsChannelConnected(kOutput, 0));
  p.SetChannelConnections(kOutput, 1, 0x7FFFFFFF, false);  // no overflow of first + count
  EXPECT_EQ(p.NChannelsConnected(kOutput), 0);
  // A range that starts behind the last channel connects nothing, and asking about channel 9
  // answers false.
  p.SetChannelConnections(kOutput, 5, 2, true);
  EXPECT_EQ(p.NChannelsConnected(kOutput), 0);
  EXPECT_FALSE(p.IsChannelConnected(kOutput, 9));
}

TEST(Processor, DisconnectingPointsTheSlotAtTheScratchBufferConnectingKeepsIt)
{
  TestProcessor p(MakeConfig("2-2"));
  p.SetBlockSize(16);
  double host[2][16] = {};
  double* hostPtrs[2] = {host[0], host[1]};
  p.SetChannelConnections(kOutput, 0, 2, true);
  p.AttachBuffers(kOutput, 0, 2, hostPtrs, 16);
  double** outs = p.GetChannelPointers(kOutput);
  EXPECT_EQ(outs[0], host[0]);
  EXPECT_EQ(outs[1], host[1]);

  // Disconnecting changes the slot at once, so the next block no longer touches host memory
  // through it, even without a new attach.
  p.SetChannelConnections(kOutput, 1, 1, false);
  EXPECT_EQ(outs[1], p.GetChannelData(kOutput, 1)->mScratchBuf.Get());
  p.SetChannelConnections(kOutput, 0, 2, true);  // slots unchanged until the next attach
  EXPECT_EQ(outs[0], host[0]);
  EXPECT_EQ(outs[1], p.GetChannelData(kOutput, 1)->mScratchBuf.Get());
}

TEST(Processor, AttachConsumesHostPointersOnlyForConnectedChannelsInOrder)
{
  TestProcessor p(MakeConfig("4-1"));
  p.SetBlockSize(8);
  p.SetChannelConnections(kInput, 0, 4, true);
  p.SetChannelConnections(kInput, 1, 1, false);
  double a[8], b[8], c[8], d[8];
  double* host[4] = {a, b, c, d};  // more pointers than connected channels
  // Channel 1 is unconnected and takes no pointer, so the next one moves up: a goes to channel 0,
  // b to 2 and c to 3, and d is left over.
  p.AttachBuffers(kInput, 0, 4, host, 8);
  double** ins = p.GetChannelPointers(kInput);
  EXPECT_EQ(ins[0], a);
  EXPECT_EQ(ins[1], p.GetChannelData(kInput, 1)->mScratchBuf.Get());
  EXPECT_EQ(ins[2], b);
  EXPECT_EQ(ins[3], c);

  // Attaching a sub-range starts again with the first pointer.
  p.AttachBuffers(kInput, 2, 2, host + 2, 8);
  // The caller has already moved the pointer array on by two, so channel 2 takes c. Given the
  // unmoved array, the same range would start with a. Channel 0 lies outside the range and keeps
  // its buffer.
  EXPECT_EQ(ins[2], c);
  EXPECT_EQ(ins[3], d);
  EXPECT_EQ(ins[0], a);
}

TEST(Processor, NullHostBuffersFallBackToScratch)
{
  TestProcessor p(MakeConfig("0-2"));
  p.SetBlockSize(8);
  p.SetChannelConnections(kOutput, 0, 2, true);
  // AttachBuffers takes float buffers as well, so the cast is needed to say which kind of null
  // array is meant.
  p.AttachBuffers(kOutput, 0, 2, (double**)nullptr, 8);
  double** outs = p.GetChannelPointers(kOutput);
  EXPECT_EQ(outs[0], p.GetChannelData(kOutput, 0)->mScratchBuf.Get());
  EXPECT_EQ(outs[1], p.GetChannelData(kOutput, 1)->mScratchBuf.Get());

  double x[8];
  double* host[2] = {nullptr, x};
  // Here the array exists but its first entry is null. Channel 0 is connected and so uses up that
  // entry, falling back to scratch, while channel 1 still gets x.
  p.AttachBuffers(kOutput, 0, 2, host, 8);
  EXPECT_EQ(outs[0], p.GetChannelData(kOutput, 0)->mScratchBuf.Get());
  EXPECT_EQ(outs[1], x);

  p.ProcessBuffers(0.0, 8);
  ASSERT_EQ(p.calls.size(), 1u);
  // Channel 1 at frame 7 of the ramp: 2000 + 7.
  EXPECT_EQ(x[7], 2007.0);
}

TEST(Processor, LimitToStereoIODisconnectsChannelsBeyondTheSecond)
{
  TestProcessor p(MakeConfig("4-4"));
  p.SetBlockSize(4);
  p.SetChannelConnections(kInput, 0, 4, true);
  p.SetChannelConnections(kOutput, 0, 4, true);
  p.LimitToStereoIO();
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(p.IsChannelConnected(kInput, i), i < 2) << i;
    EXPECT_EQ(p.IsChannelConnected(kOutput, i), i < 2) << i;
  }
  // A channel cut off this way is back on its scratch buffer, so an instrument can still write to
  // all four outputs.
  EXPECT_EQ(p.GetChannelPointers(kOutput)[3], p.GetChannelData(kOutput, 3)->mScratchBuf.Get());

  TestProcessor mono(MakeConfig("1-1"));
  mono.LimitToStereoIO();  // fewer than three channels: nothing to do
  EXPECT_EQ(mono.NChannelsConnected(kInput), 0);
}

TEST(Processor, ChannelLabels)
{
  TestProcessor p(MakeConfig("2-2"));
  // The number put into the label is the channel index plus one. With the last argument true it is
  // the index itself, so channels 0 and 1 both end up as "In 1" here.
  p.SetChannelLabel(kInput, 0, "In %i");
  p.SetChannelLabel(kInput, 1, "In %i", true);
  p.SetChannelLabel(kOutput, 1, "A very long channel label number %i that goes on");
  p.SetChannelLabel(kOutput, 2, "Out %i");  // out of range: ignored
  p.SetChannelLabel(kOutput, 0, nullptr);  // no format: ignored
  EXPECT_STREQ(p.GetChannelLabel(kInput, 0), "In 1");
  EXPECT_STREQ(p.GetChannelLabel(kInput, 1), "In 1");
  // The label is cut to its first 32 characters, "A very long channel label number", so the
  // channel number is lost.
  EXPECT_EQ(strlen(p.GetChannelLabel(kOutput, 1)), 32u);
  EXPECT_STREQ(p.GetChannelLabel(kOutput, 0), "");
  EXPECT_STREQ(p.GetChannelLabel(kOutput, 2), "");
}

// ---------------------------------------------------------------------------------------
// Block size and scratch buffers

TEST(Processor, SetBlockSizeResizesAndZeroesOnlyOnChange)
{
  TestProcessor p(MakeConfig("1-2"));
  p.SetBlockSize(4);
  EXPECT_EQ(p.GetBlockSize(), 4);
  // A reference to the buffer object stays usable over the resizes below, whereas a sample pointer
  // taken from Get() might not.
  KIT_TypedBuf<double>& scratch = p.GetChannelData(kOutput, 1)->mScratchBuf;
  ASSERT_EQ(scratch.GetSize(), 4);
  for (int i = 0; i < 4; ++i) scratch.Get()[i] = 5.0;

  p.SetBlockSize(4);
  EXPECT_EQ(scratch.Get()[3], 5.0);  // unchanged size: contents kept

  // A real change of size clears the whole buffer: the four values of 5.0 must not survive at the
  // front.
  p.SetBlockSize(4096);
  ASSERT_EQ(scratch.GetSize(), 4096);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(scratch.Get()[i], 0.0) << i;
  for (int i = 0; i < 4096; ++i) scratch.Get()[i] = 1.0;

  p.ZeroScratchBuffers();
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(scratch.Get()[i], 0.0) << i;

  // A negative size counts as 0 and leaves the scratch buffers empty.
  p.SetBlockSize(-3);
  EXPECT_EQ(p.GetBlockSize(), 0);
  EXPECT_EQ(scratch.GetSize(), 0);
}

TEST(Processor, UnconnectedSlotsFollowTheScratchBufferWhenItMoves)
{
  TestProcessor p(MakeConfig("2-2"));
  p.SetBlockSize(8);
  // Puts the address of the 8-sample storage into the slots, which is exactly what a later move of
  // that storage would leave dangling.
  p.SetChannelConnections(kInput, 0, 2, false);
  p.SetChannelConnections(kOutput, 0, 2, false);
  // Growing far beyond the first allocation moves the storage; the slots must follow.
  p.SetBlockSize(1 << 16);
  for (int d = 0; d < 2; ++d)
    for (int i = 0; i < 2; ++i)
    {
      const ERoute r = d ? kOutput : kInput;
      EXPECT_EQ(p.GetChannelPointers(r)[i], p.GetChannelData(r, i)->mScratchBuf.Get());
    }
  p.ProcessBuffers(0.0, 1 << 16);  // writes every sample of the outputs' scratch buffers
  ASSERT_EQ(p.calls.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Processing

// One sub-block the way the standalone host runs it.
void HostSubBlock(TestProcessor& p, double** hostIn, double** hostOut, int frames)
{
  // An instrument gets its inputs disconnected, an effect gets them connected. This has to come
  // before the attach, which gives host pointers to connected channels only.
  p.SetChannelConnections(kInput, 0, p.NInChannels(), !p.IsInstrument());
  p.SetChannelConnections(kOutput, 0, p.NOutChannels(), true);
  // For an instrument the count is 0, so hostIn is not read and may be null. The count can serve
  // as a range from channel 0 because here either all channels of a direction are connected or
  // none.
  p.AttachBuffers(kInput, 0, p.NChannelsConnected(kInput), hostIn, frames);
  p.AttachBuffers(kOutput, 0, p.NChannelsConnected(kOutput), hostOut, frames);
  p.ProcessBuffers(0.0, frames);
}

TEST(Processor, InstrumentSeesZeroedInputsAndWritesStraightIntoTheHostOutputs)
{
  TestProcessor p(MakeConfig("2-2", kPlugTypeInstrument));
  p.SetBlockSize(64);
  std::vector<double> in0(64, 1.0), in1(64, 1.0), out0(64, 0.0), out1(64, 0.0);
  double* hostIn[2] = {in0.data(), in1.data()};
  double* hostOut[2] = {out0.data(), out1.data()};
  // Runs three blocks to show that connecting and attaching again for each one gives the same
  // buffers. By the third block 128 frames have passed, so its last sample on channel 1 is 2000 +
  // 128 + 63 = 2191.
  for (int block = 0; block < 3; ++block) HostSubBlock(p, hostIn, hostOut, 64);

  ASSERT_EQ(p.calls.size(), 3u);
  EXPECT_EQ(p.NChannelsConnected(kInput), 0);
  for (const TestProcessor::Call& call : p.calls)
  {
    EXPECT_EQ(call.nFrames, 64);
    EXPECT_EQ(call.in[0], p.GetChannelData(kInput, 0)->mScratchBuf.Get());
    EXPECT_EQ(call.in[1], p.GetChannelData(kInput, 1)->mScratchBuf.Get());
    EXPECT_EQ(call.out[0], out0.data());
    EXPECT_EQ(call.out[1], out1.data());
  }
  EXPECT_EQ(p.inputSum, 0.0);  // the host's inputs (all 1.0) were never seen
  EXPECT_EQ(out1[63], 2000.0 + 128 + 63);
}

TEST(Processor, EffectSeesTheHostInputs)
{
  TestProcessor p(MakeConfig("2-2", kPlugTypeEffect));
  p.SetBlockSize(16);
  std::vector<double> in0(16, 1.0), in1(16, 2.0), out0(16), out1(16);
  double* hostIn[2] = {in0.data(), in1.data()};
  double* hostOut[2] = {out0.data(), out1.data()};
  HostSubBlock(p, hostIn, hostOut, 16);
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].in[0], in0.data());
  // Sixteen samples of 1.0 and sixteen of 2.0 add up to 48, so both host inputs were read once and
  // in full.
  EXPECT_EQ(p.inputSum, 48.0);
}

TEST(Processor, NoInputChannelsGiveANullInputArray)
{
  TestProcessor p(MakeConfig("0-2", kPlugTypeInstrument));
  p.SetBlockSize(32);
  std::vector<double> out0(32), out1(32);
  double* hostOut[2] = {out0.data(), out1.data()};
  HostSubBlock(p, nullptr, hostOut, 32);
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].inputs, nullptr);
  // The outputs arrive as the frame's own pointer array and not as a copy, so this address stays
  // the same while the entries change.
  EXPECT_EQ(p.calls[0].outputs, p.GetChannelPointers(kOutput));
  EXPECT_EQ(out0[31], 1031.0);

  TestProcessor q(MakeConfig("2-0"));
  q.SetBlockSize(4);
  // The same rule the other way round: the block is still processed, with a null output array.
  q.ProcessBuffers(0.0, 4);
  ASSERT_EQ(q.calls.size(), 1u);
  EXPECT_EQ(q.calls[0].outputs, nullptr);
}

TEST(Processor, LongerBlocksThanTheScratchBuffersRunInPieces)
{
  // The input of an instrument stays on its scratch buffer, which holds 16 samples, so 40 frames
  // run as 16 + 16 + 8.
  TestProcessor p(MakeConfig("1-2", kPlugTypeInstrument));
  p.SetBlockSize(16);
  std::vector<double> in0(40, 1.0), out0(40, -1.0), out1(40, -1.0);
  double* hostIn[1] = {in0.data()};
  double* hostOut[2] = {out0.data(), out1.data()};
  HostSubBlock(p, hostIn, hostOut, 40);

  ASSERT_EQ(p.calls.size(), 3u);
  EXPECT_EQ(p.calls[0].nFrames, 16);
  EXPECT_EQ(p.calls[1].nFrames, 16);
  EXPECT_EQ(p.calls[2].nFrames, 8);
  // The output slots move through the host buffers with the pieces, by 16 and then by 32 samples.
  EXPECT_EQ(p.calls[1].out[0], out0.data() + 16);
  EXPECT_EQ(p.calls[2].out[1], out1.data() + 32);
  // A scratch slot does not move with the pieces. It holds only 16 samples, so an offset of 32
  // would read past its end.
  EXPECT_EQ(p.calls[2].in[0], p.GetChannelData(kInput, 0)->mScratchBuf.Get());
  for (int s = 0; s < 40; ++s)
  {
    // The ramp runs on without a gap or a repeat over the seams at 16 and 32.
    ASSERT_EQ(out0[s], 1000.0 + s) << s;
    ASSERT_EQ(out1[s], 2000.0 + s) << s;
  }
  // The slots are back at the start of the host buffers.
  EXPECT_EQ(p.GetChannelPointers(kOutput)[0], out0.data());
  EXPECT_EQ(p.GetChannelPointers(kOutput)[1], out1.data());

  // With every channel on host buffers there is no limit: one call.
  TestProcessor q(MakeConfig("0-2", kPlugTypeInstrument));
  q.SetBlockSize(16);
  HostSubBlock(q, nullptr, hostOut, 40);
  ASSERT_EQ(q.calls.size(), 1u);
  EXPECT_EQ(q.calls[0].nFrames, 40);
}

TEST(Processor, ChannelWithoutAnyBufferSilencesTheOutputsInsteadOfProcessing)
{
  TestProcessor p(MakeConfig("1-2", kPlugTypeInstrument));  // block size never set
  std::vector<double> out0(8, 7.0), out1(8, 7.0);
  double* hostOut[2] = {out0.data(), out1.data()};
  // With a block size of 0 the unconnected input has neither a host buffer nor scratch memory.
  // ProcessBlock would be handed a null channel, so the frame clears the outputs and skips the
  // call, and the old 7.0 values are not left to be played.
  HostSubBlock(p, nullptr, hostOut, 8);
  EXPECT_TRUE(p.calls.empty());
  for (int s = 0; s < 8; ++s)
  {
    ASSERT_EQ(out0[s], 0.0);
    ASSERT_EQ(out1[s], 0.0);
  }

  // A zero-length block still reaches the instrument once every channel has a buffer.
  p.ProcessBuffers(0.0, 0);
  EXPECT_TRUE(p.calls.empty());
  // Gives the input its scratch memory, after which even an empty block gets through. It is the
  // missing buffer and not the length of 0 that held back the call above.
  p.SetBlockSize(8);
  p.ProcessBuffers(0.0, 0);
  EXPECT_EQ(p.calls.size(), 1u);
  // A negative length is dropped before it reaches the instrument.
  p.ProcessBuffers(0.0, -4);
  EXPECT_EQ(p.calls.size(), 1u);
}

TEST(Processor, DefaultProcessBlockCopiesInputsAndZeroesTheOtherOutputs)
{
  TestProcessor p(MakeConfig("2-3"));
  p.runDefault = true;
  p.SetBlockSize(8);
  std::vector<double> in0(8, 1.5), in1(8, -2.5), out0(8, 9.0), out1(8, 9.0), out2(8, 9.0);
  double* hostIn[2] = {in0.data(), in1.data()};
  double* hostOut[3] = {out0.data(), out1.data(), out2.data()};
  HostSubBlock(p, hostIn, hostOut, 8);
  for (int s = 0; s < 8; ++s)
  {
    // Inputs are copied to the outputs of the same index. Output 2 has no input to copy and is
    // cleared, or the host would hear what was in the buffer before.
    ASSERT_EQ(out0[s], 1.5);
    ASSERT_EQ(out1[s], -2.5);
    ASSERT_EQ(out2[s], 0.0);
  }

  // In place (input and output the same buffer) stays intact.
  double* same[2] = {in0.data(), in1.data()};
  // Only outputs 0 and 1 are moved onto the input buffers; output 2 keeps the host buffer from the
  // block before.
  p.AttachBuffers(kOutput, 0, 2, same, 8);
  p.ProcessBuffers(0.0, 8);
  EXPECT_EQ(in0[7], 1.5);
}

TEST(Processor, PassThroughWithLatencyDelaysEveryInput)
{
  TestProcessor p(MakeConfig("2-3", kPlugTypeEffect, 3));
  p.SetBlockSize(4);
  p.InitLatencyDelay();
  ASSERT_TRUE(p.HasLatencyDelay());
  double in0[4], in1[4], out0[4], out1[4], out2[4] = {9, 9, 9, 9};
  double* hostIn[2] = {in0, in1};
  double* hostOut[3] = {out0, out1, out2};
  p.SetChannelConnections(kInput, 0, 2, true);
  p.SetChannelConnections(kOutput, 0, 3, true);
  p.AttachBuffers(kInput, 0, 2, hostIn, 4);
  p.AttachBuffers(kOutput, 0, 3, hostOut, 4);

  std::vector<double> got0, got1;
  for (int block = 0; block < 3; ++block)
  {
    for (int s = 0; s < 4; ++s)
    {
      // Counts upwards over all blocks, so every delayed sample can be told apart. The second
      // channel is the negative of the first, which would show channels that share or swap their
      // delay lines.
      in0[s] = 1 + block * 4 + s;
      in1[s] = -(1 + block * 4 + s);
    }
    p.PassThroughBuffers(0.0, 4);
    got0.insert(got0.end(), out0, out0 + 4);
    got1.insert(got1.end(), out1, out1 + 4);
  }
  // The delay of 3 reaches over the block edges: block 0 takes in 1 2 3 4 and gives 0 0 0 1, and 2
  // 3 4 come out at the start of block 1.
  const std::vector<double> want0 = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<double> want1 = {0, 0, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9};
  EXPECT_EQ(got0, want0);
  EXPECT_EQ(got1, want1);
  // The third output has no input behind it and is cleared, not delayed.
  EXPECT_EQ(out2[0], 0.0);
  EXPECT_TRUE(p.calls.empty());  // pass-through does not run the instrument

  // A new latency empties the line.
  p.SetLatency(2);
  EXPECT_EQ(p.GetLatency(), 2);
  in0[0] = in0[1] = in0[2] = in0[3] = 50;
  p.PassThroughBuffers(0.0, 4);
  // Two zeros and then the new value: had the line kept its contents, samples from the last block
  // would come out first.
  EXPECT_EQ(out0[0], 0.0);
  EXPECT_EQ(out0[1], 0.0);
  EXPECT_EQ(out0[2], 50.0);

  // Latency 0: a plain copy.
  p.SetLatency(0);
  in0[0] = 77;
  p.PassThroughBuffers(0.0, 4);
  EXPECT_EQ(out0[0], 77.0);

  // Without input channels there is no delay line.
  TestProcessor q(MakeConfig("0-2", kPlugTypeInstrument, 5));
  q.InitLatencyDelay();
  // The latency is still stored and reported without a delay line, so a host can be told of it.
  EXPECT_FALSE(q.HasLatencyDelay());
  q.SetLatency(10);
  EXPECT_EQ(q.GetLatency(), 10);
}

TEST(Processor, FloatHostBuffers)
{
  TestProcessor p(MakeConfig("1-2"));
  p.runDefault = true;
  p.SetBlockSize(8);
  p.SetChannelConnections(kInput, 0, 1, true);
  p.SetChannelConnections(kOutput, 0, 2, true);
  float in[12], out0[12], out1[12];
  for (int s = 0; s < 12; ++s)
  {
    // Multiples of 0.25 this small are exact in both float and double, so the comparisons below
    // can ask for equality.
    in[s] = 0.25f * (float)(s + 1);
    out0[s] = out1[s] = 3.0f;
  }
  float* hostIn[1] = {in};
  float* hostOut[2] = {out0, out1};
  p.AttachBuffers(kInput, 0, 1, hostIn, 12);
  p.AttachBuffers(kOutput, 0, 2, hostOut, 12);
  // The host's float pointer is kept in mIncoming, while the slot points at scratch because
  // ProcessBlock works on doubles. Samples are converted on the way in and out, which is why a
  // float block is limited by the scratch size even with all channels connected.
  EXPECT_EQ(p.GetChannelData(kOutput, 1)->mIncoming, out1);
  EXPECT_EQ(p.GetChannelPointers(kOutput)[0], p.GetChannelData(kOutput, 0)->mScratchBuf.Get());

  // Only the block size fits the scratch buffers; the host samples beyond are zeroed.
  p.ProcessBuffers(0.0f, 12);
  for (int s = 0; s < 8; ++s)
  {
    ASSERT_EQ(out0[s], in[s]) << s;
    // Input 0 goes to output 0 only; output 1 has no input of its own and is zeroed.
    ASSERT_EQ(out1[s], 0.0f) << s;
  }
  for (int s = 8; s < 12; ++s) ASSERT_EQ(out0[s], 0.0f) << s;

  // Adds to what the host buffer already holds: the first run left in[s] there, so the sum is 2 *
  // in[s].
  p.ProcessBuffersAccumulating(8);
  for (int s = 0; s < 8; ++s) ASSERT_EQ(out0[s], 2.0f * in[s]) << s;

  // Overwrites instead of adding, so the doubled values are gone. No latency is configured, so the
  // copy comes without delay.
  p.PassThroughBuffers(0.0f, 8);
  for (int s = 0; s < 8; ++s) ASSERT_EQ(out0[s], in[s]) << s;
}

// ---------------------------------------------------------------------------------------
// Hooks

TEST(Processor, MidiAndSysExDefaults)
{
  TestProcessor p(MakeConfig("0-2"));
  KIT_TypedBuf<IMidiMsg> none;
  // With nothing to send there is nothing that can fail, so an empty list counts as success.
  EXPECT_TRUE(p.SendMidiMsgs(none));
  EXPECT_TRUE(p.sent.empty());

  KIT_TypedBuf<IMidiMsg> three;
  three.Add(IMidiMsg::NoteOn(60, 100));
  three.Add(IMidiMsg::NoteOn(62, 100));
  three.Add(IMidiMsg::NoteOff(60));
  p.sendResult = {true, false, true};
  // The overall result is false as soon as one of the messages fails, here the second.
  EXPECT_FALSE(p.SendMidiMsgs(three));
  ASSERT_EQ(p.sent.size(), 3u);  // a failure does not stop the rest
  EXPECT_EQ(p.sent[1].mData1, 62);
  EXPECT_EQ(p.sent[2].StatusMsg(), IMidiMsg::kNoteOff);

  p.sent.clear();
  p.sendResult.clear();
  EXPECT_TRUE(p.SendMidiMsgs(three));

  // The default ProcessMidiMsg passes the message on.
  p.sent.clear();
  p.ProcessMidiMsg(IMidiMsg::ControlChange(7, 99, 2, 5));
  ASSERT_EQ(p.sent.size(), 1u);
  // 0xB0 is the control change status and channel 2 goes into the low four bits. The offset of 5
  // must come through as well, since it places the message within the block.
  EXPECT_EQ(p.sent[0].mStatus, 0xB2);
  EXPECT_EQ(p.sent[0].mOffset, 5);

  const uint8_t bytes[] = {0xF0, 0x01, 0xF7};
  // By default nothing takes the SysEx message, and the result says so. The three calls that
  // follow only have to run without any override.
  EXPECT_FALSE(p.SendSysEx(ISysEx(0, bytes, 3)));
  p.ProcessSysEx(ISysEx(0, bytes, 3));
  p.OnReset();
  p.OnActivate(true);
  p.SetTailSize(1234);
  EXPECT_EQ(p.GetTailSize(), 1234);
}

TEST(Processor, BusNames)
{
  struct Case
  {
    ERoute dir;
    int busIdx, nBuses;
    const char* want;
  };
  // "Main" and "Aux" are used for exactly two input buses; two output buses are numbered instead.
  // A single bus gets no number, and in the other cases the number is the bus index counted from
  // 0.
  const Case cases[] = {
    {kInput, 0, 2, "Main"},    {kInput, 1, 2, "Aux"},     {kInput, 0, 1, "Input"},     {kInput, 2, 3, "Input 2"},
    {kInput, 0, 0, "Input 0"}, {kOutput, 0, 1, "Output"}, {kOutput, 1, 2, "Output 1"}, {kOutput, 0, 3, "Output 0"},
  };
  TestProcessor p(MakeConfig("2-2"));
  for (const Case& c : cases)
  {
    KIT_String name;
    // Old text in the string shows whether the name replaces it or is only appended.
    name.Set("old");
    p.GetBusName(c.dir, c.busIdx, c.nBuses, name);
    EXPECT_STREQ(name.Get(), c.want) << c.dir << " " << c.busIdx << "/" << c.nBuses;
  }
}

}  // namespace
