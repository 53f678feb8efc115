// The host's audio side: choosing the driver, probing the devices, opening the stream, the
// stream callback that runs the plug-in in 64-frame sub-blocks with a faded first and last
// buffer, and closing the stream.
//
// Sections: driver and devices · stream.
#include "IDeck/APP/IDeckAPP_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include <RtAudio.h>
#include <RtMidi.h>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_diag.h"
#include "IDeck/APP/IDeckAPP_guard.h"
#include "IDeck/APP/IDeckAPP_soundnotice.h"
#include "KIT/KIT_Clock.h"
#include "KIT/KIT_ThreadRole.h"
#include "KIT/sash/sash-msgbox.h"
#include "KIT/sash/sash.h"
#include "platform/Application.h"

extern HWND gHWND;

namespace ideck {

namespace {

// The step of CloseAudio's watch on a stalled server while it waits for the faded last
// buffer, and the least time it waits.
constexpr int kEndingPollMs = 10;
constexpr int kMinEndingWaitMs = 200;
// How long the JACK client's connection is waited for when a driver is chosen, and how
// long a JACK server may run no cycle before the faded last buffer is given up.
constexpr int kJackConnectWaitMs = 500;
constexpr int kJackStallMs = 100;

// A driver object for one API; null when the library cannot make one.
std::unique_ptr<RtAudio> MakeDriver(RtAudio::Api api)
{
  const QuietStandardError quiet;
  std::unique_ptr<RtAudio> dac;
  Guarded<RtAudioError>([&] { dac = std::make_unique<RtAudio>(api); });
  // Asked for an API the library was built without, it silently picks another one.
  if (dac && dac->getCurrentApi() != api) dac.reset();
  if (dac) dac->showWarnings(AudioDetailShown());
  return dac;
}

unsigned DeviceCount(RtAudio* dac)
{
  const QuietStandardError quiet;
  return Guarded<RtAudioError>([&] { return dac->getDeviceCount(); }, 0u);
}

}  // namespace

// Automatic takes PulseAudio when its server answers (lists a device), else ALSA.
std::unique_ptr<RtAudio> IDeckAPPHost::MakeLibraryDriver(int type, int& count)
{
  count = -1;
  if (type == IDeckAPPHost::kDriverALSA) return MakeDriver(RtAudio::LINUX_ALSA);
  std::unique_ptr<RtAudio> dac = MakeDriver(RtAudio::LINUX_PULSE);
  if (type == IDeckAPPHost::kDriverPulseAudio) return dac;
  const unsigned n = dac ? DeviceCount(dac.get()) : 0;
  if (n > 0)
  {
    count = (int)n;
    return dac;
  }
  return MakeDriver(RtAudio::LINUX_ALSA);
}

void ApplyFades(double* buffer, int channels, int frames, bool fadeOut)
{
  if (!buffer || channels <= 0 || frames <= 0) return;
  const double n = (double)frames;
  for (int c = 0; c < channels; ++c)
  {
    double* ch = buffer + (size_t)frames * (size_t)c;
    for (int i = 0; i < frames; ++i) ch[i] *= fadeOut ? (double)(frames - 1 - i) / n : (double)i / n;
  }
}

void IDeckAPPHost::ShowErrorMessage(const char* text)
{
  if (gHWND)
  {
    MessageBox(gHWND, text, "Error", MB_OK);
    return;
  }
  // Without the main window (no display, or not made yet) the text goes to the terminal,
  // once: a stream tried again and again reports the same thing each time.
  if (mLastErrorPrinted == text)
  {
    AudioDetail("Error: %s", text);
    return;
  }
  mLastErrorPrinted = text;
  platform::Application::PrintMessage(text, "Error");
  // With a display the main window shows it as well, once it is there.
  if (platform::Application::IsHeadless()) return;
  mPendingError = text;
  mPendingErrorIsSound = false;
}

void IDeckAPPHost::ShowPendingErrorMessage()
{
  if (mPendingError.empty() || !gHWND) return;
  const std::string text = std::exchange(mPendingError, {});
  // No sound at start: a message that closes once the sound runs.
  if (std::exchange(mPendingErrorIsSound, false))
    SaySound(text);
  else
    MessageBox(gHWND, text.c_str(), "Error", MB_OK);
}

// --- Driver and devices ---

bool IDeckAPPHost::ChangeAudioDriver(int type)
{
  CloseAudio();
  mDAC.reset();
  const bool wasOnJack = std::exchange(mAudioOnJack, false);
  mKnownDeviceCount = -1;
  const bool automatic = type < kDriverJACK || type >= kNumAudioDrivers;
  if (type == kDriverJACK || automatic)
  {
    // Automatic takes JACK when its server answers with a device, or has not answered yet
    // (a stalled server is waited for rather than passed over).
    JackClient* jack = EnsureJack(kJackConnectWaitMs);
    const bool pending = !jack->IsConnected() && !jack->IsDead();
    if (type == kDriverJACK || pending || jack->HasDevices())
    {
      mAudioOnJack = true;
      return true;
    }
  }
  if (wasOnJack) DropJackAudioPorts();
  ReleaseJackIfUnused();
  mDAC = MakeLibraryDriver(type, mKnownDeviceCount);
  return mDAC != nullptr;
}

const char* IDeckAPPHost::GetAudioApiName() const
{
  if (mAudioOnJack) return "JACK";
  if (!mDAC) return "";
  static std::string sNames[RtAudio::NUM_APIS];
  const RtAudio::Api api = mDAC->getCurrentApi();
  if (api < 0 || api >= RtAudio::NUM_APIS) return "";
  if (sNames[api].empty()) sNames[api] = RtAudio::getApiDisplayName(api);
  return sNames[api].c_str();
}

void IDeckAPPHost::ProbeAudioIO()
{
  // On JACK the audio library is not loaded: the version it was built against is named.
  AudioDetail("RtAudio version %s, %s", mDAC ? RtAudio::getVersion().c_str() : RTAUDIO_VERSION, GetAudioApiName());
  const int known = mKnownDeviceCount;
  mKnownDeviceCount = -1;
  std::vector<RtAudio::DeviceInfo> jackDevices;
  if (mAudioOnJack && mJack) jackDevices = mJack->ListDevices();

  mInputDevIndices.clear();
  mOutputDevIndices.clear();
  mAudioIDDevNames.Clear();
  mDeviceSampleRates.clear();
  mDevicePreferredRates.clear();
  mDeviceInfos.clear();
  if (!mDAC && !mAudioOnJack) return;

  // Each count opens and closes a client of the sound server: one taken just before is used.
  const unsigned n = mAudioOnJack ? (unsigned)jackDevices.size()
                     : known >= 0 ? (unsigned)known
                                  : DeviceCount(mDAC.get());
  for (unsigned i = 0; i < n; ++i)
  {
    RtAudio::DeviceInfo info;
    info.probed = false;
    if (mAudioOnJack)
      info = jackDevices[i];
    else if (const QuietStandardError quiet; !Guarded<RtAudioError>([&] { info = mDAC->getDeviceInfo(i); }))
      info.probed = false;

    // "Maker: Device" is listed as "Device" (the last separator counts).
    std::string name = info.name;
    const size_t sep = name.rfind(": ");
    if (sep != std::string::npos && name.size() >= 2) name = name.substr(sep + 2);
    mAudioIDDevNames.AddCopy(name.c_str());
    mDeviceSampleRates.push_back(info.probed ? info.sampleRates : std::vector<unsigned int>());
    mDevicePreferredRates.push_back(info.probed ? info.preferredSampleRate : 0);
    mDeviceInfos.push_back(info);

    if (!info.probed || name == "Generic Low Latency ASIO Driver")
    {
      AudioDetail("%s: Probe Status = Unsuccessful", name.c_str());
      continue;
    }
    if (info.inputChannels > 0) mInputDevIndices.push_back(i);
    if (info.outputChannels > 0) mOutputDevIndices.push_back(i);
    if (info.isDefaultInput) mDefaultInputDevice = (int)i;
    if (info.isDefaultOutput) mDefaultOutputDevice = (int)i;
    AudioDetail("%u: %s (%u in, %u out)", i, name.c_str(), info.inputChannels, info.outputChannels);
  }
  fflush(stdout);
}

const std::vector<unsigned int>& IDeckAPPHost::GetDeviceSampleRates(int device) const
{
  static const std::vector<unsigned int> sNone;
  return device >= 0 && device < (int)mDeviceSampleRates.size() ? mDeviceSampleRates[(size_t)device] : sNone;
}

const RtAudio::DeviceInfo* IDeckAPPHost::GetProbedDeviceInfo(int device) const
{
  return device >= 0 && device < (int)mDeviceInfos.size() ? &mDeviceInfos[(size_t)device] : nullptr;
}

KIT_String IDeckAPPHost::GetAudioDeviceName(int device) const
{
  const KIT_String* s = mAudioIDDevNames.Get(device);
  return s ? KIT_String(*s) : KIT_String("");
}

int IDeckAPPHost::GetAudioDeviceIdx(const char* name) const
{
  if (!name) return -1;
  for (int i = 0; i < mAudioIDDevNames.GetSize(); ++i)
    if (!strcmp(mAudioIDDevNames.Get(i)->Get(), name)) return i;
  return -1;
}

// --- Stream ---

SoundSystem IDeckAPPHost::GetSoundSystem() const
{
  if (mAudioOnJack) return SoundSystem::kJack;
  if (!mDAC) return SoundSystem::kNone;
  return mDAC->getCurrentApi() == RtAudio::LINUX_PULSE ? SoundSystem::kPulseAudio : SoundSystem::kAlsa;
}

SoundSystem IDeckAPPHost::ChosenSoundSystem() const
{
  switch (mState.mAudioDriverType)
  {
    case kDriverJACK: return SoundSystem::kJack;
    case kDriverPulseAudio: return SoundSystem::kPulseAudio;
    case kDriverALSA: return SoundSystem::kAlsa;
    default: return GetSoundSystem();
  }
}

NoSoundFacts IDeckAPPHost::GetNoSoundFacts() const
{
  NoSoundFacts f;
  f.driverType = mState.mAudioDriverType;
  f.inUse = GetSoundSystem();
  f.answered = mAudioOnJack ? mJack && mJack->IsConnected() : mAudioIDDevNames.GetSize() > 0;
  f.outputListed = !mOutputDevIndices.empty();
  return f;
}

unsigned IDeckAPPHost::JackPeriod() const
{
  return mAudioOnJack && mJack && mJack->IsConnected() ? mJack->BufferSize() : 0;
}

unsigned IDeckAPPHost::JackRate() const
{
  return mAudioOnJack && mJack && mJack->IsConnected() ? mJack->SampleRate() : 0;
}

IDeckAPPHost::AudioStart IDeckAPPHost::ApplyAudioChoices()
{
  CopyAudioSettings(mApplied, mState);
  return StartAudio();
}

IDeckAPPHost::AudioStart IDeckAPPHost::StartAudio()
{
  const bool startingUp = std::exchange(mStartingUp, false);
  const auto listedIdx = [&](const KIT_String& name, const std::vector<uint32_t>& listed) {
    // A device the driver lists but could not probe is not usable either.
    const int device = GetAudioDeviceIdx(name.Get());
    return device >= 0 && std::find(listed.begin(), listed.end(), (uint32_t)device) != listed.end() ? device : -1;
  };
  int input = listedIdx(mApplied.mAudioInDev, mInputDevIndices);
  int output = listedIdx(mApplied.mAudioOutDev, mOutputDevIndices);

  // A device that is not there falls back to the default one. At start-up that is stored;
  // later the chosen one stays chosen, awaited, and plays once it is back (ReconcileDevices).
  // The plug-in takes no input here, so a missing input device does not stop the stream.
  const bool needInput = mPlug && mPlug->NChannels(kInput) > 0;
  bool reset = false;
  const auto fallBack = [&](int& device, int defaultDevice, const std::vector<uint32_t>& listed,
                            KIT_String AppState::*name) {
    if (device != -1 || defaultDevice < 0) return;
    device = defaultDevice;
    if (!startingUp || listed.empty()) return;
    mApplied.*name = GetAudioDeviceName(device);
    mState.*name = mApplied.*name;
    reset = true;
  };
  fallBack(input, mDefaultInputDevice, mInputDevIndices, &AppState::mAudioInDev);
  fallBack(output, mDefaultOutputDevice, mOutputDevIndices, &AppState::mAudioOutDev);

  if (reset) UpdateINI();
  if (output < 0 || (needInput && input < 0))
  {
    // A stream started early at start-up has no device to play on.
    if (mJackEarlyStream) CloseAudio();
    if (!mRetrying)
    {
      const std::string text = NoSoundMessage(GetNoSoundFacts());
      ShowErrorMessage(text.c_str());
      mPendingErrorIsSound = mPendingError == text;
    }
    return AudioStart::kNoDevice;
  }
  return InitAudio((unsigned)std::max(input, 0), (unsigned)output, (unsigned)mApplied.mAudioSR,
                   (unsigned)mApplied.mBufferSize)
           ? AudioStart::kRunning
           : AudioStart::kStreamFailed;
}

bool IDeckAPPHost::InitAudio(unsigned int inputDevice, unsigned int outputDevice, unsigned int sampleRate,
                             unsigned int bufferFrames)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "streams are opened on the main thread");
  // The stream started early at start-up on JACK is kept if it fits, and only connected.
  const bool early = mJackEarlyStream && mAudioOnJack;
  if (!early) CloseAudio();
  if ((!mDAC && !mAudioOnJack) || !mPlug) return false;

  const int nIn = mPlug->NChannels(kInput);
  const int nOut = mPlug->NChannels(kOutput);

  // The device's own rate when it does not offer the one asked for (a JACK server runs
  // at its rate alone). The choice is stored, so the settings show what runs.
  const std::vector<unsigned int>& rates = GetDeviceSampleRates((int)outputDevice);
  if (!rates.empty() && std::find(rates.begin(), rates.end(), sampleRate) == rates.end())
  {
    unsigned int rate = mDevicePreferredRates[outputDevice];
    if (std::find(rates.begin(), rates.end(), rate) == rates.end()) rate = rates.back();
    AudioDetail("The device does not offer %u Hz; using %u Hz", sampleRate, rate);
    sampleRate = rate;
    // A rate Preferences is editing stays as edited, and the rate alone is written: the
    // device picks Preferences holds are the user's to keep or cancel.
    const bool edited = mState.mAudioSR != mApplied.mAudioSR;
    mApplied.mAudioSR = (int)rate;
    if (!edited && mState.mAudioSR != (int)rate)
    {
      mState.mAudioSR = (int)rate;
      UpdateINISetting(&AppState::mAudioSR);
    }
  }

  mStreamOutDev = GetAudioDeviceName((int)outputDevice);
  if (mAudioOnJack)
  {
    const bool kept = early && ConnectEarlyJackStream(inputDevice, outputDevice, sampleRate, nIn, nOut);
    if (!kept && !InitJackStream(inputDevice, outputDevice, sampleRate, nIn, nOut)) return false;
    StreamOpened(inputDevice, outputDevice);
    return true;
  }

  PrepareStream((double)sampleRate, bufferFrames, nIn, nOut);

  RtAudio::StreamParameters outParams;
  outParams.deviceId = outputDevice;
  outParams.nChannels = (unsigned)nOut;
  outParams.firstChannel = 0;
  RtAudio::StreamParameters inParams;
  inParams.deviceId = inputDevice;
  inParams.nChannels = (unsigned)nIn;
  inParams.firstChannel = 0;
  RtAudio::StreamOptions options;
  options.flags = RTAUDIO_NONINTERLEAVED;
  options.numberOfBuffers = 0;
  // The JACK client is named after the product.
  options.streamName = mPlug->GetProductName();
  options.priority = 0;

  unsigned int granted = bufferFrames;
  const auto openAndStart = [&] {
    mDAC->openStream(nOut > 0 ? &outParams : nullptr, nIn > 0 ? &inParams : nullptr, RTAUDIO_FLOAT64, sampleRate,
                     &granted, &AudioCallback, this, &options, nullptr);
    // The device may grant another buffer size than the one asked for.
    if (granted != bufferFrames) PrepareStream((double)sampleRate, granted, nIn, nOut);
    mDAC->startStream();
  };
  const bool started = [&] {
    const QuietStandardError quiet;
    return Guarded<RtAudioError>(openAndStart);
  }();
  if (!started)
  {
    mMidiInputLive.store(false, std::memory_order_release);
    Guarded<RtAudioError>([&] {
      if (mDAC->isStreamOpen()) mDAC->closeStream();
    });
    return false;
  }

  StreamOpened(inputDevice, outputDevice);
  return true;
}

void IDeckAPPHost::StreamOpened(unsigned inputDevice, unsigned outputDevice)
{
  // The settings the stream plays, naming the devices that play: one that plays in place of
  // a chosen one that is not there is named, so that the chosen one is started once back.
  mActiveState = mState;
  CopyAudioSettings(mActiveState, mApplied);
  const bool needInput = mPlug && mPlug->NChannels(kInput) > 0;
  if (needInput) mActiveState.mAudioInDev = GetAudioDeviceName((int)inputDevice);
  mActiveState.mAudioOutDev = GetAudioDeviceName((int)outputDevice);
  mStreamStarted = true;
  // A later failure is news again; that no sound could start, said before the window was
  // there, is past. A problem with the settings file still is to be shown there.
  mLastErrorPrinted.clear();
  if (mPendingErrorIsSound) mPendingError.clear();
  mPendingErrorIsSound = false;
}

bool IDeckAPPHost::RestartAudio()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "streams are restarted by the main thread's timer");
  if (IsAudioRunning()) return true;
  mRetrying = true;
  const bool running = RetryAudio();
  mRetrying = false;
  return running;
}

bool IDeckAPPHost::RetryAudio()
{
  ChangeAudioDriver(mApplied.mAudioDriverType);
  // Nothing to play on yet: stay quiet until a server or device answers.
  unsigned count = 0;
  if (mAudioOnJack)
    count = mJack ? (unsigned)mJack->ListDevices().size() : 0;
  else if (mDAC)
    count = mKnownDeviceCount >= 0 ? (unsigned)mKnownDeviceCount : DeviceCount(mDAC.get());
  if (count == 0) return false;
  if (!mAudioOnJack) mKnownDeviceCount = (int)count;
  ProbeAudioIO();

  // MIDI is made anew when it must move to the other backend, or when a port chosen in
  // the settings could not be opened (its server was not there either).
  const auto portMissing = [](RtMidi* midi, const KIT_String& name) {
    return !midi || (strcmp(name.Get(), "off") && !midi->isPortOpen());
  };
  if (mMidiLost || AudioRunsOnJack() != (GetMidiApi() == kMidiApiJACK) || portMissing(GetMidiIn(), mState.mMidiInDev) ||
      portMissing(GetMidiOut(), mState.mMidiOutDev))
  {
    OpenMidiForAudio();
  }
  return StartAudio() == AudioStart::kRunning;
}

bool IDeckAPPHost::CheckAudioLost()
{
  if (!mStreamStarted || IsAudioRunning()) return false;
  // The client of a JACK server that went away is closed while it is gone: once a server of
  // that name runs again, closing it would reach into the new one.
  CloseAudio();
  CloseMidi();
  if (mJack && mJack->IsDead()) mJack.reset();
  mMidiLost = true;
  return true;
}

void IDeckAPPHost::OpenMidiForAudio()
{
  SetMidiApiForAudio(AudioRunsOnJack());
  mMidiInputDevNames.Clear();
  mMidiOutputDevNames.Clear();
  InitMidi();
  ReleaseJackIfUnused();
  mMidiLost = false;
  ProbeMidiIO();
  // Copies: selecting may store "off" into the settings while the name is in use.
  const KIT_String midiIn(mState.mMidiInDev);
  const KIT_String midiOut(mState.mMidiOutDev);
  SelectMIDIDevice(kInput, midiIn.Get());
  SelectMIDIDevice(kOutput, midiOut.Get());
}

void IDeckAPPHost::PrepareStream(double sampleRate, unsigned int bufferFrames, int inputChannels, int outputChannels)
{
  mBufferSize = bufferFrames;
  mSubBlockPos = 0;
  mSamplesElapsed = 0;
  mWaitCount = 0;
  mSampleRate = sampleRate;
  mEnding.store(false, std::memory_order_release);
  mDone.store(false, std::memory_order_release);
  mDoneSignal.Clear();
  mFirstCallbackNs.store(0, std::memory_order_release);
  mStreamInChannels = std::max(inputChannels, 0);
  mStreamOutChannels = std::max(outputChannels, 0);

  if (mPlug)
  {
    mPlug->SetBlockSize(kSubBlockSize);
    mPlug->SetSampleRate(mSampleRate);
    mPlug->OnReset();
    // MIDI that came while no stream ran is not played late: what waits is let go, and
    // from here on input waits for the stream's first sub-block.
    mPlug->DropMidiInput();
  }
  mMidiInputLive.store(true, std::memory_order_release);

  // A sub-block covers 64 frames from its first one, so a buffer that is not a whole
  // number of sub-blocks is served through staging buffers one sub-block long.
  mStaged = bufferFrames % kSubBlockSize != 0;
  mStageIn.assign((size_t)kSubBlockSize * (size_t)mStreamInChannels, 0.0);
  mStageOut.assign((size_t)kSubBlockSize * (size_t)mStreamOutChannels, 0.0);

  while (mInputPtrs.GetSize() < mStreamInChannels) mInputPtrs.Add(nullptr);
  while (mOutputPtrs.GetSize() < mStreamOutChannels) mOutputPtrs.Add(nullptr);
}

bool IDeckAPPHost::IsAudioRunning() const
{
  // On JACK a stream the server has not taken yet counts: it plays once the server answers.
  if (mAudioOnJack) return mJackStreamOn.load(std::memory_order_acquire) && mJack && !mJack->IsDead();
  if (!mDAC) return false;
  return Guarded<RtAudioError>([&] { return mDAC->isStreamOpen() && mDAC->isStreamRunning(); }, false);
}

bool StreamEndSignal::Wait(int ms)
{
  if (!mMade)
  {
    Sleep(ms);
    return false;
  }
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += (long)(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L)
  {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  int rc;
  while ((rc = sem_clockwait(&mSem, CLOCK_MONOTONIC, &until)) != 0 && errno == EINTR)
  {}
  return rc == 0;
}

bool IDeckAPPHost::AwaitFadeOut()
{
  mEnding.store(true, std::memory_order_release);
  // A device that stopped calling back must not hold the application: the wait ends
  // after a few buffers' time at most, and on JACK once the server has run no cycle for a
  // while (it stalled).
  const double bufferMs = mSampleRate > 0.0 ? 1000.0 * (double)mBufferSize / mSampleRate : 0.0;
  const int limitMs = std::max(kMinEndingWaitMs, (int)(4.0 * bufferMs));
  const int stallMs = std::max(kJackStallMs, (int)(2.0 * bufferMs));
  uint64_t cycles = mJack ? mJack->Cycles() : 0;
  int quiet = 0;
  for (int waited = 0; !mDone.load(std::memory_order_acquire) && waited < limitMs; waited += kEndingPollMs)
  {
    if (mDoneSignal.Wait(kEndingPollMs)) break;
    if (!mAudioOnJack || !mJack) continue;
    const uint64_t now = mJack->Cycles();
    quiet = now == cycles ? quiet + kEndingPollMs : 0;
    cycles = now;
    if (quiet >= stallMs) return false;
  }
  return true;
}

void IDeckAPPHost::CloseAudio()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "streams are closed on the main thread");
  mStreamStarted = false;
  mJackEarlyStream = false;
  // From here on MIDI input is dropped, as a disconnected cable drops it, until a stream
  // is prepared again.
  mMidiInputLive.store(false, std::memory_order_release);
  if (mAudioOnJack)
  {
    if (!mJackStreamOn.load(std::memory_order_acquire)) return;
    if (mJack && mJack->IsConnected() && !mJack->IsBusy()) AwaitFadeOut();
    mJackStreamOn.store(false);
    // A cycle that took the stream before it was switched off ends before the stream
    // state may change. The ports stay for the next stream on JACK: JACK's notification
    // thread walks the client's port list unguarded, so a port removed at every restart
    // could crash the process. They go when audio leaves JACK, or with the client.
    if (mJack) mJack->AwaitCycleEnd();
    return;
  }
  if (!mDAC) return;
  Guarded<RtAudioError>([&] {
    if (!mDAC->isStreamOpen()) return;
    if (mDAC->isStreamRunning())
    {
      AwaitFadeOut();
      Guarded<RtAudioError>([&] { mDAC->abortStream(); });
    }
    mDAC->closeStream();
  });
}

int IDeckAPPHost::AudioCallback(void* outputBuffer, void* inputBuffer, unsigned int frames, double streamTime,
                                unsigned int status, void* userData)
{
  (void)streamTime;
  (void)status;
  const kit::ScopedThreadRole role(kit::ThreadRole::kAudio);
  IDeckAPPHost* host = (IDeckAPPHost*)userData;
  if (host) host->ProcessAudio((double*)outputBuffer, (double*)inputBuffer, frames);
  return 0;
}

void IDeckAPPHost::ProcessAudio(double* output, double* input, unsigned int frames)
{
  const int nIn = input ? mStreamInChannels : 0;
  const int nOut = output ? mStreamOutChannels : 0;
  const size_t n = frames;
  if (mWaitCount == 0 && mFirstCallbackNs.load(std::memory_order_relaxed) == 0)
    mFirstCallbackNs.store(kit::MonotonicNs(), std::memory_order_release);

  if (mDone.load(std::memory_order_acquire))
  {
    if (nOut > 0) memset(output, 0, sizeof(double) * n * (size_t)nOut);
    mWaitCount = 1;
    return;
  }

  const bool ending = mEnding.load(std::memory_order_acquire);
  const bool fade = mWaitCount == 0 || ending;
  if (fade && nIn > 0) ApplyFades(input, nIn, (int)frames, ending);

  IDeckAPP* plug = mPlug.get();
  double** ins = nIn > 0 ? mInputPtrs.GetList() : nullptr;
  double** outs = nOut > 0 ? mOutputPtrs.GetList() : nullptr;

  if (plug && !mStaged && mSubBlockPos == 0 && frames % kSubBlockSize == 0)
  {
    // Whole sub-blocks: the plug-in works in place on the device buffers.
    for (size_t i = 0; i < n; i += kSubBlockSize)
    {
      for (int c = 0; c < nIn; ++c) ins[c] = input + n * (size_t)c + i;
      for (int c = 0; c < nOut; ++c) outs[c] = output + n * (size_t)c + i;
      if (mJackCycle)
      {
        // JACK's input of this sub-block's frames comes with its offset in it, and the
        // output is written at the sub-block's frame plus each message's offset.
        mSubBlockFrame = (uint32_t)i;
        DeliverJackInput((uint32_t)i, (uint32_t)(i + kSubBlockSize));
      }
      plug->AppProcess(ins, outs, kSubBlockSize);
      mSamplesElapsed += kSubBlockSize;
    }
  }
  else if (plug)
  {
    // Frame by frame through the staging buffers: the device gets each sub-block's output
    // one sub-block later, and no sub-block reaches past the device buffer.
    for (int c = 0; c < nIn; ++c) ins[c] = mStageIn.data() + (size_t)kSubBlockSize * (size_t)c;
    for (int c = 0; c < nOut; ++c) outs[c] = mStageOut.data() + (size_t)kSubBlockSize * (size_t)c;
    for (size_t i = 0; i < n; ++i)
    {
      const size_t pos = mSubBlockPos % kSubBlockSize;
      for (int c = 0; c < nOut; ++c) output[n * (size_t)c + i] = mStageOut[(size_t)kSubBlockSize * (size_t)c + pos];
      for (int c = 0; c < nIn; ++c) mStageIn[(size_t)kSubBlockSize * (size_t)c + pos] = input[n * (size_t)c + i];
      mSubBlockPos = (uint32_t)(pos + 1);
      if (mSubBlockPos == kSubBlockSize)
      {
        mSubBlockPos = 0;
        if (mJackCycle)
        {
          mSubBlockFrame = (uint32_t)i;
          // Input up to this frame, at the sub-block's start; later input waits for the next.
          DeliverJackInput((uint32_t)i, (uint32_t)i + 1);
        }
        plug->AppProcess(ins, outs, kSubBlockSize);
        mSamplesElapsed += kSubBlockSize;
      }
    }
  }
  else if (nOut > 0)
  {
    memset(output, 0, sizeof(double) * n * (size_t)nOut);
  }

  if (fade && nOut > 0) ApplyFades(output, nOut, (int)frames, ending);

  // Done only after a buffer that was faded out: an ending asked for while this buffer
  // was being processed gets its faded buffer next time.
  if (ending && !mDone.exchange(true, std::memory_order_acq_rel)) mDoneSignal.Post();
  mWaitCount = 1;
}

}  // namespace ideck
