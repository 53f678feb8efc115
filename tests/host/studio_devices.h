// The host with another JACK client, "studio" (the peer program with MIDI ports), chosen in
// its settings as the audio output and the MIDI input and output, on a JACK server of the
// test's own: the fixture of the tests of chosen devices that go and come back
// (test_host_awaited.cpp, test_host_prefs_restart.cpp, test_host_client_restart.cpp,
// test_host_jack_connections.cpp). It starts the host as the application does, with the
// studio there or awaited, says whether the studio is connected whole, and checks how
// Preferences shows the studio.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_diag.h"
#include "IDeck/APP/IDeckAPP_main.h"
#include "IDeck/APP/IDeckAPP_resources.h"
#include "common/jack_server.h"
#include "common/run_loop_wait.h"
#include "common/temp_folders.h"
#include "jack_graph.h"
#include "jack_peer_process.h"
#include "prefs_dialog.h"
#include "test_host_support.h"

namespace studiotest {

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 120000)
{
  return qmtest::WaitOnRunLoop(done, timeoutMs);
}

// What the stream's watch does every 250 ms.
inline ideck::IDeckAPPHost::Reconciled Watch(ideck::IDeckAPPHost& host) { return ideck::WatchChosenDevices(host); }

// The settings that choose the studio.
inline const char* const kStudioChosen =
  "[audio]\ndriver=1\nbuffer=512\noutdev=studio\n[midi]\nindev=studio:midi out\noutdev=studio:midi in\n";

// The studio's four audio ports: 0 and 2 take audio (the stream's two channels), 1 and 3
// give it.
constexpr int kStudioPorts = 4;
// How long the peer may take to register its ports (ms).
constexpr int kPeerWaitMs = 60000;

class StudioTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(mServer.Start()) << "the JACK server did not start";
    mEnv.Save({"XDG_CONFIG_HOME", "JACK_DEFAULT_SERVER"}, false);
    mConfig = qmtest::MakeTempFolder("qm-studio-");
    ASSERT_FALSE(mConfig.empty());
    setenv("XDG_CONFIG_HOME", mConfig.c_str(), 1);
    mkdir((mConfig + "/Quavermill").c_str(), 0755);
    hosttest::gSetup = hosttest::PlugSetup();
    ideck::InitAudioDiagnostics();
  }

  void TearDown() override
  {
    ideck::IDeckAPPHost::sInstance.reset();
    mStudio.reset();
    mEnv.Restore();
    qmtest::RemoveFolders({mConfig});
    if (HasFailure()) mServer.PrintLog();
  }

  std::string SettingsPath() const { return mConfig + "/Quavermill/settings.ini"; }
  std::string Settings() const { return qmtest::ReadAll(SettingsPath()); }

  // Waits until a stream other than the one whose first callback came at `before` plays.
  static bool NewStreamPlays(int64_t before)
  {
    return WaitFor([&] {
      const int64_t t = ideck::IDeckAPPHost::sInstance->GetFirstCallbackTime();
      return t != 0 && t != before;
    });
  }

  // Starts the studio (again) and waits for its ports; a late one, as a mixer, registers
  // its second playback port only once it runs, when AddLatePorts asks for it.
  void StartStudio(bool late = false)
  {
    mStudio = std::make_unique<qmtest::Peer>(kStudioPorts, "studio", true, late);
    ASSERT_TRUE(late ? mStudio->Active(kPeerWaitMs) : mStudio->Ready(kPeerWaitMs))
      << "the studio did not register its ports";
  }

  // The studio starts again, and the host's watch lists it and connects what is chosen of
  // it; a late studio then registers its other ports.
  void StudioComesBack(ideck::IDeckAPPHost& host, bool late = false)
  {
    StartStudio(late);
    ASSERT_TRUE(WaitFor([&] {
      Watch(host);
      return host.GetAudioDeviceIdx("studio") >= 0 && !host.AwaitsChosenDevices();
    }))
      << "the studio was not taken back";
    if (!late) return;
    mStudio->AddLatePorts();
    ASSERT_TRUE(mStudio->Ready(kPeerWaitMs)) << "the studio did not register its late ports";
  }

  // The host of the settings chosen, started as after a server that answered late: its own
  // retry finds the server without the studio, plays on the default device and awaits the
  // studio.
  ideck::IDeckAPPHost& StartAwaiting(const std::string& settings)
  {
    qmtest::WriteAll(SettingsPath(), settings);
    setenv("JACK_DEFAULT_SERVER", (mServer.Name() + "-absent").c_str(), 1);
    ideck::IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
    ideck::IDeckAPPHost& host = *ideck::IDeckAPPHost::sInstance;
    host.Init();
    EXPECT_FALSE(host.TryToChangeAudio());
    setenv("JACK_DEFAULT_SERVER", mServer.Name().c_str(), 1);
    EXPECT_TRUE(WaitFor([&] { return host.RestartAudio(); })) << "no stream once the server answered";
    EXPECT_TRUE(NewStreamPlays(0));
    EXPECT_STREQ(host.GetStreamOutputName(), "system");
    EXPECT_TRUE(host.AwaitsChosenDevices());
    return host;
  }

  // The studio started, then the host with the studio chosen, playing on it and connected
  // to it whole; a late studio (StartStudio) without its second playback port yet.
  ideck::IDeckAPPHost& StartOnStudio(bool late = false)
  {
    qmtest::WriteAll(SettingsPath(), kStudioChosen);
    StartStudio(late);
    ideck::IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
    ideck::IDeckAPPHost& host = *ideck::IDeckAPPHost::sInstance;
    host.Init();
    EXPECT_TRUE(WaitFor([&] { return host.TryToChangeAudio() || host.RestartAudio(); })) << "no stream";
    EXPECT_TRUE(NewStreamPlays(0));
    EXPECT_STREQ(host.GetStreamOutputName(), "studio");
    // Not whole yet: the caller looks at what is connected.
    if (late) return host;
    EXPECT_FALSE(host.AwaitsChosenDevices());
    EXPECT_TRUE(
      WaitFor([&] { return qmtest::GraphShows([&](const qmtest::JackGraph& g) { return StudioConnected(g); }); }))
      << "the studio is not connected\n"
      << qmtest::GraphText();
    return host;
  }

  // The host's client's full port name.
  static std::string Ours(const std::string& port)
  {
    return ideck::IDeckAPPHost::sInstance->GetJackClient()->Name() + ":" + port;
  }

  // Whether the graph connects the stream's two channels to the studio's playback ports,
  // and the MIDI ports to the studio's (the input only when midiIn).
  static bool StudioConnected(const qmtest::JackGraph& g, bool midiIn = true)
  {
    return g.Connects(Ours("outport 0"), "studio:port 0") && g.Connects(Ours("outport 1"), "studio:port 2") &&
           g.Connects(Ours("From Quavermill"), "studio:midi in") &&
           g.Connects(Ours("To Quavermill"), "studio:midi out") == midiIn;
  }

  // Preferences shows the studio's audio output and MIDI ports as the choices, each name
  // followed by suffix (" (not connected)" while it is away); the MIDI input picked instead,
  // if any; and the server's rate. when names the moment in a failure.
  static void ExpectStudioShown(HWND d, const std::string& suffix, const char* when, const char* midiInPicked = nullptr)
  {
    SCOPED_TRACE(when);
    EXPECT_EQ(prefstest::Selected(d, ideck::IDC_COMBO_AUDIO_OUT_DEV), "studio" + suffix);
    EXPECT_EQ(prefstest::Selected(d, ideck::IDC_COMBO_MIDI_IN_DEV),
              midiInPicked ? midiInPicked : "studio:midi out" + suffix);
    EXPECT_EQ(prefstest::Selected(d, ideck::IDC_COMBO_MIDI_OUT_DEV), "studio:midi in" + suffix);
    EXPECT_EQ(prefstest::Selected(d, ideck::IDC_COMBO_AUDIO_SR), "48000");
  }

  qmtest::JackServer mServer;
  qmtest::SavedEnvironment mEnv;
  std::string mConfig;
  std::unique_ptr<qmtest::Peer> mStudio;
};

}  // namespace studiotest
