// Step recording: keys played while recording become the pitch, octave and velocity of the
// shown bank's steps, one after the other, each heard for one step period.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/other_thread.h"
#include "sources/quavermill.h"
#include "test_session_fixture.h"
#include "tools/render_lib.h"

using ideck::IMidiMsg;
using qmrender::MidiEvent;
using sessiontest::Bytes;

namespace {

class RecordTest : public sessiontest::SessionTest
{
protected:
  // A key pressed and released while recording, in a block of its own.
  void play(int key, int velocity = 100)
  {
    feed({0x90, (uint8_t)key, (uint8_t)velocity});
    renderBlocks(1);
    feed({0x80, (uint8_t)key, 0});
    renderBlocks(1);
  }

  double value(int row, int step) { return plug().getStepParam(row, step)->Value(); }

  struct Step
  {
    int pitch, octave, velocity;
    bool operator==(const Step& o) const { return pitch == o.pitch && octave == o.octave && velocity == o.velocity; }
  };
  Step step(int s)
  {
    return {(int)value(Quavermill::kRowPitch, s), (int)value(Quavermill::kRowOctave, s),
            (int)value(Quavermill::kRowVelocity, s)};
  }

  // The positions of output messages that begin with these bytes.
  std::vector<int64_t> positionsOf(const Bytes& prefix)
  {
    std::vector<int64_t> out;
    for (const MidiEvent& e : session.Output())
      if (e.bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), e.bytes.begin()))
        out.push_back(e.pos);
    return out;
  }
};

TEST_F(RecordTest, KeysBecomePitchOctaveAndVelocityAroundThePivot)
{
  struct Case
  {
    int pivot, key, velocity;
    int pitch, octave;
  };
  const Case cases[] = {
    {60, 60, 100, 0, 0},   {60, 72, 100, 12, 0},  // an octave stays a pitch of 12
    {60, 73, 90, 1, 1},    {60, 47, 1, -1, -1},  {60, 36, 127, -12, -1}, {60, 48, 64, -12, 0},
    {60, 84, 100, 12, 1},  {60, 85, 100, 1, 2},  {60, 127, 100, 7, 4},  // octave 5 is stored as 4
    {60, 0, 100, -12, -4}, {0, 127, 100, 7, 4},  {127, 0, 100, -7, -4},  {42, 30, 100, -12, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("pivot " + std::to_string(c.pivot) + ", key " + std::to_string(c.key));
    setParam(Quavermill::kPivotKey, c.pivot);
    plug().setBank(2);
    plug().seqStartRecord();
    feed({0x90, (uint8_t)c.key, (uint8_t)c.velocity});
    renderBlocks(1);
    EXPECT_TRUE(step(32) == (Step{c.pitch, c.octave, c.velocity}));
    EXPECT_EQ(plug().getCurrentStep(), 33);
    plug().seqStopRecord();
    renderBlocks(1);
  }
}

TEST_F(RecordTest, SixteenKeysFillTheShownBankAndEndTheRecording)
{
  plug().setBank(3);
  plug().getStepParam(Quavermill::kRowSkip, 50)->Set(1);  // skip and mute play no part
  plug().getStepParam(Quavermill::kRowMute, 51)->Set(1);
  plug().seqStartRecord();
  renderBlocks(1);
  ASSERT_TRUE(plug().isRecording());
  ASSERT_EQ(plug().getCurrentStep(), 48);

  for (int i = 0; i < 16; ++i)
  {
    if (i == 4) plug().setBank(7);  // the bank shown later does not matter
    play(48 + i, 10 + i);
  }
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(step(48 + i) == (Step{i - 12, 0, 10 + i})) << "step " << 48 + i;
  EXPECT_TRUE(step(47) == (Step{0, 0, 100})) << "steps of other banks stay";
  EXPECT_TRUE(step(64) == (Step{0, 0, 100}));

  // Recording has ended: the sequencer waits at its start position, and the next key
  // plays the voice instead of being recorded.
  EXPECT_FALSE(plug().isRecording());
  EXPECT_TRUE(plug().isFirstStepPending());
  feed({0x90, 80, 100});
  renderBlocks(1);
  EXPECT_TRUE(plug().getVoice().isGateOn());
  EXPECT_EQ(plug().getVoice().lastNote(), 80);
  EXPECT_TRUE(step(64) == (Step{0, 0, 100}));
}

TEST_F(RecordTest, EveryRecordedKeyIsHeardForOneStepPeriodButTheLastIsCutAtOnce)
{
  // 120 beats a minute in sixteenths at 48 kHz: steps of 6,000 samples; with swing 75 the
  // longer period, 9,000 samples, is the audition's length.
  setParam(Quavermill::kDivision, 15);
  setParam(Quavermill::kSwing, 75);
  setParam(Quavermill::kMidiChannel, 3);
  plug().seqStartRecord();
  renderBlocks(1);

  std::vector<int64_t> starts;
  for (int i = 0; i < 16; ++i)
  {
    starts.push_back(session.Position());
    feed({0x90, (uint8_t)(60 + i), 100});
    renderBlocks(150);  // 9,600 samples: the audition ends within
  }
  ASSERT_FALSE(plug().isRecording());

  // Each key goes out once, on the block it arrived in. The all-notes-off that next
  // follows it comes 9,000 samples later for the first 15 keys; the 16th ends the
  // recording, and the start position's all-notes-off follows its note-on on the same
  // sample, before the audition's own ends it once more.
  const std::vector<MidiEvent> out = session.Output();
  for (int i = 0; i < 16; ++i)
  {
    SCOPED_TRACE("key " + std::to_string(60 + i));
    const int64_t start = starts[(size_t)i];
    ASSERT_EQ(positionsOf({0x92, (uint8_t)(60 + i), 100}), std::vector<int64_t>{start});
    std::vector<int64_t> offs;  // the all-notes-offs after the key, until the next key
    size_t k = 0;
    while (k < out.size() && out[k].bytes != Bytes{0x92, (uint8_t)(60 + i), 100}) ++k;
    for (++k; k < out.size() && (out[k].bytes[0] & 0xF0) != 0x90; ++k)
      if (out[k].bytes == Bytes{0xB2, 123, 0}) offs.push_back(out[k].pos);
    if (i < 15)
      EXPECT_EQ(offs, std::vector<int64_t>{start + 9000});
    else
      EXPECT_EQ(offs, (std::vector<int64_t>{start, start + 9000}));
  }
}

TEST_F(RecordTest, KeysThatAreNotRecorded)
{
  // A note-on of velocity 0 is a release.
  plug().seqStartRecord();
  feed({0x90, 64, 0});
  renderBlocks(1);
  EXPECT_EQ(plug().getCurrentStep(), 0);
  plug().seqRecordStep(64, 0);
  EXPECT_EQ(plug().getCurrentStep(), 0);

  // While the sequencer plays, keys are swallowed: neither recorded nor played.
  plug().seqStart();
  renderBlocks(1);
  ASSERT_TRUE(plug().isRecording());
  const int stepBefore = plug().getCurrentStep();
  const double pitchBefore = value(Quavermill::kRowPitch, stepBefore);
  feed({0x90, 70, 100});
  renderBlocks(1);
  EXPECT_EQ(value(Quavermill::kRowPitch, 0), 0);
  EXPECT_EQ(value(Quavermill::kRowPitch, stepBefore), pitchBefore);
  EXPECT_NE(plug().getTransposeKey(), 70);
  plug().seqStop();
  renderBlocks(1);

  // With no playable step (every step of the shown bank skipped, no bank switch on).
  for (int s = 0; s < 16; ++s) plug().getStepParam(Quavermill::kRowSkip, s)->Set(1);
  plug().seqStartRecord();
  feed({0x90, 70, 100});
  renderBlocks(1);
  EXPECT_EQ(value(Quavermill::kRowPitch, 0), 0);
  EXPECT_EQ(plug().getCurrentStep(), 0);
}

TEST_F(RecordTest, KeysFarAheadAreRecordedInTheCurrentPiece)
{
  plug().seqStartRecord();
  plug().ProcessMidiMsg(IMidiMsg(50000, 0x90, 67, 90));
  renderBlocks(1);
  EXPECT_TRUE(step(0) == (Step{7, 0, 90}));
  EXPECT_EQ(plug().getMidiQueue().ToDo(), 0);
}

TEST_F(RecordTest, TheRecordButtonActsAtTheNextBlockWhileProcessingRuns)
{
  // Processing runs on a thread of its own; the editor's button is pressed on this one.
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { renderBlocks(1); });
  plug().setBank(1);
  plug().seqStartRecord();
  EXPECT_FALSE(plug().isRecording()) << "handed to processing";
  // The key comes from the MIDI input's thread between two blocks of processing.
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { renderBlocks(1); });
  qmtest::RunOnThread(kit::ThreadRole::kMidiInput, [&] { feed({0x90, 62, 100}); });
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { renderBlocks(1); });
  EXPECT_TRUE(plug().isRecording());
  EXPECT_TRUE(step(16) == (Step{2, 0, 100}));

  plug().seqStopRecord();
  EXPECT_TRUE(plug().isRecording());
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { renderBlocks(1); });
  EXPECT_FALSE(plug().isRecording());
}

}  // namespace
