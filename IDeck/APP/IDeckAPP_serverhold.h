// ideck::AudioServerHold: a connection of the host's own to the JACK server, held while
// the host probes the server at start-up.
//
// The audio and MIDI libraries open a short-lived client of their own for each device
// count and each device query. While no other client of the process is connected, every
// one of them maps the server's shared memory anew, and its first port lookup then walks
// the server's whole port table page by page, which takes tens of milliseconds; closing
// the last client unmaps it all again. One connection held across the probing keeps that
// memory mapped, so the walk is paid once, and the hold pays it on its own thread while
// the instrument is being built.
#pragma once

#include <thread>

namespace ideck {

class AudioServerHold
{
public:
  AudioServerHold() = default;
  // Releases the connection (after waiting for the thread).
  ~AudioServerHold();

  AudioServerHold(const AudioServerHold&) = delete;
  AudioServerHold& operator=(const AudioServerHold&) = delete;

  // Connects on another thread to the JACK server the environment names, never starting
  // one, and looks up its ports once. Without a server the thread ends at once. The
  // library's own messages about a missing server are silenced, as the audio library does
  // when it is asked for JACK.
  void Start(const char* clientName);
  // Waits for the thread; true when connected.
  bool Wait();
  // Disconnects.
  void Release();

private:
  std::thread mThread;
  void* mClient = nullptr;  // jack_client_t, written by the thread until it is joined

  char mName[64] = {};
};

}  // namespace ideck
