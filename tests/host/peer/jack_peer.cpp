// A JACK client with many audio ports beside the host's, as a busy studio has: the tests of
// a server that dies while the host reads its port table run it. Opens the client NAME
// ("peer") on the server the environment names, registers PORTS audio ports (every other
// one an input), with "midi" also a MIDI input "midi in" and a MIDI output "midi out",
// activates, says "ready" on standard output, and runs until its server goes away or it is
// ended: SIGTERM closes its client as a program that quits does (one killed without a close
// left a dummy server waiting on it for minutes). The tests of devices chosen in the
// settings that come back late after a server restart run it as that device. With "late",
// as a mixer or patchbay that adds ports once it runs: only the first two audio ports (and
// the MIDI ports) come before it activates; it says "active", and registers the others once
// it gets SIGUSR1, then says "ready". SIGUSR2 takes its audio port 0 away ("port 0 away"),
// and the next one registers it again ("port 0 back"), as a device that drops a channel and
// gets it back while it runs.
//
//   qm_jack_peer PORTS [NAME [midi] [late]]
#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/jack_open.h"

namespace {

// Registers the audio ports from..to-1 (every other one an input); false when one failed.
bool RegisterAudio(jack_client_t* client, int from, int to)
{
  for (int i = from; i < to; ++i)
  {
    const unsigned long flags = i % 2 ? JackPortIsOutput : JackPortIsInput;
    if (!jack_port_register(client, ("port " + std::to_string(i)).c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0))
      return false;
  }
  return true;
}

// Unregisters the audio port 0 when it is there, else registers it again; what it did
// ("port 0 away", "port 0 back"), null when that failed.
const char* TogglePortZero(jack_client_t* client)
{
  const std::string name = std::string(jack_get_client_name(client)) + ":port 0";
  if (jack_port_t* port = jack_port_by_name(client, name.c_str()))
    return jack_port_unregister(client, port) == 0 ? "port 0 away" : nullptr;
  return RegisterAudio(client, 0, 1) ? "port 0 back" : nullptr;
}

void Say(const char* word)
{
  std::printf("%s\n", word);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
  const int ports = argc > 1 ? std::atoi(argv[1]) : 1000;
  const char* name = argc > 2 ? argv[2] : "peer";
  bool midi = false, late = false;
  for (int i = 3; i < argc; ++i)
  {
    midi = midi || !std::strcmp(argv[i], "midi");
    late = late || !std::strcmp(argv[i], "late");
  }
  // The library's threads inherit the mask: the signals are taken by sigwait below alone.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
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
  const int early = late && ports > 2 ? 2 : ports;
  if (!RegisterAudio(client, 0, early)) return 1;
  if (midi && (!jack_port_register(client, "midi in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0) ||
               !jack_port_register(client, "midi out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0)))
    return 1;
  if (jack_activate(client) != 0) return 1;
  bool waiting = early < ports;
  Say(waiting ? "active" : "ready");
  for (;;)
  {
    int signo = 0;
    if (sigwait(&signals, &signo) != 0) continue;
    if (signo == SIGTERM)
    {
      jack_client_close(client);
      return 0;
    }
    if (signo == SIGUSR2)
    {
      const char* done = TogglePortZero(client);
      if (!done) return 1;
      Say(done);
      continue;
    }
    if (!waiting) continue;
    if (!RegisterAudio(client, early, ports)) return 1;
    waiting = false;
    Say("ready");
  }
}
