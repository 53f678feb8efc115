// The voice's pitch model: note tables, pitch to Hz, the band-limited tables and their choice,
// per-rate frequency tables, octave and master tune, and pitches through the tuning client.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

#include "sources/mts-esp/libMTSClient.h"
#include "tests/engine/fake_mts/fake_mts_control.h"
#include "tests/engine/test_voice_rig.h"

using voicetest::Rig;

namespace {

// Checks two tables of 136 entries: one rising from note 0, the other holding the frequencies n
// semitones below note 0. The second is anchored at the rounded 8.176 Hz, so its expected values
// start from that number, not from 440 Hz.
TEST(VoiceNoteTables, FollowEqualTemperamentAtTheirRounding)
{
  for (int n = 0; n < 136; n++)
  {
    const double exact = 440.0 * std::pow(2.0, (n - 69) / 12.0);
    // The tolerance is half a unit of the last stored decimal: three decimals in general, two for
    // notes 124 to 127, as in 10548.08. The extra 1e-9 absorbs floating-point error.
    const double step = (n >= 124 && n <= 127) ? 0.005 : 0.0005;
    EXPECT_NEAR(Voice::MIDI2Hz[n], exact, step + 1e-9) << n;
    EXPECT_NEAR(Voice::AntiMIDI2Hz[n], 8.176 * std::pow(2.0, -n / 12.0), 5e-11) << n;
  }
  EXPECT_EQ(Voice::MIDI2Hz[69], 440.0);
  EXPECT_EQ(Voice::MIDI2Hz[135], 19912.127);
  EXPECT_EQ(Voice::MIDI2Hz[124], 10548.08);
  EXPECT_EQ(Voice::AntiMIDI2Hz[135], 0.0033570162);
}

// Pitch counts 1/128 semitone, so note 69 is 69 * 128 = 8832.
struct HzCase
{
  int pitch;
  double hz;
};

class VoiceConvert2Hz : public ::testing::TestWithParam<HzCase>
{};

TEST_P(VoiceConvert2Hz, InterpolatesTheTables)
{
  EXPECT_NEAR(Voice::convert2Hz(GetParam().pitch), GetParam().hz, 1e-9);
}

// Between notes the result is linear in Hz: pitch 64 lies halfway from 8.176 to 8.662, giving
// 8.419. Negative pitches read the table below note 0, and anything beyond 17280 (135 * 128)
// either way is held to the end entry.
INSTANTIATE_TEST_SUITE_P(Pitches, VoiceConvert2Hz,
                         ::testing::Values(HzCase{0, 8.176}, HzCase{8832, 440.0}, HzCase{64, 8.419},
                                           HzCase{1, 8.176 + 0.486 / 128},
                                           HzCase{17279, 18794.545 + 127 * (19912.127 - 18794.545) / 128},
                                           HzCase{17280, 19912.127}, HzCase{1000000, 19912.127},
                                           HzCase{-128, 7.7171163805},
                                           HzCase{-64, 8.176 + 64 * (7.7171163805 - 8.176) / 128},
                                           HzCase{-17280, 0.0033570162}, HzCase{-1000000, 0.0033570162}));

TEST(VoiceConvert2Hz, RisesOverTheWholeRange)
{
  // The strict rise must also hold across 0, where the two tables meet. A halving search over
  // pitch relies on such an order.
  for (int p = -17280; p < 17280; p++) ASSERT_LT(Voice::convert2Hz(p), Voice::convert2Hz(p + 1)) << p;
}

TEST(VoiceWaveTables, BandsHoldTheirHarmonicCounts)
{
  // Each band holds 2048 / 2^(t/2) harmonics, rounded to nearest: band 9 gives 90.5, hence 91, and
  // the last band keeps only the fundamental.
  const int expected[Voice::kBands] = {2048, 1448, 1024, 724, 512, 362, 256, 181, 128, 91, 64,
                                       45,   32,   23,   16,  11,  8,   6,   4,   3,   2,  1};
  for (int t = 0; t < Voice::kBands; t++) EXPECT_EQ(Voice::harmonicsInBand(t), expected[t]) << t;
}

// Spectrum of one table period: the saw of band t has exactly its harmonics, falling as 1/k
// under a gentle taper, and the square only the odd ones.
TEST(VoiceWaveTables, TablesAreBandLimited)
{
  constexpr int n = Voice::kTableSize;
  for (int t : {5, 12, 17, 21})
  {
    const int h = Voice::harmonicsInBand(t);
    for (bool square : {false, true})
    {
      const double* table = square ? Voice::squareTable(t) : Voice::sawTable(t);
      // Looks up to eight harmonics past the band's limit to catch leakage. It stops below n / 2,
      // where the factor 2 in the amplitude formula would no longer hold.
      for (int k = 1; k <= std::min(h + 8, n / 2 - 1); k++)
      {
        std::complex<double> acc = 0.0;
        // Correlates one period with harmonic k. Scaling the magnitude by 2 / n gives the peak
        // amplitude of that sinusoid.
        for (int i = 0; i < n; i++) acc += table[i] * std::polar(1.0, -2.0 * voicetest::kPi * k * i / n);
        const double amp = 2.0 * std::abs(acc) / n;
        if (k > h || (square && k % 2 == 0))
        {
          EXPECT_LT(amp, 1e-9) << "band " << t << " harmonic " << k << (square ? " square" : " saw");
        }
        else if (k == 1)
        {
          EXPECT_NEAR(amp, 0.5, 1e-9);
        }
        else
        {
          EXPECT_LE(amp, 0.5 / k + 1e-9);
          // The taper may take away at most 46 percent: a third harmonic must lie between 0.09 and
          // 0.1667.
          EXPECT_GE(amp, 0.54 * 0.5 / k - 1e-9);
        }
      }
    }
  }
}

struct BandCase
{
  uint32_t tableStepsPerSample;
  int band;
};

class VoiceBandChoice : public ::testing::TestWithParam<BandCase>
{};

TEST_P(VoiceBandChoice, FollowsTheTableStep)
{
  const BandCase c = GetParam();
  // The low 16 bits of an increment are the fraction of a table step. Both ends of the fraction
  // must give the same band, so the choice depends on whole steps alone.
  EXPECT_EQ(Voice::bandForIncrement(c.tableStepsPerSample << 16), c.band);
  EXPECT_EQ(Voice::bandForIncrement((c.tableStepsPerSample << 16) | 0xFFFF), c.band);
}

// A step of 16 picks band 9, whose top harmonic then moves 16 * 91 = 1456 steps per sample, less
// than half of a 4096-step period. From 1024 steps on, the last band is used.
INSTANTIATE_TEST_SUITE_P(Steps, VoiceBandChoice,
                         ::testing::Values(BandCase{0, 0}, BandCase{1, 0}, BandCase{2, 3}, BandCase{3, 4},
                                           BandCase{4, 5}, BandCase{16, 9}, BandCase{1024, 21}, BandCase{1448, 21},
                                           BandCase{4095, 21}));

TEST(VoiceFrequencyTables, FollowTheSampleRate)
{
  auto v = std::make_unique<Voice>();
  v->setSampleRate(48000.0);
  // A full period is 2^28 phase units and the increment is truncated: 440 Hz at 48000 gives
  // 2460658.
  EXPECT_EQ(v->phaseIncrementFor(8832), static_cast<uint32_t>(440.0 * 268435456.0 / 48000.0));
  EXPECT_DOUBLE_EQ(v->radiansFor(8832), 440.0 * 2 * voicetest::kPi / 48000.0);
  EXPECT_DOUBLE_EQ(v->resonanceScalerFor(0), 4.1);
  EXPECT_DOUBLE_EQ(v->resonanceScalerFor(17280), 4.005);
  // 1000 Hz lies a third of the way from 500 to 2000 Hz.
  const int p1000 = static_cast<int>(83 * 128 + 128 * (1000.0 - 987.767) / (1046.502 - 987.767));
  // The whole-number pitch 10650 is really about 999.7 Hz, so the expected scaler is worked out
  // from this frequency and not from 1000.
  const double f = Voice::convert2Hz(p1000);
  EXPECT_DOUBLE_EQ(v->resonanceScalerFor(p1000), 4.1 + (f - 500) * (4.005 - 4.1) / 1500);
  v->setSampleRate(96000.0);
  EXPECT_EQ(v->phaseIncrementFor(8832), static_cast<uint32_t>(440.0 * 268435456.0 / 96000.0));
}

TEST(VoiceFrequencyTables, BadRatesAreIgnored)
{
  auto v = std::make_unique<Voice>();
  v->setSampleRate(48000.0);
  for (double bad : {0.0, -44100.0, double(NAN), double(INFINITY)})
  {
    v->setSampleRate(bad);
    EXPECT_EQ(v->getSampleRate(), 48000.0);
  }
  // A very low rate keeps the increment below a whole period per sample.
  v->setSampleRate(100.0);
  // The top table pitch, 19912.127 Hz, would run through about 199 periods per sample at this
  // rate, so the increment has to be limited.
  EXPECT_LT(v->phaseIncrementFor(17280), 1u << 28);
}

// Both voices are set up before either renders. If they shared one frequency table, the 96000 Hz
// setup would make the first voice sound at 220 Hz.
TEST(VoiceFrequencyTables, EachVoiceKeepsItsOwnRate)
{
  Rig a(48000), b(96000);
  a.noteOn(69);
  b.noteOn(69);
  a.skip(4800);
  b.skip(9600);
  EXPECT_NEAR(voicetest::zeroCrossingFrequency(a.render(48000), 48000), 440.0, 0.1);
  EXPECT_NEAR(voicetest::zeroCrossingFrequency(b.render(96000), 96000), 440.0, 0.1);
}

struct TotalPitchCase
{
  double octave, tune;
  int note, total;
};

class VoiceTotalPitch : public ::testing::TestWithParam<TotalPitchCase>
{};

TEST_P(VoiceTotalPitch, AddsOctaveAndMasterTune)
{
  const TotalPitchCase c = GetParam();
  Rig rig;
  rig.param(5, c.octave);
  rig.param(2, c.tune);
  rig.noteOn(c.note);
  EXPECT_EQ(rig.voice->getTotalPitch(), c.total);
}

// The total is note * 128 + (octave - 1) * 1536 + tune, so octave 0 turns 7680 into 6144. A tune
// of 200 is held to 128, fractional settings become whole numbers, and the sum itself may leave
// the table range.
INSTANTIATE_TEST_SUITE_P(Cases, VoiceTotalPitch,
                         ::testing::Values(TotalPitchCase{0, 0, 60, 6144}, TotalPitchCase{1, 0, 60, 7680},
                                           TotalPitchCase{2, 0, 60, 9216}, TotalPitchCase{1, 128, 60, 7808},
                                           TotalPitchCase{1, -127, 60, 7553}, TotalPitchCase{2, 128, 127, 17920},
                                           TotalPitchCase{0, -127, 0, -1663}, TotalPitchCase{1, 200, 60, 7808},
                                           TotalPitchCase{1.4, 0.4, 60, 7680}));

TEST(VoicePitch, ExtremePitchesUseTheTableEnds)
{
  Rig rig;
  rig.param(5, 2);
  rig.param(2, 128);
  rig.noteOn(127);  // total pitch 17920, beyond the tables
  EXPECT_EQ(rig.voice->getPhaseIncrement(), rig.voice->phaseIncrementFor(17280));
  rig.param(5, 0);
  rig.param(2, -127);
  rig.noteOn(0);
  // The total pitch here is -1663, yet the oscillator stops at pitch 0, although convert2Hz goes
  // on below it.
  EXPECT_EQ(rig.voice->getPhaseIncrement(), rig.voice->phaseIncrementFor(0));
  for (double v : rig.render(4800)) ASSERT_TRUE(std::isfinite(v));
}

TEST(VoicePitch, OctaveAndTuneSurviveASampleRateChange)
{
  Rig rig(44100);
  rig.param(5, 0.0);
  rig.param(2, 128.0);
  rig.voice->setSampleRate(48000);
  rig.noteOn(60);
  // 7680 - 1536 + 128 = 6272: a new rate rebuilds the frequency tables but must keep the pitch
  // offsets.
  EXPECT_EQ(rig.voice->getTotalPitch(), 60 * 128 - 1536 + 128);
}

TEST(VoiceTuning, WithoutAMasterNotesAreEqualTempered)
{
  EXPECT_EQ(Voice::tunedPitch(nullptr, 60), 7680);
  MTS_LoadLibraryFrom("");
  MTSClient* client = MTS_RegisterClient();
  EXPECT_EQ(Voice::tunedPitch(client, 60), 7680);
  EXPECT_EQ(Voice::tunedPitch(client, 0), 0);
  EXPECT_EQ(Voice::tunedPitch(client, 127), 127 * 128);
  MTS_DeregisterClient(client);
}

// The fake master is loaded and active before the client registers, and teardown runs in reverse,
// so the client is gone before the fake is unloaded.
class VoiceTuningWithMaster : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fake.load());
    fake.setMaster(true);
    client = MTS_RegisterClient();
  }
  void TearDown() override
  {
    MTS_DeregisterClient(client);
    fake.unload();
  }
  FakeMts fake;
  MTSClient* client = nullptr;
};

TEST_F(VoiceTuningWithMaster, HalvingSearchFindsThePitchOfTheMastersFrequency)
{
  for (int note : {1, 30, 60, 69, 100, 127})
  {
    const double target = fake.table()[note];
    const int p = Voice::tunedPitch(client, note);
    // Within a few steps of 1/128 semitone of the master's frequency.
    EXPECT_NEAR(p, note * 128, 4) << note;
    // Turns the frequency ratio into pitch steps: 12 * 128 steps make an octave.
    EXPECT_NEAR(std::log2(Voice::convert2Hz(p) / target) * 12 * 128, 0.0, 4.0) << note;
  }
  // 300 Hz is near pitch 7983, far from the note's own 7680, so a result that ignored the master
  // would fail.
  fake.table()[60] = 300.0;  // a retuned note
  const int p = Voice::tunedPitch(client, 60);
  EXPECT_NEAR(std::log2(Voice::convert2Hz(p) / 300.0) * 12 * 128, 0.0, 4.0);
}

TEST_F(VoiceTuningWithMaster, ResultStaysWithinTheSearchRange)
{
  fake.table()[10] = 1.0;
  fake.table()[11] = 40000.0;
  // 1 Hz and 40000 Hz lie outside the table from 0 to 17280. The search ends 4 steps short of
  // either end, which is also the tolerance used above.
  EXPECT_EQ(Voice::tunedPitch(client, 10), 4);
  EXPECT_EQ(Voice::tunedPitch(client, 11), 17276);
  fake.table()[12] = NAN;
  fake.table()[13] = -3.0;
  EXPECT_EQ(Voice::tunedPitch(client, 12), 12 * 128) << "an unusable frequency keeps the note";
  EXPECT_EQ(Voice::tunedPitch(client, 13), 13 * 128);
}

// A synth that retunes every note a quarter tone up.
struct QuarterToneHost : VoiceHost
{
  // 64 is half of the 128 steps in a semitone.
  int getFrequency(int note) override { return note * 128 + 64; }
};

TEST(VoiceTuning, TheHostGivesTheNotePitch)
{
  // Declared before the rig, so the host outlives the voice that was given its address.
  QuarterToneHost host;
  Rig rig;
  rig.voice->setHost(&host);
  rig.noteOn(69);
  EXPECT_EQ(rig.voice->getTotalPitch(), 69 * 128 + 64);
  rig.skip(4800);
  // The expected 453.08 Hz is the midpoint in Hz, as the table interpolates linearly. A true
  // quarter tone, 452.89 Hz, would miss the 0.1 tolerance.
  EXPECT_NEAR(voicetest::zeroCrossingFrequency(rig.render(48000), 48000), 440.0 + 0.5 * (466.164 - 440.0), 0.1);
}

}  // namespace
