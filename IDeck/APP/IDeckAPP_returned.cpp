// Devices that the settings choose and that a restart of the stream found missing: the host
// keeps the choice (StartAudio, SelectMIDIDevice) until the user chooses another, and here,
// on JACK, connects each once its client is back. Called by the stream's watch on the main
// thread (IDeckAPP_main.cpp) and by the Preferences dialog (IDeckAPP_prefs.cpp), which shows
// what is awaited as the choice.
#include <algorithm>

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

bool IDeckAPPHost::AwaitsChosenDevices() const
{
  const bool needInput = mPlug && mPlug->NChannels(kInput) > 0;
  return !mAwaited.audio[kOutput].empty() || (needInput && !mAwaited.audio[kInput].empty()) ||
         !mAwaited.midi[kInput].empty() || !mAwaited.midi[kOutput].empty();
}

void IDeckAPPHost::SetAwaitedDevices(const AwaitedDevices& awaited)
{
  mAwaited = awaited;
  mAwaitSeen = UINT64_MAX;  // the next look comes at once
}

void IDeckAPPHost::RelistWhileAwaiting()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "devices are listed on the main thread");
  if (!mAwaited.audio[kInput].empty() || !mAwaited.audio[kOutput].empty()) ProbeAudioIO();
  if (mAwaited.midi[kInput].empty() && mAwaited.midi[kOutput].empty()) return;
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
    if (mAwaited.audio[direction] == name.Get() && !Listed(devices, GetAudioDeviceIdx(name.Get()))) name = playing;
  };
  inPlace(kInput, wanted.mAudioInDev, mActiveState.mAudioInDev);
  inPlace(kOutput, wanted.mAudioOutDev, mActiveState.mAudioOutDev);
  return wanted == mActiveState;
}

IDeckAPPHost::Returned IDeckAPPHost::ConnectReturnedMidi()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "MIDI ports are opened on the main thread");
  Returned result = Returned::kNothing;
  bool listed = false;
  for (ERoute direction : {kInput, kOutput})
  {
    // A copy: selecting sets what is awaited.
    const std::string name = mAwaited.midi[direction];
    if (name.empty() || GetMIDIPortNumber(direction, name.c_str()) < 2) continue;
    listed = true;
    // A port listed that does not open is looked for again at the next change.
    if (!SelectMIDIDevice(direction, name.c_str()))
    {
      mAwaited.midi[direction] = name;
      continue;
    }
    result = Returned::kMidiConnected;
  }
  if (listed)
  {
    // Preferences lists the ports as they are now.
    mMidiInputDevNames.Clear();
    mMidiOutputDevNames.Clear();
    ProbeMidiIO();
  }
  return result;
}

IDeckAPPHost::Returned IDeckAPPHost::ConnectReturnedDevices()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "devices are connected on the main thread");
  if (!AwaitsChosenDevices() || !mAudioOnJack || !mJack || !mJack->IsConnected()) return Returned::kNothing;
  // The server's lists are read only when a port or client came or went since the last look.
  const uint64_t seen = mJack->Registrations();
  if (seen == mAwaitSeen) return Returned::kNothing;
  mAwaitSeen = seen;

  const Returned result = ConnectReturnedMidi();
  const bool needInput = mPlug && mPlug->NChannels(kInput) > 0;
  const bool awaitOutput = !mAwaited.audio[kOutput].empty();
  const bool awaitInput = needInput && !mAwaited.audio[kInput].empty();
  if (!awaitOutput && !awaitInput) return result;
  ProbeAudioIO();
  if (!Listed(mOutputDevIndices, GetAudioDeviceIdx(mState.mAudioOutDev.Get())) ||
      (needInput && !Listed(mInputDevIndices, GetAudioDeviceIdx(mState.mAudioInDev.Get()))))
    return result;
  if (StartAudio() == AudioStart::kRunning) return Returned::kStreamRestarted;
  // The stream that played was closed: the watch sees it lost, and the host tries again.
  mStreamStarted = true;
  return Returned::kStreamFailed;
}

}  // namespace ideck
