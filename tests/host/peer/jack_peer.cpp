// A JACK client with many audio ports beside the host's, as a busy studio has: the tests of
// a server that dies while the host reads its port table run it. Opens the client NAME
// ("peer") on the server the environment names, registers PORTS audio ports (every other
// one an input), with "midi" also a MIDI input "midi in" and a MIDI output "midi out",
// activates, says "ready" on standard output, and runs until its server goes away or it is
// ended. The tests of devices chosen in the settings that come back late after a server
// restart run it as that device.
//
//   qm_jack_peer PORTS [NAME [midi]]
#include <jack/jack.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/jack_open.h"

int main(int argc, char** argv)
{
  const int ports = argc > 1 ? std::atoi(argv[1]) : 1000;
  const char* name = argc > 2 ? argv[2] : "peer";
  const bool midi = argc > 3 && std::string(argv[3]) == "midi";
  jack_client_t* client = qmtest::OpenJackClient(name);
  if (!client)
  {
    std::fprintf(stderr, "qm_jack_peer: no JACK server\n");
    return 1;
  }
  // With its server the peer has nothing left to do.
  jack_on_shutdown(
    client, [](void*) { _exit(0); }, nullptr);
  jack_set_process_callback(
    client, [](jack_nframes_t, void*) { return 0; }, nullptr);
  for (int i = 0; i < ports; ++i)
  {
    const unsigned long flags = i % 2 ? JackPortIsOutput : JackPortIsInput;
    if (!jack_port_register(client, ("port " + std::to_string(i)).c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0)) return 1;
  }
  if (midi && (!jack_port_register(client, "midi in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0) ||
               !jack_port_register(client, "midi out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0)))
    return 1;
  if (jack_activate(client) != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}
