// The standalone plug-in class: the MIDI input callback into its queues (and none while no
// stream runs), one sub-block of processing, MIDI output through the host, the editor's
// resize, and the MIDI entry points called from a thread of another role.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "KIT/KIT_ThreadRole.h"
#include "test_host_support.h"

using hosttest::RecordingHost;
using hosttest::RecordingPlug;
using ideck::IMidiMsg;

namespace {

class AppProcessTest : public ::testing::Test
{
protected:
  void SetUp() override { hosttest::gSetup = hosttest::PlugSetup(); }

  // One sub-block into two output buffers of 64 frames.
  static void process(RecordingHost& host, double** inputs = nullptr)
  {
    double* outs[2] = {sOut[0], sOut[1]};
    host.Plug().AppProcess(inputs, outs, 64);
  }

  static double sOut[2][64];
};

double AppProcessTest::sOut[2][64];

TEST_F(AppProcessTest, ShortMessagesAndSysExFromTheInputCallback)
{
  RecordingHost host(true);
  host.Plug().SetBlockSize(64);
  host.Receive({0xFE});
  host.Receive({0xC0, 5});
  host.Receive({0x90, 60, 100});
  host.Receive({0x90, 60, 100, 0});  // a note and a stray data byte: the byte is dropped
  std::vector<unsigned char> sysex(512, 0x11);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  host.Receive(sysex);
  host.Receive(std::vector<unsigned char>(512, 0x11));  // no status byte: dropped
  sysex.insert(sysex.begin() + 1, 0x22);
  host.Receive(sysex);  // too long: dropped
  host.Receive({});
  ideck::IDeckAPPHost::MIDICallback(0.0, nullptr, &host);
  ideck::IDeckAPPHost::MIDICallback(0.0, nullptr, nullptr);
  process(host);

  const auto& got = host.Plug().processed;
  ASSERT_EQ(got.size(), 4u);
  const IMidiMsg want[4] = {IMidiMsg(0, 0xFE, 0, 0), IMidiMsg(0, 0xC0, 5, 0), IMidiMsg(0, 0x90, 60, 100),
                            IMidiMsg(0, 0x90, 60, 100)};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(got[(size_t)i].mOffset, want[i].mOffset);
    EXPECT_EQ(got[(size_t)i].mStatus, want[i].mStatus);
    EXPECT_EQ(got[(size_t)i].mData1, want[i].mData1);
    EXPECT_EQ(got[(size_t)i].mData2, want[i].mData2);
  }
  ASSERT_EQ(host.Plug().sysex.size(), 1u);
  EXPECT_EQ(host.Plug().sysex[0].size(), 512u);
  EXPECT_EQ(host.Plug().sysex[0][1], 0x11);
}

TEST_F(AppProcessTest, ASubBlockTakesItsShareOfTheInputAndTheRestWaitsForTheNext)
{
  // 300 notes and five SysEx messages before one sub-block: a share of the notes in each
  // sub-block, in order, none lost; the SysEx ring keeps four.
  constexpr int kShare = ideck::IDeckAPP::kMidiInputPerSubBlock;
  RecordingHost host(true);
  for (int i = 0; i < 300; ++i) host.Receive({0x90, (unsigned char)(i % 128), (unsigned char)(1 + i / 128)});
  for (int i = 0; i < 5; ++i) host.Receive({0xF0, (unsigned char)i, 0, 0xF7});
  const auto& got = host.Plug().processed;
  for (size_t want : {(size_t)kShare, (size_t)2 * kShare, (size_t)300, (size_t)300})
  {
    process(host);
    ASSERT_EQ(got.size(), want);
  }
  for (int i = 0; i < 300; ++i)
  {
    EXPECT_EQ(got[(size_t)i].mData1, i % 128);
    EXPECT_EQ(got[(size_t)i].mData2, 1 + i / 128);
  }
  ASSERT_EQ(host.Plug().sysex.size(), 4u);
  EXPECT_EQ(host.Plug().sysex.back()[1], 3);
}

TEST_F(AppProcessTest, InputIsEchoedToTheEditorButTheEditorsOwnMidiIsNot)
{
  RecordingHost host(true);
  host.Receive({0x90, 60, 100});
  host.Receive({0xF0, 1, 2, 0xF7});
  host.Plug().SendMidiMsgFromUI(IMidiMsg(0, 0x80, 61, 0));
  process(host);
  ASSERT_EQ(host.Plug().processed.size(), 2u);
  EXPECT_EQ(host.Plug().processed[0].mData1, 60);
  EXPECT_EQ(host.Plug().processed[1].mData1, 61);

  host.Plug().TimerTick();
  ASSERT_EQ(host.Plug().echoed.size(), 1u);
  EXPECT_EQ(host.Plug().echoed[0].mData1, 60);
  EXPECT_EQ(host.Plug().echoedSysex, std::vector<int>{4});
}

TEST_F(AppProcessTest, InputStopsWhileTheHostExits)
{
  RecordingHost host(true);
  host.SetExiting();
  host.Receive({0x90, 60, 100});
  host.Receive({0xF0, 1, 2, 0xF7});
  process(host);
  EXPECT_TRUE(host.Plug().processed.empty());
  EXPECT_TRUE(host.Plug().sysex.empty());
}

TEST_F(AppProcessTest, InputWhileNoStreamRunsIsDroppedAndNothingOldPlaysWhenOneStarts)
{
  RecordingHost host(true);
  host.Plug().SetBlockSize(64);
  host.Receive({0x90, 60, 100});
  process(host);
  // Still waiting when the stream ends; then more while none runs, as a device or server
  // gone, or Preferences restarting the stream.
  host.Receive({0x90, 61, 100});
  host.CloseAudio();
  host.Receive({0x90, 62, 100});
  host.Receive({0xC0, 7});
  host.Receive({0xF0, 1, 2, 0xF7});
  host.PrepareStream(48000.0, 256, 0, 2);
  // Input while the new stream runs is taken, all of it.
  for (int k = 0; k < 200; ++k) host.Receive({0x90, (unsigned char)(k % 128), (unsigned char)(1 + k / 128)});
  for (int b = 0; b < 3; ++b) process(host);

  const auto& got = host.Plug().processed;
  ASSERT_EQ(got.size(), 201u);
  EXPECT_EQ(got[0].mData1, 60);
  for (int k = 0; k < 200; ++k)
  {
    EXPECT_EQ(got[(size_t)k + 1].mData1, k % 128);
    EXPECT_EQ(got[(size_t)k + 1].mData2, 1 + k / 128);
  }
  EXPECT_TRUE(host.Plug().sysex.empty());
}

TEST_F(AppProcessTest, AnInstrumentNeverSeesHostInput)
{
  double inL[64], inR[64];
  for (int i = 0; i < 64; ++i) inL[i] = inR[i] = 1.0;
  double* ins[2] = {inL, inR};

  struct Case
  {
    int plugType;
    bool hostInputs;
  } cases[] = {{ideck::kPlugTypeInstrument, false}, {ideck::kPlugTypeEffect, true}};
  for (const Case& c : cases)
  {
    hosttest::gSetup.channelIO = "2-2";
    hosttest::gSetup.plugType = c.plugType;
    RecordingHost host(true);
    host.Plug().SetBlockSize(64);
    process(host, ins);
    process(host, ins);  // connections are made again in every sub-block
    RecordingPlug& plug = host.Plug();
    ASSERT_EQ(plug.seenInputs.size(), 2u);
    EXPECT_EQ(plug.seenInputs[0] == inL, c.hostInputs);
    EXPECT_EQ(plug.seenInputs[1] == inR, c.hostInputs);
    EXPECT_EQ(plug.inputSum, c.hostInputs ? 128.0 : 0.0);
    EXPECT_EQ(plug.seenOutputs[0], sOut[0]);
    EXPECT_EQ(plug.seenOutputs[1], sOut[1]);
  }
}

TEST_F(AppProcessTest, ExactlyTheFramesGivenAreProcessed)
{
  RecordingHost host(true);
  host.Plug().SetBlockSize(64);
  for (double& x : sOut[1]) x = -1.0;
  double* outs[2] = {sOut[0], sOut[1]};
  host.Plug().AppProcess(nullptr, outs, 10);
  EXPECT_EQ(host.Plug().lastFrames, 10);
  EXPECT_EQ(sOut[1][9], 0.25);
  EXPECT_EQ(sOut[1][10], -1.0) << "beyond the frames given, the buffer is not touched";

  // More frames than the block size: every one of them is written.
  std::vector<double> longL(160, -1.0), longR(160, -1.0);
  double* longOuts[2] = {longL.data(), longR.data()};
  host.Plug().AppProcess(nullptr, longOuts, 160);
  EXPECT_EQ(longL, std::vector<double>(160, 0.25));
  EXPECT_EQ(longR, std::vector<double>(160, 0.25));

  // Nothing for no frames; without output buffers the plug-in writes into its own.
  host.Plug().blocks = 0;
  host.Plug().AppProcess(nullptr, outs, 0);
  EXPECT_EQ(host.Plug().blocks, 0);
  host.Plug().AppProcess(nullptr, nullptr, 64);
  EXPECT_EQ(host.Plug().blocks, 1);
}

TEST_F(AppProcessTest, MidiOutputGoesThroughTheHostOnlyWhenThePlugInSendsMidi)
{
  {
    RecordingHost host(true);
    EXPECT_TRUE(host.Plug().SendMidiMsg(IMidiMsg(5, 0x90, 60, 100)));
    const uint8_t bytes[3] = {0xF0, 0x01, 0xF7};
    EXPECT_TRUE(host.Plug().SendSysEx(ideck::ISysEx(0, bytes, 3)));
    host.Plug().SendSysexMsgFromUI(ideck::ISysEx(0, bytes, 2));  // sent at once
    EXPECT_FALSE(host.Plug().SendSysEx(ideck::ISysEx(0, bytes, 0)));
    EXPECT_FALSE(host.Plug().SendSysEx(ideck::ISysEx(0, nullptr, 3)));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].mOffset, 5);
    ASSERT_EQ(host.sentSysex.size(), 2u);
    EXPECT_EQ(host.sentSysex[1], (std::vector<uint8_t>{0xF0, 0x01}));
  }
  {
    hosttest::gSetup.midiOut = false;
    RecordingHost host(true);
    EXPECT_FALSE(host.Plug().SendMidiMsg(IMidiMsg(0, 0x90, 60, 100)));
    EXPECT_TRUE(host.sent.empty());
  }
  {
    hosttest::gSetup.midiOut = true;
    ideck::InstanceInfo noHost;
    hosttest::RecordingPlug plug(noHost);
    EXPECT_FALSE(plug.SendMidiMsg(IMidiMsg(0, 0x90, 60, 100)));
  }
}

TEST_F(AppProcessTest, EditorResizeToTheCurrentSizeChangesNothing)
{
  RecordingHost host(true);
  RecordingPlug& plug = host.Plug();
  EXPECT_FALSE(plug.EditorResize(300, 200));
  // No main window to fit: the editor keeps its size.
  EXPECT_FALSE(plug.EditorResize(400, 300));
  EXPECT_EQ(plug.GetEditorWidth(), 300);
  EXPECT_EQ(plug.GetEditorHeight(), 200);
  EXPECT_TRUE(plug.EditorResizeFromUI(400, 300, false));
}

// The sending thread's sink, as the host hands it to its sender.
struct SenderSink : ideck::IDeckAPPHost
{
  using IDeckAPPHost::WriteMidiOutput;
};

TEST(AppThreadRoleDeathTest, MidiEntryPointsStopOnAThreadOfAnotherRole)
{
  if (!kit::kChecksOn) GTEST_SKIP() << "checks are off in this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<unsigned char> note{0x90, 60, 100};
  EXPECT_DEATH(
    {
      kit::SetThreadRole(kit::ThreadRole::kAudio);
      ideck::IDeckAPPHost::MIDICallback(0.0, &note, nullptr);
    },
    "queued by the input's own thread");
  EXPECT_DEATH(
    {
      kit::SetThreadRole(kit::ThreadRole::kMain);
      SenderSink::WriteMidiOutput(nullptr, note.data(), note.size());
    },
    "written by the sending thread");
}

}  // namespace
