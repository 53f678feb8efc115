// The synth voice: note tables, band-limited wave tables, frequency tables, glide, notes,
// parameters and tuning. The per-sample rendering is in voice.process.cpp.
#include "sources/voice.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "sources/mts-esp/libMTSClient.h"

// Prepares what the rendering code reads for each sample and turns notes and parameter values into
// that state. The wave tables are shared by the whole process and built once; the frequency tables
// belong to one voice and are refilled when its sample rate changes. A note-on sets a target pitch
// and perhaps a glide, and update() then adds octave and tune to the glide pitch and looks up the
// phase increment and, from that, the wave table. Parameter changes are only stored as atomics,
// with a flag where a finished lookup has to be repeated.
const double Voice::MIDI2Hz[136] = {
  8.176,     8.662,     9.177,     9.723,     10.301,   10.913,   11.562,   12.250,    12.978,    13.750,    14.568,
  15.434,    16.352,    17.324,    18.354,    19.445,   20.602,   21.827,   23.125,    24.500,    25.957,    27.500,
  29.135,    30.868,    32.703,    34.648,    36.708,   38.891,   41.203,   43.654,    46.249,    48.999,    51.913,
  55.000,    58.270,    61.735,    65.406,    69.296,   73.416,   77.782,   82.407,    87.307,    92.499,    97.999,
  103.826,   110.000,   116.541,   123.471,   130.813,  138.591,  146.832,  155.563,   164.814,   174.614,   184.997,
  195.998,   207.652,   220.000,   233.082,   246.942,  261.626,  277.183,  293.665,   311.127,   329.628,   349.228,
  369.994,   391.995,   415.305,   440.000,   466.164,  493.883,  523.251,  554.365,   587.330,   622.254,   659.255,
  698.456,   739.989,   783.991,   830.609,   880.000,  932.328,  987.767,  1046.502,  1108.731,  1174.659,  1244.508,
  1318.510,  1396.913,  1479.978,  1567.982,  1661.219, 1760.000, 1864.655, 1975.533,  2093.005,  2217.461,  2349.318,
  2489.016,  2637.020,  2793.826,  2959.955,  3135.963, 3322.438, 3520.000, 3729.310,  3951.066,  4186.009,  4434.922,
  4698.636,  4978.032,  5274.041,  5587.652,  5919.911, 6271.927, 6644.875, 7040.000,  7458.620,  7902.133,  8372.018,
  8869.844,  9397.273,  9956.063,  10548.08,  11175.30, 11839.82, 12543.85, 13289.750, 14080.000, 14917.240, 15804.266,
  16744.036, 17739.688, 18794.545, 19912.127,
};

// Entry 0 equals MIDI2Hz[0], so convert2Hz runs on without a step through pitch 0. Twelve entries
// further the value is halved: 8.176, then 4.088.
const double Voice::AntiMIDI2Hz[136] = {
  8.1760000000, 7.7171163805, 7.2839879195, 6.8751690911, 6.4892955004, 6.1250793303, 5.7813050430, 5.4568253238,
  5.1505572520, 4.8614786861, 4.5886248535, 4.3310851297, 4.0880000000, 3.8585581902, 3.6419939598, 3.4375845456,
  3.2446477502, 3.0625396651, 2.8906525215, 2.7284126619, 2.5752786260, 2.4307393431, 2.2943124267, 2.1655425649,
  2.0440000000, 1.9292790951, 1.8209969799, 1.7187922728, 1.6223238751, 1.5312698326, 1.4453262607, 1.3642063310,
  1.2876393130, 1.2153696715, 1.1471562134, 1.0827712824, 1.0220000000, 0.9646395476, 0.9104984899, 0.8593961364,
  0.8111619376, 0.7656349163, 0.7226631304, 0.6821031655, 0.6438196565, 0.6076848358, 0.5735781067, 0.5413856412,
  0.5110000000, 0.4823197738, 0.4552492450, 0.4296980682, 0.4055809688, 0.3828174581, 0.3613315652, 0.3410515827,
  0.3219098282, 0.3038424179, 0.2867890533, 0.2706928206, 0.2555000000, 0.2411598869, 0.2276246225, 0.2148490341,
  0.2027904844, 0.1914087291, 0.1806657826, 0.1705257914, 0.1609549141, 0.1519212089, 0.1433945267, 0.1353464103,
  0.1277500000, 0.1205799434, 0.1138123112, 0.1074245170, 0.1013952422, 0.0957043645, 0.0903328913, 0.0852628957,
  0.0804774571, 0.0759606045, 0.0716972633, 0.0676732052, 0.0638750000, 0.0602899717, 0.0569061556, 0.0537122585,
  0.0506976211, 0.0478521823, 0.0451664456, 0.0426314478, 0.0402387285, 0.0379803022, 0.0358486317, 0.0338366026,
  0.0319375000, 0.0301449859, 0.0284530778, 0.0268561293, 0.0253488105, 0.0239260911, 0.0225832228, 0.0213157239,
  0.0201193643, 0.0189901511, 0.0179243158, 0.0169183013, 0.0159687500, 0.0150724929, 0.0142265389, 0.0134280646,
  0.0126744053, 0.0119630456, 0.0112916114, 0.0106578620, 0.0100596821, 0.0094950756, 0.0089621579, 0.0084591506,
  0.0079843750, 0.0075362465, 0.0071132695, 0.0067140323, 0.0063372026, 0.0059815228, 0.0056458057, 0.0053289310,
  0.0050298411, 0.0047475378, 0.0044810790, 0.0042295753, 0.0039921875, 0.0037681232, 0.0035566347, 0.0033570162,
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Saw and square tables of every band, built once per process by the first voice.
struct WaveTables
{
  double saw[Voice::kBands][Voice::kTableSize];
  double sqr[Voice::kBands][Voice::kTableSize];
};

// About 1.4 MB, written only under g_wavesBuilt and read-only afterwards, so voices on several
// threads can share it without a lock.
WaveTables g_waves;
std::once_flag g_wavesBuilt;

// Each band has about 1 / sqrt(2) of the harmonics of the one before: 2048, 1448, 1024 and so on,
// down to 2 in band 20 and 1 in band 21. Band 0 is at the limit of half the table size.
int harmonics(int band) { return static_cast<int>(std::lround(2048.0 / std::pow(std::sqrt(2.0), band))); }

// Run it only through g_wavesBuilt: it writes shared tables and uses static scratch arrays, which
// also keep 32 KB and more off the stack of the calling thread.
void buildWaveTables()
{
  constexpr int n = Voice::kTableSize;
  constexpr int q = n / 4;
  static double sine[n];
  for (int i = 0; i < n; i++) sine[i] = std::sin(2.0 * kPi * i / n);
  static double amp[Voice::kTableSize / 2 + 1];
  for (int t = 0; t < Voice::kBands; t++)
  {
    const int h = harmonics(t);
    for (int k = 1; k <= h; k++)
    {
      // The weight falls from 1 at the fundamental to 0.54 at the last harmonic, which softens the
      // ripple of a series cut off short. Taking k == 1 separately also avoids dividing by h - 1 =
      // 0 in the top band.
      const double w = k == 1 ? 1.0 : 0.54 + 0.46 * std::cos((k - 1) * (kPi / 2) / (h - 1));
      amp[k] = w * 0.5 / k;
    }
    // A sum of sines is odd about 0 and about n / 2, and about n / 4 its odd harmonics are
    // even and its even harmonics odd: the sums of the odd and of the even harmonics over
    // the first quarter give the whole period.
    double* saw = g_waves.saw[t];
    // q itself is included, so that the mirrored writes meet the direct ones at n / 4. There the
    // even harmonics are zero, and both writes give the same value.
    for (int i = 0; i <= q; i++)
    {
      double odd = 0.0;
      double even = 0.0;
      // sin(2 pi k i / n) read from one period of the sine, index k * i mod n.
      int k = 1;
      // Takes harmonics in pairs, so an odd h leaves one over for the line after the loop: band 7
      // has 181, and the top band's single harmonic is added only there. The mask works as a
      // modulo because n is a power of two.
      for (int idx = i; k < h; k += 2)
      {
        odd += amp[k] * sine[idx];
        idx = (idx + i) & (n - 1);
        even += amp[k + 1] * sine[idx];
        idx = (idx + i) & (n - 1);
      }
      if (k == h) odd += amp[k] * sine[(k * i) & (n - 1)];
      saw[n / 2 - i] = odd - even;
      saw[i] = odd + even;
    }
    // Starts at 1 because saw[n] would lie outside the table; saw[4095] becomes -saw[1].
    for (int i = 1; i < n / 2; i++) saw[n - i] = -saw[i];
    // Subtracting the saw half a period later cancels the even harmonics and doubles the odd ones,
    // and 0.5 restores their level. It needs the whole saw period, so it must follow the
    // mirroring.
    for (int i = 0; i < n; i++) g_waves.sqr[t][i] = (saw[i] - saw[(i + n / 2) & (n - 1)]) * 0.5;
  }
}

}  // namespace

// Frequency tables of one voice, indexed by pitch 0 to 17280, filled for its sample rate.
struct Voice::Tables
{
  uint32_t freq2PhInc[kPitches];
  double freq2rad[kPitches];
  double resoScaler[kPitches];
};

Voice::Voice() : mTables(new Tables)
{
  // update() reads g_waves directly, so the tables must exist before a voice can be used.
  std::call_once(g_wavesBuilt, buildWaveTables);
  // Usable before the host sets the real rate; setSampleRate fills the tables again.
  setSampleRate(44100.0);
}

// Defined here, where Tables is a complete type, as the unique_ptr needs for deleting it.
Voice::~Voice() = default;

const double* Voice::sawTable(int band)
{
  std::call_once(g_wavesBuilt, buildWaveTables);
  return g_waves.saw[std::clamp(band, 0, kBands - 1)];
}

const double* Voice::squareTable(int band)
{
  std::call_once(g_wavesBuilt, buildWaveTables);
  return g_waves.sqr[std::clamp(band, 0, kBands - 1)];
}

int Voice::harmonicsInBand(int band) { return harmonics(std::clamp(band, 0, kBands - 1)); }

// Divides the table step by sqrt(2) until it is at most 1, one band per division. 440 Hz at 44100
// gives an increment of 2678267, so k = 40 and band 11 with 45 harmonics, the highest at 19800 Hz.
int Voice::bandForIncrement(uint32_t phaseIncrement)
{
  const uint32_t k = phaseIncrement >> 16;
  if (k < 2) return 0;
  double p = k;
  int band = 0;
  // The largest increment gives k = 4095, which would need 24 divisions; the limit holds it at
  // band 21.
  while (p > 1.0 && band < kBands - 1)
  {
    p *= 0.7071067811865476;
    band++;
  }
  return band;
}

// Linear between neighbouring semitones: 8896 is note 69 plus 64 / 128, so 440 + 26.164 / 2 =
// 453.082 Hz. The ends return early because entry n + 1 would lie past the table. Negative pitches
// are negated first, so that quotient and remainder count downwards from note 0.
double Voice::convert2Hz(int p)
{
  if (p == 0) return 8.176;
  if (p > 17279) return MIDI2Hz[135];
  if (p > 0)
  {
    const int n = p / 128;
    return MIDI2Hz[n] + (p % 128) * (MIDI2Hz[n + 1] - MIDI2Hz[n]) / 128;
  }
  if (p < -17279) return AntiMIDI2Hz[135];
  const int q = -p;
  const int n = q / 128;
  return AntiMIDI2Hz[n] + (q % 128) * (AntiMIDI2Hz[n + 1] - AntiMIDI2Hz[n]) / 128;
}

int Voice::tunedPitch(MTSClient* client, int note)
{
  note = std::clamp(note, 0, 127);
  if (!client || !MTS_HasMaster(client)) return note * 128;
  const double f = MTS_NoteToFrequency(client, static_cast<char>(note), -1);
  // Written as a negation so that NaN also falls back to equal temperament.
  if (!(f > 0.0) || !std::isfinite(f)) return note * 128;
  int p = 8640;
  // The moves are 4320, 2160, 1080 and so on down to 1 and then 0, at most 14 rounds. They add up
  // to 8636 on either side of 8640, which is where the limits 4 and 17276 come from.
  for (int step = 8640;; step /= 2)
  {
    const int half = step / 2;
    const double hz = convert2Hz(p);
    if (hz > f)
      p -= half;
    else if (hz < f)
      p += half;
    else
      break;
    if (step == 1) break;
  }
  return p;
}

void Voice::panGains(double position, double& left, double& right)
{
  // NaN would pass through std::clamp into both gains, so it is taken as the centre, where each
  // gain is 0.7071.
  const double n = std::isnan(position) ? 0.5 : std::clamp(position, 0.0, 1.0);
  left = std::sqrt(1.0 - n);
  right = std::sqrt(n);
}

uint32_t Voice::phaseIncrementFor(int pitch) const { return mTables->freq2PhInc[std::clamp(pitch, 0, kMaxPitch)]; }

double Voice::radiansFor(int pitch) const { return mTables->freq2rad[std::clamp(pitch, 0, kMaxPitch)]; }

double Voice::resonanceScalerFor(int pitch) const { return mTables->resoScaler[std::clamp(pitch, 0, kMaxPitch)]; }

// The 17281 table entries are recomputed only for a new rate, but phase and filter are reset on
// every valid call. The stored phase increment belongs to the old rate until update() looks it up
// again.
void Voice::setSampleRate(double rate)
{
  if (!(rate > 0.0) || !std::isfinite(rate)) return;
  if (rate != mSampleRate)
  {
    mSampleRate = rate;
    // The share of the remaining distance an envelope covers per sample. Aiming at 10/9 from 0, it
    // passes 1 after about 5 ms at any sample rate.
    mAttackRate = kLn10 / rate * kAttackScale;
    Tables& t = *mTables;
    for (int i = 0; i <= kMaxPitch; i++)
    {
      const double f = convert2Hz(i);
      // An increment of a whole period or more per sample is held just below it.
      t.freq2PhInc[i] = static_cast<uint32_t>(std::min(f * 268435456.0 / rate, 268435455.0));
      t.freq2rad[i] = f * 2.0 * kPi / rate;
      // Falls in a straight line between 500 and 2000 Hz: 1250 Hz gives 4.0525.
      t.resoScaler[i] = f < 500.0 ? 4.1 : f > 2000.0 ? 4.005 : 4.1 + (f - 500.0) * (4.005 - 4.1) / 1500.0;
    }
  }
  // Master tune and octave stay as their parameters set them.
  mLastTotalPitch = -1;
  mPhase = 0;
  resetFilter();
}

int Voice::pitchOfNote(int note)
{
  const int pitch = mHost ? mHost->getFrequency(note) : note * 128;
  return std::clamp(pitch, 0, kMaxPitch);
}

void Voice::update(bool force)
{
  if (!force && !mActive) return;
  // The plain load spares the usual tick an atomic exchange. The acquire pairs with the release in
  // setParam, so the waveform stored before the flag is seen below.
  if (mPitchDirty.load(std::memory_order_relaxed) && mPitchDirty.exchange(false, std::memory_order_acq_rel))
    mLastTotalPitch = -1;
  if (mGlideTicks > 0)
  {
    mGlidePitch += mGlideIncrement;
    // Landing on the target exactly removes rounding errors and the part of a tick cut off when
    // the glide was counted.
    if (--mGlideTicks == 0) mGlidePitch = mTargetPitch;
  }
  const int total = static_cast<int>(std::floor(mGlidePitch) + mOctaveOffset.load(std::memory_order_relaxed) +
                                     mMasterTune.load(std::memory_order_relaxed));
  // Kept without limits because the filter's key tracking uses it; only the table index below is
  // clamped. Note 0 an octave down is -1536 here but sounds at pitch 0.
  mTotalPitch = total;
  if (total != mLastTotalPitch)
  {
    mLastTotalPitch = total;
    mPhaseInc = mTables->freq2PhInc[std::clamp(total, 0, kMaxPitch)];
    const int band = bandForIncrement(mPhaseInc);
    mWave = mSquare.load(std::memory_order_relaxed) ? g_waves.sqr[band] : g_waves.saw[band];
  }
}

// The glide and retrigger choices depend on whether the previous note is still held, so mGate may
// be set only after both.
void Voice::setNoteOn(int note, double velocity)
{
  note = std::clamp(note, 0, 127);
  velocity = std::isnan(velocity) ? 0.0 : std::clamp(velocity, 0.0, 1.0);
  mTargetPitch = pitchOfNote(note);
  const double porta = mPortamento.load(std::memory_order_relaxed);
  mGlideTicks = 0;
  mGlideIncrement = 0;
  if (porta > 0.0 && (!mLegato.load(std::memory_order_relaxed) || mGate))
  {
    // Seconds become 1 ms ticks: 0.25 from pitch 6144 to 7680 is 250 ticks of 6.144. The glide
    // starts from the current glide pitch, so interrupting one causes no jump. Times under 1 ms
    // give no ticks and jump to the target.
    mGlideTicks = static_cast<int>(porta * 1000.0);
    if (mGlideTicks > 0) mGlideIncrement = (mTargetPitch - mGlidePitch) / (porta * 1000.0);
  }
  if (mGlideTicks <= 0)
  {
    mGlideTicks = 0;
    mGlidePitch = mTargetPitch;
  }
  // Only targets and rates change, so the envelopes climb from their present level instead of
  // dropping to zero.
  if (mMultiTrigger.load(std::memory_order_relaxed) || !mGate) retrigger();
  mGate = true;
  mActive = true;
  // Repeats of one note are counted, and each needs its own note-off; another note starts again at
  // 1.
  mNoteCount = note == mLastNote ? mNoteCount + 1 : 1;
  mLastNote = note;
  mVelocity = velocity;
  const double a = mAmpVelocity.load(std::memory_order_relaxed);
  // With a = 0.5, velocity 0.5 gives 0.75. A negative amount makes hard notes quieter: a = -1
  // gives 1 - velocity.
  mVelocityGain = a >= 0.0 ? 1.0 + a * (velocity - 1.0) : 1.0 + a * velocity;
  // Sets increment and wave table before the next sample is rendered; it also uses up the first
  // glide tick.
  update(true);
}

void Voice::setNoteOff()
{
  if (mNoteCount > 1)
  {
    mNoteCount--;
    return;
  }
  mGate = false;
  // The voice stays active until process() finds the amplitude at zero. The target lies below zero
  // so that the exponential fall gets there in finite time.
  mEnv2.target = kReleaseTarget;
  mNoteCount = 0;
}

void Voice::setNoteOff(int note)
{
  // A late note-off for a note already replaced must not release its successor.
  if (note == mLastNote) setNoteOff();
}

void Voice::setParam(int index, double v)
{
  if (!std::isfinite(v)) return;
  constexpr auto relaxed = std::memory_order_relaxed;
  switch (index)
  {
    case 1: mVolume.store(std::clamp(v, 0.0, 2.0), relaxed); break;
    case 2: mMasterTune.store(static_cast<int>(std::lround(std::clamp(v, -127.0, 128.0))), relaxed); break;
    case 3: mPortamento.store(std::clamp(v, 0.0, 5.0), relaxed); break;
    case 4: mLegato.store(v >= 0.5, relaxed); break;
    // 0, 1 and 2 become -1536, 0 and 1536, an octave being 12 * 128.
    case 5: mOctaveOffset.store(static_cast<int>((std::round(std::clamp(v, 0.0, 2.0)) - 1) * 1536), relaxed); break;
    case 6:
    {
      const long w = std::lround(std::clamp(v, 0.0, 2.0));
      mSquare.store(w == 1, relaxed);
      mNoise.store(w == 2, relaxed);
      // Must come after both stores, since the release is what makes them visible to update().
      mPitchDirty.store(true, std::memory_order_release);
      break;
    }
    case 7: mCutoff.store(static_cast<int>(std::floor(std::clamp(v, 0.0, 1.0) * kMaxPitch)), relaxed); break;
    case 8:
      mResonance.store(std::clamp(v, 0.0, 1.0), relaxed);
      // The filter is otherwise recomputed only when the cutoff pitch changes, so a new resonance
      // alone would go unnoticed.
      mFilterDirty.store(true, std::memory_order_release);
      break;
    // Full amount moves the cutoff by 12289 pitch steps, about 96 semitones, up or down.
    case 9: mFilterEnvAmount.store(std::clamp(v, -1.0, 1.0) * 12289, relaxed); break;
    case 10: mFilterKeyTrack.store(std::clamp(v, -1.0, 1.0), relaxed); break;
    case 11: mFilterVelocityAmount.store(std::clamp(v, -1.0, 1.0) * 12289, relaxed); break;
    case 12: mMultiTrigger.store(v >= 0.5, relaxed); break;
    // Read when envelope 1 passes its peak, so a decay already running keeps its rate.
    case 13: mDecay.store(std::clamp(v, 0.0, 1.0), relaxed); break;
    case 14: mAmpModeGate.store(v >= 0.5, relaxed); break;
    case 15: mAmpVelocity.store(std::clamp(v, -1.0, 1.0), relaxed); break;
    default: break;
  }
}
