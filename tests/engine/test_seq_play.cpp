// Playing steps: the note of a step, gates and ties, steps of gate 0 and velocity 0, Control A
// and B as controllers and as synth parameters, the MIDI channel, and the transport with its
// all-notes-off burst, from processing and from the editor's thread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_seq_rig.h"
#include "test_voice_rig.h"

using seqtest::Grid;
using seqtest::MidiEvent;
using seqtest::SeqRig;
using seqtest::isCC;
using seqtest::isNoteOff;
using seqtest::isNoteOn;
using seqtest::only;
using seqtest::positions;

namespace {

const Grid kPlayGrid{48000, 120, 15};  // 6,000-sample steps

// Notes and note-offs after the start's burst, as (position, status, note, velocity).
std::vector<MidiEvent> notesAfterStart(const std::vector<MidiEvent>& log)
{
  std::vector<MidiEvent> out;
  bool started = false;
  for (const MidiEvent& e : log)
  {
    if (!started)
    {
      started = isNoteOff(e) && e.bytes[1] == 127;
      continue;
    }
    if (isNoteOn(e) || isNoteOff(e)) out.push_back(e);
  }
  return out;
}

MidiEvent ev(int64_t pos, uint8_t status, uint8_t d1, uint8_t d2) { return MidiEvent{pos, {status, d1, d2}}; }

// Only the steps 0 .. n - 1 of the shown bank play.
void onlyFirstSteps(SeqRig& rig, int n)
{
  for (int s = n; s < 16; ++s) rig.step(Quavermill::kRowSkip, s, 1);
}

// The all-notes-off burst: All Notes Off, then a note-off for every note, all at pos.
void expectBurst(const std::vector<MidiEvent>& log, size_t at, int64_t pos, int channel = 0)
{
  ASSERT_GE(log.size(), at + 129);
  EXPECT_EQ(log[at], ev(pos, (uint8_t)(0xB0 | channel), 123, 0));
  for (int note = 0; note < 128; ++note)
    ASSERT_EQ(log[at + 1 + (size_t)note], ev(pos, (uint8_t)(0x80 | channel), (uint8_t)note, 0));
}

std::vector<MidiEvent> before(const std::vector<MidiEvent>& log, int64_t pos)
{
  return only(log, [pos](const MidiEvent& e) { return e.pos < pos; });
}

size_t indexOfBurst(const std::vector<MidiEvent>& log, size_t from)
{
  for (size_t i = from; i < log.size(); ++i)
    if (isCC(log[i], 123)) return i;
  return log.size();
}

TEST(SeqPlayTest, TheNoteOfAStep)
{
  struct Case
  {
    int pitch, octave, pivot;
    bool transpose;
    int transposeKey;
    int note;
  };
  const Case cases[] = {
    {0, 0, 60, false, 0, 60},   {12, 4, 60, false, 0, 120},  {-12, -4, 10, false, 0, 0},  // clamped at 0
    {1, 0, 127, false, 0, 127}, {12, 4, 127, false, 0, 127}, {-3, 1, 48, false, 0, 57},
    {2, -1, 60, true, 64, 54},  {0, 0, 60, true, 30, 30},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.pitch << " " << c.octave << " " << c.pivot << " " << c.transpose);
    SeqRig rig;
    onlyFirstSteps(rig, 1);
    rig.step(Quavermill::kRowPitch, 0, c.pitch);
    rig.step(Quavermill::kRowOctave, 0, c.octave);
    rig.set(Quavermill::kPivotKey, c.pivot);
    if (c.transpose)
    {
      // The transpose key is the last key received.
      const uint8_t on[3] = {0x90, (uint8_t)c.transposeKey, 100};
      const uint8_t off[3] = {0x80, (uint8_t)c.transposeKey, 0};
      rig.session().FeedMidi(on, 3);
      rig.session().FeedMidi(off, 3);
      rig.renderBlocks(1);
      rig.set(Quavermill::kNoteTranspose, 1);
    }
    const int64_t start = rig.position();
    rig.plug().seqStart();
    rig.renderTo(start + 100);
    const std::vector<MidiEvent> ons = only(rig.output(), isNoteOn);
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_EQ(ons[0], ev(start, 0x90, (uint8_t)c.note, 100));
  }
}

TEST(SeqPlayTest, GatesTiesAndOverlaps)
{
  struct Step
  {
    int pitch;
    double gate;
  };
  struct Case
  {
    const char* name;
    std::vector<Step> steps;  // the first steps of the bank; the rest are skipped
    std::vector<MidiEvent> want;  // notes of the first two cycles' worth, run without looping
  };
  const Case cases[] = {
    {"half gates",
     {{0, 0.5}, {2, 0.25}},
     {ev(0, 0x90, 60, 100), ev(3000, 0x80, 60, 0), ev(5999, 0x90, 62, 100), ev(7499, 0x80, 62, 0)}},
    // A gate of 0.3 of 6,000 samples is 1,800 samples, not the 1,799 of the double below 0.3.
    {"gate 0.3", {{0, 0.3}}, {ev(0, 0x90, 60, 100), ev(1800, 0x80, 60, 0)}},
    // Two tied steps of one note: one note, ending 1.1 periods after the second step.
    {"tie into the same note", {{0, 1.0}, {0, 1.0}}, {ev(0, 0x90, 60, 100), ev(5999 + 6600, 0x80, 60, 0)}},
    // A tie into another note: the second note starts before the first one ends.
    {"tie into another note",
     {{0, 1.0}, {5, 0.5}},
     {ev(0, 0x90, 60, 100), ev(5999, 0x90, 65, 100), ev(6600, 0x80, 60, 0), ev(8999, 0x80, 65, 0)}},
    // A tie that a shorter step of the same note prolongs only to its own length.
    {"tie then a short step of the same note",
     {{0, 1.0}, {0, 0.1}},
     {ev(0, 0x90, 60, 100), ev(5999 + 600, 0x80, 60, 0)}},
    // A gate of 0 still plays the note, for one sample, so that nothing is left hanging.
    {"gate 0",
     {{0, 0.0}, {7, 0.5}},
     {ev(0, 0x90, 60, 100), ev(1, 0x80, 60, 0), ev(5999, 0x90, 67, 100), ev(8999, 0x80, 67, 0)}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SeqRig rig;
    onlyFirstSteps(rig, (int)c.steps.size());
    for (size_t s = 0; s < c.steps.size(); ++s)
    {
      rig.step(Quavermill::kRowPitch, (int)s, c.steps[s].pitch);
      rig.step(Quavermill::kRowGate, (int)s, c.steps[s].gate);
    }
    rig.set(Quavermill::kLoop, 0);
    rig.plug().seqStart();
    rig.renderTo(kPlayGrid.fire((int64_t)c.steps.size() + 3));
    std::vector<MidiEvent> got = notesAfterStart(rig.output());
    // The end of the run sends its burst one clock after the silent one; notes end before it.
    const size_t burst = indexOfBurst(rig.output(), 1);
    ASSERT_LT(burst, rig.output().size());
    EXPECT_EQ(rig.output()[burst].pos, kPlayGrid.fire((int64_t)c.steps.size() + 1));
    std::vector<MidiEvent> before;
    for (const MidiEvent& e : got)
      if (e.pos < rig.output()[burst].pos) before.push_back(e);
    EXPECT_EQ(before, c.want);
  }
}

TEST(SeqPlayTest, AStepOfVelocity0IsARestThatStillSendsItsControllers)
{
  // A note-on of velocity 0 would be read as a note-off, here of the tied note still sounding.
  SeqRig rig;
  onlyFirstSteps(rig, 3);
  rig.step(Quavermill::kRowGate, 0, 1.0);
  rig.step(Quavermill::kRowVelocity, 1, 0);
  rig.step(Quavermill::kRowPitch, 2, 4);
  rig.plug().seqStart();
  rig.renderTo(kPlayGrid.fire(3));
  const std::vector<MidiEvent> log = before(rig.output(), kPlayGrid.fire(3));
  EXPECT_EQ(notesAfterStart(log), (std::vector<MidiEvent>{ev(0, 0x90, 60, 100), ev(6600, 0x80, 60, 0),
                                                          ev(11999, 0x90, 64, 100), ev(14999, 0x80, 64, 0)}));
  EXPECT_EQ(SeqRig::playedStepsOf(log), (std::vector<int>{0, 1, 2}));
  for (const MidiEvent& e : rig.output())
  {
    if (isNoteOn(e))
    {
      EXPECT_GT(e.bytes[2], 0);
    }
  }
}

TEST(SeqPlayTest, ControlAAndBAsControllersOnTheStepsSample)
{
  SeqRig rig;
  onlyFirstSteps(rig, 2);
  rig.set(Quavermill::kControlA, 16 + 74);
  rig.set(Quavermill::kControlB, 16 + 0);
  rig.set(Quavermill::kMidiChannel, 16);
  rig.step(Quavermill::kRowControlA, 0, 100);
  rig.step(Quavermill::kRowControlB, 0, 127);
  rig.step(Quavermill::kRowControlA, 1, 0);
  rig.step(Quavermill::kRowControlB, 1, 1);
  rig.plug().seqStart();
  rig.renderTo(kPlayGrid.fire(2));
  std::vector<MidiEvent> got;
  for (const MidiEvent& e : before(rig.output(), kPlayGrid.fire(2)))
    if (e.pos > 0 || !isNoteOff(e)) got.push_back(e);
  // The start's burst, then per step its two controllers before its note, all on channel 16.
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0], ev(0, 0xBF, 123, 0));
  const std::vector<MidiEvent> rest(got.begin() + 1, got.end());
  EXPECT_EQ(rest, (std::vector<MidiEvent>{ev(0, 0xBF, 74, 100), ev(0, 0xBF, 0, 127), ev(0, 0x9F, 60, 100),
                                          ev(3000, 0x8F, 60, 0), ev(5999, 0xBF, 74, 0), ev(5999, 0xBF, 0, 1),
                                          ev(5999, 0x9F, 60, 100), ev(8999, 0x8F, 60, 0)}));
}

TEST(SeqPlayTest, AMutedStepSendsNothingAndOffSendsNoController)
{
  SeqRig rig;
  onlyFirstSteps(rig, 2);
  rig.set(Quavermill::kControlB, Quavermill::kControlTargetOff);
  rig.step(Quavermill::kRowMute, 1, 1);
  rig.plug().seqStart();
  rig.renderTo(kPlayGrid.fire(3));
  for (const MidiEvent& e : rig.output())
  {
    EXPECT_FALSE(isCC(e, 21));
    EXPECT_NE(e.pos, kPlayGrid.fire(1));
  }
  EXPECT_EQ(rig.playedSteps().size(), 0u);  // controller 21 never comes
  EXPECT_EQ(only(rig.output(), [](const MidiEvent& e) { return isCC(e, 20); }).size(), 2u);
}

TEST(SeqPlayTest, ATieIntoAnotherNoteSoundsOnTheVoiceForItsWholeLength)
{
  // G3 tied into C4 tied into E4: each tied note overlaps the next one until its own
  // length ends, and the voice follows the newest note through those note-offs, gliding
  // into it when portamento is set (in "Legato" only while a note is held).
  struct Case
  {
    const char* name;
    double portamento;  // seconds
    int legato;  // "S: Porta. Legato": 0 "On", 1 "Legato"
  };
  const Case cases[] = {{"no portamento", 0.0, 0}, {"portamento", 0.05, 0}, {"legato portamento", 0.05, 1}};
  // The notes as the clock plays them: each tie lasts 1.1 periods of 6,000 samples.
  const std::vector<MidiEvent> wantNotes = {ev(0, 0x90, 55, 100),     ev(5999, 0x90, 60, 100), ev(6600, 0x80, 55, 0),
                                            ev(11999, 0x90, 64, 100), ev(12599, 0x80, 60, 0),  ev(14999, 0x80, 64, 0)};
  const double c4 = 261.6256, e4 = 329.6276;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SeqRig rig(48000, 64);
    onlyFirstSteps(rig, 3);
    const int pitches[] = {-5, 0, 4};
    const double gates[] = {1.0, 1.0, 0.5};
    for (int s = 0; s < 3; ++s)
    {
      rig.step(Quavermill::kRowPitch, s, pitches[s]);
      rig.step(Quavermill::kRowGate, s, gates[s]);
    }
    rig.set(Quavermill::kLoop, 0);
    rig.set(Quavermill::kSynthOnOff, 1);
    rig.set(Quavermill::kSynthPortamento, c.portamento);
    rig.set(Quavermill::kSynthPortaLegato, c.legato);
    rig.plug().seqStart();

    std::vector<double> out, l(64), r(64);
    while (rig.position() < 18000)
    {
      rig.session().RenderBlock(l.data(), r.data());
      out.insert(out.end(), l.begin(), l.end());
    }
    const std::vector<MidiEvent> notes = notesAfterStart(rig.output());
    EXPECT_EQ(std::vector<MidiEvent>(notes.begin(), notes.begin() + (long)std::min<size_t>(6, notes.size())),
              wantNotes);

    // Sounding, 10 ms at a time, from the first note-on to the last note-off; silent after
    // the release.
    std::vector<size_t> quiet;
    for (size_t at = 200; at + 480 <= 14999; at += 480)
      if (voicetest::rms(voicetest::slice(out, at, 480)) < 0.05) quiet.push_back(at);
    EXPECT_EQ(quiet, std::vector<size_t>{});
    EXPECT_LT(voicetest::rms(voicetest::slice(out, 16000, 1000)), 1e-3);

    // C4 before E4 comes; E4 at once without portamento, else after a glide of 2,400 samples.
    const auto freq = [&](size_t from, size_t n) {
      return voicetest::zeroCrossingFrequency(voicetest::slice(out, from, n), 48000);
    };
    EXPECT_NEAR(freq(9000, 2900), c4, c4 * 0.01);
    EXPECT_NEAR(freq(14400, 590), e4, e4 * 0.015);
    const double early = freq(12100, 700);
    if (c.portamento > 0.0)
    {
      EXPECT_GT(early, c4 * 1.005);
      EXPECT_LT(early, e4 * 0.98);
    }
    else
    {
      EXPECT_NEAR(early, e4, e4 * 0.015);
    }
  }
}

TEST(SeqPlayTest, ControlAAsASynthParameterDrivesTheVoiceWithoutAMessage)
{
  SeqRig rig;
  onlyFirstSteps(rig, 2);
  rig.set(Quavermill::kControlA, Quavermill::kSynthCutoff);
  rig.set(Quavermill::kControlB, Quavermill::kSynthOnOff);
  rig.step(Quavermill::kRowControlA, 0, 0);
  rig.step(Quavermill::kRowControlA, 1, 127);
  rig.step(Quavermill::kRowControlB, 0, 127);
  rig.step(Quavermill::kRowControlB, 1, 127);
  rig.plug().seqStart();
  rig.renderTo(100);
  EXPECT_EQ(rig.plug().GetParam(Quavermill::kSynthCutoff)->Value(), 0.0);
  EXPECT_EQ(rig.plug().getVoice().getCutoff(), 0);
  EXPECT_EQ(rig.plug().GetParam(Quavermill::kSynthOnOff)->Value(), 1.0);
  EXPECT_TRUE(rig.plug().voiceEnabled());
  rig.renderTo(kPlayGrid.fire(1) + 100);
  EXPECT_EQ(rig.plug().GetParam(Quavermill::kSynthCutoff)->Value(), 1.0);
  EXPECT_EQ(rig.plug().getVoice().getCutoff(), 17280);
  // Only the start's burst and the notes go out.
  for (const MidiEvent& e : rig.output())
  {
    if ((e.bytes[0] & 0xF0) == 0xB0)
    {
      EXPECT_EQ(e.bytes[1], 123);
    }
  }
}

TEST(SeqPlayTest, PanAsControlATurnsTheVoiceFromTheStepsSampleOn)
{
  // Controller 10 at step value 0 is hard left, at 127 hard right; the voice follows on the
  // very sample the step starts.
  SeqRig rig(48000, 1024);
  onlyFirstSteps(rig, 2);
  rig.set(Quavermill::kSynthOnOff, 1);
  rig.set(Quavermill::kControlA, 16 + 10);
  rig.step(Quavermill::kRowControlA, 0, 0);
  rig.step(Quavermill::kRowControlA, 1, 127);
  rig.step(Quavermill::kRowGate, 0, 1.0);
  rig.plug().seqStart();

  std::vector<double> left, right;
  std::vector<double> l(1024), r(1024);
  while (rig.position() < kPlayGrid.fire(1) + 2000)
  {
    rig.session().RenderBlock(l.data(), r.data());
    left.insert(left.end(), l.begin(), l.end());
    right.insert(right.end(), r.begin(), r.end());
  }
  EXPECT_DOUBLE_EQ(rig.plug().getPanGain(0), 0.0);
  EXPECT_DOUBLE_EQ(rig.plug().getPanGain(1), 1.0);
  double leftPeak = 0, rightPeakEarly = 0, leftPeakLate = 0, rightPeakLate = 0;
  for (int64_t i = 0; i < kPlayGrid.fire(1); ++i)
  {
    leftPeak = std::max(leftPeak, std::fabs(left[(size_t)i]));
    rightPeakEarly = std::max(rightPeakEarly, std::fabs(right[(size_t)i]));
  }
  for (size_t i = (size_t)kPlayGrid.fire(1); i < left.size(); ++i)
  {
    leftPeakLate = std::max(leftPeakLate, std::fabs(left[i]));
    rightPeakLate = std::max(rightPeakLate, std::fabs(right[i]));
  }
  EXPECT_GT(leftPeak, 0.01);
  EXPECT_EQ(rightPeakEarly, 0.0);
  EXPECT_EQ(leftPeakLate, 0.0);
  EXPECT_GT(rightPeakLate, 0.01);
}

TEST(SeqPlayTest, StartSendsTheBurstAndPlaysTheFirstStepOnItsFirstSample)
{
  SeqRig rig(48000, 256);
  rig.renderBlocks(10);
  const int64_t start = rig.position();
  rig.plug().seqStart();
  EXPECT_TRUE(rig.plug().isPlaying());  // no block has run yet: processing takes it at once
  rig.renderTo(start + 6000);
  const std::vector<MidiEvent> log = rig.output();
  ASSERT_GE(log.size(), 132u);
  EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0xB0, 123, 0}));
  EXPECT_EQ(log[128].bytes, (std::vector<uint8_t>{0x80, 127, 0}));
  EXPECT_EQ(log[129], ev(start, 0xB0, 20, 0));
  EXPECT_EQ(log[131], ev(start, 0x90, 60, 100));
}

TEST(SeqPlayTest, TheEditorsTransportTakesEffectAtTheNextBlock)
{
  SeqRig rig(48000, 256);
  rig.renderBlocks(4);  // processing runs from here on

  // Start: nothing changes until processing takes the command at its next block.
  SeqRig::fromEditor([&] { rig.plug().seqStart(); });
  EXPECT_FALSE(rig.plug().isPlaying());
  const int64_t start = rig.position();
  rig.renderBlocks(1);
  EXPECT_TRUE(rig.plug().isPlaying());
  std::vector<MidiEvent> log = rig.output();
  expectBurst(log, 0, start);
  EXPECT_EQ(log[131], ev(start, 0x90, 60, 100));

  // Reset while running: the burst, then the first step again on the reset's first sample.
  rig.renderTo(start + 3 * 6000 + 1000);
  const int64_t reset = rig.position();
  SeqRig::fromEditor([&] { rig.plug().seqReset(); });
  rig.renderTo(reset + 6000);
  log = rig.output();
  const size_t b = indexOfBurst(log, 1);
  expectBurst(log, b, reset);
  const std::vector<int> steps = rig.playedSteps();
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(log[b + 131], ev(reset, 0x90, 60, 100));
  EXPECT_TRUE(rig.plug().isPlaying());

  // Stop: the burst, and nothing more.
  const int64_t stop = rig.position();
  SeqRig::fromEditor([&] { rig.plug().seqStop(); });
  rig.renderTo(stop + 20000);
  log = rig.output();
  const size_t c = indexOfBurst(log, b + 1);
  expectBurst(log, c, stop);
  EXPECT_EQ(log.size(), c + 129);
  EXPECT_FALSE(rig.plug().isPlaying());
}

TEST(SeqPlayTest, StartWithoutResetOnPlayGoesOnAfterTheLastStep)
{
  SeqRig rig(48000, 256);
  rig.set(Quavermill::kResetOnPlay, 0);
  rig.plug().seqStart();
  rig.renderTo(kPlayGrid.fire(4) + 10);  // steps 0 .. 4
  SeqRig::fromEditor([&] { rig.plug().seqStop(); });
  rig.renderTo(40000);
  const int64_t again = rig.position();
  SeqRig::fromEditor([&] { rig.plug().seqStart(); });
  rig.renderTo(again + 6000 + 10);
  EXPECT_EQ(rig.playedSteps(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  // The step after the last one plays on the first sample after the start.
  const std::vector<MidiEvent> ons = only(rig.output(), isNoteOn);
  ASSERT_EQ(ons.size(), 7u);
  EXPECT_EQ(ons[5].pos, again);
  EXPECT_EQ(ons[6].pos, again + 5999);
}

TEST(SeqPlayTest, TheEditorLearnsThePlayingStepThroughTheQueue)
{
  SeqRig rig(48000, 64);
  EXPECT_EQ(rig.plug().pollSeqStatus().playing, 0);
  rig.plug().seqStart();
  rig.renderTo(kPlayGrid.fire(2) + 2000);
  Quavermill::SeqStatus status = rig.plug().pollSeqStatus();
  EXPECT_EQ(status.playing, 1);
  EXPECT_EQ(status.step, 2);
  // Nothing new arrived: the last status stays.
  EXPECT_EQ(rig.plug().pollSeqStatus().step, 2);
  SeqRig::fromEditor([&] { rig.plug().seqStop(); });
  rig.renderTo(rig.position() + 2000);
  status = rig.plug().pollSeqStatus();
  EXPECT_EQ(status.playing, 0);
}

TEST(SeqPlayTest, AllNotesOffFromTheEditorIsSentByProcessing)
{
  SeqRig rig(48000, 128);
  rig.renderBlocks(2);
  SeqRig::fromEditor([&] { rig.plug().allNotesOff(true); });
  EXPECT_TRUE(rig.output().empty());
  const int64_t at = rig.position();
  rig.renderBlocks(1);
  expectBurst(rig.output(), 0, at);
}

}  // namespace
