// What the open editor tells when the settings file cannot be written or the startup bank
// cannot be loaded: every command and learn that writes into a settings folder that cannot
// be written says so in a box naming the file and the reason, and confirms nothing; a startup
// bank that does not load is told once over the editor and stays offered for unselecting.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "common/unprivileged.h"
#include "menu_rig.h"
#include "platform/Dialogs.h"
#include "platform/RunLoop.h"

namespace qmmenu {
namespace {

using platform::testing::SetAlertAnswer;
using platform::testing::SetFileAnswer;

class SettingsFailures : public MenuRig
{
protected:
  // The way to the settings folder open to everyone, the folder itself to be read only.
  void OpenTheWay()
  {
    for (const std::string& f : {home.Root(), home.Root() + "/config"}) ASSERT_EQ(chmod(f.c_str(), 0755), 0) << f;
  }
  void SetFolderMode(mode_t mode) { ASSERT_EQ(chmod(home.SettingsFolder().c_str(), mode), 0); }
  std::string FileNow() const { return qmstate::ReadFile(home.SettingsFile()); }
  void Background(int item) { Press(1300, 60, item, true); }
  void Learn(int controller, int target)
  {
    plug->doMidiLearn(true);
    plug->setMidiLearnCC(controller);
    plug->setMidiLearnParam(target);
  }
};

TEST_F(SettingsFailures, EveryWriteIntoAReadOnlyFolderIsToldAndNothingIsConfirmed)
{
  const std::string banks = home.Root() + "/banks";
  qmstate::fs::create_directories(banks);
  const std::string first = banks + "/first.fxb";
  ASSERT_TRUE(plug->setStartupFxb(first.c_str()));
  OpenTheWay();
  const std::string to = " could not be saved to \"" + home.SettingsFile() + "\": Permission denied.";
  const std::string holds = " It holds until Quavermill quits.";
  struct Case
  {
    const char* name;
    std::function<void()> run;
    std::string told;
  };
  const Case cases[] = {
    {"Save Window Size", [&] { Options(File::kSaveWindowSize); }, "The window size" + to},
    {"the size menu's Save Window Size", [&] { Background(IHMSizeContextControl::kSaveItem); }, "The window size" + to},
    {"Save Configuration",
     [&] {
       SetAlertAnswer(kYES);
       Options(File::kSaveConfiguration);
     },
     "The configuration" + to},
    {"Synth Is Always Disabled", [&] { Options(File::kSynthAlwaysDisabled); },
     "The option \"Synth Is Always Disabled\"" + to + holds},
    {"MIDI Thru", [&] { OptionsSubmenu(File::kGlobalMidiSettings, 0); }, "The option \"MIDI Thru\"" + to + holds},
    {"Ignore Program Change", [&] { OptionsSubmenu(File::kGlobalMidiSettings, 1); },
     "The option \"Ignore Program Change\"" + to + holds},
    {"Select Startup Bank",
     [&] {
       SetFileAnswer({banks + "/second.fxb"});
       Options(File::kSelectStartupBank);
     },
     "The startup bank" + to},
    {"Unselect Startup Bank",
     [&] {
       SetAlertAnswer(kYES);
       Options(File::kUnselectStartupBank);
     },
     "The unselected startup bank" + to + " It stays selected and is loaded at the next start."},
    {"Default Path for Program Files",
     [&] {
       SetFileAnswer({banks + "/[file name is ignored]"});
       Options(File::kDefaultProgramPath);
     },
     "The folder for program files" + to},
    {"a learned controller",
     [&] {
       Learn(21, Quavermill::kSynthCutoff);
       EXPECT_TRUE(canvas->boxes.empty()) << "not inside the learn: from the main loop";
       platform::RunLoop::RunPending();
     },
     "The learned controllers" + to + " They hold until Quavermill quits."},
  };
  for (const Case& c : cases)
  {
    const std::string before = FileNow();
    SetFolderMode(0555);
    canvas->boxes.clear();
    {
      qmtest::Unprivileged nobody;  // root writes into any folder
      ASSERT_TRUE(nobody.Ok());
      c.run();
    }
    SetFolderMode(0755);
    platform::testing::ClearAnswers();
    ASSERT_FALSE(canvas->boxes.empty()) << c.name;
    EXPECT_EQ(canvas->boxes.back(), "0 Error: " + c.told) << c.name;
    for (const std::string& box : canvas->boxes)
      EXPECT_EQ(box.find("was saved"), std::string::npos) << c.name << ": " << box;
    EXPECT_EQ(FileNow(), before) << c.name;
  }
  // What the file names is what the instrument keeps; the options hold for this run.
  EXPECT_STREQ(plug->getStartupFxb(), first.c_str());
  EXPECT_TRUE(plug->getMidiThru());
  EXPECT_EQ(plug->getControllerTarget(21), Quavermill::kSynthCutoff);

  // Written, the size is confirmed.
  canvas->boxes.clear();
  Options(File::kSaveWindowSize);
  EXPECT_EQ(canvas->boxes, std::vector<std::string>{"0 Save Window Size: The current window size was saved to the "
                                                    "INI configuration file:\n" +
                                                    home.SettingsFile()});
}

// A damaged settings file of which no copy can be kept (the nine names hold earlier ones)
// is not replaced: an option's box says why and which files to move away, not "File exists".
TEST_F(SettingsFailures, ASaveRefusedForWantOfACopyOfTheDamagedFileSaysWhichFilesToMove)
{
  const std::string file = home.SettingsFile();
  const std::string damaged = "[MIDI Global]\nMIDI Thru=false\nMIDI Thru=true\n";
  qmstate::WriteFile(file, damaged);
  for (int n = 1; n <= 9; ++n)
    qmstate::WriteFile(file + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n)), "earlier");
  canvas->boxes.clear();
  testing::internal::CaptureStderr();
  OptionsSubmenu(File::kGlobalMidiSettings, 0);
  testing::internal::GetCapturedStderr();
  const std::string copy = file + ".damaged";
  ASSERT_FALSE(canvas->boxes.empty());
  EXPECT_EQ(canvas->boxes.back(),
            "0 Error: The option \"MIDI Thru\" could not be saved to \"" + file +
              "\": it was read only in part, and no copy of it as it is can be kept beside it: \"" + copy +
              "\" and \"" + copy + "-2\" to \"" + copy +
              "-9\" all hold earlier damaged files. Move them away (or delete those no longer "
              "needed), and the next change saves it. It holds until Quavermill quits.");
  EXPECT_EQ(FileNow(), damaged);
}

TEST_F(SettingsFailures, AStartupBankThatDoesNotLoadIsToldOnceOverTheEditorAndCanBeUnselected)
{
  const std::string bank = home.Root() + "/start.fxb";
  qmstate::WriteFile(bank, std::string(5000, 'x'));
  ASSERT_TRUE(plug->setStartupFxb(bank.c_str()));
  plug->CloseWindow();
  testing::internal::CaptureStderr();
  plug = qmstate::MakeInstrument();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string text =
    "The startup bank \"" + bank +
    "\" cannot be loaded: it is not a bank of this instrument. The factory bank is used instead.";
  EXPECT_EQ(err, "Error: " + text + "\n");
  EXPECT_STREQ(plug->GetPresetName(0), "Init") << "the factory bank";

  Open();
  EXPECT_TRUE(canvas->boxes.empty()) << "not while the editor opens: once its window is up";
  platform::RunLoop::RunPending();
  EXPECT_EQ(canvas->boxes, std::vector<std::string>{"0 Error: " + text});
  // Once a start: not again from the loop, nor when the editor opens again.
  platform::RunLoop::RunPending();
  plug->CloseWindow();
  Open();
  platform::RunLoop::RunPending();
  EXPECT_TRUE(canvas->boxes.empty());

  // While the settings file names it, it can be loaded (and fails again) or unselected.
  IHMOptionMenu* b = OptionsButton();
  b->buildOptionsMenu();
  for (int item : {File::kLoadStartupBank, File::kUnselectStartupBank})
    EXPECT_TRUE(b->GetMenu().GetItem(item)->GetEnabled()) << item;
  SetAlertAnswer(kYES);
  Options(File::kLoadStartupBank);
  EXPECT_EQ(canvas->boxes.back(), "0 Error: Cannot load file!");
  SetAlertAnswer(kYES);
  Options(File::kUnselectStartupBank);
  EXPECT_STREQ(plug->getStartupFxb(), "");
  EXPECT_EQ(Setting("Startup Bank", "File"), "<missing>");
  b->buildOptionsMenu();
  for (int item : {File::kLoadStartupBank, File::kUnselectStartupBank})
    EXPECT_FALSE(b->GetMenu().GetItem(item)->GetEnabled()) << item;

  // The next start is quiet.
  plug->CloseWindow();
  testing::internal::CaptureStderr();
  plug = qmstate::MakeInstrument();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(plug->pendingErrors().empty());
}

}  // namespace
}  // namespace qmmenu
