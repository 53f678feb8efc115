// The editor following the sequencer as it really runs: the playing-step and bank LEDs (red
// on the shown bank, blue where another bank plays), the shown bank following the playing
// one, the transport buttons following the engine, and the synth knobs that Control A and B
// drive; and the step columns after a program change received as MIDI.
#include <string>

#include "editor_fixture.h"

namespace editortest {
namespace {

using ideck::icanvas::IMouseInfo;
using ideck::icanvas::IMouseMod;
using ideck::icanvas::IRECT;

class RefreshTest : public EditorTest
{
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    SetParam(Quavermill::kResetOnPlay, 1);
    SetParam(Quavermill::kMode, 0);  // forward
  }
  // Banks 1 and 2 chained.
  void ChainTwoBanks()
  {
    SetParam(Quavermill::kBank1, 1);
    SetParam(Quavermill::kBank1 + 1, 1);
  }
  // The tags of the LEDs that are shown.
  std::vector<int> Leds()
  {
    std::vector<int> shown;
    for (int tag = kTagBankLed0; tag < kTagStepLedBlue0 + 16; ++tag)
      if (!Tag(tag)->IsHidden()) shown.push_back(tag);
    return shown;
  }
};

TEST_F(RefreshTest, TheRedLedsFollowThePlayingStepOfTheShownBank)
{
  Open();
  plug().seqStart();
  for (int step : {0, 1, 2, 5})
  {
    RenderUntilStep(step);
    EXPECT_EQ(Leds(), (std::vector<int>{kTagBankLed0, kTagStepLed0 + step})) << "step " << step;
  }
  // Stopped: the LEDs keep the last position.
  plug().seqStop();
  Render(10);
  EXPECT_EQ(Leds(), (std::vector<int>{kTagBankLed0, kTagStepLed0 + 5}));
  // Reopened, the editor's LEDs are lit again by the first refresh, though nothing moved.
  plug().CloseWindow();
  Open();
  EXPECT_TRUE(Leds().empty());
  plug().OnIdle();
  EXPECT_EQ(Leds(), (std::vector<int>{kTagBankLed0, kTagStepLed0 + 5}));
}

TEST_F(RefreshTest, AnotherPlayingBankIsMarkedBlueWhileTheShownBankStays)
{
  ChainTwoBanks();
  Open();
  plug().seqStart();
  RenderUntilStep(16 + 3);
  EXPECT_EQ(plug().getShownBank(), 0);
  EXPECT_EQ(Leds(), (std::vector<int>{kTagBankLed0 + 1, kTagBankLedBlue0 + 1, kTagStepLedBlue0 + 3}));
  EXPECT_EQ(Tag(kTagBankSelect0)->GetValue(0), 1.0);
  // Showing the playing bank puts out the blue LEDs.
  plug().setBank(1);
  plug().OnIdle();
  EXPECT_EQ(Leds(), (std::vector<int>{kTagBankLed0 + 1, kTagStepLed0 + 3}));
}

TEST_F(RefreshTest, WithAutoSelectTheShownBankFollowsWithinOneTick)
{
  ChainTwoBanks();
  plug().getStepParam(Quavermill::kRowPitch, 16 + 4)->Set(5);
  Open();
  plug().setBankFollow(true);
  plug().seqStart();
  RenderUntilStep(16);
  EXPECT_EQ(plug().getShownBank(), 1);
  EXPECT_EQ(Tag(kTagBankSelect0)->GetValue(0), 0.0);
  EXPECT_EQ(Tag(kTagBankSelect0 + 1)->GetValue(0), 1.0);
  IControl* pitch4 = Tag(kTagStepKnob0 + 4);
  EXPECT_EQ(pitch4->GetParamIdx(0), 46 + 16 + 4);
  EXPECT_DOUBLE_EQ(pitch4->GetValue(0), plug().getStepParam(Quavermill::kRowPitch, 16 + 4)->GetNormalized());
  EXPECT_EQ(Leds(), (std::vector<int>{kTagBankLed0 + 1, kTagStepLed0}));
}

TEST_F(RefreshTest, TheTransportButtonsFollowTheEngine)
{
  Open();
  // Started and stopped from outside the editor (a learned controller, the host).
  plug().seqStart();
  Render(8);
  EXPECT_EQ(Tag(kTagPlay)->GetValue(0), 1.0);
  plug().seqStop();
  Render(8);
  EXPECT_EQ(Tag(kTagPlay)->GetValue(0), 0.0);
  plug().seqStartRecord();
  Render(8);
  EXPECT_EQ(Tag(kTagRecord)->GetValue(0), 1.0);
  plug().seqStopRecord();
  Render(8);
  EXPECT_EQ(Tag(kTagRecord)->GetValue(0), 0.0);
}

TEST_F(RefreshTest, AClickedPlayButtonStaysLitUntilTheEngineSaysItPlays)
{
  Open();
  IControl* play = Tag(kTagPlay);
  const IRECT r = play->GetTargetRECT();
  IMouseInfo click;
  click.x = r.MW();
  click.y = r.MH();
  click.ms = IMouseMod(true);
  canvas->OnMouseDown({click});
  canvas->OnMouseUp({click});
  // No block has run yet: the engine has not said that it plays.
  for (int tick = 0; tick < 3; ++tick)
  {
    plug().OnIdle();
    EXPECT_EQ(play->GetValue(0), 1.0) << "tick " << tick;
  }
  Render(8);
  EXPECT_EQ(play->GetValue(0), 1.0);
  EXPECT_EQ(plug().pollSeqStatus().playing, 1);
}

TEST_F(RefreshTest, ASynthParameterDrivenByControlAMovesItsKnobWhilePlaying)
{
  for (int s = 0; s < 16; ++s) plug().getStepParam(Quavermill::kRowControlA, s)->Set(8 * s);
  SetParam(Quavermill::kControlA, Quavermill::kSynthCutoff);
  Open();
  IControl* cutoff = canvas->GetControlWithParamIdx(Quavermill::kSynthCutoff);
  plug().seqStart();
  RenderUntilStep(6);
  EXPECT_DOUBLE_EQ(cutoff->GetValue(0), plug().GetParam(Quavermill::kSynthCutoff)->GetNormalized());
  const double shown = cutoff->GetValue(0);
  plug().seqStop();
  Render(8);
  plug().GetParam(Quavermill::kSynthCutoff)->Set(1000);
  plug().OnIdle();
  EXPECT_DOUBLE_EQ(cutoff->GetValue(0), shown) << "stopped, the knob is left alone";
}

TEST_F(RefreshTest, AProgramChangeFromMidiShowsTheNewProgramsStepsInEveryColumn)
{
  // Program 5 holds steps unlike the ones on show; the editor shows bank 2.
  struct Column
  {
    int row, firstTag;
  };
  const Column columns[] = {
    {Quavermill::kRowSkip, kTagStepNumber0},        {Quavermill::kRowPitch, kTagStepKnob0},
    {Quavermill::kRowOctave, kTagStepKnob0 + 16},   {Quavermill::kRowVelocity, kTagStepKnob0 + 32},
    {Quavermill::kRowGate, kTagStepKnob0 + 48},     {Quavermill::kRowControlA, kTagStepKnob0 + 64},
    {Quavermill::kRowControlB, kTagStepKnob0 + 80}, {Quavermill::kRowMute, kTagMute0}};
  const auto fill = [this](int seed) {
    for (int row = 0; row < Quavermill::kNumRows; ++row)
      for (int step = 0; step < Quavermill::kNumSteps; ++step)
        plug().getStepParam(row, step)->SetNormalized(((row * 7 + step * 3 + seed) % 9) / 8.0);
  };
  ASSERT_TRUE(plug().RestorePreset(5));
  fill(4);
  plug().ModifyCurrentPreset("Five");
  ASSERT_TRUE(plug().RestorePreset(0));
  fill(0);
  Open();
  plug().setBank(2);
  const uint8_t change[] = {0xC0, 5};
  session.FeedMidi(change, sizeof(change));
  Render(1);
  ASSERT_EQ(plug().GetCurrentPresetIdx(), 5);
  EXPECT_EQ(plug().getShownBank(), 2);
  for (const Column& column : columns)
    for (int s = 0; s < 16; ++s)
    {
      const ideck::IParam* step = plug().getStepParam(column.row, 32 + s);
      IControl* control = Tag(column.firstTag + s);
      EXPECT_EQ(control->GetParamIdx(0), Quavermill::rowIndex(column.row) + 32 + s);
      EXPECT_DOUBLE_EQ(control->GetValue(0), step->GetNormalized()) << "row " << column.row << ", column " << s;
    }
}

TEST_F(RefreshTest, WithTheEditorClosedTheRefreshChangesNothingButTheBank)
{
  Open();
  plug().CloseWindow();
  plug().setBank(6);
  plug().OnIdle();
  plug().updateRunMode();
  plug().redrawParamControls();
  EXPECT_EQ(plug().getShownBank(), 6);
  EXPECT_FALSE(plug().OnHostRequestingAboutBox());
  EXPECT_FALSE(plug().OnHostRequestingProductHelp());
}

TEST_F(RefreshTest, AboutAndHelpGoThroughTheOpenEditor)
{
  Open();
  EXPECT_TRUE(plug().OnHostRequestingAboutBox());
  ASSERT_EQ(canvas->messageBoxes.size(), 1u);
  EXPECT_EQ(canvas->messageBoxes[0].rfind("Quavermill: Version 1.2.1\n\n", 0), 0u) << canvas->messageBoxes[0];
  EXPECT_TRUE(plug().OnHostRequestingProductHelp());
  ASSERT_EQ(canvas->openedURLs.size(), 1u);
  EXPECT_NE(canvas->openedURLs[0].find("/ravir/dl.php?file=quavermill_manual_1_2"), std::string::npos);
}

}  // namespace
}  // namespace editortest
