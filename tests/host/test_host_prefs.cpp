// The Preferences dialog (without a display but for one case), on a JACK server of the
// test's own: what its lists show for the server's devices and ports, OK, Cancel and Apply
// (which restart the stream and write the settings file, or not), the sample rates both
// devices offer, the channel lists, a stored device that is gone, a MIDI port that is gone
// falling back to "off", a quit that ends the dialog as its Cancel does, the host's retries
// while it is open (the applied settings; an open list, on the X server, filled again once
// closed) and after it found no server, and "Config..." starting a set-up tool. Also the
// main window's menu bar and the application's resource records.
//
// Sections: helpers and the fixture · device and port lists · OK, Cancel and Apply ·
// devices and ports that are gone · sample rates and channels · the set-up tool · the main
// menu bar · resource records.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <RtMidi.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include "IDeck/APP/IDeckAPP_diag.h"
#include "IDeck/APP/IDeckAPP_main.h"
#include "IDeck/APP/IDeckAPP_resources.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-menu.h"
#include "common/jack_open.h"
#include "common/jack_server.h"
#include "common/run_loop_wait.h"
#include "common/temp_folders.h"
#include "common/x11_window.h"
#include "platform/Application.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/Testing.h"
#include "platform/Window.h"
#include "prefs_dialog.h"
#include "sash/input_script.h"
#include "test_host_support.h"

using ideck::IDeckAPPHost;
using namespace ideck;  // the control and command ids
using namespace prefstest;

namespace {

// Polls a condition while the main loop runs (timers, posted calls); false on time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 60000)
{
  return qmtest::WaitOnRunLoop(done, timeoutMs);
}

class PreferencesTest : public qmtest::JackServerSuite
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ServerStarted()) << "the JACK server did not start";
    mEnv.Save({"XDG_CONFIG_HOME"}, false);
    mConfig = qmtest::MakeTempFolder("qm-prefs-");
    ASSERT_FALSE(mConfig.empty());
    setenv("XDG_CONFIG_HOME", mConfig.c_str(), 1);
    hosttest::gSetup = hosttest::PlugSetup();
    // As the application does: QUAVERMILL_AUDIO_DEBUG shows the device lists of a run.
    ideck::InitAudioDiagnostics();
  }

  void TearDown() override
  {
    IDeckAPPHost::sInstance.reset();
    mEnv.Restore();
    qmtest::RemoveFolders({mConfig});
    JackServerSuite::TearDown();
  }

  std::string SettingsPath() const { return mConfig + "/Quavermill/settings.ini"; }
  std::string Settings() const { return qmtest::ReadAll(SettingsPath()); }

  // Settings lines written before the host starts, on the JACK driver.
  void WriteSettings(const std::string& extra)
  {
    mkdir((mConfig + "/Quavermill").c_str(), 0755);
    qmtest::WriteAll(SettingsPath(), "[audio]\ndriver=1\nbuffer=512\n" + extra);
  }

  // The one host, started as the application starts it, with its stream running. On a
  // machine loaded far beyond its cores a JACK client can fail to reach the server in
  // time and the device probe then finds nothing; the start is what the tests here stand
  // on, not what they check, so it is made anew up to six times before that counts.
  IDeckAPPHost& StartHost(bool startStream = true)
  {
    for (int attempt = 0;; ++attempt)
    {
      IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
      IDeckAPPHost& host = *IDeckAPPHost::sInstance;
      const bool probed = host.Init() && !host.GetOutputDevices().empty();
      const bool started = probed && (!startStream || host.TryToChangeAudio());
      if (started || attempt == 5)
      {
        EXPECT_TRUE(started) << "no stream on the test's JACK server";
        if (started && startStream)
        {
          EXPECT_TRUE(WaitForNewStream(0));
        }
        return host;
      }
    }
  }

  // Waits until a stream other than the one whose first callback came at `before` has
  // played its first buffer.
  static bool WaitForNewStream(int64_t before)
  {
    return WaitFor([&] {
      const int64_t t = IDeckAPPHost::sInstance->GetFirstCallbackTime();
      return t != 0 && t != before;
    });
  }

  qmtest::SavedEnvironment mEnv;
  std::string mConfig;
};

TEST_F(PreferencesTest, ListsShowTheServersDevicesAndPorts)
{
  WriteSettings("indev=system\noutdev=system\n");
  StartHost(false);
  HWND dlg = OpenModeless();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_DRIVER),
            (std::vector<std::string>{"Automatic", "JACK", "PulseAudio", "ALSA"}));
  EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_DRIVER), "JACK");
  // The dummy driver's client has two capture and two playback ports.
  EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_IN_DEV), (std::vector<std::string>{"system"}));
  EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_OUT_DEV), "system");
  EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_IN_L), (std::vector<std::string>{"1"}));
  EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_IN_R), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_OUT_L), "1");
  EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_OUT_R), "2");
  // What runs is shown: the server's period (the settings ask for 512) and its rate (the
  // settings hold 44.1 kHz until a stream stores the rate that runs).
  EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_BUF_SIZE).size(), 11u);
  EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_BUF_SIZE), "256");
  EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_SR), (std::vector<std::string>{"48000"}));
  EXPECT_EQ(Combo(dlg, IDC_COMBO_AUDIO_SR, CB_GETITEMDATA, 0), 48000);
  EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_SR), "48000");
  EXPECT_EQ(IDeckAPPHost::sInstance->GetState().mBufferSize, 512);
  const auto midiIn = Entries(dlg, IDC_COMBO_MIDI_IN_DEV);
  const auto midiOut = Entries(dlg, IDC_COMBO_MIDI_OUT_DEV);
  ASSERT_GE(midiIn.size(), 2u);
  ASSERT_GE(midiOut.size(), 2u);
  EXPECT_EQ(midiIn[1], "virtual input");
  EXPECT_EQ(midiOut[1], "virtual output");
  EXPECT_EQ(Selected(dlg, IDC_COMBO_MIDI_OUT_DEV), "off");
  const auto channels = Entries(dlg, IDC_COMBO_MIDI_OUT_CHAN);
  ASSERT_EQ(channels.size(), 17u);
  EXPECT_EQ(channels.front(), "all");
  EXPECT_EQ(channels.back(), "16");
  DestroyWindow(dlg);
}

// OK, Cancel and Apply: whether the stream restarts, what the file and the settings hold.
TEST_F(PreferencesTest, OkCancelAndApply)
{
  struct Case
  {
    const char* name;
    std::function<void(HWND)> steps;  // the user's picks and the closing button
    int result;
    bool restarts;
    int buffer;  // in the settings afterwards, and in the file
    int outChannel;
    bool fileChanges;
  };
  const Case cases[] = {
    {"OK after a new buffer size",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
       Click(d, IDOK);
     },
     IDOK, true, 1024, 0, true},
    {"OK after only a MIDI channel",  // the settings differ from the running stream's
     [](HWND d) {
       Pick(d, IDC_COMBO_MIDI_OUT_CHAN, "5");
       Click(d, IDOK);
     },
     IDOK, true, 512, 5, true},
    {"OK after nothing", [](HWND d) { Click(d, IDOK); }, IDOK, false, 512, 0, false},
    {"Cancel after nothing", [](HWND d) { Click(d, IDCANCEL); }, IDCANCEL, false, 512, 0, false},
    {"Cancel after a new buffer size and Apply",  // Apply ran the new size: Cancel puts it back
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "2048");
       Click(d, IDC_BUTTON_APPLY);
       Click(d, IDCANCEL);
     },
     IDCANCEL, true, 512, 0, false},
    {"Apply after nothing, then Cancel",
     [](HWND d) {
       Click(d, IDC_BUTTON_APPLY);
       Click(d, IDCANCEL);
     },
     IDCANCEL, true, 512, 0, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    WriteSettings("");
    IDeckAPPHost& host = StartHost();
    const std::string fileBefore = Settings();
    const int64_t streamBefore = host.GetFirstCallbackTime();
    EXPECT_EQ(RunDialog(c.steps), c.result);
    if (c.restarts)
      EXPECT_TRUE(WaitForNewStream(streamBefore));
    else
      EXPECT_EQ(host.GetFirstCallbackTime(), streamBefore);
    EXPECT_TRUE(host.IsAudioRunning());
    EXPECT_EQ(host.GetState().mBufferSize, c.buffer);
    EXPECT_EQ(host.GetState().mMidiOutChan, c.outChannel);
    const std::string file = Settings();
    EXPECT_EQ(file != fileBefore, c.fileChanges) << file;
    EXPECT_EQ(IniValue(file, "audio", "buffer"), std::to_string(c.buffer));
    EXPECT_EQ(IniValue(file, "midi", "outchan"), std::to_string(c.outChannel));
    IDeckAPPHost::sInstance.reset();
  }
}

// OK on settings that cannot be written says so over the main window every time, though
// the writes the host makes by itself are told once.
TEST_F(PreferencesTest, OkOnSettingsThatCannotBeWrittenSaysSoEveryTime)
{
  WriteSettings("");
  StartHost();
  // A settings file without a write bit is never replaced, whoever runs.
  ASSERT_EQ(chmod(SettingsPath().c_str(), 0444), 0);
  const std::string before = Settings();
  HWND mainWindow = OpenModeless();  // stands for the main window the boxes go over
  ASSERT_NE(mainWindow, nullptr);
  gHWND = mainWindow;
  const std::string told = "Error: The settings could not be saved to \"" + SettingsPath() + "\": Permission denied.";
  for (const char* channel : {"5", "6"})
  {
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDialog([channel](HWND d) {
                Pick(d, IDC_COMBO_MIDI_OUT_CHAN, channel);
                Click(d, IDOK);
              }),
              IDOK);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(told), std::string::npos) << channel << ": " << err;
  }
  gHWND = nullptr;
  DestroyWindow(mainWindow);
  EXPECT_EQ(Settings(), before);
}

// A stream restarted by Apply plays on the ports it had: a connection another client made
// to them stays (the ports were made anew at each restart before).
TEST_F(PreferencesTest, ARestartedStreamKeepsItsPortsAndTheirConnections)
{
  WriteSettings("");
  IDeckAPPHost& host = StartHost();
  jack_client_t* patchbay = qmtest::OpenJackClient("patchbay");
  ASSERT_NE(patchbay, nullptr);
  jack_port_t* in = jack_port_register(patchbay, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(jack_activate(patchbay), 0);
  // The client's name as the server gave it: a client of an earlier try to start, still
  // closing, may hold "Quavermill".
  ASSERT_NE(host.GetJackClient(), nullptr);
  const std::string port = host.GetJackClient()->Name() + ":outport 0";
  // The stream plays before a slow server has taken its ports: they are waited for.
  const auto playsToTheSystem = [patchbay, port] {
    jack_port_t* out = jack_port_by_name(patchbay, port.c_str());
    return out && jack_port_connected_to(out, "system:playback_1");
  };
  ASSERT_TRUE(WaitFor(playsToTheSystem)) << port;
  ASSERT_EQ(jack_connect(patchbay, port.c_str(), "patchbay:in"), 0);
  const int64_t streamBefore = host.GetFirstCallbackTime();
  RunDialog([](HWND d) {
    Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
    Click(d, IDC_BUTTON_APPLY);
    Click(d, IDOK);
  });
  EXPECT_TRUE(WaitForNewStream(streamBefore));
  EXPECT_TRUE(WaitFor(playsToTheSystem));
  EXPECT_TRUE(jack_port_connected_to(in, port.c_str()));
  jack_client_close(patchbay);
}

// A device and a MIDI port chosen in the settings that went while the application ran: each
// stays the choice, shown as not connected, and OK and Cancel keep it (the stream plays on
// the default device meanwhile) until the user picks another, which alone is stored.
TEST_F(PreferencesTest, ChosenDevicesThatWentStayChosenUntilTheUserPicksOthers)
{
  const char* const kGoneCard = "USB Card That Was Unplugged";
  const char* const kGonePort = "Synth Module MIDI 1";
  struct Case
  {
    const char* name;
    std::function<void(HWND)> steps;  // the user's picks and the closing button
    const char* outdev;  // the choices afterwards, in the settings and in the file
    const char* midiOut;
  };
  const Case cases[] = {
    {"OK with nothing picked", [](HWND d) { Click(d, IDOK); }, kGoneCard, kGonePort},
    {"Apply, then Cancel",
     [](HWND d) {
       Click(d, IDC_BUTTON_APPLY);
       Click(d, IDCANCEL);
     },
     kGoneCard, kGonePort},
    {"others picked, then Cancel",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Pick(d, IDC_COMBO_MIDI_OUT_DEV, "virtual output");
       Click(d, IDCANCEL);
     },
     kGoneCard, kGonePort},
    {"others picked, then the gone ones again, then OK",
     [&](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Pick(d, IDC_COMBO_MIDI_OUT_DEV, "off");
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, std::string(kGoneCard) + " (not connected)");
       Pick(d, IDC_COMBO_MIDI_OUT_DEV, std::string(kGonePort) + " (not connected)");
       Click(d, IDOK);
     },
     kGoneCard, kGonePort},
    {"others picked, then OK",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Pick(d, IDC_COMBO_MIDI_OUT_DEV, "virtual output");
       Click(d, IDOK);
     },
     "system", "virtual output"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    WriteSettings("");
    IDeckAPPHost& host = StartHost();
    EXPECT_STREQ(host.GetStreamOutputName(), "system");
    // Chosen before they went, while the application ran.
    host.GetState().mAudioOutDev.Set(kGoneCard);
    host.GetState().mMidiOutDev.Set(kGonePort);
    host.UpdateINI();
    const std::string fileBefore = Settings();
    const int result = RunDialog([&](HWND d) {
      EXPECT_EQ(Selected(d, IDC_COMBO_AUDIO_OUT_DEV), std::string(kGoneCard) + " (not connected)");
      EXPECT_EQ(Selected(d, IDC_COMBO_MIDI_OUT_DEV), std::string(kGonePort) + " (not connected)");
      // An awaited device's channels are not known; the rate shown is the server's.
      EXPECT_TRUE(Entries(d, IDC_COMBO_AUDIO_OUT_L).empty());
      EXPECT_EQ(Selected(d, IDC_COMBO_AUDIO_SR), "48000");
      EXPECT_EQ(Settings(), fileBefore) << "the dialog wrote the settings as it opened";
      c.steps(d);
    });
    EXPECT_NE(result, -1);
    EXPECT_TRUE(host.IsAudioRunning());
    EXPECT_STREQ(host.GetStreamOutputName(), "system");
    EXPECT_STREQ(host.GetState().mAudioOutDev.Get(), c.outdev);
    EXPECT_STREQ(host.GetState().mMidiOutDev.Get(), c.midiOut);
    EXPECT_EQ(IniValue(Settings(), "audio", "outdev"), c.outdev);
    EXPECT_EQ(IniValue(Settings(), "midi", "outdev"), c.midiOut);
    EXPECT_EQ(host.AwaitsChosenDevices(), !strcmp(c.outdev, kGoneCard));
    IDeckAPPHost::sInstance.reset();
  }
}

TEST_F(PreferencesTest, APickedMidiPortOpensAtOnce)
{
  WriteSettings("");
  IDeckAPPHost& host = StartHost(false);
  HWND dlg = OpenModeless();
  EXPECT_EQ(Selected(dlg, IDC_COMBO_MIDI_OUT_DEV), "off");
  // A pick opens the port at once; "off" closes it again.
  Pick(dlg, IDC_COMBO_MIDI_OUT_DEV, "virtual output");
  EXPECT_TRUE(host.IsMidiOutputOpen());
  Pick(dlg, IDC_COMBO_MIDI_OUT_DEV, "off");
  EXPECT_FALSE(host.IsMidiOutputOpen());
  DestroyWindow(dlg);
}

TEST_F(PreferencesTest, CancelPutsBackTheMidiPortsOfTheSettings)
{
  WriteSettings("[midi]\noutdev=virtual output\n");
  IDeckAPPHost& host = StartHost(false);
  ASSERT_TRUE(host.IsMidiOutputOpen());
  RunDialog([](HWND d) {
    Pick(d, IDC_COMBO_MIDI_OUT_DEV, "off");
    Click(d, IDCANCEL);
  });
  EXPECT_STREQ(host.GetState().mMidiOutDev.Get(), "virtual output");
  EXPECT_TRUE(host.IsMidiOutputOpen());
}

// A quit ends the dialog as its Cancel would: the driver, the stream, the MIDI ports and the
// settings file are as at the opening before the quit goes on (its question may then be
// cancelled, and the application runs on).
TEST_F(PreferencesTest, AQuitEndsTheDialogAsItsCancelDoes)
{
  WriteSettings("[midi]\noutdev=virtual output\n");
  IDeckAPPHost& host = StartHost();
  const std::string fileBefore = Settings();
  const int64_t streamBefore = host.GetFirstCallbackTime();
  bool quitWentOn = false, playedThen = false;
  const int result = RunDialog([&](HWND d) {
    // The pick closes the stream and moves MIDI off JACK.
    Pick(d, IDC_COMBO_AUDIO_DRIVER, "ALSA");
    EXPECT_FALSE(host.IsAudioRunning());
    platform::Application::EndModalRuns([&] {
      quitWentOn = true;
      playedThen = host.IsAudioRunning() && host.AudioRunsOnJack();
    });
  });
  EXPECT_NE(result, IDOK);
  EXPECT_NE(result, IDCANCEL);
  ASSERT_TRUE(WaitFor([&] { return quitWentOn; }));
  EXPECT_TRUE(playedThen) << "the quit went on before the stream was back";
  EXPECT_TRUE(WaitForNewStream(streamBefore));
  EXPECT_EQ(host.GetState().mAudioDriverType, (int)IDeckAPPHost::kDriverJACK);
  EXPECT_EQ(host.GetMidiApi(), IDeckAPPHost::kMidiApiJACK);
  EXPECT_TRUE(host.IsMidiOutputOpen());
  EXPECT_EQ(Settings(), fileBefore);
}

// The host's own try at a stream that does not run, while the dialog is open, starts the
// settings last applied and leaves the edits in the dialog; after a driver pick it waits for
// the dialog. Cancel then puts back what was chosen at the opening.
TEST_F(PreferencesTest, TheHostsRetryStartsTheAppliedSettingsNotTheEditedOnes)
{
  struct Case
  {
    const char* name;
    std::function<void(HWND)> steps;  // the user's picks before the stream stops
    bool restarts;
    int started;  // the buffer size of the settings the retry starts
    int edited;  // the buffer size in the dialog's settings afterwards
  };
  const Case cases[] = {
    {"an edit not applied", [](HWND d) { Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "1024"); }, true, 512, 1024},
    {"an edit after an Apply",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
       Click(d, IDC_BUTTON_APPLY);
       Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "2048");
     },
     true, 1024, 2048},
    {"another driver picked", [](HWND d) { Pick(d, IDC_COMBO_AUDIO_DRIVER, "ALSA"); }, false, 0, 512},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    WriteSettings("");
    IDeckAPPHost& host = StartHost();
    const std::string fileBefore = Settings();
    HWND dlg = OpenModeless();
    c.steps(dlg);
    // As a stream whose server went away: no longer running.
    host.CloseAudio();
    const int64_t before = host.GetFirstCallbackTime();
    EXPECT_EQ(RestartAudioAsApplied(host), c.restarts);
    if (c.restarts)
    {
      EXPECT_TRUE(WaitForNewStream(before));
      EXPECT_EQ(host.GetActiveState().mBufferSize, c.started);
    }
    EXPECT_EQ(host.IsAudioRunning(), c.restarts);
    EXPECT_EQ(host.GetState().mBufferSize, c.edited);
    EXPECT_EQ(host.GetTempState().mBufferSize, 512);
    Click(dlg, IDCANCEL);
    DestroyWindow(dlg);
    EXPECT_TRUE(host.IsAudioRunning());
    EXPECT_TRUE(host.AudioRunsOnJack());
    EXPECT_EQ(host.GetActiveState().mBufferSize, 512);
    EXPECT_EQ(Settings(), fileBefore);
    IDeckAPPHost::sInstance.reset();
  }
}

// The host's retry brings a lost stream back while one of the lists is open (its real pop-up
// on the X server): the open list keeps the items the user sees, so the pick takes the entry
// picked, and the lists are filled again once it has closed. Real clicks through XTEST.
TEST_F(PreferencesTest, AnOpenListIsFilledAgainOnceClosedX11)
{
  QM_REQUIRE_DISPLAY();
  WriteSettings("");
  IDeckAPPHost& host = StartHost();
  HWND dlg = OpenModeless();
  ShowWindow(dlg, SW_SHOW);
  platform::View* list = SASH_ViewOf(GetDlgItem(dlg, IDC_COMBO_MIDI_IN_CHAN));
  ASSERT_NE(list, nullptr);
  // An entry no refill makes: it goes with the first refill.
  Combo(dlg, IDC_COMBO_MIDI_IN_CHAN, CB_ADDSTRING, 0, (LPARAM) "(shown)");
  const std::vector<std::string> shown = Entries(dlg, IDC_COMBO_MIDI_IN_CHAN);
  ASSERT_EQ(shown.size(), 18u);
  // As a stream whose server went away: no longer running.
  host.CloseAudio();

  std::vector<std::string> whileOpen;
  LRESULT dropped = -1;
  sashtest::Script script(
    {{[] {
        const platform::Menu* menu = platform::testing::PopUpShown();
        return menu && platform::testing::MenuWindowOnScreen(menu);
      },
      [&] {
        dropped = Combo(dlg, IDC_COMBO_MIDI_IN_CHAN, CB_GETDROPPEDSTATE);
        // The host's retry, as its timer runs it while the list is open.
        EXPECT_TRUE(RestartAudioAsApplied(host));
        whileOpen = Entries(dlg, IDC_COMBO_MIDI_IN_CHAN);
        int x = 0, y = 0;
        ASSERT_TRUE(platform::testing::MenuItemOnScreen(platform::testing::PopUpShown(), 3, &x, &y));
        EXPECT_TRUE(qmtest::XTest("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
      }}},
    false);
  int x = 0, y = 0;
  ASSERT_TRUE(qmtest::WaitFor([&] { return platform::testing::ViewPointOnScreen(list, {20, 9}, &x, &y); }));
  ASSERT_TRUE(qmtest::XTest("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
  ASSERT_TRUE(WaitFor([&] { return script.Done() && !platform::testing::PopUpShown(); }));
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(whileOpen, shown);
  EXPECT_TRUE(host.IsAudioRunning());
  // The pick is the entry picked, and the lists are the host's again.
  EXPECT_EQ(host.GetState().mMidiInChan, 3);
  EXPECT_EQ(Entries(dlg, IDC_COMBO_MIDI_IN_CHAN).size(), 17u);
  EXPECT_EQ(Selected(dlg, IDC_COMBO_MIDI_IN_CHAN), "3");
  EXPECT_EQ(Combo(dlg, IDC_COMBO_MIDI_IN_CHAN, CB_GETDROPPEDSTATE), 0);
  DestroyWindow(dlg);
}

// Apply, OK and Cancel that find no server say that the sound then starts by itself: the
// host tries again as at start, and the stream comes once the server answers.
TEST_F(PreferencesTest, WithoutAServerTheSoundStartsByItselfAfterApplyOkOrCancel)
{
  struct Case
  {
    const char* name;
    std::function<void(HWND)> steps;
    bool staysOpen;  // the dialog is open while the server comes
  };
  const Case cases[] = {
    {"Apply", [](HWND d) { Click(d, IDC_BUTTON_APPLY); }, true},
    {"OK", [](HWND d) { Click(d, IDOK); }, false},
    {"Cancel after another driver",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_DRIVER, "ALSA");
       Click(d, IDCANCEL);
     },
     false},
  };
  const std::string server = getenv("JACK_DEFAULT_SERVER");
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    WriteSettings("");
    setenv("JACK_DEFAULT_SERVER", (server + "-absent").c_str(), 1);
    IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
    IDeckAPPHost& host = *IDeckAPPHost::sInstance;
    host.Init();
    ASSERT_FALSE(host.TryToChangeAudio());
    HWND dlg = OpenModeless();
    c.steps(dlg);
    if (!c.staysOpen) DestroyWindow(dlg);
    EXPECT_FALSE(host.IsAudioRunning());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    EXPECT_TRUE(WaitFor([&] { return host.IsAudioRunning(); })) << "no stream once the server answered";
    if (c.staysOpen) DestroyWindow(dlg);
    IDeckAPPHost::sInstance.reset();
  }
}

// The rates both devices offer, in the input device's order.
TEST_F(PreferencesTest, SampleRatesCommonToBothDevices)
{
  struct Case
  {
    const char* name;
    std::vector<unsigned> in, out;
    bool inProbed, outProbed;
    int stored;
    std::vector<std::string> listed;
    std::string selected;
  };
  const Case cases[] = {
    {"overlap", {44100, 48000, 96000}, {96000, 48000}, true, true, 96000, {"48000", "96000"}, "96000"},
    {"disjoint", {44100}, {48000}, true, true, 44100, {}, "(none)"},
    {"stored rate not offered", {44100, 48000}, {44100, 48000}, true, true, 22050, {"44100", "48000"}, "(none)"},
    {"output lists a rate twice", {48000}, {48000, 48000}, true, true, 48000, {"48000", "48000"}, "48000"},
    {"input not probed", {48000}, {48000}, false, true, 48000, {}, "(none)"},
    {"input offers no rate", {}, {48000}, true, true, 48000, {}, "(none)"},
  };
  WriteSettings("");
  IDeckAPPHost& host = StartHost(false);
  HWND dlg = OpenModeless();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    RtAudio::DeviceInfo in, out;
    in.probed = c.inProbed;
    in.sampleRates = c.in;
    out.probed = c.outProbed;
    out.sampleRates = c.out;
    host.GetState().mAudioSR = c.stored;
    host.PopulateSampleRateList(dlg, &in, &out);
    EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_SR), c.listed);
    EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_SR), c.selected);
    for (size_t i = 0; i < c.listed.size(); ++i)
      EXPECT_EQ(Combo(dlg, IDC_COMBO_AUDIO_SR, CB_GETITEMDATA, (WPARAM)i), std::stoi(c.listed[i]));
  }
  host.PopulateSampleRateList(dlg, nullptr, nullptr);
  EXPECT_TRUE(Entries(dlg, IDC_COMBO_AUDIO_SR).empty());
  // A pick stores the entry's rate.
  RtAudio::DeviceInfo both;
  both.probed = true;
  both.sampleRates = {44100, 48000};
  host.PopulateSampleRateList(dlg, &both, &both);
  Pick(dlg, IDC_COMBO_AUDIO_SR, "44100");
  EXPECT_EQ(host.GetState().mAudioSR, 44100);
  DestroyWindow(dlg);
}

// The right channel follows the left one, whatever the user picks in the right list.
TEST_F(PreferencesTest, RightChannelFollowsTheLeft)
{
  WriteSettings("");
  IDeckAPPHost& host = StartHost(false);
  HWND dlg = OpenModeless();
  RtAudio::DeviceInfo eight;
  eight.probed = true;
  eight.outputChannels = 8;
  host.PopulateAudioOutputList(dlg, &eight);
  EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_OUT_L).size(), 7u);
  EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_OUT_R).size(), 8u);
  Pick(dlg, IDC_COMBO_AUDIO_OUT_L, "4");
  EXPECT_EQ(host.GetState().mAudioOutChanL, 4);
  EXPECT_EQ(host.GetState().mAudioOutChanR, 5);
  EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_OUT_R), "5");
  Pick(dlg, IDC_COMBO_AUDIO_OUT_R, "2");
  EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_OUT_R), "5");
  EXPECT_EQ(host.GetState().mAudioOutChanR, 5);
  // A device that is not probed leaves the lists as they are.
  RtAudio::DeviceInfo unprobed;
  unprobed.probed = false;
  host.PopulateAudioOutputList(dlg, &unprobed);
  EXPECT_EQ(Entries(dlg, IDC_COMBO_AUDIO_OUT_R).size(), 8u);
  DestroyWindow(dlg);
}

// "Config..." starts the set-up tool of the sound system on PATH, without a shell.
TEST_F(PreferencesTest, ConfigStartsTheSystemsSetupToolOnPath)
{
  const std::string bin = qmtest::MakeTempFolder("qm-tools-");
  const std::string marker = bin + "/started";
  const auto tool = [&](const char* name) {
    const std::string path = bin + "/" + name;
    qmtest::WriteAll(path, std::string("#!/bin/sh\necho ") + name + " > '" + marker + "'\n");
    chmod(path.c_str(), 0755);
  };
  qmtest::SavedEnvironment env;
  env.Save({"PATH"}, false);
  struct Case
  {
    ideck::SoundSystem system;
    std::vector<const char*> tools;  // installed
    const char* started;
  };
  using ideck::SoundSystem;
  const Case cases[] = {
    {SoundSystem::kJack, {"pavucontrol", "qjackctl"}, "qjackctl"},
    {SoundSystem::kJack, {"pavucontrol"}, ""},
    {SoundSystem::kPulseAudio, {"pavucontrol", "qjackctl"}, "pavucontrol"},
    {SoundSystem::kPulseAudio, {"qjackctl"}, ""},
    {SoundSystem::kAlsa, {"pavucontrol", "qjackctl"}, "qjackctl"},
    {SoundSystem::kAlsa, {"pavucontrol"}, "pavucontrol"},
    {SoundSystem::kNone, {"pavucontrol"}, "pavucontrol"},
    {SoundSystem::kAlsa, {}, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "system " << (int)c.system << ", " << c.tools.size() << " tools");
    std::filesystem::remove_all(bin);
    mkdir(bin.c_str(), 0755);
    for (const char* t : c.tools) tool(t);
    setenv("PATH", (bin + ":/nonexistent").c_str(), 1);
    const std::string path = IDeckAPPHost::StartDeviceSetupTool(c.system);
    if (!*c.started)
    {
      EXPECT_EQ(path, "");
      continue;
    }
    EXPECT_EQ(path, bin + "/" + c.started);
    ASSERT_TRUE(WaitFor([&] { return qmtest::ReadAll(marker) == std::string(c.started) + "\n"; }));
  }
  env.Restore();
  std::filesystem::remove_all(bin);
}

// The menu bar of the main window copies the main menu, item for item.
TEST(MainMenuBar, IsACopyOfTheMainMenu)
{
  HMENU stock = CreateStockMainMenu();
  HMENU bar = BuildMenuBar(stock);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), GetMenuItemCount(stock));
  for (int i = 0; i < GetMenuItemCount(stock); ++i)
  {
    char a[256] = "", b[256] = "";
    MENUITEMINFO ia = {}, ib = {};
    ia.cbSize = ib.cbSize = sizeof ia;
    ia.fMask = ib.fMask = MIIM_TYPE;
    ia.dwTypeData = a;
    ib.dwTypeData = b;
    ia.cch = ib.cch = (int)sizeof a;
    GetMenuItemInfo(stock, i, TRUE, &ia);
    GetMenuItemInfo(bar, i, TRUE, &ib);
    EXPECT_STREQ(a, b);
    HMENU sa = GetSubMenu(stock, i), sb = GetSubMenu(bar, i);
    ASSERT_EQ(sa != nullptr, sb != nullptr);
    if (!sa) continue;
    ASSERT_EQ(GetMenuItemCount(sa), GetMenuItemCount(sb));
    for (int j = 0; j < GetMenuItemCount(sa); ++j) EXPECT_EQ(GetMenuItemID(sa, j), GetMenuItemID(sb, j));
  }
  // File holds Preferences, a separator and Quit; Help holds About.
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemID(file, 0), ID_PREFERENCES);
  EXPECT_EQ(GetMenuItemID(file, 2), ID_QUIT);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 1), 0), ID_ABOUT);
  DestroyMenu(bar);
  DestroyMenu(stock);
}

TEST(HostResources, RecordsAndMenuTemplate)
{
  SASH_DialogResourceIndex* head = HostDialogResources();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->resid, ResourceId(IDD_DIALOG_MAIN));
  ASSERT_NE(head->_next, nullptr);
  EXPECT_EQ(head->_next->resid, ResourceId(IDD_DIALOG_PREF));
  EXPECT_STREQ(head->_next->title, "Preferences");
  EXPECT_EQ(PreferencesTemplateSize(), 32);
  // The menu resource: File and Debug with their commands, and Help.
  HMENU menu = SASH_LoadMenu(HostMenuResources(), ResourceId(IDR_MENU1));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  const std::vector<std::vector<int>> ids = {
    {ID_PREFERENCES, ID_QUIT}, {ID_LIVE_EDIT, ID_SHOW_BOUNDS, ID_SHOW_DRAWN, ID_SHOW_FPS}, {ID_ABOUT, ID_SHOWMANUAL}};
  for (int i = 0; i < 3; ++i)
  {
    HMENU sub = GetSubMenu(menu, i);
    ASSERT_NE(sub, nullptr);
    std::vector<int> got;
    for (int j = 0; j < GetMenuItemCount(sub); ++j) got.push_back(GetMenuItemID(sub, j));
    EXPECT_EQ(got, ids[(size_t)i]);
  }
  DestroyMenu(menu);
}

}  // namespace
