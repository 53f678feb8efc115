// Message boxes and the common dialogs under the X server, answered by real input through
// XTEST: keys and clicks on an alert's buttons give the button ids; the file choosers
// return what was typed and chosen, with the application's child dialog shown under the
// save chooser and used by real clicks and typing; the colour and font choosers hand back
// their choice or nothing when cancelled. Skipped without a display.
#include "KIT/sash/sash-msgbox.h"
#include "chooser_extra.h"
#include "common/temp_folders.h"
#include "common/x11_window.h"
#include "platform/RunLoop.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace sashtest;

// The desktop's file chooser keeps its settings through GSettings: in memory here.
#define REQUIRE_DIALOG_DISPLAY()                                                                                       \
  do {                                                                                                                 \
    setenv("GSETTINGS_BACKEND", "memory", 1);                                                                          \
    QM_REQUIRE_DISPLAY();                                                                                              \
  } while (0)

// Steps of real input, each taken once its condition holds, while a desktop dialog runs its
// own loop (timers of the run loop fire in it). The first step waits for the dialog and
// gives it the keyboard. A step still not ready after a generous time fails the test and
// presses Escape, so that the dialog does not wait for ever.
class Script
{
public:
  struct Step
  {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  explicit Script(std::vector<Step> steps) : mSteps(std::move(steps))
  {
    mTimer = platform::RunLoop::AddTimer(40, [this] { Tick(); });
  }
  ~Script() { platform::RunLoop::RemoveTimer(mTimer); }
  bool Done() const { return mNext == mSteps.size(); }

private:
  void Tick()
  {
    if (Done() || mGaveUp) return;
    const auto now = std::chrono::steady_clock::now();
    if (mNext != mWaitingFor)
    {
      mWaitingFor = mNext;
      mSince = now;
    }
    if (now - mSince > std::chrono::seconds(20))
    {
      ADD_FAILURE() << "step " << mNext << " never became ready";
      mGaveUp = true;
      qmtest::XTest("key Escape");
      return;
    }
    if (mNext == 0)
    {
      const unsigned long xid = platform::testing::DialogOnScreen();
      if (!xid) return;
      EXPECT_TRUE(qmtest::XTest("windowfocus --sync " + std::to_string(xid)));
    }
    Step& s = mSteps[mNext];
    if (s.ready && !s.ready()) return;
    mNext++;
    s.act();
  }
  std::vector<Step> mSteps;
  size_t mNext = 0;
  size_t mWaitingFor = (size_t)-1;
  std::chrono::steady_clock::time_point mSince;
  bool mGaveUp = false;
  platform::RunLoop::TimerId mTimer = 0;
};

// A click on the shown dialog's button with this label. (Without --sync: a pointer already
// there would keep xdotool waiting for a move.)
void ClickButton(const std::string& label)
{
  int x = 0, y = 0;
  ASSERT_TRUE(platform::testing::DialogButtonOnScreen(label, &x, &y)) << label;
  EXPECT_TRUE(qmtest::XTest("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
}

Script::Step Keys(const std::string& keys)
{
  return {nullptr, [keys] { EXPECT_TRUE(qmtest::XTest("key --delay 40 " + keys)); }};
}
Script::Step Type(const std::string& text)
{
  return {nullptr, [text] { EXPECT_TRUE(qmtest::XTest("type --delay 40 '" + text + "'")); }};
}
Script::Step Click(const std::string& label)
{
  return {[label] {
            int x, y;
            return platform::testing::DialogButtonOnScreen(label, &x, &y);
          },
          [label] { ClickButton(label); }};
}

TEST(SashDialogsX11, MessageBoxAnswersTheButtonPressed)
{
  REQUIRE_DIALOG_DISPLAY();
  struct Case
  {
    int type;
    std::vector<Script::Step> input;
    int want;
  };
  const Case cases[] = {
    {MB_YESNO | MB_DEFBUTTON2, {Keys("Return")}, IDNO},
    {MB_YESNOCANCEL, {Keys("Return")}, IDYES},
    {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {Keys("Return")}, IDIGNORE},
    {MB_YESNOCANCEL, {Click("No")}, IDNO},
    {MB_YESNOCANCEL, {Click("Cancel")}, IDCANCEL},
    {MB_RETRYCANCEL, {Click("Retry")}, IDRETRY},
    {MB_YESNOCANCEL, {Keys("Escape")}, IDCANCEL},
    {MB_OK, {Keys("Escape")}, IDOK},
    // Without a Cancel button Escape leaves the box open.
    {MB_YESNO, {Keys("Escape"), Click("Yes")}, IDYES},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    Script script(c.input);
    EXPECT_EQ(MessageBox(nullptr, "Save the changes to the program?", "Quavermill", c.type), c.want) << "case " << n;
    EXPECT_TRUE(script.Done());
    n++;
  }
}

// A click on a control of the child dialog, where the chooser shows it.
Script::Step ClickExtra(int id)
{
  auto where = [id](int* x, int* y) {
    platform::View* v = g_extra.dialog ? SASH_ViewOf(GetDlgItem(g_extra.dialog, id)) : nullptr;
    return v && platform::testing::ViewPointOnScreen(v, {8, 8}, x, y);
  };
  return {[where] {
            int x, y;
            return where(&x, &y);
          },
          [where] {
            int x = 0, y = 0;
            where(&x, &y);
            EXPECT_TRUE(qmtest::XTest("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
          }};
}

const char kFilters[] = "Programs (*.fxp)\0*.fxp\0Banks (*.fxb)\0*.fxb\0All files\0*.*\0";

TEST(SashDialogsX11, SaveChooserWithTheApplicationsChildDialog)
{
  REQUIRE_DIALOG_DISPLAY();
  const std::string dir = qmtest::MakeTempFolder("qm-save-x11-");
  ASSERT_FALSE(dir.empty());
  g_extra = {};
  BrowseFile_SetTemplate(kExtraId, ExtraProc, &g_extraRes);
  // The initial name's extension chooses the bank filter; the typed name gets it.
  Script script({Keys("ctrl+a"),
                 Type("song"),
                 ClickExtra(101),
                 ClickExtra(102),
                 {[] { return g_extra.dialog && IsDlgButtonChecked(g_extra.dialog, 101) == 1; },
                  [] { EXPECT_TRUE(qmtest::XTest("key ctrl+a type --delay 40 bank")); }},
                 {[] {
                    char t[16] = "";
                    GetDlgItemText(g_extra.dialog, 102, t, sizeof t);
                    return strcmp(t, "bank") == 0;
                  },
                  [] { ClickButton("Save"); }}});
  char out[512] = "";
  EXPECT_TRUE(BrowseForSaveFile("Save bank", dir.c_str(), "x.fxb", kFilters, out, sizeof out));
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(std::string(out), dir + "/song.fxb");
  EXPECT_EQ(g_extra.destroys, 1);
  EXPECT_EQ(g_extra.checked, 1);
  EXPECT_EQ(g_extra.name, "bank");
  qmtest::RemoveFolders({dir});
}

}  // namespace

namespace {

TEST(SashDialogsX11, OpenAndFolderChoosersTakeTypedNames)
{
  REQUIRE_DIALOG_DISPLAY();
  const std::string dir = qmtest::MakeTempFolder("qm-open-x11-");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/one.fxp") << "x";
  std::ofstream(dir + "/two.fxp") << "x";
  ASSERT_EQ(mkdir((dir + "/presets").c_str(), 0755), 0);
  {
    Script script({Keys("ctrl+l"), Type("one.fxp"), Keys("Return")});
    char* block = BrowseForFiles("Open program", dir.c_str(), "", false, kFilters);
    EXPECT_TRUE(script.Done());
    ASSERT_NE(block, nullptr);
    const std::string want = dir + "/one.fxp";
    EXPECT_EQ(std::string(block, want.size() + 2), want + std::string(2, '\0'));
    free(block);
  }
  {
    Script script({Keys("Escape")});
    EXPECT_EQ(BrowseForFiles("Open program", dir.c_str(), "", true, kFilters), nullptr);
    EXPECT_TRUE(script.Done());
  }
  {
    Script script({Keys("ctrl+l"), Type("presets"), Click("Open")});
    char out[512] = "";
    EXPECT_TRUE(BrowseForDirectory("Program folder", dir.c_str(), out, sizeof out));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(std::string(out), dir + "/presets");
  }
  qmtest::RemoveFolders({dir});
}

TEST(SashDialogsX11, ColourAndFontChoosersAnswerOrCancel)
{
  REQUIRE_DIALOG_DISPLAY();
  int color = 0x336699;
  {
    Script script({Click("Select")});
    EXPECT_TRUE(SASH_ChooseColor(nullptr, &color, 0, nullptr));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(color, 0x336699);
  }
  {
    Script script({Keys("Escape")});
    EXPECT_FALSE(SASH_ChooseColor(nullptr, &color, 0, nullptr));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(color, 0x336699);
  }
  // The font shown is handed back as the desktop names it: a light weight comes back as
  // the regular one, the size (from a negative height) stays.
  LOGFONT lf = {};
  lf.lfHeight = -12;
  lf.lfWeight = 300;
  strcpy(lf.lfFaceName, "DejaVu Sans");
  {
    Script script({Click("Select")});
    EXPECT_TRUE(SASH_ChooseFont(nullptr, &lf));
    EXPECT_TRUE(script.Done());
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfItalic, 0);
  }
  {
    Script script({Keys("Escape")});
    EXPECT_FALSE(SASH_ChooseFont(nullptr, &lf));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(lf.lfWeight, 400);
  }
}

}  // namespace
