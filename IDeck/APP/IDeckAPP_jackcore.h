// The shared core of the host's JACK client: held by the client object and by its thread,
// read by the process callback. Private to the client's sources (IDeckAPP_jackclient.cpp,
// IDeckAPP_jacklookup.cpp).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "IDeck/APP/IDeckAPP_jackclient.h"
#include "IDeck/APP/IDeckAPP_jacklib.h"
#include "IDeck/APP/IDeckAPP_midioutqueue.h"
#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckQueue.h"

namespace ideck {

// What the main thread asks for; the client's thread brings the server in line with it.
struct JackWanted
{
  int inChannels = 0;
  int outChannels = 0;
  std::vector<std::string> capture;
  std::vector<std::string> playback;
  bool midiOpen[2] = {false, false};
  std::string midiPeer[2];
};

struct JackClient::Core
{
  using Clock = std::chrono::steady_clock;
  // Messages from other threads waiting for the output, and what a cycle takes of them.
  static constexpr int kQueuedMidi = 256;
  // The output messages that wait for room in the next cycles: some two dozen cycles' worth
  // of JACK's MIDI buffer, far beyond what one cycle sends (past it, only releases are kept).
  static constexpr int kMidiOutBacklog = 65536;

  explicit Core(std::string n) : name(std::move(n)) {}

  const std::string name;
  std::atomic<JackClient*> owner{nullptr};  // set while the client object lives
  std::thread thread;

  // Guarded by mutex.
  std::mutex mutex;
  std::condition_variable changed;
  JackWanted wanted;
  uint64_t wantedGen = 0;
  uint64_t appliedGen = 0;
  bool appliedOk = true;
  bool quit = false;
  std::string serverName;  // the name the server gave
  bool detached = false;  // the thread was left to finish by itself
  Clock::time_point detachedAt;  // when it was, set before it joins the threads left behind

  std::atomic<jack_client_t*> client{nullptr};
  std::atomic<bool> opened{false};  // the open ended (connected or not)
  std::atomic<bool> failed{false};  // the open failed
  std::atomic<bool> gone{false};  // the server went away
  std::atomic<bool> finished{false};  // the thread closed the client
  std::atomic<bool> audioReady{false};
  std::atomic<bool> waitedOut{false};  // a wait for the connection ran out
  std::atomic<bool> quitting{false};  // quit, for a thread that waits for the library
  // The server holds the client in its graph: from the open until the close has returned.
  std::atomic<bool> held{false};
  // The library's threads of this client that come into our code (see IDeckAPP_jacklib.h).
  const std::shared_ptr<ThreadEndWatch> libraryThreads = std::make_shared<ThreadEndWatch>();

  // Ports: registered on the client's thread, read by the process callback. JACK's library
  // also walks the client's own list of ports, on its notification thread (for the latency
  // notices every change of the graph brings) and without a lock: a port removed meanwhile
  // frees a link of that list under it. So a port, once made, stays until the client
  // closes; turned off, it is disconnected and the cycle leaves it alone (an audio output
  // past the channel count plays silence).
  std::atomic<jack_port_t*> audioIn[kMaxChannels] = {};
  std::atomic<jack_port_t*> audioOut[kMaxChannels] = {};
  std::atomic<int> inChannels{0};  // the audio ports turned on, from the first
  std::atomic<int> outChannels{0};
  std::atomic<jack_port_t*> midi[2] = {};  // the ports turned on, for the cycle
  std::atomic<jack_port_t*> midiMade[2] = {};  // the ports registered, on or off
  // The client's thread's record of the peer each port was connected to by us, and the
  // cycle count when it was: the server's list of connections shows a new one only from its
  // next cycle on.
  struct PeerLink
  {
    std::string name;
    uint64_t since = 0;
  };
  PeerLink audioPeer[2][kMaxChannels];
  PeerLink midiPeer[2];

  std::atomic<Handler*> handler{nullptr};
  std::atomic<bool> inHandler{false};  // a cycle runs our callback
  std::atomic<uint64_t> cycles{0};
  // The count of the last cycle that ended with nothing waiting for the MIDI output.
  std::atomic<uint64_t> outputIdleAt{0};
  // Ports and clients that came or went on the server (the notification thread counts).
  std::atomic<uint64_t> registrations{0};

  // Process thread only, during a cycle.
  uint32_t frames = 0;
  void* midiInBuffer = nullptr;
  void* midiOutBuffer = nullptr;
  uint32_t lastOutFrame = 0;

  // Output the buffer of its cycle had no room for, in order: it goes first in the next
  // cycles, and while anything waits, what follows it waits too.
  MidiOutputQueue<kMidiOutBacklog, kQueuedMidi> backlog;

  // Messages from other threads towards the output: producers take producerMutex.
  std::mutex producerMutex;
  IRingQueue<SysExData, kQueuedMidi> queued;

  // Process thread: one message into this cycle's output buffer at frame (moved up to the
  // last frame written), false when the buffer has no room.
  bool WriteOut(uint32_t frame, const uint8_t* bytes, size_t size)
  {
    // Asked first: a write that does not fit has the library print a line.
    if (jack_midi_max_event_size(midiOutBuffer) < size) return false;
    frame = std::min(std::max(frame, lastOutFrame), frames - 1);
    if (jack_midi_event_write(midiOutBuffer, frame, bytes, size) != 0) return false;
    lastOutFrame = frame;
    return true;
  }
  // Process thread: one message to the output, or behind what waits for it; false when
  // the port is closed or the message was dropped.
  bool SendOut(uint32_t frame, const uint8_t* bytes, size_t size)
  {
    if (!midiOutBuffer || frames == 0) return false;
    if (backlog.Empty() && WriteOut(frame, bytes, size)) return true;
    return backlog.Push(bytes, size);
  }

  bool Connected() const { return client.load() && !gone.load(); }
  bool Dead() const { return failed.load() || gone.load(); }
  // Whether the process must wait for this client's close before it ends: its server holds
  // it (not one still opening, nor one of a server that went away).
  bool HoldsServer() const { return held.load() && !gone.load(); }
  bool WaitCyclesPast(uint64_t from, int count, int timeoutMs) const
  {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (cycles.load(std::memory_order_acquire) < from + (uint64_t)count)
    {
      if (gone.load() || Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  static int Process(jack_nframes_t frames, void* self);
  static void Shutdown(jack_status_t, const char*, void* self);
  static void LibraryThreadCalls(void* self);
  static void Run(std::shared_ptr<Core> core);
  jack_client_t* Open(LibraryTurn& turn);
  void Published(jack_client_t* c);
  void Serve();
  void Close(jack_client_t* c, LibraryTurn& turn);
  void Finish();
  bool Apply(const JackWanted& w);
  bool SyncPort(std::atomic<jack_port_t*>& slot, PeerLink& peer, const std::string& portName, const char* type,
                unsigned long flags, const std::string& wantPeer);
  bool StillLinked(jack_port_t* port, const PeerLink& peer) const;
  void Park(std::atomic<jack_port_t*>& slot, PeerLink& peer);
  bool SyncMidi(int which, bool want, const std::string& portName, unsigned long flags, const std::string& wantPeer);
};

}  // namespace ideck
