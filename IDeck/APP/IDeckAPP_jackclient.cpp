// The host's one JACK client (see IDeckAPP_jackclient.h).
//
// Sections: the threads left behind · the client's thread · the process callback · main thread.
// The shared core is in IDeckAPP_jackcore.h; the lookups in the server's tables in
// IDeckAPP_jacklookup.cpp.
#include "IDeck/APP/IDeckAPP_jackclient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "IDeck/APP/IDeckAPP_jackcore.h"
#include "IDeck/APP/IDeckAPP_jacklib.h"
#include "KIT/KIT_StartupTrace.h"

namespace ideck {

namespace {

using Clock = std::chrono::steady_clock;

// How long the destructor waits for the client's thread to close the client.
constexpr int kCloseWaitMs = 250;
// How long a client whose server went away waits for the library's threads of it to end,
// and for a cycle to end, before it is closed.
constexpr int kThreadEndWaitMs = 5000;
constexpr int kCycleEndWaitMs = 1000;
// How often the client's thread looks whether the server went away, should that news come
// between its look and its wait: rarely, since it wakes an idle process.
constexpr int kGoneLookMs = 1000;

thread_local const JackClient::Core* tCycle = nullptr;

// Client threads left to run on by their client's destructor that have not finished yet,
// which the process looks at before it exits. Never destroyed: a thread left behind may
// end while the process exits.
struct LeftBehind
{
  static LeftBehind& Get()
  {
    static LeftBehind* const left = new LeftBehind;
    return *left;
  }
  // Under the core's mutex, once it is marked detached.
  static void Add(const JackClient::Core* core);
  static void Remove(const JackClient::Core* core);
  // A left-behind client changed (its server went away, or its close returned).
  static void Changed();
  // Waits at most timeoutMs until no core left behind is one that counts; true then.
  static bool WaitNone(int timeoutMs, bool (*counts)(const JackClient::Core&));

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<const JackClient::Core*> cores;  // guarded by mutex
};

}  // namespace

// --- The threads left behind ---

void LeftBehind::Add(const JackClient::Core* core)
{
  LeftBehind& left = Get();
  std::lock_guard<std::mutex> lock(left.mutex);
  left.cores.push_back(core);
}

void LeftBehind::Remove(const JackClient::Core* core)
{
  LeftBehind& left = Get();
  {
    std::lock_guard<std::mutex> lock(left.mutex);
    left.cores.erase(std::remove(left.cores.begin(), left.cores.end(), core), left.cores.end());
  }
  left.changed.notify_all();
}

void LeftBehind::Changed()
{
  // Taken once, so that a waiter is either before its look or already waiting.
  LeftBehind& left = Get();
  {
    std::lock_guard<std::mutex> lock(left.mutex);
  }
  left.changed.notify_all();
}

bool LeftBehind::WaitNone(int timeoutMs, bool (*counts)(const JackClient::Core&))
{
  LeftBehind& left = Get();
  std::unique_lock<std::mutex> lock(left.mutex);
  return left.changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] {
    return std::none_of(left.cores.begin(), left.cores.end(), [&](const JackClient::Core* c) { return counts(*c); });
  });
}

// --- The client's thread ---

void JackClient::Core::Run(std::shared_ptr<Core> core)
{
  // The library is ours from before the open until the close has returned.
  std::unique_ptr<LibraryTurn> turn = LibraryTurn::Take([&] { return core->quitting.load(); });
  jack_client_t* c = turn ? core->Open(*turn) : nullptr;
  core->Published(c);
  if (c)
  {
    core->Serve();
    core->Close(c, *turn);
  }
  turn.reset();
  core->Finish();
}

// Opens and activates the client; null when the server does not take it.
jack_client_t* JackClient::Core::Open(LibraryTurn& turn)
{
  jack_client_t* c = nullptr;
  turn.Open([&] { c = jack_client_open(name.c_str(), JackNoStartServer, nullptr); });
  kit::StartupMark("JACK client opened");
  if (!c) return nullptr;
  held.store(true);
  jack_set_process_callback(c, &Process, this);
  jack_on_info_shutdown(c, &Shutdown, this);
  // The notification thread comes into our code with every port and client that comes or
  // goes on the server (ours come soon), and is watched from then on.
  jack_set_port_registration_callback(
    c,
    [](jack_port_id_t, int, void* self) {
      ((Core*)self)->registrations.fetch_add(1, std::memory_order_release);
      LibraryThreadCalls(self);
    },
    this);
  jack_set_client_registration_callback(
    c,
    [](const char*, int, void* self) {
      ((Core*)self)->registrations.fetch_add(1, std::memory_order_release);
      LibraryThreadCalls(self);
    },
    this);
  if (jack_activate(c) == 0) return c;
  Close(c, turn);
  return nullptr;
}

// Says the open has ended, connected or not. The port table is not walked here: the first
// walk touches every page of the server's table (tens of ms on some machines), and the
// host starts its stream before it lists the devices.
void JackClient::Core::Published(jack_client_t* c)
{
  kit::StartupMark("JACK client active");
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (c) serverName = jack_get_client_name(c);
    client.store(c);
    failed.store(c == nullptr);
    opened.store(true);
  }
  changed.notify_all();
}

// Brings the server in line with what the main thread asks for, until the client quits or
// its server goes away.
void JackClient::Core::Serve()
{
  for (;;)
  {
    JackWanted w;
    uint64_t gen = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // A server that goes away says so on a thread of its own, with a wake-up.
      changed.wait_for(lock, std::chrono::milliseconds(kGoneLookMs),
                       [&] { return quit || gone.load() || wantedGen != appliedGen; });
      if (quit || gone.load()) return;
      if (wantedGen == appliedGen) continue;
      w = wanted;
      gen = wantedGen;
    }
    const bool ok = Apply(w);
    {
      std::lock_guard<std::mutex> lock(mutex);
      appliedGen = gen;
      appliedOk = ok;
    }
    changed.notify_all();
  }
}

// Closes the client. One of a server that went away is closed before the library is given
// back (once a server of that name runs again, closing it would reach into the new one),
// but only once the library's threads of it that came into our code have ended and no
// cycle runs, so that the close cancels none of them inside the library (see
// IDeckAPP_jacklib.h): its process thread then waits on the gone server for ever, where
// the close's cancel is harmless.
void JackClient::Core::Close(jack_client_t* c, LibraryTurn& turn)
{
  for (auto& p : audioIn) p.store(nullptr);
  for (auto& p : audioOut) p.store(nullptr);
  for (auto& p : midi) p.store(nullptr);
  for (auto& p : midiMade) p.store(nullptr);
  audioReady.store(false);
  if (gone.load())
  {
    LeftBehind::Changed();
    libraryThreads->WaitAllEnded(kThreadEndWaitMs);
    for (int waited = 0; inHandler.load() && waited < kCycleEndWaitMs; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A lookup after the close sees no client.
  turn.Close([&] {
    jack_client_close(c);
    client.store(nullptr);
  });
  held.store(false);
  LeftBehind::Changed();
}

void JackClient::Core::Finish()
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    finished.store(true);
    if (detached) LeftBehind::Remove(this);
  }
  changed.notify_all();
}

void JackClient::Core::Park(std::atomic<jack_port_t*>& slot, PeerLink& peer)
{
  // Whoever was connected to a port turned off is let go. The server's connection list
  // shows a change only from its next cycle on, so it is not asked first.
  if (jack_port_t* port = slot.load()) jack_port_disconnect(client.load(), port);
  peer = {};
}

// Whether the connection we made to the peer is still there: its port has not gone, and the
// server, once it has run a few cycles since we connected, still lists the connection (a
// peer that went and came back between two looks is a new port, unconnected).
bool JackClient::Core::StillLinked(jack_port_t* port, const PeerLink& peer) const
{
  if (peer.name.empty() || !jack_port_by_name(client.load(), peer.name.c_str())) return false;
  return cycles.load(std::memory_order_acquire) < peer.since + 3 || jack_port_connected_to(port, peer.name.c_str());
}

// Makes the port once, and connects it to wantPeer ("" for none) as the one peer of ours: a
// connection of ours to another peer is let go, connections others made are kept. A peer
// that is not there (it went, or has not come yet) leaves the port unconnected for now, as
// does a connection the server refuses: the next request connects it once it can. False
// only when the port itself could not be made.
bool JackClient::Core::SyncPort(std::atomic<jack_port_t*>& slot, PeerLink& peer, const std::string& portName,
                                const char* type, unsigned long flags, const std::string& wantPeer)
{
  jack_client_t* c = client.load();
  jack_port_t* port = slot.load();
  if (!port)
  {
    // The server writes its table; lookups read it meanwhile, and are not held.
    port = jack_port_register(c, portName.c_str(), type, flags, 0);
    if (!port) return false;
    slot.store(port);
  }
  if (!StillLinked(port, peer)) peer = {};
  if (peer.name == wantPeer) return true;
  const bool ours = flags & JackPortIsOutput;
  const std::string mine = jack_port_name(port);
  const auto ends = [&](const std::string& other) {
    return std::make_pair(ours ? mine.c_str() : other.c_str(), ours ? other.c_str() : mine.c_str());
  };
  if (!peer.name.empty())
  {
    const auto [from, to] = ends(peer.name);
    jack_disconnect(c, from, to);
  }
  peer = {};
  if (wantPeer.empty() || !jack_port_by_name(c, wantPeer.c_str())) return true;
  const auto [from, to] = ends(wantPeer);
  const int rc = jack_connect(c, from, to);
  if (rc == 0 || rc == EEXIST) peer = {wantPeer, cycles.load(std::memory_order_acquire)};
  return true;
}

bool JackClient::Core::Apply(const JackWanted& w)
{
  bool made = true;
  const auto audio = [&](std::atomic<jack_port_t*>* slots, PeerLink* peers, std::atomic<int>& count, int want,
                         const std::vector<std::string>& to, const char* prefix, unsigned long flags) {
    // The count covers only ports turned on: it shrinks before ports go off, and grows
    // once they are on.
    count.store(std::min(count.load(), want));
    for (int c = want; c < kMaxChannels; ++c) Park(slots[c], peers[c]);
    for (int c = 0; c < want; ++c)
    {
      const std::string peer = c < (int)to.size() ? to[(size_t)c] : std::string();
      made = SyncPort(slots[c], peers[c], prefix + std::to_string(c), JACK_DEFAULT_AUDIO_TYPE, flags, peer) && made;
    }
    count.store(want);
  };
  audio(audioOut, audioPeer[1], outChannels, std::min(w.outChannels, kMaxChannels), w.playback, "outport ",
        JackPortIsOutput);
  audio(audioIn, audioPeer[0], inChannels, std::min(w.inChannels, kMaxChannels), w.capture, "inport ", JackPortIsInput);
  if (!made)
  {
    // A stream whose ports could not all be made is no stream.
    inChannels.store(0);
    outChannels.store(0);
    for (int c = 0; c < kMaxChannels; ++c)
    {
      Park(audioOut[c], audioPeer[1][c]);
      Park(audioIn[c], audioPeer[0][c]);
    }
  }
  audioReady.store(made && (w.inChannels > 0 || w.outChannels > 0));

  made = SyncMidi(0, w.midiOpen[0], "To " + name, JackPortIsInput, w.midiPeer[0]) && made;
  made = SyncMidi(1, w.midiOpen[1], "From " + name, JackPortIsOutput, w.midiPeer[1]) && made;
  return made;
}

bool JackClient::Core::SyncMidi(int which, bool want, const std::string& portName, unsigned long flags,
                                const std::string& wantPeer)
{
  if (!want)
  {
    midi[which].store(nullptr);
    Park(midiMade[which], midiPeer[which]);
    return true;
  }
  if (!SyncPort(midiMade[which], midiPeer[which], portName, JACK_DEFAULT_MIDI_TYPE, flags, wantPeer)) return false;
  midi[which].store(midiMade[which].load(), std::memory_order_release);
  return true;
}

void JackClient::Core::Shutdown(jack_status_t, const char*, void* self)
{
  // On a library thread that ends soon after: watched before the news goes out, so that the
  // close waits for its end.
  Core* core = (Core*)self;
  core->libraryThreads->WatchCallingThread();
  core->gone.store(true);
  core->changed.notify_all();
}

void JackClient::Core::LibraryThreadCalls(void* self) { ((Core*)self)->libraryThreads->WatchCallingThread(); }

// --- The process callback ---

int JackClient::Core::Process(jack_nframes_t frames, void* self)
{
  Core* core = (Core*)self;
  core->inHandler.store(true);
  tCycle = core;
  core->frames = frames;
  jack_port_t* in = core->midi[0].load(std::memory_order_acquire);
  core->midiInBuffer = in ? jack_port_get_buffer(in, frames) : nullptr;
  // An output turned off is still cleared: a client that connects to it hears nothing.
  jack_port_t* made = core->midiMade[1].load(std::memory_order_acquire);
  void* outBuffer = made ? jack_port_get_buffer(made, frames) : nullptr;
  if (outBuffer) jack_midi_clear_buffer(outBuffer);
  core->midiOutBuffer = core->midi[1].load(std::memory_order_acquire) ? outBuffer : nullptr;
  core->lastOutFrame = 0;

  // What earlier cycles had no room for goes first, then what other threads sent, at the
  // start of the cycle. A port turned off takes nothing: what waited for it is let go.
  if (core->midiOutBuffer && frames > 0)
    core->backlog.Drain(INT_MAX, [core](const uint8_t* b, size_t n) { return core->WriteOut(0, b, n); });
  else
    core->backlog.Clear();
  SysExData msg;
  for (int n = 0; n < kQueuedMidi && core->queued.Pop(msg); ++n) core->SendOut(0, msg.mData, (size_t)msg.mSize);

  Handler* handler = core->handler.load();
  JackClient* owner = handler ? core->owner.load() : nullptr;
  if (owner)
  {
    handler->JackCycle(*owner, frames);
    for (int c = core->outChannels.load(); c < kMaxChannels; ++c)
      if (jack_port_t* port = core->audioOut[c].load(std::memory_order_acquire))
        memset(jack_port_get_buffer(port, frames), 0, sizeof(float) * frames);
  }
  else
  {
    for (auto& p : core->audioOut)
      if (jack_port_t* port = p.load(std::memory_order_acquire))
        memset(jack_port_get_buffer(port, frames), 0, sizeof(float) * frames);
  }
  core->inHandler.store(false);
  const bool outputIdle = core->queued.ElementsAvailable() == 0 && core->backlog.Empty();
  const uint64_t cycle = core->cycles.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (outputIdle) core->outputIdleAt.store(cycle, std::memory_order_release);
  tCycle = nullptr;
  return 0;
}

bool JackClient::InCycle() const { return tCycle == mCore.get(); }

float* JackClient::AudioOut(int channel, uint32_t frames) const
{
  jack_port_t* p = channel >= 0 && channel < kMaxChannels ? mCore->audioOut[channel].load() : nullptr;
  return p ? (float*)jack_port_get_buffer(p, frames) : nullptr;
}

float* JackClient::AudioIn(int channel, uint32_t frames) const
{
  jack_port_t* p = channel >= 0 && channel < kMaxChannels ? mCore->audioIn[channel].load() : nullptr;
  return p ? (float*)jack_port_get_buffer(p, frames) : nullptr;
}

int JackClient::AudioOutChannels() const { return mCore->outChannels.load(); }
int JackClient::AudioInChannels() const { return mCore->inChannels.load(); }

uint32_t JackClient::MidiInCount() const
{
  return mCore->midiInBuffer ? jack_midi_get_event_count(mCore->midiInBuffer) : 0;
}

bool JackClient::MidiInEvent(uint32_t index, uint32_t& frame, const uint8_t*& bytes, size_t& size) const
{
  jack_midi_event_t event;
  if (!mCore->midiInBuffer || jack_midi_event_get(&event, mCore->midiInBuffer, index) != 0) return false;
  frame = event.time;
  bytes = event.buffer;
  size = event.size;
  return true;
}

bool JackClient::WriteMidi(uint32_t frame, const uint8_t* bytes, size_t size)
{
  if (!bytes || size == 0) return false;
  return mCore->SendOut(frame, bytes, size);
}

bool JackClient::QueueMidi(const uint8_t* bytes, size_t size)
{
  if (!mCore->midi[1].load() || !bytes || size == 0 || size > (size_t)SysExData::kMaxSize) return false;
  SysExData msg;
  msg.Set(0, bytes, (int)size);
  std::lock_guard<std::mutex> lock(mCore->producerMutex);
  return mCore->queued.Push(msg);
}

// --- Main thread ---

JackClient::JackClient(const std::string& name) : mCore(std::make_shared<Core>(name))
{
  mCore->owner.store(this);
  try
  {
    mCore->thread = std::thread(&Core::Run, mCore);
  }
  catch (const std::system_error&)
  {
    mCore->failed.store(true);
    mCore->opened.store(true);
    mCore->finished.store(true);
  }
}

JackClient::~JackClient()
{
  SetHandler(nullptr);
  mCore->owner.store(nullptr);
  mCore->quitting.store(true);
  LibraryTurn::WakeWaiters();
  bool leftBehind = false;
  {
    std::unique_lock<std::mutex> lock(mCore->mutex);
    mCore->quit = true;
    mCore->changed.notify_all();
    // A thread that waits for the server already (to connect, or on a request) is not
    // waited for: the server has stopped answering. Nor is one of a server that went away,
    // which closes once the library's threads of it have ended.
    const bool waiting = !mCore->opened.load() || mCore->wantedGen != mCore->appliedGen || mCore->gone.load();
    if (!waiting)
      mCore->changed.wait_for(lock, std::chrono::milliseconds(kCloseWaitMs), [&] { return mCore->finished.load(); });
    leftBehind = mCore->thread.joinable() && !mCore->finished.load();
    mCore->detached = leftBehind;
    mCore->detachedAt = Clock::now();
    if (leftBehind) LeftBehind::Add(mCore.get());
  }
  if (!mCore->thread.joinable()) return;
  // A thread still held by a stalled server, or waiting for the library's threads of a gone
  // one, ends by itself; it keeps the core alive until then.
  if (leftBehind)
    mCore->thread.detach();
  else
    mCore->thread.join();
}

bool JackClient::ThreadLeftBehind() { return !WaitThreadsLeftBehind(0); }

bool JackClient::WaitThreadsLeftBehind(int timeoutMs)
{
  return LeftBehind::WaitNone(timeoutMs, [](const Core&) { return true; });
}

bool JackClient::WaitClosesLeftBehind(int timeoutMs)
{
  return LeftBehind::WaitNone(timeoutMs, [](const Core& core) { return core.HoldsServer(); });
}

bool JackClient::LibraryStuck()
{
  return LibraryTurn::Stuck() || !LeftBehind::WaitNone(0, [](const Core& core) {
           return core.HoldsServer() &&
                  Clock::now() - core.detachedAt > std::chrono::milliseconds(LibraryTurn::kStuckMs);
         });
}

bool JackClient::WaitConnected(int timeoutMs) const
{
  std::unique_lock<std::mutex> lock(mCore->mutex);
  // A server that did not answer one wait is not waited for again.
  const int wait = mCore->waitedOut.load() ? 0 : std::max(timeoutMs, 0);
  if (!mCore->changed.wait_for(lock, std::chrono::milliseconds(wait),
                               [&] { return mCore->opened.load() || mCore->gone.load(); }))
    mCore->waitedOut.store(true);
  return mCore->Connected();
}

bool JackClient::IsConnected() const { return mCore->Connected(); }
bool JackClient::IsDead() const { return mCore->Dead(); }
bool JackClient::ServerWentAway() const { return mCore->gone.load(); }

std::string JackClient::Name() const
{
  std::lock_guard<std::mutex> lock(mCore->mutex);
  return mCore->serverName;
}

namespace {

// Waits for the request of generation gen; true when it was done and succeeded, or is
// still on its way.
bool AwaitRequest(JackClient::Core& core, std::unique_lock<std::mutex>& lock, uint64_t gen, bool busyBefore,
                  int timeoutMs)
{
  core.changed.notify_all();
  // A server that has not answered the request before will not answer this one soon.
  const int wait = busyBefore ? 0 : std::max(timeoutMs, 0);
  const bool done =
    core.changed.wait_for(lock, std::chrono::milliseconds(wait), [&] { return core.appliedGen >= gen || core.Dead(); });
  if (!done) return true;
  if (core.Dead()) return false;
  return core.appliedOk;
}

}  // namespace

bool JackClient::IsBusy() const
{
  std::lock_guard<std::mutex> lock(mCore->mutex);
  return mCore->wantedGen != mCore->appliedGen;
}

bool JackClient::SetAudio(int inChannels, int outChannels, const std::vector<std::string>& capture,
                          const std::vector<std::string>& playback, int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mCore->mutex);
  if (mCore->Dead()) return false;
  const bool busy = mCore->wantedGen != mCore->appliedGen;
  JackWanted& w = mCore->wanted;
  w.inChannels = inChannels;
  w.outChannels = outChannels;
  w.capture = capture;
  w.playback = playback;
  mCore->audioReady.store(false);
  return AwaitRequest(*mCore, lock, ++mCore->wantedGen, busy, timeoutMs);
}

bool JackClient::SetMidiPort(Port port, bool open, const std::string& connectTo, int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mCore->mutex);
  if (mCore->Dead()) return !open;
  const bool busy = mCore->wantedGen != mCore->appliedGen;
  mCore->wanted.midiOpen[(int)port] = open;
  mCore->wanted.midiPeer[(int)port] = open ? connectTo : std::string();
  return AwaitRequest(*mCore, lock, ++mCore->wantedGen, busy, timeoutMs);
}

bool JackClient::Reconnect(int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mCore->mutex);
  if (mCore->Dead()) return false;
  const bool busy = mCore->wantedGen != mCore->appliedGen;
  return AwaitRequest(*mCore, lock, ++mCore->wantedGen, busy, timeoutMs);
}

bool JackClient::AudioReady() const { return mCore->audioReady.load() && mCore->Connected(); }

void JackClient::SetHandler(Handler* handler)
{
  mCore->handler.store(handler);
  if (!handler) AwaitCycleEnd();
}

void JackClient::AwaitCycleEnd() const
{
  // The caller's last store and this load are both sequentially consistent, as are the
  // cycle's entry and its loads: either the cycle saw the new state, or it is seen here.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  for (int spins = 0; mCore->inHandler.load() && !mCore->gone.load(); ++spins)
  {
    // A cycle lasts well under a millisecond, unless its thread was put aside.
    if (spins < 100)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

uint64_t JackClient::Cycles() const { return mCore->cycles.load(std::memory_order_acquire); }

uint64_t JackClient::Registrations() const { return mCore->registrations.load(std::memory_order_acquire); }

bool JackClient::WaitMidiOutputSent(int timeoutMs) const
{
  if (!IsConnected()) return false;
  // A cycle under way may have looked before the caller's last message came: the one after
  // it is the first that surely saw it. A peer that runs before us in the server's graph (it
  // also feeds us) reads our output one cycle late: one more cycle passes.
  const uint64_t from = Cycles() + 2;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto waitFor = [&](auto&& done) {
    while (!done())
    {
      if (mCore->gone.load() || std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  };
  uint64_t idle = 0;
  return waitFor([&] { return (idle = mCore->outputIdleAt.load(std::memory_order_acquire)) >= from; }) &&
         waitFor([&] { return Cycles() > idle; });
}

bool JackClient::WaitForCycles(int count, int timeoutMs) const
{
  if (!IsConnected()) return false;
  return mCore->WaitCyclesPast(Cycles(), count, timeoutMs);
}

}  // namespace ideck
