// The instrument's monophonic synth voice: a band-limited saw, square or noise oscillator with
// glide, two envelopes and a four-pole ladder filter, rendered one mono sample at a time.
//
// Pitches are in 1/128 semitone (MIDI note n at n * 128); the tables cover 0 to 17280 (note 135).
//
// Threads: setNoteOn, setNoteOff, update, process, render and setSampleRate belong to one thread
// at a time (the audio thread while the stream runs); none of them allocates, locks or does I/O.
// setParam may be called from any thread: the parameter values are atomic, and the changes that
// need a new table or filter lookup are handed to the rendering thread through flags.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

struct MTSClient;

// What the voice asks of the synth that owns it.
class VoiceHost
{
public:
  // Pitch of a MIDI note in 1/128 semitone, retuned when a tuning source is present.
  virtual int getFrequency(int note) = 0;

protected:
  ~VoiceHost() = default;
};

class Voice
{
public:
  static constexpr int kMaxPitch = 17280;
  static constexpr int kPitches = kMaxPitch + 1;
  static constexpr int kTableSize = 4096;
  static constexpr int kBands = 22;
  static constexpr double kAttackTarget = 1.1111111111111112;  // 10/9
  static constexpr double kReleaseTarget = -0.1111111111111111;  // -1/9
  static constexpr double kAttackScale = 199.52623149688787;  // 10^2.3
  static constexpr double kLn10 = 2.302585092994046;

  // Note frequencies in Hz: entry n is MIDI note n (440 at 69).
  static const double MIDI2Hz[136];
  // Frequencies below note 0: entry n is n semitones below 8.176 Hz.
  static const double AntiMIDI2Hz[136];

  Voice();
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // The synth asked for note pitches; without one, notes are equal-tempered.
  void setHost(VoiceHost* host) { mHost = host; }

  // Fills the frequency tables for the rate and resets the oscillator phase and the filter.
  // A rate that is not a positive finite number is ignored.
  void setSampleRate(double rate);
  double getSampleRate() const { return mSampleRate; }

  // The 1 ms control tick: glide, pitch and wave table. Runs when force is set or the voice sounds.
  void update(bool force);
  // velocity 0 to 1.
  void setNoteOn(int note, double velocity);
  // Releases the voice unless the note sounding was started more than once.
  void setNoteOff();
  // The note-off of one note: the same, but a note other than the one sounding changes nothing.
  void setNoteOff(int note);
  // The synth parameters 1 to 15 ("S: Volume" to "S: Amp Velocity") with their plain values;
  // other indexes and values that are not finite are ignored, and values are kept in range.
  void setParam(int index, double value);

  // One mono sample; 0 while the voice is silent. Never NaN or infinite.
  double process();
  // process() for each of frames samples, written as x * gain0 into out0 and x * gain1 into out1.
  void render(double* out0, double* out1, int frames, double gain0, double gain1);

  // Pitch (1/128 semitone) to Hz, interpolated in the note tables; 8.176 at 0, 440 at 8832.
  static double convert2Hz(int pitch);
  // The pitch of a MIDI note through a tuning client: note * 128 without a master, else the
  // pitch whose frequency is nearest the master's, found by halving search (4 to 17276).
  static int tunedPitch(MTSClient* client, int note);
  // Saturation in the filter's feedback: 5 * tanh(x / 5), approximated; meets +-5 at |x| = 15.
  static double clamp(double x);
  // Constant-power pan law: position 0 is left, 1 right; left = sqrt(1 - n), right = sqrt(n).
  static void panGains(double position, double& left, double& right);

  // The band-limited tables, shared by all voices and built by the first one (or the first call
  // here): band 0 holds 2048 harmonics, band 21 one.
  static const double* sawTable(int band);
  static const double* squareTable(int band);
  static int harmonicsInBand(int band);
  // The band for a phase increment (28-bit phase, so increment >> 16 is table samples per sample).
  static int bandForIncrement(uint32_t phaseIncrement);

  // State, for the engine, the editor and tests.
  bool isActive() const { return mActive; }
  bool isGateOn() const { return mGate; }
  int noteCount() const { return mNoteCount; }
  int lastNote() const { return mLastNote; }
  int getTotalPitch() const { return mTotalPitch; }
  int getTargetPitch() const { return mTargetPitch; }
  double getGlidePitch() const { return mGlidePitch; }
  int glideTicksLeft() const { return mGlideTicks; }
  uint32_t getPhaseIncrement() const { return mPhaseInc; }
  const double* getWaveTable() const { return mWave; }
  double envelope1() const { return mEnv1.value; }
  double envelope2() const { return mEnv2.value; }
  double velocityGain() const { return mVelocityGain; }
  double gainCompensation() const { return mN; }
  int getCutoff() const { return mCutoff.load(std::memory_order_relaxed); }
  int getMasterTune() const { return mMasterTune.load(std::memory_order_relaxed); }
  int getOctaveOffset() const { return mOctaveOffset.load(std::memory_order_relaxed); }
  uint32_t phaseIncrementFor(int pitch) const;
  double radiansFor(int pitch) const;
  double resonanceScalerFor(int pitch) const;

private:
  struct Envelope
  {
    double target = 0;
    double previous = 0;
    double rate = 0;
    double value = 0;
  };
  struct Tables;

  int pitchOfNote(int note);
  void resetFilter();
  void retrigger();
  void computeFilter(int cutoffPitch);
  // One oscillator sample; the noise flag is read once per sample by process().
  double oscillator(bool noise);

  VoiceHost* mHost = nullptr;
  double mVelocity = 0;
  std::atomic<bool> mLegato{false};
  std::atomic<bool> mSquare{false};
  std::atomic<bool> mNoise{false};
  std::atomic<bool> mMultiTrigger{false};
  std::atomic<int> mMasterTune{0};
  std::atomic<int> mOctaveOffset{0};
  std::atomic<double> mPortamento{0};
  std::atomic<int> mCutoff{kMaxPitch};
  std::atomic<double> mResonance{0};
  std::atomic<double> mFilterEnvAmount{0};
  std::atomic<double> mFilterKeyTrack{0};
  std::atomic<double> mFilterVelocityAmount{0};
  std::atomic<double> mDecay{0.5};
  std::atomic<bool> mAmpModeGate{true};
  std::atomic<double> mAmpVelocity{0};
  std::atomic<double> mVolume{1};
  // Set by setParam, taken by the rendering thread.
  std::atomic<bool> mPitchDirty{false};
  std::atomic<bool> mFilterDirty{false};

  bool mActive = false;
  int mLastNote = 48;
  int mNoteCount = 0;
  double mSampleRate = 0;
  double mAttackRate = 0;

  int mTargetPitch = 48 * 128;
  int mTotalPitch = 48 * 128;
  int mGlideTicks = 0;
  double mGlidePitch = 48 * 128;
  double mGlideIncrement = 0;

  const double* mWave = nullptr;
  int mLastTotalPitch = -1;
  uint32_t mPhase = 0;
  uint32_t mPhaseInc = 0;
  int mLastCutoffPitch = -1;

  double mG = 0, mJ = 0, mG4 = 0, mK = 0, mU = 1, mN = 1;
  double mS1 = 0, mS2 = 1, mS3 = 0, mS4 = -1;
  double mGuard = 1e-13;

  bool mGate = false;
  Envelope mEnv1;
  Envelope mEnv2;
  double mVelocityGain = 0;

  uint32_t mRandSeed = 1;
  std::unique_ptr<Tables> mTables;
};
