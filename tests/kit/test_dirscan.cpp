// KIT_DirScan over a folder made for each test: what First answers, the entries it walks,
// the full names it builds and how it tells folders, folder links and links back up apart.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "KIT/KIT_DirScan.h"
#include "common/temp_folders.h"
#include "common/unprivileged.h"

namespace {

using qmtest::TempFolder;

class DirScan : public ::testing::Test
{
protected:
  void SetUp() override
  {
    root = tmp.RealPath();
    // A fatal failure here skips the test body. With an empty root the helpers would build paths
    // directly under "/".
    ASSERT_FALSE(root.empty());
  }
  void File(const std::string& rel) { qmtest::WriteAll(root + "/" + rel, "x"); }
  // A failed assertion only leaves this helper; the test body carries on after it.
  void Dir(const std::string& rel) { ASSERT_EQ(mkdir((root + "/" + rel).c_str(), 0755), 0) << rel; }
  void Link(const std::string& target, const std::string& rel)
  {
    ASSERT_EQ(symlink(target.c_str(), (root + "/" + rel).c_str()), 0) << rel;
  }
  // Every entry's folder answer, by name, from one walk of the folder.
  std::map<std::string, int> Walk(const std::string& path)
  {
    std::map<std::string, int> seen;
    KIT_DirScan scan;
    // The loop ends on any nonzero answer, so a folder that cannot be opened yields an empty map.
    for (int rc = scan.First(path.c_str()); rc == 0; rc = scan.Next())
      seen[scan.GetCurrentFN()] = scan.GetCurrentIsDirectory();
    return seen;
  }

  TempFolder tmp{"qm_dirscan_"};
  std::string root;
};

TEST_F(DirScan, TellsFilesFoldersFolderLinksAndLinksBackUpApart)
{
  Dir("sub");
  Dir("sub/deeper");
  // This lies beside sub, not above it, so a link to it from sub is a folder link that does not
  // lead back up.
  Dir("elsewhere");
  File("a.qmp");
  File("sub/b.qmp");
  Link(root + "/elsewhere", "sub/to_elsewhere");
  Link(root, "sub/to_root");
  Link(root + "/sub", "sub/to_self");
  Link("..", "sub/to_parent_relative");
  Link(root + "/a.qmp", "sub/to_file");
  // symlink does not check its target, so a link to nothing can be made; the scan must call it no
  // folder.
  Link(root + "/missing", "sub/dangling");
  Link("/", "sub/to_filesystem_root");
  ASSERT_EQ(mkfifo((root + "/sub/pipe").c_str(), 0644), 0);

  // The expected answers are 0 for no folder, 1 for a real one, 2 for a link to a folder elsewhere
  // and 4 for a link to the scanned folder or one above it. Comparing whole maps also catches
  // missing or extra entries.
  const std::map<std::string, int> want = {{".", 1},
                                           {"..", 1},
                                           {"b.qmp", 0},
                                           {"deeper", 1},
                                           {"to_elsewhere", 2},
                                           {"to_root", 4},
                                           {"to_self", 4},
                                           {"to_parent_relative", 4},
                                           {"to_file", 0},
                                           {"dangling", 0},
                                           {"to_filesystem_root", 4},
                                           {"pipe", 0}};
  EXPECT_EQ(Walk(root + "/sub"), want);
  EXPECT_EQ(Walk(root + "/sub/"), want) << "a trailing slash is dropped";
}

TEST_F(DirScan, FirstAnswersByWhatThePathIs)
{
  Dir("empty_but_dots");
  File("plain");
  Dir("locked");
  // Other users need to pass through root, so that the refusal below comes from the locked folder
  // itself.
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  ASSERT_EQ(chmod((root + "/locked").c_str(), 0), 0);
  KIT_DirScan scan;
  EXPECT_EQ(scan.First(nullptr), -1);
  EXPECT_EQ(scan.First(""), -1);
  EXPECT_EQ(scan.First((root + "/missing").c_str()), 1);
  EXPECT_EQ(scan.First((root + "/plain").c_str()), 1) << "a file is no folder";
  EXPECT_EQ(scan.GetCurrentFN(), nullptr);
  EXPECT_EQ(scan.GetCurrentIsDirectory(), 0) << "no entry";
  {
    // The superuser ignores permission bits and could open the folder despite mode 0, so this
    // check runs with privileges dropped, for this block only.
    qmtest::Unprivileged nobody;
    ASSERT_TRUE(nobody.Ok());
    EXPECT_EQ(scan.First((root + "/locked").c_str()), 1) << "an unreadable folder";
  }
  EXPECT_EQ(scan.First((root + "/empty_but_dots").c_str()), 0) << "'.' and '..' are entries";
  EXPECT_EQ(scan.First("/"), 0);
  // Joining path, slash and name then gives "/name" for the root, not "//name".
  EXPECT_STREQ(scan.GetPath(), "") << "the root is stored empty";
  KIT_String full;
  scan.GetCurrentFullFN(&full);
  EXPECT_EQ(std::string(full.Get()), std::string("/") + scan.GetCurrentFN());
  // Restores access, without which an ordinary user's recursive walk could not open this folder.
  ASSERT_EQ(chmod((root + "/locked").c_str(), 0755), 0);
}

TEST_F(DirScan, WalksEveryNameOnceWithFullNamesEvenWhenTheyAreNotText)
{
  // The third name is not valid UTF-8 while the fourth is, and the last is long; all must come
  // back byte for byte.
  const std::set<std::string> names = {"plain.qmp", "two.dots.qmp", "\xff\xfe\x80.qmp", "caf\xc3\xa9.qmp",
                                       std::string(200, 'n')};
  for (const std::string& n : names) File(n);
  std::set<std::string> seen;
  KIT_DirScan scan;
  for (int rc = scan.First(root.c_str()); rc == 0; rc = scan.Next())
  {
    const std::string n = scan.GetCurrentFN();
    if (n == "." || n == "..") continue;
    // Insertion reports false for a name already in the set, which exposes a repeat. Directory
    // order is never assumed.
    EXPECT_TRUE(seen.insert(n).second) << "seen twice: " << n;
    KIT_String full;
    scan.GetCurrentFullFN(&full);
    EXPECT_EQ(std::string(full.Get()), root + "/" + n);
    EXPECT_EQ(access(full.Get(), F_OK), 0) << "the full name names the file";
  }
  EXPECT_EQ(seen, names);
  // Calling Next once more after the end must neither restart the walk nor report an entry.
  EXPECT_EQ(scan.Next(), 1) << "the walk stays ended";
}

}  // namespace
