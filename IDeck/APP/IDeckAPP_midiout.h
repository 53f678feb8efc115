// ideck::MidiOutputSender: takes the instrument's outgoing MIDI off the audio thread. The
// audio thread queues each message (a copy of its bytes) in a lock-free ring of fixed
// capacity and posts a semaphore; a thread of the sender's own takes the messages out, in
// the order they were queued, and hands them to a sink that talks to the MIDI library.
// Queueing neither allocates nor locks nor blocks: when the ring is full the message is
// dropped and counted.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckQueue.h"

namespace ideck {

class MidiOutputSender
{
public:
  // The largest message the ring carries: a SysEx record's size.
  static constexpr int kMaxMessageSize = SysExData::kMaxSize;
  // The messages the ring holds. An all-notes-off burst is 129 messages; the thread
  // empties the ring each time it is woken.
  static constexpr int kCapacity = 512;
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
  // out of range or the ring is full (the message is then dropped and counted). Allocates,
  // locks and blocks never.
  bool Push(const unsigned char* bytes, size_t size);

  // The messages dropped because the ring was full, since construction.
  uint64_t GetDropCount() const { return mDropped.load(std::memory_order_relaxed); }
  // The messages waiting (a snapshot).
  size_t GetPending() const { return mRing.ElementsAvailable(); }

private:
  struct Message
  {
    int32_t size;
    unsigned char bytes[kMaxMessageSize];
  };

  void Run();
  // Passes queued messages to the sink, at most limit of them, and returns how many; the
  // consumer's side of the ring.
  int Drain(int limit);

  IRingQueue<Message, kCapacity> mRing;
  Message mOut{};  // the message being handed over (consumer's side)
  sem_t mWake{};
  bool mSemaphoreMade = false;
  std::atomic<bool> mStop{false};
  std::atomic<uint64_t> mDropped{0};
  Sink mSink = nullptr;
  void* mUser = nullptr;
  std::thread mThread;
};

}  // namespace ideck
