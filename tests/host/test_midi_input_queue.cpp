// MIDI input on its way into processing when more comes than processing takes: the queue
// from the MIDI input thread keeps every release in order once it is full, also against a
// flood from another thread; the JACK cycles' input waits for room in its sub-blocks,
// never reordered, never losing a release, at every period.
//
// Sections: the queue from the MIDI input thread · the JACK cycles' input.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_jackmidiin.h"
#include "IDeck/APP/IDeckAPP_midiinqueue.h"

using ideck::IMidiMsg;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes bytesOf(const IMidiMsg& m) { return {m.mStatus, m.mData1, m.mData2}; }

IMidiMsg msgOf(const Bytes& b) { return IMidiMsg(0, b[0], b.size() > 1 ? b[1] : 0, b.size() > 2 ? b[2] : 0); }

// The keys (channel * 128 + key) that a stream of messages leaves held.
std::set<int> heldAfter(const std::vector<Bytes>& stream)
{
  std::set<int> held;
  for (const Bytes& b : stream)
  {
    const int kind = b[0] >> 4, key = (b[0] & 0x0F) * 128 + b[1];
    if (kind == 9 && b[2] > 0) held.insert(key);
    if (kind == 8 || (kind == 9 && b[2] == 0)) held.erase(key);
    if (kind == 0xB && (b[1] == 120 || b[1] == 123))
      for (int k = 0; k < 128; ++k) held.erase((b[0] & 0x0F) * 128 + k);
  }
  return held;
}

// ---------------------------------------------------------------------------------------
// The queue from the MIDI input thread

TEST(MidiInputQueueTest, AFullQueueKeepsEveryReleaseInOrderAndDropsTheRest)
{
  ideck::MidiInputQueue<8> q;
  std::vector<Bytes> first;
  for (uint8_t k = 0; k < 8; ++k) first.push_back({(uint8_t)(k % 2 ? 0x90 : 0xE0), k, 100});
  for (const Bytes& b : first) ASSERT_TRUE(q.Push(msgOf(b)));
  // The ring is full: releases are kept (twice the same one counts once), the rest dropped.
  const struct
  {
    Bytes in;
    bool kept;
  } overflow[] = {
    {{0x92, 62, 100}, false},  // note-on
    {{0x80, 60, 64}, true},  // note-off
    {{0xE0, 0, 70}, false},  // pitch bend
    {{0x91, 61, 0}, true},  // note-on of velocity 0
    {{0xB0, 64, 127}, false},  // sustain on
    {{0xB0, 64, 0}, true},  // sustain off
    {{0xB1, 66, 100}, false},  // sostenuto on
    {{0xB1, 66, 0}, true},  // sostenuto off
    {{0xB4, 69, 5}, true},  // hold 2 off (taken as value 0)
    {{0xB5, 121, 0}, true},  // reset all controllers: every pedal up
    {{0xB0, 1, 5}, false},  // another controller
    {{0xB3, 123, 0}, true},  // all notes off
    {{0xB2, 120, 0}, true},  // all sound off
    {{0x80, 60, 0}, true},  // the same note-off again
  };
  for (const auto& o : overflow) EXPECT_EQ(q.Push(msgOf(o.in)), o.kept) << (int)o.in[0] << " " << (int)o.in[1];

  // Room for one: the releases take it first, and what comes after them cannot overtake.
  IMidiMsg m;
  std::vector<Bytes> got;
  ASSERT_TRUE(q.Pop(m));
  got.push_back(bytesOf(m));
  EXPECT_FALSE(q.Push(msgOf({0x90, 65, 100})));
  // Room for all of them: the note follows them.
  for (int i = 0; i < 8; ++i)
  {
    ASSERT_TRUE(q.Pop(m));
    got.push_back(bytesOf(m));
  }
  EXPECT_TRUE(q.Push(msgOf({0x90, 66, 100})));
  while (q.Pop(m)) got.push_back(bytesOf(m));

  std::vector<Bytes> want = first;
  const std::vector<Bytes> after = {{0x80, 60, 0},  {0x81, 61, 0},  {0xB0, 64, 0},  {0xB1, 66, 0},  {0xB4, 69, 0},
                                    {0xB2, 120, 0}, {0xB5, 121, 0}, {0xB3, 123, 0}, {0x90, 66, 100}};
  want.insert(want.end(), after.begin(), after.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(q.Size(), 0u);

  // Releases that wait while the ring is empty are taken straight away.
  for (const Bytes& b : first) ASSERT_TRUE(q.Push(msgOf(b)));
  ASSERT_TRUE(q.Push(msgOf({0x85, 40, 0})));
  got.clear();
  while (q.Pop(m)) got.push_back(bytesOf(m));
  want = first;
  want.push_back({0x85, 40, 0});
  EXPECT_EQ(got, want);
}

TEST(MidiInputQueueTest, AFloodFromAnotherThreadLeavesNoKeyHeld)
{
  // The sender releases every note it starts, between noise; processing takes a small share
  // at a time, so the queue overflows again and again.
  constexpr int kMessages = 6 * 33000;  // whole groups: each note released
  ideck::MidiInputQueue<64> q;
  const auto message = [](int i) -> Bytes {
    const int n = i / 6, ch = n % 16, key = 36 + n % 48;
    switch (i % 6)
    {
      case 0: return {(uint8_t)(0x90 | ch), (uint8_t)key, 100};
      case 5: return {(uint8_t)((n % 3 ? 0x80 : 0x90) | ch), (uint8_t)key, 0};
      case 2: return {(uint8_t)(0xB0 | ch), 64, (uint8_t)(n % 2 ? 127 : 0)};
      default: return {(uint8_t)(0xE0 | ch), (uint8_t)(i % 128), 64};
    }
  };
  std::atomic<bool> done{false};
  int dropped = 0;
  std::thread input([&] {
    for (int i = 0; i < kMessages; ++i)
      if (!q.Push(msgOf(message(i)))) ++dropped;
    done = true;
  });
  std::vector<Bytes> got;
  IMidiMsg m;
  for (bool last = false; !last;)
  {
    last = done.load();
    for (int n = 0; n < 16 && q.Pop(m); ++n) got.push_back(bytesOf(m));
    std::this_thread::yield();
  }
  input.join();
  while (q.Pop(m)) got.push_back(bytesOf(m));

  EXPECT_GT(dropped, 0) << "the queue never overflowed";
  EXPECT_TRUE(heldAfter(got).empty()) << heldAfter(got).size() << " keys held";
  // Nothing is passed on that was not sent.
  EXPECT_LE(got.size(), (size_t)kMessages);
}

// ---------------------------------------------------------------------------------------
// The JACK cycles' input

// What processing receives, as the host's cycle and AppProcess hand it over: per sub-block,
// the held input due in it is delivered, then the sub-block takes its share.
struct Received
{
  int cycle, subBlock, offset;
  Bytes bytes;
};

class JackInputRig
{
public:
  explicit JackInputRig(uint32_t period) : mPeriod(period) {}

  // One cycle with these events (frame, bytes); sub-blocks run when playing.
  void Cycle(const std::vector<std::pair<uint32_t, Bytes>>& events, bool playing = true)
  {
    mIn.BeginCycle();
    for (const auto& [frame, b] : events) mIn.Add(frame, msgOf(b));
    if (playing)
      for (uint32_t s = 0; s * 64 < mPeriod; ++s)
      {
        mIn.Deliver(s * 64, s * 64 + 64, ideck::IDeckAPP::kMidiInputPerSubBlock, mShorts, mSysEx);
        Process((int)s);
      }
    mIn.Deliver(0, UINT32_MAX, ideck::IDeckAPP::kMidiInputPerSubBlock, mShorts, mSysEx);
    ++mCycle;
  }

  std::vector<Received> got;
  ideck::JackMidiInput mIn;

private:
  void Process(int subBlock)
  {
    IMidiMsg m;
    for (int n = 0; n < ideck::IDeckAPP::kMidiInputPerSubBlock && mShorts.Pop(m); ++n)
      got.push_back({mCycle, subBlock, m.mOffset, bytesOf(m)});
  }

  const uint32_t mPeriod;
  int mCycle = 0;
  ideck::MidiInputQueue<ideck::IDeckAPP::kMidiInputQueueSize> mShorts;
  ideck::IRingQueue<ideck::SysExData, 4> mSysEx;
};

TEST(JackMidiInputTest, ABurstWaitsForRoomInLaterSubBlocksAndNeverLosesTheNoteOff)
{
  const Bytes noteOn = {0x90, 60, 100}, noteOff = {0x80, 60, 0}, bend = {0xE0, 0, 70};
  // A note-on, then in the next cycle n pitch bends and the note-off, all at frame 0. The
  // first sub-block takes its share at frame 0; the rest follow a sub-block at a time, the
  // note-off last, whatever the period.
  for (uint32_t period : {256u, 1024u})
    for (int n : {31, 32, 127, 128, 1000})
    {
      SCOPED_TRACE("period " + std::to_string(period) + ", " + std::to_string(n) + " pitch bends");
      JackInputRig rig(period);
      rig.Cycle({{0, noteOn}});
      std::vector<std::pair<uint32_t, Bytes>> burst(n, {0, bend});
      burst.push_back({0, noteOff});
      rig.Cycle(burst);
      for (int c = 0; c < 8; ++c) rig.Cycle({});

      ASSERT_EQ(rig.got.size(), (size_t)n + 2);
      EXPECT_EQ(rig.got.back().bytes, noteOff);
      const int share = ideck::IDeckAPP::kMidiInputPerSubBlock;
      const int subBlocks = (int)period / 64;
      const int last = n / share;  // the note-off's sub-block, counted from the burst's
      EXPECT_EQ(rig.got.back().cycle, 1 + last / subBlocks);
      EXPECT_EQ(rig.got.back().subBlock, last % subBlocks);
      for (const Received& r : rig.got) EXPECT_EQ(r.offset, 0);
    }
}

TEST(JackMidiInputTest, MessagesKeepTheirSubBlockAndOffsetWhileThereIsRoom)
{
  // A period of 1024: 40 events a cycle at frame 0, and one event in each of three later
  // sub-blocks, for 50 cycles: each in its own sub-block at its offset, none carried.
  JackInputRig rig(1024);
  for (int c = 0; c < 50; ++c)
  {
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (int i = 0; i < 40; ++i) events.push_back({0, {0x90, (uint8_t)(i + 20), (uint8_t)(c % 2 ? 0 : 100)}});
    events.push_back({70, {0xB0, 1, 1}});
    events.push_back({200, {0xB0, 1, 2}});
    events.push_back({1023, {0xB0, 1, 3}});
    rig.Cycle(events);
  }
  ASSERT_EQ(rig.got.size(), 50u * 43u);
  for (size_t i = 0; i < rig.got.size(); ++i)
  {
    const Received& r = rig.got[i];
    const int k = (int)(i % 43);
    const int wantSub = k < 40 ? 0 : k == 40 ? 1 : k == 41 ? 3 : 15;
    const int wantOffset = k < 40 ? 0 : k == 40 ? 6 : k == 41 ? 8 : 63;
    ASSERT_EQ(r.cycle, (int)(i / 43)) << i;
    ASSERT_EQ(r.subBlock, wantSub) << i;
    ASSERT_EQ(r.offset, wantOffset) << i;
  }
}

TEST(JackMidiInputTest, PastItsCapacityOnlyReleasesAreKeptAndNothingOvertakesThem)
{
  // While no stream plays nothing is taken and the input piles up (a share waits in the
  // plug-in's queue). Past the capacity only releases are kept. Once a stream plays, a cycle
  // of 8192 frames hands over at most kPerCycle messages; the releases come out once what
  // came before them has, and before what came after them.
  constexpr int kCap = ideck::JackMidiInput::kCapacity;
  constexpr int kShare = ideck::IDeckAPP::kMidiInputPerSubBlock;
  const std::vector<Bytes> releases = {{0x80, 5, 0}, {0xB0, 123, 0}};
  const struct
  {
    const char* name;
    std::vector<Bytes> later;  // sent in the first cycle that plays
  } cases[] = {{"nothing sent later", {}}, {"a note sent later", {{0x90, 7, 100}}}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    JackInputRig rig(8192);
    std::vector<std::pair<uint32_t, Bytes>> flood;
    for (int i = 0; i < kCap; ++i) flood.push_back({0, {0x90, (uint8_t)(i % 128), 100}});
    for (const Bytes& b : std::vector<Bytes>{{0x90, 1, 100}, releases[0], {0xE0, 0, 0}, releases[1]})
      flood.push_back({0, b});
    rig.Cycle(flood, false);
    EXPECT_EQ(rig.mIn.Held(), kCap - kShare);

    std::vector<std::pair<uint32_t, Bytes>> later;
    for (const Bytes& b : c.later) later.push_back({100, b});
    for (int cycles = 0; rig.got.size() < (size_t)kCap + 2 + c.later.size(); ++cycles)
    {
      ASSERT_LT(cycles, 100);
      const size_t before = rig.got.size();
      rig.Cycle(cycles == 0 ? later : std::vector<std::pair<uint32_t, Bytes>>{});
      ASSERT_LE(rig.got.size() - before, (size_t)ideck::JackMidiInput::kPerCycle + kShare);
    }
    for (int i = 0; i < kCap; ++i) ASSERT_EQ(rig.got[(size_t)i].bytes[1], (uint8_t)(i % 128)) << i;
    std::vector<Bytes> tail;
    for (size_t i = kCap; i < rig.got.size(); ++i) tail.push_back(rig.got[i].bytes);
    std::vector<Bytes> want = releases;
    want.insert(want.end(), c.later.begin(), c.later.end());
    EXPECT_EQ(tail, want);
  }
}

}  // namespace
