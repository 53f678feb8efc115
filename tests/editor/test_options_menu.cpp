// The options menu on the open editor, driven by presses on its button: the items as the
// instrument's state makes them, the program and bank files through the file panel, the
// confirmations, the startup bank, the folder memory and the settings file, the options.
#include <filesystem>

#include "KIT/sash/sash-ini.h"
#include "engine/test_version_check_server.h"
#include "menu_rig.h"
#include "platform/Dialogs.h"
#include "sources/http.h"

namespace qmmenu {
namespace {

namespace fs = std::filesystem;
using platform::testing::SetAlertAnswer;
using platform::testing::SetFileAnswer;

// Adds helpers for the instrument's state and for folders under the test's home to the menu rig. A
// test sets the answers for the file panel and the questions first, because they are used while
// the command runs, then calls Options() or OptionsSubmenu() and reads what the canvas recorded in
// prompts, titles and boxes.
class OptionsMenu : public MenuRig
{
protected:
  // The program's and steps' state, to see that a command changed nothing.
  std::vector<uint8_t> State() const { return qmstate::Snapshot(*plug); }
  double Value(int index) const { return plug->getParameter(index)->Value(); }
  // Storing the value is not enough: OnParamChange() tells the instrument about it, as for a real
  // change. The value is in the same units that Value() returns, such as 97.0 for the tempo.
  void Set(int index, double value)
  {
    plug->getParameter(index)->Set(value);
    plug->OnParamChange(index);
  }
  // Creating a folder that already exists is no error, so a test may ask for the same name twice.
  // The path comes back without a closing slash.
  std::string Folder(const char* name) const
  {
    const std::string f = home.Root() + "/" + name;
    fs::create_directories(f);
    return f;
  }
};

// Builds the menu twice, first with nothing copied or set and then after commands that change the
// state, and compares the same items both times.
TEST_F(OptionsMenu, ItsItemsFollowTheInstrumentsState)
{
  IHMOptionMenu* b = OptionsButton();
  ASSERT_NE(b, nullptr);
  b->buildOptionsMenu();
  // The reference is kept over the second build below, so it has to name the button's own menu and
  // not a copy.
  IPopupMenu& m = b->GetMenu();
  const char* texts[] = {"Copy Program",
                         "Paste Program",
                         "Init Program",
                         "",
                         "Load Program",
                         "Save Program",
                         "Load Bank",
                         "Save Bank",
                         "",
                         "Select Startup Bank",
                         "Load Startup Bank",
                         "Unselect Startup Bank",
                         "",
                         "Default Path for Program Files...",
                         "Global MIDI Settings...",
                         "Reload Configuration",
                         "Save Configuration",
                         "",
                         "Synth Is Always Disabled",
                         "",
                         "Window Size",
                         "Save Window Size",
                         "",
                         "Go Online..."};
  // Fatal, because the checks that follow reach items by fixed positions up to 23.
  ASSERT_EQ(m.NItems(), 24);
  for (int i = 0; i < 24; ++i)
  {
    EXPECT_STREQ(m.GetItemText(i), texts[i]) << i;
    // Ties both directions together: a row without text must be a separator, and a row with text
    // must not be one.
    EXPECT_EQ(m.GetItem(i)->GetIsSeparator(), !*texts[i]) << i;
  }
  EXPECT_STREQ(m.GetItem(23)->GetSubmenu()->GetItemText(1), "Visit www.tinderholmravir.com");
  EXPECT_EQ(m.GetItem(20)->GetSubmenu()->NItems(), 6);
  EXPECT_STREQ(m.GetItem(20)->GetSubmenu()->GetItemText(5), "800%");

  // Greyed while nothing is copied and no startup bank is set; unchecked options.
  for (int i : {1, 10, 11}) EXPECT_FALSE(m.GetItem(i)->GetEnabled()) << i;
  EXPECT_FALSE(m.GetItem(18)->GetChecked());
  EXPECT_FALSE(m.GetItem(14)->GetSubmenu()->GetItem(0)->GetChecked());

  // Copying is what enables Paste Program at position 1; selecting a startup bank enables
  // positions 10 and 11. The three option commands after that set the check marks.
  Options(File::kCopyProgram);
  const std::string bank = Folder("banks") + "/start.fxb";
  ASSERT_TRUE(plug->SaveBankAsFXB(bank.c_str()));
  SetFileAnswer({bank});
  Options(File::kSelectStartupBank);
  Options(File::kSynthAlwaysDisabled);
  OptionsSubmenu(File::kGlobalMidiSettings, 0);
  OptionsSubmenu(File::kGlobalMidiSettings, 1);

  b->buildOptionsMenu();
  for (int i : {1, 10, 11}) EXPECT_TRUE(m.GetItem(i)->GetEnabled()) << i;
  EXPECT_TRUE(m.GetItem(18)->GetChecked());
  EXPECT_TRUE(m.GetItem(14)->GetSubmenu()->GetItem(0)->GetChecked());
  EXPECT_TRUE(m.GetItem(14)->GetSubmenu()->GetItem(1)->GetChecked());
}

// The snapshot is taken before saving and compared after loading. Tempo and one Pitch step are
// changed in between, so a load that did nothing would fail.
TEST_F(OptionsMenu, ABankSavedAndLoadedBackRestoresEveryProgram)
{
  Set(Quavermill::kTempo, 97.0);
  Set(Quavermill::rowIndex(Quavermill::kRowPitch) + 3, 5.0);
  const std::vector<uint8_t> saved = State();
  const std::string file = Folder("banks") + "/mine.fxb";

  SetFileAnswer({file});
  Options(File::kSaveBank);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(canvas->prompts.back(), "save 'Quavermill' in '" + home.Root() + "' ext 'fxb'");
  EXPECT_TRUE(canvas->boxes.empty());

  Set(Quavermill::kTempo, 150.0);
  Set(Quavermill::rowIndex(Quavermill::kRowPitch) + 3, -7.0);
  SetFileAnswer({file});
  Options(File::kLoadBank);
  EXPECT_EQ(State(), saved);
  EXPECT_TRUE(canvas->boxes.empty());
  // The next panel opens where the file was.
  EXPECT_EQ(canvas->prompts.back(), "open '' in '" + home.Root() + "/banks' ext 'fxb'");
  EXPECT_STREQ(File::programFolder(), (home.Root() + "/banks").c_str());
}

// Only the proposed file name is cleaned: "Bass:deep?" is offered as "Bass_deep_", while the
// program file keeps the name as typed.
TEST_F(OptionsMenu, AProgramSavedAndLoadedBackKeepsItsNameAndProposesACleanFileName)
{
  plug->ModifyCurrentPreset("Bass:deep?");
  Set(Quavermill::kSwing, 61.0);
  const std::string file = Folder("programs") + "/bass.fxp";
  SetFileAnswer({file});
  Options(File::kSaveProgram);
  EXPECT_EQ(canvas->prompts.back(), "save 'Bass_deep_' in '" + home.Root() + "' ext 'fxp'");
  ASSERT_TRUE(fs::exists(file));

  Set(Quavermill::kSwing, 30.0);
  // Renamed so that the old name can only come back out of the file.
  plug->ModifyCurrentPreset("other");
  SetFileAnswer({file});
  Options(File::kLoadProgram);
  EXPECT_DOUBLE_EQ(Value(Quavermill::kSwing), 61.0);
  EXPECT_STREQ(plug->GetPresetName(plug->GetCurrentPresetIdx()), "Bass:deep?");
  EXPECT_TRUE(canvas->boxes.empty());

  // A long name is cut to 63 characters before it is cleaned.
  plug->ModifyCurrentPreset(std::string(70, '/').c_str());
  // The last answer was used up by Load Program, so this panel counts as cancelled. Its prompt is
  // recorded all the same, and it opens in the folder of the file loaded before.
  Options(File::kSaveProgram);  // cancelled
  EXPECT_EQ(canvas->prompts.back(), "save '" + std::string(63, '_') + "' in '" + home.Root() + "/programs' ext 'fxp'");
}

TEST_F(OptionsMenu, FilePanelsAreTitledWithTheirCommands)
{
  // Titles equal the menu texts, except that the default path loses its closing dots.
  const std::pair<int, const char*> cases[] = {
    {File::kLoadProgram, "Load Program"},
    {File::kSaveProgram, "Save Program"},
    {File::kLoadBank, "Load Bank"},
    {File::kSaveBank, "Save Bank"},
    {File::kSelectStartupBank, "Select Startup Bank"},
    {File::kDefaultProgramPath, "Default Path for Program Files"},
  };
  for (const auto& [command, title] : cases)
  {
    Options(command);  // cancelled
    // Stops the test before back() would be called on an empty list.
    ASSERT_FALSE(canvas->titles.empty());
    EXPECT_EQ(canvas->titles.back(), title) << command;
  }
}

// A save onto a file that exists, named with or without its extension: the question about
// replacing it names the file written; Cancel writes nothing, Replace writes it.
TEST_F(OptionsMenu, ASaveReplacesAFileOnlyWhenTheUserSaysSo)
{
  const std::string folder = Folder("files");
  struct Case
  {
    int command;
    std::string answer;  // the name chosen
    // Differs from the answer only when that has no extension: "mine" is written as "mine.fxb",
    // while "mine.FXB" is kept as it is, so upper case counts as an extension too.
    std::string written;  // the file written
    int reply;  // to the question
  };
  const Case cases[] = {
    {File::kSaveBank, folder + "/mine", folder + "/mine.fxb", platform::kKeepAnswer},
    {File::kSaveBank, folder + "/mine", folder + "/mine.fxb", platform::kReplaceAnswer},
    {File::kSaveBank, folder + "/mine.FXB", folder + "/mine.FXB", platform::kKeepAnswer},
    {File::kSaveProgram, folder + "/tune", folder + "/tune.fxp", platform::kKeepAnswer},
    {File::kSaveProgram, folder + "/tune.fxp", folder + "/tune.fxp", platform::kReplaceAnswer},
  };
  for (const Case& c : cases)
  {
    // Without this the folder remembered from an earlier Replace would hide whether a cancelled
    // save leaves the folder alone.
    File::forgetFolders();
    canvas->boxes.clear();
    // Written anew for each case, since a Replace leaves a real bank or program under the same
    // name. Content other than "old" is the sign that the save went through.
    qmstate::WriteFile(c.written, "old");
    SetFileAnswer({c.answer});
    SetAlertAnswer(c.reply);
    Options(c.command);
    const bool replaced = c.reply == platform::kReplaceAnswer;
    const std::string now = qmstate::ReadFile(c.written);
    EXPECT_EQ(now != "old", replaced) << c.answer;
    if (replaced)
    {
      // Changed content alone would not show a good save, so the file must also load in the format
      // that belongs to the command.
      EXPECT_TRUE(c.command == File::kSaveBank ? plug->LoadBankFromFXB(c.written.c_str())
                                               : plug->LoadPresetFromFXP(c.written.c_str()))
        << c.written;
    }
    // A save answered Cancel is a cancelled panel: no message, the folder kept.
    EXPECT_TRUE(canvas->boxes.empty()) << c.answer;
    EXPECT_STREQ(File::programFolder(), (replaced ? folder : home.Root()).c_str()) << c.answer;
  }
  EXPECT_FALSE(fs::exists(folder + "/mine")) << "no file under the name without its extension";
}

// Runs each command with a cancelled panel or a file that cannot be used. The whole state, the
// list of boxes and the program folder are compared after each case.
TEST_F(OptionsMenu, FailuresAndCancelledPanelsChangeNothing)
{
  const std::string junk = Folder("junk") + "/junk.fxb";
  qmstate::WriteFile(junk, std::string(300, 'x'));
  const std::string missing = home.Root() + "/no/such/folder/x.fxp";
  struct Case
  {
    int command;
    std::vector<std::string> answer;  // none: the panel is cancelled
    const char* box;  // the error box, or none
    std::string folder;  // the program folder afterwards
  };
  const Case cases[] = {
    {File::kLoadBank, {}, nullptr, home.Root()},
    {File::kLoadProgram, {}, nullptr, home.Root()},
    {File::kSaveBank, {}, nullptr, home.Root()},
    {File::kSaveProgram, {}, nullptr, home.Root()},
    // The folder is taken from the chosen file even when the file fails.
    {File::kLoadBank, {junk}, "0 Error: Cannot load file!", home.Root() + "/junk"},
    {File::kLoadProgram, {junk}, "0 Error: Cannot load file!", home.Root() + "/junk"},
    {File::kLoadBank, {missing}, "0 Error: Cannot load file!", home.Root() + "/no/such/folder"},
    {File::kSaveProgram, {missing}, "0 Error: Cannot save file!", home.Root() + "/no/such/folder"},
    {File::kSaveBank, {missing}, "0 Error: Cannot save file!", home.Root() + "/no/such/folder"},
  };
  Set(Quavermill::kTempo, 133.0);
  const std::vector<uint8_t> before = State();
  for (const Case& c : cases)
  {
    File::forgetFolders();
    canvas->boxes.clear();
    // With no answer set the panel is cancelled, which is how the rows without a file work.
    if (!c.answer.empty()) SetFileAnswer(c.answer);
    Options(c.command);
    EXPECT_EQ(State(), before) << c.command;
    // Comparing whole lists also catches a second box, and an unexpected one after a cancelled
    // panel.
    const std::vector<std::string> boxes = c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{};
    EXPECT_EQ(canvas->boxes, boxes) << c.command;
    EXPECT_STREQ(File::programFolder(), c.folder.c_str()) << c.command;
  }
  EXPECT_FALSE(fs::exists(missing));
}

// Each command is answered first with No and then with Yes; one box must appear both times, but
// only Yes may have an effect. The rows for Unselect Startup Bank stand last because its Yes
// clears the path that the startup bank questions before it quote.
TEST_F(OptionsMenu, ConfirmationsGoOnUnlessNoOrOnlyOnYes)
{
  const std::string bank = Folder("banks") + "/start.fxb";
  ASSERT_TRUE(plug->SaveBankAsFXB(bank.c_str()));
  plug->setStartupFxb(bank.c_str());
  const std::string ini = home.SettingsFile();
  struct Case
  {
    int command;
    int answer;
    // The whole box text, or null where only the part built from the paths above is searched for.
    const char* box;
    bool done;
  };
  const std::string startupText = "The Startup Bank is:\n" + bank + "\n\nDo you really want to ";
  const std::string iniText = "The INI configuration file is:\n" + ini + "\n\nDo you really want to ";
  const Case cases[] = {
    {File::kPasteProgram, kNO, "4 Paste Program: Do you really want to overwrite the current program?", false},
    {File::kPasteProgram, kYES, "4 Paste Program: Do you really want to overwrite the current program?", true},
    {File::kInitProgram, kNO, "4 Initialize Program: Do you really want to initialize the current program?", false},
    {File::kInitProgram, kYES, "4 Initialize Program: Do you really want to initialize the current program?", true},
    {File::kLoadStartupBank, kNO, nullptr, false},
    {File::kLoadStartupBank, kYES, nullptr, true},
    {File::kReloadConfiguration, kNO, nullptr, false},
    {File::kReloadConfiguration, kYES, nullptr, true},
    {File::kSaveConfiguration, kNO, nullptr, false},
    {File::kSaveConfiguration, kYES, nullptr, true},
    {File::kUnselectStartupBank, kNO, nullptr, false},
    {File::kUnselectStartupBank, kYES, nullptr, true},
  };
  for (const Case& c : cases)
  {
    // Something for each command to undo or redo: a copied program with another tempo, a
    // tempo the startup bank does not hold, a settings file that says otherwise.
    Set(Quavermill::kTempo, 88.0);
    Options(File::kCopyProgram);
    Set(Quavermill::kTempo, 144.0);
    plug->setMidiThru(false);
    // Written after setMidiThru(false), so file and instrument disagree when the command runs: a
    // reload turns the option on, and a save turns the file's entry to false.
    WritePrivateProfileString("MIDI Global", "MIDI Thru", "true", ini.c_str());
    canvas->boxes.clear();

    SetAlertAnswer(c.answer);
    Options(c.command);
    // Also guards the use of boxes[0] below.
    ASSERT_EQ(canvas->boxes.size(), 1u) << c.command;
    if (c.box)
    {
      EXPECT_EQ(canvas->boxes[0], c.box);
    }
    bool done = false;
    // Each effect is read where it would show. Paste brings back the copied 88, Init gives 120,
    // and the startup bank gives any tempo but the 144 set just before.
    switch (c.command)
    {
      case File::kPasteProgram: done = Value(Quavermill::kTempo) == 88.0; break;
      case File::kInitProgram: done = Value(Quavermill::kTempo) == 120.0; break;
      case File::kLoadStartupBank: done = Value(Quavermill::kTempo) != 144.0; break;
      case File::kReloadConfiguration: done = plug->getMidiThru(); break;
      case File::kSaveConfiguration: done = Setting("MIDI Global", "MIDI Thru") == "false"; break;
      case File::kUnselectStartupBank: done = plug->getStartupFxb()[0] == 0; break;
    }
    EXPECT_EQ(done, c.done) << c.command << " answered " << c.answer;
    // The chain yields a temporary string, which the const reference keeps alive to the end of the
    // loop body. For commands whose box text is in the table the result is not used.
    const std::string& expected = c.command == File::kLoadStartupBank       ? startupText + "reload all programs?"
                                  : c.command == File::kUnselectStartupBank ? startupText + "unselect it?"
                                  : c.command == File::kReloadConfiguration ? iniText + "reload it?"
                                  : c.command == File::kSaveConfiguration   ? iniText + "overwrite it?"
                                                                            : std::string();
    if (!c.box)
    {
      EXPECT_NE(canvas->boxes[0].find(expected), std::string::npos) << canvas->boxes[0];
    }
  }
}

// Follows two settings through a restart: the startup bank with its own folder, and the default
// folder for programs. Selecting the one must not move the other.
TEST_F(OptionsMenu, AStartupBankAndAProgramFolderAreKeptForTheNextStart)
{
  const std::string banks = Folder("banks"), presets = Folder("presets");
  Set(Quavermill::kTempo, 77.0);
  // Puts the tempo into the current program before the bank is written; 77 is the value looked for
  // after the restart.
  plug->ModifyCurrentPreset();
  ASSERT_TRUE(plug->SaveBankAsFXB((banks + "/start.fxb").c_str()));

  SetFileAnswer({banks + "/start.fxb"});
  Options(File::kSelectStartupBank);
  EXPECT_EQ(canvas->prompts.back(), "open '' in '" + home.Root() + "' ext 'fxb'");
  EXPECT_EQ(Setting("Startup Bank", "File"), banks + "/start.fxb");
  EXPECT_STREQ(File::startupFolder(), banks.c_str());
  EXPECT_STREQ(File::programFolder(), home.Root().c_str()) << "the program folder is the other one";

  // The folder is chosen through a save panel, and only the part before the last slash of the
  // answer is kept.
  SetFileAnswer({presets + "/[file name is ignored]"});
  Options(File::kDefaultProgramPath);
  EXPECT_EQ(canvas->prompts.back(), "save '[file name is ignored]' in '" + home.Root() + "' ext ' '");
  EXPECT_EQ(Setting("Global", "Path to Program Files"), presets);
  EXPECT_STREQ(File::programFolder(), presets.c_str());

  // The next start loads the startup bank and offers program files in the folder.
  plug->CloseWindow();
  // A new instrument plays the part of the next start. The remembered folders do not belong to the
  // instrument and would outlive it, so they are forgotten too, which leaves the settings file as
  // the source of the folder offered below.
  plug = qmstate::MakeInstrument();
  File::forgetFolders();
  Open();
  EXPECT_DOUBLE_EQ(Value(Quavermill::kTempo), 77.0);
  Options(File::kLoadProgram);
  EXPECT_EQ(canvas->prompts.back(), "open '' in '" + presets + "' ext 'fxp'");
}

// The program folder's save chooser writes nothing: a file that exists there is taken without
// the question about replacing it, whose answer Cancel would end the command, and is left as
// it was; Save Program onto the same file still asks, and Cancel there keeps it.
TEST_F(OptionsMenu, TheProgramFolderIsPickedByAFileWithoutAskingToReplaceIt)
{
  const std::string presets = Folder("presets"), file = presets + "/tune.fxp";
  qmstate::WriteFile(file, "old");
  // Both commands get the same file and the same Cancel. Save Program asks, is cancelled and
  // leaves the folder at the home root; the default path command goes through and moves it to
  // presets.
  const struct
  {
    int command;
    std::string folder;  // the program folder afterwards
  } cases[] = {{File::kSaveProgram, home.Root()}, {File::kDefaultProgramPath, presets}};
  for (const auto& c : cases)
  {
    File::forgetFolders();
    SetFileAnswer({file});
    SetAlertAnswer(platform::kKeepAnswer);
    Options(c.command);
    EXPECT_STREQ(File::programFolder(), c.folder.c_str()) << c.command;
    EXPECT_EQ(qmstate::ReadFile(file), "old") << c.command;
  }
  EXPECT_EQ(Setting("Global", "Path to Program Files"), presets);
}

// Reads the settings file straight after each command, without Save Configuration in between. Two
// of the options are then switched back to show that the same command also turns them off.
TEST_F(OptionsMenu, OptionsFlipAndAreWrittenAtOnce)
{
  Options(File::kSynthAlwaysDisabled);
  EXPECT_TRUE(plug->getSynthAlwaysDisabled());
  EXPECT_EQ(Setting("MIDI Global", "Synth is always disabled"), "true");
  OptionsSubmenu(File::kGlobalMidiSettings, 0);
  EXPECT_TRUE(plug->getMidiThru());
  EXPECT_EQ(Setting("MIDI Global", "MIDI Thru"), "true");
  OptionsSubmenu(File::kGlobalMidiSettings, 1);
  EXPECT_TRUE(plug->getIgnoreProgramChange());
  EXPECT_EQ(Setting("MIDI Global", "Ignore Program Change"), "true");

  OptionsSubmenu(File::kGlobalMidiSettings, 0);
  Options(File::kSynthAlwaysDisabled);
  EXPECT_FALSE(plug->getMidiThru());
  EXPECT_FALSE(plug->getSynthAlwaysDisabled());
  EXPECT_EQ(Setting("MIDI Global", "MIDI Thru"), "false");
  EXPECT_EQ(Setting("MIDI Global", "Synth is always disabled"), "false");
  EXPECT_TRUE(canvas->boxes.empty()) << "the options report nothing";
}

TEST_F(OptionsMenu, WindowSizesAndTheMakersPage)
{
  // Entry 4 of the size list is scale 1, where the window is as wide as the canvas. Saving stores
  // that scale with six decimals.
  OptionsSubmenu(File::kWindowSize, 4);
  EXPECT_FLOAT_EQ(canvas->GetDrawScale(), 1.f);
  EXPECT_EQ(canvas->WindowWidth(), 1768);
  Options(File::kSaveWindowSize);
  EXPECT_EQ(Setting("Editor", "Scale"), "1.000000");
  EXPECT_EQ(canvas->boxes,
            std::vector<std::string>{"0 Save Window Size: The current window size was saved to the INI configuration "
                                     "file:\n" +
                                     home.SettingsFile()});
  OptionsSubmenu(File::kGoOnline, 1);
  EXPECT_EQ(canvas->urls, std::vector<std::string>{"https://www.tinderholmravir.com"});
}

// The check runs against a local server whose reply counts as up to date. The origin has to be
// redirected before the command and restored afterwards, or later checks in the same process would
// still go to this server.
TEST_F(OptionsMenu, TheUpdateCheckAnswersInABox)
{
  vctest::LoopbackServer server(vctest::Ok("1201"));
  ASSERT_TRUE(server.ok());
  versioncheck::setEndpointOrigin(server.origin());
  versioncheck::setTimeouts(2000, 5000);
  OptionsSubmenu(File::kGoOnline, 0);
  versioncheck::restoreDefaults();
  // The box alone would not prove that the local server was asked, so its requests are counted as
  // well.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(canvas->boxes, std::vector<std::string>{"0 Check Online for Update: Your version is up to date."});
}

TEST_F(OptionsMenu, FileNameRules)
{
  KIT_String s;
  // Each of the nine forbidden characters becomes one underscore, so the length stays the same.
  // The space and the dot before the extension are left alone.
  s.Set("a\"b*c/d:e<f>g?h\\i|j k.fxp");
  File::replaceIllegalFileChar(s);
  EXPECT_STREQ(s.Get(), "a_b_c_d_e_f_g_h_i_j k.fxp");
  const struct
  {
    const char* file;
    // The path up to the last separator of either kind, so "a/b\c" gives "a/b". A name without a
    // separator, or with its only one in front as in "/x.fxp", gives no folder.
    const char* folder;
  } cases[] = {
    {"/Users/a/x.fxp", "/Users/a"},    {"x.fxp", ""},     {"/x.fxp", ""},
    {"C:\\Banks\\x.fxb", "C:\\Banks"}, {"a/b\\c", "a/b"}, {"", ""},
  };
  for (const auto& c : cases)
  {
    KIT_String folder;
    // Filled beforehand so that the cases without a folder show the old text being cleared and not
    // just left untouched.
    folder.Set("old");
    File::makeNewFilePath(folder, c.file);
    EXPECT_STREQ(folder.Get(), c.folder) << c.file;
  }
}

}  // namespace
}  // namespace qmmenu
