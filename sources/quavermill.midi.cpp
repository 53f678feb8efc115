// MIDI input: what arrives from the host before each block (ProcessMidiMsg) and the queued
// messages handled piece by piece within the block (handleMidiEvents). Incoming notes
// transpose, start and stop the sequence, play the voice directly or are recorded into
// steps; learned controllers drive parameters and the editor's buttons.
//
// Both run on the audio thread. Nothing here allocates, and whatever the editor should show
// is handed to the main thread (the editor functions defer themselves when called here).
#include "sources/quavermill.h"

using ideck::IMidiMsg;

namespace {

constexpr int kCCSustain = 64;

}  // namespace

void Quavermill::passThru(const IMidiMsg& msg)
{
  if (mMidiThru && canPlayNoteDirectly())
  {
    sendMidi(msg);
    mThruHeld.Passed(msg);
    return;
  }
  // Thru passes nothing now (the sequence plays or records, notes steer it, or thru is
  // off), but what it passed on is still let go of at its output: keys once, pedals followed
  // down to where the player leaves them.
  mThruHeld.Release(msg, [this](const IMidiMsg& m) { sendMidi(m); });
}

void Quavermill::ProcessMidiMsg(const IMidiMsg& msg)
{
  passThru(msg);

  // Controllers, pressure and pitch bend that lie beyond the first control tick are
  // handled half a tick later, behind the notes of their tick.
  IMidiMsg queued = msg;
  const auto applyOffsetRule = [&] {
    if (queued.mOffset > mTickLength) queued.mOffset += mTickLength / 2;
  };
  // The queue never grows here: a message that finds it full is dropped, as a full ring
  // drops one.
  const auto enqueue = [&] {
    if (mMidiQueue.ToDo() < mMidiQueue.GetCapacity()) mMidiQueue.Add(queued);
  };

  // The channel of incoming messages is not looked at.
  switch (msg.StatusMsg())
  {
    case IMidiMsg::kNoteOff: enqueue(); break;
    case IMidiMsg::kNoteOn:
      if (msg.mData2 == 0) queued.mStatus = (uint8_t)(0x80 | msg.Channel());
      enqueue();
      break;
    case IMidiMsg::kControlChange:
    {
      const int c = msg.mData1;
      if (c < kNumControllers)
      {
        if (mLearnActive)
        {
          setMidiLearnCC(c);
          break;
        }
        if (c != kCCSustain) applyOffsetRule();
        enqueue();
      }
      else if (ideck::MidiHold::Of(msg).mKind == ideck::MidiHold::kAllKeysUp)
      {
        allNotesOff(mMidiThru);
      }
      break;
    }
    case IMidiMsg::kProgramChange:
      // The program left keeps its edits; the new one sounds from this block on, its skips
      // and bank switches included (OnPresetSwitched).
      if (!mIgnoreProgramChange) SwitchPreset(msg.mData1);
      break;
    case IMidiMsg::kChannelAftertouch:
    case IMidiMsg::kPitchWheel:
      applyOffsetRule();
      enqueue();
      break;
    default:  // polyphonic pressure, data bytes and system messages
      break;
  }
}

void Quavermill::handleMidiEvents(int frames)
{
  bool noteOnSeen = false;
  bool noteOffSeen = false;
  bool lastWasNoteOff = false;  // the piece's last note message released a key
  int noteOnVelocity = 0;  // velocity of the piece's last note-on

  while (mMidiQueue.ToDo() > 0)
  {
    const IMidiMsg msg = mMidiQueue.Peek();
    const IMidiMsg::EStatusMsg kind = msg.StatusMsg();

    // While recording, every note-on is recorded at once, whatever its offset, and goes
    // nowhere else.
    if (mRecording && kind == IMidiMsg::kNoteOn)
    {
      seqRecordStep(msg.mData1, msg.mData2);
      mMidiQueue.Remove();
      continue;
    }
    if (msg.mOffset >= frames) break;

    switch (kind)
    {
      case IMidiMsg::kNoteOn:
        mTransposeKey = msg.mData1;
        addPressedKey(msg.mData1, msg.mData2);
        noteOnSeen = true;
        lastWasNoteOff = false;
        noteOnVelocity = msg.mData2;
        break;
      case IMidiMsg::kNoteOff:
        removePressedKey(msg.mData1);
        noteOffSeen = true;
        lastWasNoteOff = true;
        break;
      case IMidiMsg::kControlChange: applyLearnedController(msg.mData1, msg.mData2 / 127.0); break;
      default:  // channel pressure and pitch bend
        break;
    }
    mMidiQueue.Remove();
  }

  // A key pressed and released within the same piece both starts and ends: the release
  // is not lost behind the press.
  const bool releaseAfterPress = noteOffSeen && (!noteOnSeen || lastWasNoteOff);
  if (noteOnSeen)
  {
    // The start's all-notes-off lets go of every held key, those that started the run
    // too: Note->Stop then stops at the next key released.
    if (!mPlaying && mNotePlay)
      seqStart();
    else if (canPlayNoteDirectly())
      playSynthNote(mTransposeKey, noteOnVelocity);
  }
  if (releaseAfterPress)
  {
    const bool keysHeld = getHeldKeys().Size() > 0;
    if (mPlaying && mNoteStop && !keysHeld)
      seqStop();
    else if (!keysHeld && canPlayNoteDirectly())
      stopSynthNote();
  }

  mMidiQueue.Flush(frames);
}

void Quavermill::applyLearnedController(int controller, double v)
{
  const int target = getControllerTarget(controller);
  if (target >= 0 && target <= kLastParam)
  {
    // The controller value is taken as the parameter's normalised value.
    if (v != getParameter(target)->Value())
    {
      SendParameterValueFromUI(target, v);
      updateControl(target, v);
    }
  }
  else if (target <= kTargetBank1 && target >= kTargetBank16)
  {
    if (v >= 0.5) setBank(kTargetBank1 - target);
  }
  else if (target >= kTargetRunMode0 && target <= kTargetRunMode4)
  {
    if (v >= 0.5)
    {
      GetParam(kMode)->Set(target - kTargetRunMode0);
      OnParamChange(kMode);
    }
    else
    {
      updateRunMode();
    }
  }
  else if (target == kTargetPlay)
  {
    if (v >= 0.5)
      seqStart();
    else
      seqStop();
  }
  else if (target == kTargetReset)
  {
    if (v >= 0.5) seqReset();
  }
  else if (target == kTargetRecord)
  {
    if (v >= 0.5)
      seqStartRecord();
    else
      seqStopRecord();
  }
}
