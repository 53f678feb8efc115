// A chosen client that ends and starts again while its JACK server runs (a studio program
// quit and started again): while it is away the host awaits its audio output and both MIDI
// ports, the stream plays on, Preferences shows them as not connected and OK with nothing
// touched keeps the settings file; once it is back the host's watch connects its audio and
// both MIDI ports again, also a port it registers only once it runs. With Preferences
// opened while the studio is away, and left open while it goes and comes back (its lists
// follow). A choice whose wait began in the dialog is put back by Cancel.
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
namespace client_restart {

using studiotest::WaitFor;
using studiotest::Watch;

class ChosenClientRestartTest : public studiotest::StudioTest
{
protected:
  // The studio quits (its client closed), and the host's watch sees it go: its choices are
  // awaited (the audio output only when it is the one applied), and the stream plays on.
  void StudioGoes(IDeckAPPHost& host, bool audioApplied = true)
  {
    mStudio.reset();
    ASSERT_TRUE(WaitFor([&] {
      Watch(host);
      return host.AwaitsChosenDevices();
    }))
      << "the studio's going was not seen";
    EXPECT_EQ(host.AudioChoiceMissing(kOutput), audioApplied);
    EXPECT_TRUE(host.MidiChoiceMissing(kInput));
    EXPECT_TRUE(host.MidiChoiceMissing(kOutput));
    EXPECT_TRUE(host.IsAudioRunning()) << "a client that went is no loss of the stream";
  }
  // The stream plays on the studio, and the host's watch connects it whole.
  static void ExpectPlaysOnTheStudioConnectedWhole(IDeckAPPHost& host)
  {
    EXPECT_STREQ(host.GetStreamOutputName(), "studio");
    EXPECT_TRUE(WaitFor([&] {
      Watch(host);
      return qmtest::GraphShows([&](const qmtest::JackGraph& g) { return StudioConnected(g); });
    }))
      << "the studio is not connected whole\n"
      << qmtest::GraphText();
  }
};

TEST_F(ChosenClientRestartTest, ItsAudioAndMidiPortsAreConnectedAgainOnceBack)
{
  struct Case
  {
    const char* name;
    bool openThroughout;  // Preferences is open while the studio goes and comes back
    bool late;  // it registers its second playback port only once it runs
  };
  const Case cases[] = {
    {"Preferences opened while it is away", false, false},
    {"Preferences open while it goes and comes back", true, false},
    {"Preferences opened while it is away, a second time", false, false},
    {"back with a port it registers once it runs", false, true},
  };
  IDeckAPPHost& host = StartOnStudio();
  const std::string file = Settings();
  // One host: each case on the connections the one before made.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto goAndComeBack = [&](HWND d) {
      ExpectStudioShown(d, "", "at the opening");
      StudioGoes(host);
      if (HasFatalFailure()) return;
      ExpectStudioShown(d, " (not connected)", "once it went");
      StudioComesBack(host, c.late);
      EXPECT_STREQ(host.GetStreamOutputName(), "studio");
      ExpectStudioShown(d, "", "once it is back");
    };
    if (!c.openThroughout) StudioGoes(host);
    ASSERT_FALSE(HasFatalFailure());
    // The dialog ends whatever the steps found.
    EXPECT_EQ(RunDialog([&](HWND d) {
                if (c.openThroughout)
                  goAndComeBack(d);
                else
                  ExpectStudioShown(d, " (not connected)", "while it is away");
                Click(d, IDOK);
              }),
              IDOK);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Settings(), file) << "OK with nothing touched stored other settings";
    if (!c.openThroughout)
    {
      EXPECT_TRUE(host.AwaitsChosenDevices());
      StudioComesBack(host, c.late);
    }
    ExpectPlaysOnTheStudioConnectedWhole(host);
    EXPECT_EQ(Settings(), file);
  }
}

// The studio goes while Preferences is open, so that its wait begins in the dialog: Cancel
// puts the choices at the opening back (the studio, awaited, connected once back), also
// after another device was picked or applied; OK after the device that plays in its place
// was picked makes that the choice, and the studio's return starts no new stream.
TEST_F(ChosenClientRestartTest, CancelPutsBackAChoiceWhoseWaitBeganInTheDialog)
{
  struct Case
  {
    const char* name;
    std::function<void(HWND)> before;  // the user's picks before the studio goes
    std::function<void(HWND)> after;  // and after; then the closing button
    bool applied;  // the studio is the applied audio output when it goes
    bool studioChosen;  // afterwards
  };
  const Case cases[] = {
    {"nothing picked, Cancel", [](HWND) {}, [](HWND d) { Click(d, IDCANCEL); }, true, true},
    {"system picked, Cancel", [](HWND) {},
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Click(d, IDCANCEL);
     },
     true, true},
    {"system applied, Cancel",
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Click(d, IDC_BUTTON_APPLY);
     },
     [](HWND d) { Click(d, IDCANCEL); }, false, true},
    {"system picked, OK", [](HWND) {},
     [](HWND d) {
       Pick(d, IDC_COMBO_AUDIO_OUT_DEV, "system");
       Click(d, IDOK);
     },
     true, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    IDeckAPPHost& host = StartOnStudio();
    const std::string file = Settings();
    RunDialog([&](HWND d) {
      c.before(d);
      StudioGoes(host, c.applied);
      c.after(d);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(IniValue(Settings(), "audio", "outdev"), c.studioChosen ? "studio" : "system");
    if (c.studioChosen)
    {
      EXPECT_EQ(Settings(), file);
    }
    ASSERT_TRUE(WaitFor([&] { return host.GetFirstCallbackTime() != 0; }));
    const int64_t playing = host.GetFirstCallbackTime();

    StudioComesBack(host);
    ASSERT_FALSE(HasFatalFailure());
    const std::string out = c.studioChosen ? "studio" : "system";
    EXPECT_EQ(host.GetStreamOutputName(), out);
    if (!c.studioChosen)
    {
      EXPECT_EQ(host.GetFirstCallbackTime(), playing) << "the stream was started anew";
    }
    const std::string ours = host.GetJackClient()->Name() + ":";
    EXPECT_TRUE(WaitFor([&] {
      Watch(host);
      return qmtest::GraphShows([&](const qmtest::JackGraph& g) {
        return g.Connects(ours + "outport 0", c.studioChosen ? "studio:port 0" : "system:playback_1") &&
               g.Connects(ours + "To Quavermill", "studio:midi out") &&
               g.Connects(ours + "From Quavermill", "studio:midi in");
      });
    }))
      << qmtest::GraphText();
    IDeckAPPHost::sInstance.reset();
    mStudio.reset();
  }
}

// The stream started while the studio had only its first playback port (its second one
// unconnected), and the studio comes back with all its ports at once: the look that opens
// its MIDI ports again also finds the port the stream's second channel waited for, which
// is connected too, with no other change on the server.
TEST_F(ChosenClientRestartTest, APortThatComesWithTheMidiPortsIsConnected)
{
  IDeckAPPHost& host = StartOnStudio(true);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(WaitFor([&] {
    return qmtest::GraphShows([&](const qmtest::JackGraph& g) {
      return g.Connects(Ours("outport 0"), "studio:port 0") && g.Peers(Ours("outport 1")).empty() &&
             g.Connects(Ours("From Quavermill"), "studio:midi in") &&
             g.Connects(Ours("To Quavermill"), "studio:midi out");
    });
  }))
    << qmtest::GraphText();

  StudioGoes(host);
  ASSERT_FALSE(HasFatalFailure());
  StudioComesBack(host);
  ASSERT_FALSE(HasFatalFailure());
  ExpectPlaysOnTheStudioConnectedWhole(host);
}

}  // namespace client_restart
