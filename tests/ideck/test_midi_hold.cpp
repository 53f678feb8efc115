// What MIDI thru lets go of downstream once it passes nothing (MidiHeldNotes), message by
// message and channel by channel. The instrument's own thru is tested in
// tests/engine/test_midi_input.cpp, on one channel.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "IDeck/IDeckMidiHold.h"

using ideck::IMidiMsg;

namespace {

constexpr bool kPass = true;  // thru passes the message on
constexpr bool kRest = false;  // thru passes nothing; only what releases the held goes out

struct HeldStep
{
  bool passes;
  uint8_t status, data1, data2;
};

struct HeldCase
{
  const char* name;
  std::vector<HeldStep> steps;
  const char* sent;  // what goes out while resting, a line a message: its step, then its bytes
};

std::string HeldText(const IMidiMsg& m)
{
  char line[32];
  std::snprintf(line, sizeof line, "%d %02x %02x %02x\n", m.mOffset, m.mStatus, m.mData1, m.mData2);
  return line;
}

TEST(MidiHeldNotes, LetsGoOfWhatPassedAsThePlayerLetsGo)
{
  // Channel 3 is 0x?2, channel 4 0x?3; controllers 0x40 sustain, 0x42 sostenuto, 0x45 hold 2.
  const HeldCase cases[] = {
    {"a pedal followed down in steps, forgotten at 0",
     {{kPass, 0xB2, 0x40, 127},
      {kRest, 0xB2, 0x40, 60},
      {kRest, 0xB2, 0x40, 20},
      {kRest, 0xB2, 0x40, 0},
      {kRest, 0xB2, 0x40, 0},
      {kRest, 0xB2, 0x40, 10}},
     "1 b2 40 3c\n2 b2 40 14\n3 b2 40 00\n"},
    {"64 and above while resting stays in, the pedal still held",
     {{kPass, 0xB2, 0x40, 127}, {kRest, 0xB2, 0x40, 100}, {kRest, 0xB2, 0x40, 64}, {kRest, 0xB2, 0x40, 63}},
     "3 b2 40 3f\n"},
    {"a pedal passed part way is held, one passed at 0 is not",
     {{kPass, 0xB2, 0x42, 30},
      {kPass, 0xB2, 0x45, 127},
      {kPass, 0xB2, 0x45, 0},
      {kRest, 0xB2, 0x42, 0},
      {kRest, 0xB2, 0x45, 0}},
     "3 b2 42 00\n"},
    {"pedals are held per channel and per controller",
     {{kPass, 0xB2, 0x40, 127},
      {kPass, 0xB3, 0x40, 127},
      {kPass, 0xB3, 0x42, 127},
      {kRest, 0xB3, 0x45, 0},
      {kRest, 0xB2, 0x42, 0},
      {kRest, 0xB3, 0x40, 0},
      {kRest, 0xB2, 0x40, 16}},
     "5 b3 40 00\n6 b2 40 10\n"},
    {"Reset All Controllers sends its channel's held pedals to 0",
     {{kPass, 0xB2, 0x40, 127},
      {kPass, 0xB2, 0x45, 30},
      {kPass, 0xB3, 0x42, 127},
      {kRest, 0xB2, 121, 0},
      {kRest, 0xB2, 0x40, 0},
      {kRest, 0xB3, 0x42, 0}},
     "3 b2 40 00\n3 b2 45 00\n5 b3 42 00\n"},
    {"Reset All Controllers passed on lets go of its channel's pedals",
     {{kPass, 0xB2, 0x40, 127}, {kPass, 0xB2, 121, 0}, {kRest, 0xB2, 0x40, 0}},
     ""},
    {"a key's release goes out once, on its channel",
     {{kPass, 0x92, 60, 100}, {kPass, 0x93, 60, 100}, {kRest, 0x82, 60, 0}, {kRest, 0x82, 60, 0}, {kRest, 0x93, 60, 0}},
     "2 82 3c 00\n4 93 3c 00\n"},
    {"All Notes Off and All Sound Off let go of their channel's held keys",
     {{kPass, 0x92, 60, 100},
      {kPass, 0x92, 127, 100},
      {kPass, 0x92, 0, 100},
      {kPass, 0x93, 64, 100},
      {kRest, 0xB2, 123, 0},
      {kRest, 0xB2, 120, 0},
      {kRest, 0xB3, 120, 0}},
     "4 82 00 00\n4 82 3c 00\n4 82 7f 00\n6 83 40 00\n"},
    {"what is pressed while resting is neither sent nor held",
     {{kPass, 0xB2, 1, 99},
      {kRest, 0xB2, 1, 0},
      {kRest, 0x92, 60, 100},
      {kRest, 0x82, 60, 0},
      {kRest, 0xB2, 0x40, 127},
      {kRest, 0xB2, 0x40, 0},
      {kRest, 0xC2, 5, 0}},
     ""},
  };
  for (const HeldCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    ideck::MidiHeldNotes held;
    std::string sent;
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
      const HeldStep& s = c.steps[i];
      const IMidiMsg msg((int)i, s.status, s.data1, s.data2);
      if (s.passes)
        held.Passed(msg);
      else
        held.Release(msg, [&sent](const IMidiMsg& m) { sent += HeldText(m); });
    }
    EXPECT_EQ(sent, c.sent);
  }
}

}  // namespace
