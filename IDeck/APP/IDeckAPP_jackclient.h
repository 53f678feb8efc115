// ideck::JackClient: the host's one JACK client, named after the product. It holds the
// audio ports of the stream ("outport N", "inport N", connected to a device's ports) and
// the two MIDI ports ("To <product>", "From <product>", connected to a chosen port or left
// for others to connect), and runs one process callback in which a handler of the host's
// reads the MIDI input, plays the audio and writes the MIDI output at its frame.
//
// Every request that waits for the server (opening the client, registering, connecting
// and disconnecting ports, closing) runs on a thread of the client's own, which takes turns
// with the other clients' threads in the JACK library (IDeckAPP_jacklib.h). The main thread
// states what it wants and waits for it a bounded time: a server that stalls never holds
// the window, the dialogs or a quit, and what was asked for is done once it answers.
// Lookups of ports, the rate and the buffer size read the server's shared memory, take no
// lock that a request holds, and do not wait: while the client opens or closes they answer
// as for a server that is not there. Made by the host's audio side (IDeckAPP_audio.cpp) and
// its MIDI side.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <RtAudio.h>

namespace ideck {

class JackClient
{
public:
  // The most audio channels of each direction the stream holds.
  static constexpr int kMaxChannels = 8;
  // True while a client's thread left to finish by itself at its close (a stalled server,
  // or the library's threads of a gone one not ended yet) still runs: the process must then
  // end without the libraries' teardown, which that thread may still be inside.
  static bool ThreadLeftBehind();
  // Waits at most timeoutMs until no such thread runs; true when none does.
  static bool WaitThreadsLeftBehind(int timeoutMs);
  // Waits at most timeoutMs until no such thread holds a client that its server has in its
  // graph; true when none does. A close cut short by the process's exit leaves the server
  // to find the dead client by itself, which holds every client of that server meanwhile
  // (for its client time-out, up to minutes). A thread still opening, or one whose server
  // went away, holds nothing there.
  static bool WaitClosesLeftBehind(int timeoutMs);
  // True while a client's close has run, or a client let go by its object has been held by
  // its server (in a request or in the close), for more than a few seconds: no client of
  // this process can connect until that close returns, once the server answers again.
  static bool LibraryStuck();

  class Handler
  {
  public:
    // Process thread: one cycle of frames. The client's MIDI output buffer holds, at frame
    // 0, what earlier cycles had no room for and the messages queued from other threads.
    virtual void JackCycle(JackClient& client, uint32_t frames) = 0;

  protected:
    ~Handler() = default;
  };

  enum class Port : int
  {
    kMidiIn = 0,
    kMidiOut = 1
  };

  // Starts connecting to the server the environment names (never starting one) on the
  // client's own thread, and activates the client once connected. Never blocks.
  explicit JackClient(const std::string& name);
  // Ends the handler's calls and closes the client on its thread, waiting for that a
  // bounded time; a thread held by a stalled server is left to finish by itself.
  ~JackClient();

  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // --- Main thread ---

  // Waits at most timeoutMs for the connection (not at all once a wait has run out). True
  // when connected.
  bool WaitConnected(int timeoutMs) const;
  // Connected and active, and the server has not gone away.
  bool IsConnected() const;
  // The connection failed (no server) or the server went away since: this client is done.
  bool IsDead() const;
  // Whether the server went away while connected.
  bool ServerWentAway() const;
  // The client's name as the server knows it ("" before it is connected).
  std::string Name() const;

  // The devices as the audio library lists them on JACK: one per other client with audio
  // ports, in the order of their first port, with the server's rate alone.
  std::vector<RtAudio::DeviceInfo> ListDevices() const;
  // Whether ListDevices would list any device. Quick when the server's own audio ports
  // are there: a full list walks the server's whole port table.
  bool HasDevices() const;
  // Full names of a device's ports that take audio (playback), or give it (capture).
  std::vector<std::string> DevicePorts(const std::string& device, bool playback) const;
  // Full names of the other clients' MIDI ports: sources (that send) or destinations.
  std::vector<std::string> ListMidiPorts(bool sources) const;
  unsigned SampleRate() const;
  unsigned BufferSize() const;
  // How many ports and clients have come or gone on the server since the client connected:
  // the lists above are worth a new look only once this changed.
  uint64_t Registrations() const;

  // Asks for the stream's audio ports, in and out channels, connected in order to the
  // given ports ("" for a channel left unconnected); 0 and 0 turn them all off. Ports
  // already there are kept and only connected anew where their peer changed, so a
  // restarted stream changes nothing on the server; connections others made are kept. A
  // peer that is not there, or whose connection the server refuses, leaves its channel
  // unconnected until a later request finds it. A port once made stays until the client
  // closes: turned off, it is connected to nothing, and an output plays silence. Waits at
  // most timeoutMs (less while the server does not answer): false when the server did not
  // make the ports (they are turned off then), true when done or still on its way.
  bool SetAudio(int inChannels, int outChannels, const std::vector<std::string>& capture,
                const std::vector<std::string>& playback, int timeoutMs);
  // Turns a MIDI port on (open), connected to connectTo ("" for none), or off. A port once
  // made stays until the client closes: turned off, it is connected to nothing and its
  // messages neither come in nor go out; turned on again, it is the same port. As SetAudio
  // for the wait and the result.
  bool SetMidiPort(Port port, bool open, const std::string& connectTo, int timeoutMs);
  // Connects anew what is asked for whose peer is there and not connected by us (one that
  // came back, or came late), and forgets our connections whose peers went; changes
  // nothing else. As SetAudio for the wait and the result.
  bool Reconnect(int timeoutMs);
  // Whether the audio ports asked for are all registered (and their peers asked for).
  bool AudioReady() const;
  // Whether a request is waiting for the server.
  bool IsBusy() const;

  // The handler of every cycle from now on; null ends its calls, waiting for a running
  // cycle to finish.
  void SetHandler(Handler* handler);
  // Waits until no cycle is inside the handler, so that a cycle which read the caller's
  // state before the caller changed it has ended. The handler never waits on anything, so
  // this is short; only a server that went away (which may have cancelled its thread inside
  // a cycle) is not waited for.
  void AwaitCycleEnd() const;

  // Cycles run so far; waits at most timeoutMs for count more (false when they did not come).
  uint64_t Cycles() const;
  bool WaitForCycles(int count, int timeoutMs) const;
  // Waits at most timeoutMs until what was sent to the MIDI output before the call has gone
  // out at the port (nothing waits for a later cycle): its peers then had it before a change
  // of the port's connections. False when it did not within the time.
  bool WaitMidiOutputSent(int timeoutMs) const;

  // --- Process thread, inside Handler::JackCycle ---

  // Whether the calling thread is inside a cycle of this client.
  bool InCycle() const;
  // The stream's audio buffers for this cycle; null for a channel it does not hold.
  float* AudioOut(int channel, uint32_t frames) const;
  float* AudioIn(int channel, uint32_t frames) const;
  int AudioOutChannels() const;
  int AudioInChannels() const;
  // The MIDI input events of this cycle, in time order.
  uint32_t MidiInCount() const;
  bool MidiInEvent(uint32_t index, uint32_t& frame, const uint8_t*& bytes, size_t& size) const;
  // Writes one message to the MIDI output at frame (0 .. frames - 1; an earlier frame than
  // the last one written is moved up to it). What the port's buffer has no room for waits,
  // in order, and goes out first in the next cycles; while anything waits, later messages
  // wait behind it. A short message is dropped only past tens of thousands waiting, and a
  // release never; a SysEx message past 256 SysEx messages waiting. False when the port is
  // closed or the message was dropped.
  bool WriteMidi(uint32_t frame, const uint8_t* bytes, size_t size);

  // --- Any thread but the process thread ---

  // Queues one message (up to 512 bytes) for the start of the next cycle. False when the
  // output port is closed or the queue is full.
  bool QueueMidi(const uint8_t* bytes, size_t size);

  struct Core;

private:
  std::shared_ptr<Core> mCore;
};

}  // namespace ideck
