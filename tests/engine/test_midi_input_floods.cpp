// Bursts and floods of MIDI input from another thread, as the MIDI library's input thread
// sends them: they wait for room in the instrument's input and lose no release.
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_host.h"
#include "test_midi_input_case.h"

namespace {

// The case, its helpers and its names for messages.
using namespace midiinput;
using sessiontest::kBlock;

// Waits (bounded) until pred holds; false when it never did.
template <class Pred>
bool spinUntil(Pred pred)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!pred())
  {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Message i of a flood: notes on all channels, controllers, pressure, pitch bend,
// real-time bytes and now and then a SysEx message.
Bytes floodMessage(int i)
{
  const uint8_t ch = (uint8_t)(i % 16);
  const uint8_t key = (uint8_t)(36 + i % 48);
  switch (i % 10)
  {
    case 0: return {(uint8_t)(0x90 | ch), key, (uint8_t)(1 + i % 127)};
    case 1: return {(uint8_t)(0xB0 | ch), 1, (uint8_t)(i % 128)};
    case 2: return {(uint8_t)(0xE0 | ch), (uint8_t)(i % 128), (uint8_t)(i / 128 % 128)};
    case 3: return {0xF8};
    case 4: return {(uint8_t)(0x80 | ch), (uint8_t)(36 + (i - 4) % 48), 0};
    case 5: return {(uint8_t)(0xD0 | ch), (uint8_t)(i % 128)};
    case 6: return {(uint8_t)(0xA0 | ch), key, 10};
    case 7: return i % 70 == 7 ? Bytes{0xF0, 0x7D, (uint8_t)(i % 128), 0xF7} : Bytes{0xFE};
    case 8: return {(uint8_t)(0x90 | ch), key, 0};
    default: return {(uint8_t)(0xB0 | ch), 64, (uint8_t)(i % 2 ? 127 : 0)};
  }
}

TEST_F(MidiInputTest, ABurstNeverLosesTheNoteOffBehindIt)
{
  // A key pressed, then pitch bends and its release arriving together before one block:
  // what one block does not take waits for the next, so the release comes, late by a
  // block at most per share; MIDI Thru passes on all of it in order.
  plug().setMidiThru(true);
  setParam(Quavermill::kSynthOnOff, 1);
  for (int n : {31, 32, 127, 128, 1000})
  {
    SCOPED_TRACE(std::to_string(n) + " pitch bends");
    session.Host().Log().Clear();
    std::vector<Bytes> sent = {{0x90, 60, 100}};
    feed(sent[0]);
    renderBlocks(1);
    ASSERT_TRUE(plug().getVoice().isGateOn());
    for (int i = 0; i < n; ++i) sent.push_back({0xE0, (uint8_t)(i % 128), 64});
    sent.push_back({0x80, 60, 0});
    for (size_t i = 1; i < sent.size(); ++i) feed(sent[i]);
    const int blocks = (n + 1 + ideck::IDeckAPP::kMidiInputPerSubBlock - 1) / ideck::IDeckAPP::kMidiInputPerSubBlock;
    renderBlocks(blocks - 1);
    EXPECT_TRUE(plug().getVoice().isGateOn()) << "the release came early";
    renderBlocks(1);
    EXPECT_FALSE(plug().getVoice().isGateOn());
    EXPECT_EQ(plug().getHeldKeys().Size(), 0);
    std::vector<Bytes> got;
    for (const MidiEvent& e : session.Output()) got.push_back(e.bytes);
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " passed on";
  }
}

TEST_F(MidiInputTest, AFloodOfInputWaitsItsTurnAndLeavesNoKeyHeld)
{
  // One second of audio: 750 blocks of 64 frames at 48 kHz, with 100,000 messages
  // arriving in it. MIDI Thru shows every message that reached the instrument.
  constexpr int kBlocks = 750;
  constexpr int kMessages = 100000;
  constexpr int kShare = ideck::IDeckAPP::kMidiInputPerSubBlock;
  plug().setMidiThru(true);
  setParam(Quavermill::kSynthOnOff, 1);
  const int queueCapacity = plug().getMidiQueue().GetCapacity();
  ideck::IDeckAPPHost* host = &session.Host();
  const auto toVectors = [](Bytes (*make)(int)) {
    std::vector<std::vector<unsigned char>> m;
    m.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
    {
      const Bytes b = make(i);
      m.emplace_back(b.begin(), b.end());
    }
    return m;
  };
  const auto perBlockAtMost = [&](int64_t from, int most) {
    std::vector<int> perBlock((size_t)((session.Position() - from) / kBlock) + 1, 0);
    for (const MidiEvent& e : session.Output()) ++perBlock[(size_t)((e.pos - from) / kBlock)];
    for (int n : perBlock) ASSERT_LE(n, most);
  };

  // First in step with processing: each block's share arrives before the block runs. A
  // block takes a share of it and the rest waits, so every short message is passed on,
  // in order.
  std::vector<std::vector<unsigned char>> messages = toVectors(floodMessage);
  const auto batchStart = [&](int block) { return (int)((long long)block * kMessages / kBlocks); };
  std::atomic<int> pushed{0}, processed{0};
  std::atomic<bool> inStep{true};
  std::thread input([&] {
    for (int b = 0; b < kBlocks && inStep; ++b)
    {
      for (int i = batchStart(b); i < batchStart(b + 1); ++i)
        ideck::IDeckAPPHost::MIDICallback(0.0, &messages[(size_t)i], host);
      pushed = b + 1;
      if (!spinUntil([&] { return processed.load() > b; })) return;
    }
  });
  std::vector<Bytes> want;
  for (int i = 0; i < kMessages; ++i)
    if (floodMessage(i)[0] != 0xF0) want.push_back(floodMessage(i));  // SysEx is not passed on
  std::thread audio([&] {
    for (int b = 0; b < kBlocks; ++b)
    {
      if (!spinUntil([&] { return pushed.load() > b; }))
      {
        inStep = false;
        processed = kBlocks;
        return;
      }
      renderBlocks(1);
      processed = b + 1;
    }
    // What waits goes in the next blocks.
    for (int b = 0; b < 100 && session.Host().Log().Size() < want.size(); ++b) renderBlocks(1);
  });
  input.join();
  audio.join();
  ASSERT_TRUE(inStep);
  std::vector<Bytes> got;
  for (const MidiEvent& e : session.Output()) got.push_back(e.bytes);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "every message is passed on in its order";
  perBlockAtMost(0, kShare);

  // Then free-running: the input thread pushes as fast as it can while processing runs, a
  // sender that releases every note it starts amid pitch bends, pressure and controllers.
  // Whatever the queue had to drop, every release went through: no key stays held.
  const auto releasing = [](int i) -> Bytes {
    const int n = i / 8, ch = n % 16;
    const uint8_t key = (uint8_t)(36 + n % 48);
    switch (i % 8)
    {
      case 0: return {(uint8_t)(0x90 | ch), key, (uint8_t)(1 + n % 127)};
      case 1: return {(uint8_t)(0xB0 | ch), 64, 127};
      case 7: return {(uint8_t)((n % 2 ? 0x80 : 0x90) | ch), key, 0};
      case 6: return {(uint8_t)(0xB0 | ch), 64, 0};
      case 3: return {(uint8_t)(0xD0 | ch), (uint8_t)(i % 128)};
      default: return {(uint8_t)(0xE0 | ch), (uint8_t)(i % 128), (uint8_t)(i / 128 % 128)};
    }
  };
  std::vector<std::vector<unsigned char>> flood = toVectors(+releasing);
  session.Host().Log().Clear();
  const int64_t freeStart = session.Position();
  std::atomic<bool> done{false};
  std::thread freeInput([&] {
    for (int i = 0; i < kMessages; ++i) ideck::IDeckAPPHost::MIDICallback(0.0, &flood[(size_t)i], host);
    done = true;
  });
  std::thread freeAudio([&] {
    while (!done.load()) renderBlocks(1);
    renderBlocks(ideck::IDeckAPP::kMidiInputQueueSize / kShare + 2);
  });
  freeInput.join();
  freeAudio.join();

  perBlockAtMost(freeStart, kShare);
  EXPECT_TRUE(HeldAfter(session.Output()).empty()) << "keys held at MIDI Thru";
  EXPECT_EQ(plug().getHeldKeys().Size(), 0);
  EXPECT_FALSE(plug().getVoice().isGateOn());
  EXPECT_EQ(plug().getMidiQueue().GetCapacity(), queueCapacity) << "the MIDI queue did not grow";
  EXPECT_EQ(plug().getMidiQueue().ToDo(), 0);

  // The instrument still answers: a key plays the voice.
  feed({0x90, 72, 100});
  renderBlocks(1);
  EXPECT_TRUE(plug().getVoice().isGateOn());
  EXPECT_EQ(plug().getVoice().lastNote(), 72);
}

}  // namespace
