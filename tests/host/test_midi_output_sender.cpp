// The MIDI output's sending thread: what one thread queues comes out of the other in order,
// byte for byte; a full queue drops and counts without waiting; stopping sends what is
// queued and joins.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_midiout.h"

using ideck::MidiOutputSender;

namespace {

using Bytes = std::vector<unsigned char>;

// A stand-in for the MIDI library's output: records every message. It may be told to hold
// the sending thread inside its first call until released.
struct Recorder
{
  std::mutex lock;
  std::vector<Bytes> got;
  std::atomic<bool> holdFirst{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};

  static void Sink(void* user, const unsigned char* bytes, size_t size)
  {
    Recorder& r = *(Recorder*)user;
    if (r.holdFirst.load() && !r.entered.exchange(true))
    {
      for (int i = 0; i < 2000 && !r.release.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> g(r.lock);
    r.got.emplace_back(bytes, bytes + size);
  }

  size_t Count()
  {
    std::lock_guard<std::mutex> g(lock);
    return got.size();
  }

  // Waits (at most about ten seconds) until n messages came.
  bool WaitFor(size_t n)
  {
    for (int i = 0; i < 2000; ++i)
    {
      if (Count() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Count() >= n;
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
  // message again a little later, so every message is sent and the order can be checked
  // whole.
  constexpr int kMessages = 5000;
  std::vector<Bytes> pushed;
  uint64_t refused = 0;
  std::thread producer([&] {
    for (int i = 0; i < kMessages; ++i)
    {
      const Bytes m = MessageNumber(i);
      int tries = 0;
      while (!sender.Push(m.data(), m.size()) && ++tries < 2000)
      {
        ++refused;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      if (tries < 2000) pushed.push_back(m);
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
}

TEST(MidiOutputSenderTest, AFullRingDropsAndCountsWithoutWaiting)
{
  Recorder rec;
  rec.holdFirst = true;
  MidiOutputSender sender;
  ASSERT_TRUE(sender.Start(&Recorder::Sink, &rec));

  // The first message holds the thread in the sink; the ring then fills up behind it.
  const Bytes first = {0xB0, 120, 0};
  ASSERT_TRUE(sender.Push(first.data(), first.size()));
  for (int i = 0; i < 2000 && !rec.entered.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(rec.entered.load());

  std::vector<Bytes> want = {first};
  for (int i = 0; i < MidiOutputSender::kCapacity; ++i)
  {
    const Bytes m = MessageNumber(i);
    ASSERT_TRUE(sender.Push(m.data(), m.size())) << i;
    want.push_back(m);
  }
  EXPECT_EQ(sender.GetPending(), (size_t)MidiOutputSender::kCapacity);
  for (int i = 0; i < 10; ++i)
  {
    const Bytes m = {0x80, 60, 0};
    EXPECT_FALSE(sender.Push(m.data(), m.size()));
  }
  EXPECT_EQ(sender.GetDropCount(), 10u);

  rec.release = true;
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
  for (int i = 0; i < 2000 && !rec.entered.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  rec.release = true;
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
  rec.holdFirst = false;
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
