// What leaves the voice: the pan law into two channels, the volume, and finite output whatever
// the parameters and notes it is given.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include "tests/engine/test_voice_rig.h"

using voicetest::Rig;

namespace {

struct PanCase
{
  double position, left, right;
};

class VoicePanLaw : public ::testing::TestWithParam<PanCase>
{};

TEST_P(VoicePanLaw, Gains)
{
  const PanCase c = GetParam();
  double l = -1, r = -1;
  Voice::panGains(c.position, l, r);
  EXPECT_NEAR(l, c.left, 1e-12);
  EXPECT_NEAR(r, c.right, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Positions, VoicePanLaw,
                         ::testing::Values(PanCase{0.0, 1.0, 0.0}, PanCase{1.0, 0.0, 1.0},
                                           PanCase{0.5, 0.7071067811865476, 0.7071067811865476},
                                           PanCase{0.25, std::sqrt(0.75), 0.5}, PanCase{-3.0, 1.0, 0.0},
                                           PanCase{7.0, 0.0, 1.0},
                                           PanCase{NAN, 0.7071067811865476, 0.7071067811865476}));

TEST(VoicePanLaw, KeepsThePowerConstant)
{
  for (int i = 0; i <= 127; i++)
  {
    double l, r;
    Voice::panGains(i / 127.0, l, r);
    EXPECT_NEAR(l * l + r * r, 1.0, 1e-12) << i;
  }
}

TEST(VoiceRender, WritesBothChannelsThroughTheirGains)
{
  Rig mono, stereo;
  mono.noteOn(57);
  stereo.noteOn(57);
  double l, r;
  Voice::panGains(0.25, l, r);
  std::vector<double> left(2000), right(2000);
  stereo.voice->render(left.data(), right.data(), 2000, l, r);
  // Rendering without control ticks in between gives the same samples as process().
  std::vector<double> x(2000);
  for (double& v : x) v = mono.voice->process();
  double power = 0, panned = 0;
  for (int i = 0; i < 2000; i++)
  {
    ASSERT_DOUBLE_EQ(left[i], x[i] * l);
    ASSERT_DOUBLE_EQ(right[i], x[i] * r);
    power += x[i] * x[i];
    panned += left[i] * left[i] + right[i] * right[i];
  }
  EXPECT_NEAR(panned / power, 1.0, 1e-9) << "panning keeps the power";
  // One channel may be left out, and gains that are not numbers give silence.
  stereo.voice->render(nullptr, right.data(), 100, l, NAN);
  for (int i = 0; i < 100; i++) EXPECT_EQ(right[i], 0.0);
}

TEST(VoiceVolume, ScalesTheOutputLinearly)
{
  Rig reference;
  reference.noteOn(57);
  const double level = voicetest::rms(reference.render(9600));
  ASSERT_GT(level, 0.1);
  for (double volume : {0.0, 0.25, 0.5, 2.0})
  {
    Rig rig;
    rig.param(1, volume);
    rig.noteOn(57);
    EXPECT_NEAR(voicetest::rms(rig.render(9600)), volume * level, 1e-9) << volume;
  }
  // Out of range volumes are held to 0..2.
  Rig loud;
  loud.param(1, 50.0);
  loud.noteOn(57);
  EXPECT_NEAR(voicetest::rms(loud.render(9600)), 2.0 * level, 1e-9);
}

TEST(VoiceRobustness, ValuesThatAreNotNumbersAreIgnored)
{
  Rig plain, poked;
  for (int index = -1; index <= 17; index++)
    for (double bad : {NAN, INFINITY, -INFINITY}) poked.param(index, bad);
  EXPECT_EQ(poked.voice->getCutoff(), plain.voice->getCutoff());
  plain.noteOn(60, 0.8);
  poked.noteOn(60, 0.8);
  EXPECT_EQ(plain.render(4800), poked.render(4800));
  // A velocity that is not a number counts as 0; notes outside 0..127 are held to it.
  poked.noteOn(-20, NAN);
  EXPECT_EQ(poked.voice->lastNote(), 0);
  poked.noteOn(300, 5.0);
  EXPECT_EQ(poked.voice->lastNote(), 127);
  for (double v : poked.render(4800)) ASSERT_TRUE(std::isfinite(v));
}

TEST(VoiceRobustness, AnyParametersGiveFiniteBoundedOutput)
{
  uint32_t seed = 99;
  auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  const double extremes[] = {-1e9, -1.0, 0.0, 0.5, 1.0, 1e9};
  for (int round = 0; round < 60; round++)
  {
    Rig rig(round % 3 == 0 ? 8000.0 : round % 3 == 1 ? 44100.0 : 192000.0);
    for (int index = 1; index <= 15; index++)
    {
      const double u = uniform();
      rig.param(index, u < 0.3 ? extremes[static_cast<int>(u * 20) % 6] : uniform() * 3 - 1);
    }
    rig.noteOn(static_cast<int>(uniform() * 128), uniform());
    for (int part = 0; part < 4; part++)
    {
      const auto x = rig.render(1000);
      for (double v : x)
      {
        ASSERT_TRUE(std::isfinite(v)) << "round " << round;
        ASSERT_LT(std::fabs(v), 25.0) << "round " << round;
      }
      if (part == 1) rig.noteOn(static_cast<int>(uniform() * 128), uniform());
      if (part == 2) rig.noteOff();
    }
  }
}

TEST(VoiceRobustness, ParametersMayChangeFromAnotherThreadWhileRendering)
{
  // The editor sets synth parameters on the main thread while the audio thread renders.
  Rig rig;
  std::atomic<bool> done{false};
  std::thread editor([&] {
    // However many rounds a slow renderer gives it: the counter wraps, the values never overflow.
    for (unsigned i = 0; !done.load(); i++)
    {
      rig.param(1 + static_cast<int>(i % 15), (i % 1000 * 7919 % 1000) / 500.0 - 0.5);
      if (i % 64 == 0) std::this_thread::yield();
    }
  });
  for (int n = 0; n < 40; n++)
  {
    rig.noteOn(36 + n % 40, 0.8);
    for (double v : rig.render(1200)) ASSERT_TRUE(std::isfinite(v));
    rig.noteOff();
  }
  done = true;
  editor.join();
}

TEST(VoiceRobustness, SilenceAfterTheReleaseStaysExactlyZero)
{
  // Once released the voice stops; no tail of tiny numbers is left running.
  Rig rig;
  rig.param(8, 0.8);
  rig.noteOn(40);
  rig.skip(4800);
  rig.noteOff();
  rig.skip(4800);
  EXPECT_FALSE(rig.voice->isActive());
  for (double v : rig.render(4800)) EXPECT_EQ(v, 0.0);
  // The next note sounds again.
  rig.noteOn(40);
  EXPECT_GT(voicetest::rms(rig.render(4800)), 0.05);
}

}  // namespace
