// MIDI learn: binding and unbinding controllers in either order, the targets a binding may
// name, the learn switch in the editor, saving the bindings at once, and the halves of a
// binding that arrive on the audio thread, which the main thread completes.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/IDeckMidi.h"
#include "KIT/sash/sash-ini.h"
#include "common/other_thread.h"
#include "platform/RunLoop.h"
#include "test_state_fixture.h"
#include "tools/render_lib.h"

namespace {

using qmstate::MakeInstrument;
using qmstate::ScopedConfigHome;
using qmstate::ScopedEditor;

// Doubles as a target number in the checks below: a saved value of "7" means this parameter,
// whichever controller holds it.
constexpr int kCutoff = Quavermill::kSynthCutoff;  // 7
// Pitch parameters follow one another by step, so adding 5 reaches index 51, the pitch of the
// sixth step.
constexpr int kStepPitch1 = 46;

// Each test gets a fresh settings folder and instrument. The order of the members matters: home is
// declared before plug, so it is destroyed after it and the settings path outlives the instrument.
// The instrument itself is made in SetUp, when home already exists.
class LearnTest : public ::testing::Test
{
protected:
  void SetUp() override { plug = MakeInstrument(); }

  // Arms learn mode, then gives both halves on the calling thread, so a valid pair is bound by the
  // time it returns. A half that is refused would leave the mode on.
  void learn(int controller, int target)
  {
    plug->doMidiLearn(true);
    plug->setMidiLearnCC(controller);
    plug->setMidiLearnParam(target);
  }

  // Reads the file rather than the instrument's map, so it shows what was really saved. A missing
  // key comes back as "none", which no saved target number can be mistaken for.
  std::string savedBinding(int controller)
  {
    char buf[64];
    const std::string key = "CC" + std::to_string(controller);
    GetPrivateProfileString("MIDI Control", key.c_str(), "none", buf, (int)sizeof(buf), home.SettingsFile().c_str());
    return buf;
  }

  // A controller message as processing receives it.
  static ideck::IMidiMsg cc(int controller, int value) { return ideck::IMidiMsg::ControlChange(controller, value, 0); }

  // Runs the timer callback directly on the calling thread, so a test decides when the main thread
  // picks up waiting halves and needs no real delay.
  void timerTick() { plug->OnTimer(*plug->GetTimer()); }

  ScopedConfigHome home;
  std::unique_ptr<Quavermill> plug;
};

// ---------------------------------------------------------------------------------------
// Learning

TEST_F(LearnTest, ATargetIsBoundToOneControllerAfterALearn)
{
  learn(1, kCutoff);
  ASSERT_EQ(plug->getControllerTarget(1), kCutoff);
  EXPECT_FALSE(plug->isMidiLearnActive());

  // The target moves: controller 7 takes it and controller 1 goes back to -1, the value for
  // unbound.
  learn(7, kCutoff);
  EXPECT_EQ(plug->getControllerTarget(7), kCutoff);
  EXPECT_EQ(plug->getControllerTarget(1), -1);
}

TEST_F(LearnTest, EitherHalfMayComeFirst)
{
  plug->doMidiLearn(true);
  plug->setMidiLearnParam(Quavermill::kTempo);
  EXPECT_TRUE(plug->isMidiLearnActive());
  plug->setMidiLearnCC(30);
  EXPECT_EQ(plug->getControllerTarget(30), Quavermill::kTempo);
  EXPECT_FALSE(plug->isMidiLearnActive());

  // Completing the first learn ended the mode, so it has to be armed again before the opposite
  // order is tried.
  plug->doMidiLearn(true);
  plug->setMidiLearnCC(31);
  EXPECT_TRUE(plug->isMidiLearnActive());
  plug->setMidiLearnParam(Quavermill::kSwing);
  EXPECT_EQ(plug->getControllerTarget(31), Quavermill::kSwing);
}

TEST_F(LearnTest, TouchingAParameterNamesTheTarget)
{
  plug->doMidiLearn(true);
  plug->setMidiLearnCC(12);
  // The index names the target; the normalized value 0.75 plays no part in the binding.
  plug->SendParameterValueFromUI(kStepPitch1 + 5, 0.75);  // a step knob
  EXPECT_EQ(plug->getControllerTarget(12), kStepPitch1 + 5);

  plug->doMidiLearn(true);
  plug->setMidiLearnCC(13);
  plug->SendParameterValueFromUI(kCutoff, 0.25);  // a synth knob
  EXPECT_EQ(plug->getControllerTarget(13), kCutoff);
}

TEST_F(LearnTest, ALaterControllerReplacesAnEarlierOne)
{
  plug->doMidiLearn(true);
  plug->setMidiLearnCC(10);
  plug->setMidiLearnCC(11);
  // One controller waits at a time. Naming 11 overwrites 10, and neither is bound until a target
  // arrives.
  EXPECT_EQ(plug->getPendingController(), 11);
  EXPECT_EQ(plug->getControllerTarget(10), -1);
  plug->setMidiLearnParam(5);
  EXPECT_EQ(plug->getControllerTarget(11), 5);
  EXPECT_EQ(plug->getControllerTarget(10), -1);
}

TEST_F(LearnTest, ButtonsAndBanksAreTargets)
{
  int controller = 0;
  // A fresh controller is used for each target, so no binding replaces an earlier one: 0 to 7 take
  // these eight, and 8 to 23 take the sixteen banks below.
  for (int target = 2180; target <= 2187; ++target)
  {
    learn(controller, target);
    EXPECT_EQ(plug->getControllerTarget(controller++), target);
  }
  for (int bank = 0; bank < 16; ++bank)
  {
    // Banks count downwards from -2100, so the last one, bank index 15, is -2115.
    learn(controller, -2100 - bank);
    EXPECT_EQ(plug->getControllerTarget(controller++), -2100 - bank);
  }
}

TEST_F(LearnTest, HalvesThatNameNothingDoNotCompleteALearn)
{
  plug->doMidiLearn(true);
  plug->setMidiLearnCC(5);
  // Several of these sit just outside a valid range: 2179 and 2188 around the buttons, -2099 and
  // -2116 around the banks. Controller 5 is waiting all along, so a single accepted value would
  // end the mode.
  for (int target : {2094, 2179, 2188, -2099, -2116, 5000, -7})
  {
    plug->setMidiLearnParam(target);
    EXPECT_TRUE(plug->isMidiLearnActive()) << target;
  }
  // MIDI sets 120 to 127 aside for channel mode messages. Target 3 is valid, so the mode can stay
  // on only if the refused number also displaces controller 5, which was waiting from above.
  for (int controller : {120, 127, -1})
  {
    plug->setMidiLearnCC(controller);
    plug->setMidiLearnParam(3);
    EXPECT_TRUE(plug->isMidiLearnActive()) << controller;
  }
  for (int c = 0; c < Synth::kNumControllers; ++c) EXPECT_EQ(plug->getControllerTarget(c), -1);
}

TEST_F(LearnTest, NothingIsBoundOutsideLearnMode)
{
  plug->setMidiLearnCC(3);
  plug->setMidiLearnParam(4);
  plug->doMidiLearn(true);
  plug->doMidiLearn(false);
  // The same halves again, now after the mode was switched on and off, so the one check at the end
  // covers both situations.
  plug->setMidiLearnCC(3);
  plug->setMidiLearnParam(4);
  EXPECT_EQ(plug->getControllerTarget(3), -1);
}

TEST_F(LearnTest, AResetLeavesLearnMode)
{
  plug->doMidiLearn(true);
  plug->setMidiLearnCC(3);
  plug->SetSampleRate(48000.0);
  plug->SetBlockSize(64);
  // Controller 3 is waiting when the reset comes. If it survived, target 4 below would complete
  // the pair.
  plug->OnReset();
  EXPECT_FALSE(plug->isMidiLearnActive());
  plug->setMidiLearnParam(4);
  EXPECT_EQ(plug->getControllerTarget(3), -1);
}

// ---------------------------------------------------------------------------------------
// Unlearning

TEST_F(LearnTest, UnlearnByTargetUnbindsEveryControllerBoundToIt)
{
  // Written by hand because a learn keeps one controller per target; two controllers on 46 have to
  // come from the file.
  qmstate::WriteFile(home.SettingsFile(), "[MIDI Control]\nCC1=46\nCC2=46\nCC3=47\n");
  // The map is read when an instrument is made, so the one from SetUp has to be replaced to see
  // the new file.
  plug = MakeInstrument();
  ASSERT_EQ(plug->getControllerTarget(2), kStepPitch1);

  plug->doMidiUnlearn(true);
  // In unlearn mode a touched parameter is enough by itself: 46 frees controllers 1 and 2, while 3
  // stays on 47.
  plug->SendParameterValueFromUI(kStepPitch1, 0.5);
  EXPECT_EQ(plug->getControllerTarget(1), -1);
  EXPECT_EQ(plug->getControllerTarget(2), -1);
  EXPECT_EQ(plug->getControllerTarget(3), 47);
  EXPECT_FALSE(plug->isMidiLearnActive());
  EXPECT_FALSE(plug->isMidiUnlearn());
  EXPECT_EQ(savedBinding(1), "none");
  EXPECT_EQ(savedBinding(3), "47");
}

TEST_F(LearnTest, UnlearnByController)
{
  learn(40, 9);
  plug->doMidiUnlearn(true);
  plug->setMidiLearnCC(40);
  EXPECT_EQ(plug->getControllerTarget(40), -1);
  EXPECT_FALSE(plug->isMidiLearnActive());

  // A controller without a binding also ends the mode.
  plug->doMidiUnlearn(true);
  plug->setMidiLearnCC(20);
  EXPECT_EQ(plug->getControllerTarget(20), -1);
  EXPECT_FALSE(plug->isMidiLearnActive());
}

TEST_F(LearnTest, UnlearnWaitsUntilSomethingIsNamed)
{
  plug->doMidiUnlearn(true);
  // With neither half named there is nothing to unbind, so applying must leave both flags set
  // rather than end the mode.
  plug->applyMidiLearn();
  EXPECT_TRUE(plug->isMidiLearnActive());
  EXPECT_TRUE(plug->isMidiUnlearn());
}

// ---------------------------------------------------------------------------------------
// Saved at once

TEST_F(LearnTest, BindingsAreWrittenToTheSettingsFileWhenMade)
{
  learn(7, kCutoff);
  learn(64, 2182);
  EXPECT_EQ(savedBinding(7), "7");
  EXPECT_EQ(savedBinding(64), "2182");
  // Moving a binding has to delete the old key as well, or the next instrument would load two
  // controllers for one target.
  learn(8, kCutoff);  // moves the binding
  EXPECT_EQ(savedBinding(7), "none");
  EXPECT_EQ(savedBinding(8), "7");

  const auto again = MakeInstrument();
  EXPECT_EQ(again->getControllerTarget(8), kCutoff);
  EXPECT_EQ(again->getControllerTarget(64), 2182);
  EXPECT_EQ(again->getControllerTarget(7), -1);
}

TEST_F(LearnTest, ABindingThatCannotBeSavedIsReportedOnceAndHolds)
{
  // A folder where the settings file should be: nothing can be written over it.
  std::remove(home.SettingsFile().c_str());
  // mkdir fails if the path is taken, which is why the file is removed first. The rest of the test
  // depends on the directory being there.
  ASSERT_EQ(mkdir(home.SettingsFile().c_str(), 0755), 0);
  ScopedEditor editor(*plug);
  testing::internal::CaptureStderr();
  learn(7, kCutoff);
  learn(8, kStepPitch1);
  // The message box is queued for the main loop, so pending work has to run before the canvas log
  // is checked.
  platform::RunLoop::RunPending();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string named = "\"" + home.SettingsFile() + "\": ";
  size_t count = 0;
  // Counts how often the path is reported. Two learns mean two failed saves, yet one report is
  // expected.
  for (size_t at = err.find(named); at != std::string::npos; at = err.find(named, at + 1)) ++count;
  EXPECT_EQ(count, 1u) << err;
  // And once over the editor, from the main loop.
  const std::string box = "box 0 Error: The learned controllers could not be saved to " + named +
                          "Is a directory. They hold until Quavermill quits.";
  EXPECT_EQ(editor.Canvas().log, std::vector<std::string>{box});
  EXPECT_EQ(plug->getControllerTarget(7), kCutoff);
  EXPECT_EQ(plug->getControllerTarget(8), kStepPitch1);
}

// ---------------------------------------------------------------------------------------
// The learn switch and the audio thread

TEST_F(LearnTest, TheLearnSwitchShowsOffWhenALearnCompletes)
{
  ScopedEditor editor(*plug);
  plug->doMidiLearn(true);
  plug->setMidiLearnCC(7);
  EXPECT_TRUE(editor.LearnSwitch().values.empty());  // still waiting for a target
  plug->setMidiLearnParam(kCutoff);
  // Exactly one value may arrive, so a switch that was updated twice would fail here too.
  ASSERT_EQ(editor.LearnSwitch().values.size(), 1u);
  EXPECT_EQ(editor.LearnSwitch().values[0], 0.0);
}

TEST_F(LearnTest, AControllerFromProcessingIsBoundByTheMainThread)
{
  ScopedEditor editor(*plug);
  plug->doMidiLearn(true);
  plug->setMidiLearnParam(kCutoff);

  // The target is already waiting, so this message supplies the missing half, but on the audio
  // thread it is only left for the timer.
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { plug->ProcessMidiMsg(cc(7, 64)); });
  // Nothing of the editor, the map or the file was touched on the audio thread.
  EXPECT_EQ(plug->getControllerTarget(7), -1);
  EXPECT_TRUE(plug->isMidiLearnActive());
  EXPECT_TRUE(editor.LearnSwitch().values.empty());
  EXPECT_EQ(savedBinding(7), "none");

  timerTick();
  EXPECT_EQ(plug->getControllerTarget(7), kCutoff);
  EXPECT_FALSE(plug->isMidiLearnActive());
  ASSERT_EQ(editor.LearnSwitch().values.size(), 1u);
  EXPECT_EQ(editor.LearnSwitch().values[0], 0.0);
  EXPECT_EQ(savedBinding(7), "7");
}

TEST_F(LearnTest, ATargetNamedOnTheAudioThreadIsBoundByTheMainThread)
{
  plug->doMidiLearn(true);
  plug->setMidiLearnCC(9);
  // Here the missing half is the target, named by a parameter change instead of a controller
  // message. The join puts the check for -1 after the change and before the tick.
  std::thread audio([&] {
    plug->GetParam(Quavermill::kSynthResonance)->Set(0.4);
    plug->OnParamChange(Quavermill::kSynthResonance);
  });
  audio.join();
  EXPECT_EQ(plug->getControllerTarget(9), -1);
  timerTick();
  EXPECT_EQ(plug->getControllerTarget(9), Quavermill::kSynthResonance);
}

TEST_F(LearnTest, WithTheEditorClosedALearnFromProcessingCompletesWithoutOne)
{
  plug->doMidiLearn(true);
  plug->setMidiLearnParam(3);
  // No editor was opened, so the timer has no learn switch to update and must still finish the
  // binding.
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { plug->ProcessMidiMsg(cc(2, 1)); });
  timerTick();
  EXPECT_EQ(plug->getControllerTarget(2), 3);
}

TEST_F(LearnTest, AStepThatChangesASynthParameterNamesTheTarget)
{
  // Control A of every step drives "S: Cutoff"; the first step plays while a controller
  // waits for its target. On the audio thread the main thread's timer completes the learn.
  for (bool audioThread : {false, true})
  {
    SCOPED_TRACE(audioThread ? "rendered on an audio thread" : "rendered on the main thread");
    qmrender::Session session;
    session.Prepare(48000, 64);
    // The session brings its own instrument; the fixture's plug takes no part in this test.
    Quavermill& p = session.Plug();
    ScopedEditor editor(p);
    p.GetParam(Quavermill::kControlA)->Set(kCutoff);
    p.OnParamChange(Quavermill::kControlA);
    for (int s = 0; s < Quavermill::kNumSteps; ++s) p.getStepParam(Quavermill::kRowControlA, s)->Set(30);
    // Each run binds a controller of its own: the bindings persist in the settings file.
    const int controller = audioThread ? 22 : 21;
    ASSERT_EQ(p.getControllerTarget(controller), -1);
    p.doMidiLearn(true);
    // The controller has to be waiting before the sequencer starts, because the change made by the
    // first step is what names the target.
    p.setMidiLearnCC(controller);
    ASSERT_TRUE(session.StartSequencer());

    std::vector<double> left(64), right(64);
    const auto render = [&] { session.RenderBlock(left.data(), right.data()); };
    if (audioThread)
    {
      std::thread audio(render);
      audio.join();
      EXPECT_EQ(p.getControllerTarget(controller), -1);
      p.OnTimer(*p.GetTimer());
    }
    else
    {
      // On the main thread the learn completes inside the render call, so no timer tick is needed.
      render();
    }
    EXPECT_EQ(p.getControllerTarget(controller), kCutoff);
    EXPECT_FALSE(p.isMidiLearnActive());
    EXPECT_EQ(editor.LearnSwitch().values, std::vector<double>{0.0});
    // The voice follows the value the step gave the parameter.
    const double cutoff = p.GetParam(kCutoff)->FromNormalized(30 / 127.0);
    // A step value of 30 out of 127 is about 0.236 of the parameter's range, and FromNormalized
    // turns that into the expected value.
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), cutoff);
    EXPECT_EQ(p.getVoice().getCutoff(), (int)std::floor(cutoff * 17280));
  }
}

}  // namespace
