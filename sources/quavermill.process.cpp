// The step sequencer: playable steps and run modes, the transport, the step clock, block
// processing, and playing steps as notes and controllers on the MIDI output and the voice.
//
// The clock keeps its periods and markers as exact fractions of a sample, so every step
// falls on the sample its tempo, division, swing and sample rate give, whatever the block
// size and however long the run. Transport calls from other threads (the editor) are handed
// to processing through a queue, and processing tells the editor where it is through another.
//
// Sections: threads; playable steps and run modes; transport; step clock; block processing;
// playing steps; MIDI output and the voice.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "sources/quavermill.h"

using ideck::IMidiMsg;

namespace {

static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the audio thread's id is read without a lock");

constexpr int kModeForward = 0;
constexpr int kModeReverse = 1;
constexpr int kModeForwardReverse = 2;
constexpr int kModeReverseForward = 3;
constexpr int kModeRandom = 4;

constexpr int kLastStep = Quavermill::kNumSteps - 1;
constexpr int kFirstControlCC = 16;  // control targets 16 .. 135 are controllers 0 .. 119
constexpr int kCCPan = 10;

// The step length of each division in 48ths of a beat: ppqScaler times 48, exactly.
constexpr int64_t kDivisionIn48ths[Quavermill::kNumDivisions] = {
  768, 576, 384, 288, 192, 144, 96, 72, 64, 48, 36, 32, 24, 18, 16, 12, 9, 8, 6, 3,
};

// The longest search for the next step: every step in both directions, with the turns.
constexpr int kMaxStepSearch = 4 * Quavermill::kNumSteps;

// The division parameter keeps mDivision in range, so a division outside it is a mistake of
// the code that set it; builds without checks still keep the table lookups inside.
int clampDivision(int division)
{
  QM_ASSERT(division >= 0 && division < Quavermill::kNumDivisions,
            "set mDivision only from the division parameter's constrained value");
  return division < 0 ? 0 : division >= Quavermill::kNumDivisions ? Quavermill::kNumDivisions - 1 : division;
}

bool isPending(const SeqNote& slot) { return slot.startOffset >= 0; }

bool isSounding(const SeqNote& slot) { return slot.startOffset < 0 && slot.samplesLeft > 0; }

void makeIdle(SeqNote& slot)
{
  slot.startOffset = -1;
  slot.samplesLeft = -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Threads

bool Quavermill::deferToProcessing(SeqCommand command)
{
  if (!mThreads.MustPostToProcessing()) return false;
  // A full queue drops the command, as a full ring drops any message.
  mSeqCommands.Push(command);
  return true;
}

void Quavermill::runSeqCommands()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kAudio, "queued transport commands run at the start of a block");
  int32_t command = 0;
  while (mSeqCommands.Pop(command))
  {
    switch (command)
    {
      case kSeqCmdStart: seqStart(); break;
      case kSeqCmdReset: seqReset(); break;
      case kSeqCmdStop: seqStop(); break;
      case kSeqCmdAllNotesOff: allNotesOff(false); break;
      case kSeqCmdAllNotesOffCC: allNotesOff(true); break;
      case kSeqCmdStartRecord: seqStartRecord(); break;
      case kSeqCmdStopRecord: seqStopRecord(); break;
      case kSeqCmdStepStates: calculateStepStates(); break;
      case kSeqCmdCenterPan: mPanGains[0] = mPanGains[1] = kCenterPan; break;
      default: break;
    }
  }
}

const Quavermill::SeqStatus& Quavermill::pollSeqStatus()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "the sequencer's status is the editor's: read it on the main thread");
  SeqStatus status;
  while (mSeqStatusQueue.Pop(status)) mEditorSeqStatus = status;
  return mEditorSeqStatus;
}

// ---------------------------------------------------------------------------------------
// Playable steps and run modes

void Quavermill::calculateStepStates()
{
  // The flags belong to processing: a program command on the main thread has them
  // recomputed at the start of the next block.
  if (deferToProcessing(kSeqCmdStepStates)) return;
  bool anyBankOn = false;
  for (int b = 0; b < kNumBanks; ++b)
    if (GetParam(kBank1 + b)->Value() >= 0.5) anyBankOn = true;

  int count = 0;
  for (int b = 0; b < kNumBanks; ++b)
  {
    // Without a bank switch on, the shown bank plays alone.
    const bool bankPlays = anyBankOn ? GetParam(kBank1 + b)->Value() >= 0.5 : b == mShownBank;
    for (int i = 0; i < kStepsPerBank; ++i)
    {
      const int s = b * kStepsPerBank + i;
      const bool playable = bankPlays && mSteps[kRowSkip][s].Value() < 0.5;
      mPlayable[s] = playable;
      count += playable ? 1 : 0;
    }
  }
  mPlayableCount = count;
}

bool Quavermill::sanityCheck() { return mPlayableCount > 0; }

int Quavermill::nextStepCandidate(int from)
{
  const bool loop = mLoop;
  switch (mRunMode)
  {
    case kModeReverse:
      if (from > 0) return from - 1;
      if (loop) return kLastStep;
      mEnd = true;
      return 0;
    case kModeForwardReverse:
      if (mReverse)
      {
        if (from > 0) return from - 1;
        // The turn at the bottom repeats step 0; without looping the run ends here.
        mReverse = false;
        mEnd = !loop;
        return 0;
      }
      if (from < kLastStep) return from + 1;
      mReverse = true;
      return kLastStep;
    case kModeReverseForward:
      if (mReverse)
      {
        if (from > 0) return from - 1;
        mReverse = false;
        return 0;
      }
      if (from < kLastStep) return from + 1;
      // The turn at the top repeats step 255; without looping the run ends here.
      mReverse = true;
      mEnd = !loop;
      return kLastStep;
    case kModeForward:
    default:
      if (from < kLastStep) return from + 1;
      if (loop) return 0;
      mEnd = true;
      return kLastStep;
  }
}

uint32_t Quavermill::nextRandom()
{
  uint32_t x = mRandomState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  mRandomState = x;
  return x;
}

int Quavermill::randomStep(int from)
{
  mEnd = false;
  const int candidate = (int)(nextRandom() >> 24);  // 0 .. 255
  if (candidate / kStepsPerBank != mCurrentStep / kStepsPerBank) calculateStepStates();
  if (mPlayable[candidate]) return candidate;
  if (!sanityCheck()) return from;
  // Rather than drawing again until a playable step comes up (without bound when few are
  // playable), one of the playable steps, each as likely: the same odds as redrawing.
  int k = (int)(((uint64_t)nextRandom() * (uint64_t)mPlayableCount) >> 32);
  for (int s = 0; s < kNumSteps; ++s)
    if (mPlayable[s] && k-- == 0) return s;
  return from;
}

int Quavermill::calculateNextStep(int from)
{
  if (!sanityCheck()) return from;
  if (mRunMode == kModeRandom) return randomStep(from);

  // Unplayable steps are passed over in the run's direction, turns included. The first
  // candidate is taken when the run ends on it; a run that ends while passing over
  // unplayable steps stays where it was.
  int at = from;
  for (int depth = 0; depth < kMaxStepSearch; ++depth)
  {
    if (depth > 0 && !sanityCheck()) return from;
    mEnd = false;
    const int candidate = nextStepCandidate(at);
    if (candidate / kStepsPerBank != mCurrentStep / kStepsPerBank) calculateStepStates();
    if (mPlayable[candidate]) return candidate;
    if (mEnd) return depth == 0 ? candidate : from;
    at = candidate;
  }
  return from;
}

void Quavermill::calculateNextStep() { mCurrentStep = calculateNextStep(mCurrentStep); }

void Quavermill::setEvenStep(int e) { mClock.setParity(e); }

bool Quavermill::canPlayNoteDirectly() const { return !mNotePlay && !mNoteStop && !mPlaying && !mRecording; }

void Quavermill::setStartPosition()
{
  const int mode = mRunMode;
  mReverse = mode == kModeReverse || mode == kModeReverseForward;
  mCurrentStep = mReverse ? kNumSteps : -1;
  mCurrentStep = calculateNextStep(mCurrentStep);
  setEvenStep(mCurrentStep & 1);
}

void Quavermill::seqClock(int offset)
{
  if (!sanityCheck())
  {
    calculateStepStates();
    return;
  }
  if (mEnd)
  {
    // The run has ended.
    allNotesOffAt(true, offset);
    mPlaying = false;
    return;
  }
  if (!mPlaying) return;

  setEvenStep(oddStep());

  // Only a playable step plays: when the steps were skipped or their banks switched off
  // under a running sequence, the search may come back with the step it started from.
  const auto playable = [this](int s) { return s >= 0 && s <= kLastStep && mPlayable[s]; };

  if (mRunMode == kModeRandom)
  {
    mCurrentStep = calculateNextStep(mCurrentStep);
    if (playable(mCurrentStep)) seqPlayStep(offset);
    mEnd = !mLoop;
    return;
  }
  if (mFirstStepPending)
  {
    mFirstStepPending = false;
    // A start position that is no playable step (taken while none was playable, or left
    // on a step skipped since) gives way to the next playable step.
    if (!playable(mCurrentStep))
    {
      mCurrentStep = calculateNextStep(mCurrentStep);
      if (mEnd) return;
    }
    if (playable(mCurrentStep)) seqPlayStep(offset);
    return;
  }
  mCurrentStep = calculateNextStep(mCurrentStep);
  if (!mEnd && playable(mCurrentStep)) seqPlayStep(offset);
}

// ---------------------------------------------------------------------------------------
// Transport

void Quavermill::seqStart()
{
  if (deferToProcessing(kSeqCmdStart)) return;
  mPanGains[0] = mPanGains[1] = kCenterPan;
  setClockPeriods();
  calculateStepStates();
  mEnd = false;
  if (mResetOnPlay)
  {
    setStartPosition();
    alignClock(true);
    allNotesOff(true);
    mFirstStepPending = true;
  }
  else
  {
    // The run goes on after the step last played.
    allNotesOff(true);
    if (!mFirstStepPending) setEvenStep((mCurrentStep + 1) & 1);
    alignClock(true);
  }
  mPlaying = true;
  mSwingAlignPending = true;
}

void Quavermill::seqReset()
{
  if (deferToProcessing(kSeqCmdReset)) return;
  setStartPosition();
  alignClock(true);
  allNotesOff(true);
  mFirstStepPending = true;
}

void Quavermill::seqStop()
{
  if (deferToProcessing(kSeqCmdStop)) return;
  allNotesOff(true);
  mPlaying = false;
}

// ---------------------------------------------------------------------------------------
// Step clock

void Quavermill::setClockPeriods()
{
  double tempo = mTempo;
  if (!(tempo > 0.0))
  {
    tempo = 120.0;
    mTempo = tempo;
  }
  const int division = clampDivision(mDivision);
  const double samplesPerBeat = 60.0 / tempo * GetSampleRate();
  const double stepLength = samplesPerBeat * ppqScaler[division];
  const double pairLength = 2.0 * stepLength;
  const double period0 = mSwingPercent * 0.01 * pairLength;
  mSamplesPerBeat = samplesPerBeat;
  mStepLength = stepLength;
  mPairLength = pairLength;
  mStepPeriods[0] = period0;
  mStepPeriods[1] = pairLength - period0;

  // The clock itself belongs to processing: another thread only marks it for renewal at
  // the start of the next block.
  if (mThreads.MustPostToProcessing())
    mClockDirty.store(true, std::memory_order_release);
  else
    applyClockPeriods();
}

void Quavermill::applyClockPeriods()
{
  mClock.setPeriods(GetSampleRate(), mTempo, kDivisionIn48ths[clampDivision(mDivision)], mSwingPercent);
}

int64_t Quavermill::hostClockPosition() const
{
  // Taken to the nearest sample.
  const ideck::ITransportInfo& t = GetTransportInfo();
  if (t.mSamplePos >= 0.0) return std::llround(t.mBeatPos * mSamplesPerBeat);
  return std::llround(t.mSamplePos);
}

void Quavermill::alignClock(bool toGrid)
{
  if (!mClock.ready()) applyClockPeriods();
  if (!mSync)
  {
    mClock.restart();
    return;
  }
  mClock.setPosition(hostClockPosition());
  if (toGrid) mClock.alignToGrid();
}

void Quavermill::setMarkers() { mClock.alignToGrid(); }

void Quavermill::checkAndClock(int offset)
{
  if (!mPlaying || !mClock.ready() || !mClock.isDue()) return;
  renderVoiceUntil(offset);
  mClock.passDueClock(mSwingAlignPending);
  mSwingAlignPending = false;

  if (mClock.position() >= 0)
  {
    // One clock, however many periods were passed.
    const int previous = mEventOffset;
    mEventOffset = offset;
    seqClock(offset);
    mEventOffset = previous;
  }
}

void Quavermill::setupClockFromHost()
{
  const ideck::ITransportInfo& host = GetTransportInfo();
  const double previousTempo = mTempo;
  mTempo = keptTempo(host.mTempo);
  const bool tempoChanged = mTempo != previousTempo;

  if (host.mTransportIsRunning && !mHostRunning)
  {
    mHostRunning = true;
    if (!mNotePlay) seqStart();
    mLastHostBeatPos = -1000000.0;
  }
  else if (!host.mTransportIsRunning && mHostRunning)
  {
    mHostRunning = false;
    seqStop();
  }

  if (mHostRunning)
  {
    if (tempoChanged) setClockPeriods();
    if (host.mBeatPos < mLastHostBeatPos)
    {
      // The host jumped back.
      seqReset();
      setMarkers();
    }
    else if (host.mBeatPos > mLastHostBeatPos)
    {
      mClock.setPosition(hostClockPosition());
      if (tempoChanged) setMarkers();
    }
  }
  mLastHostBeatPos = host.mBeatPos;
}

int Quavermill::quietSamples(int limit) const
{
  // A pending note-on is sent on this very sample.
  if (isPending(mCurrentSlot) || isPending(mNextSlot)) return 0;
  int64_t quiet = limit;
  // The clock fires on the sample whose position reaches the due marker.
  if (mPlaying && mClock.ready()) quiet = std::min<int64_t>(quiet, mClock.dueSample() - mClock.position() - 1);
  // A sounding note ends on the sample that counts it down to 0.
  if (isSounding(mCurrentSlot)) quiet = std::min<int64_t>(quiet, mCurrentSlot.samplesLeft - 1);
  if (isSounding(mNextSlot)) quiet = std::min<int64_t>(quiet, mNextSlot.samplesLeft - 1);
  // The audition ends on the sample that counts it from 0 to -1.
  if (!mPlaying && mAuditionCountdown >= 0) quiet = std::min<int64_t>(quiet, mAuditionCountdown);
  return quiet > 0 ? (int)quiet : 0;
}

void Quavermill::update(int frames, int startOffset)
{
  const int end = startOffset + frames;
  for (int s = startOffset; s < end; ++s)
  {
    // Nothing to count while stopped with both slots idle and no audition running.
    if (!mPlaying && mAuditionCountdown < 0 && !isPending(mCurrentSlot) && !isSounding(mCurrentSlot) &&
        !isPending(mNextSlot) && !isSounding(mNextSlot))
      return;

    // Samples on which nothing but counting happens are counted in one go.
    const int quiet = quietSamples(end - s);
    if (quiet > 0)
    {
      if (mPlaying && mClock.ready()) mClock.advance(quiet);
      if (isSounding(mCurrentSlot)) mCurrentSlot.samplesLeft -= quiet;
      if (isSounding(mNextSlot)) mNextSlot.samplesLeft -= quiet;
      if (!mPlaying && mAuditionCountdown >= 0) mAuditionCountdown -= quiet;
      s += quiet;
      if (s >= end) return;
    }

    if (mPlaying && mClock.ready())
    {
      mClock.advance(1);
      if (mClock.isDue()) checkAndClock(s);
    }

    serveSlots(s);

    if (!mPlaying && mAuditionCountdown >= 0)
    {
      // The recorded key sounds for one step period.
      --mAuditionCountdown;
      if (mAuditionCountdown < 0) allNotesOffAt(true, s);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Block processing

void Quavermill::ProcessBlock(double** inputs, double** outputs, int frames)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kAudio,
                 "processing runs on the audio thread: post other work with deferToProcessing");
  (void)inputs;
  double* out0 = outputs ? outputs[0] : nullptr;
  double* out1 = outputs ? outputs[1] : nullptr;
  if (frames <= 0) return;
  if (out0) memset(out0, 0, sizeof(double) * (size_t)frames);
  if (out1) memset(out1, 0, sizeof(double) * (size_t)frames);

  // Without a control tick (no reset yet) the block cannot be cut into ticks.
  if (mTickLength <= 0) return;

  // From now on other threads hand their transport calls and clock changes to processing.
  mThreads.EnterProcessing();
  mEventOffset = 0;
  mNotesOffChannel = -1;
  if (mClockDirty.exchange(false, std::memory_order_acq_rel)) applyClockPeriods();
  runSeqCommands();

  // The editor learns where the sequencer is, about 50 times a second of audio; its
  // refresh runs on the main thread.
  mIdleCounter -= frames;
  if (mIdleCounter <= 0)
  {
    SeqStatus status;
    status.step = mCurrentStep;
    status.shownBank = mShownBank;
    status.playing = mPlaying ? 1 : 0;
    status.recording = mRecording ? 1 : 0;
    mSeqStatusQueue.Push(status);
    mIdleCounter = mIdleInterval;
  }

  if (mSync) setupClockFromHost();

  // The block in pieces that end at control ticks and at the block's end.
  int offset = 0;
  int remaining = frames;
  while (remaining > 0)
  {
    int piece;
    if (mTickCounter > 0)
    {
      if (mTickCounter >= remaining)
      {
        mTickCounter -= remaining;
        piece = remaining;
      }
      else
      {
        piece = mTickCounter;
        mTickCounter = 0;
      }
    }
    else
    {
      mVoice.update(false);
      if (mTickLength <= remaining)
      {
        piece = mTickLength;
      }
      else
      {
        piece = remaining;
        mTickCounter = mTickLength - remaining;
      }
    }

    mEventOffset = offset;
    handleMidiEvents(piece);

    // The clock and the slots sample by sample; the voice is rendered up to each note and
    // controller change, so it follows them on their own samples.
    mVoiceOut[0] = out0;
    mVoiceOut[1] = out1;
    mVoiceRendered = offset;
    mVoiceRendering = out0 && out1 && voiceEnabled();
    update(piece, offset);
    renderVoiceUntil(offset + piece);
    mVoiceRendering = false;

    offset += piece;
    remaining -= piece;
  }
  mEventOffset = 0;
}

void Quavermill::renderVoiceUntil(int offset)
{
  if (!mVoiceRendering || offset <= mVoiceRendered) return;
  const int n = offset - mVoiceRendered;
  mVoice.render(mVoiceOut[0] + mVoiceRendered, mVoiceOut[1] + mVoiceRendered, n, mPanGains[0], mPanGains[1]);
  mVoiceRendered = offset;
}

// ---------------------------------------------------------------------------------------
// Playing steps

void Quavermill::seqPlayStep(int offset)
{
  if (offset < 0 || !mPlaying) return;
  const int s = mCurrentStep;
  if (s < 0 || s > kLastStep) return;
  // A muted step keeps its place and its clock but sends nothing.
  if (mSteps[kRowMute][s].Value() >= 0.5) return;

  const int key = mNoteTranspose ? mTransposeKey : mPivotKey.load();
  int note = key + (int)mSteps[kRowPitch][s].Value() + 12 * (int)mSteps[kRowOctave][s].Value();
  note = note < 0 ? 0 : note > 127 ? 127 : note;
  const int velocity = (int)mSteps[kRowVelocity][s].Value();
  const double gate = mSteps[kRowGate][s].Value();

  // A step of velocity 0 is a rest: a note-on of velocity 0 would be read as a note-off.
  if (velocity > 0 && mClock.ready())
  {
    // A gate of 1 ties: the note lasts 10 per cent into the next step.
    const double g = gate >= 1.0 ? 1.1 : gate;
    long double length = mClock.lengthOf(oddStep(), g);
    // Even the shortest note ends: a length of 0 would leave it sounding.
    if (length < 1.0L) length = 1.0L;
    if (length > (long double)INT_MAX) length = (long double)INT_MAX;
    const bool tie = gate >= 1.0;

    if (!isSounding(mCurrentSlot))
    {
      mCurrentSlot = SeqNote{note, (int)length, velocity, offset};
      mCurrentTie = tie;
    }
    else if (mCurrentTie && mCurrentSlot.note == note)
    {
      // A tie into the same note prolongs it, to the same end as a new note of this step:
      // the slot is counted down on this very sample already.
      mCurrentSlot.samplesLeft = (int)std::min<long double>(length + 1.0L, (long double)INT_MAX);
    }
    else
    {
      mNextSlot = SeqNote{note, (int)length, velocity, offset};
      mNextTie = tie;
    }
  }

  sendMidiCC(true);
  sendMidiCC(false);
}

void Quavermill::sendMidiCC(bool controlA)
{
  const int s = mCurrentStep;
  if (s < 0 || s > kLastStep) return;
  const double n = mSteps[controlA ? kRowControlA : kRowControlB][s].GetNormalized();
  const int target = controlA ? mControlATarget.load() : mControlBTarget.load();

  if (target >= 0 && target <= kSynthAmpVelocity)
  {
    // A synth parameter, through the change hook: the voice follows at once, and MIDI learn
    // takes it as its target. The editor shows the value on its next refresh; nothing here
    // calls into it from the audio thread.
    ideck::IParam* param = GetParam(target);
    param->Set(param->FromNormalized(n));
    OnParamChange(target);
  }
  else if (target >= kFirstControlCC && target < kControlTargetOff)
  {
    const int controller = target - kFirstControlCC;
    sendMidi(IMidiMsg::ControlChange(controller, (int)std::lround(127.0 * n), mMidiChannel, mEventOffset));
    if (controller == kCCPan)
    {
      mPanGains[0] = std::sqrt(1.0 - n);
      mPanGains[1] = std::sqrt(n);
    }
  }
}

void Quavermill::registerNoteOn(SeqNote& slot)
{
  renderVoiceUntil(slot.startOffset);
  sendMidi(IMidiMsg::NoteOn(slot.note, slot.velocity, mMidiChannel, slot.startOffset));
  mVoice.setNoteOn(slot.note, slot.velocity / 127.0);
  slot.startOffset = -1;
}

void Quavermill::registerNoteOff(SeqNote& slot)
{
  renderVoiceUntil(slot.startOffset);
  sendMidi(IMidiMsg::NoteOff(slot.note, 0, mMidiChannel, slot.startOffset));
  // A tied note that ends after the next note started leaves the voice on the new one.
  mVoice.setNoteOff(slot.note);
  makeIdle(slot);
}

void Quavermill::handleNote(SeqNote& slot, int offset)
{
  if (isPending(slot))
  {
    registerNoteOn(slot);
  }
  else if (slot.samplesLeft > 0)
  {
    if (--slot.samplesLeft == 0)
    {
      slot.startOffset = offset;
      registerNoteOff(slot);
    }
  }
}

void Quavermill::serveSlots(int offset)
{
  handleNote(mCurrentSlot, offset);
  const bool nextWasPending = isPending(mNextSlot);
  // A new note that follows an untied note still sounding ends that note first, so that
  // a note-off never cuts the new note short when both are the same note.
  if (nextWasPending && isSounding(mCurrentSlot) && !mCurrentTie)
  {
    mCurrentSlot.startOffset = offset;
    registerNoteOff(mCurrentSlot);
  }
  handleNote(mNextSlot, offset);
  if (isSounding(mNextSlot) && !isSounding(mCurrentSlot) && !isPending(mCurrentSlot))
  {
    mCurrentSlot = mNextSlot;
    mCurrentTie = mNextTie;
    makeIdle(mNextSlot);
  }
}

// ---------------------------------------------------------------------------------------
// MIDI output and the voice

void Quavermill::sendMidi(const IMidiMsg& msg)
{
  // A message the port cannot take is simply not sent.
  if (msg.StatusMsg() == IMidiMsg::kNoteOn && msg.mData2 > 0) mNotesOffChannel = -1;
  SendMidiMsg(msg);
}

void Quavermill::playSynthNote(int note, int velocity) { mVoice.setNoteOn(note, velocity / 127.0); }

void Quavermill::stopSynthNote() { mVoice.setNoteOff(); }

void Quavermill::allNotesOff(bool sendControllerMessage)
{
  if (deferToProcessing(sendControllerMessage ? kSeqCmdAllNotesOffCC : kSeqCmdAllNotesOff)) return;
  allNotesOffAt(sendControllerMessage, mEventOffset);
}

void Quavermill::allNotesOffAt(bool sendControllerMessage, int offset)
{
  renderVoiceUntil(offset);
  const int channel = mMidiChannel;
  // Sent again in the same block with nothing sounding since (a panic of many messages at
  // once), it would repeat every message: the output needs it once.
  const bool repeat = mNotesOffChannel == channel && (mNotesOffWithController || !sendControllerMessage);
  if (sendControllerMessage && !repeat) sendMidi(IMidiMsg::ControlChange(kCCAllNotesOff, 0, channel, offset));
  clearKeyBuffer();
  for (int note = 0; note < 128; ++note)
  {
    if (!repeat) sendMidi(IMidiMsg::NoteOff(note, 0, channel, offset));
    mVoice.setNoteOff();
  }
  if (!repeat)
  {
    mNotesOffChannel = channel;
    mNotesOffWithController = sendControllerMessage;
  }
  makeIdle(mCurrentSlot);
  makeIdle(mNextSlot);
}
