// MIDI program changes arriving while the musician works: a program save, a copy and paste
// and the step tools on the main thread never take in a program change half-way (every
// program's name, state and rows stay one program's), and a program change from MIDI while
// the sequence plays sounds the new program whole, its skips and bank switches included,
// from the block it arrives in.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/IDeckByteChunk.h"
#include "common/other_thread.h"
#include "sources/quavermill.h"
#include "test_seq_rig.h"
#include "test_session_fixture.h"
#include "test_state_fixture.h"

namespace {

using ideck::IByteChunk;

// Where a step value lies in a state chunk: the version, the 46 parameters, then the steps
// row by row.
int StepOffset(int row, int step) { return 4 + 8 * Quavermill::kNumParams + 8 * (row * Quavermill::kNumSteps + step); }

double StepIn(const uint8_t* state, int row, int step)
{
  double v;
  memcpy(&v, state + StepOffset(row, step), sizeof v);
  return v;
}

constexpr int kPrograms = 8;
constexpr int kMarkRow = Quavermill::kRowControlB;  // every step holds the program's number
constexpr int kToolRow = Quavermill::kRowOctave;  // what the tools move, bank 0

// What one program's state must be: all its marks alike and naming the program its name
// names, and the tool's row of the shown bank in one piece. "" when it is.
std::string Torn(const char* name, const uint8_t* state, int size)
{
  if (size < StepOffset(Quavermill::kNumRows, 0)) return "a state cut short";
  int named = -1;
  if (sscanf(name, "P%d", &named) != 1) return std::string("the name ") + name;
  for (int s = 0; s < Quavermill::kNumSteps; ++s)
    if (StepIn(state, kMarkRow, s) != named)
      return std::string(name) + " holds program " + std::to_string((int)StepIn(state, kMarkRow, s)) + "'s step " +
             std::to_string(s);
  for (int m = 1; m < Quavermill::kStepsPerBank; ++m)
    if (StepIn(state, kToolRow, m) != StepIn(state, kToolRow, 0))
      return std::string(name) + ": a tool split between two programs";
  return "";
}

class ProgramChangeTest : public sessiontest::SessionTest
{
protected:
  // Programs 0 .. 7 named "P<n>", every step of the mark row holding n; program 0 current.
  void MarkPrograms()
  {
    for (int k = kPrograms - 1; k >= 0; --k)
    {
      plug().changePreset(k);
      for (int s = 0; s < Quavermill::kNumSteps; ++s) plug().getStepParam(kMarkRow, s)->Set(k);
      plug().ModifyCurrentPreset(("P" + std::to_string(k)).c_str());
    }
  }

  // Every marked program, as the slots hold it; "" when each is whole.
  std::string TornSlot()
  {
    const auto held = plug().HoldPrograms();
    for (int k = 0; k < kPrograms; ++k)
    {
      const ideck::IPreset* p = plug().GetPreset(k);
      const std::string torn = Torn(p->mName, p->mChunk.GetData(), p->mChunk.Size());
      if (!torn.empty()) return "program " + std::to_string(k) + ": " + torn;
    }
    return "";
  }
};

// Program changes from MIDI on processing's thread, as fast as it renders, while the main
// thread saves the program, copies and pastes it, or runs a step tool, over and over.
TEST_F(ProgramChangeTest, ProgramsStayWholeWhileMidiProgramChangesArrive)
{
  const std::string file = ::testing::TempDir() + "program-save-" + std::to_string(getpid()) + ".fxp";
  // Save Program: the name and the state the file holds are one program's.
  const auto save = [&](int) -> std::string {
    plug().ModifyCurrentPreset();
    if (!plug().SavePresetAsFXP(file.c_str())) return "the save failed";
    const std::string fxp = qmstate::ReadFile(file);
    char name[28] = {};
    memcpy(name, fxp.data() + 28, 27);
    const int payload = ideck::IPluginBase::kFXPHeaderSize + IByteChunk::kVersionHeaderSize;
    const std::string torn =
      Torn(name, reinterpret_cast<const uint8_t*>(fxp.data()) + payload, (int)fxp.size() - payload);
    return torn.empty() ? "" : "the saved program: " + torn;
  };
  const struct
  {
    const char* name;
    std::function<std::string(int)> round;
  } cases[] = {
    {"Save Program", save},
    {"Copy Program, Paste Program",
     [&](int) {
       plug().copyPreset();
       plug().pastePreset();
       return std::string();
     }},
    {"a step tool (the shown bank's octaves)",
     [&](int round) {
       plug().transposeOctave(round % 2 ? -1 : 1);
       return std::string();
     }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    MarkPrograms();
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread audio([&] {
      kit::SetThreadRole(kit::ThreadRole::kAudio);
      for (int n = 0; !stop.load(); ++n)
      {
        // As the host hands processing a program change from its MIDI input.
        plug().ProcessMidiMsg(ideck::IMidiMsg::ProgramChange(n % kPrograms));
        renderBlocks(1);
        changes.fetch_add(1);
      }
    });
    // Rounds until thousands of program changes came meanwhile, however the two threads
    // are scheduled.
    std::string fault;
    int round = 0;
    for (; fault.empty() && (round < 200 || changes.load() < 3000); ++round)
    {
      fault = c.round(round);
      plug().OnTimer(*plug().GetTimer());  // program changes left to the main thread
      if (fault.empty()) fault = TornSlot();
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(fault, "") << "in round " << round;
  }
  std::remove(file.c_str());
}

// The sequence plays program 0 (banks 1 and 2 chained, no step skipped). A MIDI program
// change to program 1 (banks 3 and 4 chained, the odd steps of bank 3 skipped, pitches a
// fifth up) arrives while bank 1 plays: every step after it is program 1's, in its order,
// and every note is program 1's.
TEST(ProgramChangePlayTest, AMidiProgramChangePlaysTheNewProgramsSkipsAndChainAtOnce)
{
  seqtest::SeqRig rig;
  Quavermill& plug = rig.plug();
  const auto makeProgram = [&](int program, std::vector<int> banks, bool skipOddOfFirst, int pitch) {
    plug.changePreset(program);
    for (int b = 0; b < Quavermill::kNumBanks; ++b) rig.set(Quavermill::kBank1 + b, 0);
    for (int b : banks) rig.set(Quavermill::kBank1 + b, 1);
    rig.set(Quavermill::kControlA, seqtest::kTargetStepLow);
    rig.set(Quavermill::kControlB, seqtest::kTargetStepHigh);
    for (int s = 0; s < Quavermill::kNumSteps; ++s)
    {
      rig.step(Quavermill::kRowControlA, s, s % 128);
      rig.step(Quavermill::kRowControlB, s, s / 128);
      rig.step(Quavermill::kRowPitch, s, pitch);
      rig.step(Quavermill::kRowSkip, s, skipOddOfFirst && s / 16 == banks[0] && s % 2 == 1 ? 1 : 0);
    }
  };
  makeProgram(1, {2, 3}, true, 7);
  makeProgram(0, {0, 1}, false, 0);
  plug.changePreset(1);
  plug.changePreset(0);  // program 1 stored, program 0 current
  plug.seqStart();

  // Six steps into bank 1, the change from the MIDI input; then more than a pass of program 1.
  const auto play = [&](size_t steps) {
    qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] {
      while (rig.playedSteps().size() < steps) rig.renderBlocks(1);
    });
  };
  play(6);
  const int64_t changedAt = rig.position();
  qmtest::RunOnThread(kit::ThreadRole::kMidiInput, [&] {
    const uint8_t change[] = {0xC0, 1};
    rig.session().FeedMidi(change, sizeof change);
  });
  play(6 + 40);
  ASSERT_EQ(plug.GetCurrentPresetIdx(), 1);

  const std::vector<qmrender::MidiEvent> out = rig.output();
  std::vector<qmrender::MidiEvent> before, after;
  for (const auto& e : out) (e.pos < changedAt ? before : after).push_back(e);
  const std::vector<int> played = seqtest::SeqRig::playedStepsOf(after);
  // Program 1's steps in its order, from the first playable one after the step left.
  std::vector<int> expected;
  const int left = seqtest::SeqRig::playedStepsOf(before).back();
  ASSERT_LT(left, 16);
  std::vector<int> pass;
  for (int s = 32; s < 64; ++s)
    if (s >= 48 || s % 2 == 0) pass.push_back(s);
  while (expected.size() < played.size())
    for (int s : pass) expected.push_back(s);
  expected.resize(played.size());
  EXPECT_EQ(played, expected);

  // Every note: program 0's key before, program 1's (a fifth up) after.
  std::set<int> keysBefore, keysAfter;
  for (const auto& e : before)
    if (seqtest::isNoteOn(e)) keysBefore.insert(e.bytes[1]);
  for (const auto& e : after)
    if (seqtest::isNoteOn(e)) keysAfter.insert(e.bytes[1]);
  ASSERT_EQ(keysBefore.size(), 1u);
  ASSERT_EQ(keysAfter.size(), 1u);
  EXPECT_EQ(*keysAfter.begin() - *keysBefore.begin(), 7);
}

}  // namespace
