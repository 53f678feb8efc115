// The host object and its MIDI side: construction and teardown, the MIDI objects and their
// port lists, the port set in each direction (an output left gets the release of what it
// holds first; what an input's keys held is let go of), the input callback and the output.
#include "IDeck/APP/IDeckAPP_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <RtAudio.h>
#include <RtMidi.h>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_diag.h"
#include "IDeck/APP/IDeckAPP_guard.h"
#include "IDeck/APP/IDeckAPP_midiin.h"
#include "IDeck/IDeckMidi.h"
#include "KIT/KIT_ThreadRole.h"

namespace ideck {

namespace {

const char* const kOff = "off";
const char* const kVirtualInput = "virtual input";
const char* const kVirtualOutput = "virtual output";
// How long making MIDI on JACK waits for the client's connection.
constexpr int kJackMidiConnectWaitMs = 500;
// The longest the main thread waits for the releases of an output it leaves to go out, and
// for processing to take what came from an input it leaves.
constexpr int kReleaseWaitMs = 2000;
constexpr int kInputTakenWaitMs = 500;

RtMidi::Api ToRtMidiApi(IDeckAPPHost::EMidiApi api)
{
  return api == IDeckAPPHost::kMidiApiJACK ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

}  // namespace

IDeckAPPHost::IDeckAPPHost(PlugFactory factory)
{
  InstanceInfo info;
  info.pAppHost = this;
  if (factory) mPlug.reset(factory(info));
}

IDeckAPPHost::~IDeckAPPHost()
{
  CloseDevices();
  mPlug.reset();
}

void IDeckAPPHost::CloseDevices()
{
  mExiting.store(true, std::memory_order_release);
  CloseAudio();
  // The client's MIDI ports go with the client, not one by one: JACK's library walks a
  // client's ports on its notification thread with no lock, and a port removed meanwhile
  // crashed it now and then at quit. Closing the client stops that thread first.
  if (mJackMidiIn) mJackMidiIn->LeaveToClientClose();
  if (mJackMidiOut) mJackMidiOut->LeaveToClientClose();
  CloseMidi();
  mDAC.reset();
  mAudioOnJack = false;
  // Its cycles end before the plug-in goes.
  mJack.reset();
}

RtMidi* IDeckAPPHost::GetMidiIn() const
{
  return mJackMidiIn ? (RtMidi*)mJackMidiIn.get() : (RtMidi*)mAlsaMidiIn.get();
}

RtMidi* IDeckAPPHost::GetMidiOut() const
{
  return mJackMidiOut ? (RtMidi*)mJackMidiOut.get() : (RtMidi*)mMidiOut.get();
}

void IDeckAPPHost::CloseMidi()
{
  Guarded<RtMidiError>([&] {
    if (mAlsaMidiIn) mAlsaMidiIn->cancelCallback();
  });
  DeleteMidiOut();
  DeleteMidiIn();
}

void IDeckAPPHost::DeleteMidiOut()
{
  if (!mMidiOut && !mJackMidiOut) return;
  ReleaseMidiOutput();
  Guarded<RtMidiError>([&] {
    if (mMidiOut) mMidiOut->closePort();
  });
  mMidiOut.reset();
  mJackMidiOut.reset();
  mMidiPortName[kOutput] = kOff;
  mMidiPortAway[kOutput] = false;
}

void IDeckAPPHost::DeleteMidiIn()
{
  Guarded<RtMidiError>([&] {
    if (mAlsaMidiIn)
    {
      mAlsaMidiIn->cancelCallback();
      mAlsaMidiIn->closePort();
    }
  });
  mAlsaMidiIn.reset();
  mJackMidiIn.reset();
  // No stream runs here (its loss, a backend change or the end): what the keys held is let
  // go of once one does, unless the host is ending.
  if (mPlug && mMidiPortName[kInput] != kOff && !IsExiting()) mPlug->LetGoOfMidiInput();
  mMidiPortName[kInput] = kOff;
  mMidiPortAway[kInput] = false;
}

bool IDeckAPPHost::InitMidi()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "MIDI is made anew on the main thread");
  const RtMidi::Api api = ToRtMidiApi(mMidiApi);

  CloseMidi();
  if (mMidiApi == kMidiApiJACK)
  {
    // The host's own client: without a server the ports exist unconnected, list nothing
    // and cannot open; the client is made anew when the stream is tried again.
    JackClient* jack = EnsureJack(kJackMidiConnectWaitMs);
    mJackMidiIn = std::make_unique<JackMidiPort>(*jack, JackClient::Port::kMidiIn);
    mJackMidiOut = std::make_unique<JackMidiPort>(*jack, JackClient::Port::kMidiOut);
    // SysEx and active sensing are received; timing messages are left out.
    mJackIgnore.store(2, std::memory_order_release);
    return true;
  }
  const auto makeInput = [&] { mAlsaMidiIn = std::make_unique<RtMidiIn>(api, "RtMidi Input Client", 100); };
  const auto makeOutput = [&] { mMidiOut = std::make_unique<RtMidiOut>(api, "RtMidi Output Client"); };
  // SysEx and active sensing are received; timing messages are filtered out.
  const auto listen = [&] {
    mAlsaMidiIn->setCallback(&MIDICallback, this);
    mAlsaMidiIn->ignoreTypes(false, true, false);
  };
  return Guarded<RtMidiError>(makeInput) && Guarded<RtMidiError>(makeOutput) && Guarded<RtMidiError>(listen);
}

bool IDeckAPPHost::ProbeMidiIO()
{
  RtMidi* in = GetMidiIn();
  RtMidi* out = GetMidiOut();
  if (!in || !out) return false;

  const auto list = [](RtMidi* midi, NameList& names, const char* virtualPort) {
    names.AddCopy(kOff);
    names.AddCopy(virtualPort);
    Guarded<RtMidiError>([&] {
      const unsigned n = midi->getPortCount();
      for (unsigned i = 0; i < n; ++i) names.AddCopy(midi->getPortName(i).c_str());
    });
  };
  list(in, mMidiInputDevNames, kVirtualInput);
  list(out, mMidiOutputDevNames, kVirtualOutput);
  return true;
}

int IDeckAPPHost::GetMIDIPortNumber(ERoute direction, const char* name) const
{
  if (!name) return -1;
  if (!strcmp(name, kOff)) return 0;
  if (direction == kInput && !strcmp(name, kVirtualInput)) return 1;
  if (direction == kOutput && !strcmp(name, kVirtualOutput)) return 1;

  RtMidi* midi = direction == kInput ? GetMidiIn() : GetMidiOut();
  if (!midi) return -1;
  return Guarded<RtMidiError>(
    [&] {
      const unsigned n = midi->getPortCount();
      for (unsigned i = 0; i < n; ++i)
        if (midi->getPortName(i) == name) return (int)i + 2;
      return -1;
    },
    -1);
}

bool IDeckAPPHost::MidiPortsKnown(ERoute direction) const
{
  if (mMidiApi != kMidiApiJACK || !(direction == kInput ? GetMidiIn() : GetMidiOut())) return true;
  return mJack && mJack->IsConnected();
}

bool IDeckAPPHost::SelectMIDIDevice(ERoute direction, const char* name)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "MIDI ports are chosen on the main thread");
  std::string setTo = name ? name : "";
  int port = GetMIDIPortNumber(direction, setTo.c_str());
  // Without its server no port is listed: the chosen one is kept, and opened once the
  // server answers (MIDI is made anew then).
  if (port == -1 && !MidiPortsKnown(direction)) return false;
  if (port == -1 && mStartingUp)
  {
    // At start-up a port that is not there falls back to "off", and that is stored.
    (direction == kInput ? mState.mMidiInDev : mState.mMidiOutDev).Set(kOff);
    UpdateINI();
    setTo = kOff;
    port = 0;
  }
  RtMidi* midi = direction == kInput ? GetMidiIn() : GetMidiOut();
  if (!midi) return false;
  JackMidiPort* jackPort = direction == kInput ? mJackMidiIn.get() : mJackMidiOut.get();

  // The port set already stays open; on JACK its connection is asked for again, so that a
  // peer that went and came back is connected.
  const bool open = port == 0 || (midi->isPortOpen() && (jackPort || !mMidiPortAway[direction]));
  if (setTo == mMidiPortName[direction] && open)
  {
    mMidiPortAway[direction] = port == -1;
    if (jackPort && port >= 2 && mJack) mJack->Reconnect(0);
    return port != -1;
  }

  ClosePort(direction, *midi);
  mMidiPortName[direction] = setTo;
  // One that is not there is awaited; on JACK the client's port waits for its peer.
  mMidiPortAway[direction] = port == -1;
  if (port == 0 || (port == -1 && !jackPort)) return port == 0;
  const auto openPort = [&] {
    if (port == 1)
    {
      KIT_String portName;
      portName.SetFormatted(255, "%s %s", direction == kInput ? "To" : "From", mPlug ? mPlug->GetProductName() : "");
      midi->openVirtualPort(portName.Get());
    }
    else if (jackPort)
    {
      jackPort->OpenToPeer(setTo);
    }
    else
    {
      midi->openPort((unsigned)(port - 2), direction == kInput ? "RtMidi Input" : "RtMidi Output");
    }
  };
  if (!Guarded<RtMidiError>(openPort)) return false;
  if (direction == kOutput) StartMidiOutput();
  return port != -1;
}

void IDeckAPPHost::ClosePort(ERoute direction, RtMidi& midi)
{
  const bool wasSet = mMidiPortName[direction] != kOff;
  if (direction == kOutput) ReleaseMidiOutput();
  Guarded<RtMidiError>([&] { midi.closePort(); });
  if (direction == kInput && wasSet) LetGoOfMidiInput();
}

void IDeckAPPHost::MidiPortWentAway(ERoute direction)
{
  mMidiPortAway[direction] = true;
  if (direction == kInput)
  {
    LetGoOfMidiInput();
    return;
  }
  // The port itself stays open (on JACK the client's, which waits for its peer).
  const bool open = mMidiOutPortOpen.load(std::memory_order_acquire);
  ReleaseMidiOutput();
  if (open) StartMidiOutput();
}

void IDeckAPPHost::StartMidiOutput()
{
  // The sending thread runs before senders see the port open. Without it (it could not be
  // started) messages are sent at once.
  const bool queued = WantsMidiOutputThread() && mMidiOutSender.Start(&WriteMidiOutput, this);
  mMidiOutQueued.store(queued, std::memory_order_release);
  mMidiOutPortOpen.store(true, std::memory_order_release);
}

void IDeckAPPHost::StopMidiOutput()
{
  // Senders count themselves in before they look at the port (SendToOutput): once the port
  // reads closed and no sender is counted in, none uses the output object any more, and it
  // may be closed or replaced. A sender holds it for one message.
  mMidiOutPortOpen.store(false, std::memory_order_seq_cst);
  while (mMidiOutUsers.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  mMidiOutSender.Stop();
  mMidiOutQueued.store(false, std::memory_order_release);
}

void IDeckAPPHost::ReleaseMidiOutput()
{
  const bool open = mMidiOutPortOpen.load(std::memory_order_acquire);
  StopMidiOutput();
  std::vector<IMidiMsg> releases;
  mOutputHolds.Leave([&](const IMidiMsg& m) { releases.push_back(m); });
  if (!open) return;
  for (const IMidiMsg& m : releases) AudioDetail("MIDI output left: %02X %d %d", m.mStatus, m.mData1, m.mData2);
  if (mMidiOut)
  {
    for (const IMidiMsg& m : releases)
    {
      const unsigned char bytes[3] = {m.mStatus, m.mData1, m.mData2};
      Guarded<RtMidiError>([&] { mMidiOut->sendMessage(bytes, 3); });
    }
    return;
  }
  JackClient* jack = mJack.get();
  if (!mJackMidiOut || !jack || !jack->IsConnected()) return;
  for (const IMidiMsg& m : releases)
  {
    const unsigned char bytes[3] = {m.mStatus, m.mData1, m.mData2};
    // The queue takes a cycle's worth at a time; a server that runs no cycle is not waited for.
    while (!jack->QueueMidi(bytes, 3))
      if (!jack->WaitForCycles(1, kReleaseWaitMs)) return;
  }
  // Everything sent there, the releases and what the port's buffer had no room for yet,
  // goes out before the port's connections change.
  jack->WaitMidiOutputSent(kReleaseWaitMs);
}

void IDeckAPPHost::LetGoOfMidiInput()
{
  if (!mPlug) return;
  // What came from the port is taken first, so that the release follows it.
  if (IsAudioRunning())
  {
    if (mAudioOnJack && mJack) mJack->WaitForCycles(2, kInputTakenWaitMs);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kInputTakenWaitMs);
    while (mPlug->MidiInputWaiting() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  mPlug->LetGoOfMidiInput();
}

void IDeckAPPHost::WriteMidiOutput(void* host, const unsigned char* bytes, size_t size)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMidiSender, "the output is written by the sending thread: queue with SendToOutput");
  IDeckAPPHost* self = (IDeckAPPHost*)host;
  if (self->mJackMidiOut && self->mJack)
  {
    self->mJack->QueueMidi(bytes, size);
    return;
  }
  RtMidiOut* out = self->mMidiOut.get();
  if (out) Guarded<RtMidiError>([&] { out->sendMessage(bytes, size); });
}

void IDeckAPPHost::MIDICallback(double deltaTime, std::vector<unsigned char>* message, void* userData)
{
  (void)deltaTime;
  // The MIDI library's input thread (the ALSA sequencer's) is first seen here, and named for the call.
  QM_ASSERT_ROLE(kit::ThreadRole::kMidiInput, "MIDI input is queued by the input's own thread");
  const kit::ScopedThreadRole role(kit::ThreadRole::kMidiInput);
  IDeckAPPHost* host = (IDeckAPPHost*)userData;
  // Without a stream nothing takes input in time: it is dropped, not played late.
  if (!host || !message || message->empty() || host->IsExiting() ||
      !host->mMidiInputLive.load(std::memory_order_acquire))
    return;
  IDeckAPP* plug = host->mPlug.get();
  if (!plug) return;

  // The bytes may hold more or less than one whole message; each whole one is queued (a
  // full queue drops it), the rest is dropped.
  SplitMidiInput(
    message->data(), message->size(), [plug](const IMidiMsg& msg) { plug->mMidiMsgsFromCallback.Push(msg); },
    [plug](const SysExData& data) { plug->mSysExMsgsFromCallback.Push(data); });
}

int IDeckAPPHost::ShortMessageSize(unsigned char status)
{
  // SysEx start and data bytes are no short message: only whole SysEx messages are sent.
  const int dataBytes = MidiDataBytes(status);
  return dataBytes < 0 ? 0 : 1 + dataBytes;
}

bool IDeckAPPHost::SendMidiOutput(const IMidiMsg& msg)
{
  const int size = ShortMessageSize(msg.mStatus);
  if (size == 0) return false;
  const unsigned char bytes[3] = {msg.mStatus, msg.mData1, msg.mData2};
  return SendToOutput(bytes, (size_t)size, msg.mOffset);
}

bool IDeckAPPHost::SendSysExOutput(const ISysEx& msg)
{
  if (msg.mSize <= 0 || !msg.mData) return false;
  return SendToOutput(msg.mData, (size_t)msg.mSize, msg.mOffset);
}

bool IDeckAPPHost::SendToOutput(const unsigned char* bytes, size_t size, int offset)
{
  // Counted in first, then the port checked: see StopMidiOutput.
  mMidiOutUsers.fetch_add(1, std::memory_order_seq_cst);
  struct CountOut
  {
    std::atomic<int>& users;
    ~CountOut() { users.fetch_sub(1, std::memory_order_seq_cst); }
  } countOut{mMidiOutUsers};
  // What the output holds is followed; the release of what an output that was left held
  // went there, and goes to no other, nor that of what went nowhere (no port open, as while
  // the output changes).
  const bool shortMessage = size <= 3 && bytes[0] >= 0x80 && bytes[0] < 0xF0;
  const IMidiMsg msg(offset, bytes[0], size > 1 ? bytes[1] : 0, size > 2 ? bytes[2] : 0);
  if (!mMidiOutPortOpen.load(std::memory_order_seq_cst))
  {
    if (shortMessage) mOutputHolds.Miss(msg);
    return false;
  }
  if (shortMessage && !mOutputHolds.Pass(msg)) return true;
  if (mMidiOutQueued.load(std::memory_order_acquire)) return mMidiOutSender.Push(bytes, size);
  if (mJackMidiOut)
  {
    // In the cycle, at its frame; from any other thread, at the start of the next cycle.
    JackClient* jack = mJack.get();
    if (jack->InCycle()) return jack->WriteMidi(mSubBlockFrame + (uint32_t)std::max(offset, 0), bytes, size);
    return jack->QueueMidi(bytes, size);
  }
  return Guarded<RtMidiError>([&] { mMidiOut->sendMessage(bytes, size); });
}

}  // namespace ideck
