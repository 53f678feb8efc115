// Lookups in the server's tables for the host's JACK client (see IDeckAPP_jackclient.h):
// its devices, ports, rate and period. Asked on the main thread, between the library's opens
// and closes.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "IDeck/APP/IDeckAPP_jackcore.h"

namespace ideck {

namespace {

// Runs look(client) as one lookup in the library's shared memory; false, without running it,
// when there is no server to ask: not connected, gone, or a close or an open runs.
template <class F>
bool LookUp(const JackClient::Core& core, F&& look)
{
  const LibraryLookup lookup;
  jack_client_t* c = lookup ? core.client.load() : nullptr;
  if (!c || core.gone.load()) return false;
  look(c);
  return true;
}

// The full names of the server's ports of the type that have all the flags, copied out of
// its table; none when there is no server to ask.
std::optional<std::vector<std::string>> PortNames(const JackClient::Core& core, const char* type, unsigned long flags)
{
  std::vector<std::string> names;
  const bool asked = LookUp(core, [&](jack_client_t* c) {
    const char** ports = jack_get_ports(c, nullptr, type, flags);
    if (!ports) return;
    for (size_t i = 0; ports[i]; ++i) names.emplace_back(ports[i]);
    jack_free(ports);
  });
  if (!asked) return std::nullopt;
  return names;
}

std::string ClientOf(const std::string& port)
{
  const size_t colon = port.find(':');
  return colon == std::string::npos ? std::string() : port.substr(0, colon);
}

}  // namespace

std::vector<RtAudio::DeviceInfo> JackClient::ListDevices() const
{
  // Two walks of the table, not a look-up by name per port: a server with thousands of
  // ports is listed in a few milliseconds. A port is an input or an output.
  const auto all = PortNames(*mCore, JACK_DEFAULT_AUDIO_TYPE, 0);
  const auto inputs = PortNames(*mCore, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
  const unsigned rate = SampleRate();
  // A server that went away meanwhile lists nothing.
  if (!all || !inputs || rate == 0) return {};
  const std::unordered_set<std::string> isInput(inputs->begin(), inputs->end());
  const std::string self = Name();
  std::vector<RtAudio::DeviceInfo> devices;
  for (const std::string& port : *all)
  {
    const std::string device = ClientOf(port);
    if (device.empty() || device == self) continue;
    auto it = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.name == device; });
    if (it == devices.end())
    {
      RtAudio::DeviceInfo info;
      info.name = device;
      info.probed = true;
      info.sampleRates = {rate};
      info.preferredSampleRate = rate;
      info.nativeFormats = RTAUDIO_FLOAT32;
      devices.push_back(info);
      it = devices.end() - 1;
    }
    if (isInput.count(port))
      ++it->outputChannels;
    else
      ++it->inputChannels;
  }
  // As the audio library has it: the first device is the default of each direction it has.
  for (auto& d : devices)
  {
    d.duplexChannels = std::min(d.inputChannels, d.outputChannels);
    d.isDefaultOutput = &d == &devices.front() && d.outputChannels > 0;
    d.isDefaultInput = &d == &devices.front() && d.inputChannels > 0;
  }
  return devices;
}

bool JackClient::HasDevices() const
{
  // A lookup by name stops at the port it finds, and the server's own ports come first.
  bool found = false;
  LookUp(*mCore, [&](jack_client_t* c) {
    for (const char* name : {"system:playback_1", "system:capture_1"})
    {
      jack_port_t* p = jack_port_by_name(c, name);
      const char* type = p ? jack_port_type(p) : nullptr;
      found = found || (type && !strcmp(type, JACK_DEFAULT_AUDIO_TYPE));
    }
  });
  return found || !ListDevices().empty();
}

std::vector<std::string> JackClient::DevicePorts(const std::string& device, bool playback) const
{
  std::vector<std::string> ports;
  if (const auto all = PortNames(*mCore, JACK_DEFAULT_AUDIO_TYPE, playback ? JackPortIsInput : JackPortIsOutput))
    for (const std::string& port : *all)
      if (ClientOf(port) == device) ports.push_back(port);
  return ports;
}

std::vector<std::string> JackClient::ListMidiPorts(bool sources) const
{
  std::vector<std::string> ports;
  const std::string self = Name();
  if (const auto all = PortNames(*mCore, JACK_DEFAULT_MIDI_TYPE, sources ? JackPortIsOutput : JackPortIsInput))
    for (const std::string& port : *all)
      if (ClientOf(port) != self) ports.push_back(port);
  return ports;
}

unsigned JackClient::SampleRate() const
{
  unsigned rate = 0;
  LookUp(*mCore, [&](jack_client_t* c) { rate = jack_get_sample_rate(c); });
  return rate;
}

unsigned JackClient::BufferSize() const
{
  unsigned frames = 0;
  LookUp(*mCore, [&](jack_client_t* c) { frames = jack_get_buffer_size(c); });
  return frames;
}

}  // namespace ideck
