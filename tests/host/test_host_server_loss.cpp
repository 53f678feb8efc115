// The host's stream on a JACK server of the test's own that is killed under it: the loss is
// seen, the stream and the MIDI ports are closed, the process lives on, and the stream
// comes back once a server of the same name runs again. Also a start without a server:
// the MIDI ports the settings name wait for it.
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "IDeck/APP/IDeckAPP_diag.h"
#include "IDeck/APP/IDeckAPP_main.h"
#include "KIT/sash/sash-ini.h"
#include "common/jack_open.h"
#include "common/jack_server.h"
#include "common/run_loop_wait.h"
#include "common/temp_folders.h"
#include "jack_graph.h"
#include "jack_peer_process.h"
#include "platform/RunLoop.h"
#include "test_host_support.h"

using ideck::IDeckAPPHost;

// Named: the host's test files are built as one unit.
namespace server_loss {

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 120000)
{
  return qmtest::WaitOnRunLoop(done, timeoutMs);
}

// Standard error as a slow terminal: a flush from any thread but the test's own takes
// seconds. A JACK thread that prints while the server goes away is still printing when
// its client is closed, which is where a close from another thread cancels it.
class SlowTerminal : public std::streambuf
{
public:
  explicit SlowTerminal(std::streambuf* terminal) : mTerminal(terminal) {}

protected:
  int_type overflow(int_type c) override { return mTerminal->sputc(traits_type::to_char_type(c)); }
  std::streamsize xsputn(const char* s, std::streamsize n) override { return mTerminal->sputn(s, n); }
  int sync() override
  {
    if (std::this_thread::get_id() != mOwner) std::this_thread::sleep_for(std::chrono::seconds(5));
    return mTerminal->pubsync();
  }

private:
  std::streambuf* mTerminal;
  const std::thread::id mOwner = std::this_thread::get_id();
};

class ServerLossTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(mServer.Start()) << "the JACK server did not start";
    mEnv.Save({"XDG_CONFIG_HOME"}, false);
    mConfig = qmtest::MakeTempFolder("qm-loss-");
    ASSERT_FALSE(mConfig.empty());
    setenv("XDG_CONFIG_HOME", mConfig.c_str(), 1);
    mkdir((mConfig + "/Quavermill").c_str(), 0755);
    qmtest::WriteAll(mConfig + "/Quavermill/settings.ini",
                     "[audio]\ndriver=1\nbuffer=256\n[midi]\nindev=virtual input\noutdev=virtual output\n");
    hosttest::gSetup = hosttest::PlugSetup();
    ideck::InitAudioDiagnostics();
    mSavedBuffer = std::cerr.rdbuf(&mSlow);
  }

  void TearDown() override
  {
    IDeckAPPHost::sInstance.reset();
    std::cerr.rdbuf(mSavedBuffer);
    mEnv.Restore();
    qmtest::RemoveFolders({mConfig});
    if (HasFailure()) mServer.PrintLog();
  }

  // Waits until a stream other than the one whose first callback came at `before` plays.
  static bool NewStreamPlays(int64_t before)
  {
    return WaitFor([&] {
      const int64_t t = IDeckAPPHost::sInstance->GetFirstCallbackTime();
      return t != 0 && t != before;
    });
  }

  qmtest::JackServer mServer;
  qmtest::SavedEnvironment mEnv;
  std::string mConfig;
  std::streambuf* mSavedBuffer = nullptr;
  SlowTerminal mSlow{std::cerr.rdbuf()};
};

TEST_F(ServerLossTest, KilledServerClosesTheStreamAndANewOneBringsItBack)
{
  IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
  IDeckAPPHost& host = *IDeckAPPHost::sInstance;
  ASSERT_TRUE(host.Init());
  // The application's path: a first attempt, then the restart timer's attempts.
  ASSERT_TRUE(WaitFor([&] { return host.TryToChangeAudio() || host.RestartAudio(); }));
  ASSERT_TRUE(NewStreamPlays(0));
  EXPECT_FALSE(host.CheckAudioLost()) << "a running stream is no loss";

  // Twice: the second loss is of a stream opened on the restarted server's name.
  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    mServer.Crash();
    ASSERT_TRUE(WaitFor([&] { return host.CheckAudioLost(); })) << "the loss was not seen";
    EXPECT_FALSE(host.IsAudioRunning());
    EXPECT_FALSE(host.CheckAudioLost()) << "one loss is reported once";
    EXPECT_FALSE(host.RestartAudio()) << "no server, no stream";

    const int64_t before = host.GetFirstCallbackTime();
    ASSERT_TRUE(mServer.Start()) << "the JACK server did not start again";
    ASSERT_TRUE(WaitFor([&] { return host.RestartAudio(); })) << "the stream did not come back";
    EXPECT_TRUE(NewStreamPlays(before));
    EXPECT_TRUE(host.IsAudioRunning());
  }
}

// Resumes a stalled server after a while, unless the test did first: a main thread that the
// stalled server holds would otherwise wait for ever, and its test never end.
class ResumeLater
{
public:
  ResumeLater(qmtest::JackServer& server, int ms)
      : mThread([this, &server, ms] {
          std::unique_lock<std::mutex> lock(mMutex);
          if (!mDone.wait_for(lock, std::chrono::milliseconds(ms), [&] { return mCancelled; })) server.Resume();
        })
  {}
  ~ResumeLater()
  {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mCancelled = true;
    }
    mDone.notify_all();
    mThread.join();
  }

private:
  std::mutex mMutex;
  std::condition_variable mDone;
  bool mCancelled = false;
  std::thread mThread;
};

// A server stopped with SIGSTOP answers nothing: every wait of the main thread on it ends
// within a bound, its lookups answer at once while the client's thread waits for the server
// with a port's first registration, and what was asked for is done once it goes on.
TEST_F(ServerLossTest, AStalledServerHoldsTheMainThreadForABoundedTimeOnly)
{
  using Clock = std::chrono::steady_clock;
  const auto msSince = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
  };
  // The waits on a silent server add up to well under a second; a thread held by it would
  // wait for the whole stall. The rest is room for a slow, shared machine.
  constexpr long kBoundMs = 3000;
  // A lookup reads shared memory; one held by the stall waits for all of it (20 s here).
  constexpr long kLookupBoundMs = 1000;
  constexpr int kStallMs = 20000;
  // The MIDI output is off, so that switching it on registers its port for the first time.
  qmtest::WriteAll(mConfig + "/Quavermill/settings.ini",
                   "[audio]\ndriver=1\nbuffer=256\n[midi]\nindev=virtual input\noutdev=off\n");
  IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
  ASSERT_TRUE(IDeckAPPHost::sInstance->Init());
  ASSERT_TRUE(WaitFor([&] {
    IDeckAPPHost& h = *IDeckAPPHost::sInstance;
    return h.TryToChangeAudio() || h.RestartAudio();
  }));
  ASSERT_TRUE(NewStreamPlays(0));

  mServer.Stall();
  ResumeLater resume(mServer, kStallMs);
  // Preferences: the MIDI output switched on (its registration then waits for the server),
  // the lists as the dialog and the restart timer read them, then Apply with new ports.
  IDeckAPPHost& host = *IDeckAPPHost::sInstance;
  host.GetState().mMidiOutDev.Set("virtual output");
  host.UpdateINI();
  auto t = Clock::now();
  host.SelectMIDIDevice(ideck::kOutput, "virtual output");
  EXPECT_LT(msSince(t), kBoundMs) << "the MIDI output switched on";
  ideck::JackClient* client = host.GetJackClient();
  ASSERT_NE(client, nullptr);
  const std::pair<const char*, std::function<void()>> lookups[] = {
    {"the devices", [&] { host.ProbeAudioIO(); }},
    {"the MIDI ports", [&] { host.ProbeMidiIO(); }},
    {"a device's ports", [&] { client->DevicePorts("system", true); }},
    {"whether there is a device", [&] { client->HasDevices(); }},
    {"the period and the rate", [&] { (void)(host.JackPeriod() + host.JackRate()); }},
  };
  for (const auto& [what, lookUp] : lookups)
  {
    t = Clock::now();
    lookUp();
    EXPECT_LT(msSince(t), kLookupBoundMs) << what;
  }
  t = Clock::now();
  host.TryToChangeAudio();
  host.SelectMIDIDevice(ideck::kOutput, "off");
  host.SelectMIDIDevice(ideck::kOutput, "virtual output");
  EXPECT_LT(msSince(t), kBoundMs) << "Apply";

  // The end of the application, and a new start while the server still stalls.
  t = Clock::now();
  IDeckAPPHost::sInstance.reset();
  EXPECT_LT(msSince(t), kBoundMs) << "quit";
  t = Clock::now();
  IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
  IDeckAPPHost::sInstance->Init();
  EXPECT_FALSE(IDeckAPPHost::sInstance->TryToChangeAudio());
  EXPECT_FALSE(IDeckAPPHost::sInstance->RestartAudio());
  EXPECT_LT(msSince(t), kBoundMs) << "start-up";

  // Once the server goes on, the stream and the ports come.
  mServer.Resume();
  ASSERT_TRUE(WaitFor([&] { return IDeckAPPHost::sInstance->RestartAudio(); })) << "no stream after the stall";
  EXPECT_TRUE(NewStreamPlays(0));
  ideck::JackClient* jack = IDeckAPPHost::sInstance->GetJackClient();
  ASSERT_NE(jack, nullptr);
  EXPECT_TRUE(WaitFor([&] { return jack->AudioReady(); }));
  EXPECT_TRUE(IDeckAPPHost::sInstance->GetMidiOut()->isPortOpen());
}

// Started while no server answers (its name is another's), the host keeps the MIDI ports
// the settings name (nothing can be listed yet: they are not "gone") and connects them once
// the server and the ports are there.
TEST_F(ServerLossTest, NamedMidiPortsWaitForTheirServer)
{
  const std::string settings = mConfig + "/Quavermill/settings.ini";
  qmtest::WriteAll(settings, "[audio]\ndriver=1\nbuffer=256\n[midi]\nindev=patchbay:out\noutdev=patchbay:in\n");
  setenv("JACK_DEFAULT_SERVER", (mServer.Name() + "-absent").c_str(), 1);
  IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
  IDeckAPPHost& host = *IDeckAPPHost::sInstance;
  host.Init();
  EXPECT_FALSE(host.TryToChangeAudio());
  EXPECT_FALSE(host.RestartAudio());
  EXPECT_STREQ(host.GetState().mMidiInDev.Get(), "patchbay:out");
  EXPECT_STREQ(host.GetState().mMidiOutDev.Get(), "patchbay:in");
  const std::string file = qmtest::ReadAll(settings);
  EXPECT_NE(file.find("indev=patchbay:out"), std::string::npos) << file;
  EXPECT_NE(file.find("outdev=patchbay:in"), std::string::npos) << file;

  // The server answers, with the ports.
  setenv("JACK_DEFAULT_SERVER", mServer.Name().c_str(), 1);
  jack_client_t* patchbay = qmtest::OpenJackClient("patchbay");
  ASSERT_NE(patchbay, nullptr);
  jack_port_t* out = jack_port_register(patchbay, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_port_t* in = jack_port_register(patchbay, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  // Active, as a patchbay is (ports of an inactive client take no connection), with a
  // cycle of its own: the server waits on every active client's.
  jack_set_process_callback(
    patchbay, [](jack_nframes_t, void*) { return 0; }, nullptr);
  ASSERT_TRUE(out && in && jack_activate(patchbay) == 0);
  EXPECT_TRUE(WaitFor([&] { return host.RestartAudio(); })) << "no stream once the server came";
  // Asked of the server's graph by name, as a patchbay does.
  const auto connected = [&](const char* ours, const char* other) {
    const ideck::JackClient* jack = host.GetJackClient();
    jack_port_t* p = jack ? jack_port_by_name(patchbay, (jack->Name() + ":" + ours).c_str()) : nullptr;
    return p && jack_port_connected_to(p, other);
  };
  EXPECT_TRUE(
    WaitFor([&] { return connected("To Quavermill", "patchbay:out") && connected("From Quavermill", "patchbay:in"); }))
    << "the named ports were not connected";
  EXPECT_STREQ(host.GetState().mMidiInDev.Get(), "patchbay:out");
  EXPECT_STREQ(host.GetState().mMidiOutDev.Get(), "patchbay:in");
  IDeckAPPHost::sInstance.reset();
  jack_client_close(patchbay);
}

// Devices chosen in the settings (another client as the audio output, its MIDI ports as
// input and output) that come back later than their restarted server: the choice stays in
// the settings and in use, the stream plays on the default device meanwhile, and each is
// connected once it is back, by the host alone. Twice, the second on the stream the first
// brought back, with a client that registers its second playback port only once it runs:
// that port too is connected once it is there.
TEST_F(ServerLossTest, ChosenDevicesOutlastARestartAndAreConnectedOnceBack)
{
  const std::string settings = mConfig + "/Quavermill/settings.ini";
  qmtest::WriteAll(
    settings, "[audio]\ndriver=1\nbuffer=256\noutdev=studio\n[midi]\nindev=studio:midi out\noutdev=studio:midi in\n");
  const auto stored = [&](const char* section, const char* key) {
    char value[256];
    GetPrivateProfileString(section, key, "<missing>", value, sizeof value, settings.c_str());
    return std::string(value);
  };
  const auto keepsTheChoice = [&] {
    const IDeckAPPHost::AppState& s = IDeckAPPHost::sInstance->GetState();
    EXPECT_EQ(stored("audio", "outdev"), "studio");
    EXPECT_EQ(stored("midi", "indev"), "studio:midi out");
    EXPECT_EQ(stored("midi", "outdev"), "studio:midi in");
    EXPECT_STREQ(s.mAudioOutDev.Get(), "studio");
    EXPECT_STREQ(s.mMidiInDev.Get(), "studio:midi out");
    EXPECT_STREQ(s.mMidiOutDev.Get(), "studio:midi in");
  };
  auto studio = std::make_unique<qmtest::Peer>(4, "studio", true);
  ASSERT_TRUE(studio->Ready(60000));
  IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
  IDeckAPPHost& host = *IDeckAPPHost::sInstance;
  ASSERT_TRUE(host.Init());
  ASSERT_TRUE(WaitFor([&] { return host.TryToChangeAudio() || host.RestartAudio(); }));
  ASSERT_TRUE(NewStreamPlays(0));
  EXPECT_STREQ(host.GetStreamOutputName(), "studio");
  EXPECT_FALSE(host.AwaitsChosenDevices());

  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    mServer.Crash();
    studio.reset();
    ASSERT_TRUE(WaitFor([&] { return host.CheckAudioLost(); })) << "the loss was not seen";
    ASSERT_TRUE(mServer.Start()) << "the JACK server did not start again";
    int64_t before = host.GetFirstCallbackTime();
    ASSERT_TRUE(WaitFor([&] { return host.RestartAudio(); })) << "the stream did not come back";
    ASSERT_TRUE(NewStreamPlays(before));
    EXPECT_STREQ(host.GetStreamOutputName(), "system") << "the default device meanwhile";
    EXPECT_TRUE(host.AwaitsChosenDevices());
    EXPECT_NE(host.ReconcileDevices(true), IDeckAPPHost::Reconciled::kStreamRestarted);
    keepsTheChoice();

    // The client comes back after the server, as a patchbay started later does; the second
    // time as a mixer does, with its second playback port registered once it runs.
    const bool late = round == 1;
    studio = std::make_unique<qmtest::Peer>(4, "studio", true, late);
    ASSERT_TRUE(late ? studio->Active(60000) : studio->Ready(60000));
    before = host.GetFirstCallbackTime();
    // What the stream's watch does every 250 ms.
    const auto watch = [&] { ideck::WatchChosenDevices(host); };
    ASSERT_TRUE(WaitFor([&] {
      watch();
      return !host.AwaitsChosenDevices();
    }))
      << "the chosen devices were not connected";
    ASSERT_TRUE(NewStreamPlays(before));
    EXPECT_STREQ(host.GetStreamOutputName(), "studio");
    const std::string ours = host.GetJackClient()->Name() + ":";
    const int64_t started = host.GetFirstCallbackTime();
    if (late)
    {
      ASSERT_TRUE(WaitFor([&] {
        return qmtest::GraphShows(
          [&](const qmtest::JackGraph& g) { return g.Connects(ours + "outport 0", "studio:port 0"); });
      }))
        << qmtest::GraphText();
      studio->AddLatePorts();
      ASSERT_TRUE(studio->Ready(60000));
    }
    EXPECT_TRUE(WaitFor([&] {
      watch();
      return qmtest::GraphShows([&](const qmtest::JackGraph& g) {
        return g.Connects(ours + "outport 0", "studio:port 0") && g.Connects(ours + "outport 1", "studio:port 2") &&
               g.Connects(ours + "To Quavermill", "studio:midi out") &&
               g.Connects(ours + "From Quavermill", "studio:midi in");
      });
    }))
      << "the chosen devices' ports are not connected\n"
      << qmtest::GraphText();
    EXPECT_EQ(host.GetFirstCallbackTime(), started) << "a port that came late is connected without a new stream";
    keepsTheChoice();
  }
  IDeckAPPHost::sInstance.reset();
  // The server goes first, and the studio with it: a server stopped after a client of it
  // was killed can take minutes to end.
  mServer.Crash();
}

}  // namespace server_loss
