// Linux folders and safe saving. Every test runs with HOME and XDG_* pointing into a
// temporary folder of its own.
//
// Sections: the fixture · the user's and the application's folders · existence checks ·
// creating folders · SaveFile · ReadFile · what a save refuses · every legal file name.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/file_size_limit.h"
#include "tests/common/temp_folders.h"

namespace {

using qmtest::ReadAll;
using qmtest::WriteAll;

// Checks folder lookup, existence checks, folder creation, reading and saving against a real file
// system. SetUp gives each test a new root that holds only an empty home, so the tests that count
// the root's entries include that home. The small helpers ask the system directly instead of the
// code under test, and ModeOf answers 0xFFFF, which lies outside 07777, for a path it cannot stat,
// so that no expected mode matches. The umask and the environment belong to the whole process, so
// both are put back after use.
mode_t ModeOf(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// Hidden names are listed too, so a leftover temporary file is counted whatever it is called. A
// folder that cannot be opened gives an empty list, as an empty one does. The order is readdir's,
// so the tests compare only the size.
std::vector<std::string> Entries(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str()))
  {
    while (dirent* e = readdir(d))
    {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// lstat does not follow links: a link to a FIFO is not one here, so a FIFO replaced by something
// else is noticed.
bool IsFifo(const std::string& path)
{
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// stat follows links, so this also holds for a link that leads to a device.
bool IsCharDevice(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A device node to point links at: a null device of the test's own where the process may
// make one (root), else the machine's, which a process that cannot make nodes cannot
// replace either.
std::string NullDevice(const std::string& folder)
{
  std::string node = folder + "/null";
  // A second call for the same folder finds the name taken, so mknod fails and the machine's
  // device is returned.
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return node;
  return "/dev/null";
}

// Sets the umask for one block. The destructor puts the old one back even when a failed ASSERT
// leaves the test early.
class UmaskScope
{
public:
  // umask returns the previous mask while setting the new one, so one call both saves and changes
  // it.
  explicit UmaskScope(mode_t m) : mOld(umask(m)) {}
  ~UmaskScope() { umask(mOld); }

private:
  mode_t mOld;
};

// A private HOME with XDG_* cleared; the environment is restored afterwards.
class FilesTest : public ::testing::Test
{
protected:
  // The variables are saved before anything can fail, because TearDown runs even after a failed
  // ASSERT here and restores them.
  void SetUp() override
  {
    mEnv.Save(qmtest::kFolderVars, true);
    mRoot = qmtest::MakeTempFolder("qm_platform_");
    ASSERT_FALSE(mRoot.empty());
    // Home lies one level below the root, so files a test puts straight into the root never mix
    // with what is in home.
    mHome = mRoot + "/home";
    ASSERT_EQ(mkdir(mHome.c_str(), 0755), 0);
    setenv("HOME", mHome.c_str(), 1);
  }
  // A removal that returns anything but 0 fails the test.
  void TearDown() override
  {
    mEnv.Restore();
    EXPECT_EQ(qmtest::RemoveFolders({mRoot}), 0);
  }

  qmtest::SavedEnvironment mEnv;
  std::string mRoot;
  std::string mHome;
};

// Three stages on one environment: only HOME set, then every folder variable set, then values that
// do not count.
TEST_F(FilesTest, FoldersFollowTheEnvironment)
{
  EXPECT_EQ(platform::HomeFolder(), mHome);
  EXPECT_EQ(platform::ConfigFolder(), mHome + "/.config");
  EXPECT_EQ(platform::DataFolder(), mHome + "/.local/share");
  EXPECT_EQ(platform::SharedMakerFolder(), mHome + "/.local/share/Ravir");
  EXPECT_EQ(platform::SystemConfigFolder(), "/etc/xdg");
  EXPECT_EQ(platform::SystemDataFolder(), "/usr/local/share");

  // The trailing slash must be gone from the result, or paths joined to it would have two.
  setenv("XDG_CONFIG_HOME", (mRoot + "/cfg/").c_str(), 1);
  setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
  // The first absolute entry wins: "relative" is skipped and /opt/xdg is taken, while /etc/other
  // is not reached.
  setenv("XDG_CONFIG_DIRS", "relative:/opt/xdg:/etc/other", 1);
  setenv("XDG_DATA_DIRS", "/usr/share:/usr/local/share", 1);
  EXPECT_EQ(platform::ConfigFolder(), mRoot + "/cfg");
  EXPECT_EQ(platform::DataFolder(), mRoot + "/data");
  EXPECT_EQ(platform::SharedMakerFolder(), mRoot + "/data/Ravir");
  EXPECT_EQ(platform::SystemConfigFolder(), "/opt/xdg");
  EXPECT_EQ(platform::SystemDataFolder(), "/usr/share");

  // Relative values are not valid XDG folders and are ignored.
  setenv("XDG_CONFIG_HOME", "cfg", 1);
  // An empty value counts as unset.
  setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(platform::ConfigFolder(), mHome + "/.config");
  EXPECT_EQ(platform::DataFolder(), mHome + "/.local/share");
}

TEST_F(FilesTest, HomeFallsBackToThePasswdEntry)
{
  // getpwuid returns storage that a later lookup may overwrite, so the folder is copied into a
  // string before HomeFolder is called.
  struct passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  std::string expected = pw->pw_dir;
  while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
  unsetenv("HOME");
  EXPECT_EQ(platform::HomeFolder(), expected);
  setenv("HOME", "", 1);
  EXPECT_EQ(platform::HomeFolder(), expected);
  // When the passwd folder is "/", it is dropped from the expected path, which is then "/.config"
  // and not "//.config".
  EXPECT_EQ(platform::ConfigFolder(), (expected == "/" ? "" : expected) + "/.config");
}

// Each step adds one more source and expects it to win over the earlier ones, so the order of the
// steps matters.
TEST_F(FilesTest, DesktopComesFromUserDirsThenDesktopThenHome)
{
  EXPECT_EQ(platform::DesktopFolder(), mHome) << "no Desktop folder at all";

  ASSERT_EQ(mkdir((mHome + "/Desktop").c_str(), 0755), 0);
  EXPECT_EQ(platform::DesktopFolder(), mHome + "/Desktop");

  ASSERT_EQ(mkdir((mHome + "/.config").c_str(), 0755), 0);
  // The comment and the download line must be skipped, $HOME expanded, and the space in the quoted
  // name kept.
  WriteAll(mHome + "/.config/user-dirs.dirs",
           "# written by a test\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Schreib tisch\"\n");
  EXPECT_EQ(platform::DesktopFolder(), mHome + "/Desktop") << "the named folder does not exist";
  ASSERT_EQ(mkdir((mHome + "/Schreib tisch").c_str(), 0755), 0);
  EXPECT_EQ(platform::DesktopFolder(), mHome + "/Schreib tisch");

  // An absolute path, found through XDG_CONFIG_HOME.
  std::string cfg = mRoot + "/cfg";
  ASSERT_EQ(mkdir(cfg.c_str(), 0755), 0);
  // The root is used as the desktop because it surely exists and is not below home, so no fallback
  // could give the same answer.
  WriteAll(cfg + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + mRoot + "\"\n");
  setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
  EXPECT_EQ(platform::DesktopFolder(), mRoot);

  // Malformed lines are ignored.
  WriteAll(cfg + "/user-dirs.dirs",
           "XDG_DESKTOP_DIR=$HOME/x\nXDG_DESKTOP_DIR=\"unterminated\nXDG_DESKTOP_DIR=\"rel/x\"\n");
  // None of the three lines counts: the first has no quotes, the second no closing quote, the
  // third a relative path. The search falls back to the Desktop folder made above.
  EXPECT_EQ(platform::DesktopFolder(), mHome + "/Desktop");
}

TEST_F(FilesTest, ExecutableAndResourceFolders)
{
  std::string exe = platform::ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe[0], '/');
  EXPECT_EQ(platform::ProcessName(), exe.substr(exe.rfind('/') + 1));
  // The test runs from <build>/bin, so the prefix is the build folder.
  std::string prefix = platform::ParentFolder(platform::ParentFolder(exe));
  EXPECT_EQ(platform::ResourceFolder(), prefix + "/share/quavermill");
  // This needs the resource folder to be in place in the build tree, beside bin, when the test
  // runs.
  EXPECT_TRUE(platform::FolderExists(platform::ResourceFolder()));
}

TEST_F(FilesTest, ParentFolder)
{
  // A trailing slash does not count as a level, a doubled one counts once, a bare name lies in
  // ".", and the root is its own parent.
  const std::pair<const char*, const char*> cases[] = {
    {"/a/b/c.ini", "/a/b"}, {"/a/b/", "/a"}, {"/c.ini", "/"}, {"c.ini", "."}, {"a//b", "a"}, {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ParentFolder(c.first), c.second) << c.first;
}

TEST_F(FilesTest, ExistsTellsFilesFromFolders)
{
  std::string file = mRoot + "/f";
  WriteAll(file, "x");
  EXPECT_TRUE(platform::FileExists(file));
  EXPECT_FALSE(platform::FolderExists(file));
  EXPECT_TRUE(platform::FolderExists(mRoot));
  EXPECT_FALSE(platform::FileExists(mRoot));
  EXPECT_FALSE(platform::FileExists(mRoot + "/missing"));
  EXPECT_FALSE(platform::FileExists(""));
  EXPECT_FALSE(platform::FolderExists(""));
}

// The four checks over every kind of thing a path can name.
TEST_F(FilesTest, ExistenceChecksByKindOfPath)
{
  WriteAll(mRoot + "/plain", "x");
  WriteAll(mRoot + "/tool", "#!/bin/sh\n");
  ASSERT_EQ(chmod((mRoot + "/tool").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((mRoot + "/fifo").c_str(), 0600), 0);
  // Relative link targets are resolved from the folder of the link, here the root.
  ASSERT_EQ(symlink("plain", (mRoot + "/link").c_str()), 0);
  ASSERT_EQ(symlink("gone", (mRoot + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink(".", (mRoot + "/folderlink").c_str()), 0);
  // The expected answers: file, folder, any and executable belong to FileExists, FolderExists,
  // PathExists and ExecutableFileExists. Links are followed, so a dangling one is nothing at all,
  // and a folder is not executable despite its search permission.
  struct Case
  {
    std::string path;
    bool file, folder, any, executable;
  };
  const Case cases[] = {
    {mRoot + "/plain", true, false, true, false},
    {mRoot + "/tool", true, false, true, true},
    {mRoot, false, true, true, false},
    {mRoot + "/fifo", false, false, true, false},
    {mRoot + "/link", true, false, true, false},
    {mRoot + "/dangling", false, false, false, false},
    {mRoot + "/folderlink", false, true, true, false},
    {mRoot + "/missing", false, false, false, false},
    {mRoot + "/plain/under", false, false, false, false},
    {NullDevice(mRoot), false, false, true, false},
    {"", false, false, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::FileExists(c.path), c.file);
    EXPECT_EQ(platform::FolderExists(c.path), c.folder);
    EXPECT_EQ(platform::PathExists(c.path), c.any);
    EXPECT_EQ(platform::ExecutableFileExists(c.path), c.executable);
  }
}

TEST_F(FilesTest, CreateFoldersMakesEveryLevelUnderTheUmask)
{
  // Pairs of umask and expected mode. Folders get 0755 less the umask: 027 gives 0750, and 0 still
  // gives 0755, not 0777.
  const std::pair<mode_t, mode_t> cases[] = {{022, 0755}, {077, 0700}, {0, 0755}, {027, 0750}};
  int n = 0;
  for (const auto& c : cases)
  {
    UmaskScope scope(c.first);
    std::string base = mRoot + "/m" + std::to_string(n++);
    std::string deep = base + "/x/y";
    ASSERT_TRUE(platform::CreateFolders(deep));
    EXPECT_TRUE(platform::FolderExists(deep));
    EXPECT_EQ(ModeOf(base), c.second) << "umask " << c.first;
    EXPECT_EQ(ModeOf(deep), c.second) << "umask " << c.first;
    // Making a folder that is already there succeeds, also with a trailing slash.
    EXPECT_TRUE(platform::CreateFolders(deep + "/")) << "existing folder";
  }
  std::string file = mRoot + "/plain";
  WriteAll(file, "x");
  EXPECT_FALSE(platform::CreateFolders(file + "/sub")) << "a file is in the way";
  EXPECT_FALSE(platform::CreateFolders(""));
}

TEST_F(FilesTest, SaveFileWritesNewFilesUnderTheUmaskNeverWorldWritable)
{
  // Pairs of umask and expected mode. New files get 0644 less the umask: 077 gives 0600, while 002
  // leaves 0644 and not 0664.
  const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {077, 0600}, {0, 0644}, {002, 0644}};
  int n = 0;
  for (const auto& c : cases)
  {
    UmaskScope scope(c.first);
    std::string path = mRoot + "/new" + std::to_string(n++) + ".ini";
    ASSERT_TRUE(platform::SaveFile(path, "[a]\nk=v\n", 8));
    EXPECT_EQ(ReadAll(path), "[a]\nk=v\n");
    EXPECT_EQ(ModeOf(path), c.second) << "umask " << c.first;
  }
  // Only the saved files remain: no temporary files.
  EXPECT_EQ(Entries(mRoot).size(), 5u);  // home + four files
}

TEST_F(FilesTest, SaveFileReplacesContentsAndKeepsPermissionsButNotWorldWrite)
{
  std::string path = mRoot + "/keep.ini";
  // The old text is longer than the new one, so a save that wrote over it without cutting it short
  // would leave a tail.
  WriteAll(path, "old contents that are longer");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(platform::SaveFile(path, "new", 3));
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(ModeOf(path), 0600u);

  // Only the write permission of others is lost: 0666 becomes 0664, and the group keeps its own.
  // Saving no bytes is a valid save that leaves an empty file.
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_TRUE(platform::SaveFile(path, "", 0));
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_EQ(ModeOf(path), 0664u);
}

TEST_F(FilesTest, SaveThroughASymbolicLinkReplacesItsTarget)
{
  std::string real = mRoot + "/real.ini";
  // The link and its target lie in different folders, so the check of the temporary file's folder
  // can tell them apart.
  std::string link = mHome + "/link.ini";
  WriteAll(real, "old");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  // The steps that a save consists of, taken singly: the target is known before Open, and the
  // target gets its new contents through Commit.
  platform::SafeSave save(link);
  EXPECT_EQ(save.FinalPath(), real);
  ASSERT_TRUE(save.Open());
  // A rename works only within one file system, so the temporary file must be in the target's
  // folder, not in the link's.
  EXPECT_EQ(platform::ParentFolder(save.TempPath()), mRoot) << "temporary file beside the target";
  ASSERT_TRUE(save.Write("new", 3));
  ASSERT_TRUE(save.Commit());
  struct stat st;
  // lstat looks at the link itself; stat would not notice a link that had been replaced by a
  // regular file.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadAll(real), "new");

  // A relative, dangling link: the file it names is created.
  std::string dangling = mRoot + "/dangling";
  ASSERT_EQ(symlink("created.ini", dangling.c_str()), 0);
  ASSERT_TRUE(platform::SaveFile(dangling, "x", 1));
  EXPECT_EQ(ReadAll(mRoot + "/created.ini"), "x");
  ASSERT_EQ(lstat(dangling.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A folder that cannot be made reports why mkdir failed (here: no permission), not that
// the folder is missing.
TEST_F(FilesTest, FolderThatCannotBeMadeGivesTheErrorOfMkdir)
{
  // Mode 0555 lets the folder be entered but nothing be made in it.
  const std::string locked = mRoot + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  // The other user must be able to pass through the root. Otherwise the EACCES could come from
  // there, and not from the locked folder.
  ASSERT_EQ(chmod(mRoot.c_str(), 0755), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // Giving up root cannot be undone, so it happens in a child. The group goes first, because after
  // setuid the process may no longer change it.
  if (pid == 0)
  {
    // Root may write anywhere: the child drops to a user without rights to the folder.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    errno = 0;
    const bool made = platform::CreateFolders(locked + "/Quavermill/deeper");
    // The exit code carries the result: errno on failure, 126 if the folder was made after all,
    // 125 if the user could not be changed. _exit keeps the child from running the test program's
    // own exit handlers.
    _exit(made ? 126 : errno);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EACCES) << strerror(WEXITSTATUS(status));
}

// True for a dangling link as well, since lstat does not look at the target.
bool IsLink(const std::string& path)
{
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A dotfiles set-up: links to links, in other folders, to files that may not exist yet.
// The save writes the file at the end of the chain and leaves every link as it was; links
// that lead nowhere are refused.
TEST_F(FilesTest, SaveThroughAChainOfLinksWritesItsEndOrRefusesALoop)
{
  const std::string dots = mRoot + "/dots";
  ASSERT_EQ(mkdir(dots.c_str(), 0755), 0);
  const std::string first = mHome + "/settings.ini";
  // The chain mixes both kinds of link: settings.ini leads to link2.ini in home, that by an
  // absolute path to dots/link3.ini, and that to real.ini, which must be looked up in dots and not
  // in home.
  ASSERT_EQ(symlink("link2.ini", first.c_str()), 0);
  ASSERT_EQ(symlink((dots + "/link3.ini").c_str(), (mHome + "/link2.ini").c_str()), 0);
  ASSERT_EQ(symlink("real.ini", (dots + "/link3.ini").c_str()), 0);

  // Starting at -1 shows that success sets the error to 0 and does not just leave it alone.
  int error = -1;
  EXPECT_EQ(platform::SaveTarget(first, &error), dots + "/real.ini");
  EXPECT_EQ(error, 0);
  // The first round creates the file at the end of the chain, the second replaces it.
  for (const char* contents : {"created", "replaced"})
  {
    ASSERT_TRUE(platform::SaveFile(first, contents, strlen(contents))) << strerror(errno);
    EXPECT_EQ(ReadAll(dots + "/real.ini"), contents);
    EXPECT_TRUE(IsLink(first) && IsLink(mHome + "/link2.ini") && IsLink(dots + "/link3.ini"));
    // Neither group nor others may write. A missing file fails here too, because ModeOf's 0xFFFF
    // contains these bits.
    EXPECT_EQ(ModeOf(dots + "/real.ini") & 0022, 0u);
  }
  EXPECT_EQ(Entries(dots).size(), 2u) << "no temporary file left beside the end of the chain";

  // A loop, a link to itself, and a chain longer than the kernel follows.
  ASSERT_EQ(symlink("loop-b", (mRoot + "/loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (mRoot + "/loop-b").c_str()), 0);
  ASSERT_EQ(symlink("self", (mRoot + "/self").c_str()), 0);
  // Makes long0 to long44, each leading to the next, and the last to long45, which does not exist.
  // Linux gives up after 40 links, so 45 are enough.
  for (int i = 0; i < 45; ++i)
    ASSERT_EQ(symlink(("long" + std::to_string(i + 1)).c_str(), (mRoot + "/long" + std::to_string(i)).c_str()), 0);
  for (const char* name : {"loop-a", "self", "long0"})
  {
    const std::string path = mRoot + "/" + name;
    EXPECT_EQ(platform::SaveTarget(path, &error), "") << name;
    EXPECT_EQ(error, ELOOP) << name;
    // Cleared in each round, so that the ELOOP of an earlier one cannot pass for this one's.
    errno = 0;
    EXPECT_FALSE(platform::SaveFile(path, "x", 1)) << name;
    EXPECT_EQ(errno, ELOOP) << name;
    EXPECT_TRUE(IsLink(path)) << name;
  }
  EXPECT_FALSE(platform::PathExists(mRoot + "/long45")) << "nothing made at the end of an overlong chain";
}

// A new file takes its name only once it is complete, never in place of anything there: a
// file, a folder, a link that leads nowhere.
TEST_F(FilesTest, SaveNewFileNeverReplacesWhatIsThere)
{
  const std::string original = mRoot + "/settings.ini";
  WriteAll(original, "private");
  ASSERT_EQ(chmod(original.c_str(), 0600), 0);
  const std::string copy = mRoot + "/settings.ini.damaged";
  // The last argument names the file whose permissions the new one takes.
  ASSERT_TRUE(platform::SaveNewFile(copy, "bytes", 5, original));
  EXPECT_EQ(ReadAll(copy), "bytes");
  EXPECT_EQ(ModeOf(copy), 0600u) << "the permissions of the file it copies";

  const std::string folder = mRoot + "/folder";
  const std::string dangling = mRoot + "/dangling";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(symlink("nowhere.ini", dangling.c_str()), 0);
  // The dangling link is the hard case: a check that follows links finds nothing there, yet the
  // name is taken.
  for (const std::string& taken : {copy, folder, dangling})
  {
    errno = 0;
    EXPECT_FALSE(platform::SaveNewFile(taken, "other", 5)) << taken;
    EXPECT_EQ(errno, EEXIST) << taken;
  }
  EXPECT_EQ(ReadAll(copy), "bytes");
  EXPECT_FALSE(platform::PathExists(mRoot + "/nowhere.ini")) << "a link is not followed";
  // The five are home, settings.ini, its copy, the folder and the dangling link.
  EXPECT_EQ(Entries(mRoot).size(), 5u) << "no temporary file left";
}

TEST_F(FilesTest, AbandonedSaveLeavesTheTargetAndNoTemporaryFile)
{
  std::string path = mRoot + "/a.ini";
  WriteAll(path, "keep me");
  {
    // The inner block ends the save before the checks, as its destructor is what removes the
    // temporary file.
    platform::SafeSave save(path);
    ASSERT_TRUE(save.Open());
    ASSERT_NE(save.Stream(), nullptr);
    fputs("half-written", save.Stream());
    // Destroyed without Commit.
  }
  EXPECT_EQ(ReadAll(path), "keep me");
  // Home and a.ini.
  EXPECT_EQ(Entries(mRoot).size(), 2u);

  platform::SafeSave never(path);
  EXPECT_FALSE(never.Commit()) << "commit without open";
  EXPECT_FALSE(never.Write("x", 1));
}

TEST_F(FilesTest, FailedSavesReportFailureAndLeaveTheOldFileWhole)
{
  // The folder does not exist.
  EXPECT_FALSE(platform::SaveFile(mRoot + "/missing/x.ini", "x", 1));
  // A save does not make missing folders; that is left to CreateFolders.
  EXPECT_FALSE(platform::FolderExists(mRoot + "/missing"));

  // The target is a folder: the rename fails; the folder stays, no temporary file stays.
  std::string folder = mRoot + "/folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_FALSE(platform::SaveFile(folder, "x", 1));
  EXPECT_TRUE(platform::FolderExists(folder));
  EXPECT_EQ(Entries(mRoot).size(), 2u);
}

TEST_F(FilesTest, SaveThatRunsOutOfSpaceMidwayLeavesTheOldFileWhole)
{
  // A file size limit makes the write itself fail, as a full disk would.
  std::string path = mRoot + "/big.ini";
  // The old contents are longer than the 1024 byte limit, so they are written before it applies.
  const std::string old(3000, 'o');
  WriteAll(path, old);
  EXPECT_EQ(qmtest::ExitCodeWithFileSizeLimit(1024,
                                              [&] {
                                                std::string big(200000, 'n');
                                                // The callback turns the result round: 0 means that
                                                // the save failed, which is what the test wants.
                                                return platform::SaveFile(path, big.data(), big.size()) ? 1 : 0;
                                              }),
            0)
    << "the failed save must report false";
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(Entries(mRoot).size(), 2u) << "no temporary file left behind";
}

TEST_F(FilesTest, ReadFileReadsOnlyRegularFilesWithinTheLimit)
{
  const std::string text = "[a]\nk=v\n";
  WriteAll(mRoot + "/plain", text);
  WriteAll(mRoot + "/empty", "");
  ASSERT_EQ(symlink((mRoot + "/plain").c_str(), (mRoot + "/link").c_str()), 0);
  // Nothing ever writes to this FIFO, so a reader that opened it in the usual blocking way would
  // hang the test.
  ASSERT_EQ(mkfifo((mRoot + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink(NullDevice(mRoot).c_str(), (mRoot + "/device").c_str()), 0);
  // Reading this would never end, so it has to be refused for its kind and not for its size.
  ASSERT_EQ(symlink("/dev/zero", (mRoot + "/endless").c_str()), 0);
  // A sparse file far beyond any limit: reading it would take minutes.
  const int fd = open((mRoot + "/huge").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // 1 << 36 is 64 GiB in length, with next to no disk space used.
  ASSERT_EQ(ftruncate(fd, 1LL << 36), 0);
  close(fd);

  struct Case
  {
    const char* name;
    size_t limit;
    int error;  // 0: read
    std::string expected;
  };
  // The limit is inclusive. The text has 8 bytes: a limit of 8 reads it, 7 gives EFBIG, and an
  // empty file passes even a limit of 0.
  const Case cases[] = {
    {"plain", 100, 0, text},       {"plain", text.size(), 0, text}, {"plain", text.size() - 1, EFBIG, ""},
    {"empty", 0, 0, ""},           {"link", 100, 0, text},          {"missing", 100, ENOENT, ""},
    {"", 100, EISDIR, ""},  // the folder itself
    {"fifo", 100, ENOTSUP, ""},    {"device", 100, ENOTSUP, ""},    {"endless", 1 << 20, ENOTSUP, ""},
    {"huge", 16 << 20, EFBIG, ""},
  };
  for (const Case& c : cases)
  {
    const std::string path = mRoot + "/" + c.name;
    // Every failing case expects an empty string, so a failed read must clear what the caller had
    // in it.
    std::string data = "stale";
    errno = 0;
    const bool ok = platform::ReadFile(path, data, c.limit);
    EXPECT_EQ(ok, c.error == 0) << c.name << " limit " << c.limit;
    if (!ok)
    {
      EXPECT_EQ(errno, c.error) << c.name << " limit " << c.limit;
    }
    EXPECT_EQ(data, c.expected) << c.name << " limit " << c.limit;
  }
  EXPECT_TRUE(IsFifo(mRoot + "/fifo"));
  std::string none;
  EXPECT_FALSE(platform::ReadFile("", none, 1)) << "no path";
}

TEST_F(FilesTest, ReadFileHandsItsBytesToTheCallersStorage)
{
  const std::string text(100000, 'q');
  WriteAll(mRoot + "/f", text);
  std::vector<unsigned char> bytes;
  // The callback is given a size and returns where the bytes go. It takes data() after resize,
  // since growing may move the storage. The last size asked for must be the file's exact length,
  // or the comparison below fails.
  ASSERT_TRUE(platform::ReadFile(mRoot + "/f", 1 << 20, [&](size_t n) -> void* {
    bytes.resize(n);
    return bytes.data();
  }));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
  // Storage that cannot grow fails the read.
  errno = 0;
  EXPECT_FALSE(platform::ReadFile(mRoot + "/f", 1 << 20, [](size_t) -> void* { return nullptr; }));
  EXPECT_EQ(errno, ENOMEM);
}

TEST_F(FilesTest, SaveRefusesToReplaceWhatIsNotAWritableRegularFile)
{
  const std::string node = NullDevice(mRoot);
  struct Case
  {
    const char* name;
    int error;
  };
  ASSERT_EQ(mkdir((mRoot + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((mRoot + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink((mRoot + "/fifo").c_str(), (mRoot + "/fifo-link").c_str()), 0);
  ASSERT_EQ(symlink(node.c_str(), (mRoot + "/device-link").c_str()), 0);
  // A rename needs write permission only for the folder, so without a check of its own a save
  // would replace a read-only file.
  WriteAll(mRoot + "/read-only", "keep");
  ASSERT_EQ(chmod((mRoot + "/read-only").c_str(), 0444), 0);
  ASSERT_EQ(symlink((mRoot + "/read-only").c_str(), (mRoot + "/read-only-link").c_str()), 0);
  WriteAll(mRoot + "/owner-read-only", "keep");
  // Mode 0466 takes the write permission from the owner alone; that group and others have it must
  // not help.
  ASSERT_EQ(chmod((mRoot + "/owner-read-only").c_str(), 0466), 0);
  const Case cases[] = {
    {"folder", EISDIR},    {"fifo", ENOTSUP},          {"fifo-link", ENOTSUP},      {"device-link", ENOTSUP},
    {"read-only", EACCES}, {"read-only-link", EACCES}, {"owner-read-only", EACCES},
  };
  // Counted here and not written as a number, because the device node is in the root only where
  // NullDevice could make one.
  const size_t entries = Entries(mRoot).size();
  for (const Case& c : cases)
  {
    errno = 0;
    EXPECT_FALSE(platform::SaveFile(mRoot + "/" + c.name, "new", 3)) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  EXPECT_TRUE(platform::FolderExists(mRoot + "/folder"));
  EXPECT_TRUE(IsFifo(mRoot + "/fifo"));
  EXPECT_TRUE(IsCharDevice(node));
  EXPECT_EQ(ReadAll(mRoot + "/read-only"), "keep");
  EXPECT_EQ(ModeOf(mRoot + "/read-only"), 0444u);
  EXPECT_EQ(ReadAll(mRoot + "/owner-read-only"), "keep");
  EXPECT_EQ(Entries(mRoot).size(), entries) << "no temporary file left";
}

TEST_F(FilesTest, EveryLegalFileNameCanBeSaved)
{
  // 255 bytes is the longest name. One of 243 leaves 12 bytes for an addition to the temporary
  // name, one of 244 leaves 11, so the lengths sit closely around that point.
  const size_t lengths[] = {1, 243, 244, 245, 250, 254, 255};
  for (size_t len : lengths)
  {
    const std::string path = mRoot + "/" + std::string(len, 'n');
    ASSERT_TRUE(platform::SaveFile(path, "first", 5)) << len << " bytes: " << strerror(errno);
    // The second save goes over an existing file, so both ways are tried at each length.
    ASSERT_TRUE(platform::SaveFile(path, "second", 6)) << len << " bytes, replacing: " << strerror(errno);
    EXPECT_EQ(ReadAll(path), "second") << len;
    // Removed at once, so that the count at the end sees only the two files made after the loop.
    EXPECT_EQ(unlink(path.c_str()), 0) << len;
  }
  // Names of 244 to 255 bytes that share their first 243 get temporary names of their own.
  ASSERT_TRUE(platform::SaveFile(mRoot + "/" + std::string(250, 'a'), "x", 1));
  ASSERT_TRUE(platform::SaveFile(mRoot + "/" + std::string(251, 'a'), "y", 1));
  EXPECT_EQ(ReadAll(mRoot + "/" + std::string(250, 'a')), "x");
  EXPECT_EQ(ReadAll(mRoot + "/" + std::string(251, 'a')), "y");
  EXPECT_EQ(Entries(mRoot).size(), 3u) << "home and the two files, no temporary file";
  EXPECT_FALSE(platform::SaveFile(mRoot + "/" + std::string(256, 'n'), "x", 1)) << "not a legal name";
}

}  // namespace
