// The step clock: every note on the sample that tempo, division, swing and sample rate give,
// whatever the block size, without drift over an hour, following the Tempo parameter after
// a reset and taking tempo changes at the next clock.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/sanitizer.h"
#include "test_seq_rig.h"

using seqtest::Grid;
using seqtest::MidiEvent;
using seqtest::SeqRig;
using seqtest::isNoteOff;
using seqtest::isNoteOn;
using seqtest::only;
using seqtest::positions;

namespace {

constexpr int kDiv16 = 15;  // "1/16"
constexpr int kDiv64 = 19;  // "1/64"

// Note-on and note-off positions of the first clocks of a run started at 0, gate 0.5.
void expectGrid(const std::vector<MidiEvent>& log, const Grid& g, int clocks)
{
  std::vector<int64_t> ons, offs;
  for (int j = 0; j < clocks; ++j)
  {
    ons.push_back(g.fire(j));
    offs.push_back(g.fire(j) + g.length(j, 1, 2));
  }
  std::vector<int64_t> gotOn = positions(only(log, isNoteOn));
  // The start's all-notes-off burst comes first; the notes' own note-offs follow it.
  std::vector<int64_t> gotOff = positions(only(log, isNoteOff));
  ASSERT_GE(gotOff.size(), 128u);
  gotOff.erase(gotOff.begin(), gotOff.begin() + 128);
  gotOn.resize(std::min(gotOn.size(), (size_t)clocks));
  gotOff.resize(std::min(gotOff.size(), (size_t)clocks));
  EXPECT_EQ(gotOn, ons);
  EXPECT_EQ(gotOff, offs);
}

struct ClockCase
{
  const char* name;
  double rate;
  int tempo;
  int division;
  double swing;  // per cent
  int clocks;
  int block;
};

// From the slowest to the densest clock, across rates, divisions (dotted and triplet ones
// included) and swings.
const ClockCase kClockCases[] = {
  {"48k 120 1/16 straight", 48000, 120, kDiv16, 50, 40, 64},
  {"48k 120 1/16 swing 75", 48000, 120, kDiv16, 75, 40, 64},
  {"48k 120 1/16 swing 25", 48000, 120, kDiv16, 25, 40, 256},
  {"44.1k 133 1/8T", 44100, 133, 14, 50, 40, 64},
  {"44.1k 37 1/4. swing 33", 44100, 37, 7, 33, 12, 1024},
  {"88.2k 97 1/2T swing 61", 88200, 97, 8, 61, 12, 4096},
  {"96k 1 bpm 1/64", 96000, 1, kDiv64, 50, 6, 8192},
  {"22.05k 960 1/64", 22050, 960, kDiv64, 50, 200, 64},
  {"192k 960 1/64 swing 62.5", 192000, 960, kDiv64, 62.5, 200, 512},
  {"192k 960 1/32. swing 75", 192000, 960, 16, 75, 100, 100},
  {"32k 250 1/16T swing 55", 32000, 250, 17, 55, 100, 64},
  {"22.05k 1 bpm 4/1", 22050, 1, 0, 50, 3, 8192},
};

TEST(SeqClockTest, NotesFallOnTheSamplesTheClockGives)
{
  for (const ClockCase& c : kClockCases)
  {
    SCOPED_TRACE(c.name);
    SeqRig rig(c.rate, c.block);
    rig.set(Quavermill::kTempo, c.tempo);
    rig.set(Quavermill::kDivision, c.division);
    rig.set(Quavermill::kSwing, c.swing);
    rig.plug().seqStart();
    const Grid g{(int64_t)c.rate, c.tempo, c.division, c.swing};
    rig.renderTo(g.fire(c.clocks - 1) + g.length(c.clocks - 1, 1, 2) + 1);
    expectGrid(rig.output(), g, c.clocks);
  }
}

TEST(SeqClockTest, StraightAndSwungSixteenthsAt120)
{
  // 6,000-sample steps; with swing 75 the periods are 9,000 and 3,000. The first clock
  // fires on the first sample, each later one on the sample whose position (counted from
  // 1) reaches its marker.
  struct Case
  {
    double swing;
    std::vector<int64_t> ons, offs;
  };
  const Case cases[] = {
    {50, {0, 5999, 11999, 17999, 23999}, {3000, 8999, 14999, 20999, 26999}},
    {75, {0, 8999, 11999, 20999, 23999}, {4500, 10499, 16499, 22499, 28499}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.swing);
    SeqRig rig;
    rig.set(Quavermill::kSwing, c.swing);
    EXPECT_DOUBLE_EQ(rig.plug().getStepLength(), 6000.0);
    EXPECT_DOUBLE_EQ(rig.plug().getStepPeriod(0), 120.0 * c.swing);
    rig.plug().seqStart();
    rig.renderTo(29000);
    const auto ons = positions(only(rig.output(), isNoteOn));
    auto offs = positions(only(rig.output(), isNoteOff));
    offs.erase(offs.begin(), offs.begin() + 128);
    EXPECT_EQ(std::vector<int64_t>(ons.begin(), ons.begin() + 5), c.ons);
    EXPECT_EQ(std::vector<int64_t>(offs.begin(), offs.begin() + 5), c.offs);
  }
}

// A run with swing, ties, several notes, a stop and a restart from the editor, the same
// for every block size.
std::vector<MidiEvent> swungRun(int block)
{
  SeqRig rig(48000, block);
  rig.set(Quavermill::kSwing, 67);
  rig.set(Quavermill::kTempo, 143);
  for (int s = 0; s < 16; ++s)
  {
    rig.step(Quavermill::kRowPitch, s, (s * 5) % 13 - 6);
    rig.step(Quavermill::kRowGate, s, s % 3 == 0 ? 1.0 : 0.15 + 0.05 * s);
  }
  rig.step(Quavermill::kRowPitch, 4, rig.plug().getStepParam(Quavermill::kRowPitch, 3)->Value());
  rig.plug().seqStart();
  rig.renderTo(40 * 1024);
  SeqRig::fromEditor([&] { rig.plug().seqStop(); });
  rig.renderTo(50 * 1024);
  SeqRig::fromEditor([&] { rig.set(Quavermill::kResetOnPlay, 0); });
  SeqRig::fromEditor([&] { rig.plug().seqStart(); });
  rig.renderTo(120 * 1024);
  SeqRig::fromEditor([&] { rig.plug().seqReset(); });
  rig.renderTo(160 * 1024);
  std::vector<MidiEvent> out;
  for (const MidiEvent& e : rig.output())
    if (e.pos < 160 * 1024) out.push_back(e);
  return out;
}

// The cases that change the clock from the editor's thread form a suite of their own: the
// thread-checking build runs them and leaves out the single-threaded rest.
TEST(SeqClockThreadTest, TheLogDoesNotDependOnTheBlockSize)
{
  const std::vector<MidiEvent> reference = swungRun(64);
  ASSERT_GT(only(reference, isNoteOn).size(), 25u);
  for (int block : {256, 1024})
  {
    SCOPED_TRACE(block);
    EXPECT_EQ(swungRun(block), reference);
  }
}

TEST(SeqClockTest, BlockSizesThatDoNotDivideTheStepGiveTheSameLog)
{
  std::vector<MidiEvent> reference;
  for (int block : {64, 1, 37, 1000, 8192})
  {
    SCOPED_TRACE(block);
    SeqRig rig(44100, block);
    rig.set(Quavermill::kTempo, 151);
    rig.set(Quavermill::kDivision, 14);
    rig.set(Quavermill::kSwing, 58);
    rig.plug().seqStart();
    rig.renderTo(200000);
    std::vector<MidiEvent> out;
    for (const MidiEvent& e : rig.output())
      if (e.pos < 200000) out.push_back(e);
    if (reference.empty())
      reference = out;
    else
      EXPECT_EQ(out, reference);
  }
}

// What a long run played: its clocks, the notes off their grid samples, the last note-on.
struct LongRun
{
  int64_t clocks = 0;
  int64_t mismatches = 0;
  int64_t lastOn = -1;
};

// Renders a started run for `samples` samples in large blocks and checks every note-on and
// note-off (gate 0.5) against the grid; the log is checked and emptied as it comes.
LongRun runAgainstGrid(SeqRig& rig, const Grid& g, int64_t samples)
{
  LongRun run;
  bool burstSeen = false;
  while (rig.position() < samples)
  {
    rig.renderBlocks(64);
    for (const MidiEvent& e : rig.output())
    {
      if (!burstSeen)
      {
        burstSeen = e.bytes[1] == 127;  // the start's burst ends with note 127
        continue;
      }
      if (isNoteOn(e))
      {
        if (e.pos != g.fire(run.clocks)) ++run.mismatches;
        run.lastOn = e.pos;
        ++run.clocks;
      }
      else if (isNoteOff(e))
      {
        if (e.pos != g.fire(run.clocks - 1) + g.length(run.clocks - 1, 1, 2)) ++run.mismatches;
      }
    }
    rig.session().Host().Log().Clear();
  }
  return run;
}

// The densest clock at 44.1 kHz, with no controllers going out.
void densestClock(SeqRig& rig)
{
  rig.set(Quavermill::kTempo, 960);
  rig.set(Quavermill::kDivision, kDiv64);
  rig.set(Quavermill::kControlA, Quavermill::kControlTargetOff);
  rig.set(Quavermill::kControlB, Quavermill::kControlTargetOff);
}

// One simulated hour at 44.1 kHz, 960 beats per minute and "1/64": 921,600 steps, each on
// its sample.
TEST(SeqClockTest, NoDriftOverOneHourAtTheDensestClock)
{
#if QM_TEST_SANITIZED
  constexpr int64_t kSeconds = 120;  // the sanitizer builds check two minutes of it
#else
  constexpr int64_t kSeconds = 3600;
#endif
  constexpr int64_t kRate = 44100;
  SeqRig rig((double)kRate, 8192);
  densestClock(rig);
  rig.plug().seqStart();
  const Grid g{kRate, 960, kDiv64};
  EXPECT_EQ(g.length(0, 1, 2), 86);  // floor(0.5 * 172.265625)

  const LongRun run = runAgainstGrid(rig, g, kSeconds * kRate);
  EXPECT_EQ(run.mismatches, 0);
  // 256 steps a second; the last clock of the span lies within its last step.
  EXPECT_GE(run.clocks, kSeconds * 256);
  EXPECT_EQ(run.lastOn, g.fire(run.clocks - 1));
  if (kSeconds == 3600)
  {
    // 921,600 steps of 172.265625 samples: step 921,600 starts exactly at 158,760,000.
    EXPECT_EQ(g.fire(921600), 158760000 - 1);
  }
}

// ---------------------------------------------------------------------------------------
// Swing as a learned controller sets it: 25 + 50 * k / 127 per cent

// The swing that a controller value k learned to "Swing" gives, set as the controller sets it.
double learnedSwing(SeqRig& rig, int k)
{
  rig.plug().SendParameterValueFromUI(Quavermill::kSwing, k / 127.0);
  const double swing = rig.plug().GetParam(Quavermill::kSwing)->Value();
  EXPECT_NEAR(swing, 25.0 + 50.0 * k / 127.0, 1e-12);
  return swing;
}

TEST(SeqClockTest, EverySwingAControllerGivesIsExact)
{
  struct Case
  {
    const char* name;
    double rate;
    int tempo;
    int division;
    int k;  // the controller value
    int clocks;
    int block;
  };
  const Case cases[] = {
    {"48k 120 1/16, k 45", 48000, 120, kDiv16, 45, 60, 64},   {"48k 1 bpm 4/1, k 45", 48000, 1, 0, 45, 3, 8192},
    {"22.05k 1 bpm 2/1., k 77", 22050, 1, 1, 77, 3, 4096},    {"96k 37 1/4., k 126", 96000, 37, 7, 126, 12, 1024},
    {"44.1k 133 1/8T, k 100", 44100, 133, 14, 100, 60, 64},   {"32k 250 1/16T, k 13", 32000, 250, 17, 13, 200, 37},
    {"192k 960 1/64, k 1", 192000, 960, kDiv64, 1, 400, 512}, {"44.1k 960 1/64, k 64", 44100, 960, kDiv64, 64, 400, 64},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SeqRig rig(c.rate, c.block);
    rig.set(Quavermill::kTempo, c.tempo);
    rig.set(Quavermill::kDivision, c.division);
    const Grid g{(int64_t)c.rate, c.tempo, c.division, learnedSwing(rig, c.k)};
    rig.plug().seqStart();
    rig.renderTo(g.fire(c.clocks - 1) + g.length(c.clocks - 1, 1, 2) + 1);
    expectGrid(rig.output(), g, c.clocks);
  }
  // The second step at 120 beats a minute in sixteenths, swing 42.7165...: 12,000 samples a
  // pair, period 0 of 5,125.98 samples, so the step comes on sample 5,125 after the start.
  EXPECT_EQ((Grid{48000, 120, kDiv16, 25.0 + 50.0 * 45 / 127}.fire(1)), 5125);
  // At 1 beat a minute in "4/1" a pair is 92,160,000 samples: period 0 ends at 39,367,559.06.
  EXPECT_EQ((Grid{48000, 1, 0, 25.0 + 50.0 * 45 / 127}.fire(1)), 39367559);
}

TEST(SeqClockTest, NoDriftOverTenMinutesOfALearnedSwingAtTheDensestClock)
{
#if QM_TEST_SANITIZED
  constexpr int64_t kSeconds = 120;  // the sanitizer builds check two minutes of it
#else
  constexpr int64_t kSeconds = 600;
#endif
  constexpr int64_t kRate = 44100;
  SeqRig rig((double)kRate, 8192);
  densestClock(rig);
  const Grid g{kRate, 960, kDiv64, learnedSwing(rig, 45)};
  rig.plug().seqStart();
  const LongRun run = runAgainstGrid(rig, g, kSeconds * kRate);
  EXPECT_EQ(run.mismatches, 0);
  EXPECT_GE(run.clocks, kSeconds * 256);
  EXPECT_EQ(run.lastOn, g.fire(run.clocks - 1));
}

TEST(SeqClockTest, ResetKeepsTheTempoTheParameterHolds)
{
  SeqRig rig;
  rig.set(Quavermill::kTempo, 90);
  rig.plug().SetSampleRate(44100.0);
  rig.plug().OnReset();
  EXPECT_DOUBLE_EQ(rig.plug().getTempo(), 90.0);
  EXPECT_DOUBLE_EQ(rig.plug().getSamplesPerBeat(), 29400.0);

  rig.plug().seqStart();
  const Grid g{44100, 90, kDiv16};
  rig.renderTo(g.fire(6) + 1);
  std::vector<int64_t> ons = positions(only(rig.output(), isNoteOn));
  ons.resize(6);
  EXPECT_EQ(ons, (std::vector<int64_t>{g.fire(0), g.fire(1), g.fire(2), g.fire(3), g.fire(4), g.fire(5)}));
  EXPECT_EQ(g.fire(1), 7349);  // 7,350-sample steps

  // Under Sync the clock takes the host's tempo, 120 in the application.
  rig.set(Quavermill::kSync, 1);
  rig.plug().OnReset();
  EXPECT_DOUBLE_EQ(rig.plug().getTempo(), 120.0);
}

TEST(SeqClockTest, UnderSyncTheStandaloneClockRunsAtTheHostTempoFromItsPosition)
{
  // The application's transport record never runs: tempo 120, sample position -1. The
  // clock starts at that position, so its first clock falls on position 0 and each later
  // one on its marker's sample.
  SeqRig rig(48000, 64);
  rig.set(Quavermill::kTempo, 90);
  rig.set(Quavermill::kSync, 1);
  EXPECT_DOUBLE_EQ(rig.plug().getTempo(), 120.0);
  rig.plug().seqStart();
  rig.renderTo(18100);
  EXPECT_EQ(positions(only(rig.output(), isNoteOn)), (std::vector<int64_t>{0, 6000, 12000, 18000}));
  EXPECT_TRUE(rig.plug().isPlaying());
}

TEST(SeqClockTest, TheRenderToolPlaysTheSequence)
{
  qmrender::Options o;
  o.play = true;
  o.seconds = 0.4;  // 19,200 samples
  o.block = 100;
  qmrender::Result r;
  std::string error;
  ASSERT_EQ(qmrender::Run(o, r, error), qmrender::kExitOk) << error;
  EXPECT_EQ(positions(only(r.midiOut, isNoteOn)), (std::vector<int64_t>{0, 5999, 11999, 17999}));
  EXPECT_EQ(positions(only(r.midiOut, isNoteOff)).size(), 128u + 3u);
}

TEST(SeqClockThreadTest, ATempoChangeAppliesFromTheNextClock)
{
  // The change arrives after the third clock: the fourth still fires at the marker set
  // before it, and the steps after it are 12,000 samples long.
  SeqRig rig(48000, 256);
  rig.plug().seqStart();
  rig.renderTo(12800);
  SeqRig::fromEditor([&] { rig.set(Quavermill::kTempo, 60); });
  rig.renderTo(60000);
  std::vector<int64_t> ons = positions(only(rig.output(), isNoteOn));
  EXPECT_EQ(ons, (std::vector<int64_t>{0, 5999, 11999, 17999, 29999, 41999, 53999}));
  // The fourth note already lasts half of the new period.
  std::vector<int64_t> offs = positions(only(rig.output(), isNoteOff));
  offs.erase(offs.begin(), offs.begin() + 128);
  EXPECT_EQ(offs, (std::vector<int64_t>{3000, 8999, 14999, 23999, 35999, 47999, 59999}));
}

}  // namespace
