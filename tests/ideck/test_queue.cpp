// The single-producer single-consumer rings between processing and the editor.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckQueue.h"

namespace {

using namespace ideck;

TEST(RingQueue, FullQueueDropsTheNewest)
{
  IRingQueue<int, 32> q;
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(q.Push(i)) << i;
  EXPECT_EQ(q.ElementsAvailable(), 32u);
  EXPECT_FALSE(q.Push(99));
  EXPECT_EQ(q.ElementsAvailable(), 32u);
  int v = -1;
  for (int i = 0; i < 32; ++i)
  {
    ASSERT_TRUE(q.Pop(v));
    EXPECT_EQ(v, i);
  }
  v = -1;
  EXPECT_FALSE(q.Pop(v));
  EXPECT_EQ(v, -1);  // an empty pop leaves the destination alone
}

TEST(RingQueue, IndexesWrapAround)
{
  IRingQueue<int, 32> q;
  int v;
  for (int i = 0; i < 20; ++i) q.Push(i);
  for (int i = 0; i < 20; ++i) q.Pop(v);
  EXPECT_EQ(q.ElementsAvailable(), 0u);
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(q.Push(100 + i)) << i;
  EXPECT_FALSE(q.Push(0));
  EXPECT_EQ(q.ElementsAvailable(), 32u);  // counted across the wrap
  for (int i = 0; i < 32; ++i)
  {
    ASSERT_TRUE(q.Pop(v));
    EXPECT_EQ(v, 100 + i);
  }
}

TEST(RingQueue, CarriesWholeRecords)
{
  IRingQueue<SysExData, 4> sysex;
  const uint8_t bytes[6] = {0xF0, 0x7D, 1, 2, 3, 0xF7};
  SysExData d;
  ASSERT_TRUE(d.Set(12, bytes, 6));
  ASSERT_TRUE(sysex.Push(d));
  SysExData out;
  ASSERT_TRUE(sysex.Pop(out));
  EXPECT_EQ(out.mOffset, 12);
  EXPECT_EQ(out.mSize, 6);
  EXPECT_EQ(memcmp(out.mData, bytes, 6), 0);

  IRingQueue<ParamTuple, 512> params;
  ASSERT_TRUE(params.Push(ParamTuple(7, 0.25)));
  ParamTuple t;
  ASSERT_TRUE(params.Pop(t));
  EXPECT_EQ(t.idx, 7);
  EXPECT_EQ(t.value, 0.25);
}

// A producer and a consumer on two threads: every message arrives once, in order, complete,
// or is counted as dropped; nothing blocks.
TEST(RingQueue, TwoThreadsSeeOnlyWholeMessagesInOrder)
{
  IRingQueue<IMidiMsg, 32> q;
  constexpr int kCount = 200000;
  std::atomic<bool> done{false};
  int dropped = 0;
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i)
    {
      // The three bytes repeat the offset so a torn message would show.
      const IMidiMsg m(i, (uint8_t)(0x80 | (i & 0x7F)), (uint8_t)(i & 0x7F), (uint8_t)((i >> 7) & 0x7F));
      if (!q.Push(m)) ++dropped;
    }
    done = true;
  });
  int received = 0, last = -1;
  bool ordered = true, whole = true;
  IMidiMsg m;
  for (;;)
  {
    if (q.Pop(m))
    {
      ++received;
      ordered = ordered && m.mOffset > last;
      whole = whole && m.mStatus == (0x80 | (m.mOffset & 0x7F)) && m.mData1 == (m.mOffset & 0x7F) &&
              m.mData2 == ((m.mOffset >> 7) & 0x7F);
      last = m.mOffset;
    }
    else if (done.load())
    {
      if (!q.Pop(m)) break;
      ++received;
      ordered = ordered && m.mOffset > last;
      last = m.mOffset;
    }
  }
  producer.join();
  EXPECT_TRUE(ordered);
  EXPECT_TRUE(whole);
  EXPECT_EQ(received + dropped, kCount);
  EXPECT_GT(received, 0);
}

}  // namespace
