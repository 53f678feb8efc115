// ideck::MidiOutputSender: takes the instrument's outgoing MIDI off the audio thread. The
// audio thread queues each message (a copy of its bytes) in a lock-free queue of fixed
// capacity (MidiOutputQueue) and posts a semaphore; a thread of the sender's own takes the
// messages out, in the order they were queued, and hands them to a sink that talks to the
// MIDI library. Queueing neither allocates nor locks nor blocks: only past the queue's
// capacity, far beyond any burst, is a message dropped and counted, and never a release.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "IDeck/APP/IDeckAPP_midioutqueue.h"
#include "IDeck/IDeckMidi.h"

namespace ideck {

class MidiOutputSender
{
public:
  // The largest message the ring carries: a SysEx record's size.
  static constexpr int kMaxMessageSize = SysExData::kMaxSize;
  // The messages the queue holds: hundreds of all-notes-off bursts of 129 messages. The
  // thread empties it each time it is woken.
  static constexpr int kCapacity = 65536;
  // The SysEx messages among them (a record of kMaxMessageSize bytes each).
  static constexpr int kSysExCapacity = 512;
  // The longest the thread sleeps without being posted (it then looks for work anyway).
  static constexpr int kIdleWaitMs = 20;

  // Called on the sender's thread with one message's bytes (1 to kMaxMessageSize).
  using Sink = void (*)(void* user, const unsigned char* bytes, size_t size);

  MidiOutputSender();
  // Stops the thread.
  ~MidiOutputSender();

  MidiOutputSender(const MidiOutputSender&) = delete;
  MidiOutputSender& operator=(const MidiOutputSender&) = delete;

  // --- The owner's thread ---

  // Starts the thread, which passes every queued message to sink. Messages left in the ring
  // from before are discarded first. False when the thread is running already, sink is
  // null, or the thread or semaphore could not be made.
  bool Start(Sink sink, void* user);
  // Lets the thread pass on what is queued, then ends and joins it. Its wait is bounded by
  // the ring's capacity of sink calls. Nothing happens when it is not running.
  void Stop();
  bool IsRunning() const { return mThread.joinable(); }

  // --- The producer's thread (one thread at a time) ---

  // Queues size bytes (1 to kMaxMessageSize) and wakes the thread. False when the size is
  // out of range or the queue is full (the message is then dropped and counted; a release
  // is kept and sent once the queue has room). Allocates, locks and blocks never.
  bool Push(const unsigned char* bytes, size_t size);

  // The messages dropped because the queue was full, since construction.
  uint64_t GetDropCount() const { return mDropped.load(std::memory_order_relaxed); }
  // The messages waiting (a snapshot).
  size_t GetPending() const { return mQueue.Size(); }

private:
  void Run();
  // Passes queued messages to the sink, at most limit of them, and returns how many; the
  // consumer's side of the queue.
  int Drain(int limit);

  MidiOutputQueue<kCapacity, kSysExCapacity> mQueue;
  sem_t mWake{};
  bool mSemaphoreMade = false;
  std::atomic<bool> mStop{false};
  std::atomic<uint64_t> mDropped{0};
  Sink mSink = nullptr;
  void* mUser = nullptr;
  std::thread mThread;
};

}  // namespace ideck
