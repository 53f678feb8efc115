// What the host's JACK client connects, and what it leaves alone, beside a studio client on
// a server of the test's own: a peer that is not there or that the server refuses leaves
// just its port unconnected while the others stay connected and the stream plays;
// connections a patchbay made by hand to our ports outlast later requests; and when the
// studio takes away the port a channel plays to, that channel stays unconnected (the next
// channel keeps its port, nothing moves up) until the port is back, on the same stream.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "IDeck/APP/IDeckAPP_jackclient.h"
#include "common/jack_open.h"
#include "studio_devices.h"

using ideck::IDeckAPPHost;
using ideck::JackClient;

// Named: the host's test files are built as one unit.
namespace jack_connections {

using studiotest::kPeerWaitMs;
using studiotest::WaitFor;
using studiotest::Watch;
using Peers = std::vector<std::string>;

// How long a request may wait for a slow server (ms).
constexpr int kRequestMs = 60000;
// How long the graph may take to show a request that has settled (ms).
constexpr int kLookMs = 20000;

// Notes, each cycle, how many of the stream's output channels have a buffer.
class ChannelCount : public JackClient::Handler
{
public:
  void JackCycle(JackClient& client, uint32_t frames) override
  {
    int on = 0;
    for (int c = 0; c < client.AudioOutChannels(); ++c)
      if (client.AudioOut(c, frames)) ++on;
    playing.store(on);
  }
  std::atomic<int> playing{0};
};

class JackConnectionsTest : public studiotest::StudioTest
{
protected:
  // Waits until the request is done and the server has run cycles since, so that the graph
  // shows what it made (a change shows from the server's next cycle on).
  static bool Settled(const JackClient& client)
  {
    return WaitFor([&] { return !client.IsBusy(); }) && client.WaitForCycles(3, kRequestMs);
  }
  // Whether the graph shows exactly these ports connected to each of ours. Asked once the
  // request has settled: a little while for a slow look, not for the server.
  static ::testing::AssertionResult GraphHas(const std::vector<std::pair<std::string, Peers>>& expected)
  {
    std::string differs = "no look at the graph worked";
    const bool shown = WaitFor(
      [&] {
        const std::optional<qmtest::JackGraph> g = qmtest::ReadGraph();
        if (!g) return false;
        differs.clear();
        for (const auto& [port, peers] : expected)
          if (g->Peers(port) != peers) differs += port + " is connected to " + Join(g->Peers(port)) + "; ";
        return differs.empty();
      },
      kLookMs);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differs;
  }
  static std::string Join(const Peers& peers)
  {
    std::string text = "{";
    for (const std::string& p : peers) text += (text.size() > 1 ? ", " : "") + p;
    return text + "}";
  }
};

// A peer the server cannot connect us to (not there, or refused) leaves only its own port
// unconnected: the other channel and the MIDI output stay connected, both channels play,
// the MIDI output takes messages, and a later request connects the port once it names a
// peer that takes it.
TEST_F(JackConnectionsTest, ARefusedPeerLeavesJustItsPortUnconnected)
{
  const char* const kGoodChannel1 = "studio:port 2";
  const char* const kGoodMidiOut = "studio:midi in";
  struct Case
  {
    const char* name;
    const char* channel1;  // the second playback channel's peer
    const char* midiOut;  // the MIDI output's
  };
  const Case cases[] = {
    {"a port that is not there", "studio:no such port", kGoodMidiOut},
    {"a client that is not there", "nobody:port 0", kGoodMidiOut},
    {"a port that gives audio (refused)", "studio:port 1", kGoodMidiOut},
    {"a MIDI port for audio (refused)", "studio:midi in", kGoodMidiOut},
    {"a MIDI port that is not there", kGoodChannel1, "studio:no such port"},
    {"a MIDI port that sends (refused)", kGoodChannel1, "studio:midi out"},
    {"an audio port for MIDI (refused)", kGoodChannel1, "studio:port 0"},
  };
  StartStudio();
  ChannelCount count;
  JackClient client("Quavermill");
  ASSERT_TRUE(client.WaitConnected(kRequestMs));
  client.SetHandler(&count);
  const std::string out0 = client.Name() + ":outport 0", out1 = client.Name() + ":outport 1";
  const std::string midiOut = client.Name() + ":From Quavermill";
  const auto peers = [](const char* asked, const char* good) {
    return std::string(asked) == good ? Peers{good} : Peers{};
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(client.SetAudio(0, 0, {}, {}, kRequestMs));
    ASSERT_TRUE(client.SetMidiPort(JackClient::Port::kMidiOut, false, "", kRequestMs));
    EXPECT_TRUE(client.SetAudio(0, 2, {}, {"studio:port 0", c.channel1}, kRequestMs));
    EXPECT_TRUE(client.SetMidiPort(JackClient::Port::kMidiOut, true, c.midiOut, kRequestMs));
    ASSERT_TRUE(Settled(client));
    EXPECT_TRUE(client.AudioReady());
    EXPECT_EQ(client.AudioOutChannels(), 2);
    EXPECT_EQ(count.playing.load(), 2) << "the stream's channels are not all on";
    const uint8_t note[] = {0x90, 60, 100};
    EXPECT_TRUE(client.QueueMidi(note, sizeof note)) << "the MIDI output is off";
    EXPECT_TRUE(GraphHas({{out0, {"studio:port 0"}},
                          {out1, peers(c.channel1, kGoodChannel1)},
                          {midiOut, peers(c.midiOut, kGoodMidiOut)}}));

    // Named a peer that takes it, the port is connected; the others are left as they were.
    EXPECT_TRUE(client.SetAudio(0, 2, {}, {"studio:port 0", kGoodChannel1}, kRequestMs));
    EXPECT_TRUE(client.SetMidiPort(JackClient::Port::kMidiOut, true, kGoodMidiOut, kRequestMs));
    ASSERT_TRUE(Settled(client));
    EXPECT_TRUE(GraphHas({{out0, {"studio:port 0"}}, {out1, {kGoodChannel1}}, {midiOut, {kGoodMidiOut}}}));
    EXPECT_EQ(count.playing.load(), 2);
  }
}

// Connections a patchbay made by hand to our ports, of both directions and both kinds,
// stay through the requests that follow: the same peers asked for again, a reconnect, peers
// swapped, every peer left unconnected, and asked for again. Each of our ports is connected
// to what the hand made and to the peer asked for last, nothing else.
TEST_F(JackConnectionsTest, ConnectionsMadeByHandOutlastLaterRequests)
{
  // What we ask for: the two playback channels' peers, the capture channel's, the MIDI
  // input's and output's ("" for none).
  struct Asked
  {
    std::string out0, out1, in0, midiIn, midiOut;
  };
  const Asked first = {"studio:port 0", "studio:port 2", "studio:port 1", "studio:midi out", "studio:midi in"};
  struct Step
  {
    const char* name;
    Asked asked;
    bool reconnect;  // a reconnect, asking for nothing new
  };
  const Step steps[] = {
    {"the same peers asked for again", first, false},
    {"a reconnect", first, true},
    {"peers swapped", {"studio:port 2", "studio:port 0", "studio:port 3", "studio:midi out", "studio:midi in"}, false},
    {"every peer left unconnected", {}, false},
    {"the first peers asked for again", first, false},
  };
  StartStudio();
  JackClient client("Quavermill");
  ASSERT_TRUE(client.WaitConnected(kRequestMs));
  const auto ask = [&](const Asked& a) {
    return client.SetAudio(1, 2, {a.in0}, {a.out0, a.out1}, kRequestMs) &&
           client.SetMidiPort(JackClient::Port::kMidiIn, true, a.midiIn, kRequestMs) &&
           client.SetMidiPort(JackClient::Port::kMidiOut, true, a.midiOut, kRequestMs);
  };
  ASSERT_TRUE(ask(first));
  ASSERT_TRUE(Settled(client));
  const std::string self = client.Name() + ":";
  const std::string out0 = self + "outport 0", out1 = self + "outport 1", in0 = self + "inport 0";
  const std::string midiIn = self + "To Quavermill", midiOut = self + "From Quavermill";

  // A patchbay connects ports of its own to our second playback channel, our capture
  // channel and both MIDI ports.
  jack_client_t* patchbay = qmtest::OpenJackClient("patchbay");
  ASSERT_NE(patchbay, nullptr);
  jack_set_process_callback(
    patchbay, [](jack_nframes_t, void*) { return 0; }, nullptr);
  const std::pair<const char*, std::pair<const char*, unsigned long>> ports[] = {
    {"in", {JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput}},
    {"out", {JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput}},
    {"midi", {JACK_DEFAULT_MIDI_TYPE, JackPortIsInput}},
    {"keys", {JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput}},
  };
  for (const auto& [name, kind] : ports)
    ASSERT_NE(jack_port_register(patchbay, name, kind.first, kind.second, 0), nullptr) << name;
  ASSERT_EQ(jack_activate(patchbay), 0);
  const std::pair<std::string, std::string> byHand[] = {
    {out1, "patchbay:in"}, {"patchbay:out", in0}, {midiOut, "patchbay:midi"}, {"patchbay:keys", midiIn}};
  for (const auto& [from, to] : byHand) ASSERT_EQ(jack_connect(patchbay, from.c_str(), to.c_str()), 0) << from;

  // Each port's peers afterwards: the hand's and the one asked for.
  const auto expected = [&](const Asked& a) {
    std::vector<std::pair<std::string, Peers>> all = {
      {out0, {a.out0}}, {out1, {a.out1}}, {in0, {a.in0}}, {midiIn, {a.midiIn}}, {midiOut, {a.midiOut}}};
    for (auto& [port, peers] : all)
    {
      if (peers[0].empty()) peers.clear();
      for (const auto& [from, to] : byHand)
      {
        if (from == port) peers.push_back(to);
        if (to == port) peers.push_back(from);
      }
      std::sort(peers.begin(), peers.end());
    }
    return all;
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(s.reconnect ? client.Reconnect(kRequestMs) : ask(s.asked));
    ASSERT_TRUE(Settled(client));
    EXPECT_TRUE(GraphHas(expected(s.asked)));
  }
  jack_client_close(patchbay);
}

// The studio takes away the port the stream's first channel plays to, and registers it
// again, while the host plays on it and its watch looks: the first channel is unconnected
// meanwhile and the second stays on its port (nothing moves up), the first is connected to
// the port once it is back, and the stream plays on throughout.
TEST_F(JackConnectionsTest, AChannelWhosePortWentWaitsForItAndNothingMovesUp)
{
  IDeckAPPHost& host = StartOnStudio();
  JackClient& client = *host.GetJackClient();
  const std::string out0 = Ours("outport 0"), out1 = Ours("outport 1");
  ASSERT_TRUE(WaitFor([&] { return host.GetFirstCallbackTime() != 0; }));
  const int64_t playing = host.GetFirstCallbackTime();
  // What has come so far is looked at.
  host.ReconcileDevices(true);
  struct Step
  {
    const char* name;
    Peers out0;  // afterwards; the second channel always on studio:port 2
  };
  const Step steps[] = {
    {"port 0 away", {}},
    {"port 0 back", {"studio:port 0"}},
    {"port 0 away again", {}},
    {"port 0 back again", {"studio:port 0"}},
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(mStudio->TogglePortZero(kPeerWaitMs));
    // The host's watch sees the change, then looks once more.
    ASSERT_TRUE(WaitFor([&] { return Watch(host) != IDeckAPPHost::Reconciled::kNothing; }));
    host.ReconcileDevices(true);
    ASSERT_TRUE(Settled(client));
    EXPECT_TRUE(GraphHas({{out0, s.out0}, {out1, {"studio:port 2"}}}));
    EXPECT_FALSE(host.AwaitsChosenDevices());
    EXPECT_TRUE(host.IsAudioRunning());
    EXPECT_EQ(host.GetFirstCallbackTime(), playing) << "the stream was started anew";
    EXPECT_STREQ(host.GetStreamOutputName(), "studio");
  }
  EXPECT_TRUE(GraphHas({{Ours("From Quavermill"), {"studio:midi in"}}, {Ours("To Quavermill"), {"studio:midi out"}}}));
}

// A stream started anew on the same device while one of its ports is away (Apply with
// another buffer size) keeps each channel's port: the channel of the port that went waits
// for it, and left and right do not swap once it is back.
TEST_F(JackConnectionsTest, AStreamStartedAgainWhileAPortIsAwayKeepsEachChannelsPort)
{
  IDeckAPPHost& host = StartOnStudio();
  JackClient& client = *host.GetJackClient();
  const std::string out0 = Ours("outport 0"), out1 = Ours("outport 1");
  ASSERT_TRUE(WaitFor([&] { return host.GetFirstCallbackTime() != 0; }));
  host.ReconcileDevices(true);
  ASSERT_TRUE(mStudio->TogglePortZero(kPeerWaitMs));
  ASSERT_TRUE(WaitFor([&] { return Watch(host) != IDeckAPPHost::Reconciled::kNothing; }));
  const int64_t before = host.GetFirstCallbackTime();
  host.GetState().mBufferSize = 1024;
  ASSERT_TRUE(host.TryToChangeAudio());
  ASSERT_TRUE(WaitFor([&] { return host.GetFirstCallbackTime() != before; })) << "no new stream";
  ASSERT_TRUE(Settled(client));
  EXPECT_TRUE(GraphHas({{out0, {}}, {out1, {"studio:port 2"}}}));
  ASSERT_TRUE(mStudio->TogglePortZero(kPeerWaitMs));
  ASSERT_TRUE(WaitFor([&] { return Watch(host) != IDeckAPPHost::Reconciled::kNothing; }));
  host.ReconcileDevices(true);
  ASSERT_TRUE(Settled(client));
  EXPECT_TRUE(GraphHas({{out0, {"studio:port 0"}}, {out1, {"studio:port 2"}}}));
}

}  // namespace jack_connections
