// The host on JACK: its one JACK client made and let go, the stream opened on it and kept
// connected to every port of its devices, and the cycle that reads the MIDI input, plays the
// plug-in in sub-blocks and writes the MIDI output at the frames the plug-in gives its
// messages.
#include <algorithm>
#include <cstring>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/APP/IDeckAPP_midiin.h"
#include "KIT/KIT_ThreadRole.h"

namespace ideck {

namespace {

// The longest period the cycle plays; longer ones are silent.
constexpr uint32_t kJackMaxFrames = 8192;
// The longest the main thread waits for the server to take a stream's ports, or to take
// them away.
constexpr int kJackStreamWaitMs = 500;
constexpr int kJackCloseWaitMs = 200;

}  // namespace

JackClient* IDeckAPPHost::EnsureJack(int waitMs)
{
  if (mJack && mJack->IsDead())
  {
    // The MIDI objects on a client that is done go with it, and are made anew later.
    if (mJackMidiIn || mJackMidiOut)
    {
      CloseMidi();
      mMidiLost = true;
    }
    mJack.reset();
  }
  if (!mJack)
  {
    mJack = std::make_unique<JackClient>(mPlug ? mPlug->GetProductName() : "host");
    mJack->SetHandler(this);
    // A new client counts the server's registrations from 0: its first look comes at once.
    mGraphSeen = UINT64_MAX;
  }
  mJack->WaitConnected(waitMs);
  return mJack.get();
}

void IDeckAPPHost::DropJackAudioPorts()
{
  if (!mJack || mJack->IsDead()) return;
  // A server that has not answered the last request is not waited for again.
  mJack->SetAudio(0, 0, {}, {}, mJack->IsConnected() && !mJack->IsBusy() ? kJackCloseWaitMs : 0);
}

void IDeckAPPHost::ReleaseJackIfUnused()
{
  if (!mAudioOnJack && !mJackMidiIn && !mJackMidiOut) mJack.reset();
}

void IDeckAPPHost::ChooseJackDevices(unsigned inputDevice, unsigned outputDevice, int nIn, int nOut,
                                     std::vector<std::string>& capture, std::vector<std::string>& playback)
{
  const std::string devices[2] = {nIn > 0 && inputDevice < mDeviceInfos.size() ? mDeviceInfos[inputDevice].name : "",
                                  mDeviceInfos[outputDevice].name};
  // A stream started again on the same device keeps each channel's port: one away for now
  // is waited for, and no channel moves up to take its place.
  for (ERoute direction : {kInput, kOutput})
  {
    if (mJackDevices[direction] == devices[direction]) continue;
    mJackDevices[direction] = devices[direction];
    mJackDevicePorts[direction].clear();
  }
  AssignStreamPorts(nIn, nOut);
  capture = mJackDevicePorts[kInput];
  playback = mJackDevicePorts[kOutput];
}

bool IDeckAPPHost::AssignStreamPorts(int nIn, int nOut)
{
  bool changed = false;
  const auto assign = [&](ERoute direction, int channels) {
    std::vector<std::string>& assigned = mJackDevicePorts[direction];
    const std::string& device = mJackDevices[direction];
    channels = device.empty() ? 0 : std::max(std::min(channels, JackClient::kMaxChannels), 0);
    assigned.resize((size_t)channels);
    if (channels == 0) return;
    const std::vector<std::string> ports = mJack->DevicePorts(device, direction == kOutput);
    auto next = ports.begin();
    for (std::string& port : assigned)
    {
      if (!port.empty()) continue;
      next = std::find_if(next, ports.end(), [&](const std::string& p) {
        return std::find(assigned.begin(), assigned.end(), p) == assigned.end();
      });
      if (next == ports.end()) return;
      port = *next++;
      changed = true;
    }
  };
  assign(kInput, nIn);
  assign(kOutput, nOut);
  return changed;
}

bool IDeckAPPHost::OpenJackPorts(unsigned sampleRate, int nIn, int nOut, const std::vector<std::string>& capture,
                                 const std::vector<std::string>& playback)
{
  JackClient* jack = mJack.get();
  nIn = std::min(nIn, JackClient::kMaxChannels);
  nOut = std::min(nOut, JackClient::kMaxChannels);
  const unsigned granted = jack->BufferSize();
  PrepareStream((double)sampleRate, granted ? granted : (unsigned)mBufferSize, nIn, nOut);
  mJackOut.assign((size_t)kJackMaxFrames * (size_t)nOut, 0.0);
  mJackIn.assign((size_t)kJackMaxFrames * (size_t)nIn, 0.0);
  if (jack->SetAudio(nIn, nOut, capture, playback, kJackStreamWaitMs)) return true;
  jack->SetAudio(0, 0, {}, {}, 0);
  mMidiInputLive.store(false, std::memory_order_release);
  return false;
}

bool IDeckAPPHost::InitJackStream(unsigned inputDevice, unsigned outputDevice, unsigned sampleRate, int nIn, int nOut)
{
  JackClient* jack = mJack.get();
  if (!jack || !jack->IsConnected() || outputDevice >= mDeviceInfos.size()) return false;
  std::vector<std::string> capture, playback;
  ChooseJackDevices(inputDevice, outputDevice, nIn, nOut, capture, playback);
  if (!OpenJackPorts(sampleRate, nIn, nOut, capture, playback)) return false;
  // The stream state is the cycle's from here on.
  mJackStreamOn.store(true, std::memory_order_release);
  return true;
}

bool IDeckAPPHost::StartJackStreamEarly()
{
  JackClient* jack = mJack.get();
  if (!mAudioOnJack || !mPlug || !jack || !jack->IsConnected()) return false;
  const unsigned rate = jack->SampleRate();
  if (rate == 0) return false;
  // The ports alone, connected to nothing yet: registering them does not walk the table.
  for (ERoute direction : {kInput, kOutput})
  {
    mJackDevices[direction].clear();
    mJackDevicePorts[direction].clear();
  }
  if (!OpenJackPorts(rate, mPlug->NChannels(kInput), mPlug->NChannels(kOutput), {}, {})) return false;
  if (!jack->AudioReady())
  {
    jack->SetAudio(0, 0, {}, {}, 0);
    mMidiInputLive.store(false, std::memory_order_release);
    return false;
  }
  mJackStreamOn.store(true, std::memory_order_release);
  mJackEarlyStream = true;
  return true;
}

bool IDeckAPPHost::ConnectEarlyJackStream(unsigned inputDevice, unsigned outputDevice, unsigned sampleRate, int nIn,
                                          int nOut)
{
  mJackEarlyStream = false;
  JackClient* jack = mJack.get();
  const bool fits = jack && jack->IsConnected() && mJackStreamOn.load() && (unsigned)mSampleRate == sampleRate &&
                    std::min(nIn, JackClient::kMaxChannels) == mStreamInChannels &&
                    std::min(nOut, JackClient::kMaxChannels) == mStreamOutChannels &&
                    outputDevice < mDeviceInfos.size();
  if (!fits)
  {
    CloseAudio();
    return false;
  }
  std::vector<std::string> capture, playback;
  ChooseJackDevices(inputDevice, outputDevice, nIn, nOut, capture, playback);
  // The ports are there, so this only connects them; the stream plays on meanwhile.
  if (!jack->SetAudio(mStreamInChannels, mStreamOutChannels, capture, playback, kJackStreamWaitMs))
  {
    CloseAudio();
    jack->SetAudio(0, 0, {}, {}, 0);
    return false;
  }
  return true;
}

bool IDeckAPPHost::ReconcileStreamPorts()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "the stream's ports are connected on the main thread");
  JackClient* jack = mJack.get();
  if (!mAudioOnJack || !jack || !jack->IsConnected() || !mJackStreamOn.load()) return false;
  // A request still under way (a MIDI port opened in this look) leaves the ports to the next
  // look, which comes once the server has answered, without another change of the graph: a
  // port that came with the MIDI ports is not left unconnected.
  if (jack->IsBusy())
  {
    mGraphSeen = UINT64_MAX;
    return false;
  }
  if (!AssignStreamPorts(mStreamInChannels, mStreamOutChannels)) return false;
  // Ports connected already stay so, and the stream plays on; one refused or gone meanwhile
  // is connected at a later look, once it is there.
  jack->SetAudio(mStreamInChannels, mStreamOutChannels, mJackDevicePorts[kInput], mJackDevicePorts[kOutput], 0);
  return true;
}

void IDeckAPPHost::JackCycle(JackClient& client, uint32_t frames)
{
  const kit::ScopedThreadRole role(kit::ThreadRole::kAudio);
  GatherJackInput(client);
  mSubBlockFrame = 0;

  const int ports = client.AudioOutChannels();
  // Sequentially consistent: CloseAudio switches the stream off and then waits for the
  // cycle that may have seen it on (JackClient::AwaitCycleEnd).
  const bool play = mPlug && frames <= kJackMaxFrames && mJackStreamOn.load();
  if (play)
  {
    const int nIn = mStreamInChannels;
    const int nOut = mStreamOutChannels;
    for (int c = 0; c < nIn; ++c)
    {
      const float* in = client.AudioIn(c, frames);
      double* d = mJackIn.data() + (size_t)frames * (size_t)c;
      for (uint32_t i = 0; i < frames; ++i) d[i] = in ? (double)in[i] : 0.0;
    }
    mJackCycle = &client;
    ProcessAudio(nOut > 0 ? mJackOut.data() : nullptr, nIn > 0 ? mJackIn.data() : nullptr, frames);
    mJackCycle = nullptr;
    for (int c = 0; c < ports; ++c)
    {
      float* out = client.AudioOut(c, frames);
      if (!out) continue;
      const double* d = mJackOut.data() + (size_t)frames * (size_t)c;
      for (uint32_t i = 0; i < frames; ++i) out[i] = c < nOut ? (float)d[i] : 0.0f;
    }
  }
  else
  {
    for (int c = 0; c < ports; ++c)
      if (float* out = client.AudioOut(c, frames)) memset(out, 0, sizeof(float) * frames);
  }
  // Input no sub-block took (a stream that has ended or not begun, or no room left) goes to
  // the plug-in for the start of its next block, as far as its room goes; the rest waits.
  // Without a stream it is dropped, as a disconnected cable would drop it, not played late.
  if (play || mMidiInputLive.load(std::memory_order_acquire))
    DeliverJackInput(0, UINT32_MAX);
  else
    mJackInput.Clear();
}

void IDeckAPPHost::GatherJackInput(JackClient& client)
{
  mJackInput.BeginCycle();
  if (IsExiting())
  {
    mJackInput.Clear();
    return;
  }
  const uint8_t ignore = mJackIgnore.load(std::memory_order_acquire);
  const auto ignored = [ignore](uint8_t status) {
    switch (status)
    {
      case 0xF0: return (ignore & 1) != 0;
      case 0xF1:
      case 0xF8: return (ignore & 2) != 0;
      case 0xFE: return (ignore & 4) != 0;
      default: return false;
    }
  };
  const uint32_t count = client.MidiInCount();
  for (uint32_t e = 0; e < count; ++e)
  {
    uint32_t frame = 0;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (!client.MidiInEvent(e, frame, bytes, size)) continue;
    // Each whole message is held with its frame until its sub-block.
    mJackJoiner.Feed(bytes, size, [&](const uint8_t* b, size_t n) {
      if (ignored(b[0])) return;
      SplitMidiInput(
        b, n, [&](const IMidiMsg& msg) { mJackInput.Add(frame, msg); },
        [&](const SysExData& data) { mJackInput.Add(frame, data); });
    });
  }
}

void IDeckAPPHost::DeliverJackInput(uint32_t start, uint32_t end)
{
  IDeckAPP* plug = mPlug.get();
  if (!plug) return;
  // Outside a sub-block (end beyond any frame) every message is due at once.
  mJackInput.Deliver(start, end, IDeckAPP::kMidiInputPerSubBlock, plug->mMidiMsgsFromCallback,
                     plug->mSysExMsgsFromCallback);
}

}  // namespace ideck
