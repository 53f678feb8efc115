// Synth: the synth base of the instrument. It carries what is not specific to the step
// sequencer: the MIDI input queue, the held keys, MIDI learn, program copy and paste, the
// instrument's options, tuning and the one synth voice.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckQueue.h"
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
  static constexpr int kStateVersion = 1201;  // written into every state chunk
  static constexpr int kMidiQueueSize = 512;  // messages, and the queue's grow step
  // A sub-block queues at most the MIDI input's share and the editor's, and leaves at most
  // as many to the next (controllers moved on by half a tick): the queue never fills.
  static_assert(2 * (IDeckAPP::kMidiInputPerSubBlock + IDeckAPIBase::kMidiQueueSize) <= kMidiQueueSize);
  // The highest parameter index of the instrument (46 framework parameters, 2,048 step
  // parameters).
  static constexpr int kLastParamIndex = 2093;
  // Learn targets beyond the parameters: the editor's transport and run-mode buttons by their
  // tags, and its bank buttons as -2100 - bank.
  static constexpr int kTargetPlay = 2180;
  static constexpr int kTargetReset = 2181;
  static constexpr int kTargetRecord = 2182;
  static constexpr int kTargetRunMode0 = 2183;
  static constexpr int kTargetRunMode4 = 2187;
  static constexpr int kTargetBank1 = -2100;
  static constexpr int kTargetBank16 = -2115;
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
  // Loads the startup bank, else the factory bank from the application's resources; with
  // neither, the current program is set to the state the instrument starts with.
  virtual void initAllPrograms();
  // Loads the startup bank when one is set. One that cannot be loaded is told (naming the
  // file and the reason, with tellError) and stays set, as the settings file names it;
  // false then and when none is set.
  bool loadStartupBank();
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
  // Shows the restored values on every control while the editor is open.
  void OnPresetsModified() override;
  // Main thread: completes the learn halves that processing handed over. Does nothing on
  // any other thread.
  void OnIdle() override;

  // The editor's scale: a scale above 0 is kept and, while the editor is open, applied.
  void resizeUI(float scale);
  float getEditorScale() const { return mEditorScale; }

  // --- Programs ---
  // Remembers the current program and copies its whole state.
  void copyPreset();
  // Whether copyPreset has copied a program that pastePreset can paste.
  bool hasCopiedPreset() const { return mCopyBuffer.Size() > 0; }
  // Loads a bank image held in memory (the bytes of an FXB file, or a bank chunk from
  // offset 160, whose programs end where the image ends); false, with the programs
  // unchanged, when it does not load.
  bool loadFXBfromBlob(const void* data, int size);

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
  // The learn switch: learn (or unlearn) mode on or off, nothing pending.
  void doMidiLearn(bool on);
  void doMidiUnlearn(bool on);
  // A controller (0 .. 119) or a target (a parameter index, a button tag, -2100 - bank)
  // names one half of a binding. The bindings are changed on the main thread only: from
  // processing these are queued and completed by the main thread's next timer tick.
  void setMidiLearnCC(int controller);
  void setMidiLearnParam(int target);
  // Completes a learn or unlearn when both halves (for unlearn: either) are known; a
  // changed binding is written to the settings file. Main thread.
  void applyMidiLearn();
  bool isMidiLearnActive() const { return mLearnActive; }
  bool isMidiUnlearn() const { return mUnlearn; }
  int getPendingController() const { return mPendingController; }
  int getPendingTarget() const { return mPendingTarget; }
  // The learned target of a controller (0 .. 119), -1 for none or out of range.
  int getControllerTarget(int controller) const;
  // Whether a value may stand in the controller map: -1, a parameter (0 .. 2093), a
  // transport or run-mode button (2180 .. 2187) or a bank button (-2115 .. -2100).
  static bool isLearnTarget(int target);

  // --- Settings file ---
  // The option that saveConfig writes (the editor's command numbers), or all of them.
  static constexpr int kSaveAll = -1;
  static constexpr int kSaveSynthDisabled = 18;
  static constexpr int kSaveScale = 21;
  static constexpr int kSaveMidiThru = 24;
  static constexpr int kSaveIgnoreProgramChange = 25;
  // Reads every option from the settings file; returns 0.
  int loadConfig();
  // Writes the startup bank and the option which (or all, with the learned controllers);
  // 0, or -1 when the file could not be written (the file on disk is then unchanged).
  int saveConfig(int which);
  // The program folder becomes folder (when not null) and is written; false when the file
  // could not be written.
  bool storeProgramPath(KIT_String* folder);
  // The startup bank becomes path (null: none) once it is written; false, with the startup
  // bank as the file still names it, when it could not be.
  bool setStartupFxb(const char* path);
  // No startup bank: the "Startup Bank" section is left empty. False, with the startup
  // bank kept, when the file could not be written.
  bool unsetStartupFxb();
  bool saveStartupFxb();
  // Why the last write to the settings file that failed did, as a user reads it ("Read-only
  // file system"); read it right after a write above returned its failure.
  const std::string& lastSettingsError() const { return mSettingsError; }

  // --- Telling the user ---
  // Says text on the terminal at once, and in an "Error" box over the editor: from the main
  // loop while the editor is open, else once it opens (never inside a constructor, a timer's
  // callback or a drag). Each text is shown once; without a display no editor opens, and the
  // terminal line is all. Main thread.
  void tellError(const std::string& text);
  // The texts that wait for the editor to show them.
  const std::vector<std::string>& pendingErrors() const { return mPendingErrors; }
  // Shows what waits for the editor, from the main loop.
  void OnUIOpen() override;

  // --- Version check ---
  // Asks the maker for the latest release and tells the user through the open editor.
  // Blocks the main thread. -1 at once, without a request, while the editor is closed.
  int checkVersionAgainstWeb();

  // --- Options ---
  bool getMidiThru() const { return mMidiThru; }
  void setMidiThru(bool on) { mMidiThru = on; }
  bool getIgnoreProgramChange() const { return mIgnoreProgramChange; }
  void setIgnoreProgramChange(bool on) { mIgnoreProgramChange = on; }
  bool getSynthAlwaysDisabled() const { return mSynthAlwaysDisabled; }
  void setSynthAlwaysDisabled(bool on) { mSynthAlwaysDisabled = on; }
  const char* getPluginPath() const { return mPluginPath.Get(); }
  const char* getHomePath() const { return mHomePath.Get(); }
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
  // Creates the settings folder and file when missing (from the template among the
  // application's files when there is one) and reads the file. Construction only.
  void prepareSettingsFile();
  // Tells that the settings file cannot be had, and why.
  void reportSettingsFileProblem(const std::string& what, int error);
  // Passes a write's result on; a failure notes why (refusal, else the errno the write left).
  bool noteSettingsWrite(bool ok, const char* refusal = nullptr);
  // Writes the "MIDI Control" section from the controller map; false on a failed write.
  bool saveControllerMap();
  // Saves the controller map after a learn; a failure is reported once (naming the file
  // and the reason), and again only after a save has succeeded in between.
  void saveLearnedControllers();
  // Main thread: completes what processing queued.
  void drainLearnEvents();
  // Shows the waiting texts one after another while the editor stays open (the callback
  // of a one-shot timer, so that each box runs its loop from the main loop itself).
  void showPendingErrors();
  void scheduleErrorBoxes();
  // A half of a binding that processing hands to the main thread.
  struct LearnEvent
  {
    enum Kind : int32_t
    {
      kController = 0,  // value: a controller
      kTarget,  // value: a target
    };
    int32_t kind = kController;
    int32_t value = 0;
  };
  // Off the main thread: queues a half of a binding for the main thread and returns true.
  // On the main thread: false, and the caller completes the binding itself.
  bool queueLearnEvent(LearnEvent::Kind kind, int value);

  // MIDI messages waiting for their piece of the block, sorted by sample offset.
  ideck::IMidiQueueBase<ideck::IMidiMsg> mMidiQueue;
  int mCopiedPreset = -1;
  ideck::IByteChunk mCopyBuffer;
  MTSClient* mMTSClient = nullptr;
  char mTuningName[256] = {};
  // The options, set on the main thread and read by processing.
  std::atomic<bool> mMidiThru{false};
  std::atomic<bool> mIgnoreProgramChange{false};
  std::atomic<bool> mSynthAlwaysDisabled{false};
  int mTickCounter = 0;  // samples until the next control tick
  int mTickLength = 0;  // samples per control tick; 0 until the first reset
  KIT_String mPluginPath;  // the application's files, ending in "/"
  KIT_String mHomePath;
  KIT_String mIniPath;  // the instrument's settings file
  bool mLearnSaveReported = false;  // main thread
  KIT_String mProgramPath;  // folder last used for program and bank files
  KIT_String mStartupFxb;  // bank loaded at start; empty for none
  std::string mSettingsError;  // why the last failed settings write failed
  // Texts for the editor's boxes, oldest first, and the timer that shows them (0: none).
  std::vector<std::string> mPendingErrors;
  unsigned long mErrorTimer = 0;
  bool mShowingErrors = false;
  int mIniNoticeHandler = 0;  // the settings files' notices, told with tellError
  // Written on the main thread only, read by processing.
  std::atomic<int> mControllerMap[kNumControllers];
  float mEditorScale = 0.5f;
  std::atomic<bool> mLearnActive{false};
  std::atomic<bool> mUnlearn{false};
  std::atomic<int> mPendingController{-1};
  std::atomic<int> mPendingTarget{-1};
  // From processing to the main thread; a full queue drops.
  ideck::IRingQueue<LearnEvent, 256> mLearnEvents;
  HeldKeys mHeldKeys;
  std::atomic<int> mStateVersion{kStateVersion};  // written by whichever thread applies a state
  Voice mVoice;
};
