// Settings files read only in part: before a save replaces one, its bytes as read are kept
// beside it, and what was dropped is told once, naming the file and the copy. Text rules
// that drop nothing (a byte-order mark, CRLF line ends) are no damage and keep no copy.
//
// Sections: the fixture · what a damaged file keeps and tells · earlier copies · copies that
// cannot be made.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "KIT/sash/sash-ini.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/temp_folders.h"

namespace {

using qmtest::ReadAll;
using qmtest::WriteAll;

bool Exists(const std::string& path)
{
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class IniDamageTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FALSE(mDir.Path().empty());
    mHandler = SASH_Ini_AddNoticeHandler([this](const std::string& text) { mTold.push_back(text); });
  }
  void TearDown() override { SASH_Ini_RemoveNoticeHandler(mHandler); }

  std::string Get(const char* section, const char* key)
  {
    char buf[256];
    GetPrivateProfileString(section, key, "<missing>", buf, sizeof(buf), mFile.c_str());
    return buf;
  }
  // A read of the file, with what it said on the terminal.
  std::string Read(const char* section, const char* key, std::string& said)
  {
    testing::internal::CaptureStderr();
    const std::string v = Get(section, key);
    said = testing::internal::GetCapturedStderr();
    return v;
  }

  qmtest::TempFolder mDir{"qm_ini_damage_"};
  std::string mFile = mDir.Path() + "/settings.ini";
  std::string mCopy = mFile + ".damaged";
  int mHandler = 0;
  std::vector<std::string> mTold;
};

// ---------------------------------------------------------------------------------------
// What a damaged file keeps and tells

TEST_F(IniDamageTest, ASaveKeepsTheBytesOfAFileReadOnlyInPartAndTellsOnce)
{
  std::string junk;
  for (int i = 0; junk.size() <= 0x40000; ++i) junk += "not a setting, line " + std::to_string(i) + "\n";
  const struct
  {
    const char* what;
    std::string text;
    const char* dropped;  // "" for a file read whole
  } cases[] = {
    {"a byte-order mark and CRLF", "\xEF\xBB\xBF[S]\r\nk=v\r\n\r\n[T]\r\nj=1\r\n", ""},
    {"comments and blank lines", "; mine\n\n[S]\n# note\nk=v\n", ""},
    {"a line of garbage", "[S]\nk=v\nwhat is this\n", "1 line cannot be read (line 3)"},
    {"binary garbage", std::string("[S]\nk=v\n\x01\x02\0\xff=\n\x80\x81\n", 17),
     "2 lines cannot be read (lines 3 and 4)"},
    {"a byte-order mark, CRLF and garbage", "\xEF\xBB\xBF[S]\r\ngarbage\r\nk=v\r\n", "1 line cannot be read (line 2)"},
    {"keys before any header", "a=1\nb=2\nc=3\nd=4\ne=5\nf=6\ng=7\n[S]\nk=v\n",
     "7 lines cannot be read (lines 1, 2, 3, 4, 5 and 2 more)"},
    {"more than 256 KiB before the first section", junk + "[S]\nk=v\n", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    unlink(mCopy.c_str());
    mTold.clear();
    WriteAll(mFile, c.text);
    const bool cut = c.text.size() > 0x40000;
    const bool damaged = c.dropped[0] || cut;
    std::string said;
    EXPECT_EQ(Read("S", "k", said), cut ? "<missing>" : "v");
    if (!damaged)
    {
      EXPECT_EQ(said, "");
    }
    else if (cut)
    {
      // Every line of the junk is a line that cannot be read, up to where reading stopped.
      EXPECT_NE(said.find(" lines cannot be read (lines 1, 2, 3, 4, 5 and "), std::string::npos) << said;
      EXPECT_NE(said.find("; the rest of the file, "), std::string::npos) << said;
      EXPECT_NE(said.find(" was not read: more than 256 KiB come before its first section"), std::string::npos) << said;
    }
    else
    {
      EXPECT_EQ(said, "sash: settings file " + mFile + " is damaged: " + c.dropped +
                        ". What can be read is used; before the file is next saved, it is kept as it is now beside "
                        "it.\n");
    }

    ASSERT_TRUE(WritePrivateProfileString("S", "new", "1", mFile.c_str()));
    EXPECT_EQ(Get("S", "new"), "1");
    if (!damaged)
    {
      EXPECT_FALSE(Exists(mCopy));
      EXPECT_TRUE(mTold.empty());
      continue;
    }
    EXPECT_EQ(ReadAll(mCopy), c.text) << "the copy holds the file as it was";
    ASSERT_EQ(mTold.size(), 1u);
    EXPECT_EQ(mTold[0].rfind("The settings file \"" + mFile + "\" was damaged: ", 0), 0u) << mTold[0];
    if (!cut)
    {
      EXPECT_NE(mTold[0].find(c.dropped), std::string::npos) << mTold[0];
    }
    EXPECT_NE(
      mTold[0].find(". It has been saved with what could be read; the file as it was is kept as \"" + mCopy + "\"."),
      std::string::npos)
      << mTold[0];
    // The file now holds what could be read: the next save is an ordinary one.
    ASSERT_TRUE(WritePrivateProfileString("S", "newer", "2", mFile.c_str()));
    EXPECT_EQ(mTold.size(), 1u);
    EXPECT_EQ(ReadAll(mCopy), c.text);
  }
}

TEST_F(IniDamageTest, EveryKeyLineIsInUseAndSavedOrKeptInTheCopy)
{
  // What people and editors write: each key=value line is read and saved, or the file is
  // kept beside itself and the lines not kept are named. The save adds [zz] new=1.
  const struct
  {
    const char* what;
    std::string text;
    const char* saved;  // the file after the save
    const char* dropped;  // "" for a file read whole
  } cases[] = {
    {"a section written twice, in another case", "[audio]\ndriver=1\n[midi]\nindev=a\n[AUDIO]\noutdev=peer\n",
     "[audio]\ndriver=1\noutdev=peer\n\n[midi]\nindev=a\n\n", ""},
    {"a section written twice with a key of one value", "[a]\nk=1\n[b]\n[a]\nK=1\n", "[a]\nk=1\n\n[b]\n\n", ""},
    {"a section written twice with a key of two values", "[a]\nk=1\nj=2\n[A]\nk=3\n", "[a]\nj=2\nk=3\n\n",
     "1 line cannot be read (line 2)"},
    {"CR-only line ends", "[audio]\rdriver=1\routdev=peer\r[midi]\rindev=a\r",
     "[audio]\ndriver=1\noutdev=peer\n\n[midi]\nindev=a\n\n", ""},
    {"CR, CRLF and LF mixed, no end at the end", "\xEF\xBB\xBF[a]\r\nk=1\rj=2\n\r\nl=3", "[a]\nj=2\nk=1\nl=3\n\n", ""},
    {"text after a header's ']'", "[audio] driver=jack\noutdev=peer\n", "[audio]\noutdev=peer\n\n",
     "1 line cannot be read (line 1)"},
    {"a comment after a header's ']'", "[audio]  ; the sound\noutdev=peer\n[midi]# ports\nindev=a\n",
     "[audio]\noutdev=peer\n\n[midi]\nindev=a\n\n", ""},
    {"a key written twice with two values", "[a]\nk=1\nj=0\nk=2\n", "[a]\nj=0\nk=2\n\n",
     "1 line cannot be read (line 2)"},
    {"a key written three times", "[a]\nk=1\nk=2\nk=2\nk=3\n", "[a]\nk=3\n\n",
     "2 lines cannot be read (lines 2 and 3)"},
    {"a binary line with '='", std::string("[a]\nk=1\n\x01\x02=\x03\xff\nj=\x1b[0m\n\0=\n", 24), "[a]\nk=1\n\n",
     "3 lines cannot be read (lines 3, 4 and 5)"},
    {"a binary header", "[a\x7f]\nk=1\n[b]\nj=2\n", "[b]\nj=2\n\n", "2 lines cannot be read (lines 1 and 2)"},
    {"bytes that are not ASCII, and tabs", "[a]\nk=M\xfcsik\tund \xe2\x99\xaa\n",
     "[a]\nk=M\xfcsik\tund \xe2\x99\xaa\n\n", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    unlink(mCopy.c_str());
    mTold.clear();
    WriteAll(mFile, c.text);
    std::string said;
    Read("zz", "new", said);
    EXPECT_EQ(said.empty(), !c.dropped[0]) << said;
    EXPECT_NE(said.find(c.dropped), std::string::npos) << said;
    ASSERT_TRUE(WritePrivateProfileString("zz", "new", "1", mFile.c_str()));
    EXPECT_EQ(ReadAll(mFile), std::string(c.saved) + "[zz]\nnew=1\n\n");
    if (!c.dropped[0])
    {
      EXPECT_FALSE(Exists(mCopy));
      EXPECT_TRUE(mTold.empty());
      continue;
    }
    EXPECT_EQ(ReadAll(mCopy), c.text);
    ASSERT_EQ(mTold.size(), 1u);
    EXPECT_NE(mTold[0].find(std::string("was damaged: ") + c.dropped + ". "), std::string::npos) << mTold[0];
  }
}

TEST_F(IniDamageTest, ABatchKeepsTheCopyOnceAndWithoutAHandlerTheTerminalIsTold)
{
  SASH_Ini_RemoveNoticeHandler(mHandler);
  WriteAll(mFile, "[S]\nk=v\n??\n");
  testing::internal::CaptureStderr();
  {
    SASH_IniBatch batch(mFile.c_str());
    Get("S", "k");
    WritePrivateProfileString("S", "a", "1", mFile.c_str());
    WritePrivateProfileString("S", "b", "2", mFile.c_str());
    EXPECT_FALSE(Exists(mCopy)) << "nothing is written before the batch ends";
    EXPECT_TRUE(batch.Commit());
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadAll(mCopy), "[S]\nk=v\n??\n");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << "the damage read, then the save: " << said;
  EXPECT_NE(said.find("sash: The settings file \"" + mFile + "\" was damaged: 1 line cannot be read (line 3)."),
            std::string::npos)
    << said;
  EXPECT_TRUE(mTold.empty());
}

// ---------------------------------------------------------------------------------------
// Earlier copies

TEST_F(IniDamageTest, AnEarlierCopyIsNeverReplaced)
{
  // The first damage's copy stays; a later, different damage goes to the next free name.
  WriteAll(mCopy, "the first damage");
  WriteAll(mFile, "[S]\nk=v\nsecond damage\n");
  ASSERT_TRUE(WritePrivateProfileString("S", "a", "1", mFile.c_str()));
  EXPECT_EQ(ReadAll(mCopy), "the first damage");
  EXPECT_EQ(ReadAll(mCopy + "-2"), "[S]\nk=v\nsecond damage\n");
  ASSERT_EQ(mTold.size(), 1u);
  EXPECT_NE(mTold[0].find("kept as \"" + mCopy + "-2\""), std::string::npos) << mTold[0];

  // The same damage again (say, a save that failed after the copy was made): its copy is
  // used as it is.
  WriteAll(mFile, "[S]\nk=v\nsecond damage\n");
  ASSERT_TRUE(WritePrivateProfileString("S", "a", "2", mFile.c_str()));
  EXPECT_FALSE(Exists(mCopy + "-3"));
  ASSERT_EQ(mTold.size(), 2u);
  EXPECT_NE(mTold[1].find("kept as \"" + mCopy + "-2\""), std::string::npos) << mTold[1];

  // With all nine names taken by other files, the damaged file is not replaced.
  for (int n = 3; n <= 9; ++n) WriteAll(mCopy + "-" + std::to_string(n), "earlier " + std::to_string(n));
  const std::string damaged = "[S]\nk=v\nthird damage\n";
  WriteAll(mFile, damaged);
  testing::internal::CaptureStderr();
  errno = 0;
  EXPECT_FALSE(WritePrivateProfileString("S", "a", "3", mFile.c_str()));
  EXPECT_EQ(errno, EEXIST);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadAll(mFile), damaged);
  EXPECT_EQ(ReadAll(mCopy), "the first damage");
  // The reason, for the terminal and for the caller's message: no copy can be kept, and
  // which files to move away.
  const std::string reason = "it was read only in part, and no copy of it as it is can be kept beside it: \"" + mCopy +
                             "\" and \"" + mCopy + "-2\" to \"" + mCopy +
                             "-9\" all hold earlier damaged files. Move them away (or delete those no longer "
                             "needed), and the next change saves it";
  EXPECT_NE(said.find("sash: settings file " + mFile + " is not saved: " + reason + ". It is left as it is.\n"),
            std::string::npos)
    << said;
  EXPECT_EQ(SASH_Ini_FailureReason(mFile.c_str()), reason);
  // A save that fails for another reason has no such reason to give.
  EXPECT_EQ(SASH_Ini_FailureReason((mDir.Path() + "/other.ini").c_str()), "");
  // With one copy moved away, the next change saves the file.
  ASSERT_EQ(rename((mCopy + "-5").c_str(), (mDir.Path() + "/moved").c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileString("S", "a", "4", mFile.c_str()));
  EXPECT_EQ(ReadAll(mCopy + "-5"), damaged);
  EXPECT_EQ(SASH_Ini_FailureReason(mFile.c_str()), "");
  ASSERT_EQ(mTold.size(), 3u);
  EXPECT_NE(mTold[2].find("kept as \"" + mCopy + "-5\""), std::string::npos) << mTold[2];
}

// ---------------------------------------------------------------------------------------
// Copies that cannot be made

TEST_F(IniDamageTest, ACopyThatCannotBeWrittenLeavesTheFileAsItWas)
{
  // The copy fails midway, as on a full disk (a file size limit in a child process): the
  // damaged file is not replaced, and no part of a copy is left.
  const std::string damaged = "[S]\nk=v\n" + std::string(3000, '?') + "\n";
  WriteAll(mFile, damaged);
  EXPECT_EQ(qmtest::ExitCodeWithFileSizeLimit(1024,
                                              [&] {
                                                int code = 0;
                                                if (WritePrivateProfileString("S", "a", "1", mFile.c_str())) code |= 1;
                                                if (errno != EFBIG) code |= 2;
                                                if (Get("S", "k") != "v") code |= 4;
                                                return code;
                                              }),
            0);
  EXPECT_EQ(ReadAll(mFile), damaged);
  EXPECT_FALSE(Exists(mCopy));
  EXPECT_EQ(system(("test $(ls -A '" + mDir.Path() + "' | wc -l) -eq 1").c_str()), 0) << "no temporary file left";

  // Here the copy can be made, and the save goes on.
  ASSERT_TRUE(WritePrivateProfileString("S", "a", "1", mFile.c_str()));
  EXPECT_EQ(ReadAll(mCopy), damaged);
}

}  // namespace
