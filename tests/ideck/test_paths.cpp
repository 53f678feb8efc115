// Folders as path texts and resource lookup: bundle resources, the shared maker folder,
// plain paths. HOME and XDG_* point into a temporary folder; bundle files are made in a
// folder of this process inside the build's resources folder and removed afterwards.
#include "IDeck/IDeckPaths.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "tests/common/temp_folders.h"

namespace {

void Touch(const std::string& path)
{
  ASSERT_TRUE(platform::CreateFolders(platform::ParentFolder(path))) << path;
  std::ofstream(path) << "x";
  ASSERT_TRUE(platform::FileExists(path)) << path;
}

class PathsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_env.Save(qmtest::kFolderVars, true);
    m_root = qmtest::MakeTempFolder("qm_paths_");
    ASSERT_FALSE(m_root.empty());
    m_home = m_root + "/home";
    ASSERT_TRUE(platform::CreateFolders(m_home));
    setenv("HOME", m_home.c_str(), 1);
    m_resources = platform::ResourceFolder();
    m_sub = "paths-test-" + std::to_string(getpid());
    m_bundleDir = m_resources + "/" + m_sub;
    m_shared = m_home + "/.local/share/Ravir/Quavermill/Resources";
  }
  void TearDown() override
  {
    m_env.Restore();
    EXPECT_EQ(qmtest::RemoveFolders({m_root, m_bundleDir}), 0);
  }

  qmtest::SavedEnvironment m_env;
  std::string m_root, m_home, m_resources, m_sub, m_bundleDir, m_shared;
};

TEST_F(PathsTest, BundleLookupComparesTheExtensionWithoutCase)
{
  Touch(m_bundleDir + "/KNOB.PNG");
  Touch(m_bundleDir + "/fader.png");
  Touch(m_bundleDir + "/Font.ttf");
  struct Case
  {
    std::string name;
    const char* type;
    std::string expected;  // "" for not found in the bundle
  };
  const Case cases[] = {
    {m_sub + "/KNOB.PNG", "png", m_bundleDir + "/KNOB.PNG"},  // only the name's spelling exists
    {m_sub + "/fader.PNG", "png", m_bundleDir + "/fader.png"},  // the asked spelling exists
    {m_sub + "/fader.png", "PNG", m_bundleDir + "/fader.png"},
    {m_sub + "/Font.ttf", "ttf", m_bundleDir + "/Font.ttf"},
    {m_sub + "/fader.png", "svg", ""},  // other type
    {m_sub + "/missing.png", "png", ""},
    {m_sub + "/fader", "png", ""},  // no extension: the whole name is compared
  };
  for (const Case& c : cases)
  {
    KIT_String result("stale");
    bool found = ideck::GetResourcePathFromBundle(c.name.c_str(), c.type, result, ideck::kAppBundleID);
    EXPECT_EQ(found, !c.expected.empty()) << c.name << " as " << c.type;
    EXPECT_EQ(std::string(result.Get()), c.expected) << c.name << " as " << c.type;
  }

  // An identifier that is not the application's finds nothing, even for an existing file.
  KIT_String result("stale");
  std::string name = m_sub + "/fader.png";
  EXPECT_FALSE(ideck::GetResourcePathFromBundle(name.c_str(), "png", result, "com.example.other"));
  EXPECT_STREQ(result.Get(), "");
  EXPECT_FALSE(ideck::GetResourcePathFromBundle(name.c_str(), "png", result, nullptr));
}

TEST_F(PathsTest, SharedLookupUsesTheLastComponentUnderTheSubPath)
{
  Touch(m_shared + "/bg.png");
  KIT_String result;
  EXPECT_TRUE(ideck::GetResourcePathFromSharedLocation("images/deep/bg.PNG", "png", result, "Quavermill"));
  EXPECT_EQ(std::string(result.Get()), m_shared + "/bg.png");
  EXPECT_TRUE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, "/Quavermill/"));
  EXPECT_EQ(std::string(result.Get()), m_shared + "/bg.png");

  EXPECT_FALSE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, nullptr));
  EXPECT_STREQ(result.Get(), "");
  EXPECT_FALSE(ideck::GetResourcePathFromSharedLocation("bg.png", "jpg", result, "Quavermill"));
  EXPECT_FALSE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, "Other"));

  // The maker folder follows XDG_DATA_HOME.
  setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
  EXPECT_FALSE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, "Quavermill"));
  Touch(m_root + "/data/Ravir/Quavermill/Resources/bg.png");
  EXPECT_TRUE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, "Quavermill"));
  EXPECT_EQ(std::string(result.Get()), m_root + "/data/Ravir/Quavermill/Resources/bg.png");
}

TEST_F(PathsTest, LocateResourceTriesBundleThenSharedThenPlainPath)
{
  Touch(m_bundleDir + "/both.png");
  Touch(m_shared + "/both.png");
  Touch(m_shared + "/shared.png");
  std::string plain = m_root + "/plain.png";
  std::string plainNoExt = m_root + "/plain";
  Touch(plain);
  Touch(plainNoExt);

  struct Case
  {
    std::string name;
    const char* type;
    const char* bundle;
    const char* sub;
    std::string expected;  // "" for not found
  };
  const Case cases[] = {
    {m_sub + "/both.png", "png", ideck::kAppBundleID, "Quavermill", m_bundleDir + "/both.png"},
    {m_sub + "/both.png", "png", "com.example.other", "Quavermill", m_shared + "/both.png"},
    {m_sub + "/shared.png", "png", ideck::kAppBundleID, "Quavermill", m_shared + "/shared.png"},
    {m_sub + "/shared.png", "png", ideck::kAppBundleID, nullptr, ""},
    {plain, "png", ideck::kAppBundleID, "Quavermill", plain},  // absolute path, unchanged
    {plainNoExt, "png", ideck::kAppBundleID, "Quavermill", plainNoExt},  // the plain path step checks no type
    {m_root, "png", ideck::kAppBundleID, "Quavermill", ""},  // a folder is no file
    {"nowhere.png", "png", ideck::kAppBundleID, "Quavermill", ""},
  };
  for (const Case& c : cases)
  {
    KIT_String result("stale");
    bool found = ideck::LocateResource(c.name.c_str(), c.type, result, c.bundle, nullptr, c.sub);
    EXPECT_EQ(found, !c.expected.empty()) << c.name;
    EXPECT_EQ(std::string(result.Get()), c.expected) << c.name;
  }

  KIT_String result("kept");
  EXPECT_FALSE(ideck::LocateResource(nullptr, "png", result, ideck::kAppBundleID, nullptr, "Quavermill"));
  EXPECT_FALSE(ideck::LocateResource("", "png", result, ideck::kAppBundleID, nullptr, "Quavermill"));
  EXPECT_STREQ(result.Get(), "kept") << "an empty name touches nothing";
}

TEST_F(PathsTest, PluginAndBundlePathsOnlyForTheApplicationsIdentifier)
{
  KIT_String path("unchanged");
  ideck::PluginPath(path, "com.example.other");
  EXPECT_STREQ(path.Get(), "unchanged");
  ideck::PluginPath(path, nullptr);
  EXPECT_STREQ(path.Get(), "unchanged");
  ideck::PluginPath(path, ideck::kAppBundleID);
  EXPECT_EQ(std::string(path.Get()), m_resources + "/");

  ideck::HostPath(path, "com.example.other");
  EXPECT_EQ(std::string(path.Get()), m_resources + "/");
  ideck::HostPath(path, ideck::kAppBundleID);
  EXPECT_EQ(std::string(path.Get()), platform::ExecutablePath());

  ideck::BundleResourcePath(path, ideck::kAppBundleID);
  EXPECT_EQ(std::string(path.Get()), m_resources);
  ideck::BundleResourcePath(path, "com.example.other");
  EXPECT_STREQ(path.Get(), "");
}

TEST_F(PathsTest, UserFoldersMapOntoTheLinuxPlaces)
{
  KIT_String path;
  ideck::UserHomePath(path);
  EXPECT_EQ(std::string(path.Get()), m_home);
  ideck::DesktopPath(path);
  EXPECT_EQ(std::string(path.Get()), m_home) << "no Desktop folder: the home folder";
  ASSERT_TRUE(platform::CreateFolders(m_home + "/Desktop"));
  ideck::DesktopPath(path);
  EXPECT_EQ(std::string(path.Get()), m_home + "/Desktop");

  ideck::AppSupportPath(path, false);
  EXPECT_EQ(std::string(path.Get()), m_home + "/.config");
  ideck::AppSupportPath(path, true);
  EXPECT_EQ(std::string(path.Get()), "/etc/xdg");
  ideck::INIPath(path, "Quavermill");
  EXPECT_EQ(std::string(path.Get()), m_home + "/.config/Quavermill");
  ideck::SharedRavirPath(path);
  EXPECT_EQ(std::string(path.Get()), m_home + "/.local/share/Ravir");
  ideck::VST3PresetsPath(path, "Tinderholm Ravir", "Quavermill", false);
  EXPECT_EQ(std::string(path.Get()), m_home + "/.local/share/Audio/Presets/Tinderholm Ravir/Quavermill/");
  ideck::AppGroupContainerPath(path, "group.quavermill");
  EXPECT_EQ(std::string(path.Get()), m_home + "/.local/share/group.quavermill");
  ideck::AppGroupContainerPath(path, "");
  EXPECT_STREQ(path.Get(), "");

  setenv("XDG_CONFIG_HOME", (m_root + "/cfg").c_str(), 1);
  ideck::INIPath(path, "Quavermill");
  EXPECT_EQ(std::string(path.Get()), m_root + "/cfg/Quavermill");
}

TEST_F(PathsTest, SandboxAndExtensionQueries)
{
  EXPECT_FALSE(ideck::AppIsSandboxed());
  std::string contained = m_root + "/Library/Containers/x";
  setenv("HOME", contained.c_str(), 1);
  EXPECT_TRUE(ideck::AppIsSandboxed());
  EXPECT_FALSE(ideck::IsOOPAuv3AppExtension());
  EXPECT_FALSE(ideck::IsXPCAuHost());
}

}  // namespace
