// The bank's changes that a quit asks about: what counts as a change since the start, the
// last bank load or the last bank save (the bank a save would write, compared), and the
// options menu's Save Bank run for the quit, through the headless file panel and boxes.
#include <filesystem>
#include <functional>

#include "menu_rig.h"

namespace qmmenu {
namespace {

namespace fs = std::filesystem;
using platform::testing::SetFileAnswer;

class UnsavedBank : public MenuRig
{
protected:
  // A new instrument with its editor open, as a new start makes it.
  void Restart()
  {
    plug->CloseWindow();
    canvas = nullptr;
    plug = qmstate::MakeInstrument();
    Open();
  }
  double Value(int index) const { return plug->getParameter(index)->Value(); }
  void Set(int index, double value)
  {
    plug->getParameter(index)->Set(value);
    plug->OnParamChange(index);
  }
  std::string File(const char* name) const
  {
    const std::string folder = home.Root() + "/banks";
    fs::create_directories(folder);
    return folder + "/" + name;
  }
  // A bank file of a fresh instrument's programs.
  std::string FreshBank()
  {
    const std::string file = File("fresh.fxb");
    EXPECT_TRUE(qmstate::MakeInstrument()->SaveBankAsFXB(file.c_str()));
    return file;
  }
  // A program file holding the current program with another tempo.
  std::string OtherProgram()
  {
    const std::string file = File("other.fxp");
    const double tempo = Value(Quavermill::kTempo);
    Set(Quavermill::kTempo, tempo + 10.0);
    EXPECT_TRUE(plug->SavePresetAsFXP(file.c_str()));
    Set(Quavermill::kTempo, tempo);
    return file;
  }
  void Edit() { Set(Quavermill::rowIndex(Quavermill::kRowPitch) + 3, 5.0); }
};

TEST_F(UnsavedBank, ChangesSinceTheStartTheLastLoadOrTheLastSave)
{
  const int step = Quavermill::rowIndex(Quavermill::kRowGate) + 17;
  struct Case
  {
    const char* what;
    std::function<void()> act;
    bool changed;
  };
  const Case cases[] = {
    {"nothing done", [] {}, false},
    {"a knob turned and turned back",
     [&] {
       const double v = Value(Quavermill::kSynthCutoff);
       Set(Quavermill::kSynthCutoff, v / 2);
       Set(Quavermill::kSynthCutoff, v);
     },
     false},
    {"a step turned and turned back",
     [&] {
       const double v = Value(step);
       Set(step, 0.9);
       Set(step, v);
     },
     false},
    {"a knob turned", [&] { Set(Quavermill::kTempo, Value(Quavermill::kTempo) + 1.0); }, true},
    {"a step turned", [&] { Edit(); }, true},
    {"the program renamed", [&] { plug->ModifyCurrentPreset("Renamed"); }, true},
    {"another program chosen", [&] { plug->changePreset(5); }, false},
    {"a program edited, then another chosen",
     [&] {
       Edit();
       plug->changePreset(5);
     },
     true},
    // The factory bank's program is the initialised one.
    {"a step turned, then Initialize Program",
     [&] {
       Edit();
       plug->initProgram();
     },
     false},
    {"a program file loaded",
     [&] {
       SetFileAnswer({OtherProgram()});
       Options(File::kLoadProgram);
     },
     true},
    {"changes, then Load Bank",
     [&] {
       const std::string bank = FreshBank();
       Edit();
       SetFileAnswer({bank});
       Options(File::kLoadBank);
     },
     false},
    {"changes, then Load Startup Bank",
     [&] {
       plug->setStartupFxb(FreshBank().c_str());
       Edit();
       platform::testing::SetAlertAnswer(kYES);
       Options(File::kLoadStartupBank);
     },
     false},
    {"changes, then Save Bank",
     [&] {
       Edit();
       SetFileAnswer({File("saved.fxb")});
       Options(File::kSaveBank);
     },
     false},
    {"Save Bank, then a change",
     [&] {
       SetFileAnswer({File("saved.fxb")});
       Options(File::kSaveBank);
       Edit();
     },
     true},
    {"changes, then a Save Bank that fails",
     [&] {
       Edit();
       SetFileAnswer({File("no/such/folder/saved.fxb")});
       Options(File::kSaveBank);
     },
     true},
    {"changes, then a Save Bank cancelled",
     [&] {
       Edit();
       Options(File::kSaveBank);
     },
     true},
    {"changes, then Save Program",
     [&] {
       Edit();
       SetFileAnswer({File("saved.fxp")});
       Options(File::kSaveProgram);
     },
     true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Restart();
    c.act();
    EXPECT_EQ(plug->HasUnsavedBankChanges(), c.changed);
    platform::testing::ClearAnswers();
  }
}

TEST_F(UnsavedBank, TheQuitsSaveIsTheOptionsMenusSaveBank)
{
  // Saved: the file is the bank with the edit, proposed as Save Bank proposes it.
  Edit();
  const std::string file = File("quit.fxb");
  SetFileAnswer({file});
  EXPECT_TRUE(plug->SaveBankInteractively());
  EXPECT_EQ(canvas->prompts.back(), "save 'Quavermill' in '" + home.Root() + "' ext 'fxb'");
  EXPECT_TRUE(canvas->boxes.empty());
  EXPECT_FALSE(plug->HasUnsavedBankChanges());
  const std::vector<uint8_t> edited = qmstate::Snapshot(*plug);
  Restart();
  ASSERT_TRUE(plug->LoadBankFromFXB(file.c_str()));
  EXPECT_EQ(qmstate::Snapshot(*plug), edited);

  // The chooser opens where the last file went; cancelled, nothing is saved or said.
  Edit();
  Set(Quavermill::kTempo, 133.0);
  EXPECT_FALSE(plug->SaveBankInteractively());
  EXPECT_EQ(canvas->prompts.back(), "save 'Quavermill' in '" + home.Root() + "/banks' ext 'fxb'");
  EXPECT_TRUE(canvas->boxes.empty());
  EXPECT_TRUE(plug->HasUnsavedBankChanges());

  // A save that fails is said as Save Bank says it.
  SetFileAnswer({File("no/such/folder/quit.fxb")});
  EXPECT_FALSE(plug->SaveBankInteractively());
  ASSERT_EQ(canvas->boxes.size(), 1u);
  EXPECT_NE(canvas->boxes.back().find("Error: Cannot save file!"), std::string::npos) << canvas->boxes.back();
  EXPECT_TRUE(plug->HasUnsavedBankChanges());

  // Without an open editor there is nothing to ask through: nothing is saved.
  plug->CloseWindow();
  canvas = nullptr;
  SetFileAnswer({file});
  EXPECT_FALSE(plug->SaveBankInteractively());
  EXPECT_TRUE(plug->HasUnsavedBankChanges());
}

}  // namespace
}  // namespace qmmenu
