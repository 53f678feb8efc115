// Linux folders and safe saving. Every test runs with HOME and XDG_* pointing into a
// temporary folder of its own.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/temp_folders.h"

namespace {

using qmtest::ReadAll;
using qmtest::WriteAll;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

class UmaskScope {
public:
  explicit UmaskScope(mode_t m) : m_old(umask(m)) {}
  ~UmaskScope() { umask(m_old); }

private:
  mode_t m_old;
};

// A private HOME with XDG_* cleared; the environment is restored afterwards.
class FilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_env.Save(qmtest::kFolderVars, true);
    m_root = qmtest::MakeTempFolder("qm_platform_");
    ASSERT_FALSE(m_root.empty());
    m_home = m_root + "/home";
    ASSERT_EQ(mkdir(m_home.c_str(), 0755), 0);
    setenv("HOME", m_home.c_str(), 1);
  }
  void TearDown() override {
    m_env.Restore();
    EXPECT_EQ(qmtest::RemoveFolders({m_root}), 0);
  }

  qmtest::SavedEnvironment m_env;
  std::string m_root;
  std::string m_home;
};

TEST_F(FilesTest, FoldersFollowTheEnvironment) {
  EXPECT_EQ(platform::HomeFolder(), m_home);
  EXPECT_EQ(platform::ConfigFolder(), m_home + "/.config");
  EXPECT_EQ(platform::DataFolder(), m_home + "/.local/share");
  EXPECT_EQ(platform::SharedMakerFolder(), m_home + "/.local/share/Ravir");
  EXPECT_EQ(platform::SystemConfigFolder(), "/etc/xdg");
  EXPECT_EQ(platform::SystemDataFolder(), "/usr/local/share");

  setenv("XDG_CONFIG_HOME", (m_root + "/cfg/").c_str(), 1);
  setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", "relative:/opt/xdg:/etc/other", 1);
  setenv("XDG_DATA_DIRS", "/usr/share:/usr/local/share", 1);
  EXPECT_EQ(platform::ConfigFolder(), m_root + "/cfg");
  EXPECT_EQ(platform::DataFolder(), m_root + "/data");
  EXPECT_EQ(platform::SharedMakerFolder(), m_root + "/data/Ravir");
  EXPECT_EQ(platform::SystemConfigFolder(), "/opt/xdg");
  EXPECT_EQ(platform::SystemDataFolder(), "/usr/share");

  // Relative values are not valid XDG folders and are ignored.
  setenv("XDG_CONFIG_HOME", "cfg", 1);
  setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(platform::ConfigFolder(), m_home + "/.config");
  EXPECT_EQ(platform::DataFolder(), m_home + "/.local/share");
}

TEST_F(FilesTest, HomeFallsBackToThePasswdEntry) {
  struct passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  std::string expected = pw->pw_dir;
  while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
  unsetenv("HOME");
  EXPECT_EQ(platform::HomeFolder(), expected);
  setenv("HOME", "", 1);
  EXPECT_EQ(platform::HomeFolder(), expected);
  EXPECT_EQ(platform::ConfigFolder(), (expected == "/" ? "" : expected) + "/.config");
}

TEST_F(FilesTest, DesktopComesFromUserDirsThenDesktopThenHome) {
  EXPECT_EQ(platform::DesktopFolder(), m_home) << "no Desktop folder at all";

  ASSERT_EQ(mkdir((m_home + "/Desktop").c_str(), 0755), 0);
  EXPECT_EQ(platform::DesktopFolder(), m_home + "/Desktop");

  ASSERT_EQ(mkdir((m_home + "/.config").c_str(), 0755), 0);
  WriteAll(m_home + "/.config/user-dirs.dirs",
           "# written by a test\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Schreib tisch\"\n");
  EXPECT_EQ(platform::DesktopFolder(), m_home + "/Desktop") << "the named folder does not exist";
  ASSERT_EQ(mkdir((m_home + "/Schreib tisch").c_str(), 0755), 0);
  EXPECT_EQ(platform::DesktopFolder(), m_home + "/Schreib tisch");

  // An absolute path, found through XDG_CONFIG_HOME.
  std::string cfg = m_root + "/cfg";
  ASSERT_EQ(mkdir(cfg.c_str(), 0755), 0);
  WriteAll(cfg + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + m_root + "\"\n");
  setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
  EXPECT_EQ(platform::DesktopFolder(), m_root);

  // Malformed lines are ignored.
  WriteAll(cfg + "/user-dirs.dirs", "XDG_DESKTOP_DIR=$HOME/x\nXDG_DESKTOP_DIR=\"unterminated\nXDG_DESKTOP_DIR=\"rel/x\"\n");
  EXPECT_EQ(platform::DesktopFolder(), m_home + "/Desktop");
}

TEST_F(FilesTest, ExecutableAndResourceFolders) {
  std::string exe = platform::ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe[0], '/');
  EXPECT_EQ(platform::ProcessName(), exe.substr(exe.rfind('/') + 1));
  // The test runs from <build>/bin, so the prefix is the build folder.
  std::string prefix = platform::ParentFolder(platform::ParentFolder(exe));
  EXPECT_EQ(platform::ResourceFolder(), prefix + "/share/quavermill");
  EXPECT_TRUE(platform::FolderExists(platform::ResourceFolder()));
}

TEST_F(FilesTest, ParentFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/c.ini", "/a/b"}, {"/a/b/", "/a"}, {"/c.ini", "/"}, {"c.ini", "."}, {"a//b", "a"}, {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ParentFolder(c.first), c.second) << c.first;
}

TEST_F(FilesTest, ExistsTellsFilesFromFolders) {
  std::string file = m_root + "/f";
  WriteAll(file, "x");
  EXPECT_TRUE(platform::FileExists(file));
  EXPECT_FALSE(platform::FolderExists(file));
  EXPECT_TRUE(platform::FolderExists(m_root));
  EXPECT_FALSE(platform::FileExists(m_root));
  EXPECT_FALSE(platform::FileExists(m_root + "/missing"));
  EXPECT_FALSE(platform::FileExists(""));
  EXPECT_FALSE(platform::FolderExists(""));
}

TEST_F(FilesTest, CreateFoldersMakesEveryLevelUnderTheUmask) {
  const std::pair<mode_t, mode_t> cases[] = {{022, 0755}, {077, 0700}, {0, 0755}, {027, 0750}};
  int n = 0;
  for (const auto& c : cases) {
    UmaskScope scope(c.first);
    std::string base = m_root + "/m" + std::to_string(n++);
    std::string deep = base + "/x/y";
    ASSERT_TRUE(platform::CreateFolders(deep));
    EXPECT_TRUE(platform::FolderExists(deep));
    EXPECT_EQ(ModeOf(base), c.second) << "umask " << c.first;
    EXPECT_EQ(ModeOf(deep), c.second) << "umask " << c.first;
    EXPECT_TRUE(platform::CreateFolders(deep + "/")) << "existing folder";
  }
  std::string file = m_root + "/plain";
  WriteAll(file, "x");
  EXPECT_FALSE(platform::CreateFolders(file + "/sub")) << "a file is in the way";
  EXPECT_FALSE(platform::CreateFolders(""));
}

TEST_F(FilesTest, SaveFileWritesNewFilesUnderTheUmaskNeverWorldWritable) {
  const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {077, 0600}, {0, 0644}, {002, 0644}};
  int n = 0;
  for (const auto& c : cases) {
    UmaskScope scope(c.first);
    std::string path = m_root + "/new" + std::to_string(n++) + ".ini";
    ASSERT_TRUE(platform::SaveFile(path, "[a]\nk=v\n", 8));
    EXPECT_EQ(ReadAll(path), "[a]\nk=v\n");
    EXPECT_EQ(ModeOf(path), c.second) << "umask " << c.first;
  }
  // Only the saved files remain: no temporary files.
  EXPECT_EQ(Entries(m_root).size(), 5u);  // home + four files
}

TEST_F(FilesTest, SaveFileReplacesContentsAndKeepsPermissionsButNotWorldWrite) {
  std::string path = m_root + "/keep.ini";
  WriteAll(path, "old contents that are longer");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(platform::SaveFile(path, "new", 3));
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(ModeOf(path), 0600u);

  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_TRUE(platform::SaveFile(path, "", 0));
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_EQ(ModeOf(path), 0664u);
}

TEST_F(FilesTest, SaveThroughASymbolicLinkReplacesItsTarget) {
  std::string real = m_root + "/real.ini";
  std::string link = m_home + "/link.ini";
  WriteAll(real, "old");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  platform::SafeSave save(link);
  EXPECT_EQ(save.FinalPath(), real);
  ASSERT_TRUE(save.Open());
  EXPECT_EQ(platform::ParentFolder(save.TempPath()), m_root) << "temporary file beside the target";
  ASSERT_TRUE(save.Write("new", 3));
  ASSERT_TRUE(save.Commit());
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadAll(real), "new");

  // A relative, dangling link: the file it names is created.
  std::string dangling = m_root + "/dangling";
  ASSERT_EQ(symlink("created.ini", dangling.c_str()), 0);
  ASSERT_TRUE(platform::SaveFile(dangling, "x", 1));
  EXPECT_EQ(ReadAll(m_root + "/created.ini"), "x");
  ASSERT_EQ(lstat(dangling.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(FilesTest, AbandonedSaveLeavesTheTargetAndNoTemporaryFile) {
  std::string path = m_root + "/a.ini";
  WriteAll(path, "keep me");
  {
    platform::SafeSave save(path);
    ASSERT_TRUE(save.Open());
    ASSERT_NE(save.Stream(), nullptr);
    fputs("half-written", save.Stream());
    // Destroyed without Commit.
  }
  EXPECT_EQ(ReadAll(path), "keep me");
  EXPECT_EQ(Entries(m_root).size(), 2u);

  platform::SafeSave never(path);
  EXPECT_FALSE(never.Commit()) << "commit without open";
  EXPECT_FALSE(never.Write("x", 1));
}

TEST_F(FilesTest, FailedSavesReportFailureAndLeaveTheOldFileWhole) {
  // The folder does not exist.
  EXPECT_FALSE(platform::SaveFile(m_root + "/missing/x.ini", "x", 1));
  EXPECT_FALSE(platform::FolderExists(m_root + "/missing"));

  // The target is a folder: the rename fails; the folder stays, no temporary file stays.
  std::string folder = m_root + "/folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_FALSE(platform::SaveFile(folder, "x", 1));
  EXPECT_TRUE(platform::FolderExists(folder));
  EXPECT_EQ(Entries(m_root).size(), 2u);
}

TEST_F(FilesTest, SaveThatRunsOutOfSpaceMidwayLeavesTheOldFileWhole) {
  // A file size limit makes the write itself fail, as a full disk would.
  std::string path = m_root + "/big.ini";
  const std::string old(3000, 'o');
  WriteAll(path, old);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {1024, 1024};
    setrlimit(RLIMIT_FSIZE, &rl);
    std::string big(200000, 'n');
    bool ok = platform::SaveFile(path, big.data(), big.size());
    _exit(ok ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save must report false";
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(Entries(m_root).size(), 2u) << "no temporary file left behind";
}

}  // namespace
