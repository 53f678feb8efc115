// MIDI records and the sample-offset-sorted MIDI queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "IDeck/IDeckMidi.h"

using ideck::IMidiMsg;
using ideck::IMidiQueueBase;
using ideck::ISysEx;
using ideck::SysExData;

namespace {

// ---------------------------------------------------------------------------------------
// IMidiMsg

struct StatusCase
{
  // The whole status byte: its high four bits decide the kind, its low four the channel.
  uint8_t status;
  IMidiMsg::EStatusMsg kind;
  // The low four bits as a number from 0, expected even where the kind is kNone: 0x7F still gives
  // 15.
  int channel;
};

TEST(MidiMsg, StatusKindAndChannelFromStatusByte)
{
  const StatusCase cases[] = {
    {0x80, IMidiMsg::kNoteOff, 0},
    {0x8F, IMidiMsg::kNoteOff, 15},
    {0x93, IMidiMsg::kNoteOn, 3},
    {0xA5, IMidiMsg::kPolyAftertouch, 5},
    {0xB0, IMidiMsg::kControlChange, 0},
    {0xC7, IMidiMsg::kProgramChange, 7},
    {0xD9, IMidiMsg::kChannelAftertouch, 9},
    {0xEA, IMidiMsg::kPitchWheel, 10},
    // Data bytes and system messages have no status kind.
    {0x00, IMidiMsg::kNone, 0},
    {0x7F, IMidiMsg::kNone, 15},
    {0xF0, IMidiMsg::kNone, 0},
    {0xF8, IMidiMsg::kNone, 8},
    {0xFE, IMidiMsg::kNone, 14},
    {0xFF, IMidiMsg::kNone, 15},
  };
  for (const StatusCase& c : cases)
  {
    // The data bytes 60 and 100 are the same in each case, so only the status byte can change the
    // answers.
    const IMidiMsg msg(0, c.status, 60, 100);
    // The cast makes the failure message print a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(msg.StatusMsg(), c.kind) << "status 0x" << std::hex << (int)c.status;
    EXPECT_EQ(msg.Channel(), c.channel) << "status 0x" << std::hex << (int)c.status;
  }
}

TEST(MidiMsg, FieldAccessorsAnswerOnlyForTheirKind)
{
  const IMidiMsg on(7, 0x92, 64, 100);
  EXPECT_EQ(on.mOffset, 7);
  EXPECT_EQ(on.NoteNumber(), 64);
  EXPECT_EQ(on.Velocity(), 100);
  EXPECT_EQ(on.ControlChangeIdx(), -1);
  EXPECT_EQ(on.ControlChangeValue(), -1);
  EXPECT_EQ(on.Program(), -1);
  EXPECT_EQ(on.PitchWheel(), -1);

  // Velocity answers for note-off as well, so 0 here is a real value, distinct from the -1 that
  // means "not this kind".
  const IMidiMsg off(0, 0x80, 10, 0);
  EXPECT_EQ(off.NoteNumber(), 10);
  EXPECT_EQ(off.Velocity(), 0);

  const IMidiMsg cc(0, 0xB1, 74, 127);
  EXPECT_EQ(cc.ControlChangeIdx(), 74);
  EXPECT_EQ(cc.ControlChangeValue(), 127);
  EXPECT_EQ(cc.NoteNumber(), -1);
  EXPECT_EQ(cc.Velocity(), -1);

  // Poly aftertouch has its note in data 1 and its pressure in data 2, which Velocity must not
  // report. Channel aftertouch has no note, so its pressure comes from data 1.
  const IMidiMsg poly(0, 0xA0, 60, 33);
  EXPECT_EQ(poly.NoteNumber(), 60);
  EXPECT_EQ(poly.Velocity(), -1);
  EXPECT_EQ(poly.Aftertouch(), 33);
  EXPECT_EQ(IMidiMsg(0, 0xD0, 45, 0).Aftertouch(), 45);

  EXPECT_EQ(IMidiMsg(0, 0xC0, 12, 0).Program(), 12);
  // The wheel value has 14 bits, data 1 the low seven and data 2 the high seven: 0x40 << 7 = 8192
  // is the centre, and (0x7F << 7) + 0x7F = 16383 the top.
  EXPECT_EQ(IMidiMsg(0, 0xE0, 0x00, 0x40).PitchWheel(), 8192);
  EXPECT_EQ(IMidiMsg(0, 0xE0, 0x7F, 0x7F).PitchWheel(), 16383);

  // A system message is none of these, whatever its data bytes.
  const IMidiMsg sys(0, 0xF0, 60, 100);
  EXPECT_EQ(sys.NoteNumber(), -1);
  EXPECT_EQ(sys.Velocity(), -1);
  EXPECT_EQ(sys.ControlChangeIdx(), -1);
}

TEST(MidiMsg, BuildersMaskChannelAndData)
{
  // Channels count from 0, so channel 15 gives 0x90 + 15 = 0x9F; the last argument is the sample
  // offset.
  const IMidiMsg on = IMidiMsg::NoteOn(60, 100, 15, 12);
  EXPECT_EQ(on.mStatus, 0x9F);
  EXPECT_EQ(on.mData1, 60);
  EXPECT_EQ(on.mData2, 100);
  EXPECT_EQ(on.mOffset, 12);

  // Note 200 does not fit in seven bits: losing the top bit leaves 72, so the data byte can't pass
  // for a status byte.
  const IMidiMsg off = IMidiMsg::NoteOff(200, 0, 16);
  EXPECT_EQ(off.mStatus, 0x80);  // channel 16 wraps to 0
  EXPECT_EQ(off.mData1, 200 & 0x7F);

  const IMidiMsg cc = IMidiMsg::ControlChange(123, 0, 3);
  EXPECT_EQ(cc.mStatus, 0xB3);
  EXPECT_EQ(cc.ControlChangeIdx(), 123);

  const IMidiMsg pc = IMidiMsg::ProgramChange(5, 1);
  EXPECT_EQ(pc.mStatus, 0xC1);
  EXPECT_EQ(pc.Program(), 5);
  EXPECT_EQ(pc.mData2, 0);

  IMidiMsg m = on;
  m.Clear();
  EXPECT_EQ(m.mOffset, 0);
  EXPECT_EQ(m.mStatus, 0);
  EXPECT_EQ(m.StatusMsg(), IMidiMsg::kNone);
}

// ---------------------------------------------------------------------------------------
// SysExData

TEST(SysExData, FitsUpTo512BytesAndZeroesTheRest)
{
  SysExData rec;
  // One byte more than a record holds, so the same buffer gives the largest size accepted and the
  // smallest refused. Its 0x55 fill also makes the later check for zeroes meaningful.
  std::vector<uint8_t> big(513, 0x55);

  EXPECT_TRUE(rec.Set(9, big.data(), 512));
  EXPECT_EQ(rec.mOffset, 9);
  EXPECT_EQ(rec.mSize, 512);
  EXPECT_EQ(rec.mData[511], 0x55);

  // A message that does not fit is not stored: the record keeps what it held.
  EXPECT_FALSE(rec.Set(1, big.data(), 513));
  EXPECT_EQ(rec.mOffset, 9);
  EXPECT_EQ(rec.mSize, 512);

  const uint8_t msg[] = {0xF0, 0x7E, 0x01, 0xF7};
  EXPECT_TRUE(rec.Set(ISysEx(3, msg, 4)));
  EXPECT_EQ(rec.mSize, 4);
  EXPECT_EQ(rec.mData[0], 0xF0);
  EXPECT_EQ(rec.mData[3], 0xF7);
  // These bytes held 0x55 from the 512-byte message, so a shorter message must clear what is left
  // behind it.
  for (int i = 4; i < SysExData::kMaxSize; ++i) ASSERT_EQ(rec.mData[i], 0) << i;

  const ISysEx view = rec.View();
  EXPECT_EQ(view.mOffset, 3);
  EXPECT_EQ(view.mSize, 4);
  // Equal pointers: the view borrows the record's storage instead of copying it, so it must not
  // outlive the record.
  EXPECT_EQ(view.mData, rec.mData);

  // A negative size, or a null pointer with bytes promised, is refused and leaves the four-byte
  // message in place. Null with size 0 is accepted and empties the record.
  EXPECT_FALSE(rec.Set(0, msg, -1));
  EXPECT_FALSE(rec.Set(0, nullptr, 4));
  EXPECT_EQ(rec.mSize, 4);
  EXPECT_TRUE(rec.Set(0, nullptr, 0));
  EXPECT_EQ(rec.mSize, 0);
  EXPECT_EQ(rec.mData[0], 0);
}

// ---------------------------------------------------------------------------------------
// IMidiQueueBase

// A message tagged through data 1 so that the order of arrival can be seen.
IMidiMsg Tagged(int offset, int tag) { return IMidiMsg(offset, 0x90, (uint8_t)tag, 100); }

// Drains the queue; returns (offset, tag) pairs in order.
std::vector<std::pair<int, int>> Drain(IMidiQueueBase<IMidiMsg>& q)
{
  std::vector<std::pair<int, int>> out;
  while (q.ToDo())
  {
    out.emplace_back(q.Peek().mOffset, q.Peek().mData1);
    q.Remove();
  }
  return out;
}

TEST(MidiQueue, SortsByOffsetKeepingArrivalOrderOfEqualOffsets)
{
  IMidiQueueBase<IMidiMsg> q(16, 16);
  q.Add(Tagged(5, 1));
  q.Add(Tagged(3, 2));
  q.Add(Tagged(3, 3));
  q.Add(Tagged(9, 4));
  // Tag 1 arrived first but sorts third by its offset; tags 2 and 3 share offset 3 and stay in the
  // order they were added.
  const std::vector<std::pair<int, int>> want = {{3, 2}, {3, 3}, {5, 1}, {9, 4}};
  EXPECT_EQ(Drain(q), want);
}

TEST(MidiQueue, MatchesAStableSortForRandomOffsets)
{
  // The fixed seed gives the same messages on each run, so a failing round can be repeated.
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round)
  {
    // Small capacity and grow step so that growth and compaction happen along the way.
    IMidiQueueBase<IMidiMsg> q(3, 5);
    std::vector<std::pair<int, int>> ref;
    const int n = 1 + (int)(rng() % 60);
    for (int i = 0; i < n; ++i)
    {
      const int offset = (int)(rng() % 8) - 2;  // many equal offsets, some negative
      ASSERT_TRUE(q.Add(Tagged(offset, i)));
      ref.emplace_back(offset, i);
    }
    // Comparing offsets alone leaves ties to the stable sort, which keeps them in the order of
    // arrival, as the queue must.
    std::stable_sort(ref.begin(), ref.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    ASSERT_EQ(Drain(q), ref) << "round " << round;
  }
}

TEST(MidiQueue, EarlyMessageGoesToTheFrontOfTheLiveMessages)
{
  IMidiQueueBase<IMidiMsg> q(8, 0);
  q.Add(Tagged(1, 1));
  q.Add(Tagged(4, 2));
  q.Add(Tagged(6, 3));
  q.Remove();  // consumes the message at offset 1
  q.Add(Tagged(0, 4));
  // Three added, one consumed, one added. The early message goes ahead of those still waiting, and
  // the consumed one does not come back.
  ASSERT_EQ(q.ToDo(), 3);
  const std::vector<std::pair<int, int>> want = {{0, 4}, {4, 2}, {6, 3}};
  EXPECT_EQ(Drain(q), want);
}

TEST(MidiQueue, FullQueueWithoutGrowStepDropsTheMessage)
{
  IMidiQueueBase<IMidiMsg> q(4, 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.Add(Tagged(i, i)));
  // Offset 0 would sort near the front, yet nothing held is pushed out to make room for it.
  EXPECT_FALSE(q.Add(Tagged(0, 99)));
  EXPECT_EQ(q.GetCapacity(), 4);
  const std::vector<std::pair<int, int>> want = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_EQ(Drain(q), want);
}

TEST(MidiQueue, FullQueueWithConsumedMessagesCompactsInsteadOfGrowing)
{
  // The grow step would allow growth, so an unchanged capacity shows that the two consumed places
  // were used again.
  IMidiQueueBase<IMidiMsg> q(4, 4);
  for (int i = 0; i < 4; ++i) q.Add(Tagged(i * 10, i));
  q.Remove();
  q.Remove();
  EXPECT_TRUE(q.Add(Tagged(15, 7)));
  EXPECT_EQ(q.GetCapacity(), 4);  // no growth
  const std::vector<std::pair<int, int>> want = {{15, 7}, {20, 2}, {30, 3}};
  EXPECT_EQ(Drain(q), want);
}

TEST(MidiQueue, FullQueueGrowsByWholeGrowSteps)
{
  // capacity 4, grow step 3: the new capacity is 3 * (4 / 3 + 1) = 6.
  IMidiQueueBase<IMidiMsg> q(4, 3);
  // The fifth Add finds four waiting messages and no consumed place to reuse, so it has to grow
  // the queue.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(q.Add(Tagged(i, i)));
  EXPECT_EQ(q.GetCapacity(), 6);
  EXPECT_EQ(q.ToDo(), 5);
  q.Add(Tagged(5, 5));
  // The sixth message filled the queue; the seventh grows it again, to 3 * (6 / 3 + 1) = 9.
  q.Add(Tagged(6, 6));
  EXPECT_EQ(q.GetCapacity(), 9);
  EXPECT_EQ(q.ToDo(), 7);
}

TEST(MidiQueue, ZeroCapacityQueue)
{
  IMidiQueueBase<IMidiMsg> never(0, 0);
  EXPECT_FALSE(never.Add(Tagged(0, 0)));
  EXPECT_EQ(never.ToDo(), 0);
  never.Flush(64);  // nothing to do, nothing breaks
  EXPECT_EQ(never.Get(0), nullptr);

  IMidiQueueBase<IMidiMsg> grows(0, 8);
  // The first Add makes the room: 8 * (0 / 8 + 1) = 8.
  EXPECT_TRUE(grows.Add(Tagged(0, 0)));
  EXPECT_EQ(grows.GetCapacity(), 8);
}

TEST(MidiQueue, FlushDropsConsumedAndShiftsTheRestIntoTheNextBlock)
{
  IMidiQueueBase<IMidiMsg> q(8, 8);
  q.Add(Tagged(10, 1));
  q.Add(Tagged(70, 2));
  q.Add(Tagged(130, 3));
  // The consumer handles what lies in a 64-frame block.
  while (q.ToDo() && q.Peek().mOffset < 64) q.Remove();
  q.Flush(64);
  ASSERT_EQ(q.ToDo(), 2);
  // Offsets now count from the start of the next block: 70 - 64 = 6 and 130 - 64 = 66. The latter
  // lies beyond that block too, so it has to wait for another Flush.
  EXPECT_EQ(q.Get(0)->mOffset, 6);
  EXPECT_EQ(q.Get(1)->mOffset, 66);
  EXPECT_EQ(q.Get(2), nullptr);
  EXPECT_EQ(q.Get(-1), nullptr);

  q.Clear();
  EXPECT_EQ(q.ToDo(), 0);
  q.Remove();  // removing from an empty queue does nothing
  EXPECT_EQ(q.ToDo(), 0);
}

TEST(MidiQueue, ResizeForBlockSize)
{
  struct Case
  {
    // held is the number of messages still waiting when Resize is called.
    int blockSize, held, wantGrow, wantCapacity;
  };
  // The grow step is the block size rounded up to a multiple of 512, and at least 512, even for
  // zero or negative sizes. The capacity is a multiple of that step with room for the held
  // messages: 700 of them at step 512 need 1024.
  const Case cases[] = {
    {64, 0, 512, 512},    {512, 0, 512, 512}, {513, 0, 1024, 1024}, {600, 3, 1024, 1024},
    {64, 700, 512, 1024}, {0, 0, 512, 512},   {-5, 0, 512, 512},
  };
  for (const Case& c : cases)
  {
    // Room for the held messages and the five consumed ones. With grow step 0 the queue can't grow
    // by itself, so the capacity checked below comes from Resize.
    IMidiQueueBase<IMidiMsg> q(c.held > 0 ? c.held + 5 : 16, 0);
    // The tag is masked because i reaches 704, beyond a data byte; the checks below use the offset
    // instead.
    for (int i = 0; i < c.held + 5; ++i) q.Add(Tagged(i, i & 0x7F));
    for (int i = 0; i < 5; ++i) q.Remove();  // consumed ones are dropped by Resize
    ASSERT_TRUE(q.Resize(c.blockSize));
    EXPECT_EQ(q.GetGrowStep(), c.wantGrow) << c.blockSize << "/" << c.held;
    EXPECT_EQ(q.GetCapacity(), c.wantCapacity) << c.blockSize << "/" << c.held;
    ASSERT_EQ(q.ToDo(), c.held);
    // Offsets 0 to 4 were consumed, so the first message kept has offset 5; Resize leaves offsets
    // and order alone.
    for (int i = 0; i < c.held; ++i) ASSERT_EQ(q.Get(i)->mOffset, i + 5);
  }
}

}  // namespace
