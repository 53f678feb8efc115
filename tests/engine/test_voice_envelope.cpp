// The voice's envelopes: attack, decay and release times, "Env" and "Gate" amp modes, single and
// multiple triggering, note counting and velocity gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/test_voice_rig.h"

using voicetest::Rig;

namespace {

constexpr double kLn10 = 2.302585092994046;

double attackRate(double rate) { return kLn10 * std::pow(10.0, 2.3) / rate; }
double decayRate(double decay, double rate) { return std::pow(10.0, 2.3 - 4.5 * decay) * kLn10 / rate; }
// Samples an envelope of the given rate takes from `from` to reach `to`, heading for `target`.
double samplesBetween(double from, double to, double target, double rate)
{
  return std::log((to - target) / (from - target)) / std::log(1.0 - rate);
}

// Index of the last sample that is not exactly zero, or -1.
int lastSound(const std::vector<double>& x)
{
  for (int i = static_cast<int>(x.size()) - 1; i >= 0; i--)
    if (x[i] != 0.0) return i;
  return -1;
}

TEST(VoiceEnvelope, RatesMatchTheirTimeConstants)
{
  struct Case
  {
    double decay;
    double rate;  // per sample at 44.1 kHz
  };
  // The rates at 44,100 Hz: attack 0.0104 (decay 0 decays at the attack rate), decay 0.5 5.86e-5,
  // decay 1 3.29e-7.
  for (Case c : {Case{0.0, 0.0104}, Case{0.5, 5.86e-5}, Case{1.0, 3.29e-7}})
  {
    Rig rig(44100);
    rig.param(14, 0.0);  // Env
    rig.param(13, c.decay);
    rig.noteOn(60);
    // Attack: the distance to 10/9 shrinks by the attack rate every sample.
    rig.skip(10);
    const double a0 = rig.voice->envelope1();
    rig.skip(1);
    const double a1 = rig.voice->envelope1();
    EXPECT_NEAR(1.0 - (10.0 / 9 - a1) / (10.0 / 9 - a0), 0.0104, 0.0104 * 0.005);
    // Decay: the distance to -1/9 shrinks by the decay rate.
    rig.skip(300);
    const double d0 = rig.voice->envelope1();
    rig.skip(1);
    const double d1 = rig.voice->envelope1();
    ASSERT_GT(d1, 0.0);
    EXPECT_NEAR(1.0 - (d1 + 1.0 / 9) / (d0 + 1.0 / 9), c.rate, c.rate * 0.005) << "decay " << c.decay;
  }
}

class VoiceEnvelopeTimes : public ::testing::TestWithParam<std::tuple<double, double>>
{};

// In "Env" mode the voice rises to full level and then falls silent after the decay, key held.
TEST_P(VoiceEnvelopeTimes, AttackThenDecayToSilence)
{
  const auto [rate, decay] = GetParam();
  const double attack = samplesBetween(0.0, 1.0, 10.0 / 9, attackRate(rate));
  const double fall = samplesBetween(1.0, 0.0, -1.0 / 9, decayRate(decay, rate));
  const int length = static_cast<int>(attack + fall + rate * 0.1);
  // A twin in "Gate" mode renders the same wave under an envelope that keeps rising after the
  // attack, so the two part where the attack ends.
  Rig env(rate), gate(rate);
  env.param(14, 0.0);
  env.param(13, decay);
  env.noteOn(60);
  gate.noteOn(60);
  const auto x = env.render(length);
  const auto g = gate.render(length);
  int parted = -1;
  for (int i = 0; i < length && parted < 0; i++)
    if (std::fabs(x[i]) < std::fabs(g[i]) * (1 - 1e-9)) parted = i;
  EXPECT_NEAR(parted, attack, 2.0);
  // Silent, and no longer active, once the decay has reached zero.
  EXPECT_NEAR(lastSound(x), attack + fall, 2.0 + fall * 0.001);
  EXPECT_FALSE(env.voice->isActive());
  EXPECT_TRUE(env.voice->isGateOn());
}

INSTANTIATE_TEST_SUITE_P(RatesAndDecays, VoiceEnvelopeTimes,
                         ::testing::Combine(::testing::Values(44100.0, 48000.0), ::testing::Values(0.0, 0.25, 0.5)));

TEST(VoiceEnvelope, HalfLevelAfterTheAttackTimeConstant)
{
  // 96 samples at 44.1 kHz is one time constant: 1 - 1/e of the way to 10/9.
  Rig rig(44100);
  rig.param(14, 0.0);
  rig.param(13, 1.0);
  rig.noteOn(60);
  rig.skip(96);
  EXPECT_NEAR(rig.voice->envelope1(), 10.0 / 9 * (1 - std::exp(-1.0)), 0.01);
}

TEST(VoiceEnvelope, GateModeHoldsTenNinthsWhateverTheDecay)
{
  for (double decay : {0.0, 0.5})
  {
    Rig env(44100), gate(44100);
    env.param(14, 0.0);
    env.param(13, 1.0);  // stays near full level for seconds
    gate.param(14, 1.0);
    gate.param(13, decay);
    env.noteOn(105);
    gate.noteOn(105);
    const auto e = env.render(44100);
    const auto g = gate.render(44100);
    // Over the last tenth of a second the gate level is 10/9 of the envelope's full level.
    double pe = 0, pg = 0;
    for (size_t i = 39690; i < 44100; i++)
    {
      pe = std::max(pe, std::fabs(e[i]));
      pg = std::max(pg, std::fabs(g[i]));
    }
    EXPECT_NEAR(pg / pe * env.voice->envelope1(), 10.0 / 9, 0.01) << decay;
    EXPECT_TRUE(gate.voice->isActive());
  }
}

TEST(VoiceEnvelope, GateReleaseFallsSilentAtTheAttackRate)
{
  for (double rate : {44100.0, 48000.0})
  {
    Rig rig(rate);
    rig.noteOn(60);
    rig.skip(static_cast<int>(rate / 2));
    rig.noteOff();
    EXPECT_FALSE(rig.voice->isGateOn());
    const auto x = rig.render(static_cast<int>(rate / 10));
    // From 10/9 towards -1/9: zero after ln(11) time constants.
    const double release = samplesBetween(10.0 / 9, 0.0, -1.0 / 9, attackRate(rate));
    EXPECT_NEAR(lastSound(x), release, 2.0);
    EXPECT_FALSE(rig.voice->isActive());
  }
}

TEST(VoiceEnvelope, SingleTriggerKeepsTheEnvelopeOnLegatoNotes)
{
  Rig rig(44100);
  rig.param(14, 0.0);
  rig.noteOn(60);
  rig.skip(13230);  // 0.3 s into the decay
  const double before = rig.voice->envelope1();
  rig.noteOn(64);  // key still held
  rig.skip(1);
  EXPECT_LT(rig.voice->envelope1(), before);
  // A note after the release retriggers.
  rig.noteOff();
  rig.noteOn(67);
  rig.skip(400);
  EXPECT_NEAR(rig.voice->envelope1(), 1.0, 0.02);
}

TEST(VoiceEnvelope, MultipleTriggerRestartsTheAttackOnEveryNote)
{
  Rig rig(44100);
  rig.param(14, 0.0);
  rig.param(12, 1.0);
  rig.noteOn(60);
  rig.skip(13230);
  const double before = rig.voice->envelope1();
  rig.noteOn(64);
  const auto x = rig.render(400);
  EXPECT_GT(rig.voice->envelope1(), before + 0.3);
  EXPECT_NEAR(rig.voice->envelope1(), 1.0, 0.02);
  // The attack starts from where the envelope stood: the level rises over the first samples.
  EXPECT_GT(*std::max_element(x.begin() + 300, x.end()), *std::max_element(x.begin(), x.begin() + 50));
}

TEST(VoiceNotes, RepeatedNoteNeedsAsManyNoteOffs)
{
  Rig rig;
  rig.noteOn(60);
  rig.noteOn(60);
  EXPECT_EQ(rig.voice->noteCount(), 2);
  rig.noteOff();
  EXPECT_TRUE(rig.voice->isGateOn());
  rig.noteOff();
  EXPECT_FALSE(rig.voice->isGateOn());
  EXPECT_EQ(rig.voice->noteCount(), 0);
}

TEST(VoiceNotes, NoteOffAfterADifferentNoteReleases)
{
  Rig rig;
  rig.noteOn(60);
  rig.noteOn(62);
  EXPECT_EQ(rig.voice->noteCount(), 1);
  rig.noteOff();
  EXPECT_FALSE(rig.voice->isGateOn());
  // A stray note-off with nothing held changes nothing.
  rig.noteOff();
  EXPECT_FALSE(rig.voice->isGateOn());
  EXPECT_EQ(rig.voice->noteCount(), 0);
}

struct VelocityCase
{
  double ampVelocity, velocity, gain;
};

class VoiceVelocity : public ::testing::TestWithParam<VelocityCase>
{};

TEST_P(VoiceVelocity, ScalesTheLevel)
{
  const VelocityCase c = GetParam();
  Rig full, scaled;
  full.param(15, 0.0);
  scaled.param(15, c.ampVelocity);
  full.noteOn(60, 1.0);
  scaled.noteOn(60, c.velocity);
  EXPECT_DOUBLE_EQ(scaled.voice->velocityGain(), c.gain);
  const auto a = full.render(4800);
  const auto b = scaled.render(4800);
  for (size_t i = 0; i < a.size(); i++) ASSERT_NEAR(b[i], a[i] * c.gain, 1e-12) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, VoiceVelocity,
                         ::testing::Values(VelocityCase{0.0, 0.3, 1.0}, VelocityCase{1.0, 0.3, 0.3},
                                           VelocityCase{1.0, 0.0, 0.0}, VelocityCase{-1.0, 0.3, 0.7},
                                           VelocityCase{-1.0, 1.0, 0.0}, VelocityCase{0.5, 0.5, 0.75},
                                           VelocityCase{-0.5, 0.5, 0.75}));

}  // namespace
