// The voice's oscillator as heard: pitch, octave and master tune, band limiting, waveform
// changes and the noise generator, measured on rendered output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/test_voice_rig.h"

using voicetest::Rig;

namespace {

struct PitchCase
{
  double rate;
  double waveform;
  double octave;  // 0 = 16', 1 = 8', 2 = 4'
  double tune;  // 1/128 semitone
  int note;
  double hz;
};

class VoicePitch : public ::testing::TestWithParam<PitchCase>
{};

TEST_P(VoicePitch, RenderedFrequencyMatchesTheNote)
{
  const PitchCase c = GetParam();
  Rig rig(c.rate);
  rig.param(6, c.waveform);
  rig.param(5, c.octave);
  rig.param(2, c.tune);
  rig.noteOn(c.note);
  rig.skip(static_cast<int>(c.rate / 10));  // past the attack and the filter's start-up
  const auto x = rig.render(static_cast<int>(c.rate));
  EXPECT_NEAR(voicetest::zeroCrossingFrequency(x, c.rate), c.hz, c.hz * 2e-4);
}

INSTANTIATE_TEST_SUITE_P(Notes, VoicePitch,
                         ::testing::Values(PitchCase{48000, 0, 1, 0, 69, 440.0},  // note 69 at 8', no master tune
                                           PitchCase{44100, 0, 1, 0, 69, 440.0},  // at another rate
                                           PitchCase{48000, 1, 1, 0, 69, 440.0},  // square
                                           PitchCase{48000, 0, 0, 0, 69, 220.0},  // 16'
                                           PitchCase{48000, 0, 2, 0, 69, 880.0},  // 4'
                                           PitchCase{48000, 0, 1, 128, 69, 466.164},  // one semitone up
                                           PitchCase{48000, 0, 1, -127, 69, 415.305 + 1.0 / 128 * (440.0 - 415.305)},
                                           PitchCase{48000, 0, 1, 64, 69, 440.0 + 0.5 * (466.164 - 440.0)},
                                           PitchCase{48000, 0, 1, 0, 60, 261.626},
                                           PitchCase{96000, 1, 1, 0, 33, 55.0}));

// Energy of the rendered spectrum, in dB relative to the fundamental: everything above a quarter
// of the sample rate, and everything that is not a harmonic below the Nyquist frequency (aliases).
struct SpectrumShare
{
  double aboveQuarter;
  double aliases;
};

SpectrumShare measureSpectrum(const std::vector<double>& x, double f0, double rate)
{
  const size_t size = 1 << 15;
  const auto p = voicetest::powerSpectrum(x, size);
  const double bin = rate / size;
  const int k0 = static_cast<int>(f0 / bin + 0.5);
  double fundamental = 0, above = 0, aliases = 0;
  for (int k = k0 - 4; k <= k0 + 4; k++) fundamental += p[k];
  for (size_t k = 1; k < p.size(); k++)
  {
    const double f = k * bin;
    if (f > rate / 4) above += p[k];
    const double h = std::round(f / f0);
    const bool harmonic = h >= 1 && h * f0 < rate / 2 && std::fabs(f - h * f0) <= 4 * bin;
    if (!harmonic) aliases += p[k];
  }
  return {10 * std::log10(above / fundamental), 10 * std::log10(aliases / fundamental)};
}

// A saw or square computed the plain way, without band limiting, at the same level.
std::vector<double> naiveWave(bool square, double f0, double rate, size_t n)
{
  std::vector<double> x(n);
  double phase = 0;
  for (auto& v : x)
  {
    v = square ? (phase < 0.5 ? 0.39 : -0.39) : 0.785 * (1 - 2 * phase);
    phase += f0 / rate;
    if (phase >= 1) phase -= 1;
  }
  return x;
}

class VoiceBandLimit : public ::testing::TestWithParam<std::tuple<int, int>>
{};

TEST_P(VoiceBandLimit, HighNotesKeepTheirEnergyBelowNyquist)
{
  const auto [waveform, note] = GetParam();
  const double rate = 48000;
  Rig rig(rate);
  rig.param(6, waveform);
  rig.noteOn(note);
  rig.skip(4800);
  const auto x = rig.render(1 << 15);
  const double f0 = Voice::convert2Hz(note * 128);

  const SpectrumShare voice = measureSpectrum(x, f0, rate);
  EXPECT_LT(voice.aboveQuarter, -14.0) << "energy above Nyquist/2, dB below the fundamental";
  EXPECT_LT(voice.aliases, -40.0) << "aliased energy, dB below the fundamental";

  // The same measure on a wave that is not band-limited shows what it catches.
  const SpectrumShare naive = measureSpectrum(naiveWave(waveform == 1, f0, rate, 1 << 15), f0, rate);
  EXPECT_GT(naive.aliases, -20.0);
}

INSTANTIATE_TEST_SUITE_P(SawAndSquare, VoiceBandLimit,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(96, 103, 108, 115, 120)));

TEST(VoiceWaveform, SquareHasOnlyOddHarmonicsAndSawBoth)
{
  const double rate = 48000;
  const double f0 = Voice::convert2Hz(57 * 128);  // 220 Hz
  for (int waveform : {0, 1})
  {
    Rig rig(rate);
    rig.param(6, waveform);
    rig.noteOn(57);
    rig.skip(4800);
    const auto x = rig.render(24000);
    const double h1 = voicetest::amplitudeAt(x, f0, rate);
    const double h2 = voicetest::amplitudeAt(x, 2 * f0, rate);
    const double h3 = voicetest::amplitudeAt(x, 3 * f0, rate);
    if (waveform == 0)
    {
      EXPECT_NEAR(h2 / h1, 0.5, 0.03);
      EXPECT_NEAR(h3 / h1, 1.0 / 3, 0.03);
    }
    else
    {
      EXPECT_LT(h2 / h1, 1e-3);
      EXPECT_NEAR(h3 / h1, 1.0 / 3, 0.03);
    }
  }
}

TEST(VoiceWaveform, ChangeWhileSoundingTakesEffectOnTheNextTick)
{
  const double rate = 48000;
  const double f0 = Voice::convert2Hz(57 * 128);
  Rig rig(rate);
  rig.noteOn(57);
  rig.skip(4800);
  rig.param(6, 1.0);  // square
  rig.skip(rig.tickLength());
  const auto x = rig.render(24000);
  EXPECT_LT(voicetest::amplitudeAt(x, 2 * f0, rate) / voicetest::amplitudeAt(x, f0, rate), 1e-3);
}

TEST(VoiceNoise, IsNonSilentZeroMeanAndBounded)
{
  Rig rig(48000);
  rig.param(6, 2.0);
  rig.noteOn(60);
  rig.skip(480);
  const auto x = rig.render(96000);
  double sum = 0, peak = 0;
  for (double v : x)
  {
    ASSERT_TRUE(std::isfinite(v));
    sum += v;
    peak = std::max(peak, std::fabs(v));
  }
  const double rms = voicetest::rms(x);
  EXPECT_GT(rms, 0.3);  // uniform over +-1 at 10/9 gain: about 0.64
  EXPECT_LT(std::fabs(sum / x.size()), 0.02 * rms);
  EXPECT_LE(peak, 1.5);
  // Not a tone: no sample value repeats for long.
  int repeats = 0;
  for (size_t i = 1; i < x.size(); i++) repeats += x[i] == x[i - 1];
  EXPECT_LT(repeats, 10);
}

TEST(VoiceNoise, SoundsWhateverThePitch)
{
  // With key tracking off the filter does not follow the note, so two notes render alike.
  Rig low(48000), high(48000);
  for (Rig* r : {&low, &high}) r->param(6, 2.0);
  low.noteOn(20);
  high.noteOn(120);
  EXPECT_EQ(low.render(4800), high.render(4800));
}

TEST(VoiceSilence, BeforeAnyNoteTheVoiceRendersZero)
{
  Rig rig(48000);
  for (double v : rig.render(480)) EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(rig.voice->isActive());
}

}  // namespace
