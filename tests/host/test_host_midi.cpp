// The host's MIDI side: message sizes, behaviour without MIDI devices, and real ports on a
// private JACK server (virtual ports, port lists, the input callback and the output).
//
// Sections: message sizes and running without MIDI objects · real ports on a private JACK
// server (port lists, the virtual input, SysEx, input while no stream runs, the output and
// more of it than a cycle holds, the sending thread, device changes).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <RtMidi.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include "IDeck/APP/IDeckAPP_jackmidiin.h"
#include "KIT/KIT_ThreadRole.h"
#include "common/jack_open.h"
#include "common/jack_server.h"
#include "test_host_support.h"

using hosttest::RecordingHost;
using ideck::IMidiMsg;

// The MIDI library's JACK output keeps its ring buffers when it never reached a server; the
// leak sanitizer is told so, and nothing else.
extern "C" const char* __lsan_default_suppressions() { return "leak:jack_ringbuffer_create\n"; }

namespace {

TEST(HostMidiTest, ShortMessagesHaveTheSizeTheirStatusCallsFor)
{
  const struct
  {
    unsigned char status;
    int size;
  } cases[] = {
    {0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x9F, 3}, {0xA0, 3}, {0xB5, 3}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xF0, 0},
    {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF4, 1}, {0xF6, 1}, {0xF7, 1}, {0xF8, 1}, {0xFE, 1}, {0xFF, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ideck::IDeckAPPHost::ShortMessageSize(c.status), c.size) << (int)c.status;
}

TEST(HostMidiTest, WithoutMidiObjectsNothingIsOpenedOrSent)
{
  hosttest::gSetup = hosttest::PlugSetup();
  RecordingHost host(false);
  EXPECT_FALSE(host.ProbeMidiIO());
  EXPECT_EQ(host.GetMidiInputDevNames().GetSize(), 0);
  EXPECT_EQ(host.GetMIDIPortNumber(ideck::kInput, "off"), 0);
  EXPECT_EQ(host.GetMIDIPortNumber(ideck::kInput, "virtual input"), 1);
  EXPECT_EQ(host.GetMIDIPortNumber(ideck::kOutput, "virtual output"), 1);
  EXPECT_EQ(host.GetMIDIPortNumber(ideck::kInput, "virtual output"), -1);
  EXPECT_EQ(host.GetMIDIPortNumber(ideck::kInput, nullptr), -1);
  EXPECT_FALSE(host.SelectMIDIDevice(ideck::kInput, "off"));

  // A name that matches no port is stored as "off".
  host.GetState().mMidiOutDev.Set("Some Synth");
  EXPECT_FALSE(host.SelectMIDIDevice(ideck::kOutput, "Some Synth"));
  EXPECT_STREQ(host.GetState().mMidiOutDev.Get(), "off");

  EXPECT_FALSE(host.Plug().SendMidiMsg(IMidiMsg(0, 0x90, 60, 100)));
}

TEST(HostMidiTest, FailuresOfTheMidiLibraryLeaveThePortClosed)
{
  // No JACK server under this name, and none is started on demand.
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_DEFAULT_SERVER", "quavermill-test-no-server", 1);
  hosttest::gSetup = hosttest::PlugSetup();

  RecordingHost jack(false);
  jack.SetMidiApiForAudio(true);
  if (jack.InitMidi())
  {
    ASSERT_TRUE(jack.ProbeMidiIO());
    EXPECT_FALSE(jack.SelectMIDIDevice(ideck::kInput, "virtual input"));
    EXPECT_FALSE(jack.SelectMIDIDevice(ideck::kOutput, "virtual output"));
    EXPECT_STREQ(jack.GetState().mMidiInDev.Get(), "off") << "a failed port keeps the stored choice";
    EXPECT_FALSE(jack.Plug().SendMidiMsg(IMidiMsg(0, 0x90, 60, 100)));
  }

  if (access("/dev/snd/seq", F_OK) != 0)
  {
    RecordingHost alsa(false);
    EXPECT_FALSE(alsa.InitMidi());
    EXPECT_EQ(alsa.GetMidiIn(), nullptr);
    EXPECT_FALSE(alsa.ProbeMidiIO());
  }
}

// ---------------------------------------------------------------------------------------
// Real ports

// Long enough for a port or a message on a slow, busy machine; reached only when it is lost.
constexpr auto kDeadline = std::chrono::seconds(60);

// The first port of a MIDI object whose name contains text, or -1.
int findPort(RtMidi& midi, const std::string& text)
{
  const unsigned n = midi.getPortCount();
  for (unsigned i = 0; i < n; ++i)
    if (midi.getPortName(i).find(text) != std::string::npos) return (int)i;
  return -1;
}

// Polls pred until it holds; false when it still does not after a deadline that only a
// stuck server or port would reach.
template <class Pred>
bool waitFor(Pred pred)
{
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!pred())
  {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

using Bytes = std::vector<unsigned char>;

// A JACK MIDI input of the test's own and what it receives, taken in the MIDI library's
// callback (on the JACK thread) and waited for on the test's thread. The input is made
// after, and closed before, what its callback uses.
class Inbox
{
public:
  Inbox()
  {
    in.ignoreTypes(false, false, false);
    in.setCallback(&Inbox::Take, this);
  }

  // Waits until at least n messages came; poke (when given) runs between waits of 20 ms,
  // for a sender that must repeat itself until a new connection carries messages.
  bool WaitForCount(size_t n, const std::function<void()>& poke = {})
  {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    std::unique_lock<std::mutex> lock(mLock);
    while (mGot.size() < n)
    {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (poke)
      {
        lock.unlock();
        poke();
        lock.lock();
      }
      mArrived.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
  }

  // Waits until the message m came; everything received up to it is dropped.
  bool WaitForAndDropUpTo(const Bytes& m)
  {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    std::unique_lock<std::mutex> lock(mLock);
    for (;;)
    {
      const auto it = std::find(mGot.begin(), mGot.end(), m);
      if (it != mGot.end())
      {
        mGot.erase(mGot.begin(), it + 1);
        return true;
      }
      if (mArrived.wait_until(lock, deadline) == std::cv_status::timeout) return false;
    }
  }

  std::vector<Bytes> Got()
  {
    std::lock_guard<std::mutex> lock(mLock);
    return mGot;
  }
  void Clear()
  {
    std::lock_guard<std::mutex> lock(mLock);
    mGot.clear();
  }

private:
  static void Take(double, std::vector<unsigned char>* m, void* self)
  {
    Inbox& inbox = *static_cast<Inbox*>(self);
    {
      std::lock_guard<std::mutex> lock(inbox.mLock);
      inbox.mGot.push_back(*m);
    }
    inbox.mArrived.notify_all();
  }

  std::mutex mLock;
  std::condition_variable mArrived;
  std::vector<Bytes> mGot;

public:
  RtMidiIn in{RtMidi::UNIX_JACK, "receiver"};
};

class HostMidiPortsTest : public qmtest::JackServerSuite
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ServerStarted()) << "the JACK server did not start";
    hosttest::gSetup = hosttest::PlugSetup();
    host = std::make_unique<RecordingHost>(false);
    host->GetPlug()->SetBlockSize(64);
    host->SetMidiApiForAudio(true);
    ASSERT_TRUE(host->InitMidi());
    // The host waits only a moment for its JACK client, which a loaded machine can outlast:
    // the ports open once it is connected.
    ASSERT_TRUE(waitFor([&] { return host->GetJackClient() && host->GetJackClient()->IsConnected(); }))
      << "the host's JACK client did not connect";
    ASSERT_TRUE(host->ProbeMidiIO());
  }

  // Connects the receiver to our virtual output and waits until the connection carries
  // messages: probes go out until one arrives. Then a last marker goes out behind the
  // probes still on their way; once it arrives the inbox is empty of them. False when that
  // never happens.
  bool connectReceiver(Inbox& inbox)
  {
    RtMidiIn& receiver = inbox.in;
    int port = -1;
    if (!waitFor([&] { return (port = findPort(receiver, "From Quavermill")) >= 0; })) return false;
    receiver.openPort((unsigned)port);
    auto& plug = host->Plug();
    if (!inbox.WaitForCount(1, [&] { plug.SendMidiMsg(IMidiMsg(0, 0xB0, 119, 0)); })) return false;
    return plug.SendMidiMsg(IMidiMsg(0, 0xB0, 119, 1)) && inbox.WaitForAndDropUpTo({0xB0, 119, 1});
  }

  // Connects the sender to our virtual input and waits until the connection carries
  // messages: probes go out until one arrives. Then a last marker goes out behind the
  // probes still on their way; from its arrival on, the plug-in's records start empty.
  // False when that never happens.
  bool connectSender(RtMidiOut& sender)
  {
    int port = -1;
    if (!waitFor([&] { return (port = findPort(sender, "To Quavermill")) >= 0; })) return false;
    sender.openPort((unsigned)port);
    auto& plug = host->Plug();
    const Bytes probe = {0xB0, 119, 0};
    if (!waitFor([&] {
          sender.sendMessage(&probe);
          process();
          return !plug.processed.empty();
        }))
      return false;
    const Bytes marker = {0xB0, 119, 1};
    sender.sendMessage(&marker);
    if (!waitFor([&] {
          process();
          return !plug.processed.empty() && plug.processed.back().mData2 == 1;
        }))
      return false;
    plug.processed.clear();
    plug.sysex.clear();
    return true;
  }

  // Closes a sender of the test's own before it goes: the library's JACK output frees its
  // ring buffer before it leaves the server, so a cycle of its process callback still
  // running then would read freed memory. Whole cycles of the host's client let it end.
  void retire(RtMidiOut& sender)
  {
    sender.closePort();
    EXPECT_TRUE(host->GetJackClient()->WaitForCycles(2, 60000));
  }

  void process()
  {
    double l[64], r[64];
    double* outs[2] = {l, r};
    host->Plug().AppProcess(nullptr, outs, 64);
  }

  std::unique_ptr<RecordingHost> host;
};

TEST_F(HostMidiPortsTest, PortListsStartWithOffAndTheVirtualPort)
{
  const auto& in = host->GetMidiInputDevNames();
  const auto& out = host->GetMidiOutputDevNames();
  ASSERT_GE(in.GetSize(), 2);
  ASSERT_GE(out.GetSize(), 2);
  EXPECT_STREQ(in.Get(0)->Get(), "off");
  EXPECT_STREQ(in.Get(1)->Get(), "virtual input");
  EXPECT_STREQ(out.Get(0)->Get(), "off");
  EXPECT_STREQ(out.Get(1)->Get(), "virtual output");

  // A port of the library is found by its exact name as its number + 2.
  RtMidiOut other(RtMidi::UNIX_JACK, "other");
  other.openVirtualPort("probe");
  const int n = findPort(*host->GetMidiIn(), "probe");
  ASSERT_GE(n, 0);
  const std::string name = host->GetMidiIn()->getPortName((unsigned)n);
  EXPECT_EQ(host->GetMIDIPortNumber(ideck::kInput, name.c_str()), n + 2);
  EXPECT_EQ(host->GetMIDIPortNumber(ideck::kInput, (name + "x").c_str()), -1);
  retire(other);
}

TEST_F(HostMidiPortsTest, TheVirtualInputFeedsTheInputCallback)
{
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kInput, "virtual input"));
  RtMidiOut sender(RtMidi::UNIX_JACK, "sender");
  ASSERT_TRUE(connectSender(sender));
  auto& plug = host->Plug();

  const std::vector<Bytes> messages = {{0x90, 60, 100}, {0xF8}, {0xC0, 5}, {0xFE}, {0xF0, 0x7D, 1, 2, 0xF7}};
  for (const auto& m : messages) sender.sendMessage(&m);

  ASSERT_TRUE(waitFor([&] {
    process();
    return plug.processed.size() >= 3 && plug.sysex.size() >= 1;
  }));
  ASSERT_EQ(plug.processed.size(), 3u) << "timing messages are filtered out";
  EXPECT_EQ(plug.processed[0].mStatus, 0x90);
  EXPECT_EQ(plug.processed[0].mData2, 100);
  EXPECT_EQ(plug.processed[1].mStatus, 0xC0);
  EXPECT_EQ(plug.processed[1].mData1, 5);
  EXPECT_EQ(plug.processed[1].mData2, 0);
  EXPECT_EQ(plug.processed[2].mStatus, 0xFE);
  EXPECT_EQ(plug.sysex[0], (std::vector<uint8_t>{0xF0, 0x7D, 1, 2, 0xF7}));

  // "off" turns the port off: it stays while the host's client lives, but the sender is
  // let go, and what it sends no longer comes in. The key it held is let go of.
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kInput, "off"));
  jack_client_t* look = qmtest::OpenJackClient("look");
  ASSERT_NE(look, nullptr);
  jack_port_t* ours = jack_port_by_name(look, (host->GetJackClient()->Name() + ":To Quavermill").c_str());
  EXPECT_NE(ours, nullptr);
  EXPECT_TRUE(waitFor([&] { return ours && jack_port_connected(ours) == 0; }));
  jack_client_close(look);
  plug.processed.clear();
  const Bytes late = {0x90, 61, 100};
  sender.sendMessage(&late);
  EXPECT_TRUE(host->GetJackClient()->WaitForCycles(3, 60000));
  process();
  ASSERT_EQ(plug.processed.size(), 1u) << "the held key's release alone";
  EXPECT_EQ(plug.processed[0].mStatus, 0x80);
  EXPECT_EQ(plug.processed[0].mData1, 60);
  retire(sender);
}

TEST_F(HostMidiPortsTest, NoSysExHoldsUpTheInput)
{
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kInput, "virtual input"));
  RtMidiOut sender(RtMidi::UNIX_JACK, "sender");
  ASSERT_TRUE(connectSender(sender));
  auto& plug = host->Plug();

  using Bytes = std::vector<unsigned char>;
  const auto open = [](size_t n) {
    Bytes b(n + 1, 0x11);
    b[0] = 0xF0;
    return b;
  };
  const struct
  {
    const char* name;
    std::vector<Bytes> send;
    std::vector<Bytes> shorts;  // status, data 1, data 2
    std::vector<Bytes> sysex;
  } cases[] = {
    {"note-off and all-notes-off after an unterminated SysEx",
     {{0x90, 60, 100}, {0xF0, 1, 2}, {0x80, 60, 0}, {0xB0, 123, 0}},
     {{0x90, 60, 100}, {0x80, 60, 0}, {0xB0, 123, 0}},
     {}},
    {"a SysEx after an unterminated one",
     {{0xF0, 1, 2}, {0xF0, 0x7D, 5, 0xF7}, {0x80, 61, 0}},
     {{0x80, 61, 0}},
     {{0xF0, 0x7D, 5, 0xF7}}},
    {"a SysEx split over events",
     {{0xF0, 0x7D, 1}, {2, 3}, {4, 0xF7}, {0x80, 62, 0}},
     {{0x80, 62, 0}},
     {{0xF0, 0x7D, 1, 2, 3, 4, 0xF7}}},
    {"an unterminated SysEx of more than 512 bytes", {open(600), Bytes(300, 0x22), {0x80, 63, 0}}, {{0x80, 63, 0}}, {}},
  };
  for (const auto& c : cases)
  {
    for (const Bytes& m : c.send) sender.sendMessage(&m);
    // Input that flows arrives within the wait; input held up does not.
    EXPECT_TRUE(waitFor([&] {
      process();
      return plug.processed.size() >= c.shorts.size() && plug.sysex.size() >= c.sysex.size();
    }))
      << c.name;
    std::vector<Bytes> shorts;
    for (const IMidiMsg& m : plug.processed) shorts.push_back({m.mStatus, m.mData1, m.mData2});
    EXPECT_EQ(shorts, c.shorts) << c.name;
    EXPECT_EQ(plug.sysex, c.sysex) << c.name;
    plug.processed.clear();
    plug.sysex.clear();
  }
  retire(sender);
}

TEST_F(HostMidiPortsTest, InputWhileNoStreamRunsIsDroppedOnJack)
{
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kInput, "virtual input"));
  RtMidiOut sender(RtMidi::UNIX_JACK, "sender");
  ASSERT_TRUE(connectSender(sender));
  auto& plug = host->Plug();
  ideck::JackClient* jack = host->GetJackClient();

  // No stream: what comes in meanwhile never reaches processing, not even once one starts,
  // and more than processing takes at once.
  host->CloseAudio();
  for (int k = 0; k < 300; ++k)
  {
    const Bytes note = {0x90, (unsigned char)(k % 128), (unsigned char)(1 + k / 128)};
    sender.sendMessage(&note);
  }
  const Bytes program = {0xC0, 7};
  sender.sendMessage(&program);
  ASSERT_TRUE(jack->WaitForCycles(4, 60000));
  host->PrepareStream(48000.0, 256, 0, 2);
  const Bytes marker = {0xB0, 119, 2};
  sender.sendMessage(&marker);
  ASSERT_TRUE(waitFor([&] {
    process();
    return !plug.processed.empty();
  }));
  ASSERT_EQ(plug.processed.size(), 1u);
  EXPECT_EQ(plug.processed[0].mData2, 2);
  retire(sender);
}

// A JACK cycle handler of the test's own that writes count messages into the host client's
// MIDI output in one cycle, spread over its frames, for cycles cycles: more than JACK's
// buffer holds.
struct OutputFlood : ideck::JackClient::Handler
{
  int perCycle = 0;
  std::atomic<int> cyclesLeft{0};
  std::atomic<int> refused{0};
  int next = 0;

  static Bytes Message(int i)
  {
    return {(unsigned char)(0x90 | (i % 16)), (unsigned char)(i / 16 % 128), (unsigned char)(1 + i / 2048 % 127)};
  }

  void JackCycle(ideck::JackClient& client, uint32_t frames) override
  {
    if (cyclesLeft.load() <= 0) return;
    for (int i = 0; i < perCycle; ++i, ++next)
    {
      const Bytes m = Message(next);
      if (!client.WriteMidi((uint32_t)((int64_t)i * frames / perCycle), m.data(), m.size())) ++refused;
    }
    --cyclesLeft;
  }
};

TEST_F(HostMidiPortsTest, OutputBeyondACyclesRoomGoesOutInTheNextCyclesInOrder)
{
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kOutput, "virtual output"));
  Inbox inbox;
  ASSERT_TRUE(connectReceiver(inbox));
  ideck::JackClient* jack = host->GetJackClient();

  // One cycle of 6,000 messages, then ten of 4,000: JACK's buffer takes some 2,700 a cycle.
  const struct
  {
    int perCycle, cycles;
  } floods[] = {{6000, 1}, {4000, 10}};
  for (const auto& f : floods)
  {
    SCOPED_TRACE(std::to_string(f.perCycle) + " messages a cycle");
    OutputFlood flood;
    flood.perCycle = f.perCycle;
    flood.cyclesLeft = f.cycles;
    inbox.Clear();
    jack->SetHandler(&flood);
    const size_t count = (size_t)f.perCycle * (size_t)f.cycles;
    const bool came = inbox.WaitForCount(count);
    jack->SetHandler(nullptr);
    ASSERT_TRUE(came) << inbox.Got().size() << " of " << count << " came";
    EXPECT_EQ(flood.refused.load(), 0);
    const std::vector<Bytes> got = inbox.Got();
    size_t same = 0;
    while (same < got.size() && same < count && got[same] == OutputFlood::Message((int)same)) ++same;
    EXPECT_EQ(same, count) << "the messages came in order up to here";
    EXPECT_EQ(got.size(), count);
  }
}

TEST_F(HostMidiPortsTest, TheVirtualOutputSendsAsManyBytesAsEachMessageHas)
{
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kOutput, "virtual output"));
  Inbox inbox;
  ASSERT_TRUE(connectReceiver(inbox));
  auto& plug = host->Plug();

  EXPECT_TRUE(plug.SendMidiMsg(IMidiMsg(0, 0x92, 64, 90)));
  EXPECT_TRUE(plug.SendMidiMsg(IMidiMsg(0, 0xC2, 7, 99)));  // data 2 is not sent
  EXPECT_TRUE(plug.SendMidiMsg(IMidiMsg(0, 0xFE, 1, 2)));
  EXPECT_FALSE(plug.SendMidiMsg(IMidiMsg(0, 0x40, 1, 2)));  // no status byte
  const uint8_t sysex[4] = {0xF0, 0x7D, 0x11, 0xF7};
  EXPECT_TRUE(plug.SendSysEx(ideck::ISysEx(0, sysex, 4)));

  const std::vector<Bytes> want = {{0x92, 64, 90}, {0xC2, 7}, {0xFE}, {0xF0, 0x7D, 0x11, 0xF7}};
  ASSERT_TRUE(inbox.WaitForCount(want.size()));
  EXPECT_EQ(inbox.Got(), want);

  // With the output switched off nothing is sent.
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kOutput, "off"));
  EXPECT_FALSE(plug.SendMidiMsg(IMidiMsg(0, 0x92, 64, 90)));
}

TEST_F(HostMidiPortsTest, TheSendingThreadKeepsEveryMessageAndItsOrder)
{
  host->outputThreadOnJack = true;
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kOutput, "virtual output"));
  EXPECT_TRUE(host->IsMidiOutputQueued());
  Inbox inbox;
  ASSERT_TRUE(connectReceiver(inbox));
  auto& plug = host->Plug();

  // From another thread, as the audio thread sends them: an all-notes-off burst (a
  // controller 123 on each channel, then a note-off for every note) between two short
  // messages of other sizes, and a SysEx.
  std::vector<Bytes> want;
  std::thread producer([&] {
    EXPECT_TRUE(plug.SendMidiMsg(IMidiMsg(0, 0xC2, 7, 99)));
    want.push_back({0xC2, 7});
    for (int ch = 0; ch < 16; ++ch)
    {
      EXPECT_TRUE(plug.SendMidiMsg(IMidiMsg(0, (uint8_t)(0xB0 | ch), 123, 0)));
      want.push_back({(unsigned char)(0xB0 | ch), 123, 0});
    }
    for (int note = 0; note < 113; ++note)
    {
      EXPECT_TRUE(plug.SendMidiMsg(IMidiMsg(0, 0x80, (uint8_t)note, 0)));
      want.push_back({0x80, (unsigned char)note, 0});
    }
    EXPECT_TRUE(plug.SendMidiMsg(IMidiMsg(0, 0xFE, 1, 2)));
    want.push_back({0xFE});
    const uint8_t sysex[5] = {0xF0, 0x7D, 0x22, 0x33, 0xF7};
    EXPECT_TRUE(plug.SendSysEx(ideck::ISysEx(0, sysex, 5)));
    want.push_back({0xF0, 0x7D, 0x22, 0x33, 0xF7});
  });
  producer.join();

  ASSERT_TRUE(inbox.WaitForCount(want.size()));
  EXPECT_EQ(inbox.Got(), want);
  EXPECT_EQ(host->GetMidiOutputDropCount(), 0u);

  // Closing the port ends the thread; then nothing is queued or sent.
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kOutput, "off"));
  EXPECT_FALSE(host->IsMidiOutputQueued());
  EXPECT_FALSE(plug.SendMidiMsg(IMidiMsg(0, 0x92, 64, 90)));

  // Opened again, it runs again; the host's destruction stops it with the port open.
  ASSERT_TRUE(host->SelectMIDIDevice(ideck::kOutput, "virtual output"));
  EXPECT_TRUE(host->IsMidiOutputQueued());
  EXPECT_TRUE(plug.SendMidiMsg(IMidiMsg(0, 0x90, 60, 100)));
  host.reset();
}

// Device changes while audio sends: the output port closes, opens, switches between sending
// at once and through the sending thread, and the whole MIDI object is made anew, each time
// while the audio thread is in the middle of sending. Nothing it sends may reach a closed or
// deleted output object (the sanitizer builds catch that); sends while the port is closed
// fail cleanly.
TEST_F(HostMidiPortsTest, DeviceChangesWhileAudioSendsNeverTouchAClosedOrDeletedOutput)
{
  std::atomic<bool> stop{false};
  std::atomic<long> sent{0}, refused{0};
  auto& plug = host->Plug();
  // The sender keeps to the server's cycles, as audio does: a burst of messages per cycle
  // stays well within what the output passes on in one.
  ideck::JackClient& cycles = *host->GetJackClient();
  std::thread audio([&] {
    kit::SetThreadRole(kit::ThreadRole::kAudio);
    const uint8_t sysex[4] = {0xF0, 0x7D, 0x01, 0xF7};
    for (int i = 0; !stop.load(); ++i)
    {
      const bool ok = (i % 8 == 7) ? plug.SendSysEx(ideck::ISysEx(0, sysex, 4))
                                   : plug.SendMidiMsg(IMidiMsg(0, 0x90, (uint8_t)(i % 128), 100));
      (ok ? sent : refused).fetch_add(1);
      if (i % 16 == 15 && !cycles.WaitForCycles(1, 60000)) break;
    }
  });
  // Each change waits until audio has sent through the port that is open, or been refused
  // by the closed one, so that every change meets a sender at work.
  const auto waitForSends = [&](std::atomic<long>& count) {
    const long before = count.load();
    return waitFor([&] { return count.load() > before + 10; });
  };
  for (int round = 0; round < 12; ++round)
  {
    host->outputThreadOnJack = round % 2 == 1;
    ASSERT_TRUE(host->SelectMIDIDevice(ideck::kOutput, "virtual output")) << round;
    ASSERT_TRUE(waitForSends(sent)) << round;
    if (round % 3 == 2)
    {
      // A new MIDI object replaces the one in use.
      ASSERT_TRUE(host->InitMidi()) << round;
      ASSERT_TRUE(waitForSends(refused)) << round;
      continue;
    }
    ASSERT_TRUE(host->SelectMIDIDevice(ideck::kOutput, "off")) << round;
    ASSERT_TRUE(waitForSends(refused)) << round;
  }
  stop = true;
  audio.join();
  EXPECT_GT(sent.load(), 0);
}

}  // namespace
