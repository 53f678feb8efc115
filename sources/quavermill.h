// Quavermill: the instrument. A step sequencer of 16 banks of 16 steps on top of the synth
// base, with 2,048 step parameters of its own beside the 46 framework parameters.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include "IDeck/IDeckMidiHold.h"
#include "IDeck/IDeckParameter.h"
#include "IDeck/IDeckQueue.h"
#include "sources/stepclock.h"
#include "sources/synth.h"

namespace ideck::icanvas {
class ICanvas;
class ICEditorDelegate;
class IControl;
}  // namespace ideck::icanvas

// One note slot of the sequencer. A new slot is idle: a slot of zeros would be a pending
// note-on of note 0 with velocity 0.
struct SeqNote
{
  int note = 0;  // MIDI note 0 .. 127
  int samplesLeft = -1;  // samples until the note-off; -1 (or 0) when idle
  int velocity = 0;  // 0 .. 127
  int startOffset = -1;  // sample offset of the pending note-on; -1 once sent
};

// The editor's graphics context on this platform: width by height points at fps frames a
// second and the draw scale, finding its resources among the application's own.
ideck::icanvas::ICanvas* MakeGraphics(ideck::icanvas::ICEditorDelegate& delegate, int width, int height, int fps,
                                      float drawScale);

class Quavermill : public Synth
{
public:
  // The framework parameters.
  enum EParams : int
  {
    kSynthOnOff = 0,
    kSynthVolume,
    kSynthMasterTune,
    kSynthPortamento,
    kSynthPortaLegato,
    kSynthOctave,
    kSynthWaveform,
    kSynthCutoff,
    kSynthResonance,
    kSynthFilterEnv,
    kSynthFilterTrack,
    kSynthFilterVelo,
    kSynthEnvTrigger,
    kSynthEnvDecay,
    kSynthAmpMode,
    kSynthAmpVelocity,
    kBank1,  // 16 bank switches, kBank1 .. kBank1 + 15
    kTempo = kBank1 + 16,
    kSync,
    kDivision,
    kSwing,
    kResetOnPlay,
    kLoop,
    kMode,
    kNotePlay,
    kNoteStop,
    kNoteTranspose,
    kPivotKey,
    kMidiChannel,
    kControlA,
    kControlB,
    kNumParams  // 46
  };

  // The step rows, in the order of their parameter indexes.
  enum ERows : int
  {
    kRowPitch = 0,
    kRowOctave,
    kRowVelocity,
    kRowGate,
    kRowControlA,
    kRowControlB,
    kRowSkip,
    kRowMute,
    kNumRows
  };

  static constexpr int kNumPrograms = 64;
  static constexpr int kNumBanks = 16;
  static constexpr int kStepsPerBank = 16;
  static constexpr int kNumSteps = kNumBanks * kStepsPerBank;  // 256
  static constexpr int kFirstStepParam = kNumParams;  // 46
  static constexpr int kNumStepParams = kNumRows * kNumSteps;  // 2048
  static constexpr int kLastParam = kFirstStepParam + kNumStepParams - 1;  // 2093
  static_assert(kLastParam == kLastParamIndex, "the synth base knows the last parameter index");
  static constexpr int kNumDivisions = 20;
  static constexpr int kNumControlTargets = 137;  // 16 synth parameters, 120 controllers, "off"
  static constexpr int kControlTargetOff = 136;
  static constexpr double kCenterPan = 0.7071067811865476;
  static constexpr int kCCAllNotesOff = 123;  // the MIDI controller that ends every note

  // The step length in beats for each division.
  static const double ppqScaler[kNumDivisions];

  // The configuration the instrument runs with.
  static ideck::Config MakeConfig();

  explicit Quavermill(const ideck::InstanceInfo& info);
  ~Quavermill() override;

  // --- Parameters ---
  void initParameters() override;
  // The parameter with index p: a framework parameter for p <= 45, a step parameter for
  // 46 .. 2093; null otherwise.
  ideck::IParam* getParameter(int index);
  const ideck::IParam* getParameter(int index) const;
  // The step parameter of a row (kRowPitch ..) and step (0 .. 255); null out of range.
  ideck::IParam* getStepParam(int row, int step);
  // Index of the first step parameter of a row (46, 302, ..., 1838).
  static constexpr int rowIndex(int row) { return kFirstStepParam + kNumSteps * row; }

  void OnParamChange(int index) override;
  using Synth::OnParamChange;
  // Any parameter from the editor, step parameters included.
  void SendParameterValueFromUI(int index, double normalized) override;

  // --- Processing ---
  void OnReset() override;
  // Audio thread.
  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  // Audio thread (the queued input of the block).
  void ProcessMidiMsg(const ideck::IMidiMsg& msg) override;
  // Handles the queued MIDI whose offset lies within the next frames samples, then moves
  // the rest forward by frames.
  void handleMidiEvents(int frames);
  // A controller (0 .. 119) of value 0 .. 1 on its learned target: a parameter, a bank, a
  // transport or run-mode button; nothing when it has none.
  void applyLearnedController(int controller, double value);
  // Whether "S: On/Off" is on and the voice is not disabled by the options.
  bool voiceEnabled() const;

  // --- State and programs ---
  // The state chunk: int32 version, the 46 parameters, the 2,048 step values, the
  // bank-follow flag (16,757 bytes; chunks of version 1007 or older lack the flag).
  static constexpr int kStateChunkSize = 4 + 8 * (kNumParams + kNumStepParams) + 1;
  bool SerializeState(ideck::IByteChunk& chunk) const override;
  // Applies a whole state of any version from startPos, each value rounded and clamped into
  // its parameter's range, and returns the position after it. A chunk too short for its
  // values or holding a number that is not finite is refused with -1 and nothing changes.
  int UnserializeState(const ideck::IByteChunk& chunk, int startPos) override;
  // The state UnserializeState and then SerializeState would give, without applying it.
  int CaptureChunkState(const ideck::IByteChunk& chunk, int startPos, ideck::IByteChunk& out) override;
  // Every step and parameter to its default; the current program becomes "Init".
  void initProgram() override;
  // The copied program into the current one; nothing without a copy.
  void pastePreset() override;
  // The editor's program change: notes off, the current program kept, program index loaded.
  void changePreset(int index) override;

  // Whether the bank differs from the one last loaded or saved (BankChangedSinceNoted).
  bool HasUnsavedBankChanges() override;
  // The options menu's Save Bank command in the open editor; false, saving nothing, while
  // the editor is closed.
  bool SaveBankInteractively() override;

  // The size of the valid state at startPos (its version in version), or -1.
  int checkStateChunk(const ideck::IByteChunk& chunk, int startPos, int32_t* version) const;

  // --- Editor: layout ---
  // Stores the layout below as the editor delegate's layout function. Construction only.
  void createGraphics() override;
  // Installs the editor: resources, every control, the step grid, the state it opens in.
  // Runs each time an editor window opens.
  void layoutEditor(ideck::icanvas::ICanvas* graphics);
  // The 16 step columns; called by the layout only.
  void createStepGraphics();

  // --- Editor: refresh (each does nothing while the editor window is closed; the ones
  // the engine calls from processing are carried out by the main thread's next tick) ---
  // The control with the tag while the editor is open, otherwise null.
  ideck::icanvas::IControl* getControlByTag(int tag);
  void resizeUI(GUI::GUISize size) override;
  using Synth::resizeUI;
  void OnIdle() override;
  void updateLEDs();
  void showSynth();
  void updateRunMode();
  void updateTransposeMode();
  // Shows a parameter's value on the controls bound to it, without sending anything back.
  void updateControl(int index, double normalized);
  // Shows bank (0 .. 15) in the editor.
  void setBank(int bank);
  // The bank-select buttons light the shown bank.
  void updateBankSelect();
  // Shows the shown bank on the bank buttons and the step columns.
  void showBank();
  // Binds the 16 step columns to the shown bank.
  void showStepGraphics();
  // Gives a control the normalised value of parameter index and binds it to that index.
  void setSeqControl(ideck::icanvas::IControl* control, int index);
  void redrawParamControls();
  // A restored state (a program change received as MIDI, a bank or program load) brings
  // steps, banks and modes of its own: the editor shows them.
  void OnRestoreState() override;
  bool OnHostRequestingAboutBox() override;
  bool OnHostRequestingProductHelp() override;

  // --- Step sequencer ---
  // A program change from MIDI plays the new program whole from where it took effect: its
  // skips and bank switches make the playable steps at once, as the editor's change does.
  void OnPresetSwitched() override { calculateStepStates(); }
  void calculateStepStates();
  int calculateNextStep(int from);
  void calculateNextStep();
  bool sanityCheck();
  void seqClock(int offset);
  void seqStart();
  void seqReset();
  void seqStop();
  void setEvenStep(int e);
  // Incoming notes sound on the voice directly: neither Note->Play nor Note->Stop is on
  // and the sequencer neither plays nor records.
  bool canPlayNoteDirectly() const;

  // --- Step clock ---
  // Samples per beat, step length, pair length and the two swing periods from tempo,
  // sample rate, division and swing. A tempo of 0 or below is replaced by 120.
  void setClockPeriods();
  void alignClock(bool toGrid);
  void setMarkers();
  void checkAndClock(int offset);
  void setupClockFromHost();
  void update(int frames, int startOffset);

  // --- Playing steps ---
  void seqPlayStep(int offset);
  void sendMidiCC(bool controlA);
  void registerNoteOn(SeqNote& slot);
  void registerNoteOff(SeqNote& slot);
  void handleNote(SeqNote& slot, int offset);
  // All Notes Off out (when asked), held keys released, a note-off for every note to the
  // output and the voice, both note slots idle.
  void allNotesOff(bool sendControllerMessage);
  using Synth::allNotesOff;
  // A message to the MIDI output; failures are ignored.
  void sendMidi(const ideck::IMidiMsg& msg);
  // MIDI Thru's part of an incoming message: passed on while thru passes; otherwise the
  // release of a key or pedal it passed on still goes out (ProcessMidiMsg).
  void passThru(const ideck::IMidiMsg& msg);
  // The voice alone, for keys played directly.
  void playSynthNote(int note, int velocity);
  void stopSynthNote();

  // --- Step recording ---
  void seqStartRecord();
  void seqStopRecord();
  void seqRecordStep(int key, int velocity);

  // --- Step editing tools ---
  // Each edits the steps through StepEdit, with the programs held throughout: a program
  // change lands before or after a tool, never inside it. A StepEdit is made only from the
  // held gate (passed in), so a tool cannot write steps where a program change may land.
  class StepEdit
  {
  public:
    StepEdit(Quavermill& plug, const ideck::ProgramGate::Held&) : mPlug(plug) {}
    ideck::IParam& at(int row, int step) { return mPlug.mSteps[row][step]; }
    // Step m (0 - 15) of the shown bank in a row.
    ideck::IParam& shown(int row, int m) { return at(row, mPlug.mShownBank * kStepsPerBank + m); }

  private:
    Quavermill& mPlug;
  };
  // Runs a tool's edit with the programs held, then redraws the step controls when asked.
  template <class F>
  void editSteps(F&& edit, bool redraw = true)
  {
    {
      const auto held = HoldPrograms();
      StepEdit steps(*this, held);
      edit(steps);
    }
    if (redraw) redrawParamControls();
  }

  void copyBank(int from, int to, bool redraw);
  void setSkip(int command);
  void setMute(int command);
  void randomize(int row);
  void setToValue(int row, double value);
  void setToDefault(int row);
  void transposePitch(int semitones);
  void transposeOctave(int octaves);
  void addVelocity(int amount);
  void addMidiCC(int row, int amount);
  void addGate(double amount);

  // --- Engine state ---
  // The parameters' mirrors and the clock's figures: atomics, any thread.
  int getShownBank() const { return mShownBank; }
  int getRunMode() const { return mRunMode; }
  int getDivision() const { return mDivision; }
  int getPivotKey() const { return mPivotKey; }
  int getMidiChannel() const { return mMidiChannel; }
  int getControlATarget() const { return mControlATarget; }
  int getControlBTarget() const { return mControlBTarget; }
  double getSwing() const { return mSwingPercent * 0.01; }
  double getTempo() const { return mTempo; }
  // A tempo as the clock keeps it: to a thousandth of a beat a minute.
  static double keptTempo(double bpm) { return std::round(bpm * 1000.0) * 0.001; }
  // The whole beats a minute that the tempo display shows for a tempo.
  static int shownTempo(double bpm) { return (int)std::round(keptTempo(bpm)); }
  bool getLoop() const { return mLoop; }
  bool getResetOnPlay() const { return mResetOnPlay; }
  bool getNotePlay() const { return mNotePlay; }
  bool getNoteStop() const { return mNoteStop; }
  bool getNoteTranspose() const { return mNoteTranspose; }
  double getStepLength() const { return mStepLength; }
  double getStepPeriod(int i) const { return mStepPeriods[i & 1]; }
  double getSamplesPerBeat() const { return mSamplesPerBeat; }
  // Bank follow: the editor's choice, kept in the state (which processing also applies).
  bool getBankFollow() const { return mBankFollow; }
  void setBankFollow(bool on) { mBankFollow = on; }
  // Processing's own state: the audio thread only (a test that runs processing on its own
  // thread reads it there). The editor learns the sequencer's state from pollSeqStatus.
  int getCurrentStep() const { return ProcessingState(mCurrentStep); }
  bool isPlaying() const { return ProcessingState(mPlaying); }
  bool isRecording() const { return ProcessingState(mRecording); }
  int getTransposeKey() const { return ProcessingState(mTransposeKey); }
  double getPanGain(int i) const { return ProcessingState(mPanGains[i & 1]); }
  bool isFirstStepPending() const { return ProcessingState(mFirstStepPending); }
  int getIdleInterval() const { return ProcessingState(mIdleInterval); }

  // --- Sequencer across threads ---
  // What the editor learns of the sequencer: processing posts it about 50 times a second
  // through a queue towards the main thread.
  struct SeqStatus
  {
    int32_t step = 0;  // the playing step (current step)
    int32_t shownBank = 0;
    uint8_t playing = 0;
    uint8_t recording = 0;
  };
  // Main thread: takes what processing has posted and returns the latest status. The editor
  // learns the sequencer's state from this and the parameters' atomics only.
  const SeqStatus& pollSeqStatus();
  // The start position of a run: the first playable step in the run's direction, with the
  // even and odd indices set from its parity.
  void setStartPosition();
  // The sample offset within the block at which the sequencer acts now: the clock's sample,
  // the start of the piece being processed, or 0 outside processing.
  int getEventOffset() const { return mEventOffset; }

protected:
  // A field of processing's, read where processing runs.
  template <class T>
  static const T& ProcessingState(const T& field)
  {
    QM_ASSERT_ROLE(kit::ThreadRole::kAudio,
                   "processing's state is read on the audio thread: the editor polls pollSeqStatus");
    return field;
  }

  // The step parameters, one row of 256 per step value.
  ideck::IParam mSteps[kNumRows][kNumSteps];

  // From the parameters (written by OnParamChange on the thread that changed the
  // parameter, read by the audio thread).
  std::atomic<bool> mSync{false};
  std::atomic<bool> mLoop{true};
  std::atomic<bool> mResetOnPlay{true};
  std::atomic<bool> mNotePlay{false};
  std::atomic<bool> mNoteStop{false};
  std::atomic<bool> mNoteTranspose{false};
  std::atomic<int> mControlATarget{26};
  std::atomic<int> mControlBTarget{17};
  std::atomic<int> mRunMode{0};
  std::atomic<int> mDivision{0};
  std::atomic<int> mPivotKey{60};
  std::atomic<int> mMidiChannel{0};  // 0 .. 15
  std::atomic<double> mSwingPercent{50.0};  // 25 .. 75: the clock takes it exactly

  std::atomic<bool> mBankFollow{false};

  int mCurrentStep = 0;
  int oddStep() const { return 1 - mClock.parity(); }

  bool mReverse = false;
  bool mEnd = false;
  bool mFirstStepPending = false;
  bool mPlayable[kNumSteps] = {};

  double mSampleRateLastSeen = 0.0;  // 0: no reset yet

  SeqNote mCurrentSlot;
  bool mCurrentTie = false;
  SeqNote mNextSlot;
  bool mNextTie = false;

  bool mHostRunning = false;
  bool mPlaying = false;
  bool mRecording = false;
  bool mSwingAlignPending = true;

  int mTransposeKey = 60;
  int mAuditionCountdown = -1;

  std::atomic<double> mStepLength{0.0};
  std::atomic<double> mPairLength{0.0};
  std::atomic<double> mStepPeriods[2] = {0.0, 0.0};
  std::atomic<double> mTempo{120.0};
  double mLastHostBeatPos = 0.0;
  std::atomic<double> mSamplesPerBeat{0.0};

  double mPanGains[2] = {kCenterPan, kCenterPan};

  int mIdleCounter = 0;
  int mIdleInterval = 0;
  std::atomic<int> mShownBank{0};  // set by processing (learned banks) and the editor
  int mShownTempo = -1;  // the tempo the editor's display last showed; main thread
  // The playing step and shown bank the LEDs last showed (-1: none since the layout); main thread.
  int mLedsStep = -1, mLedsBank = -1;
  // The sequencer's flags at the last idle tick and how long the transport buttons have
  // disagreed with them; main thread.
  bool mShownPlaying = false, mShownRecording = false;
  int mPlayDisagreeing = 0, mRecordDisagreeing = 0;

  // --- Sequencer internals: exact clock, work handed to processing, status for the editor ---
  // Transport work that another thread asks of processing.
  enum SeqCommand : int32_t
  {
    kSeqCmdStart = 0,
    kSeqCmdReset,
    kSeqCmdStop,
    kSeqCmdAllNotesOff,  // without the controller message
    kSeqCmdAllNotesOffCC,  // with it
    kSeqCmdStartRecord,
    kSeqCmdStopRecord,
    kSeqCmdStepStates,  // the playable flags recomputed
    kSeqCmdCenterPan,  // both pan gains to the centre
  };
  // Any thread. True (and the command queued for processing) when processing runs on
  // another thread than the caller's; the work then happens at the start of the next block.
  bool deferToProcessing(SeqCommand command);
  // Audio thread: the commands queued since the last block.
  void runSeqCommands();
  // The exact periods from tempo, division, swing and sample rate (processing's side of
  // setClockPeriods); markers already set keep their place.
  void applyClockPeriods();
  void allNotesOffAt(bool sendControllerMessage, int offset);
  // Renders the voice up to (not including) the sample offset of the block.
  void renderVoiceUntil(int offset);
  void serveSlots(int offset);
  // How many of the next samples (at most limit) only count: no clock fires, no note
  // starts or ends, no audition ends.
  int quietSamples(int limit) const;
  int nextStepCandidate(int from);
  int randomStep(int from);
  uint32_t nextRandom();
  // The clock position the host's transport gives (Sync).
  int64_t hostClockPosition() const;

  StepClock mClock;  // processing's own; the editor reads the figures above
  std::atomic<bool> mClockDirty{false};
  ideck::IRingQueue<int32_t, 64> mSeqCommands;
  ideck::IRingQueue<SeqStatus, 64> mSeqStatusQueue;
  SeqStatus mEditorSeqStatus;  // main thread
  int mPlayableCount = 0;
  uint32_t mRandomState = 0x2545F491u;
  int mEventOffset = 0;
  // The channel of the all-notes-off sent last in this block, and whether it sent the
  // controller; -1 once a note-on went out since (sendMidi). One sent again before
  // anything could sound sends nothing more.
  int mNotesOffChannel = -1;
  bool mNotesOffWithController = false;
  // The keys and pedals MIDI Thru passed on and has not seen released.
  ideck::MidiHeldNotes mThruHeld;
  double* mVoiceOut[2] = {nullptr, nullptr};
  int mVoiceRendered = 0;
  bool mVoiceRendering = false;

  // --- Editor work handed from processing to the main thread ---
  enum EditorRefresh : uint32_t
  {
    kRefreshBank = 1u << 0,  // bank buttons and step columns
    kRefreshStepGraphics = 1u << 1,  // step columns
    kRefreshRunMode = 1u << 2,  // run-mode buttons
    kRefreshTransposeMode = 1u << 3,  // the control that follows Note->Transpose
    kRefreshSynth = 1u << 4,  // synth controls drawn normally or dimmed
    kRefreshParamControls = 1u << 5,  // all of the above but the synth controls
  };
  // Any thread. Off the main thread: marks the work for the main thread and returns true.
  // On the main thread: false, and the caller does the work itself.
  bool deferEditorRefresh(uint32_t what);
  // The same for showing one parameter's value on its controls.
  bool deferParamToEditor(int index);
  // Main thread: does the marked work with the engine's current state.
  void runEditorRefresh();

  static constexpr int kParamsToShowWords = (kLastParam + 64) / 64;
  std::atomic<uint32_t> mEditorRefresh{0};
  std::atomic<uint64_t> mParamsToShow[kParamsToShowWords] = {};
};
