// Playable steps and run modes: the order of the played steps in each run mode, with and
// without looping, over the shown bank and over a chain of banks; the end of a run; skip and
// mute; and the random mode's search when few steps are playable.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_seq_rig.h"

using seqtest::Grid;
using seqtest::MidiEvent;
using seqtest::SeqRig;
using seqtest::isCC;
using seqtest::isNoteOn;
using seqtest::only;
using seqtest::positions;

namespace {

const Grid kGrid{48000, 120, 15};  // the default clock: 6,000-sample steps

// Steps from a to b inclusive, counting up or down.
std::vector<int> run(int a, int b)
{
  std::vector<int> v;
  for (int s = a;; s += (b >= a ? 1 : -1))
  {
    v.push_back(s);
    if (s == b) break;
  }
  return v;
}

std::vector<int> seq(std::initializer_list<std::pair<int, int>> runs)
{
  std::vector<int> v;
  for (const auto& r : runs)
  {
    const std::vector<int> part = run(r.first, r.second);
    v.insert(v.end(), part.begin(), part.end());
  }
  return v;
}

enum Mode : int
{
  kForward = 0,
  kReverse,
  kForwardReverse,
  kReverseForward,
  kRandom
};

struct ModeCase
{
  const char* name;
  std::vector<int> banks;  // bank switches on; none: the shown bank (0) plays
  int mode;
  bool loop;
  std::vector<int> steps;  // the steps the first clocks play
  int endClock;  // the clock that ends the run (all notes off), -1 when it loops
};

const std::vector<ModeCase>& modeCases()
{
  static const std::vector<ModeCase> cases = {
    // One bank.
    {"forward loop", {}, kForward, true, seq({{0, 15}, {0, 15}, {0, 3}}), -1},
    {"forward once", {}, kForward, false, seq({{0, 15}}), 17},
    {"reverse loop", {}, kReverse, true, seq({{15, 0}, {15, 0}, {15, 12}}), -1},
    {"reverse once", {}, kReverse, false, seq({{15, 0}}), 17},
    {"forward/reverse loop", {}, kForwardReverse, true, seq({{0, 15}, {15, 0}, {0, 15}, {15, 10}}), -1},
    {"forward/reverse once", {}, kForwardReverse, false, seq({{0, 15}, {15, 0}}), 33},
    {"reverse/forward loop", {}, kReverseForward, true, seq({{15, 0}, {0, 15}, {15, 0}, {0, 5}}), -1},
    {"reverse/forward once", {}, kReverseForward, false, seq({{15, 0}, {0, 15}}), 33},
    // Banks 1 and 3 switched on: steps 0-15 and 32-47.
    {"chain forward loop", {0, 2}, kForward, true, seq({{0, 15}, {32, 47}, {0, 15}}), -1},
    {"chain forward once", {0, 2}, kForward, false, seq({{0, 15}, {32, 47}}), 33},
    {"chain reverse loop", {0, 2}, kReverse, true, seq({{47, 32}, {15, 0}, {47, 40}}), -1},
    {"chain reverse once", {0, 2}, kReverse, false, seq({{47, 32}, {15, 0}}), 33},
    {"chain forward/reverse loop",
     {0, 2},
     kForwardReverse,
     true,
     seq({{0, 15}, {32, 47}, {47, 32}, {15, 0}, {0, 15}, {32, 35}}),
     -1},
    {"chain forward/reverse once", {0, 2}, kForwardReverse, false, seq({{0, 15}, {32, 47}, {47, 32}, {15, 0}}), 65},
    {"chain reverse/forward loop",
     {0, 2},
     kReverseForward,
     true,
     seq({{47, 32}, {15, 0}, {0, 15}, {32, 47}, {47, 32}, {15, 12}}),
     -1},
    {"chain reverse/forward once", {0, 2}, kReverseForward, false, seq({{47, 32}, {15, 0}, {0, 15}, {32, 47}}), 65},
    // The last bank: the turn and the wrap at step 255.
    {"bank 16 forward/reverse loop", {15}, kForwardReverse, true, seq({{240, 255}, {255, 240}, {240, 255}}), -1},
    {"bank 16 reverse loop", {15}, kReverse, true, seq({{255, 240}, {255, 240}}), -1},
  };
  return cases;
}

TEST(SeqModeTest, EachRunModePlaysItsOrderAndEndsWhereItShould)
{
  for (const ModeCase& c : modeCases())
  {
    SCOPED_TRACE(c.name);
    SeqRig rig(48000, 256);
    for (int b : c.banks) rig.set(Quavermill::kBank1 + b, 1);
    rig.set(Quavermill::kMode, c.mode);
    rig.set(Quavermill::kLoop, c.loop ? 1 : 0);
    rig.plug().seqStart();
    const int clocks = c.endClock >= 0 ? c.endClock + 3 : (int)c.steps.size();
    rig.renderTo(kGrid.fire(clocks) + 1);

    std::vector<int> played = rig.playedSteps();
    if (c.endClock < 0) played.resize(std::min(played.size(), c.steps.size()));
    EXPECT_EQ(played, c.steps);

    // Each played step on its clock: the first clocks play, one after another.
    const std::vector<MidiEvent> ons = only(rig.output(), isNoteOn);
    for (size_t j = 0; j < std::min(ons.size(), c.steps.size()); ++j)
      ASSERT_EQ(ons[j].pos, kGrid.fire((int64_t)j)) << j;

    if (c.endClock >= 0)
    {
      // The clock after the last step passes silently; the next one ends the run.
      const std::vector<MidiEvent> allOff = only(rig.output(), [](const MidiEvent& e) { return isCC(e, 123); });
      ASSERT_EQ(allOff.size(), 2u);  // the start's and the end's
      EXPECT_EQ(allOff[1].pos, kGrid.fire(c.endClock));
      EXPECT_EQ((int)c.steps.size(), c.endClock - 1);
      EXPECT_FALSE(rig.plug().isPlaying());
    }
    else
    {
      EXPECT_TRUE(rig.plug().isPlaying());
    }
  }
}

TEST(SeqModeTest, RandomPlaysOnlyPlayableStepsAndEndsAfterOneWithoutLooping)
{
  const std::pair<bool, bool> cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
  for (const auto& [chain, loop] : cases)
  {
    SCOPED_TRACE(testing::Message() << (chain ? "banks 2 and 10" : "shown bank 2") << (loop ? ", loop" : ", once"));
    SeqRig rig(48000, 512);
    if (chain)
    {
      rig.set(Quavermill::kBank1 + 1, 1);
      rig.set(Quavermill::kBank1 + 9, 1);
    }
    else
    {
      rig.plug().setBank(1);
    }
    rig.step(Quavermill::kRowSkip, 20, 1);
    rig.set(Quavermill::kMode, kRandom);
    rig.set(Quavermill::kLoop, loop ? 1 : 0);
    rig.plug().seqStart();
    rig.renderTo(kGrid.fire(299) + 1);
    const std::vector<int> played = rig.playedSteps();
    if (loop)
    {
      ASSERT_EQ(played.size(), 300u);
      std::vector<int> seen(256, 0);
      for (int s : played)
      {
        EXPECT_TRUE((s >= 16 && s < 32 && s != 20) || (chain && s >= 144 && s < 160)) << s;
        seen[(size_t)s]++;
      }
      int distinct = 0;
      for (int n : seen) distinct += n > 0 ? 1 : 0;
      EXPECT_EQ(distinct, chain ? 31 : 15) << "every playable step comes up";
    }
    else
    {
      ASSERT_EQ(played.size(), 1u);
      const auto allOff = only(rig.output(), [](const MidiEvent& e) { return isCC(e, 123); });
      ASSERT_EQ(allOff.size(), 2u);
      EXPECT_EQ(allOff[1].pos, kGrid.fire(1));
      EXPECT_FALSE(rig.plug().isPlaying());
    }
  }
}

TEST(SeqModeTest, RandomFindsASinglePlayableStepAmongAllBanks)
{
  // Every bank on and all but one step skipped: the next step is found at once, every time.
  SeqRig rig(48000, 1024);
  for (int b = 0; b < 16; ++b) rig.set(Quavermill::kBank1 + b, 1);
  rig.rowAll(Quavermill::kRowSkip, 1);
  rig.step(Quavermill::kRowSkip, 200, 0);
  rig.set(Quavermill::kMode, kRandom);
  rig.plug().seqStart();
  rig.renderTo(kGrid.fire(499) + 1);
  const std::vector<int> played = rig.playedSteps();
  ASSERT_EQ(played.size(), 500u);
  for (int s : played) ASSERT_EQ(s, 200);
}

TEST(SeqModeTest, EveryModeStopsSearchingWhenNoStepIsLeft)
{
  // The steps are skipped while running: the next bank crossing finds nothing playable,
  // the search gives up, and the clock waits without playing until a step comes back.
  for (int mode = kForward; mode <= kRandom; ++mode)
  {
    SCOPED_TRACE(mode);
    SeqRig rig(48000, 1024);
    rig.set(Quavermill::kBank1 + 0, 1);
    rig.set(Quavermill::kBank1 + 5, 1);
    rig.set(Quavermill::kMode, mode);
    rig.plug().seqStart();
    rig.renderTo(10 * 1024);
    SeqRig::fromEditor([&] { rig.rowAll(Quavermill::kRowSkip, 1); });
    rig.renderTo(kGrid.fire(80) + 1);
    const size_t before = rig.playedSteps().size();
    rig.renderTo(kGrid.fire(120) + 1);
    EXPECT_EQ(rig.playedSteps().size(), before) << "nothing plays";
    EXPECT_TRUE(rig.plug().isPlaying());

    SeqRig::fromEditor([&] { rig.step(Quavermill::kRowSkip, 83, 0); });
    rig.renderTo(kGrid.fire(150) + 1);
    const std::vector<int> played = rig.playedSteps();
    ASSERT_GT(played.size(), before + 20);
    for (size_t i = before; i < played.size(); ++i) ASSERT_EQ(played[i], 83);
  }
}

TEST(SeqModeTest, WithNothingPlayableAtTheStartTheFirstStepThatReturnsBeginsTheRun)
{
  // The start position taken while the whole shown bank is skipped is no step at all; the
  // run then begins at the first step that becomes playable.
  for (int mode : {kForward, kReverse})
  {
    SCOPED_TRACE(mode);
    SeqRig rig(48000, 256);
    rig.set(Quavermill::kMode, mode);
    for (int s = 0; s < 16; ++s) rig.step(Quavermill::kRowSkip, s, 1);
    rig.plug().seqStart();
    rig.renderTo(kGrid.fire(4) + 1);
    EXPECT_TRUE(rig.playedSteps().empty());
    EXPECT_EQ(only(rig.output(), isNoteOn).size(), 0u);

    SeqRig::fromEditor([&] {
      rig.step(Quavermill::kRowSkip, 6, 0);
      rig.step(Quavermill::kRowSkip, 9, 0);
    });
    // (While nothing plays the clock only checks the steps, once a pair of steps.)
    rig.renderTo(kGrid.fire(16) + 1);
    const std::vector<int> played = rig.playedSteps();
    ASSERT_GE(played.size(), 3u);
    const std::vector<int> want = mode == kForward ? std::vector<int>{6, 9, 6} : std::vector<int>{9, 6, 9};
    EXPECT_EQ(std::vector<int>(played.begin(), played.begin() + 3), want);
  }
}

TEST(SeqModeTest, SkippedStepsArePassedOverAndMutedStepsKeepTheirClockSilently)
{
  SeqRig rig(48000, 64);
  rig.step(Quavermill::kRowSkip, 3, 1);
  rig.step(Quavermill::kRowSkip, 4, 1);
  rig.step(Quavermill::kRowSkip, 15, 1);
  rig.step(Quavermill::kRowMute, 7, 1);
  rig.plug().seqStart();
  rig.renderTo(kGrid.fire(13) + 1);

  // Steps 0 1 2 5 6 (7 muted) 8 ... 14, then 0 again.
  EXPECT_EQ(rig.playedSteps(), (std::vector<int>{0, 1, 2, 5, 6, 8, 9, 10, 11, 12, 13, 14, 0}));
  std::vector<int64_t> want;
  for (int j = 0; j <= 13; ++j)
    if (j != 5) want.push_back(kGrid.fire(j));
  EXPECT_EQ(positions(only(rig.output(), isNoteOn)), want);
  // Nothing at all at the muted step's clock.
  for (const MidiEvent& e : rig.output()) EXPECT_NE(e.pos, kGrid.fire(5));
}

TEST(SeqModeTest, ChangesToSkipsAndBanksTakeEffectAtTheNextBankCrossing)
{
  SeqRig rig(48000, 64);
  rig.set(Quavermill::kBank1 + 0, 1);
  rig.plug().seqStart();
  rig.renderTo(kGrid.fire(2) + 64);
  SeqRig::fromEditor([&] {
    rig.step(Quavermill::kRowSkip, 10, 1);
    rig.set(Quavermill::kBank1 + 1, 1);
  });
  rig.renderTo(kGrid.fire(48) + 1);
  // The rest of bank 1 still plays step 10; from the crossing on, bank 2 joins and step 10
  // is passed over.
  EXPECT_EQ(rig.playedSteps(), seq({{0, 15}, {16, 31}, {0, 9}, {11, 15}, {16, 17}}));
}

TEST(SeqModeTest, CanPlayNoteDirectlyOnlyWhileStoppedWithoutNoteCommands)
{
  SeqRig rig;
  EXPECT_TRUE(rig.plug().canPlayNoteDirectly());
  rig.plug().seqStart();
  rig.renderBlocks(1);
  EXPECT_FALSE(rig.plug().canPlayNoteDirectly());
  rig.plug().seqStop();
  rig.renderBlocks(1);
  EXPECT_TRUE(rig.plug().canPlayNoteDirectly());
  rig.set(Quavermill::kNoteStop, 1);
  EXPECT_FALSE(rig.plug().canPlayNoteDirectly());
}

}  // namespace
