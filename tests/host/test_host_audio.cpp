// The stream callback driven directly: 64-frame sub-blocks over device buffers of every
// size (staged when a buffer is not a whole number of sub-blocks), the faded first and last
// buffer, silence once done, and closing without a stream.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"

using ideck::IDeckAPPHost;

namespace {

constexpr int kSub = IDeckAPPHost::kSubBlockSize;

// Output channel c, frame f of the plug-in's whole output is 1000 * c + f + 1, so every
// sample tells where it came from. With inputs, the input is added to channel 0.
class CountingPlug : public ideck::IDeckAPP
{
public:
  static const char* sChannelIO;

  static ideck::Config MakeConfig()
  {
    ideck::Config c;
    c.nParams = 1;
    c.nPresets = 1;
    c.channelIOStr = sChannelIO;
    c.pluginName = c.productName = "Quavermill";
    c.makerName = "Tinderholm Ravir";
    c.plugType = ideck::kPlugTypeEffect;
    return c;
  }
  explicit CountingPlug(const ideck::InstanceInfo& info) : ideck::IDeckAPP(info, MakeConfig()) {}
  static ideck::IDeckAPP* Make(const ideck::InstanceInfo& info) { return new CountingPlug(info); }

  void ProcessBlock(double** inputs, double** outputs, int frames) override
  {
    ++blocks;
    lastFrames = frames;
    for (int c = 0; c < NChannels(ideck::kOutput); ++c)
      for (int i = 0; i < frames; ++i)
      {
        double v = 1000.0 * c + (double)(produced + i + 1);
        if (c == 0 && NChannels(ideck::kInput) > 0 && inputs && inputs[0]) v += inputs[0][i];
        outputs[c][i] = v;
      }
    produced += frames;
  }

  int blocks = 0;
  int lastFrames = 0;
  int64_t produced = 0;
};
const char* CountingPlug::sChannelIO = "0-2";

class Host : public IDeckAPPHost
{
public:
  Host() : IDeckAPPHost(&CountingPlug::Make) {}
  ~Host() override { CloseDevices(); }
  CountingPlug& Plug() { return *static_cast<CountingPlug*>(GetPlug()); }
};

// One device buffer of nOut channels plus guard samples after it.
struct DeviceBuffer
{
  static constexpr double kGuard = -12345.0;
  static constexpr int kGuardFrames = 256;

  DeviceBuffer(int channels, int frames) : channels(channels), frames(frames)
  {
    data.assign((size_t)channels * frames + kGuardFrames, kGuard);
  }
  double* get() { return data.data(); }
  double at(int c, int i) const { return data[(size_t)frames * c + i]; }
  bool guardIntact() const
  {
    for (size_t i = (size_t)channels * frames; i < data.size(); ++i)
      if (data[i] != kGuard) return false;
    return true;
  }

  int channels, frames;
  std::vector<double> data;
};

int Call(IDeckAPPHost& host, DeviceBuffer& out, DeviceBuffer* in = nullptr)
{
  return IDeckAPPHost::AudioCallback(out.get(), in ? in->get() : nullptr, (unsigned)out.frames, 0.0, 0, &host);
}

class AudioCallbackTest : public ::testing::Test
{
protected:
  void SetUp() override { CountingPlug::sChannelIO = "0-2"; }
};

// Every buffer size the host offers, sizes a device may grant instead, and odd ones: the
// plug-in always sees 64 frames, never writes past the device buffer, and its output
// reaches the device in order, one sub-block later when the buffer is staged.
TEST_F(AudioCallbackTest, SubBlocksNeverOverrunAnyBufferSize)
{
  const unsigned sizes[] = {32, 64, 96, 128, 192, 256, 512, 1024, 2048, 4096, 8192, 1, 63, 65, 100, 127, 441};
  for (unsigned n : sizes)
  {
    SCOPED_TRACE(n);
    Host host;
    host.PrepareStream(48000.0, n, 0, 2);
    EXPECT_EQ(host.GetPlug()->GetBlockSize(), kSub);
    const bool staged = n % kSub != 0;
    EXPECT_EQ(host.IsStaged(), staged);

    const int callbacks = 3 + (int)(3 * kSub / n);
    std::vector<double> device0, device1;
    for (int k = 0; k < callbacks; ++k)
    {
      DeviceBuffer out(2, (int)n);
      EXPECT_EQ(Call(host, out), 0);
      ASSERT_TRUE(out.guardIntact());
      for (int i = 0; i < (int)n; ++i)
      {
        device0.push_back(out.at(0, i));
        device1.push_back(out.at(1, i));
      }
    }
    const int64_t total = (int64_t)callbacks * n;
    EXPECT_EQ(host.Plug().blocks, total / kSub);
    EXPECT_EQ(host.Plug().lastFrames, kSub);
    EXPECT_EQ(host.GetSamplesElapsed(), (uint32_t)(total / kSub * kSub));

    // The first buffer is faded in; from the second on the samples are the plug-in's.
    const int delay = staged ? kSub : 0;
    for (int64_t f = n; f < total; ++f)
    {
      const double want0 = f < delay ? 0.0 : (double)(f - delay + 1);
      const double want1 = f < delay ? 0.0 : 1000.0 + (double)(f - delay + 1);
      ASSERT_EQ(device0[f], want0) << "frame " << f;
      ASSERT_EQ(device1[f], want1) << "frame " << f;
    }
  }
}

TEST_F(AudioCallbackTest, WholeSubBlocksAreProcessedInPlace)
{
  Host host;
  host.PrepareStream(48000.0, 128, 0, 2);
  DeviceBuffer out(2, 128);
  Call(host, out);
  EXPECT_EQ(host.Plug().blocks, 2);
  EXPECT_EQ(host.GetSamplesElapsed(), 128u);
  EXPECT_FALSE(host.IsStaged());
}

// Input reaches the plug-in through the same cutting: here it is added to output 0.
TEST_F(AudioCallbackTest, InputFollowsTheSameSubBlocks)
{
  CountingPlug::sChannelIO = "2-2";
  for (unsigned n : {64u, 96u, 256u})
  {
    SCOPED_TRACE(n);
    Host host;
    host.PrepareStream(48000.0, n, 2, 2);
    const bool staged = n % kSub != 0;
    const int callbacks = 6;
    std::vector<double> device0;
    for (int k = 0; k < callbacks; ++k)
    {
      DeviceBuffer in(2, (int)n), out(2, (int)n);
      for (int i = 0; i < (int)n; ++i)
      {
        in.data[(size_t)i] = 0.5;  // channel 0
        in.data[(size_t)n + i] = 0.0;
      }
      Call(host, out, &in);
      ASSERT_TRUE(out.guardIntact());
      ASSERT_TRUE(in.guardIntact());
      for (int i = 0; i < (int)n; ++i) device0.push_back(out.at(0, i));
    }
    const int delay = staged ? kSub : 0;
    // The first device buffer's input is faded in; it reaches the output delay frames later.
    for (int64_t f = (int64_t)n + delay; f < (int64_t)callbacks * n; ++f)
      ASSERT_EQ(device0[f], (double)(f - delay + 1) + 0.5) << "frame " << f;
  }
}

TEST_F(AudioCallbackTest, FirstBufferFadesInAndLaterOnesDoNot)
{
  Host host;
  host.PrepareStream(48000.0, 64, 0, 2);
  DeviceBuffer first(2, 64), second(2, 64);
  Call(host, first);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 64; ++i) ASSERT_DOUBLE_EQ(first.at(c, i), (1000.0 * c + i + 1) * i / 64.0) << c << "," << i;
  EXPECT_EQ(first.at(0, 0), 0.0);
  Call(host, second);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(second.at(0, i), (double)(64 + i + 1));
}

TEST_F(AudioCallbackTest, EndingFadesOneBufferOutThenOnlySilence)
{
  Host host;
  host.PrepareStream(48000.0, 128, 0, 2);
  DeviceBuffer b1(2, 128);
  Call(host, b1);
  host.RequestEnding();
  EXPECT_FALSE(host.IsDone());

  DeviceBuffer last(2, 128);
  Call(host, last);
  EXPECT_TRUE(host.IsDone());
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 128; ++i)
      ASSERT_DOUBLE_EQ(last.at(c, i), (1000.0 * c + 128 + i + 1) * (127 - i) / 128.0) << c << "," << i;
  EXPECT_EQ(last.at(0, 127), 0.0);

  const int blocks = host.Plug().blocks;
  for (int k = 0; k < 3; ++k)
  {
    DeviceBuffer after(2, 128);
    Call(host, after);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(after.data[(size_t)i], 0.0);
    ASSERT_TRUE(after.guardIntact());
  }
  EXPECT_EQ(host.Plug().blocks, blocks) << "the plug-in is not called once done";
}

TEST_F(AudioCallbackTest, StagedStreamEndsWithAFadedBufferToo)
{
  Host host;
  host.PrepareStream(48000.0, 96, 0, 2);
  for (int k = 0; k < 3; ++k)
  {
    DeviceBuffer b(2, 96);
    Call(host, b);
  }
  host.RequestEnding();
  DeviceBuffer last(2, 96);
  Call(host, last);
  EXPECT_TRUE(host.IsDone());
  EXPECT_EQ(last.at(0, 95), 0.0);
  EXPECT_EQ(last.at(1, 95), 0.0);
  EXPECT_GT(last.at(0, 0), 0.0);
  EXPECT_TRUE(last.guardIntact());
}

TEST_F(AudioCallbackTest, ZeroFrameCallbacks)
{
  Host host;
  host.PrepareStream(48000.0, 64, 0, 2);
  DeviceBuffer empty(2, 0);
  Call(host, empty);
  EXPECT_EQ(host.Plug().blocks, 0);
  EXPECT_TRUE(empty.guardIntact());
  // The empty buffer was the first one: the next is not faded.
  DeviceBuffer next(2, 64);
  Call(host, next);
  EXPECT_EQ(next.at(0, 1), 2.0);

  host.RequestEnding();
  Call(host, empty);
  EXPECT_TRUE(host.IsDone());
}

TEST_F(AudioCallbackTest, PrepareStartsAFreshStream)
{
  Host host;
  host.PrepareStream(44100.0, 64, 0, 2);
  DeviceBuffer b(2, 64);
  Call(host, b);
  host.RequestEnding();
  Call(host, b);
  ASSERT_TRUE(host.IsDone());
  EXPECT_NE(host.GetFirstCallbackTime(), 0);

  host.PrepareStream(48000.0, 256, 0, 2);
  EXPECT_FALSE(host.IsDone());
  EXPECT_FALSE(host.IsEnding());
  EXPECT_EQ(host.GetSamplesElapsed(), 0u);
  EXPECT_EQ(host.GetFirstCallbackTime(), 0);
  EXPECT_EQ(host.GetPlug()->GetSampleRate(), 48000.0);
  DeviceBuffer first(2, 256);
  Call(host, first);
  EXPECT_EQ(first.at(0, 0), 0.0) << "a new stream fades in again";
}

TEST(ApplyFadesTest, Ramps)
{
  const struct
  {
    int channels, frames;
    bool fadeOut;
    std::vector<double> want;  // from buffers of ones
  } cases[] = {
    {1, 1, false, {0.0}},
    {1, 1, true, {0.0}},
    {1, 4, false, {0.0, 0.25, 0.5, 0.75}},
    {1, 4, true, {0.75, 0.5, 0.25, 0.0}},
    {2, 2, false, {0.0, 0.5, 0.0, 0.5}},
    {0, 4, false, {}},
    {1, 0, true, {}},
  };
  for (const auto& c : cases)
  {
    std::vector<double> buf((size_t)std::max(c.channels * c.frames, 0) + 1, 1.0);
    ideck::ApplyFades(buf.data(), c.channels, c.frames, c.fadeOut);
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_DOUBLE_EQ(buf[i], c.want[i]) << i;
    EXPECT_EQ(buf.back(), 1.0) << "nothing past the buffer";
  }
  ideck::ApplyFades(nullptr, 2, 64, false);
  ideck::ApplyFades(nullptr, -1, -1, true);
}

TEST(AudioCloseTest, NothingToCloseWithoutADriver)
{
  CountingPlug::sChannelIO = "0-2";
  IDeckAPPHost host(&CountingPlug::Make);
  host.CloseAudio();
  EXPECT_FALSE(host.IsAudioRunning());
  EXPECT_FALSE(host.InitAudio(0, 0, 48000, 256));
}

}  // namespace
