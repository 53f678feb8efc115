// Synth: the synth base of the instrument. It carries what is not specific to the step
// sequencer: the MIDI input queue, the held keys, MIDI learn, program copy and paste, the
// instrument's options, tuning and the one synth voice.
#pragma once

#include <cstdint>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckMidi.h"
#include "KIT/KIT_String.h"
#include "sources/voice.h"

struct MTSClient;

namespace GUI {
// The editor's sizes, smallest first; their scales are 0.25, 0.375, 0.5, 0.7071, 1.0, 2.0.
enum GUISize : int
{
  kSizeQuarter = 0,
  kSizeThreeEighths = 1,
  kSizeHalf = 2,
  kSizeSeventyPercent = 3,
  kSizeFull = 4,
  kSizeDouble = 5
};
}  // namespace GUI

// The keys held on the MIDI input with their velocities, ordered by key. Fixed storage,
// so the audio thread never allocates for it.
class HeldKeys
{
public:
  static constexpr int kNumKeys = 128;

  // With velocity > 0 inserts the key or updates its velocity; otherwise removes it.
  // Keys outside 0 .. 127 are ignored.
  void Add(int key, int velocity);
  void Remove(int key);
  void Clear();
  int Size() const { return mCount; }
  bool Contains(int key) const { return key >= 0 && key < kNumKeys && mVelocity[key] > 0; }
  // The velocity of a held key, 0 when it is not held.
  int Velocity(int key) const { return Contains(key) ? mVelocity[key] : 0; }

private:
  int mVelocity[kNumKeys] = {};  // 0: not held
  int mCount = 0;
};

class Synth : public ideck::IDeckAPP, public VoiceHost
{
public:
  static constexpr int kNumControllers = 120;  // learnable MIDI controllers 0 .. 119
  static constexpr int kStateVersion = 1201;   // written into every state chunk
  static constexpr int kMidiQueueSize = 512;   // messages, and the queue's grow step
  // Editor size that resizeUI scales (the editor's full size at scale 1 is half of it).
  static constexpr int kScaledEditorWidth = 1768;
  static constexpr int kScaledEditorHeight = 1340;

  Synth(const ideck::InstanceInfo& info, const ideck::Config& config);
  // Leaves the tuning client.
  ~Synth() override;

  // --- Operations the instrument overrides ---
  virtual void createGraphics();
  virtual void resizeUI(GUI::GUISize size);
  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  // Sizes the MIDI input queue for the block size, lets go of the held keys, leaves MIDI
  // learn and sets the 1 ms control tick for the sample rate.
  void OnReset() override;
  virtual void allNotesOff();
  virtual void initParameters();
  // Loads the startup bank, else the factory bank from the application's resources.
  virtual void initAllPrograms();
  // Activation announces every parameter (OnParamReset with the host source).
  void OnActivate(bool active) override;
  // Stores the current program, makes program index current and tells the editor.
  virtual void changePreset(int index);
  // Every framework parameter to its default; the current program becomes "Init".
  virtual void initProgram();
  // The program copied with copyPreset into the current program, under its name.
  virtual void pastePreset();

  // Every parameter change: while MIDI learn is active, the parameter becomes the target.
  void OnParamChange(int index) override;
  using ideck::IDeckAPP::OnParamChange;
  // Redraws every control while the editor is open.
  void OnPresetsModified() override;
  void OnIdle() override;

  // The editor's scale: a scale above 0 is kept and, while the editor is open, applied.
  void resizeUI(float scale);
  float getEditorScale() const { return mEditorScale; }

  // --- Programs ---
  // Remembers the current program and copies its whole state.
  void copyPreset();

  // --- Tuning ---
  // Pitch (1/128 semitone) to Hz.
  static double convert2Hz(int pitch);
  // Pitch of a MIDI note in 1/128 semitone, through the tuning source when one is present.
  int getFrequency(int note) override;
  bool hasMTSMaster();
  // "Micro Tuning: <scale>" while a tuning source is present, else "".
  const char* getTuningName();
  // Whether the tuning source wants the note left unplayed.
  bool noteShouldBeSkipped(int note);

  // --- Held keys ---
  void addPressedKey(int key, int velocity);
  void removePressedKey(int key);
  void clearKeyBuffer();
  const HeldKeys& getHeldKeys() const { return mHeldKeys; }

  // --- MIDI learn ---
  void doMidiLearn(bool on);
  void doMidiUnlearn(bool on);
  void setMidiLearnCC(int controller);
  void setMidiLearnParam(int target);
  void applyMidiLearn();
  bool isMidiLearnActive() const { return mLearnActive; }
  // The learned target of a controller (0 .. 119), -1 for none or out of range.
  int getControllerTarget(int controller) const;

  // --- Options ---
  bool getMidiThru() const { return mMidiThru; }
  void setMidiThru(bool on) { mMidiThru = on; }
  bool getIgnoreProgramChange() const { return mIgnoreProgramChange; }
  void setIgnoreProgramChange(bool on) { mIgnoreProgramChange = on; }
  bool getSynthAlwaysDisabled() const { return mSynthAlwaysDisabled; }
  void setSynthAlwaysDisabled(bool on) { mSynthAlwaysDisabled = on; }
  const char* getPluginPath() const { return mPluginPath.Get(); }
  const char* getIniPath() const { return mIniPath.Get(); }
  const char* getProgramPath() const { return mProgramPath.Get(); }
  const char* getStartupFxb() const { return mStartupFxb.Get(); }

  Voice& getVoice() { return mVoice; }
  const Voice& getVoice() const { return mVoice; }
  int getTickLength() const { return mTickLength; }
  int getStateVersion() const { return mStateVersion; }
  const ideck::IMidiQueueBase<ideck::IMidiMsg>& getMidiQueue() const { return mMidiQueue; }

protected:
  // Sends every framework parameter's normalised value to the editor.
  void sendAllParamsToEditor();

  // MIDI messages waiting for their piece of the block, sorted by sample offset.
  ideck::IMidiQueueBase<ideck::IMidiMsg> mMidiQueue;
  int mCopiedPreset = -1;
  ideck::IByteChunk mCopyBuffer;
  MTSClient* mMTSClient = nullptr;
  char mTuningName[256] = {};
  bool mMidiThru = false;
  bool mIgnoreProgramChange = false;
  bool mSynthAlwaysDisabled = false;
  int mTickCounter = 0;  // samples until the next control tick
  int mTickLength = 0;   // samples per control tick; 0 until the first reset
  KIT_String mPluginPath;   // the application's files, ending in "/"
  KIT_String mHomePath;
  KIT_String mIniPath;      // the instrument's settings file
  KIT_String mProgramPath;  // folder last used for program and bank files
  KIT_String mStartupFxb;   // bank loaded at start; empty for none
  int mControllerMap[kNumControllers];
  float mEditorScale = 0.5f;
  bool mLearnActive = false;
  bool mUnlearn = false;
  int mPendingController = -1;
  int mPendingTarget = -1;
  HeldKeys mHeldKeys;
  int mStateVersion = kStateVersion;
  Voice mVoice;
};
