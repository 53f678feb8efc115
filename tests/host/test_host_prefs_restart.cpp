// Preferences left open while the JACK server crashes and comes back without the chosen
// studio (or closed while no server runs): the host's own restart plays on the default device, the open dialog shows the
// studio's audio and MIDI choices as not connected (the server's rate still shown), and the
// settings file stays as it was (the restart plays the settings applied, not the dialog's
// edits). The studio comes back while the dialog is open or after it closed; Cancel keeps
// every choice and OK stores only the user's edits, and what is chosen of the studio is
// connected once it is there.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_resources.h"
#include "prefs_dialog.h"
#include "studio_devices.h"

using ideck::IDeckAPPHost;
using namespace ideck;  // the control and command ids
using namespace prefstest;

// Named: the host's test files are built as one unit.
namespace prefs_restart {

using studiotest::WaitFor;
using studiotest::Watch;

class PreferencesAcrossARestartTest : public studiotest::StudioTest
{
protected:
  // The server crashes with the studio, and the host sees the loss (as its stream's watch
  // does while the dialog is open).
  void CrashTheServer(IDeckAPPHost& host)
  {
    mServer.Crash();
    mStudio.reset();
    ASSERT_TRUE(WaitFor([&] { return host.CheckAudioLost(); })) << "the loss was not seen";
  }
  // The server starts again without the studio; the host's restart (as its timer runs it,
  // the dialog open or not) plays on the default device.
  void StartTheServerWithoutTheStudio(IDeckAPPHost& host)
  {
    ASSERT_TRUE(mServer.Start()) << "the JACK server did not start again";
    const int64_t before = host.GetFirstCallbackTime();
    ASSERT_TRUE(WaitFor([&] { return ideck::RestartAudioAsApplied(host); })) << "the stream did not come back";
    ASSERT_TRUE(NewStreamPlays(before));
    EXPECT_STREQ(host.GetStreamOutputName(), "system");
    EXPECT_TRUE(host.AwaitsChosenDevices());
  }
};

TEST_F(PreferencesAcrossARestartTest, TheChoicesStayAndTheStudioIsConnectedOnceBack)
{
  // When the dialog is closed: while no server runs, once the server plays without the
  // studio, or once the studio is back.
  enum Closed
  {
    kWhileDown,
    kWhileAway,
    kWhenBack
  };
  struct Case
  {
    const char* name;
    bool edits;  // another MIDI input and buffer size picked before the crash, not applied
    Closed closed;
    int button;
    bool apply = false;  // Apply pressed while the studio is away
  };
  const Case cases[] = {
    {"Cancel when back", false, kWhenBack, IDCANCEL},
    {"OK when back", false, kWhenBack, IDOK},
    {"Cancel while away", false, kWhileAway, IDCANCEL},
    {"OK while away", false, kWhileAway, IDOK},
    {"Cancel while down", false, kWhileDown, IDCANCEL},
    {"OK while down", false, kWhileDown, IDOK},
    {"edits, Cancel when back", true, kWhenBack, IDCANCEL},
    {"edits, OK when back", true, kWhenBack, IDOK},
    {"edits, Cancel while away", true, kWhileAway, IDCANCEL},
    {"edits, OK while away", true, kWhileAway, IDOK},
    {"edits, OK while down", true, kWhileDown, IDOK},
    {"Apply while away, Cancel when back", false, kWhenBack, IDCANCEL, true},
    {"Apply while away, OK when back", false, kWhenBack, IDOK, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    IDeckAPPHost& host = StartOnStudio();
    const std::string file = Settings();
    const char* picked = c.edits ? "virtual input" : nullptr;
    // OK stores the edits alone; Cancel nothing.
    const bool stored = c.edits && c.button == IDOK;
    std::string expected = file;
    if (stored)
    {
      expected.replace(expected.find("indev=studio:midi out"), 21, "indev=virtual input");
      expected.replace(expected.find("buffer=512"), 10, "buffer=1024");
    }
    // The server back: the restart plays the buffer size applied, and the settings file is
    // as the dialog left it.
    const auto serverBack = [&](int buffer, const std::string& settings) {
      StartTheServerWithoutTheStudio(host);
      if (HasFatalFailure()) return;
      EXPECT_EQ(host.GetActiveState().mBufferSize, buffer) << "the restart played other settings";
      EXPECT_EQ(Settings(), settings) << "the settings changed while the studio was away";
    };
    const auto whileOpen = [&](HWND d) {
      ExpectStudioShown(d, "", "at the opening");
      if (c.edits)
      {
        Pick(d, IDC_COMBO_MIDI_IN_DEV, picked);
        Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
      }
      CrashTheServer(host);
      if (HasFatalFailure() || c.closed == kWhileDown) return;
      serverBack(512, file);
      if (HasFatalFailure()) return;
      ExpectStudioShown(d, " (not connected)", "after the restart", picked);
      if (c.apply)
      {
        Click(d, IDC_BUTTON_APPLY);
        EXPECT_TRUE(host.AwaitsChosenDevices()) << "Apply ended the wait";
        EXPECT_EQ(Settings(), file) << "Apply stored settings";
        ExpectStudioShown(d, " (not connected)", "after Apply", picked);
      }
      if (c.closed == kWhileAway) return;
      StudioComesBack(host);
      EXPECT_STREQ(host.GetStreamOutputName(), "studio");
      ExpectStudioShown(d, "", "once the studio is back", picked);
    };
    // The dialog ends whatever the steps found.
    EXPECT_EQ(RunDialog([&](HWND d) {
                whileOpen(d);
                Click(d, c.button);
              }),
              c.button);
    ASSERT_FALSE(HasFatalFailure());
    if (c.closed == kWhileDown)
    {
      EXPECT_EQ(Settings(), expected) << "closed while no server ran";
      serverBack(stored ? 1024 : 512, expected);
    }
    if (c.closed != kWhenBack) StudioComesBack(host);
    EXPECT_STREQ(host.GetStreamOutputName(), "studio");
    EXPECT_TRUE(WaitFor(
      [&] { return qmtest::GraphShows([&](const qmtest::JackGraph& g) { return StudioConnected(g, !stored); }); }))
      << "the studio is not connected as chosen\n"
      << qmtest::GraphText();
    EXPECT_EQ(Settings(), expected) << "the settings file";
    IDeckAPPHost::sInstance.reset();
    mStudio.reset();
  }
}

// The server comes back at another rate while the dialog holds edits: the host stores the
// rate it now plays at, and that alone; the edits stay the user's to keep (OK) or not.
TEST_F(PreferencesAcrossARestartTest, AServerBackAtAnotherRateStoresTheRateAlone)
{
  IDeckAPPHost& host = StartOnStudio();
  const std::string file = Settings();
  ASSERT_NE(file.find("sr=48000"), std::string::npos) << file;
  std::string expected = file;
  expected.replace(expected.find("sr=48000"), 8, "sr=44100");
  const auto whileOpen = [&](HWND d) {
    Pick(d, IDC_COMBO_MIDI_IN_DEV, "virtual input");
    Pick(d, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
    CrashTheServer(host);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(mServer.Start({}, 44100)) << "the JACK server did not start again";
    ASSERT_TRUE(WaitFor([&] { return ideck::RestartAudioAsApplied(host); })) << "no stream";
    EXPECT_EQ(host.GetActiveState().mAudioSR, 44100);
    EXPECT_EQ(Settings(), expected) << "more than the rate was stored";
  };
  // The dialog ends whatever the steps found.
  EXPECT_EQ(RunDialog([&](HWND d) {
              whileOpen(d);
              Click(d, IDOK);
            }),
            IDOK);
  ASSERT_FALSE(HasFatalFailure());
  expected.replace(expected.find("indev=studio:midi out"), 21, "indev=virtual input");
  expected.replace(expected.find("buffer=512"), 10, "buffer=1024");
  EXPECT_EQ(Settings(), expected) << "OK stored other settings than the edits and the rate";
}

}  // namespace prefs_restart
