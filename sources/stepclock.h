// The sequencer's step clock as a value: exact periods and markers from sample rate, tempo,
// division and swing, and the sample on which the next clock fires. The sequencer
// (quavermill.process.cpp) forwards its clock methods here and keeps the transport, the
// steps and the host's position; tests drive it directly.
//
// Threads: the audio thread's own, like the rest of processing. It never allocates.
#pragma once

#include <cstdint>

// A time of the step clock in samples, exact: whole samples plus frac / den of a sample,
// 0 <= frac < den, with the clock's denominator den. Tempo, rate and division give whole
// numbers of a grid unit, 1 / (4 * tempo in thousandths of a beat per minute) of a sample;
// the swing, a double of 25 to 75 per cent, is a whole number of 2^-48 per cent; so den is
// the grid's denominator times 100 * 2^48, and every swung time is exact.
struct SeqTime
{
  int64_t whole = 0;
  __int128 frac = 0;

  // The first sample position at or beyond this time.
  int64_t dueSample() const { return whole + (frac > 0 ? 1 : 0); }
};

// Two periods make a pair of steps: period 0 is the swing's share of the pair, period 1 the
// rest. Clocks alternate between two markers; the parity names the marker that is due next
// and so the period of the step that clock starts.
class StepClock
{
public:
  // Periods from a sample rate in hertz, a tempo in beats per minute (0 or below: 120), a
  // step of stepIn48ths 48ths of a beat and a swing in per cent. Markers already set keep
  // their place in time. False, and nothing changes, for a rate that is no rate or too high.
  bool setPeriods(double rate, double tempo, int64_t stepIn48ths, double swingPercent);
  // Whether periods were ever set: until then the clock never fires.
  bool ready() const { return mDen > 0; }

  int parity() const { return mParity; }
  void setParity(int e);

  // The clock position in samples.
  int64_t position() const { return mPosition; }
  void setPosition(int64_t samples) { mPosition = samples; }
  void advance(int64_t samples) { mPosition += samples; }

  // The position at which the next clock fires, and whether it fires now.
  int64_t dueSample() const { return mDueSample; }
  bool isDue() const { return mPosition >= mDueSample; }

  // A free-running start: position 0, the first clock on the first sample after it.
  void restart();
  // Markers on the grid of steps at or before the position, the due one on a step start.
  void alignToGrid();
  // Moves the due marker past the position, by one pair mostly, by as many pairs as it
  // takes after a jump; the other marker follows the due one by its period. For the first
  // clock of a run, a position off the grid by half a step or more moves it a step on.
  void passDueClock(bool firstOfRun);

  // floor(fraction * period) samples, with period 0 or 1; a fraction written in decimals
  // (0.3) counts as that fraction, not the double just below it.
  long double lengthOf(int period, double fraction) const;

private:
  void updateDue() { mDueSample = mMarkers[mParity].dueSample(); }
  // How many pairs of steps take a marker to the position or beyond it: at least one.
  int64_t pairsToPass(const SeqTime& marker) const;

  __int128 mDen = 0;  // 0 until the periods are first set
  int64_t mGridDen = 0;  // grid units per sample: mDen without the swing's part
  int64_t mStepUnits = 0;  // the step length in grid units
  SeqTime mStepTime;
  SeqTime mPairTime;
  SeqTime mPeriodTimes[2];
  long double mPeriodLengths[2] = {0, 0};  // the two periods in samples
  int64_t mPosition = 0;
  SeqTime mMarkers[2];  // where the next clocks fire
  int64_t mDueSample = 0;  // first position at or beyond the due marker
  int mParity = 0;
};
