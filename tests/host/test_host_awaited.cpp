// Chosen devices that the host awaits after it started its stream again by itself (another
// client, "studio", as the audio output, its MIDI ports as MIDI input and output), as the
// Preferences dialog shows and keeps them, on a JACK server of the test's own: shown as the
// choice and marked as not there now; Cancel leaves every choice and the settings file as
// they were; OK and Apply store only what the user changed; and what is still chosen is
// connected once the studio is back. Also the audio library's road (ALSA and PulseAudio,
// where nothing takes a device back by itself; its JACK driver stands in, since no sound
// card is here): OK with the device that is back chosen starts the stream on it.
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

#include <RtAudio.h>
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

using ideck::IDeckAPPHost;
using namespace ideck;  // the control and command ids
using namespace prefstest;

// Named: the host's test files are built as one unit.
namespace awaited {

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 120000)
{
  return qmtest::WaitOnRunLoop(done, timeoutMs);
}

// What the stream's watch does every 250 ms.
void Watch(IDeckAPPHost& host) { ideck::WatchChosenDevices(host); }

using qmtest::GraphConnects;

// The settings that choose the studio.
const char* const kStudioChosen =
  "[audio]\ndriver=1\nbuffer=512\noutdev=studio\n[midi]\nindev=studio:midi out\noutdev=studio:midi in\n";

class AwaitedDevicesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(mServer.Start()) << "the JACK server did not start";
    mEnv.Save({"XDG_CONFIG_HOME", "JACK_DEFAULT_SERVER"}, false);
    mConfig = qmtest::MakeTempFolder("qm-awaited-");
    ASSERT_FALSE(mConfig.empty());
    setenv("XDG_CONFIG_HOME", mConfig.c_str(), 1);
    mkdir((mConfig + "/Quavermill").c_str(), 0755);
    hosttest::gSetup = hosttest::PlugSetup();
    ideck::InitAudioDiagnostics();
  }

  void TearDown() override
  {
    IDeckAPPHost::sInstance.reset();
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
      const int64_t t = IDeckAPPHost::sInstance->GetFirstCallbackTime();
      return t != 0 && t != before;
    });
  }

  // The host of the settings chosen, started as after a server that answered late: its own
  // retry finds the server without the studio, plays on the default device and awaits the
  // studio.
  IDeckAPPHost& StartAwaiting(const std::string& settings)
  {
    qmtest::WriteAll(SettingsPath(), settings);
    setenv("JACK_DEFAULT_SERVER", (mServer.Name() + "-absent").c_str(), 1);
    IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
    IDeckAPPHost& host = *IDeckAPPHost::sInstance;
    host.Init();
    EXPECT_FALSE(host.TryToChangeAudio());
    setenv("JACK_DEFAULT_SERVER", mServer.Name().c_str(), 1);
    EXPECT_TRUE(WaitFor([&] { return host.RestartAudio(); })) << "no stream once the server answered";
    EXPECT_TRUE(NewStreamPlays(0));
    EXPECT_STREQ(host.GetStreamOutputName(), "system");
    EXPECT_TRUE(host.AwaitsChosenDevices());
    return host;
  }

  qmtest::JackServer mServer;
  qmtest::SavedEnvironment mEnv;
  std::string mConfig;
  std::unique_ptr<qmtest::Peer> mStudio;
};

// Preferences opened while the studio is awaited: what it shows, what its buttons keep and
// store, and what is connected once the studio is back.
TEST_F(AwaitedDevicesTest, PreferencesKeepsTheAwaitedChoicesUntilTheUserChoosesOthers)
{
  struct Case
  {
    const char* name;
    std::function<void(HWND)> steps;  // the user's picks and the closing button
    bool restarts;  // the stream is started anew by the dialog
    // The settings file afterwards.
    const char* outdev;
    const char* midiIn;
    const char* midiOut;
    const char* buffer;
  };
  const Case cases[] = {
    {"Cancel after a MIDI input picked",
     [](HWND d) {
       Pick(d, IDC_COMBO_MIDI_IN_DEV, "virtual input");
       Click(d, IDCANCEL);
     },
     false, "studio", "studio:midi out", "studio:midi in", "512"},
    {"Cancel after a buffer size picked",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
       Click(d, IDCANCEL);
     },
     true, "studio", "studio:midi out", "studio:midi in", "512"},
    {"Cancel after another output device applied",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Click(d, IDC_BUTTON_APPLY);
       Click(d, IDCANCEL);
     },
     true, "studio", "studio:midi out", "studio:midi in", "512"},
    {"OK after nothing", [](HWND d) { Click(d, IDOK); }, false, "studio", "studio:midi out", "studio:midi in", "512"},
    {"OK after only a MIDI input picked",
     [](HWND d) {
       Pick(d, IDC_COMBO_MIDI_IN_DEV, "virtual input");
       Click(d, IDOK);
     },
     true, "studio", "virtual input", "studio:midi in", "512"},
    {"OK after a buffer size applied",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
       Click(d, IDC_BUTTON_APPLY);
       Click(d, IDOK);
     },
     true, "studio", "studio:midi out", "studio:midi in", "1024"},
    {"OK after other devices picked and the awaited ones picked again",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "studio (not connected)");
       Pick(d, IDC_COMBO_MIDI_OUT_DEV, "off");
       Pick(d, IDC_COMBO_MIDI_OUT_DEV, "studio:midi in (not connected)");
       Click(d, IDOK);
     },
     false, "studio", "studio:midi out", "studio:midi in", "512"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    IDeckAPPHost& host = StartAwaiting(kStudioChosen);
    const int64_t before = host.GetFirstCallbackTime();
    RunDialog([&](HWND d) {
      // The awaited choices are shown as the choices, marked as not there now.
      EXPECT_EQ(Selected(d, IDC_COMBO_AUDIO_OUT_DEV), "studio (not connected)");
      EXPECT_EQ(Selected(d, IDC_COMBO_MIDI_IN_DEV), "studio:midi out (not connected)");
      EXPECT_EQ(Selected(d, IDC_COMBO_MIDI_OUT_DEV), "studio:midi in (not connected)");
      c.steps(d);
    });
    if (c.restarts)
      EXPECT_TRUE(NewStreamPlays(before));
    else
      EXPECT_EQ(host.GetFirstCallbackTime(), before) << "the stream was started anew";
    EXPECT_STREQ(host.GetStreamOutputName(), "system");
    const std::string file = Settings();
    EXPECT_EQ(IniValue(file, "audio", "outdev"), c.outdev) << file;
    EXPECT_EQ(IniValue(file, "midi", "indev"), c.midiIn) << file;
    EXPECT_EQ(IniValue(file, "midi", "outdev"), c.midiOut) << file;
    EXPECT_EQ(IniValue(file, "audio", "buffer"), c.buffer) << file;

    // The studio comes back: what is still chosen is connected.
    mStudio = std::make_unique<qmtest::Peer>(4, "studio", true);
    ASSERT_TRUE(mStudio->Ready(60000));
    ASSERT_TRUE(WaitFor([&] {
      Watch(host);
      return !host.AwaitsChosenDevices();
    }))
      << "the studio was not connected";
    EXPECT_STREQ(host.GetStreamOutputName(), "studio");
    const std::string ours = host.GetJackClient()->Name() + ":";
    const bool midiInChosen = std::string(c.midiIn) == "studio:midi out";
    EXPECT_TRUE(WaitFor([&] {
      return GraphConnects(ours + "outport 0", "studio:port 0") && GraphConnects(ours + "outport 1", "studio:port 2") &&
             GraphConnects(ours + "From Quavermill", "studio:midi in") &&
             GraphConnects(ours + "To Quavermill", "studio:midi out") == midiInChosen;
    }))
      << "the ports still chosen are not connected";
    EXPECT_EQ(Settings(), file) << "the settings changed once the studio was back";
    IDeckAPPHost::sInstance.reset();
    mStudio.reset();
  }
}

// A host whose audio library driver is the library's JACK driver, standing in for ALSA and
// PulseAudio (the settings choose ALSA): the host's own JACK client is not used, and
// nothing takes a device that is back by itself.
class LibraryDriverHost : public hosttest::RecordingHost
{
public:
  LibraryDriverHost() : hosttest::RecordingHost(false) {}
  ~LibraryDriverHost() override { CloseDevices(); }

protected:
  std::unique_ptr<RtAudio> MakeLibraryDriver(int, int& count) override
  {
    count = -1;
    return std::make_unique<RtAudio>(RtAudio::UNIX_JACK);
  }
};

// On the audio library's road a device that went away and is back is started by OK in
// Preferences, whether the user picks it or leaves it shown as the choice.
TEST_F(AwaitedDevicesTest, OnTheLibrarysDriverOkStartsADeviceThatIsBack)
{
  for (const bool picked : {true, false})
  {
    SCOPED_TRACE(picked ? "picked" : "left as shown");
    qmtest::WriteAll(SettingsPath(), "[audio]\ndriver=3\nbuffer=256\noutdev=studio\n[midi]\nindev=off\noutdev=off\n");
    mStudio = std::make_unique<qmtest::Peer>(4, "studio");
    ASSERT_TRUE(mStudio->Ready(60000));
    IDeckAPPHost::sInstance = std::make_unique<LibraryDriverHost>();
    IDeckAPPHost& host = *IDeckAPPHost::sInstance;
    host.Init();
    ASSERT_TRUE(host.TryToChangeAudio());
    ASSERT_FALSE(host.AudioRunsOnJack());
    EXPECT_STREQ(host.GetStreamOutputName(), "studio");

    // The studio goes, and with it the stream (as its watch finds a device gone); the host's
    // retry plays on the default device and awaits the studio.
    mStudio.reset();
    host.CloseAudio();
    ASSERT_TRUE(host.RestartAudio());
    EXPECT_STREQ(host.GetStreamOutputName(), "system");
    EXPECT_TRUE(host.AwaitsChosenDevices());
    EXPECT_EQ(IniValue(Settings(), "audio", "outdev"), "studio");

    mStudio = std::make_unique<qmtest::Peer>(4, "studio");
    ASSERT_TRUE(mStudio->Ready(60000));
    EXPECT_NE(host.ReconcileDevices(true), IDeckAPPHost::Reconciled::kStreamRestarted);
    const int64_t before = host.GetFirstCallbackTime();
    EXPECT_EQ(RunDialog([&](HWND d) {
                EXPECT_EQ(Selected(d, IDC_COMBO_AUDIO_OUT_DEV), "studio");
                if (picked) Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "studio");
                Click(d, IDOK);
              }),
              IDOK);
    EXPECT_TRUE(NewStreamPlays(before));
    EXPECT_STREQ(host.GetStreamOutputName(), "studio");
    EXPECT_FALSE(host.AwaitsChosenDevices());
    EXPECT_EQ(IniValue(Settings(), "audio", "outdev"), "studio");
    IDeckAPPHost::sInstance.reset();
    mStudio.reset();
  }
}

}  // namespace awaited
