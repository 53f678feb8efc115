// The synth voice's per-sample rendering: envelopes, oscillator, the four-pole ladder filter with
// saturated feedback, and the guard that keeps the filter out of subnormal numbers.
#include <algorithm>
#include <cmath>

#include "sources/voice.h"

double Voice::clamp(double x)
{
  const double h = 0.2 * x;
  if (h < -3.0) return -5.0;
  if (h > 3.0) return 5.0;
  if (std::isnan(h)) return 0.0;
  const double h2 = h * h;
  return (h2 + 27.0) * 5.0 * h / (9.0 * h2 + 27.0);
}

void Voice::retrigger()
{
  mEnv1.target = kAttackTarget;
  mEnv2.target = kAttackTarget;
  mEnv1.rate = mAttackRate;
  mEnv2.rate = mAttackRate;
}

void Voice::resetFilter()
{
  mLastCutoffPitch = -1;
  mG = mJ = mG4 = mK = 0.0;
  mU = 1.0;
  mN = 1.0;
  mS1 = 0.0;
  mS2 = 1.0;
  mS3 = 0.0;
  mS4 = -1.0;
}

void Voice::computeFilter(int cutoffPitch)
{
  mLastCutoffPitch = cutoffPitch;
  const int i = std::clamp(cutoffPitch, 0, kMaxPitch);
  const double w = radiansFor(i);
  const double resonance = mResonance.load(std::memory_order_relaxed);
  mK = resonanceScalerFor(i) * resonance;
  const double r = 2.0 * std::fabs(resonance - 0.5);
  mN = 2.0 - r * r;
  mG = w / (w + 2.0);
  mJ = (w - 2.0) / (w + 2.0);
  mG4 = mG * mG * mG * mG;
  mU = 1.0 / (mK * mG4 + 1.0);
}

double Voice::oscillator(bool noise)
{
  if (noise)
  {
    mRandSeed *= 16807u;
    return static_cast<int32_t>(mRandSeed) * 4.6566129e-10;
  }
  const double x = mWave[mPhase >> 16];
  mPhase = (mPhase + mPhaseInc) & 0x0FFFFFFFu;
  return x;
}

double Voice::process()
{
  constexpr auto relaxed = std::memory_order_relaxed;
  const bool noise = mNoise.load(relaxed);
  if (!mActive || (!noise && !mWave))
  {
    mActive = false;
    return 0.0;
  }

  // Envelope 1: attack towards 10/9; past 1 it turns into the decay towards -1/9.
  mEnv1.previous = mEnv1.value;
  mEnv1.value += (mEnv1.target - mEnv1.value) * mEnv1.rate;
  if (mEnv1.value > 1.0)
  {
    mEnv1.rate = std::pow(10.0, 2.3 - 4.5 * mDecay.load(relaxed)) * kLn10 / mSampleRate;
    mEnv1.target = kReleaseTarget;
    mEnv1.value = 1.0;
  }
  else if (mEnv1.value < 0.0)
  {
    mEnv1.value = 0.0;
  }
  // Envelope 2: the gate, towards 10/9 while held and -1/9 after the release.
  mEnv2.previous = mEnv2.value;
  mEnv2.value += (mEnv2.target - mEnv2.value) * mEnv2.rate;
  if (mEnv2.value <= 0.0) mEnv2.value = 0.0;

  double x = oscillator(noise);

  // Cutoff pitch: base, key tracking around note 48, envelope and velocity.
  const int c =
    static_cast<int>(mCutoff.load(relaxed) + std::round((mTotalPitch - 6144) * mFilterKeyTrack.load(relaxed)) +
                     mEnv1.value * mFilterEnvAmount.load(relaxed) + mFilterVelocityAmount.load(relaxed) * mVelocity);
  if (mFilterDirty.load(relaxed) && mFilterDirty.exchange(false, std::memory_order_acq_rel)) mLastCutoffPitch = -1;
  if (c != mLastCutoffPitch) computeFilter(c);

  // A tiny offset of alternating sign, and a flush of anything not a normal number.
  const double d = mGuard;
  mGuard = -d;
  auto guard = [d](double v) { return std::fpclassify(v) == FP_NORMAL ? v - d : 0.0; };
  x = guard(x);
  double s1 = guard(mS1), s2 = guard(mS2), s3 = guard(mS3), s4 = guard(mS4);

  // Four one-pole stages solved with their feedback in one step; the feedback saturates.
  const double g = mG, J = mJ;
  const double S = ((s1 * g + s2) * g + s3) * g + s4;
  const double y = mU * (mG4 * x + S);
  const double v = g * (x - mK * clamp(y));
  const double a1 = s1 + v;
  const double b = g * a1;
  const double a2 = s2 + b;
  s1 = v - J * a1;
  s2 = b - J * a2;
  const double c2 = g * a2;
  const double a3 = s3 + c2;
  const double e = g * a3;
  const double a4 = s4 + e;
  s3 = c2 - J * a3;
  s4 = e - J * a4;
  mS1 = s1;
  mS2 = s2;
  mS3 = s3;
  mS4 = s4;

  const double A = mAmpModeGate.load(relaxed) ? mEnv2.value : mEnv1.value;
  if (!(A > 0.0)) mActive = false;
  const double out = mVolume.load(relaxed) * mVelocityGain * A * (y * mN);
  if (!std::isfinite(out))
  {
    resetFilter();
    return 0.0;
  }
  return out;
}

void Voice::render(double* out0, double* out1, int frames, double gain0, double gain1)
{
  if (!std::isfinite(gain0)) gain0 = 0.0;
  if (!std::isfinite(gain1)) gain1 = 0.0;
  for (int i = 0; i < frames; i++)
  {
    const double x = process();
    if (out0) out0[i] = x * gain0;
    if (out1) out1[i] = x * gain1;
  }
}
