// The step clock alone, without the instrument around it: where it fires and how long its
// periods last, against the closed-form grid of test_seq_rig.h, over runs far longer than
// the rendered tests can afford, through period changes, grid alignment and refused input.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "sources/stepclock.h"
#include "test_seq_rig.h"

using seqtest::Grid;
using seqtest::kDivision48;

namespace {

// The sequencer's side of a clock: count samples one by one (skipping the quiet ones), let
// the due clock pass and turn to the other marker, as processing does.
class ClockDriver
{
public:
  explicit ClockDriver(StepClock& clock) : mClock(clock) {}

  // The sample index (position - 1) of the next clock.
  int64_t nextFire()
  {
    const int64_t quiet = mClock.dueSample() - mClock.position() - 1;
    if (quiet > 0) mClock.advance(quiet);
    mClock.advance(1);
    EXPECT_TRUE(mClock.isDue());
    const int64_t at = mClock.position() - 1;
    mClock.passDueClock(mFirst);
    mFirst = false;
    mClock.setParity(1 - mClock.parity());
    return at;
  }

private:
  StepClock& mClock;
  bool mFirst = true;
};

StepClock startedClock(const Grid& g)
{
  StepClock clock;
  EXPECT_TRUE(clock.setPeriods((double)g.rate, (double)g.tempo, kDivision48[g.division], g.swingPercent));
  clock.setParity(g.firstEven);
  clock.restart();
  return clock;
}

struct GridCase
{
  const char* name;
  Grid grid;
  int64_t clocks;
};

// From the slowest clock to the densest, dotted and triplet divisions, odd rates and swings
// that are no round number, first steps of either parity. The densest runs hours long.
const GridCase kGridCases[] = {
  {"48k 120 1/16", {48000, 120, 15, 50}, 2000},
  {"48k 120 1/16 swing 75", {48000, 120, 15, 75}, 2000},
  {"48k 120 1/16 swing 25 odd first", {48000, 120, 15, 25, 0, 1}, 2000},
  {"44.1k 133 1/8T", {44100, 133, 14, 50}, 2000},
  {"44.1k 37 1/4. swing 33", {44100, 37, 7, 33}, 2000},
  {"88.2k 97 1/2T swing 61 odd first", {88200, 97, 8, 61, 0, 1}, 2000},
  {"96k 1 bpm 1/64", {96000, 1, 19, 50}, 500},
  {"22.05k 1 bpm 4/1", {22050, 1, 0, 50}, 50},
  {"192k 960 1/64 swing 62.5, three hours", {192000, 960, 19, 62.5}, 3 * 3600 * 64},
  {"22.05k 960 1/64 swing 0.1 / 3, one hour", {22050, 960, 19, 50 + 0.1 / 3}, 3600 * 64},
  {"32k 250 1/16T swing 55", {32000, 250, 17, 55}, 20000},
  {"11.025k 959 1/64 swing 74.9", {11025, 959, 19, 74.9}, 20000},
};

TEST(StepClockTest, FiresOnTheGridsSamplesForHours)
{
  for (const GridCase& c : kGridCases)
  {
    SCOPED_TRACE(c.name);
    StepClock clock = startedClock(c.grid);
    ClockDriver driver(clock);
    int64_t wrong = 0, firstWrong = -1;
    for (int64_t j = 0; j < c.clocks; ++j)
    {
      const int64_t got = driver.nextFire();
      if (got != c.grid.fire(j) && wrong++ == 0) firstWrong = j;
    }
    EXPECT_EQ(wrong, 0) << "first wrong clock " << firstWrong << " fired at "
                        << (firstWrong < 0 ? 0 : c.grid.fire(firstWrong));
  }
}

TEST(StepClockTest, GateLengthsAreWholeSamplesOfTheExactPeriods)
{
  struct Gate
  {
    double value;
    int64_t num, den;
  };
  // Gates as a user types them: their decimal value counts, not the double below it.
  const Gate gates[] = {{0.5, 1, 2}, {0.3, 3, 10}, {0.1, 1, 10}, {0.9, 9, 10}, {0.05, 1, 20}, {1.1, 11, 10}};
  for (const GridCase& c : kGridCases)
  {
    SCOPED_TRACE(c.name);
    const StepClock clock = startedClock(c.grid);
    for (const Gate& gate : gates)
      for (int j = 0; j < 2; ++j)
      {
        SCOPED_TRACE(gate.value);
        const int period = (c.grid.firstEven + j) & 1;
        EXPECT_EQ((int64_t)clock.lengthOf(period, gate.value), c.grid.length(j, gate.num, gate.den));
      }
  }
}

TEST(StepClockTest, NewPeriodsKeepTheDueClockOnItsSample)
{
  // Tempo, swing, division and rate changes between clocks: the clock that is due next
  // stays on its sample, and the one after it comes a new period later.
  struct Change
  {
    const char* name;
    Grid to;
  };
  const Grid from{48000, 120, 15, 61};
  const Change changes[] = {
    {"tempo", {48000, 97, 15, 61}}, {"swing", {48000, 120, 15, 33}}, {"division", {48000, 120, 14, 61}},
    {"rate", {44100, 120, 15, 61}}, {"all", {96000, 301, 19, 50}},
  };
  for (const Change& change : changes)
  {
    SCOPED_TRACE(change.name);
    StepClock clock = startedClock(from);
    ClockDriver driver(clock);
    for (int j = 0; j < 7; ++j) driver.nextFire();
    const int64_t due = clock.dueSample();
    ASSERT_TRUE(clock.setPeriods((double)change.to.rate, (double)change.to.tempo, kDivision48[change.to.division],
                                 change.to.swingPercent));
    EXPECT_EQ(clock.dueSample(), due);
    const int64_t at = driver.nextFire();
    EXPECT_EQ(at, due - 1);
    // The next period of the new clock, within the sample the due marker was rounded to.
    const double period = (double)change.to.stepUnits(clock.parity() == 0 ? 1 : 0) / (double)change.to.den();
    const int64_t next = driver.nextFire();
    EXPECT_NEAR((double)(next - at), period, 1.0);
  }
}

TEST(StepClockTest, AlignedToTheGridItJoinsAFreeRunningClock)
{
  // Set to a position with the parity of the step there, the clock fires at once for that
  // step, then exactly where a clock running from 0 fires. (Alignment finds the start of a
  // straight step: a swung run's pairs start where it starts.)
  const Grid grids[] = {{48000, 120, 15, 50}, {44100, 133, 14, 50}, {96000, 960, 19, 50}, {22050, 37, 7, 50}};
  const int64_t starts[] = {1, 5999, 6000, 6001, 12000, 12001, 123457, 10000019};
  for (const Grid& g : grids)
    for (int64_t start : starts)
    {
      SCOPED_TRACE(testing::Message() << g.tempo << " bpm, swing " << g.swingPercent << ", from " << start);
      // Positions count from 1 after the start of a run: clock j fires at position fire(j) + 1.
      StepClock free = startedClock(g);
      ClockDriver freeDriver(free);
      int64_t clocks = 0, freeAt = freeDriver.nextFire();
      for (; freeAt + 1 < start; ++clocks) freeAt = freeDriver.nextFire();
      // The step that holds the start position: the clock firing there starts it.
      const int64_t step = freeAt + 1 == start ? clocks : clocks - 1;

      StepClock aligned = startedClock(g);
      aligned.setParity((int)(step & 1));
      aligned.setPosition(start);
      aligned.alignToGrid();
      EXPECT_TRUE(aligned.isDue());
      aligned.passDueClock(false);
      aligned.setParity(1 - aligned.parity());
      ClockDriver alignedDriver(aligned);
      int64_t expected = freeAt + 1 == start ? freeDriver.nextFire() : freeAt;
      for (int k = 0; k < 20; ++k)
      {
        ASSERT_EQ(alignedDriver.nextFire(), expected) << "clock " << k << " after the start";
        expected = freeDriver.nextFire();
      }
    }
}

TEST(StepClockTest, RatesItCannotTakeAreRefusedAndChangeNothing)
{
  const double rates[] = {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), 2.0e7,
                          std::numeric_limits<double>::infinity()};
  for (double rate : rates)
  {
    SCOPED_TRACE(rate);
    StepClock fresh;
    EXPECT_FALSE(fresh.setPeriods(rate, 120, 12, 50));
    EXPECT_FALSE(fresh.ready());

    StepClock clock = startedClock(Grid{48000, 120, 15, 50});
    const int64_t due = clock.dueSample();
    EXPECT_FALSE(clock.setPeriods(rate, 60, 12, 50));
    EXPECT_EQ(clock.dueSample(), due);
    EXPECT_EQ((int64_t)clock.lengthOf(0, 0.5), 3000);
  }
}

TEST(StepClockTest, TempoAndSwingOutsideTheirRangesAreTakenSafely)
{
  // No tempo (0, negative, NaN) plays at 120; a swing that is no number plays straight.
  struct Case
  {
    double tempo, swing;
    int64_t period0;
  };
  const Case cases[] = {
    {0.0, 50, 6000},
    {-5.0, 50, 6000},
    {std::numeric_limits<double>::quiet_NaN(), 50, 6000},
    {120, std::numeric_limits<double>::quiet_NaN(), 6000},
    {120, 150, 12000},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.tempo << " bpm, swing " << c.swing);
    StepClock clock;
    ASSERT_TRUE(clock.setPeriods(48000, c.tempo, 12, c.swing));
    EXPECT_EQ((int64_t)clock.lengthOf(0, 1.0), c.period0);
  }
}

}  // namespace
