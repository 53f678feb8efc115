// The MIDI output's queue towards a port of bounded room (a JACK cycle's buffer, the ALSA
// sending thread): what the port refuses waits and goes first, in order, SysEx in its place;
// past the queue's capacity only releases are kept, and nothing overtakes them.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_midioutqueue.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Message i of an output stream: short messages of 3, 2 and 1 bytes, now and then a SysEx.
Bytes OutputNumber(int i)
{
  if (i % 997 == 13) return {0xF0, 0x7D, (uint8_t)(i & 0x7F), (uint8_t)((i >> 7) & 0x7F), 0xF7};
  switch (i % 4)
  {
    case 0: return {(uint8_t)(0x90 | (i % 16)), (uint8_t)(i & 0x7F), (uint8_t)(1 + (i >> 7) % 127)};
    case 1: return {0xC5, (uint8_t)(i & 0x7F)};
    case 2: return {0xF8};
    default: return {(uint8_t)(0x80 | (i % 16)), (uint8_t)(i & 0x7F), 0};
  }
}

// A port that takes at most room messages a cycle.
template <int N, int R>
int DrainInto(ideck::MidiOutputQueue<N, R>& q, int room, std::vector<Bytes>& got)
{
  int taken = 0;
  return q.Drain(1 << 30, [&](const uint8_t* b, size_t n) {
    if (taken == room) return false;
    ++taken;
    got.emplace_back(b, b + n);
    return true;
  });
}

TEST(MidiOutputQueueTest, WhatAPortHasNoRoomForGoesOutInTheNextCyclesInOrder)
{
  // More messages each cycle than the port takes, for a while, then none: the backlog grows,
  // and every message goes out once, byte for byte, in the order queued.
  const struct
  {
    int perCycle, room, cycles;
  } cases[] = {{300, 100, 10}, {4000, 2700, 8}, {50, 1, 4}, {1, 1, 3}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.perCycle) + " a cycle into room for " + std::to_string(c.room));
    ideck::MidiOutputQueue<16384, 16> q;
    std::vector<Bytes> want, got;
    int next = 0;
    for (int cycle = 0; cycle < c.cycles; ++cycle)
    {
      DrainInto(q, c.room, got);
      for (int i = 0; i < c.perCycle; ++i, ++next)
      {
        const Bytes m = OutputNumber(next);
        ASSERT_TRUE(q.Push(m.data(), m.size())) << next;
        want.push_back(m);
      }
    }
    for (int cycle = 0; !q.Empty() && cycle < 100000; ++cycle) DrainInto(q, c.room, got);
    EXPECT_TRUE(got == want) << got.size() << " of " << want.size();
  }
}

TEST(MidiOutputQueueTest, PastItsCapacityOnlyReleasesAreKeptAndNothingOvertakesThem)
{
  constexpr int kCap = 64;
  ideck::MidiOutputQueue<kCap, 4> q;
  const auto push = [&](const Bytes& m) { return q.Push(m.data(), m.size()); };
  std::vector<Bytes> want;
  for (int k = 0; k < kCap; ++k)
  {
    want.push_back({0x90, (uint8_t)k, 100});
    ASSERT_TRUE(push(want.back()));
  }

  // Full: a note-on, a sustain pedal down and a SysEx are dropped; a note-off, the pedals
  // up, a reset of all controllers and an all-notes-off are kept.
  const struct
  {
    Bytes msg;
    bool kept;
  } cases[] = {
    {{0x91, 1, 100}, false},        {{0x80, 5, 0}, true},   {{0xB3, 64, 127}, false}, {{0xB3, 64, 0}, true},
    {{0xF0, 0x7D, 1, 0xF7}, false}, {{0xB5, 123, 0}, true}, {{0x92, 7, 0}, true},     {{0xE0, 0, 64}, false},
    {{0xB6, 69, 10}, true},         {{0xB6, 121, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(push(c.msg), c.kept) << (int)c.msg[0] << " " << (int)c.msg[1];

  // The port takes ten; a note then goes in behind the kept releases, in the order they
  // are kept: note-offs by channel and key, pedals up, reset all controllers, all notes off.
  std::vector<Bytes> got;
  ASSERT_EQ(DrainInto(q, 10, got), 10);
  const Bytes later = {0x93, 9, 100};
  ASSERT_TRUE(push(later));
  want.insert(want.end(),
              {{0x80, 5, 0}, {0x82, 7, 0}, {0xB3, 64, 0}, {0xB6, 69, 0}, {0xB6, 121, 0}, {0xB5, 123, 0}, later});
  while (DrainInto(q, 7, got) > 0)
  {}
  EXPECT_TRUE(q.Empty());
  EXPECT_TRUE(got == want) << got.size() << " of " << want.size();

  // Cleared, nothing waits.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(push({0x90, 1, 1}));
  q.Clear();
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(DrainInto(q, 10, got), 0);
}

}  // namespace
