// The voice's four-pole ladder filter as heard: attenuation of a harmonic against the cutoff,
// resonance and its gain compensation, key tracking, envelope and velocity modulation, and the
// saturated feedback staying bounded.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/test_voice_rig.h"

using voicetest::Rig;

namespace {

constexpr double kFilterRate = 48000;

// The cutoff parameter value that puts the cutoff at a pitch (1/128 semitone).
double cutoffAt(int pitch) { return (pitch + 0.5) / Voice::kMaxPitch; }

struct FilterSetup
{
  int note = 36;
  double cutoff = 1.0;
  double resonance = 0.0;
  double keyTrack = 0.0;
  double envAmount = 0.0;
  double velocityAmount = 0.0;
  double velocity = 1.0;
};

// Amplitude of harmonic h of the note's saw, rendered for a second after the attack.
double harmonic(const FilterSetup& s, int h)
{
  Rig rig(kFilterRate);
  rig.param(7, s.cutoff);
  rig.param(8, s.resonance);
  rig.param(10, s.keyTrack);
  rig.param(9, s.envAmount);
  rig.param(11, s.velocityAmount);
  rig.param(13, 1.0);  // envelope 1 stays near 1 for the filter envelope
  rig.noteOn(s.note, s.velocity);
  rig.skip(4800);
  const auto x = rig.render(48000);
  return voicetest::amplitudeAt(x, h * Voice::convert2Hz(s.note * 128), kFilterRate);
}

class VoiceFilterCutoff : public ::testing::TestWithParam<std::tuple<int, double, double>>
{};

// Harmonic 16 of note 36 (1046.5 Hz, pitch 84 * 128) against cutoffs around it: four one-pole
// stages give -12 dB at the cutoff and about -24 dB per octave above it.
TEST_P(VoiceFilterCutoff, AttenuatesTheHarmonicAsFourPoles)
{
  const auto [semitones, expectedDb, toleranceDb] = GetParam();
  FilterSetup open;
  const double reference = harmonic(open, 16);
  FilterSetup s;
  s.cutoff = cutoffAt(84 * 128 + semitones * 128);
  EXPECT_NEAR(voicetest::dB(harmonic(s, 16) / reference), expectedDb, toleranceDb);
}

INSTANTIATE_TEST_SUITE_P(CutoffAroundTheHarmonic, VoiceFilterCutoff,
                         ::testing::Values(std::make_tuple(24, -1.05, 0.3), std::make_tuple(12, -3.87, 0.4),
                                           std::make_tuple(0, -12.04, 0.5), std::make_tuple(-12, -27.96, 1.0),
                                           std::make_tuple(-24, -49.2, 3.0)));

TEST(VoiceFilter, ResonanceRaisesTheCutoffAndLowersThePassband)
{
  FilterSetup plain;
  plain.cutoff = cutoffAt(84 * 128);
  FilterSetup resonant = plain;
  resonant.resonance = 0.9;
  // At the cutoff the harmonic rises well above its level without resonance.
  EXPECT_GT(voicetest::dB(harmonic(resonant, 16) / harmonic(plain, 16)), 18.0);
}

TEST(VoiceFilter, GainCompensationFollowsTheResonance)
{
  struct Case
  {
    double resonance, compensation;
  };
  for (Case c : {Case{0.0, 1.0}, Case{0.25, 1.75}, Case{0.5, 2.0}, Case{0.9, 1.36}, Case{1.0, 1.0}})
  {
    Rig rig(kFilterRate);
    rig.param(8, c.resonance);
    rig.noteOn(60);
    rig.skip(1);
    EXPECT_NEAR(rig.voice->gainCompensation(), c.compensation, 1e-12) << c.resonance;
  }
  // Well below the cutoff the feedback k lowers the level to 1 / (1 + k), and the compensation
  // brings it back up.
  const int cutoffPitch = 96 * 128;  // 2093 Hz
  FilterSetup base;
  base.cutoff = cutoffAt(cutoffPitch);
  const double level0 = harmonic(base, 1);
  for (double r : {0.25, 0.5, 0.9})
  {
    FilterSetup s = base;
    s.resonance = r;
    const double k = 4.005 * r;  // the resonance scaler above 2 kHz
    const double n = 2.0 - std::pow(2.0 * std::fabs(r - 0.5), 2.0);
    EXPECT_NEAR(harmonic(s, 1) / level0, n / (1.0 + k), 0.05 * n / (1.0 + k)) << r;
  }
}

TEST(VoiceFilter, FullResonanceOscillatesButStaysBounded)
{
  for (double cutoff : {0.3, 0.6, 0.95})
  {
    for (double waveform : {0.0, 2.0})
    {
      Rig rig(kFilterRate);
      rig.param(6, waveform);
      rig.param(7, cutoff);
      rig.param(8, 1.0);
      rig.noteOn(40);
      const auto x = rig.render(96000);
      double peak = 0;
      for (double v : x)
      {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
      }
      EXPECT_LT(peak, 12.0) << cutoff;
      EXPECT_GT(voicetest::rms(voicetest::slice(x, 48000, 48000)), 0.01);
    }
  }
}

TEST(VoiceFilter, KeyTrackingMovesTheCutoffWithTheNote)
{
  // Cutoff at harmonic 4 of note 48 (pitch 72 * 128); the same harmonic of note 60 lies an
  // octave higher. With full tracking the cutoff follows, so the harmonic keeps its level.
  auto ratio = [](int note, double track) {
    FilterSetup s;
    s.note = note;
    s.cutoff = cutoffAt(72 * 128);
    s.keyTrack = track;
    return voicetest::dB(harmonic(s, 4) / harmonic(s, 1));
  };
  EXPECT_NEAR(ratio(60, 1.0), ratio(48, 1.0), 0.5);
  EXPECT_LT(ratio(60, 0.0), ratio(48, 0.0) - 12.0);
  EXPECT_LT(ratio(60, -1.0), ratio(60, 0.0) - 12.0) << "negative tracking closes the filter for higher notes";
  EXPECT_NEAR(ratio(48, -1.0), ratio(48, 1.0), 0.01) << "note 48 is the pivot";
}

TEST(VoiceFilter, EnvelopeAndVelocityRaiseTheCutoff)
{
  // An octave (1536) of modulation sounds like an octave more of cutoff.
  const double octave = 1536.0 / 12289.0;
  const int base = 72 * 128 - 1536;  // an octave below harmonic 4 of note 48
  FilterSetup raised;
  raised.note = 48;
  raised.cutoff = cutoffAt(base + 1536);
  const double reference = harmonic(raised, 4);

  FilterSetup velocity = raised;
  velocity.cutoff = cutoffAt(base);
  velocity.velocityAmount = octave;
  EXPECT_NEAR(voicetest::dB(harmonic(velocity, 4) / reference), 0.0, 0.3);

  velocity.velocity = 0.0;  // no velocity, no modulation
  FilterSetup closed = velocity;
  closed.velocityAmount = 0.0;
  EXPECT_NEAR(harmonic(velocity, 4), harmonic(closed, 4), 1e-9);

  FilterSetup envelope = raised;
  envelope.cutoff = cutoffAt(base);
  envelope.envAmount = octave;
  EXPECT_NEAR(voicetest::dB(harmonic(envelope, 4) / reference), 0.0, 0.6);

  FilterSetup lowered = raised;
  lowered.envAmount = -octave;
  EXPECT_LT(harmonic(lowered, 4), reference / 3);
}

}  // namespace
