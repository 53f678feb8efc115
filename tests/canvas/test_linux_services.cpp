// The desktop of the Linux platform class without a display: message boxes, file, folder and
// colour choosers answered through platform::testing, the strings they leave behind, opening
// and showing files without a desktop session, and file paths on the clipboard.
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "canvas_fixture.h"
#include "platform/Clipboard.h"
#include "platform/Display.h"
#include "platform/Event.h"
#include "platform/Files.h"
#include "platform/Shell.h"
#include "platform/Testing.h"
#include "platform/Window.h"

namespace qmtest {
namespace {

// Holds the mouse while pressed, so a test can see a message box release it.
class Grip : public IControl
{
public:
  using IControl::IControl;
  void Draw(ICanvas& g) override { g.FillRect(COLOR_GRAY, mRECT); }
};

// Each test gets its own plug-in and its own host window. Nothing is opened in the constructor, so
// a test can choose between Open and Closed, or use both, as the colour test does.
class LinuxServices : public ::testing::Test
{
protected:
  LinuxServices()
  {
    plug.SetMakeGraphicsFunc([this] { return new ICanvasLinux(plug, 100, 60, 60, 1.f); });
    // The square from 10 to 50 contains the point (20, 20) that the mouse test presses, so moving
    // it means moving that point too.
    plug.SetLayoutFunc([](ICanvas* g) { g->AttachControl(new Grip(IRECT(10, 10, 50, 50))); });
    window = platform::MakeRef<platform::Window>(platform::Rect{0, 0, 100, 60}, platform::Window::kTitled);
  }
  // Skipping here keeps the test body from running, but the fixture is still destroyed, so the
  // destructor has to cope with an editor that was not opened.
  void SetUp() override
  {
    if (platform::IsDisplayOpen()) GTEST_SKIP() << "a display is open in this process: dialogs would wait for a user";
  }
  // The editor closes before the window whose content view hosts it. The answers are set through
  // free functions rather than held by the fixture, so one left unused would otherwise reach the
  // next test.
  ~LinuxServices() override
  {
    plug.CloseWindow();
    window->Close();
    platform::testing::ClearAnswers();
  }
  // The cast holds because the factory given to the plug-in in the constructor makes nothing but
  // ICanvasLinux. Tests use the returned pointer without deleting it.
  ICanvasLinux* Open()
  {
    plug.OpenWindow(window->ContentView());
    return static_cast<ICanvasLinux*>(plug.GetUI());
  }
  // A closed graphics context of the same plug-in (no view).
  std::unique_ptr<ICanvasLinux> Closed() { return std::make_unique<ICanvasLinux>(plug, 100, 60, 60, 1.f); }

  QuietPlug plug;
  platform::Ref<platform::Window> window;
};

TEST_F(LinuxServices, MessageBoxesAnswerByTheirButtons)
{
  ICanvasLinux* g = Open();
  struct Case
  {
    // Kept as an int so that the table can also hold the bare value 2; it is cast to the enum at
    // the call.
    int type;
    int pressed;  // the answer of the button pressed; 0: dismissed with Escape
    EMsgBoxResult result;
  };
  // Escape gives the mildest answer each box has: OK where that is the sole button, cancel where
  // there is one, and no for kMB_YESNO, which has no cancel.
  const Case cases[] = {
    {kMB_OK, kOK, kOK},
    {kMB_OK, 0, kOK},
    {kMB_OKCANCEL, kOK, kOK},
    {kMB_OKCANCEL, 0, kCANCEL},
    {kMB_YESNOCANCEL, kYES, kYES},
    {kMB_YESNOCANCEL, kNO, kNO},
    {kMB_YESNOCANCEL, 0, kCANCEL},
    {kMB_YESNO, kYES, kYES},
    {kMB_YESNO, 0, kNO},
    {kMB_RETRYCANCEL, kRETRY, kRETRY},
    {kMB_RETRYCANCEL, 0, kCANCEL},
    {2, kOK, kCANCEL},  // the box's own button: cancel whatever is pressed
    {2, 0, kCANCEL},
  };
  for (const Case& c : cases)
  {
    // With 0 no answer is set, and the box then behaves as if dismissed with Escape.
    if (c.pressed) platform::testing::SetAlertAnswer(c.pressed);
    EXPECT_EQ(g->ShowMessageBox("text", "caption", (EMsgBoxType)c.type), c.result)
      << "type " << c.type << " pressed " << c.pressed;
    platform::testing::ClearAnswers();
  }
  // Null texts show empty lines.
  platform::testing::SetAlertAnswer(kYES);
  EXPECT_EQ(g->ShowMessageBox(nullptr, nullptr, kMB_YESNO), kYES);
}

TEST_F(LinuxServices, AMessageBoxReleasesTheMouse)
{
  ICanvasLinux* g = Open();
  platform::Event down;
  down.type = platform::Event::Type::MouseDown;
  // The event is sent to the window, so the point, given in the view's coordinates, is converted
  // first.
  down.location = g->GetView()->ConvertPointToView({20, 20}, nullptr);
  window->SendEvent(down);
  // An assertion, because without a capture here the check after the box would pass without
  // proving anything.
  ASSERT_TRUE(g->ControlIsCaptured());
  g->ShowMessageBox("Saved", "Quavermill", kMB_OK);
  EXPECT_FALSE(g->ControlIsCaptured()) << "the press's release went to the box, not the control";
}

TEST_F(LinuxServices, FileChoosersFillTheNameAndFolder)
{
  ICanvasLinux* g = Open();
  struct Case
  {
    EFileAction action;
    const char* ext;
    std::vector<std::string> answer;  // none: cancelled
    const char* file;
    const char* folder;  // what the caller's folder holds afterwards
  };
  // The folder is the path up to and including its last slash, so "/a.txt" gives "/". Saving
  // "bank" with "fxp fxb" appends ".fxp", while "prog.FXP" already matches in another case and
  // stays as typed. A null type list appends nothing.
  const Case cases[] = {
    {kFileOpen, "fxp fxb", {"/home/u/a.fxp"}, "/home/u/a.fxp", "/home/u/"},
    {kFileOpen, "", {"/a.txt"}, "/a.txt", "/"},
    {kFileSave, "fxp fxb", {"/home/u/bank.fxb"}, "/home/u/bank.fxb", "/home/u/"},
    {kFileSave, "fxp fxb", {"/home/u/bank"}, "/home/u/bank.fxp", "/home/u/"},  // the first type added
    {kFileSave, "fxp", {"/home/u/v1.2/prog.FXP"}, "/home/u/v1.2/prog.FXP", "/home/u/v1.2/"},
    {kFileSave, nullptr, {"/home/u/notes"}, "/home/u/notes", "/home/u/"},
    {kFileOpen, "fxp", {}, "", "/start/"},  // cancelled: the folder stays
    {kFileSave, "fxp", {}, "", "/start/"},
  };
  for (const Case& c : cases)
  {
    if (!c.answer.empty()) platform::testing::SetFileAnswer(c.answer);
    KIT_String file, folder;
    // Both strings start filled, so the cancelled cases show that the name is emptied while the
    // folder keeps "/start/".
    file.Set("default.fxp");
    folder.Set("/start/");
    g->PromptForFile(file, folder, c.action, c.ext);
    EXPECT_STREQ(file.Get(), c.file);
    EXPECT_STREQ(folder.Get(), c.folder);
    platform::testing::ClearAnswers();
  }
}

TEST_F(LinuxServices, AClosedEditorShowsNoFileChooser)
{
  platform::testing::SetFileAnswer({"/home/u/a.fxp"});
  KIT_String file, folder;
  file.Set("a.fxp");
  folder.Set("/home/u/");
  // An answer is waiting, yet the name comes back empty, just as after a cancel, and the folder is
  // left alone.
  Closed()->PromptForFile(file, folder, kFileOpen, "fxp");
  EXPECT_STREQ(file.Get(), "");
  EXPECT_STREQ(folder.Get(), "/home/u/");
  // The answer is still there for the next chooser: none was shown.
  std::vector<std::string> paths;
  EXPECT_TRUE(platform::TakeFileAnswer(&paths, nullptr));
}

TEST_F(LinuxServices, FolderChooserStartsOnTheDesktopAndEndsWithASlash)
{
  ICanvasLinux* g = Open();
  struct Case
  {
    const char* start;
    std::vector<std::string> answer;
    std::string result;
  };
  // A missing slash is added and an existing one is not doubled: "/data/banks" and "/data/banks/"
  // both end as "/data/banks/". Unlike the folder of PromptForFile, the directory is emptied on
  // cancel.
  const Case cases[] = {
    {"/data/", {"/data/banks"}, "/data/banks/"},
    {"", {"/data/banks/"}, "/data/banks/"},
    {"/data/", {}, ""},  // cancelled: emptied
    {"", {}, ""},
  };
  for (const Case& c : cases)
  {
    if (!c.answer.empty()) platform::testing::SetFileAnswer(c.answer);
    KIT_String dir;
    dir.Set(c.start);
    g->PromptForDirectory(dir);
    EXPECT_EQ(std::string(dir.Get()), c.result) << c.start;
    platform::testing::ClearAnswers();
  }
}

TEST_F(LinuxServices, ColourPromptKeepsTheColourWhenCancelledOrClosed)
{
  IColor start(128, 10, 20, 30);
  IColor c = start;
  // Set before the closed call, so its false result can't be put down to a missing answer.
  platform::testing::SetColorAnswer(0x336699);
  EXPECT_FALSE(Closed()->PromptForColor(c)) << "closed window";
  EXPECT_EQ(c, start);
  // Without this the leftover answer could be taken by the open editor below, and the cancelled
  // case would not be tested.
  platform::testing::ClearAnswers();

  ICanvasLinux* g = Open();
  EXPECT_FALSE(g->PromptForColor(c)) << "no answer: cancelled";
  EXPECT_EQ(c, start);
  platform::testing::SetColorAnswer(0x336699);
  EXPECT_TRUE(g->PromptForColor(c));
  // The answer carries no opacity: 0x336699 splits into 0x33, 0x66 and 0x99, and the 128 comes
  // from the starting colour.
  EXPECT_EQ(c, IColor(128, 0x33, 0x66, 0x99)) << "the chosen colour, its opacity kept";
}

TEST_F(LinuxServices, WithoutADesktopNothingOpensAndEmptyRequestsFail)
{
  ICanvasLinux* g = Open();
  // With a desktop session the calls below could really open programs, so the test stops here
  // instead.
  ASSERT_FALSE(platform::Shell::HasDesktopSession());
  const std::string dir = MakeTempFolder("services");
  const std::string file = dir + "/x.txt";
  // The file really exists, so the failures for it come from the missing desktop and not from a
  // bad path.
  ASSERT_TRUE(platform::SaveFile(file, "x", 1));
  EXPECT_FALSE(g->OpenURL("https://example.invalid/manual"));
  EXPECT_FALSE(g->OpenURL(file.c_str()));
  EXPECT_FALSE(g->OpenURL("")) << "nothing to open is no success";
  EXPECT_FALSE(g->OpenURL(nullptr));
  struct Case
  {
    std::string path;
    bool select;
  };
  // Existing and missing paths all give false here, so the result alone does not tell a caller
  // which of the two went wrong.
  for (const Case& c :
       {Case{file, true}, Case{file, false}, Case{dir, false}, Case{"", true}, Case{dir + "/gone", true}})
  {
    KIT_String p;
    p.Set(c.path.c_str());
    EXPECT_FALSE(g->RevealPathInExplorerOrFinder(p, c.select)) << c.path;
  }
  RemoveFolders({dir});
}

TEST_F(LinuxServices, FilePathsGoToTheClipboardAsFiles)
{
  ICanvasLinux* g = Open();
  // The space in the name must come back unchanged, with no escaping left in the path that is read
  // from the clipboard.
  EXPECT_TRUE(g->SetFilePathInClipboard("/home/u/bank one.fxb"));
  EXPECT_EQ(platform::clipboard::FilePaths(), std::vector<std::string>{"/home/u/bank one.fxb"});
  // Relative and null paths are refused, so a caller has to pass an absolute path.
  EXPECT_FALSE(g->SetFilePathInClipboard("relative.fxb"));
  EXPECT_FALSE(g->SetFilePathInClipboard(nullptr));
  KIT_String text;
  EXPECT_TRUE(g->SetTextInClipboard("120.5"));
  EXPECT_TRUE(g->GetTextFromClipboard(text));
  EXPECT_STREQ(text.Get(), "120.5");
}

}  // namespace
}  // namespace qmtest
