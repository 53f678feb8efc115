// Chosen devices that the host awaits after it started its stream again by itself (another
// client, "studio", as the audio output, its MIDI ports as MIDI input and output), as the
// Preferences dialog shows and keeps them, on a JACK server of the test's own: shown as the
// choice and marked as not there now; Cancel leaves every choice and the settings file as
// they were; OK and Apply store only what the user changed; and what is still chosen is
// connected once the studio is back. A pick of the device that plays in the studio's place
// ends its wait: the studio coming back then starts no new stream. Also the audio library's road (ALSA and PulseAudio,
// where nothing takes a device back by itself; its JACK driver stands in, since no sound
// card is here): OK with the device that is back chosen starts the stream on it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <RtAudio.h>
#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_resources.h"
#include "prefs_dialog.h"
#include "studio_devices.h"

using ideck::IDeckAPPHost;
using namespace ideck;  // the control and command ids
using namespace prefstest;

// Named: the host's test files are built as one unit.
namespace awaited {

using studiotest::kStudioChosen;
using studiotest::WaitFor;
using studiotest::Watch;

class AwaitedDevicesTest : public studiotest::StudioTest
{};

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
    StudioComesBack(host);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_STREQ(host.GetStreamOutputName(), "studio");
    const bool midiInChosen = std::string(c.midiIn) == "studio:midi out";
    EXPECT_TRUE(WaitFor(
      [&] { return qmtest::GraphShows([&](const qmtest::JackGraph& g) { return StudioConnected(g, midiInChosen); }); }))
      << "the ports still chosen are not connected\n"
      << qmtest::GraphText();
    EXPECT_EQ(Settings(), file) << "the settings changed once the studio was back";
    IDeckAPPHost::sInstance.reset();
    mStudio.reset();
  }
}

// While the studio is awaited the user picks a device that plays in its place now and
// presses OK: that device is the choice, its wait ends, and the studio coming back later
// starts no new stream on it (the stream plays on the device picked). A MIDI port left
// awaited is still connected once back.
TEST_F(AwaitedDevicesTest, APickOfTheDevicePlayingInItsPlaceEndsTheWait)
{
  struct Case
  {
    const char* name;
    std::function<void(HWND)> steps;
    bool midiAwaited;  // the studio's MIDI ports are still chosen
  };
  const Case cases[] = {
    {"system picked, OK",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Click(d, IDOK);
     },
     true},
    {"system picked, Apply, OK",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Click(d, IDC_BUTTON_APPLY);
       Click(d, IDOK);
     },
     true},
    {"system and other MIDI ports picked, OK",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Pick(d, IDC_COMBO_MIDI_IN_DEV, "off");
       Pick(d, IDC_COMBO_MIDI_OUT_DEV, "virtual output");
       Click(d, IDOK);
     },
     false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    IDeckAPPHost& host = StartAwaiting(kStudioChosen);
    EXPECT_EQ(RunDialog(c.steps), IDOK);
    EXPECT_FALSE(host.AudioChoiceMissing(kOutput)) << "the output is still awaited";
    EXPECT_STREQ(host.GetAppliedState().mAudioOutDev.Get(), "system");
    EXPECT_EQ(host.AwaitsChosenDevices(), c.midiAwaited);
    const std::string file = Settings();
    EXPECT_EQ(IniValue(file, "audio", "outdev"), "system") << file;
    EXPECT_EQ(IniValue(file, "midi", "indev"), c.midiAwaited ? "studio:midi out" : "off") << file;
    ASSERT_TRUE(WaitFor([&] { return host.GetFirstCallbackTime() != 0; }));
    const int64_t playing = host.GetFirstCallbackTime();

    // The studio comes back, and the host looks at it as its watch does.
    StudioComesBack(host);
    ASSERT_FALSE(HasFatalFailure());
    host.ReconcileDevices(true);
    EXPECT_EQ(host.GetFirstCallbackTime(), playing) << "the stream was started anew";
    EXPECT_TRUE(host.IsAudioRunning());
    EXPECT_STREQ(host.GetStreamOutputName(), "system");
    const std::string ours = host.GetJackClient()->Name() + ":";
    const auto asChosen = [&](const qmtest::JackGraph& g) {
      return g.Peers(ours + "outport 0") == std::vector<std::string>{"system:playback_1"} &&
             g.Peers(ours + "outport 1") == std::vector<std::string>{"system:playback_2"} &&
             g.Connects(ours + "To Quavermill", "studio:midi out") == c.midiAwaited &&
             g.Connects(ours + "From Quavermill", "studio:midi in") == c.midiAwaited;
    };
    EXPECT_TRUE(WaitFor([&] { return qmtest::GraphShows(asChosen); })) << qmtest::GraphText();
    // And still so once the client's requests are done: a port not to be connected is not
    // connected late.
    const ideck::JackClient* client = host.GetJackClient();
    EXPECT_TRUE(WaitFor([&] { return !client->IsBusy(); }) && client->WaitForCycles(3, 10000));
    EXPECT_TRUE(qmtest::GraphShows(asChosen)) << qmtest::GraphText();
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
