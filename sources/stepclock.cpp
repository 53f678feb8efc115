// The step clock's exact arithmetic: times as whole samples plus a fraction over the clock's
// denominator, periods from rate, tempo, division and swing, and markers that alternate.
#include "sources/stepclock.h"

#include <algorithm>
#include <cmath>

namespace {

using Wide = __int128;

// Limits that keep the exact arithmetic within its integers.
constexpr double kMaxClockRate = 1.0e7;
constexpr double kMaxClockTempo = 1.0e6;

// The swing in per cent is a whole number of 2^-kSwingBits, exactly so for every double
// from 16 to 128; all of the pair is kSwingScale of them.
constexpr int kSwingBits = 48;
constexpr int64_t kSwingScale = (int64_t)100 << kSwingBits;

Wide floorDiv(Wide a, Wide b)
{
  Wide q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

Wide ceilDiv(Wide a, Wide b) { return -floorDiv(-a, b); }

// A time of u / den samples.
SeqTime fromUnits(Wide u, Wide den)
{
  const Wide q = floorDiv(u, den);
  return SeqTime{(int64_t)q, u - q * den};
}

// A time of u grid units (gridDen of them to the sample), which the clock's denominator
// holds exactly.
SeqTime fromGridUnits(Wide u, int64_t gridDen)
{
  const Wide q = floorDiv(u, gridDen);
  return SeqTime{(int64_t)q, (u - q * gridDen) * kSwingScale};
}

// The least whole number of grid units at or above a time.
Wide gridUnitsAtOrAbove(const SeqTime& t, int64_t gridDen)
{
  return (Wide)t.whole * gridDen + ceilDiv(t.frac, kSwingScale);
}

SeqTime addTimes(const SeqTime& a, const SeqTime& b, Wide den)
{
  SeqTime t{a.whole + b.whole, a.frac + b.frac};
  if (t.frac >= den)
  {
    t.frac -= den;
    ++t.whole;
  }
  return t;
}

SeqTime subtractTimes(const SeqTime& a, const SeqTime& b, Wide den)
{
  SeqTime t{a.whole - b.whole, a.frac - b.frac};
  if (t.frac < 0)
  {
    t.frac += den;
    --t.whole;
  }
  return t;
}

}  // namespace

bool StepClock::setPeriods(double rate, double tempo, int64_t stepIn48ths, double swingPercent)
{
  if (!(rate > 0.0) || rate > kMaxClockRate) return false;
  if (!(tempo > 0.0)) tempo = 120.0;
  if (tempo > kMaxClockTempo) tempo = kMaxClockTempo;
  double swing = swingPercent;
  if (!(swing >= 0.0)) swing = 50.0;
  if (swing > 100.0) swing = 100.0;

  // Tempo in thousandths of a beat per minute, rate in thousandths of a hertz, the division
  // in 48ths of a beat: with 4 * tempo grid units to the sample, a step is
  // 5 * rate * division grid units. The swing is taken exactly, as the per cent it is.
  const int64_t tempoMilli = std::max<int64_t>(1, std::llround(tempo * 1000.0));
  const int64_t rateMilli = std::max<int64_t>(1, std::llround(rate * 1000.0));
  const int64_t gridDen = 4 * tempoMilli;
  const int64_t stepUnits = 5 * rateMilli * stepIn48ths;
  const int64_t swingUnits = std::llround(std::ldexp(swing, kSwingBits));
  const Wide den = (Wide)gridDen * kSwingScale;
  const Wide pair = (Wide)(2 * stepUnits) * kSwingScale;
  const Wide period0 = (Wide)swingUnits * (2 * stepUnits);  // swing * pair, in 1 / den

  // Markers already set keep their place in time, each on the sample it falls due.
  if (mDen > 0 && den != mDen)
  {
    for (SeqTime& m : mMarkers)
    {
      const SeqTime frac = fromUnits(ceilDiv(m.frac * gridDen, mGridDen), den);
      m = SeqTime{m.whole + frac.whole, frac.frac};
    }
  }
  mDen = den;
  mGridDen = gridDen;
  mStepUnits = stepUnits;
  mStepTime = fromGridUnits(stepUnits, gridDen);
  mPairTime = fromUnits(pair, den);
  mPeriodTimes[0] = fromUnits(period0, den);
  mPeriodTimes[1] = fromUnits(pair - period0, den);
  for (int i = 0; i < 2; ++i)
    mPeriodLengths[i] = (long double)mPeriodTimes[i].whole + (long double)mPeriodTimes[i].frac / (long double)den;
  updateDue();
  return true;
}

void StepClock::setParity(int e)
{
  mParity = e & 1;
  updateDue();
}

void StepClock::restart()
{
  mPosition = 0;
  mMarkers[mParity] = SeqTime();
  mMarkers[1 - mParity] = mPeriodTimes[mParity];
  updateDue();
}

void StepClock::alignToGrid()
{
  if (mDen <= 0) return;
  const int e = mParity;
  Wide base = 0;
  if (mPosition > 0) base = floorDiv((Wide)mPosition * mGridDen, mStepUnits) * mStepUnits;
  mMarkers[e] = fromGridUnits(base, mGridDen);
  mMarkers[1 - e] = addTimes(mMarkers[e], mPeriodTimes[e], mDen);
  updateDue();
}

int64_t StepClock::pairsToPass(const SeqTime& marker) const
{
  const Wide behind = gridUnitsAtOrAbove(subtractTimes(SeqTime{mPosition, 0}, marker, mDen), mGridDen);
  return (int64_t)std::max<Wide>(1, ceilDiv(behind, 2 * (Wide)mStepUnits));
}

void StepClock::passDueClock(bool firstOfRun)
{
  const int e = mParity;
  SeqTime due = mMarkers[e];
  if (firstOfRun)
  {
    Wide r = ((Wide)mPosition * mGridDen) % mStepUnits;
    if (r < 0) r += mStepUnits;
    if (2 * r >= mStepUnits) due = addTimes(due, mStepTime, mDen);
  }

  SeqTime other;
  do {
    other = addTimes(due, mPeriodTimes[e], mDen);
    const SeqTime next = addTimes(due, mPairTime, mDen);
    due = next.whole >= mPosition
            ? next
            : addTimes(due, fromGridUnits((Wide)pairsToPass(due) * 2 * mStepUnits, mGridDen), mDen);
  } while (due.frac == 0 && due.whole == mPosition);
  mMarkers[e] = due;
  mMarkers[1 - e] = other;
  updateDue();
}

long double StepClock::lengthOf(int period, double fraction) const
{
  return std::floor((long double)fraction * mPeriodLengths[period & 1] + 1e-6L);
}
