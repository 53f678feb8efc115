// The editor's controls as a user works them: clicks on the bank, transport, run-mode,
// program and step controls, the selectors' menus (built on a press, answered as the
// platform answers them) and what the controls draw.
#include <string>

#include "common/other_thread.h"
#include "editor_fixture.h"
#include "sources/IHMControls.h"
#include "sources/IHMSelectors.h"

namespace editortest {
namespace {

using namespace ideck::icanvas;

// Each test gets a freshly opened editor and works it in three ways. Click sends mouse events
// through the canvas, Choose hands a menu answer straight to the control, and Texts reads back
// what one control draws. The tests click a control before choosing from its menu, because the
// press is what fills the menu.
class ControlsTest : public EditorTest
{
protected:
  void SetUp() override
  {
    // The base set-up prepares the render session and installs the function that makes the canvas.
    // Open depends on both, and only after it is the canvas pointer set that Tag and Click use.
    EditorTest::SetUp();
    Open();
  }
  // A press and release in the middle of a control's hit rectangle.
  void Click(IControl* c, bool right = false)
  {
    // The press goes to the canvas at the rectangle's centre instead of to the control itself, so
    // the control must really be reachable by the mouse there.
    const IRECT r = c->GetTargetRECT();
    IMouseInfo p;
    p.x = r.MW();
    p.y = r.MH();
    p.ms = IMouseMod(!right, right);
    canvas->OnMouseDown({p});
    canvas->OnMouseUp({p});
  }
  // A choice in a menu the control built, handed back as the platform hands it.
  static void Choose(IControl* c, IPopupMenu& menu, int item)
  {
    // The selection handler is given only the menu, so the chosen index has to be stored in it
    // before the call.
    menu.SetChosenItemIdx(item);
    c->OnPopupMenuSelection(&menu, 0);
  }
  // The texts the control draws.
  std::vector<std::string> Texts(IControl* c)
  {
    // Clearing the log first leaves only the lines of this one draw.
    canvas->log.clear();
    c->Draw(*canvas);
    return canvas->Lines("text '");
  }
};

TEST_F(ControlsTest, BankButtonsShowTheirBankAndALitOneStaysLit)
{
  Click(Tag(kTagBankSelect0 + 2));
  EXPECT_EQ(plug().getShownBank(), 2);
  EXPECT_EQ(Tag(kTagBankSelect0)->GetValue(0), 0.0);
  // Showing bank 2 rebinds the step knobs: with 16 steps to a bank it starts at step 32, so knob 5
  // moves to parameter 46 + 32 + 5 = 83.
  EXPECT_EQ(Tag(kTagStepKnob0 + 5)->GetParamIdx(0), 46 + 32 + 5);
  // A second click on the lit button must not toggle it off, or no bank would appear selected.
  Click(Tag(kTagBankSelect0 + 2));
  EXPECT_EQ(plug().getShownBank(), 2);
  EXPECT_EQ(Tag(kTagBankSelect0 + 2)->GetValue(0), 1.0);
}

TEST_F(ControlsTest, ARightClickOnABankButtonCopiesTheBank)
{
  auto* button = static_cast<IHMSwitchControl*>(Tag(kTagBankSelect0 + 2));
  // Bank 2 covers steps 32 to 47. The pitches run 0 to 11 and then 0 to 3, so a copy that is
  // shifted by a step shows up.
  for (int s = 0; s < 16; ++s) plug().getStepParam(Quavermill::kRowPitch, 32 + s)->Set(s % 12);
  Click(button, true);
  IPopupMenu& menu = button->GetBankCopyMenu();
  ASSERT_EQ(menu.NItems(), 16);
  EXPECT_STREQ(menu.GetItemText(15), "Copy to Bank 16");
  // The bank cannot be copied onto itself, so its own item is disabled. Items count from 0 while
  // their texts count from 1.
  for (int j = 0; j < 16; ++j) EXPECT_EQ(menu.GetItem(j)->GetEnabled(), j != 2) << j;
  EXPECT_EQ(plug().getShownBank(), 0) << "a right click selects nothing";
  Choose(button, menu, 5);
  // Item 5 is the bank that starts at step 5 * 16 = 80.
  for (int s = 0; s < 16; ++s) EXPECT_EQ(plug().getStepParam(Quavermill::kRowPitch, 80 + s)->Value(), s % 12) << s;
}

TEST_F(ControlsTest, RecordDoesNothingWhilePlayingAndPlayNothingWhileRecording)
{
  Click(Tag(kTagPlay));
  // Eight blocks of 256 frames are 2048 frames, about 43 ms at 48 kHz. That is longer than the
  // fiftieth of a second between statuses, and the idle calls made while rendering let the editor
  // pick the new one up.
  Render(8);
  ASSERT_EQ(plug().pollSeqStatus().playing, 1);
  Click(Tag(kTagRecord));
  Render(8);
  EXPECT_EQ(Tag(kTagRecord)->GetValue(0), 0.0);
  EXPECT_EQ(plug().pollSeqStatus().recording, 0);
  // Playing has to be stopped before the second half, since record is refused while it runs.
  Click(Tag(kTagPlay));
  Render(8);
  ASSERT_EQ(plug().pollSeqStatus().playing, 0);

  Click(Tag(kTagRecord));
  Render(8);
  ASSERT_EQ(plug().pollSeqStatus().recording, 1);
  Click(Tag(kTagPlay));
  Render(8);
  EXPECT_EQ(Tag(kTagPlay)->GetValue(0), 0.0);
  EXPECT_EQ(plug().pollSeqStatus().playing, 0);
}

TEST_F(ControlsTest, WhileLearningTheButtonsNameTargetsInsteadOfActing)
{
  plug().doMidiLearn(true);
  Click(Tag(kTagPlay));
  EXPECT_EQ(plug().getPendingTarget(), 2180);
  // Without rendering, the sequencer would have had no chance to start and the next check would
  // prove nothing.
  Render(8);
  EXPECT_EQ(plug().pollSeqStatus().playing, 0);
  Click(Tag(kTagBankSelect0 + 2));
  EXPECT_EQ(plug().getPendingTarget(), -2102);
  EXPECT_EQ(plug().getShownBank(), 2) << "a bank button also shows its bank";
  // Each click replaces the pending target. Unlike the bank button, a run-mode button only names
  // its target, so the mode stays 0.
  Click(Tag(kTagRunMode0 + 4));
  EXPECT_EQ(plug().getPendingTarget(), 2187);
  EXPECT_EQ(plug().getRunMode(), 0);
}

TEST_F(ControlsTest, TheLearnSwitchEntersLearningAndARightClickWhileOffSwapsToUnlearn)
{
  auto* learn = static_cast<IHMSwitchMidiLearn*>(Tag(kTagLearn));
  Click(learn);
  EXPECT_TRUE(plug().isMidiLearnActive());
  EXPECT_FALSE(plug().isMidiUnlearn());
  Click(learn, true);
  EXPECT_TRUE(learn->IsLearn()) << "a right click while on changes nothing";
  // Learning is switched off first because the right click swaps the switch only while it is off.
  // The left click after the swap then enters unlearning.
  Click(learn);
  EXPECT_FALSE(plug().isMidiLearnActive());
  Click(learn, true);
  EXPECT_FALSE(learn->IsLearn());
  EXPECT_STREQ(learn->GetBitmap().GetResourceName(), "unlearn.png");
  Click(learn);
  EXPECT_TRUE(plug().isMidiUnlearn());
}

TEST_F(ControlsTest, RunModeButtonsPickTheModeAndTheLitOneStaysLit)
{
  Click(Tag(kTagRunMode0 + 2));
  EXPECT_EQ(plug().getRunMode(), 2);
  EXPECT_EQ(plug().GetParam(Quavermill::kMode)->Value(), 2.0);
  for (int m = 0; m < 5; ++m) EXPECT_EQ(Tag(kTagRunMode0 + m)->GetValue(0), m == 2 ? 1.0 : 0.0);
  Click(Tag(kTagRunMode0 + 2));
  EXPECT_EQ(plug().getRunMode(), 2);
  EXPECT_EQ(Tag(kTagRunMode0 + 2)->GetValue(0), 1.0);
}

TEST_F(ControlsTest, ProgramButtonsWrapAround)
{
  IControl* prev = nullptr;
  IControl* next = nullptr;
  // These two buttons are found by identifier, by searching the attached controls.
  for (int i = 0; i < canvas->NControls(); ++i)
    if (auto* k = dynamic_cast<IHMUtilityKick*>(canvas->GetControl(i)))
    {
      if (k->GetIdentifier() == kIdPrevProgram) prev = k;
      if (k->GetIdentifier() == kIdNextProgram) next = k;
    }
  ASSERT_TRUE(prev && next);
  // Starting at program 0 makes both clicks cross the end of the 64 programs: 0 back to 63, then
  // 63 on to 0.
  plug().changePreset(0);
  Click(prev);
  EXPECT_EQ(plug().GetCurrentPresetIdx(), 63);
  EXPECT_EQ(prev->GetValue(0), 0.0) << "released";
  Click(next);
  EXPECT_EQ(plug().GetCurrentPresetIdx(), 0);
}

TEST_F(ControlsTest, AStepNumberTogglesTheSkipAndShowsTheMark)
{
  IControl* number = Tag(kTagStepNumber0 + 4);
  const auto frames = [&] {
    canvas->log.clear();
    number->Draw(*canvas);
    return canvas->Lines("bitmap digits.png");
  };
  // Step 5: the digits 0 and 5 (frames 1 and 6, 28 units high).
  EXPECT_EQ(frames().size(), 2u);
  // Frames count from 1, so frame 6 starts at (6 - 1) * 28 = 140.
  EXPECT_NE(frames()[1].find("from 0,140"), std::string::npos) << frames()[1];
  Click(number);
  EXPECT_EQ(plug().getStepParam(Quavermill::kRowSkip, 4)->Value(), 1.0);
  // A skipped step draws one mark in place of its two digits; frame 11 starts at (11 - 1) * 28 =
  // 280.
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_NE(frames()[0].find("from 0,280"), std::string::npos) << "frame 11, the skip mark: " << frames()[0];
  Click(number);
  EXPECT_EQ(plug().getStepParam(Quavermill::kRowSkip, 4)->Value(), 0.0);
}

TEST_F(ControlsTest, TheTempoDisplayShowsTheRunningTempoInThreeDigits)
{
  IControl* tempo = canvas->GetControlWithParamIdx(Quavermill::kTempo);
  // The values cover rounding up (119.9996 and 95.7) and the leading zero (90). For "096" the
  // strip offsets are 0, 252 and 168.
  for (const auto& [bpm, want] : {std::pair{119.9996, "120"}, {90.0, "090"}, {95.7, "096"}})
  {
    SetParam(Quavermill::kTempo, bpm);
    canvas->log.clear();
    tempo->Draw(*canvas);
    const auto digits = canvas->Lines("bitmap digits.png");
    ASSERT_EQ(digits.size(), 3u);
    for (int i = 0; i < 3; ++i)
      EXPECT_NE(digits[i].find("from 0," + std::to_string((want[i] - '0') * 28)), std::string::npos)
        << bpm << ": " << digits[i];
  }
}

TEST_F(ControlsTest, NoteNamesAndThePivotKeyMenu)
{
  // The longest name, such as "C#-2", takes four characters and the terminator.
  char name[5];
  for (const auto& [note, want] : {std::pair{0, "C-2"}, {59, "B2"}, {60, "C3"}, {61, "C#3"}, {127, "G8"}})
  {
    IHMMidiNoteControl::setNoteName(name, note);
    EXPECT_STREQ(name, want);
  }
  auto* pivot = static_cast<IHMMidiNoteControl*>(Tag(kTagPivotKey));
  SetParam(Quavermill::kPivotKey, 61);
  // SetParam changes the parameter and runs the hook; this call hands the control the normalized
  // value that it draws.
  plug().updateControl(Quavermill::kPivotKey, plug().GetParam(Quavermill::kPivotKey)->GetNormalized());
  EXPECT_EQ(Texts(pivot), std::vector<std::string>{"text 'C#3' 1564,1217,1628,1248"});
  Click(pivot);
  IPopupMenu& menu = pivot->GetMenu();
  // Twelve notes to an octave split 128 notes into ten full sub-menus and a last one of eight.
  // Note 61 is 5 * 12 + 1, so item 1 of sub-menu 5 is checked, and item 7 of the last is 10 * 12 +
  // 7 = 127.
  ASSERT_EQ(menu.NItems(), 11);
  EXPECT_STREQ(menu.GetItemText(0), "C-2 - B-2");
  EXPECT_STREQ(menu.GetItemText(10), "C8 - G8");
  EXPECT_TRUE(menu.GetItem(5)->GetChecked());
  EXPECT_TRUE(menu.GetItem(5)->GetSubmenu()->GetItem(1)->GetChecked());
  IPopupMenu* last = menu.GetItem(10)->GetSubmenu();
  ASSERT_EQ(last->NItems(), 8);
  Choose(pivot, *last, 7);
  EXPECT_EQ(plug().GetParam(Quavermill::kPivotKey)->Value(), 127.0);
}

TEST_F(ControlsTest, ControlTargetsShowTheControllerNameAndTheirToolsWorkOnTheShownBank)
{
  IControl* a = canvas->GetControlWithParamIdx(Quavermill::kControlA);
  for (const auto& [target, want] : {std::pair{26, "Pan"}, {7, "S: Cutoff"}, {136, "off"}})
  {
    SetParam(Quavermill::kControlA, target);
    plug().updateControl(Quavermill::kControlA, plug().GetParam(Quavermill::kControlA)->GetNormalized());
    const auto texts = Texts(a);
    ASSERT_EQ(texts.size(), 1u);
    // The logged line ends with the text's rectangle; the cut keeps everything up to the closing
    // quote.
    EXPECT_EQ(texts[0].substr(0, texts[0].find("' ") + 1), std::string("text '") + want + "'");
  }
  plug().setBank(3);
  // Bank 3 starts at step 48. Its values run from 0 to 60 in fours, so taking 16 away meets the
  // floor: 8 becomes 0, while 20 becomes 4.
  for (int s = 0; s < 16; ++s) plug().getStepParam(Quavermill::kRowControlA, 48 + s)->Set(4 * s);
  a->OnContextSelection(6);  // "Minus 16"
  for (int s = 0; s < 16; ++s)
    EXPECT_EQ(plug().getStepParam(Quavermill::kRowControlA, 48 + s)->Value(), std::max(0, 4 * s - 16)) << s;
  EXPECT_EQ(plug().getStepParam(Quavermill::kRowControlA, 0)->Value(), 64) << "another bank stays";

  // The target menu: a choice in "030 - 059" names controller 30 + item.
  auto* cc = static_cast<IHMMidiCCControl*>(a);
  Click(a);
  ASSERT_EQ(cc->GetTargetMenu().NItems(), 6);
  EXPECT_STREQ(cc->GetTargetMenu().GetItemText(5), "off");
  Choose(a, *cc->GetTargetMenu().GetItem(2)->GetSubmenu(), 4);
  // Targets lie 16 above controller numbers, as pan, controller 10, is target 26. Item 4 here is
  // controller 34, hence target 50.
  EXPECT_EQ(plug().getControlATarget(), 46 + 4);
}

// A name typed for a program goes to it, though a MIDI program change came while it was
// typed: the program the field opened on is renamed, the one now current is not.
TEST_F(ControlsTest, ANameTypedInTheFieldGoesToTheProgramItWasTypedFor)
{
  auto* preset = static_cast<IHMPresetMenu*>(canvas->GetControl(3));
  plug().changePreset(2);
  // The name is copied now so that the later check compares with the text as it was before the
  // typing ended.
  const std::string five = plug().GetPresetName(5);
  preset->OnMouseDown(200, 212, IMouseMod());  // the name field opens on program 2
  // The change arrives on a thread with the audio role while the field is still open, moving the
  // current program from 2 to 5.
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { plug().ProcessMidiMsg(ideck::IMidiMsg::ProgramChange(5)); });
  ASSERT_EQ(plug().GetCurrentPresetIdx(), 5);
  preset->OnTextEntryCompletion("BassLine", 0);
  EXPECT_STREQ(plug().GetPresetName(2), "BassLine");
  EXPECT_EQ(plug().GetPresetName(5), five);
  EXPECT_EQ(plug().GetCurrentPresetIdx(), 5);
}

TEST_F(ControlsTest, ProgramMenuRenamingBankModeAndChannel)
{
  auto* preset = static_cast<IHMPresetMenu*>(canvas->GetControl(3));
  ASSERT_NE(dynamic_cast<IHMPresetMenu*>(canvas->GetControl(3)), nullptr);
  IPopupMenu& menu = preset->GetMenu();
  Click(preset);
  ASSERT_EQ(menu.NItems(), 4);
  EXPECT_STREQ(menu.GetItemText(2), "32 - 47");
  // Each sub-menu holds 16 programs, so item 3 of the third is 2 * 16 + 3 = 35.
  Choose(preset, *menu.GetItem(2)->GetSubmenu(), 3);
  EXPECT_EQ(plug().GetCurrentPresetIdx(), 35);

  preset->OnTextEntryCompletion("A name of exactly forty characters here!", 0);
  EXPECT_STREQ(plug().GetPresetName(35), "A name of exactly forty cha");

  // A name is cut where no character is split: renamed (27 bytes), on the panel (30) and in
  // the menu (27 after the number); a Latin-1 name keeps its bytes everywhere.
  preset->OnTextEntryCompletion("Twenty-six letters of name\xc3\xa9!", 0);
  // The first 26 bytes are plain letters and spaces, and the accented letter takes bytes 27 and
  // 28. Cutting at 27 would keep half of it, so the whole character goes.
  EXPECT_STREQ(plug().GetPresetName(35), "Twenty-six letters of name");
  // The first name is 29 bytes plus a two-byte character, 31 in all, so the panel drops that
  // character. The second, at 28 bytes, fits the panel but loses its last character in the menu.
  // In the third, the single byte e9 is not valid UTF-8 and must still pass unchanged.
  const struct
  {
    const char* name;
    const char* drawn;
    const char* listed;
  } cuts[] = {
    {"Twenty-nine letters in a name\xc3\xa9", "Twenty-nine letters in a name", "35: Twenty-nine letters in a na"},
    {"Twenty-six letters of name\xc3\xa9", "Twenty-six letters of name\xc3\xa9", "35: Twenty-six letters of name"},
    {"Caf\xe9 Nights!", "Caf\xe9 Nights!", "35: Caf\xe9 Nights!"},
  };
  for (const auto& c : cuts)
  {
    // Set directly, the name escapes the 27-byte limit on typed names, so the longer panel limit
    // can be reached.
    plug().ModifyCurrentPreset(c.name);
    const std::vector<std::string> texts = Texts(preset);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].substr(0, texts[1].find("' ") + 1), std::string("text '") + c.drawn + "'");
    // The menu is built on a press, so it needs another click to list the new name.
    Click(preset);
    EXPECT_STREQ(menu.GetItem(2)->GetSubmenu()->GetItemText(3), c.listed);
  }

  IControl* mode = canvas->GetControlWithParamIdx(kIdBankMode);
  auto* popup = static_cast<IHMPopUpMenuControl*>(mode);
  Click(mode);
  ASSERT_EQ(popup->GetMenu().NItems(), 2);
  EXPECT_TRUE(popup->GetMenu().GetItem(0)->GetChecked());
  Choose(mode, popup->GetMenu(), 1);
  EXPECT_TRUE(plug().getBankFollow());
  EXPECT_EQ(Texts(mode), std::vector<std::string>{"text 'AUTO SELECT' 448,264,618,290"});

  SetParam(Quavermill::kMidiChannel, 5);
  IControl* channel = canvas->GetControlWithParamIdx(Quavermill::kMidiChannel);
  plug().updateControl(Quavermill::kMidiChannel, plug().GetParam(Quavermill::kMidiChannel)->GetNormalized());
  auto* ch = static_cast<IHMMidiChannelControl*>(channel);
  Click(channel);
  // The channel parameter counts from 1 and the items from 0, so channel 5 checks item 4.
  // getMidiChannel counts from 0 like the items.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ch->GetMenu().GetItem(i)->GetChecked(), i == 4) << i;
  Choose(channel, ch->GetMenu(), 9);
  EXPECT_EQ(plug().getMidiChannel(), 9);
}

}  // namespace
}  // namespace editortest
