// The MIDI output's sending thread: what one thread queues comes out of the other in order,
// byte for byte; a full queue drops and counts without waiting, but keeps releases;
// stopping sends what is queued and joins.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_midiout.h"
#include "KIT/KIT_ThreadRole.h"

using ideck::MidiOutputSender;

namespace {

using Bytes = std::vector<unsigned char>;

// Long enough for any machine, however busy; reached only when something is stuck.
constexpr auto kSenderDeadline = std::chrono::seconds(120);

// A stand-in for the MIDI library's output: records every message. It may be told to hold
// the sending thread inside its first call until released. Every change is signalled, so
// the test waits for events, never for time.
struct Recorder
{
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Bytes> got;
  bool holdFirst = false;
  bool entered = false;
  bool release = false;
  bool offSenderThread = false;  // a message written on a thread not named the sender

  static void Sink(void* user, const unsigned char* bytes, size_t size)
  {
    Recorder& r = *(Recorder*)user;
    std::unique_lock<std::mutex> g(r.lock);
    if (!kit::IsThreadRole(kit::ThreadRole::kMidiSender) || kit::IsThreadRole(kit::ThreadRole::kMain))
      r.offSenderThread = true;
    if (r.holdFirst && !r.entered)
    {
      r.entered = true;
      r.changed.notify_all();
      r.changed.wait_for(g, kSenderDeadline, [&] { return r.release; });
    }
    r.got.emplace_back(bytes, bytes + size);
    r.changed.notify_all();
  }

  size_t Count()
  {
    std::lock_guard<std::mutex> g(lock);
    return got.size();
  }

  // Waits until more than n messages came; false after the deadline.
  bool WaitBeyond(size_t n)
  {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, kSenderDeadline, [&] { return got.size() > n; });
  }
  bool WaitFor(size_t n) { return n == 0 || WaitBeyond(n - 1); }

  // Waits until the sending thread is held inside the sink.
  bool WaitEntered()
  {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, kSenderDeadline, [&] { return entered; });
  }

  void Release()
  {
    std::lock_guard<std::mutex> g(lock);
    release = true;
    changed.notify_all();
  }
};

// Message i of a sequence: short messages of 1, 2 and 3 bytes and now and then a SysEx,
// each carrying i so that order and contents can be checked.
Bytes MessageNumber(int i)
{
  switch (i % 5)
  {
    case 0: return {0x90, (unsigned char)(i & 0x7F), (unsigned char)((i >> 7) & 0x7F)};
    case 1: return {0xC3, (unsigned char)(i & 0x7F)};
    case 2: return {0xF8};
    case 3: return {0xB1, 123, (unsigned char)(i & 0x7F)};
    default:
    {
      Bytes b(4 + (size_t)(i % 300), 0x11);
      b.front() = 0xF0;
      b[1] = (unsigned char)(i & 0x7F);
      b[2] = (unsigned char)((i >> 7) & 0x7F);
      b.back() = 0xF7;
      return b;
    }
  }
}

TEST(MidiOutputSenderTest, MessagesFromAProducerThreadComeOutInOrder)
{
  Recorder rec;
  MidiOutputSender sender;
  ASSERT_TRUE(sender.Start(&Recorder::Sink, &rec));
  EXPECT_TRUE(sender.IsRunning());
  EXPECT_FALSE(sender.Start(&Recorder::Sink, &rec)) << "already running";

  // The producer does not wait for the thread; when the ring is full it tries the same
  // message again once the thread has taken one more, so every message is sent and the
  // order can be checked whole.
  constexpr int kMessages = 5000;
  std::vector<Bytes> pushed;
  uint64_t refused = 0;
  std::thread producer([&] {
    for (int i = 0; i < kMessages; ++i)
    {
      const Bytes m = MessageNumber(i);
      for (;;)
      {
        const size_t taken = rec.Count();
        if (sender.Push(m.data(), m.size())) break;
        ++refused;
        if (!rec.WaitBeyond(taken)) return;  // a full ring empties, unless the thread is stuck
      }
      pushed.push_back(m);
    }
  });
  producer.join();
  ASSERT_EQ(pushed.size(), (size_t)kMessages);
  ASSERT_TRUE(rec.WaitFor(pushed.size()));
  sender.Stop();
  EXPECT_FALSE(sender.IsRunning());

  std::lock_guard<std::mutex> g(rec.lock);
  EXPECT_EQ(rec.got, pushed);
  EXPECT_EQ(sender.GetDropCount(), refused);
  EXPECT_FALSE(rec.offSenderThread) << "the sending thread names itself";
}

TEST(MidiOutputSenderTest, AFullQueueDropsAndCountsWithoutWaitingButKeepsReleases)
{
  Recorder rec;
  rec.holdFirst = true;
  MidiOutputSender sender;
  ASSERT_TRUE(sender.Start(&Recorder::Sink, &rec));

  // The first message holds the thread in the sink; the queue then fills up behind it.
  const Bytes first = {0xB0, 120, 0};
  ASSERT_TRUE(sender.Push(first.data(), first.size()));
  ASSERT_TRUE(rec.WaitEntered());

  std::vector<Bytes> want = {first};
  for (int i = 0; i < MidiOutputSender::kCapacity; ++i)
  {
    const Bytes m = {(unsigned char)(0x90 | (i % 16)), (unsigned char)(i / 16 % 128), 100};
    ASSERT_TRUE(sender.Push(m.data(), m.size())) << i;
    want.push_back(m);
  }
  EXPECT_EQ(sender.GetPending(), (size_t)MidiOutputSender::kCapacity);
  for (int i = 0; i < 10; ++i)
  {
    const Bytes m = {0x90, 60, 1};
    EXPECT_FALSE(sender.Push(m.data(), m.size()));
  }
  EXPECT_EQ(sender.GetDropCount(), 10u);
  // A release still goes out, behind everything queued before it.
  const Bytes release = {0x80, 60, 0};
  EXPECT_TRUE(sender.Push(release.data(), release.size()));
  want.push_back(release);

  rec.Release();
  ASSERT_TRUE(rec.WaitFor(want.size()));
  sender.Stop();
  std::lock_guard<std::mutex> g(rec.lock);
  EXPECT_EQ(rec.got, want) << "the dropped messages are not sent, the rest in order";
}

TEST(MidiOutputSenderTest, MessagesOfNoOrTooManyBytesAreRefused)
{
  MidiOutputSender sender;
  const Bytes big(MidiOutputSender::kMaxMessageSize + 1, 0x10);
  const unsigned char one = 0xF8;
  EXPECT_FALSE(sender.Push(&one, 0));
  EXPECT_FALSE(sender.Push(nullptr, 1));
  EXPECT_FALSE(sender.Push(big.data(), big.size()));
  EXPECT_TRUE(sender.Push(big.data(), big.size() - 1));
  EXPECT_EQ(sender.GetDropCount(), 0u);
  EXPECT_EQ(sender.GetPending(), 1u);
}

TEST(MidiOutputSenderTest, StoppingSendsWhatIsQueuedAndStartingAgainBeginsEmpty)
{
  Recorder rec;
  rec.holdFirst = true;
  MidiOutputSender sender;
  ASSERT_TRUE(sender.Start(&Recorder::Sink, &rec));
  std::vector<Bytes> want;
  for (int i = 0; i < 129; ++i)
  {
    const Bytes m = MessageNumber(i);
    ASSERT_TRUE(sender.Push(m.data(), m.size()));
    want.push_back(m);
  }
  ASSERT_TRUE(rec.WaitEntered());
  rec.Release();
  sender.Stop();  // joins once everything queued was handed over
  EXPECT_FALSE(sender.IsRunning());
  {
    std::lock_guard<std::mutex> g(rec.lock);
    EXPECT_EQ(rec.got, want);
    rec.got.clear();
  }

  // Queued while no thread runs: meant for a port that is gone, so not sent.
  const Bytes stale = {0x90, 1, 1};
  ASSERT_TRUE(sender.Push(stale.data(), stale.size()));
  {
    std::lock_guard<std::mutex> g(rec.lock);
    rec.holdFirst = false;
  }
  ASSERT_TRUE(sender.Start(&Recorder::Sink, &rec));
  const Bytes fresh = {0x90, 2, 2};
  ASSERT_TRUE(sender.Push(fresh.data(), fresh.size()));
  ASSERT_TRUE(rec.WaitFor(1));
  sender.Stop();
  std::lock_guard<std::mutex> g(rec.lock);
  EXPECT_EQ(rec.got, std::vector<Bytes>{fresh});

  sender.Stop();  // a second stop does nothing
}

TEST(MidiOutputSenderTest, DestroyingARunningSenderJoinsItsThread)
{
  Recorder rec;
  {
    MidiOutputSender sender;
    ASSERT_TRUE(sender.Start(&Recorder::Sink, &rec));
    const Bytes m = {0xFE};
    ASSERT_TRUE(sender.Push(m.data(), m.size()));
  }
  EXPECT_EQ(rec.Count(), 1u) << "what was queued went out before the thread ended";
  MidiOutputSender idle;
  EXPECT_FALSE(idle.Start(nullptr, &rec));
}

}  // namespace
