#include "IDeck/APP/IDeckAPP_jackmidiin.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <jack/jack.h>
#include <jack/midiport.h>

namespace ideck {

namespace {

// The longest event passed on: a SysEx of the most bytes that are kept, with room for
// real-time bytes inside it. Longer ones could only be dropped further on.
constexpr size_t kMaxMessage = 2 * SysExData::kMaxSize;

jack_client_t* Client(void* p) { return (jack_client_t*)p; }

// The MIDI output ports of the server (sources to receive from); null without any.
const char** SourcePorts(void* client)
{
  return client ? jack_get_ports(Client(client), nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput) : nullptr;
}

}  // namespace

JackMidiIn::JackMidiIn(const std::string& clientName)
{
  mMessage.reserve(kMaxMessage);
  jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
  if (!client) return;
  jack_set_process_callback(client, &Process, this);
  jack_on_shutdown(client, &OnShutdown, this);
  if (jack_activate(client) != 0)
  {
    jack_client_close(client);
    return;
  }
  mClient = client;
}

JackMidiIn::~JackMidiIn()
{
  cancelCallback();
  closePort();
  if (mClient) jack_client_close(Client(mClient));
  mClient = nullptr;
}

void JackMidiIn::RegisterPort(const std::string& portName)
{
  if (mPortHandle) return;
  if (!mClient || ServerWentAway())
    throw RtMidiError("JackMidiIn: the JACK server is not running", RtMidiError::DRIVER_ERROR);
  jack_port_t* port = jack_port_register(Client(mClient), portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (!port) throw RtMidiError("JackMidiIn: JACK could not make the port " + portName, RtMidiError::DRIVER_ERROR);
  mPortHandle = port;
  mPort.store(port, std::memory_order_release);
}

void JackMidiIn::openPort(unsigned int portNumber, const std::string& portName)
{
  const std::string source = getPortName(portNumber);
  if (source.empty())
    throw RtMidiError("JackMidiIn: no MIDI port number " + std::to_string(portNumber), RtMidiError::INVALID_PARAMETER);
  RegisterPort(portName);
  const int rc = jack_connect(Client(mClient), source.c_str(), jack_port_name((jack_port_t*)mPortHandle));
  if (rc != 0 && rc != EEXIST)
  {
    closePort();
    throw RtMidiError("JackMidiIn: JACK could not connect " + source, RtMidiError::DRIVER_ERROR);
  }
  mPortOpen = true;
}

void JackMidiIn::openVirtualPort(const std::string& portName)
{
  RegisterPort(portName);
  mPortOpen = true;
}

unsigned int JackMidiIn::getPortCount()
{
  if (ServerWentAway()) return 0;
  const char** ports = SourcePorts(mClient);
  if (!ports) return 0;
  unsigned int n = 0;
  while (ports[n]) ++n;
  jack_free(ports);
  return n;
}

std::string JackMidiIn::getPortName(unsigned int portNumber)
{
  if (ServerWentAway()) return "";
  const char** ports = SourcePorts(mClient);
  if (!ports) return "";
  std::string name;
  for (unsigned int i = 0; ports[i]; ++i)
  {
    if (i == portNumber)
    {
      name = ports[i];
      break;
    }
  }
  jack_free(ports);
  return name;
}

void JackMidiIn::closePort()
{
  mPortOpen = false;
  if (!mPortHandle) return;
  mPort.store(nullptr, std::memory_order_release);
  if (!ServerWentAway()) jack_port_unregister(Client(mClient), (jack_port_t*)mPortHandle);
  mPortHandle = nullptr;
}

void JackMidiIn::setCallback(RtMidiIn::RtMidiCallback callback, void* userData)
{
  mCallback.store(nullptr, std::memory_order_release);
  mUserData.store(userData, std::memory_order_release);
  mCallback.store(callback, std::memory_order_release);
}

void JackMidiIn::cancelCallback() { mCallback.store(nullptr, std::memory_order_release); }

void JackMidiIn::ignoreTypes(bool midiSysex, bool midiTime, bool midiSense)
{
  mIgnore.store((uint8_t)((midiSysex ? 1 : 0) | (midiTime ? 2 : 0) | (midiSense ? 4 : 0)), std::memory_order_release);
}

int JackMidiIn::Process(uint32_t frames, void* p)
{
  JackMidiIn* self = (JackMidiIn*)p;
  jack_port_t* port = (jack_port_t*)self->mPort.load(std::memory_order_acquire);
  void* buffer = port ? jack_port_get_buffer(port, frames) : nullptr;
  const uint32_t count = buffer ? jack_midi_get_event_count(buffer) : 0;
  for (uint32_t i = 0; i < count; ++i)
  {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0) continue;
    self->mJoiner.Feed(event.buffer, event.size,
                       [self](const uint8_t* bytes, size_t size) { self->Deliver(bytes, size); });
  }
  self->mCycles.fetch_add(1, std::memory_order_acq_rel);
  return 0;
}

bool JackMidiIn::WaitForCycles(int count, int timeoutMs) const
{
  if (!mClient) return false;
  const uint64_t until = mCycles.load(std::memory_order_acquire) + (uint64_t)count;
  for (int waited = 0; mCycles.load(std::memory_order_acquire) < until; ++waited)
  {
    if (waited >= timeoutMs || ServerWentAway()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void JackMidiIn::Deliver(const uint8_t* bytes, size_t size)
{
  const uint8_t ignore = mIgnore.load(std::memory_order_acquire);
  switch (bytes[0])
  {
    case 0xF0:
      if (ignore & 1) return;
      break;
    case 0xF1:
    case 0xF8:
      if (ignore & 2) return;
      break;
    case 0xFE:
      if (ignore & 4) return;
      break;
    default: break;
  }
  RtMidiIn::RtMidiCallback callback = mCallback.load(std::memory_order_acquire);
  if (!callback || size > mMessage.capacity()) return;
  mMessage.assign(bytes, bytes + size);  // within the reserved capacity: no allocation
  callback(0.0, &mMessage, mUserData.load(std::memory_order_acquire));
}

void JackMidiIn::OnShutdown(void* p) { ((JackMidiIn*)p)->mServerGone.store(true, std::memory_order_release); }

}  // namespace ideck
