// The file choosers' own checks under the X server, answered by real input through XTEST: a
// save onto an existing file asks first, for the name as it will be written (the extension
// added), and Cancel there goes back to the chooser; a file whose name is not UTF-8 is listed
// under its filter and opened by its bytes. Skipped without a display.
#include "KIT/sash/sash-msgbox.h"
#include "common/temp_folders.h"
#include "input_script.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sashtest;

bool QuestionShown()
{
  std::string text;
  return platform::testing::DialogMessageText(&text);
}

bool ButtonShown(const std::string& label)
{
  int x, y;
  return platform::testing::DialogButtonOnScreen(label, &x, &y);
}

// Once the question about replacing a file is shown: its text noted, then a click on one of
// its buttons.
Script::Step Answer(const std::string& button, std::vector<std::string>* asked)
{
  return {[button] { return QuestionShown() && ButtonShown(button); },
          [button, asked] {
            std::string text;
            platform::testing::DialogMessageText(&text);
            asked->push_back(text);
            Click(button).act();
          }};
}

// Keys for the chooser once it is back in front (the question gone).
Script::Step InChooser(const std::string& keys)
{
  Script::Step s = Keys(keys);
  s.ready = [] { return !QuestionShown() && ButtonShown("Save"); };
  return s;
}

TEST(SashDialogsX11, ASaveAsksBeforeItReplacesTheFileItWrites)
{
  REQUIRE_DIALOG_DISPLAY();
  const std::string dir = qmtest::MakeTempFolder("qm-replace-x11-");
  ASSERT_FALSE(dir.empty());
  qmtest::WriteAll(dir + "/old.fxb", "kept");
  const std::string question = "\u201Cold.fxb\u201D already exists. Do you want to replace it?";
  struct Case
  {
    const char* typed;
    std::vector<std::string> buttons;  // the answers to the questions, in turn
    std::vector<const char*> keysAfter;  // keys in the chooser after each Cancel
    bool saved;
    std::string path;
  };
  const Case cases[] = {
    // Typed without its extension: asked for the name written; Cancel keeps the chooser.
    {"old", {"Cancel"}, {"Escape"}, false, ""},
    {"old", {"Cancel", "Replace"}, {"Return"}, true, dir + "/old.fxb"},
    {"old.fxb", {"Replace"}, {}, true, dir + "/old.fxb"},
    {"new", {}, {}, true, dir + "/new.fxb"},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> asked;
    std::vector<Script::Step> steps = {Keys("ctrl+a"), Type(c.typed), WhenEntryHolds(c.typed, Keys("Return"))};
    for (size_t i = 0; i < c.buttons.size(); i++)
    {
      steps.push_back(Answer(c.buttons[i], &asked));
      if (i < c.keysAfter.size()) steps.push_back(InChooser(c.keysAfter[i]));
    }
    Script script(steps);
    char out[512] = "";
    const BOOL saved =
      BrowseForSaveFile("Save Bank", dir.c_str(), "Quavermill.fxb", "Banks (*.fxb)\0*.fxb\0", out, sizeof out);
    EXPECT_TRUE(script.Done()) << c.typed;
    EXPECT_EQ(saved != FALSE, c.saved) << c.typed;
    EXPECT_EQ(std::string(c.saved ? out : ""), c.path) << c.typed;
    EXPECT_EQ(asked, std::vector<std::string>(c.buttons.size(), question)) << c.typed;
    EXPECT_EQ(qmtest::ReadAll(dir + "/old.fxb"), "kept");
  }
  qmtest::RemoveFolders({dir});
}

// The bank filter lists the folder's bank, in any case and whatever its bytes, and not the
// text file that would sort before it: the first row is the bank.
TEST(SashDialogsX11, AFileNameThatIsNotUtf8IsListedAndOpened)
{
  REQUIRE_DIALOG_DISPLAY();
  for (const char* name : {"b\xff\xfe-bank.fxb", "b-bank.FXB"})
  {
    const std::string dir = qmtest::MakeTempFolder("qm-bytes-x11-");
    ASSERT_FALSE(dir.empty());
    const std::string bank = dir + "/" + name;
    qmtest::WriteAll(bank, "bank");
    qmtest::WriteAll(dir + "/a-notes.txt", "text");
    Script::Step pick = Keys("Home");
    pick.ready = [dir] {
      std::string now;
      return platform::testing::DialogFolderNow(&now) && now == dir;
    };
    pick.retryFromHere = true;
    Script script({pick, Keys("Return")});
    char* block = BrowseForFiles("Load Bank", dir.c_str(), "", false, "Banks (*.fxb)\0*.fxb\0");
    EXPECT_TRUE(script.Done());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block), bank);
    free(block);
    qmtest::RemoveFolders({dir});
  }
}

}  // namespace
