// Joining JACK MIDI events into whole messages: each event passes as it is, a SysEx split
// over events is joined up to 512 bytes, and an unterminated one never holds up the input.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_jackmidiin.h"

using Bytes = std::vector<uint8_t>;

namespace {

// A SysEx start followed by n data bytes (no end byte).
Bytes openSysex(size_t n)
{
  // The end byte is left to the caller, so openSysex(510) is 511 bytes and comes to exactly 512
  // with its 0xF7, while openSysex(511) comes to 513. The filler is below 0x80, so no body byte
  // reads as a status.
  Bytes b(n + 1, 0x11);
  b[0] = 0xF0;
  return b;
}

Bytes concat(Bytes a, const Bytes& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The events go one by one into a single joiner; out lists the callbacks expected over all of
// them, in order.
struct Case
{
  std::string name;
  std::vector<Bytes> events;
  std::vector<Bytes> out;
  // What IsInsideSysEx must answer after the last event: true only while an open SysEx still waits
  // for its end.
  bool insideAfter = false;
};

std::vector<Case> cases()
{
  const Bytes noteOff = {0x80, 60, 0};
  const Bytes allNotesOff = {0xB0, 123, 0};
  // In the real-time case the 1 behind 0xF8 still belongs to the open SysEx, so the clock comes
  // out first and the joined message ends as F0 7D 1 F7.
  return {
    {"a whole message passes as it is", {{0x90, 60, 100}}, {{0x90, 60, 100}}},
    {"a whole SysEx passes as it is", {{0xF0, 0x7D, 1, 0xF7}}, {{0xF0, 0x7D, 1, 0xF7}}},
    {"an empty event gives nothing", {{}}, {}},
    {"stray data bytes are passed on for the splitter to drop", {{60, 100}}, {{60, 100}}},
    {"an event with several messages passes whole", {{0x90, 60, 100, 0x80, 60, 0}}, {{0x90, 60, 100, 0x80, 60, 0}}},
    {"an unterminated SysEx does not hold up the note-off and all-notes-off after it",
     {{0xF0, 1, 2}, noteOff, allNotesOff},
     {noteOff, allNotesOff}},
    {"an unterminated SysEx is dropped for the next SysEx", {{0xF0, 1}, {0xF0, 2, 0xF7}}, {{0xF0, 2, 0xF7}}},
    {"an unterminated SysEx alone waits for its end", {{0xF0, 1, 2}}, {}, true},
    {"a SysEx split over events is joined", {{0xF0, 0x7D, 1}, {2}, {3, 0xF7}}, {{0xF0, 0x7D, 1, 2, 3, 0xF7}}},
    {"real-time bytes between the parts come out at once",
     {{0xF0, 0x7D}, {0xF8, 1}, {0xFE}, {0xF7}},
     {{0xF8}, {0xFE}, {0xF0, 0x7D, 1, 0xF7}}},
    {"what follows the end byte in the same event starts afresh",
     {{0xF0, 1}, {2, 0xF7, 0x90, 60, 100}},
     {{0xF0, 1, 2, 0xF7}, {0x90, 60, 100}}},
    {"a joined SysEx of 512 bytes is kept", {openSysex(510), {0xF7}}, {concat(openSysex(510), {0xF7})}},
    {"a joined SysEx of 513 bytes is dropped", {openSysex(511), {0xF7}, noteOff}, {noteOff}},
    {"an unterminated SysEx longer than 512 bytes costs no more than 512",
     {openSysex(600), Bytes(4000, 0x22), noteOff},
     {noteOff}},
    {"a skipped SysEx ends at its end byte", {openSysex(700), {0x22, 0xF7}, allNotesOff}, {allNotesOff}},
  };
}

TEST(MidiEventJoinerTest, EventsBecomeWholeMessages)
{
  for (const Case& c : cases())
  {
    // A joiner keeps an open SysEx between calls to Feed, so each case needs its own.
    ideck::MidiEventJoiner joiner;
    std::vector<Bytes> got;
    // One Feed may call back several times, or not at all.
    for (const Bytes& e : c.events)
      joiner.Feed(e.data(), e.size(), [&](const uint8_t* b, size_t n) { got.emplace_back(b, b + n); });
    EXPECT_EQ(got, c.out) << c.name;
    EXPECT_EQ(joiner.IsInsideSysEx(), c.insideAfter) << c.name;
  }
}

}  // namespace
