// The MIDI input callback with the byte vectors a MIDI input may deliver: whole messages,
// byte streams with running status and real-time bytes, SysEx of every size, and garbage.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_midiin.h"
#include "test_host_support.h"

using hosttest::RecordingHost;
using Bytes = std::vector<uint8_t>;

namespace {

// A SysEx message of size bytes in all (0xF0, the body, 0xF7), the body counting up.
Bytes sysex(size_t size)
{
  // The size must be at least 2, for the start and end bytes. The body wraps at 128 to stay below
  // 0x80: in sysex(512) byte 127 is 127 and byte 128 is 0 again, so nothing inside looks like a
  // status.
  Bytes b(size, 0);
  for (size_t i = 1; i + 1 < size; ++i) b[i] = (uint8_t)(i % 128);
  b.front() = 0xF0;
  b.back() = 0xF7;
  return b;
}

Bytes concatBytes(Bytes a, const Bytes& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Short messages as three bytes each (data bytes that the message has not are 0).
std::vector<Bytes> shorts(const std::vector<ideck::IMidiMsg>& msgs)
{
  std::vector<Bytes> out;
  for (const ideck::IMidiMsg& m : msgs)
  {
    // Messages from the callback carry no frame position, so each is expected at the start of the
    // block.
    EXPECT_EQ(m.mOffset, 0);
    // Always three bytes, so a program change C3 5 compares as {C3, 5, 0}.
    out.push_back({m.mStatus, m.mData1, m.mData2});
  }
  return out;
}

// Short messages and SysEx are recorded in separate lists, so a case does not check the order
// between the two kinds; SplittingCountsWhatItDelivers does that.
struct CallbackCase
{
  std::string name;
  Bytes in;
  std::vector<Bytes> shortOut;  // status, data 1, data 2
  std::vector<Bytes> sysexOut;
};

std::vector<CallbackCase> callbackCases()
{
  Bytes sysexWithClock = sysex(512);
  // The clock lands inside the body. It must come out as a short message of its own, which leaves
  // 512 bytes for the SysEx, just within the limit, and equal to sysex(512).
  sysexWithClock.insert(sysexWithClock.begin() + 100, 0xF8);  // 513 bytes with the clock

  // A real-time byte inside a message comes out before it: in 90 F8 60 FE 100 the note is complete
  // only at its last byte, after both F8 and FE. Running status outlives real-time bytes but not
  // system common or SysEx, so the data bytes after those are dropped.
  return {
    {"note on", {0x90, 60, 100}, {{0x90, 60, 100}}, {}},
    {"notes on other channels pass unchanged", {0x9F, 60, 100}, {{0x9F, 60, 100}}, {}},
    {"program change has two bytes", {0xC3, 5}, {{0xC3, 5, 0}}, {}},
    {"channel pressure", {0xD0, 40}, {{0xD0, 40, 0}}, {}},
    {"two messages in one go", {0x90, 60, 100, 0x80, 60, 0}, {{0x90, 60, 100}, {0x80, 60, 0}}, {}},
    {"running status", {0x90, 60, 100, 62, 90, 64, 0}, {{0x90, 60, 100}, {0x90, 62, 90}, {0x90, 64, 0}}, {}},
    {"running status of one-byte messages", {0xC0, 5, 6}, {{0xC0, 5, 0}, {0xC0, 6, 0}}, {}},
    {"real-time bytes inside a message",
     {0x90, 0xF8, 60, 0xFE, 100},
     {{0xF8, 0, 0}, {0xFE, 0, 0}, {0x90, 60, 100}},
     {}},
    {"real-time bytes keep running status",
     {0xB1, 1, 10, 0xF8, 1, 20},
     {{0xB1, 1, 10}, {0xF8, 0, 0}, {0xB1, 1, 20}},
     {}},
    {"active sensing alone", {0xFE}, {{0xFE, 0, 0}}, {}},
    {"system common messages", {0xF2, 1, 2, 0xF1, 3, 0xF6}, {{0xF2, 1, 2}, {0xF1, 3, 0}, {0xF6, 0, 0}}, {}},
    {"system common cancels running status", {0x90, 60, 100, 0xF3, 1, 62, 100}, {{0x90, 60, 100}, {0xF3, 1, 0}}, {}},
    {"data bytes without a status", {60, 100}, {}, {}},
    {"a single data byte", {0x3C}, {}, {}},
    {"a stray data byte after a note", {0x90, 60, 100, 0}, {{0x90, 60, 100}}, {}},
    {"a note that lacks its velocity", {0x90, 60}, {}, {}},
    {"a lone status byte", {0x90}, {}, {}},
    {"a message cut off by the next", {0x90, 60, 0x80, 60, 0}, {{0x80, 60, 0}}, {}},
    {"a lone end of SysEx", {0xF7}, {}, {}},
    {"empty input", {}, {}, {}},
    {"SysEx without a body", {0xF0, 0xF7}, {}, {{0xF0, 0xF7}}},
    {"SysEx of one byte", {0xF0, 0x7D, 0xF7}, {}, {{0xF0, 0x7D, 0xF7}}},
    {"a lone start of SysEx", {0xF0}, {}, {}},
    {"SysEx of 512 bytes", sysex(512), {}, {sysex(512)}},
    {"SysEx of 513 bytes is dropped", sysex(513), {}, {}},
    {"a long SysEx does not hide what follows", concatBytes(sysex(2000), {0x90, 61, 1}), {{0x90, 61, 1}}, {}},
    {"real-time bytes inside SysEx do not count", sysexWithClock, {{0xF8, 0, 0}}, {sysex(512)}},
    {"SysEx cut off by a status byte", {0xF0, 1, 2, 0x90, 60, 100}, {{0x90, 60, 100}}, {}},
    {"SysEx without its end", {0xF0, 1, 2, 3, 4}, {}, {}},
    {"SysEx between notes",
     {0x90, 60, 100, 0xF0, 1, 0xF7, 0x80, 60, 0},
     {{0x90, 60, 100}, {0x80, 60, 0}},
     {{0xF0, 1, 0xF7}}},
    {"no running status after SysEx", {0x90, 60, 100, 0xF0, 1, 0xF7, 62, 100}, {{0x90, 60, 100}}, {{0xF0, 1, 0xF7}}},
  };
}

TEST(MidiInputCallbackTest, DeliversWholeMessagesAndDropsTheRest)
{
  // The plug-in's constructor reads this global, so it is reset before a host is built, whatever
  // setup another test left in it.
  hosttest::gSetup = hosttest::PlugSetup();
  for (const CallbackCase& c : callbackCases())
  {
    SCOPED_TRACE(c.name);
    // A new host for each case, since the plug-in's lists only grow and would carry messages over.
    RecordingHost host(true);
    host.Plug().SetBlockSize(64);
    host.Receive(std::vector<unsigned char>(c.in.begin(), c.in.end()));
    double l[64], r[64];
    double* outs[2] = {l, r};
    // The received messages reach the plug-in's lists only when a block is processed. The setup
    // has no input channels, hence the null inputs, but two outputs, which ProcessBlock fills and
    // so need real buffers.
    host.Plug().AppProcess(nullptr, outs, 64);

    EXPECT_EQ(shorts(host.Plug().processed), c.shortOut);
    EXPECT_EQ(host.Plug().sysex, c.sysexOut);
  }
}

TEST(MidiInputCallbackTest, SplittingCountsWhatItDelivers)
{
  // The splitter on its own, as any byte source can use it.
  const Bytes in = {0x90, 60, 100, 0xF8, 62, 100, 0xF0, 1, 0xF7, 0x33, 0xF7};
  std::vector<Bytes> got;
  // Both callbacks append to one list, so the order across short messages and SysEx is checked
  // too. The four are the note, the clock, the note 62 by running status and the SysEx; the stray
  // 0x33 and the lone 0xF7 after it are neither delivered nor counted.
  const int n = ideck::SplitMidiInput(
    in.data(), in.size(),
    [&](const ideck::IMidiMsg& m) {
      got.push_back({m.mStatus, m.mData1, m.mData2});
    },
    [&](const ideck::SysExData& d) { got.push_back(Bytes(d.mData, d.mData + d.mSize)); });
  EXPECT_EQ(n, 4);
  const std::vector<Bytes> want = {{0x90, 60, 100}, {0xF8, 0, 0}, {0x90, 62, 100}, {0xF0, 1, 0xF7}};
  EXPECT_EQ(got, want);

  // The size is not zero, so it is the null pointer alone that must give 0.
  EXPECT_EQ(ideck::SplitMidiInput(
              nullptr, 5, [](const ideck::IMidiMsg&) {}, [](const ideck::SysExData&) {}),
            0);
}

TEST(MidiInputCallbackTest, DataByteCountsFollowTheStatus)
{
  // -1 stands for a byte with no fixed count: a data byte, or 0xF0, whose length is open. For
  // channel messages the low four bits, the channel, make no difference.
  const struct
  {
    uint8_t status;
    int count;
  } table[] = {{0x00, -1}, {0x7F, -1}, {0x80, 2}, {0x9F, 2}, {0xAF, 2}, {0xB0, 2}, {0xC5, 1}, {0xD0, 1}, {0xE0, 2},
               {0xF0, -1}, {0xF1, 1},  {0xF2, 2}, {0xF3, 1}, {0xF4, 0}, {0xF6, 0}, {0xF7, 0}, {0xF8, 0}, {0xFF, 0}};
  // The cast prints the status as a number; a uint8_t would be printed as a character.
  for (const auto& t : table) EXPECT_EQ(ideck::MidiDataBytes(t.status), t.count) << (int)t.status;
}

TEST(MidiInputCallbackTest, ASplitInputIsQueuedWholeButForTheSysExRingsRoom)
{
  // 40 notes in one byte stream (running status) and five SysEx messages: the 40 notes and
  // the first 4 SysEx messages reach processing.
  hosttest::gSetup = hosttest::PlugSetup();
  RecordingHost host(true);
  host.Plug().SetBlockSize(64);
  // A single status byte serves all 40 notes, and the key is the note's index, so a lost or
  // reordered note shows below. Processing runs for one block of 64 frames only, so the 40 must
  // fit in what that block takes.
  std::vector<unsigned char> in = {0x90};
  for (int i = 0; i < 40; ++i)
  {
    in.push_back((unsigned char)i);
    in.push_back(1);
  }
  for (int i = 0; i < 5; ++i)
  {
    in.push_back(0xF0);
    // The body byte numbers the message, so the check of sysex[3] shows that the first four were
    // kept and the last was the one left out.
    in.push_back((unsigned char)i);
    in.push_back(0xF7);
  }
  host.Receive(in);
  double l[64], r[64];
  double* outs[2] = {l, r};
  host.Plug().AppProcess(nullptr, outs, 64);

  // Asserted, not just expected, because the loop below indexes all 40.
  ASSERT_EQ(host.Plug().processed.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(host.Plug().processed[(size_t)i].mData1, i);
  ASSERT_EQ(host.Plug().sysex.size(), 4u);
  EXPECT_EQ(host.Plug().sysex[3], (Bytes{0xF0, 3, 0xF7}));
}

}  // namespace
