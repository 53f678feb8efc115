// The step editing tools: each works on the 16 steps of the shown bank (copyBank on the two
// banks it names), rounds and clamps as the row's parameter does, and leaves every other
// step alone.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "test_state_fixture.h"

namespace {

using qmstate::MakeInstrument;
using qmstate::ScopedConfigHome;
using Row = Quavermill::ERows;

// Drives the step editing tools of a fresh instrument and checks the values they leave in its step
// parameters. A test writes start values into a bank, calls a tool and reads the same steps back;
// step m of a bank has the flat index bank * 16 + m. Where spill matters, the values outside the
// shown bank are read after the setup and again after the tool, then compared whole. The shown
// bank is 3, steps 48 to 63, so a tool that worked from step 0 would fail.
constexpr int kShownBank = 3;
// The number by which the tools name a row: 46 + 256 * row, so row 4 is 1070. The tests go back
// with (number - 46) / 256.
constexpr int kRowFirst[Quavermill::kNumRows] = {46, 302, 558, 814, 1070, 1326, 1582, 1838};

class ToolsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    plug = MakeInstrument();
    // Chosen before any tool runs: apart from copyBank, the tools get no bank argument and follow
    // the shown one.
    plug->setBank(kShownBank);
  }

  // Step m (0 .. 15) of a bank.
  double get(int row, int m, int bank = kShownBank) { return plug->getStepParam(row, bank * 16 + m)->Value(); }
  void set(int row, int m, double v, int bank = kShownBank) { plug->getStepParam(row, bank * 16 + m)->Set(v); }

  // Every step value outside the shown bank, to show that a tool left them alone.
  std::vector<double> outsideShownBank()
  {
    // Walks rows and steps in a fixed order, so two results can be compared with == and a single
    // changed step makes them differ. s / 16 is the step's bank.
    std::vector<double> values;
    for (int r = 0; r < Quavermill::kNumRows; ++r)
      for (int s = 0; s < Quavermill::kNumSteps; ++s)
        if (s / 16 != kShownBank) values.push_back(plug->getStepParam(r, s)->Value());
    return values;
  }

  // Fills the other banks with values unlike the defaults.
  void scribbleOtherBanks()
  {
    // Defaults in the other banks would hide a tool that resets them, so six rows get varied
    // values, such as pitch -3 to 3. Skip and mute alternate in opposite phase, which shows a
    // mix-up of the two.
    for (int b = 0; b < 16; ++b)
    {
      if (b == kShownBank) continue;
      for (int m = 0; m < 16; ++m)
      {
        set(Row::kRowPitch, m, (m % 7) - 3, b);
        set(Row::kRowOctave, m, (m % 3) - 1, b);
        set(Row::kRowVelocity, m, 20 + m, b);
        set(Row::kRowGate, m, 0.05 * m, b);
        set(Row::kRowSkip, m, m % 2, b);
        set(Row::kRowMute, m, (m + 1) % 2, b);
      }
    }
  }

  // Declared before plug, so it is built first and destroyed last: the instrument never outlives
  // the config home it was made under.
  ScopedConfigHome home;
  std::unique_ptr<Quavermill> plug;
};

// ---------------------------------------------------------------------------------------
// Pitch and octave

struct TransposeCase
{
  // Unless the octave hits its limit, pitch + 12 * octave moves by exactly amount: 10 + 5 = 15,
  // which is wanted as pitch 3 in octave 1.
  int pitch, octave, amount;
  int wantPitch, wantOctave;
};

class TransposePitch : public ToolsTest, public ::testing::WithParamInterface<TransposeCase>
{};

TEST_P(TransposePitch, FoldsIntoTheRowAndCarriesOctaves)
{
  const TransposeCase c = GetParam();
  scribbleOtherBanks();
  for (int m = 0; m < 16; ++m)
  {
    set(Row::kRowPitch, m, c.pitch);
    set(Row::kRowOctave, m, c.octave);
  }
  const std::vector<double> others = outsideShownBank();

  plug->transposePitch(c.amount);

  for (int m = 0; m < 16; ++m)
  {
    EXPECT_EQ(get(Row::kRowPitch, m), c.wantPitch) << "step " << m;
    EXPECT_EQ(get(Row::kRowOctave, m), c.wantOctave) << "step " << m;
  }
  EXPECT_EQ(outsideShownBank(), others);
}

// Pitch folds by 12 only when it is outside -12 to 12: 0 - 24 folds once to -12 and stops, 12 + 1
// folds to 1. At the octave limit the pitch still folds and the octave part is lost: 5 - 20 = -15
// becomes -3, while octave -5 is held at -4.
INSTANTIATE_TEST_SUITE_P(Steps, TransposePitch,
                         ::testing::Values(TransposeCase{10, 0, 5, 3, 1},  // over the top: one octave up
                                           TransposeCase{10, 4, 5, 3, 4},  // octave at its limit
                                           TransposeCase{0, 0, -24, -12, -1},  // folds once, -12 is in range
                                           TransposeCase{12, 0, 0, 12, 0},  // nothing to do
                                           TransposeCase{12, 0, 1, 1, 1}, TransposeCase{-12, 0, -1, -1, -1},
                                           TransposeCase{5, -4, -20, -3, -4},  // octave clamped at -4
                                           TransposeCase{-7, 2, 3, -4, 2},
                                           TransposeCase{3, 0, 48, 3, 4}));  // four octaves up

struct AddCase
{
  double value, amount, want;
};

class TransposeOctave : public ToolsTest, public ::testing::WithParamInterface<AddCase>
{};

TEST_P(TransposeOctave, AddsAndClamps)
{
  const AddCase c = GetParam();
  for (int m = 0; m < 16; ++m) set(Row::kRowOctave, m, c.value);
  plug->transposeOctave((int)c.amount);
  for (int m = 0; m < 16; ++m) EXPECT_EQ(get(Row::kRowOctave, m), c.want);
}

INSTANTIATE_TEST_SUITE_P(Steps, TransposeOctave,
                         ::testing::Values(AddCase{0, 1, 1}, AddCase{4, 2, 4}, AddCase{-3, -2, -4}, AddCase{2, 0, 2},
                                           AddCase{-4, 8, 4}));

TEST_F(ToolsTest, TransposeOnlyChangesTheShownBank)
{
  scribbleOtherBanks();
  const std::vector<double> others = outsideShownBank();
  plug->transposeOctave(1);
  plug->addVelocity(10);
  plug->addGate(0.1);
  plug->addMidiCC(1070, 5);
  EXPECT_EQ(outsideShownBank(), others);
}

// ---------------------------------------------------------------------------------------
// Velocity, controllers and gates

class AddVelocity : public ToolsTest, public ::testing::WithParamInterface<AddCase>
{};

TEST_P(AddVelocity, AddsAndClamps)
{
  const AddCase c = GetParam();
  for (int m = 0; m < 16; ++m) set(Row::kRowVelocity, m, c.value);
  plug->addVelocity((int)c.amount);
  for (int m = 0; m < 16; ++m) EXPECT_EQ(get(Row::kRowVelocity, m), c.want);
}

INSTANTIATE_TEST_SUITE_P(Steps, AddVelocity,
                         ::testing::Values(AddCase{100, 50, 127}, AddCase{10, -20, 0}, AddCase{64, 0, 64},
                                           AddCase{1, 126, 127}, AddCase{127, -127, 0}));

struct MidiCCCase
{
  int row;
  double value;
  int amount;
  double want;
};

class AddMidiCC : public ToolsTest, public ::testing::WithParamInterface<MidiCCCase>
{};

TEST_P(AddMidiCC, ChangesOnlyItsRow)
{
  const MidiCCCase c = GetParam();
  // 1070 gives row 4, 1326 gives row 5. The other controller row holds 33, a value no case wants,
  // so a write to the wrong row shows.
  const int row = (c.row - 46) / 256;
  const int other = row == Row::kRowControlA ? Row::kRowControlB : Row::kRowControlA;
  for (int m = 0; m < 16; ++m)
  {
    set(row, m, c.value);
    set(other, m, 33);
  }
  plug->addMidiCC(c.row, c.amount);
  for (int m = 0; m < 16; ++m)
  {
    EXPECT_EQ(get(row, m), c.want);
    EXPECT_EQ(get(other, m), 33);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, AddMidiCC,
                         ::testing::Values(MidiCCCase{1070, 64, 10, 74}, MidiCCCase{1070, 120, 20, 127},
                                           MidiCCCase{1326, 5, -10, 0}, MidiCCCase{1326, 99, 0, 99}));

TEST_F(ToolsTest, AddMidiCCIgnoresRowsThatAreNoControllerRow)
{
  // 558 is the velocity row's number. 1071 is one past a controller row's number and would still
  // divide down to row 4, so the tool has to match the number exactly.
  const auto before = qmstate::Snapshot(*plug);
  plug->addMidiCC(558, 10);
  plug->addMidiCC(1071, 10);
  EXPECT_EQ(qmstate::Snapshot(*plug), before);
}

class AddGate : public ToolsTest, public ::testing::WithParamInterface<AddCase>
{};

TEST_P(AddGate, AddsWithoutRoundingAndClampsToTheTie)
{
  const AddCase c = GetParam();
  for (int m = 0; m < 16; ++m) set(Row::kRowGate, m, c.value);
  plug->addGate(c.amount);
  for (int m = 0; m < 16; ++m) EXPECT_DOUBLE_EQ(get(Row::kRowGate, m), c.want);
}

INSTANTIATE_TEST_SUITE_P(Steps, AddGate,
                         ::testing::Values(AddCase{0.8, 0.5, 1.0}, AddCase{0.3, -0.5, 0.0}, AddCase{0.5, 0.13, 0.63},
                                           AddCase{0.37, 0.0, 0.37}, AddCase{1.0, -0.25, 0.75}));

// ---------------------------------------------------------------------------------------
// Set to a value, to the default, randomise

struct SetCase
{
  int row;
  double value, want;
};

class SetToValue : public ToolsTest, public ::testing::WithParamInterface<SetCase>
{};

TEST_P(SetToValue, SetsEveryStepOfTheRowAsItsParameterTakesIt)
{
  const SetCase c = GetParam();
  const int row = (c.row - 46) / 256;
  plug->setToValue(c.row, c.value);
  for (int m = 0; m < 16; ++m) EXPECT_DOUBLE_EQ(get(row, m), c.want) << "step " << m;
}

// 130.6 rounds to 131 and is held at 127; 20 in the pitch row ends at 12. The gate row keeps 0.99,
// which rounding to a whole number would turn into a tie.
INSTANTIATE_TEST_SUITE_P(Steps, SetToValue,
                         ::testing::Values(SetCase{814, 1.0, 1.0},  // every gate a tie
                                           SetCase{814, 0.10, 0.10},  // gates are not rounded
                                           SetCase{814, 0.99, 0.99}, SetCase{558, 127, 127},
                                           SetCase{558, 130.6, 127},  // rounded, then clamped
                                           SetCase{1070, 63.6, 64}, SetCase{1326, 0, 0}, SetCase{46, 20, 12}));

TEST_F(ToolsTest, SetToDefaultRestoresEachRowsDefault)
{
  // Every step starts at its row's maximum, which is no row's default, so a tool that did nothing
  // would fail in each row.
  for (int r = 0; r < Quavermill::kNumRows; ++r)
    for (int m = 0; m < 16; ++m) set(r, m, plug->getStepParam(r, kShownBank * 16 + m)->GetMax());
  // Indexed by row number, in step with kRowFirst: row 2 (558) goes to 100, row 3 (814) to 0.5,
  // row 4 (1070) to 64.
  const double defaults[Quavermill::kNumRows] = {0, 0, 100, 0.5, 64, 0, 0, 0};
  for (int r = 0; r < Quavermill::kNumRows; ++r)
  {
    plug->setToDefault(kRowFirst[r]);
    for (int m = 0; m < 16; ++m) EXPECT_EQ(get(r, m), defaults[r]) << "row " << r;
  }
}

TEST_F(ToolsTest, RandomizeStaysInTheRowsRangeAndOnItsSteps)
{
  scribbleOtherBanks();
  const std::vector<double> others = outsideShownBank();
  srand(12345);
  for (int r = 0; r < Quavermill::kNumRows; ++r)
  {
    std::set<double> seen;
    // Many rounds: the values must spread over the row, never leave it.
    for (int round = 0; round < 20; ++round)
    {
      plug->randomize(kRowFirst[r]);
      for (int m = 0; m < 16; ++m)
      {
        const ideck::IParam* p = plug->getStepParam(r, kShownBank * 16 + m);
        const double v = p->Value();
        EXPECT_GE(v, p->GetMin());
        EXPECT_LE(v, p->GetMax());
        if (r != Row::kRowGate)
        {
          EXPECT_EQ(v, std::round(v)) << "row " << r;
        }
        seen.insert(v);
      }
    }
    // Each row has had 320 values by now. More than one distinct value is all that every row can
    // be asked for, as skip and mute have just two.
    EXPECT_GT(seen.size(), 1u) << "row " << r;
  }
  EXPECT_EQ(outsideShownBank(), others);
}

// ---------------------------------------------------------------------------------------
// Skip and mute by pattern

enum class Op
{
  kClear,
  kSet,
  kInvert,
  kNone
};

struct PatternCase
{
  int command;
  Op skipOp;  // what setSkip does; setMute does the opposite of set and clear
  uint16_t mask;
};

constexpr uint16_t kAll = 0xFFFF;
constexpr uint16_t kOdd = 0x5555;  // steps 1, 3, ..., 15 (bit m is step m + 1)
constexpr uint16_t kEven = 0xAAAA;  // steps 2, 4, ..., 16
constexpr uint16_t kFirstHalf = 0x00FF;
constexpr uint16_t kSecondHalf = 0xFF00;
// Steps 1, 2, 5, 10 and 16 are on. Each mask above covers steps that are on and steps that are
// off, so both a set and a clear leave a visible change.
constexpr uint16_t kStart = 0x8213;  // an irregular starting pattern

uint16_t Apply(Op op, uint16_t mask, uint16_t start)
{
  switch (op)
  {
    // The operands widen to int, so the casts cut the result back to 16 bits. From 0x8213 with the
    // odd mask, clear gives 0x8202 and set gives 0xD757; invert ignores the mask and gives 0x7DEC.
    case Op::kClear: return (uint16_t)(start & ~mask);
    case Op::kSet: return (uint16_t)(start | mask);
    case Op::kInvert: return (uint16_t)~start;
    case Op::kNone: return start;
  }
  return start;
}

// Invert and none are their own opposites, so those commands are expected to act alike on skip and
// mute.
Op Opposite(Op op) { return op == Op::kClear ? Op::kSet : op == Op::kSet ? Op::kClear : op; }

class Patterns : public ToolsTest, public ::testing::WithParamInterface<PatternCase>
{
protected:
  void setPattern(int row, uint16_t bits)
  {
    for (int m = 0; m < 16; ++m) set(row, m, (bits >> m) & 1);
  }
  uint16_t pattern(int row)
  {
    uint16_t bits = 0;
    for (int m = 0; m < 16; ++m)
    {
      const double v = get(row, m);
      EXPECT_TRUE(v == 0.0 || v == 1.0);
      if (v >= 0.5) bits |= (uint16_t)(1u << m);
    }
    return bits;
  }
};

TEST_P(Patterns, SkipAndMuteFollowTheCommand)
{
  const PatternCase c = GetParam();
  setPattern(Row::kRowSkip, kStart);
  setPattern(Row::kRowMute, kStart);
  plug->setSkip(c.command);
  EXPECT_EQ(pattern(Row::kRowSkip), Apply(c.skipOp, c.mask, kStart));
  EXPECT_EQ(pattern(Row::kRowMute), kStart);  // setSkip leaves the mute row alone

  // setSkip has just changed this row, so it is put back for the last check. The mute row was
  // found unchanged above and needs no refill.
  setPattern(Row::kRowSkip, kStart);
  plug->setMute(c.command);
  EXPECT_EQ(pattern(Row::kRowMute), Apply(Opposite(c.skipOp), c.mask, kStart));
  EXPECT_EQ(pattern(Row::kRowSkip), kStart);
}

// Commands 0 to 4 clear and 6 to 10 set, over the same five masks in the same order. 5, 11, 14 and
// -1 must change nothing. 13 has a random result and is tested on its own.
INSTANTIATE_TEST_SUITE_P(Commands, Patterns,
                         ::testing::Values(PatternCase{0, Op::kClear, kAll}, PatternCase{1, Op::kClear, kOdd},
                                           PatternCase{2, Op::kClear, kEven}, PatternCase{3, Op::kClear, kFirstHalf},
                                           PatternCase{4, Op::kClear, kSecondHalf}, PatternCase{5, Op::kNone, 0},
                                           PatternCase{6, Op::kSet, kAll}, PatternCase{7, Op::kSet, kOdd},
                                           PatternCase{8, Op::kSet, kEven}, PatternCase{9, Op::kSet, kFirstHalf},
                                           PatternCase{10, Op::kSet, kSecondHalf}, PatternCase{11, Op::kNone, 0},
                                           PatternCase{12, Op::kInvert, kAll}, PatternCase{14, Op::kNone, 0},
                                           PatternCase{-1, Op::kNone, 0}));

TEST_F(ToolsTest, PatternRandomizeOnlyWritesOnAndOff)
{
  srand(777);
  // Collects from both rows together, so the final count of 2 shows that on and off both turned
  // up, not that they did in each row.
  std::set<double> seen;
  for (int round = 0; round < 10; ++round)
  {
    plug->setSkip(13);
    plug->setMute(13);
    for (int m = 0; m < 16; ++m)
    {
      for (int row : {(int)Row::kRowSkip, (int)Row::kRowMute})
      {
        const double v = get(row, m);
        EXPECT_TRUE(v == 0.0 || v == 1.0);
        seen.insert(v);
      }
    }
  }
  EXPECT_EQ(seen.size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Copying banks

TEST_F(ToolsTest, CopyBankCopiesAllEightRowsExactly)
{
  for (int r = 0; r < Quavermill::kNumRows; ++r)
  {
    const ideck::IParam* p = plug->getStepParam(r, 0);
    // Rows other than the gate step by 7 and wrap inside their range: pitch gets -12, -5, 2, 9 and
    // then -12 + 28 % 25 = -9. The gates, 0.001 to 0.556, would change if the copy rounded to
    // hundredths.
    for (int m = 0; m < 16; ++m)
    {
      // Values spread over each row's range; gates off the 0.01 grid on purpose.
      const double v = r == Row::kRowGate ? 0.037 * m + 0.001 : p->GetMin() + (m * 7) % (int)(p->GetRange() + 1);
      set(r, m, v, 2);
    }
  }
  // Neither bank is the shown one, so the arguments alone must decide what is read and written.
  plug->copyBank(2, 5, true);
  for (int r = 0; r < Quavermill::kNumRows; ++r)
    for (int m = 0; m < 16; ++m) EXPECT_EQ(get(r, m, 5), get(r, m, 2)) << "row " << r << " step " << m;
}

TEST_F(ToolsTest, CopyBankOntoItselfOrOutOfRangeChangesNothing)
{
  scribbleOtherBanks();
  const auto before = qmstate::Snapshot(*plug);
  plug->copyBank(4, 4, true);
  plug->copyBank(-1, 4, false);
  plug->copyBank(4, 16, false);
  EXPECT_EQ(qmstate::Snapshot(*plug), before);
}

}  // namespace
