// The chosen devices and what is connected: a device the settings choose is connected when
// it is there and awaited when it is not, and nothing else is touched. Whether a choice is
// awaited is read from the devices listed now, never kept apart. The stream's watch
// (IDeckAPP_main.cpp) runs ReconcileDevices on every change of the JACK server's graph,
// while Preferences is open too; Preferences (IDeckAPP_prefs.cpp) shows an awaited choice
// as the choice, marked as not connected, and reconciles after the user's choices change.
#include <algorithm>
#include <cstring>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "KIT/KIT_ThreadRole.h"

namespace ideck {

namespace {

bool Listed(const std::vector<uint32_t>& devices, int device)
{
  return device >= 0 && std::find(devices.begin(), devices.end(), (uint32_t)device) != devices.end();
}

}  // namespace

bool IDeckAPPHost::AudioChoiceMissing(ERoute direction) const
{
  if (direction == kInput && !(mPlug && mPlug->NChannels(kInput) > 0)) return false;
  const std::vector<uint32_t>& devices = direction == kInput ? mInputDevIndices : mOutputDevIndices;
  const KIT_String& name = direction == kInput ? mApplied.mAudioInDev : mApplied.mAudioOutDev;
  return !Listed(devices, GetAudioDeviceIdx(name.Get()));
}

bool IDeckAPPHost::MidiChoiceMissing(ERoute direction) const
{
  const KIT_String& name = direction == kInput ? mState.mMidiInDev : mState.mMidiOutDev;
  return (direction == kInput ? GetMidiIn() : GetMidiOut()) && MidiPortsKnown(direction) &&
         GetMIDIPortNumber(direction, name.Get()) < 0;
}

bool IDeckAPPHost::AwaitsChosenDevices() const
{
  // A chosen audio device that is back but not played yet is still awaited.
  const auto audioAwaited = [&](ERoute direction) {
    if (AudioChoiceMissing(direction)) return true;
    if (direction == kInput && !(mPlug && mPlug->NChannels(kInput) > 0)) return false;
    const KIT_String& chosen = direction == kInput ? mApplied.mAudioInDev : mApplied.mAudioOutDev;
    const KIT_String& plays = direction == kInput ? mActiveState.mAudioInDev : mActiveState.mAudioOutDev;
    return IsAudioRunning() && strcmp(chosen.Get(), plays.Get()) != 0;
  };
  return audioAwaited(kInput) || audioAwaited(kOutput) || MidiChoiceMissing(kInput) || MidiChoiceMissing(kOutput);
}

void IDeckAPPHost::RelistDevices()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "devices are listed on the main thread");
  ProbeAudioIO();
  mMidiInputDevNames.Clear();
  mMidiOutputDevNames.Clear();
  ProbeMidiIO();
}

bool IDeckAPPHost::StreamPlaysTheChoices() const
{
  if (!IsAudioRunning()) return false;
  AppState wanted = mState;
  const auto inPlace = [&](ERoute direction, KIT_String& name, const KIT_String& playing) {
    const std::vector<uint32_t>& devices = direction == kInput ? mInputDevIndices : mOutputDevIndices;
    if (!Listed(devices, GetAudioDeviceIdx(name.Get()))) name = playing;
  };
  inPlace(kInput, wanted.mAudioInDev, mActiveState.mAudioInDev);
  inPlace(kOutput, wanted.mAudioOutDev, mActiveState.mAudioOutDev);
  return wanted == mActiveState;
}

void IDeckAPPHost::ReconcileMidi()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "MIDI ports are opened on the main thread");
  for (ERoute direction : {kInput, kOutput})
  {
    RtMidi* midi = direction == kInput ? GetMidiIn() : GetMidiOut();
    if (!midi || !MidiPortsKnown(direction)) continue;
    // A copy: selecting may change the settings' name while it is in use.
    const KIT_String chosen(direction == kInput ? mState.mMidiInDev : mState.mMidiOutDev);
    const int port = GetMIDIPortNumber(direction, chosen.Get());
    const bool setAlready = mMidiPortName[direction] == chosen.Get();
    if (port < 0 && setAlready)
    {
      if (!mMidiPortAway[direction]) MidiPortWentAway(direction);
      continue;
    }
    if (!setAlready || mMidiPortAway[direction] || (port >= 2 && !midi->isPortOpen()))
      SelectMIDIDevice(direction, chosen.Get());
  }
}

IDeckAPPHost::Reconciled IDeckAPPHost::ReconcileDevices(bool force)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "devices are connected on the main thread");
  JackClient* jack = mJack.get();
  // A server that has not answered the last request is looked at once it has.
  if (!mAudioOnJack || !jack || !jack->IsConnected() || jack->IsBusy()) return Reconciled::kNothing;
  // The server's lists are read only when a port or client came or went since the last look.
  const uint64_t seen = jack->Registrations();
  if (seen == mGraphSeen && !force) return Reconciled::kNothing;
  mGraphSeen = seen;

  RelistDevices();
  ReconcileMidi();
  if (!IsAudioRunning()) return Reconciled::kLooked;
  const bool chosenThere = !AudioChoiceMissing(kInput) && !AudioChoiceMissing(kOutput);
  const bool needInput = mPlug && mPlug->NChannels(kInput) > 0;
  const bool playsChosen = !strcmp(mActiveState.mAudioOutDev.Get(), mApplied.mAudioOutDev.Get()) &&
                           (!needInput || !strcmp(mActiveState.mAudioInDev.Get(), mApplied.mAudioInDev.Get()));
  if (chosenThere && !playsChosen)
  {
    if (StartAudio() == AudioStart::kRunning) return Reconciled::kStreamRestarted;
    // The stream that played was closed: the watch sees it lost, and the host tries again.
    mStreamStarted = true;
    return Reconciled::kStreamFailed;
  }
  ReconcileStreamPorts();
  // Peers that went and came back under their names are connected again.
  jack->Reconnect(0);
  return Reconciled::kLooked;
}

}  // namespace ideck
