// MIDI input: what arrives from the host before each block (ProcessMidiMsg) and the queued
// messages handled piece by piece within the block (handleMidiEvents); the voice played
// directly by keys, and the all-notes-off that every transport change sends.
#include <cmath>

#include "sources/quavermill.h"

using ideck::IMidiMsg;

namespace {

// Learned targets beyond the parameters: the editor's bank, transport and run-mode buttons.
constexpr int kTargetBank1 = -2100;
constexpr int kTargetBank16 = -2115;
constexpr int kTargetPlay = 2180;
constexpr int kTargetReset = 2181;
constexpr int kTargetRecord = 2182;
constexpr int kTargetRunMode0 = 2183;
constexpr int kTargetRunMode4 = 2187;

constexpr int kCCSustain = 64;
constexpr int kCCAllSoundOff = 120;
constexpr int kCCAllNotesOff = 123;

}  // namespace

bool Quavermill::canPlayNoteDirectly() const
{
  return !mNotePlay && !mNoteStop && !mPlaying && !mRecording;
}

void Quavermill::sendMidi(const IMidiMsg& msg)
{
  // A message the port cannot take is simply not sent.
  SendMidiMsg(msg);
}

void Quavermill::playSynthNote(int note, int velocity)
{
  mVoice.setNoteOn(note, velocity / 127.0);
}

void Quavermill::stopSynthNote()
{
  mVoice.setNoteOff();
}

void Quavermill::allNotesOff(bool sendControllerMessage)
{
  const int channel = mMidiChannel;
  if (sendControllerMessage) sendMidi(IMidiMsg::ControlChange(kCCAllNotesOff, 0, channel));
  clearKeyBuffer();
  for (int note = 0; note < 128; ++note)
  {
    sendMidi(IMidiMsg::NoteOff(note, 0, channel));
    mVoice.setNoteOff();
  }
  mCurrentSlot.startOffset = -1;
  mCurrentSlot.samplesLeft = -1;
  mNextSlot.startOffset = -1;
  mNextSlot.samplesLeft = -1;
}

void Quavermill::ProcessMidiMsg(const IMidiMsg& msg)
{
  if (mMidiThru && canPlayNoteDirectly()) sendMidi(msg);

  // Controllers, pressure and pitch bend that lie beyond the first control tick are
  // handled half a tick later, behind the notes of their tick.
  IMidiMsg queued = msg;
  const auto applyOffsetRule = [&] {
    if (queued.mOffset > mTickLength) queued.mOffset += mTickLength / 2;
  };

  switch (msg.StatusMsg())
  {
    case IMidiMsg::kNoteOff: mMidiQueue.Add(queued); break;
    case IMidiMsg::kNoteOn:
      if (msg.mData2 == 0) queued.mStatus = (uint8_t)(0x80 | msg.Channel());
      mMidiQueue.Add(queued);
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
        mMidiQueue.Add(queued);
      }
      else if (c == kCCAllSoundOff || c == kCCAllNotesOff)
      {
        allNotesOff(mMidiThru);
      }
      break;
    }
    case IMidiMsg::kProgramChange:
      if (!mIgnoreProgramChange) RestorePreset(msg.mData1);
      break;
    case IMidiMsg::kChannelAftertouch:
    case IMidiMsg::kPitchWheel:
      applyOffsetRule();
      mMidiQueue.Add(queued);
      break;
    default:  // polyphonic pressure, data bytes and system messages
      break;
  }
}

void Quavermill::handleMidiEvents(int frames)
{
  bool noteOnSeen = false;
  bool noteOffSeen = false;
  int lastVelocity = 0;

  while (mMidiQueue.ToDo() > 0)
  {
    const IMidiMsg msg = mMidiQueue.Peek();
    // While recording, every note-on is recorded at once, whatever its offset; the
    // sequencer's step recording (seqRecordStep) takes it here.
    if (msg.mOffset >= frames) break;

    switch (msg.StatusMsg())
    {
      case IMidiMsg::kNoteOn:
        mTransposeKey = msg.mData1;
        addPressedKey(msg.mData1, msg.mData2);
        noteOnSeen = true;
        lastVelocity = msg.mData2;
        break;
      case IMidiMsg::kNoteOff:
        removePressedKey(msg.mData1);
        noteOffSeen = true;
        lastVelocity = msg.mData2;
        break;
      case IMidiMsg::kControlChange:
      {
        const double v = msg.mData2 / 127.0;
        const int target = getControllerTarget(msg.mData1);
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
        else if (target == kTargetPlay || target == kTargetReset || target == kTargetRecord)
        {
          // The transport buttons: seqStart / seqStop, seqReset, seqStartRecord /
          // seqStopRecord of the sequencer.
        }
        break;
      }
      default:  // channel pressure and pitch bend
        break;
    }
    mMidiQueue.Remove();
  }

  const bool keysHeld = mHeldKeys.Size() > 0;
  if (noteOnSeen)
  {
    if (!mPlaying && mNotePlay)
    {
      // Note->Play starts the sequencer (seqStart).
    }
    else if (canPlayNoteDirectly())
    {
      playSynthNote(mTransposeKey, lastVelocity);
    }
  }
  else if (noteOffSeen)
  {
    if (mPlaying && mNoteStop && !keysHeld)
    {
      // Note->Stop stops the sequencer (seqStop) once no key is held.
    }
    else if (!keysHeld && canPlayNoteDirectly())
    {
      stopSynthNote();
    }
  }

  mMidiQueue.Flush(frames);
}
