// Message boxes and the common dialogs under the X server, answered by real input through
// XTEST: keys and clicks on an alert's buttons give the button ids; the file choosers
// return what was typed and chosen, with the application's child dialog shown under the
// save chooser and used by real clicks and typing; the colour and font choosers hand back
// their choice or nothing when cancelled; a quit ends a chooser or a message box and the
// dialog box under it, and Ctrl+Q typed in one is its owner's Quit; a message box is centred
// on its owner at scale 2 too. Skipped without a display.
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-menu.h"
#include "KIT/sash/sash-msgbox.h"
#include "chooser_extra.h"
#include "common/temp_folders.h"
#include "common/x11_window.h"
#include "input_script.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Testing.h"
#include "platform/Window.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace sashtest;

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

TEST(SashDialogsX11, MessageBoxWithLabelsShowsThemAndAnswersTheirButtons)
{
  REQUIRE_DIALOG_DISPLAY();
  const std::vector<SASH_MessageBoxLabel> quit = {{IDYES, "&Save"}, {IDNO, "&Don't Save"}, {IDCANCEL, "Cancel"}};
  struct Case
  {
    int type;
    std::vector<SASH_MessageBoxLabel> labels;
    std::vector<Script::Step> input;
    int want;
  };
  const Case cases[] = {
    {MB_YESNOCANCEL, quit, {Click("Don't Save")}, IDNO},
    {MB_YESNOCANCEL, quit, {Click("Save")}, IDYES},
    {MB_YESNOCANCEL, quit, {Click("Cancel")}, IDCANCEL},
    {MB_YESNOCANCEL, quit, {Keys("Return")}, IDYES},
    {MB_YESNOCANCEL, quit, {Keys("Escape")}, IDCANCEL},
    {MB_YESNOCANCEL, quit, {Keys("alt+d")}, IDNO},
    {MB_YESNOCANCEL, quit, {Keys("alt+s")}, IDYES},
    // "&&" shows an ampersand; a button without a label keeps its stock title.
    {MB_OKCANCEL, {{IDOK, "Rock && &Roll"}}, {Click("Rock & Roll")}, IDOK},
    {MB_OKCANCEL, {{IDOK, "Rock && &Roll"}}, {Click("Cancel")}, IDCANCEL},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    Script script(c.input);
    EXPECT_EQ(SASH_MessageBoxWithLabels(nullptr, "Save changes to the bank before quitting?", "Quit", c.type,
                                        c.labels.data(), (int)c.labels.size()),
              c.want)
      << "case " << n;
    EXPECT_TRUE(script.Done());
    n++;
  }
}

// A click on a control of the child dialog, where the chooser shows it.
Script::Step ClickExtra(int id)
{
  return ClickAt([id](int* x, int* y) {
    platform::View* v = g_extra.dialog ? SASH_ViewOf(GetDlgItem(g_extra.dialog, id)) : nullptr;
    return v && platform::testing::ViewPointOnScreen(v, {8, 8}, x, y);
  });
}

const char kChooserFilters[] = "Programs (*.fxp)\0*.fxp\0Banks (*.fxb)\0*.fxb\0All files\0*.*\0";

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
                  [] { Click("Save").act(); }}});
  char out[512] = "";
  EXPECT_TRUE(BrowseForSaveFile("Save bank", dir.c_str(), "x.fxb", kChooserFilters, out, sizeof out));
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
    Script script({OpenLocationEntry(dir), TypeInLocationEntry("one.fxp"), WhenEntryHolds("one.fxp", Keys("Return"))});
    char* block = BrowseForFiles("Open program", dir.c_str(), "", false, kChooserFilters);
    EXPECT_TRUE(script.Done());
    ASSERT_NE(block, nullptr);
    const std::string want = dir + "/one.fxp";
    EXPECT_EQ(std::string(block, want.size() + 2), want + std::string(2, '\0'));
    free(block);
  }
  {
    Script script({Keys("Escape")});
    EXPECT_EQ(BrowseForFiles("Open program", dir.c_str(), "", true, kChooserFilters), nullptr);
    EXPECT_TRUE(script.Done());
  }
  {
    Script script({OpenLocationEntry(dir), TypeInLocationEntry("presets"), WhenEntryHolds("presets", Click("Open"))});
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

namespace {

// The drop-down list of the application's child dialog, shown inside the chooser, opens its
// menu right under itself, and a real click there chooses.
TEST(SashDialogsX11, DropDownInTheChildDialogOpensUnderIt)
{
  REQUIRE_DIALOG_DISPLAY();
  const std::string dir = qmtest::MakeTempFolder("qm-list-x11-");
  ASSERT_FALSE(dir.empty());
  g_extra = {};
  BrowseFile_SetTemplate(kExtraId, ExtraProc, &g_extraRes);
  int listX = -1, listY = -1, menuX = -2, menuY = -2;
  auto popUp = [] { return platform::testing::PopUpShown(); };
  Script script(
    {ClickExtra(103),
     {[popUp] { return popUp() != nullptr; },
      [&] {
        platform::View* list = SASH_ViewOf(GetDlgItem(g_extra.dialog, 103));
        int w = 0, h = 0;
        EXPECT_TRUE(platform::testing::ViewPointOnScreen(list, {0, list->Frame().h}, &listX, &listY));
        EXPECT_TRUE(platform::testing::MenuOnScreen(popUp(), &menuX, &menuY, &w, &h));
      }},
     ClickAt([popUp](int* x, int* y) { return popUp() && platform::testing::MenuItemOnScreen(popUp(), 2, x, y); }),
     {[] { return SASH_CB_GetCurSel(g_extra.dialog, 103) == 2; }, [] { Keys("Escape").act(); }}});
  EXPECT_EQ(BrowseForFiles("Open program", dir.c_str(), "", false, kChooserFilters), nullptr);
  EXPECT_TRUE(script.Done());
  EXPECT_NEAR(menuX, listX, 2);
  EXPECT_NEAR(menuY, listY, 2);
  EXPECT_EQ(g_extra.listChanges, 1);
  EXPECT_EQ(g_extra.listChoice, 2);
  qmtest::RemoveFolders({dir});
}

// A dialog box with a name field, a Browse button that opens a chooser and an OK button.
struct BrowseLog
{
  HWND dialog = nullptr;
  int kind = 0;  // 0 save, 1 open, 2 folder, 3 a message box
  bool withChildDialog = false;
  std::string dir;
  int returned = 0;
  int answer = 0;  // the message box's
  std::string text;
};
BrowseLog g_browse;

const SASH_DialogTemplateEntry kBrowse[] = {
  {"__SASH_EDIT", 0, nullptr, 301, 10, 10, 220, 20, 0},
  {"__SASH_BUTTON", 0, "Browse...", 302, 240, 10, 70, 20, 0},
  {"__SASH_BUTTON", 1, "OK", IDOK, 240, 60, 70, 24, 0},
};

void BuildBrowse(HWND dlg, int)
{
  SASH_MakeSetCurParms(1, 1, 0, 0, dlg, false, false);
  SASH_GenerateDialogFromList(kBrowse, 3);
  SASH_MakeSetCurParms(1, 1, 0, 0, nullptr, false, false);
}
SASH_DialogResourceIndex g_browseRes = {(const char*)(uintptr_t)710, "Program", 4, BuildBrowse, 320, 100, nullptr};

void Browse(HWND h)
{
  char out[512] = "";
  bool answered = false;
  if (g_browse.withChildDialog) BrowseFile_SetTemplate(kExtraId, ExtraProc, &g_extraRes);
  if (g_browse.kind == 0)
    answered = BrowseForSaveFile("Save program", g_browse.dir.c_str(), "x.fxp", kChooserFilters, out, sizeof out);
  else if (g_browse.kind == 2)
    answered = BrowseForDirectory("Program folder", g_browse.dir.c_str(), out, sizeof out);
  else if (g_browse.kind == 3)
    g_browse.answer = MessageBox(h, "Replace the program?", "Quavermill", MB_OKCANCEL);
  else if (char* block = BrowseForFiles("Open program", g_browse.dir.c_str(), "", false, kChooserFilters))
  {
    snprintf(out, sizeof out, "%s", block);
    free(block);
    answered = true;
  }
  if (answered) SetDlgItemText(h, 301, out);
  g_browse.returned++;
}

LRESULT BrowseProc(HWND h, UINT msg, WPARAM w, LPARAM)
{
  if (msg == WM_INITDIALOG) g_browse.dialog = h;
  if (msg == WM_COMMAND && w == 302) Browse(h);
  if (msg == WM_COMMAND && w == IDOK)
  {
    char text[512] = "";
    GetDlgItemText(h, 301, text, sizeof text);
    g_browse.text = text;
    EndDialog(h, 7);
  }
  return 0;
}

unsigned long BrowseDialogXid()
{
  platform::View* v = SASH_ViewOf(g_browse.dialog);
  platform::Window* w = v ? v->GetWindow() : nullptr;
  return w && w->PresentCount() > 0 ? w->NativeId() : 0;
}

Script::Step ClickBrowseDialog(int id)
{
  return ClickAt([id](int* x, int* y) {
    platform::View* v = g_browse.dialog ? SASH_ViewOf(GetDlgItem(g_browse.dialog, id)) : nullptr;
    return BrowseDialogXid() && v && platform::testing::ViewPointOnScreen(v, {10, 10}, x, y);
  });
}

// A chooser opened from a modal dialog box is modal over that dialog, hands its answer to
// the dialog's procedure, and the dialog goes on taking real input until it is ended.
TEST(SashDialogsX11, ChooserFromAModalDialog)
{
  REQUIRE_DIALOG_DISPLAY();
  const std::string dir = qmtest::MakeTempFolder("qm-modal-x11-");
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(mkdir((dir + "/presets").c_str(), 0755), 0);
  std::ofstream(dir + "/one.fxp") << "x";
  struct Case
  {
    const char* what;
    int kind;
    bool withChildDialog;
    std::vector<Script::Step> input;
    std::string want;
  };
  const Case cases[] = {
    {"save, with the child dialog",
     0,
     true,
     {Keys("ctrl+a"),
      Type("song"),
      ClickExtra(101),
      {[] { return IsDlgButtonChecked(g_extra.dialog, 101) == 1; }, [] { Click("Save").act(); }}},
     dir + "/song.fxp"},
    {"open, cancelled", 1, false, {Keys("Escape")}, ""},
    {"folder",
     2,
     false,
     {OpenLocationEntry(dir), TypeInLocationEntry("presets"), WhenEntryHolds("presets", Click("Open"))},
     dir + "/presets"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    g_browse = {};
    g_browse.kind = c.kind;
    g_browse.withChildDialog = c.withChildDialog;
    g_browse.dir = dir;
    g_extra = {};
    unsigned long parent = 0, dialog = 0;
    // The dialog is clicked without being given the keyboard focus first.
    std::vector<Script::Step> steps = {
      ClickBrowseDialog(302),
      {[] { return platform::testing::DialogOnScreen() != 0; },
       [&] {
         parent = platform::testing::DialogParentOnScreen();
         dialog = BrowseDialogXid();
         EXPECT_TRUE(qmtest::XTest("windowfocus --sync " + std::to_string(platform::testing::DialogOnScreen())));
       }},
    };
    steps.insert(steps.end(), c.input.begin(), c.input.end());
    steps.push_back({[] { return g_browse.returned == 1; },
                     [] { EXPECT_TRUE(qmtest::XTest("windowfocus --sync " + std::to_string(BrowseDialogXid()))); }});
    steps.push_back(ClickBrowseDialog(IDOK));
    Script script(steps, false);
    EXPECT_EQ(SASH_DialogBox(&g_browseRes, g_browseRes.resid, nullptr, BrowseProc, 0), 7);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(g_browse.returned, 1);
    EXPECT_EQ(g_browse.text, c.want);
    EXPECT_EQ(parent, dialog);
    EXPECT_NE(dialog, 0u);
    if (c.withChildDialog)
    {
      EXPECT_EQ(g_extra.destroys, 1);
      EXPECT_EQ(g_extra.checked, 1);
    }
  }
  qmtest::RemoveFolders({dir});
}

// A quit while a desktop dialog runs over a modal dialog box ends both, innermost first, as
// cancels would: the dialog box returns without its OK, and what the quit does next runs
// once, after both loops have returned.
TEST(SashDialogsX11, AQuitEndsTheDialogsInsideOut)
{
  REQUIRE_DIALOG_DISPLAY();
  const std::string dir = qmtest::MakeTempFolder("qm-quit-x11-");
  ASSERT_FALSE(dir.empty());
  const char* const kinds[] = {"save chooser", "open chooser", "folder chooser", "message box"};
  for (int kind = 0; kind < 4; kind++)
  {
    SCOPED_TRACE(kinds[kind]);
    g_browse = {};
    g_browse.kind = kind;
    g_browse.dir = dir;
    int thens = 0;
    bool afterBoth = false;
    Script script({ClickBrowseDialog(302),
                   {[] { return platform::testing::DialogOnScreen() != 0; },
                    [&] {
                      platform::Application::EndModalRuns([&] {
                        thens++;
                        afterBoth = g_browse.returned == 1 && !platform::testing::DialogOnScreen() &&
                                    !platform::Application::ModalWindow();
                      });
                    }}},
                  false);
    EXPECT_NE(SASH_DialogBox(&g_browseRes, g_browseRes.resid, nullptr, BrowseProc, 0), 7);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(g_browse.returned, 1);
    EXPECT_EQ(g_browse.text, "");
    EXPECT_EQ(g_browse.answer, kind == 3 ? IDCANCEL : 0);
    ASSERT_TRUE(qmtest::WaitFor([&] { return thens > 0; }));
    EXPECT_EQ(thens, 1);
    EXPECT_TRUE(afterBoth);
  }
  qmtest::RemoveFolders({dir});
}

const SASH_MenuTemplateEntry kQuitBar[] = {
  {SASH_MENU_SUBMENU_MARK "&File", 0, 0},
  {"&Quit\tCtrl+Q", 40007, 0},
  {SASH_MENU_END_MARK, 0, 0},
};

// Ctrl+Q typed in a message box or a chooser is the key equivalent of the window it is
// modal over: the window hears its Quit, and the quit ends the dialog.
TEST(SashDialogsX11, CtrlQInADialogIsItsOwnersQuit)
{
  REQUIRE_DIALOG_DISPLAY();
  const std::string dir = qmtest::MakeTempFolder("qm-ctrlq-x11-");
  ASSERT_FALSE(dir.empty());
  Recorder rec;
  int quits = 0;
  rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != WM_COMMAND || w != 40007) return DefWindowProc(h, msg, w, l);
    quits++;
    platform::Application::EndModalRuns(nullptr);
    return 0;
  };
  auto view = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 0);
  SetWindowPos(H(view), nullptr, 100, 300, 320, 160, 0);
  HWND win = SASH_CreateModelessFrameForWindow(H(view), nullptr, 0);
  HMENU bar = CreatePopupMenu();
  SASH_GenerateMenuFromList(bar, kQuitBar, (int)(sizeof kQuitBar / sizeof kQuitBar[0]));
  ASSERT_TRUE(SetMenu(win, bar));
  ShowWindow(H(view), SW_SHOW);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0; }));
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + std::to_string(w->NativeId())));
  {
    Script script({Keys("ctrl+q")});
    EXPECT_EQ(MessageBox(H(view), "Replace the program?", "Quavermill", MB_OKCANCEL), IDCANCEL);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(quits, 1);
  }
  {
    Script script({Keys("ctrl+q")});
    EXPECT_EQ(BrowseForFiles("Open program", dir.c_str(), "", false, kChooserFilters), nullptr);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(quits, 2);
  }
  DestroyWindow(win);
  DestroyMenu(bar);
  qmtest::RemoveFolders({dir});
}

// Where a window lies on the X screen, in the server's pixels.
struct ScreenRect
{
  int x = 0, y = 0, w = 0, h = 0;
};
ScreenRect OnScreen(unsigned long xid)
{
  ScreenRect r;
  FILE* f = popen(("xdotool getwindowgeometry --shell " + std::to_string(xid)).c_str(), "r");
  if (!f) return r;
  char line[64];
  while (fgets(line, sizeof line, f))
    (void)(sscanf(line, "X=%d", &r.x) || sscanf(line, "Y=%d", &r.y) || sscanf(line, "WIDTH=%d", &r.w) ||
           sscanf(line, "HEIGHT=%d", &r.h));
  pclose(f);
  return r;
}

// On a screen of scale 2 (GDK_SCALE=2) a message box is centred on its owner (it opened at
// the screen's corner), also while another window of ours has the focus.
TEST(SashDialogsX11, MessageBoxCentredOnItsOwnerAtScaleTwo)
{
  QM_REQUIRE_SCALE_2_DISPLAY();
  Recorder rec;
  // A window of its own at a frame in points, shown.
  auto shown = [](int x, int y, int width, int height) {
    auto view = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, RecordingProc, 0);
    SetWindowPos(H(view), nullptr, x, y, width, height, 0);
    HWND win = SASH_CreateModelessFrameForWindow(H(view), nullptr, 0);
    ShowWindow(H(view), SW_SHOW);
    EXPECT_TRUE(qmtest::WaitFor([&] { return SASH_WindowOf(win)->PresentCount() > 0; }));
    return win;
  };
  HWND win = shown(300, 200, 400, 240);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_EQ(w->BackingScale(), 2.);
  HWND other = shown(20, 20, 160, 100);
  ASSERT_TRUE(qmtest::XTest("windowfocus --sync " + std::to_string(SASH_WindowOf(other)->NativeId())));
  ScreenRect owner, box;
  Script script({{nullptr,
                  [&] {
                    box = OnScreen(platform::testing::DialogOnScreen());
                    owner = OnScreen(w->NativeId());
                  }},
                 Keys("Return")});
  EXPECT_EQ(MessageBox(win, "Replace the program?", "Quavermill", MB_OK), IDOK);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(owner.w, 800);
  EXPECT_GT(box.w, 0);
  EXPECT_NEAR(2 * box.x + box.w, 2 * owner.x + owner.w, 2) << box.x << " " << owner.x;
  EXPECT_NEAR(2 * box.y + box.h, 2 * owner.y + owner.h, 2) << box.y << " " << owner.y;
  DestroyWindow(other);
  DestroyWindow(win);
}

}  // namespace
