// Devices that the settings choose and that a restart of the stream found missing: the host
// keeps the choice (StartAudio, SelectMIDIDevice), and here, on JACK, connects each once its
// client is back. Called by the stream's watch on the main thread (IDeckAPP_main.cpp).
#include <algorithm>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "KIT/KIT_ThreadRole.h"

namespace ideck {

IDeckAPPHost::Returned IDeckAPPHost::ConnectReturnedDevices()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "devices are connected on the main thread");
  if (!AwaitsChosenDevices() || !mAudioOnJack || !mJack || !mJack->IsConnected()) return Returned::kNothing;
  // The server's lists are read only when a port or client came or went since the last look.
  const uint64_t seen = mJack->Registrations();
  if (seen == mAwaitSeen) return Returned::kNothing;
  mAwaitSeen = seen;

  Returned result = Returned::kNothing;
  bool midiListed = false;
  for (ERoute direction : {kInput, kOutput})
  {
    if (!mAwaitMidi[direction]) continue;
    const KIT_String name(direction == kInput ? mState.mMidiInDev : mState.mMidiOutDev);
    if (GetMIDIPortNumber(direction, name.Get()) < 2) continue;
    midiListed = true;
    // A port listed that does not open is looked for again at the next change.
    if (!SelectMIDIDevice(direction, name.Get()))
    {
      mAwaitMidi[direction] = true;
      continue;
    }
    result = Returned::kMidiConnected;
  }
  if (midiListed)
  {
    // Preferences lists the ports as they are now.
    mMidiInputDevNames.Clear();
    mMidiOutputDevNames.Clear();
    ProbeMidiIO();
  }

  if (!mAwaitAudio) return result;
  ProbeAudioIO();
  const auto listed = [](const std::vector<uint32_t>& devices, int device) {
    return device >= 0 && std::find(devices.begin(), devices.end(), (uint32_t)device) != devices.end();
  };
  const bool needInput = mPlug && mPlug->NChannels(kInput) > 0;
  if (!listed(mOutputDevIndices, GetAudioDeviceIdx(mState.mAudioOutDev.Get())) ||
      (needInput && !listed(mInputDevIndices, GetAudioDeviceIdx(mState.mAudioInDev.Get()))))
    return result;
  if (StartAudio() == AudioStart::kRunning) return Returned::kStreamRestarted;
  // The stream that played was closed: the watch sees it lost, and the host tries again.
  mStreamStarted = true;
  return Returned::kStreamFailed;
}

}  // namespace ideck
