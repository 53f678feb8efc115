// Message boxes and common dialogs without a display: button placement, the answers a
// test sets, filter lists and extensions, the save chooser's appended extension, the
// blocks of chosen files, and the colour and font conversions.
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-msgbox.h"
#include "chooser_extra.h"
#include "common/temp_folders.h"
#include "platform/Dialogs.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace sashtest;
using platform::testing::SetAlertAnswer;
using platform::testing::SetFileAnswer;

// SASH_MessageBoxSlots sorts a box's buttons into default, alternate and other, with 0 for a slot
// that has no button. Making a later button the default rotates the slots rather than swapping
// two: plain Yes/No/Cancel gives Yes, Cancel, No, and with MB_DEFBUTTON3 it gives Cancel, No, Yes.
TEST(SashMessageBox, ButtonPlacesByType)
{
  struct Case
  {
    int type;
    int def, alt, other;
  };
  const Case cases[] = {
    {MB_OK, IDOK, 0, 0},
    {MB_OKCANCEL, IDOK, IDCANCEL, 0},
    {MB_YESNOCANCEL, IDYES, IDCANCEL, IDNO},
    {MB_YESNO | MB_DEFBUTTON2, IDNO, IDYES, 0},
    {MB_YESNO | MB_DEFBUTTON3, IDYES, IDNO, 0},  // no third button: nothing changes
    {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, IDNO, IDYES},
    {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_DEFBUTTON3, IDCANCEL, IDNO, IDYES},
    {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY, IDABORT, IDIGNORE},
    {MB_RETRYCANCEL, IDRETRY, IDCANCEL, 0},
    {9, IDOK, 0, 0},
    {MB_OK | MB_DEFBUTTON2, IDOK, 0, 0},  // a one-button box keeps its only button
  };
  for (const Case& c : cases)
  {
    // Zero is a valid result for an empty slot, so the slots start at -1 to expose one that was
    // never written.
    int slots[3] = {-1, -1, -1};
    SASH_MessageBoxSlots(c.type, slots);
    EXPECT_EQ(slots[0], c.def) << "type " << c.type;
    EXPECT_EQ(slots[1], c.alt) << "type " << c.type;
    EXPECT_EQ(slots[2], c.other) << "type " << c.type;
  }
}

TEST(SashMessageBox, AnswersWithoutADisplay)
{
  struct Case
  {
    int type;
    int answer;  // 0: none set
    int want;
  };
  const Case cases[] = {
    {MB_YESNO | MB_DEFBUTTON2, IDNO, IDNO},
    {MB_YESNOCANCEL, IDYES, IDYES},
    {MB_YESNOCANCEL, IDCANCEL, IDCANCEL},
    {MB_YESNOCANCEL, 0, IDCANCEL},  // nobody answers: the cancel answer
    {MB_YESNO, 0, IDYES},  // no cancel button: the default one
    {MB_YESNO, IDOK, IDYES},  // not one of its buttons
    {MB_OK, 0, IDOK},
  };
  for (const Case& c : cases)
  {
    // A row with answer 0 skips the call, so the box has to fall back on its own reply.
    if (c.answer) SetAlertAnswer(c.answer);
    EXPECT_EQ(MessageBox(nullptr, "Text", "Caption", c.type), c.want) << c.type << " " << c.answer;
  }
  // A leftover IDOK would be a valid answer to the OK/Cancel box below and would hide the fallback
  // to IDCANCEL. That box also has neither text nor caption.
  platform::testing::ClearAnswers();
  EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, MB_OKCANCEL), IDCANCEL);
}

// Pairs of label and pattern, each ended by a zero; the literal's own terminator adds the empty
// string that closes the list. Filter indices count pairs from 0: programs, banks, all files.
const char kFilters[] = "Programs (*.fxp)\0*.fxp\0Banks (*.fxb;*.bank)\0*.fxb;*.bank\0All files\0*.*\0";

TEST(SashFileChooser, ExtensionsFromFilterLists)
{
  using V = std::vector<std::string>;
  // Extensions come out in list order without their dots, and "*.*" adds none.
  EXPECT_EQ(SASH_ExtensionsFromList(kFilters, nullptr), (V{"fxp", "fxb", "bank"}));
  // The preferred extension moves to the front, matched without regard to case but returned in the
  // list's spelling.
  EXPECT_EQ(SASH_ExtensionsFromList(kFilters, "FXB"), (V{"fxb", "fxp", "bank"}));
  // A mere prefix of an extension is no match, so the order stays.
  EXPECT_EQ(SASH_ExtensionsFromList(kFilters, "fx"), (V{"fxp", "fxb", "bank"}));
  // Only the part before the semicolon counts here; the others keep their relative order behind
  // "bank".
  EXPECT_EQ(SASH_ExtensionsFromList(kFilters, "bank;x"), (V{"bank", "fxp", "fxb"}));
  EXPECT_EQ(SASH_ExtensionsFromList("", nullptr), V{});
  EXPECT_EQ(SASH_ExtensionsFromList(nullptr, nullptr), V{});
}

TEST(SashFileChooser, SavedNamesGetTheChosenFiltersExtension)
{
  const std::string dir = qmtest::MakeTempFolder("qm-save-");
  ASSERT_FALSE(dir.empty());
  struct Case
  {
    std::string chosen;
    int filter;
    const char* initial;
    std::string want;
  };
  // The chosen filter outranks the initial name: filter 1 gives "fxb", the first of its two
  // patterns, despite "x.fxp". With filter -1 the initial name's extension decides, and since
  // ".txt" is not in the list, ".fxb" is added after it.
  const Case cases[] = {
    {dir + "/song", 0, "x.fxp", dir + "/song.fxp"},
    {dir + "/song", 1, "x.fxp", dir + "/song.fxb"},
    {dir + "/song.FXB", 0, "x.fxp", dir + "/song.FXB"},  // a known extension stays
    {dir + "/song.txt", -1, "x.fxb", dir + "/song.txt.fxb"},
  };
  for (const Case& c : cases)
  {
    SetFileAnswer({c.chosen}, c.filter);
    char out[512] = "untouched";
    EXPECT_TRUE(BrowseForSaveFile("Save", dir.c_str(), c.initial, kFilters, out, sizeof out)) << c.chosen;
    EXPECT_EQ(std::string(out), c.want);
  }
  // One wav pattern: the extension goes on without a choice.
  SetFileAnswer({dir + "/take"});
  char out[512];
  EXPECT_TRUE(BrowseForSaveFile("Save", "", "", "Wave\0*.wav\0", out, sizeof out));
  EXPECT_EQ(std::string(out), dir + "/take.wav");
  // Cut to the buffer, always terminated.
  SetFileAnswer({dir + "/take"});
  char small[6];
  EXPECT_TRUE(BrowseForSaveFile("Save", "", "", "Wave\0*.wav\0", small, sizeof small));
  EXPECT_EQ(strlen(small), 5u);
  // Cancelled: false, the buffer left alone.
  SetFileAnswer({});
  strcpy(out, "kept");
  EXPECT_FALSE(BrowseForSaveFile("Save", "", "", kFilters, out, sizeof out));
  EXPECT_STREQ(out, "kept");
  // A file that exists is not replaced without asking, also when its name only exists once
  // the extension is added.
  std::ofstream(dir + "/old.fxp") << "x";
  // With filter 0 both names end up as old.fxp. The chooser only returns a name, so the file is
  // still there for the second round.
  for (const std::string& chosen : {dir + "/old", dir + "/old.fxp"})
  {
    SetFileAnswer({chosen}, 0);
    SetAlertAnswer(platform::kKeepAnswer);
    strcpy(out, "kept");
    EXPECT_FALSE(BrowseForSaveFile("Save", "", "", kFilters, out, sizeof out)) << chosen;
    EXPECT_STREQ(out, "kept");
    // An answer serves one chooser, so the same file has to be set again before the second
    // attempt.
    SetFileAnswer({chosen}, 0);
    SetAlertAnswer(platform::kReplaceAnswer);
    EXPECT_TRUE(BrowseForSaveFile("Save", "", "", kFilters, out, sizeof out)) << chosen;
    EXPECT_EQ(std::string(out), dir + "/old.fxp");
  }
  platform::testing::ClearAnswers();
  qmtest::RemoveFolders({dir});
}

TEST(SashFileChooser, OpenedFilesAndFolders)
{
  SetFileAnswer({"/a/one.fxp", "/b/two.fxp"});
  char* block = BrowseForFiles("Open", "", "", true, kFilters);
  ASSERT_NE(block, nullptr);
  // Multiple selection starts with an empty string, then each path with its zero, then a closing
  // zero: 1 + 11 + 11 + 1 = 24 bytes. The explicit length is needed because the block begins with
  // a zero.
  EXPECT_EQ(std::string(block, 24), std::string("\0/a/one.fxp\0/b/two.fxp\0\0", 24));
  // The caller owns the block and releases it with free.
  free(block);
  SetFileAnswer({"/a/one.fxp", "/b/two.fxp"});
  block = BrowseForFiles("Open", "", "", false, kFilters);
  ASSERT_NE(block, nullptr);
  // Single selection has no leading empty string and keeps just the first path: 10 characters and
  // two zeros.
  EXPECT_EQ(std::string(block, 12), std::string("/a/one.fxp\0\0", 12));
  free(block);
  SetFileAnswer({});
  EXPECT_EQ(BrowseForFiles("Open", "", "", true, kFilters), nullptr);
  SetFileAnswer({"/home/user/presets"});
  // Eight bytes leave room for seven characters and the terminator, so the folder is cut to
  // "/home/u".
  char out[8];
  EXPECT_TRUE(BrowseForDirectory("Folder", "/home", out, sizeof out));
  EXPECT_STREQ(out, "/home/u");
  EXPECT_FALSE(BrowseForDirectory("Folder", "/home", out, sizeof out));  // nobody answers
}

TEST(SashFileChooser, TemplateDialogLivesWhileOneChooserRuns)
{
  // Each chooser kind, answered or cancelled: the template's dialog is made before it and
  // destroyed after it, and the next chooser shows none.
  using Run = std::function<bool()>;
  const Run runs[] = {
    [] {
      char out[256];
      return BrowseForSaveFile("Save", "", "", kFilters, out, sizeof out) != FALSE;
    },
    [] {
      char* block = BrowseForFiles("Open", "", "", false, kFilters);
      free(block);
      return block != nullptr;
    },
    [] {
      char out[256];
      return BrowseForDirectory("Folder", "", out, sizeof out) != FALSE;
    },
  };
  for (const Run& run : runs)
    for (bool answered : {true, false})
    {
      // The counters are shared globals, so each round clears them before setting the template.
      g_extra = {};
      BrowseFile_SetTemplate(kExtraId, ExtraProc, &g_extraRes);
      SetFileAnswer(answered ? std::vector<std::string>{"/tmp/x.fxp"} : std::vector<std::string>{});
      EXPECT_EQ(run(), answered);
      EXPECT_EQ(g_extra.inits, 1);
      EXPECT_EQ(g_extra.destroys, 1);
      EXPECT_EQ(g_extra.checked, 0);
      EXPECT_EQ(g_extra.name, "copy");
      // No new template is set and the counters are kept, so inits would reach 2 if the first
      // chooser had left its template behind.
      SetFileAnswer({});
      run();
      EXPECT_EQ(g_extra.inits, 1) << "a template serves one chooser";
    }
  // A template whose dialog is not among the resources shows nothing.
  g_extra = {};
  // The resource id is an integer carried in a pointer, not the address of a string.
  BrowseFile_SetTemplate((const char*)(uintptr_t)701, ExtraProc, &g_extraRes);
  SetFileAnswer({});
  char out[64];
  EXPECT_FALSE(BrowseForDirectory("Folder", "", out, sizeof out));
  EXPECT_EQ(g_extra.inits, 0);
  platform::testing::ClearAnswers();
}

TEST(SashChoosers, ColourAndFont)
{
  int color = 0x102030;
  platform::testing::SetColorAnswer(0xFF8000);
  EXPECT_TRUE(SASH_ChooseColor(nullptr, &color, 0, nullptr));
  EXPECT_EQ(color, 0xFF8000);
  // A colour of -1 stands for a cancelled chooser, which must leave the caller's colour as it was.
  platform::testing::SetColorAnswer(-1);
  EXPECT_FALSE(SASH_ChooseColor(nullptr, &color, 0, nullptr));
  EXPECT_EQ(color, 0xFF8000);
  EXPECT_FALSE(SASH_ChooseColor(nullptr, nullptr, 0, nullptr));

  LOGFONT lf = {};
  lf.lfHeight = -12;
  lf.lfWidth = 5;
  lf.lfWeight = 400;
  strcpy(lf.lfFaceName, "DejaVu Sans");
  // The answer is a font description: family, styles, then size. Bold becomes weight 700, the size
  // replaces the old height of -12 as a positive 14, and the old width of 5 is reset to 0.
  platform::testing::SetFontAnswer("DejaVu Serif Bold Italic 14");
  EXPECT_TRUE(SASH_ChooseFont(nullptr, &lf));
  EXPECT_STREQ(lf.lfFaceName, "DejaVu Serif");
  EXPECT_EQ(lf.lfHeight, 14);
  EXPECT_EQ(lf.lfWidth, 0);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  // The same font again: nothing changed.
  platform::testing::SetFontAnswer("DejaVu Serif Bold Italic 14");
  // FALSE therefore covers an unchanged font as well as a cancelled chooser, which the empty
  // answer below stands for.
  EXPECT_FALSE(SASH_ChooseFont(nullptr, &lf));
  platform::testing::SetFontAnswer("");
  EXPECT_FALSE(SASH_ChooseFont(nullptr, &lf));
  EXPECT_FALSE(SASH_ChooseFont(nullptr, nullptr));
}

}  // namespace
