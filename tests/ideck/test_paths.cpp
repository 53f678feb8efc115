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

// Makes real files under a temporary home and in the build's resources folder, then asks the
// lookup and folder calls for them and compares whole paths. Touch creates a file with its parent
// folders; its ASSERTs leave Touch alone, so after a failure the calling test still goes on.
// PathsTest saves the environment and points HOME at a new folder before each test, then restores
// and deletes afterwards. The calls read the environment when they run, so a test can change a
// variable midway and see the next answer move.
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
    // Saving has to come before setenv, or Restore would bring back the temporary HOME and later
    // tests in this process would run with a deleted folder.
    mEnv.Save(qmtest::kFolderVars, true);
    mRoot = qmtest::MakeTempFolder("qm_paths_");
    // With an empty root, mHome would be "/home" on the real system. A fatal failure here makes
    // gtest skip the test body.
    ASSERT_FALSE(mRoot.empty());
    mHome = mRoot + "/home";
    ASSERT_TRUE(platform::CreateFolders(mHome));
    setenv("HOME", mHome.c_str(), 1);
    mResources = platform::ResourceFolder();
    // The process id keeps two runs that share a build folder from deleting each other's files.
    // mSub is the folder as a resource name sees it, and mBundleDir is the same folder as an
    // absolute path.
    mSub = "paths-test-" + std::to_string(getpid());
    mBundleDir = mResources + "/" + mSub;
    // This place holds while XDG_DATA_HOME is unset; the shared lookup test moves it.
    mShared = mHome + "/.local/share/Ravir/Quavermill/Resources";
  }
  void TearDown() override
  {
    mEnv.Restore();
    // One of these lies inside the build tree, so a folder that could not be removed fails the
    // test instead of staying there unnoticed.
    EXPECT_EQ(qmtest::RemoveFolders({mRoot, mBundleDir}), 0);
  }

  qmtest::SavedEnvironment mEnv;
  std::string mRoot, mHome, mResources, mSub, mBundleDir, mShared;
};

TEST_F(PathsTest, BundleLookupComparesTheExtensionWithoutCase)
{
  // Where the file system tells case apart, KNOB.PNG and KNOB.png are two names. Asked for type
  // png, the lookup has to try the spelling in the name as well as the one in the type, and return
  // the one that exists.
  Touch(mBundleDir + "/KNOB.PNG");
  Touch(mBundleDir + "/fader.png");
  Touch(mBundleDir + "/Font.ttf");
  struct Case
  {
    std::string name;
    const char* type;
    std::string expected;  // "" for not found in the bundle
  };
  const Case cases[] = {
    {mSub + "/KNOB.PNG", "png", mBundleDir + "/KNOB.PNG"},  // only the name's spelling exists
    {mSub + "/fader.PNG", "png", mBundleDir + "/fader.png"},  // the asked spelling exists
    {mSub + "/fader.png", "PNG", mBundleDir + "/fader.png"},
    {mSub + "/Font.ttf", "ttf", mBundleDir + "/Font.ttf"},
    {mSub + "/fader.png", "svg", ""},  // other type
    {mSub + "/missing.png", "png", ""},
    {mSub + "/fader", "png", ""},  // no extension: the whole name is compared
  };
  for (const Case& c : cases)
  {
    // The old text shows that a failed lookup empties the result and does not just return false.
    KIT_String result("stale");
    bool found = ideck::GetResourcePathFromBundle(c.name.c_str(), c.type, result, ideck::kAppBundleID);
    EXPECT_EQ(found, !c.expected.empty()) << c.name << " as " << c.type;
    EXPECT_EQ(std::string(result.Get()), c.expected) << c.name << " as " << c.type;
  }

  // An identifier that is not the application's finds nothing, even for an existing file.
  KIT_String result("stale");
  std::string name = mSub + "/fader.png";
  EXPECT_FALSE(ideck::GetResourcePathFromBundle(name.c_str(), "png", result, "com.example.other"));
  EXPECT_STREQ(result.Get(), "");
  // A null identifier is answered like a foreign one, with false.
  EXPECT_FALSE(ideck::GetResourcePathFromBundle(name.c_str(), "png", result, nullptr));
}

TEST_F(PathsTest, SharedLookupUsesTheLastComponentUnderTheSubPath)
{
  Touch(mShared + "/bg.png");
  KIT_String result;
  // The folders in the name are dropped, and bg.PNG is found as bg.png through the spelling of the
  // type. The Resources folder is added by the lookup, not by the caller.
  EXPECT_TRUE(ideck::GetResourcePathFromSharedLocation("images/deep/bg.PNG", "png", result, "Quavermill"));
  EXPECT_EQ(std::string(result.Get()), mShared + "/bg.png");
  // Slashes around the sub path are taken off, so the result has no doubled ones.
  EXPECT_TRUE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, "/Quavermill/"));
  EXPECT_EQ(std::string(result.Get()), mShared + "/bg.png");

  // The result still holds the path found above, so the empty text below proves that it was
  // cleared.
  EXPECT_FALSE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, nullptr));
  EXPECT_STREQ(result.Get(), "");
  EXPECT_FALSE(ideck::GetResourcePathFromSharedLocation("bg.png", "jpg", result, "Quavermill"));
  EXPECT_FALSE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, "Other"));

  // The maker folder follows XDG_DATA_HOME.
  setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
  // The variable replaces the default place and does not add to it: the file made earlier under
  // the home folder is no longer found.
  EXPECT_FALSE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, "Quavermill"));
  Touch(mRoot + "/data/Ravir/Quavermill/Resources/bg.png");
  EXPECT_TRUE(ideck::GetResourcePathFromSharedLocation("bg.png", "png", result, "Quavermill"));
  EXPECT_EQ(std::string(result.Get()), mRoot + "/data/Ravir/Quavermill/Resources/bg.png");
}

TEST_F(PathsTest, LocateResourceTriesBundleThenSharedThenPlainPath)
{
  // This file exists in both places, so the path returned tells which step answered.
  Touch(mBundleDir + "/both.png");
  Touch(mShared + "/both.png");
  Touch(mShared + "/shared.png");
  std::string plain = mRoot + "/plain.png";
  std::string plainNoExt = mRoot + "/plain";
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
  // In the second row the foreign identifier rules out the bundle, and the shared step finds the
  // file by its last component. In the fourth, the null sub path rules out the shared step, and
  // the name is no file as a plain path either.
  const Case cases[] = {
    {mSub + "/both.png", "png", ideck::kAppBundleID, "Quavermill", mBundleDir + "/both.png"},
    {mSub + "/both.png", "png", "com.example.other", "Quavermill", mShared + "/both.png"},
    {mSub + "/shared.png", "png", ideck::kAppBundleID, "Quavermill", mShared + "/shared.png"},
    {mSub + "/shared.png", "png", ideck::kAppBundleID, nullptr, ""},
    {plain, "png", ideck::kAppBundleID, "Quavermill", plain},  // absolute path, unchanged
    {plainNoExt, "png", ideck::kAppBundleID, "Quavermill", plainNoExt},  // the plain path step checks no type
    {mRoot, "png", ideck::kAppBundleID, "Quavermill", ""},  // a folder is no file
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
  // For a foreign or null identifier PluginPath leaves the caller's text alone, so a caller has to
  // start from a known text to notice it. HostPath does the same with a foreign one.
  KIT_String path("unchanged");
  ideck::PluginPath(path, "com.example.other");
  EXPECT_STREQ(path.Get(), "unchanged");
  ideck::PluginPath(path, nullptr);
  EXPECT_STREQ(path.Get(), "unchanged");
  ideck::PluginPath(path, ideck::kAppBundleID);
  // This path ends in a slash, while BundleResourcePath below gives the same folder without one.
  // Code that joins names to them must treat the two differently.
  EXPECT_EQ(std::string(path.Get()), mResources + "/");

  ideck::HostPath(path, "com.example.other");
  EXPECT_EQ(std::string(path.Get()), mResources + "/");
  ideck::HostPath(path, ideck::kAppBundleID);
  EXPECT_EQ(std::string(path.Get()), platform::ExecutablePath());

  ideck::BundleResourcePath(path, ideck::kAppBundleID);
  EXPECT_EQ(std::string(path.Get()), mResources);
  // Unlike the two calls above, this one empties the text for a foreign identifier.
  ideck::BundleResourcePath(path, "com.example.other");
  EXPECT_STREQ(path.Get(), "");
}

TEST_F(PathsTest, UserFoldersMapOntoTheLinuxPlaces)
{
  KIT_String path;
  ideck::UserHomePath(path);
  EXPECT_EQ(std::string(path.Get()), mHome);
  ideck::DesktopPath(path);
  EXPECT_EQ(std::string(path.Get()), mHome) << "no Desktop folder: the home folder";
  ASSERT_TRUE(platform::CreateFolders(mHome + "/Desktop"));
  ideck::DesktopPath(path);
  EXPECT_EQ(std::string(path.Get()), mHome + "/Desktop");

  ideck::AppSupportPath(path, false);
  EXPECT_EQ(std::string(path.Get()), mHome + "/.config");
  // True asks for the place shared by all users, which does not depend on HOME.
  ideck::AppSupportPath(path, true);
  EXPECT_EQ(std::string(path.Get()), "/etc/xdg");
  // The result is the folder named after the application and has no file name in it.
  ideck::INIPath(path, "Quavermill");
  EXPECT_EQ(std::string(path.Get()), mHome + "/.config/Quavermill");
  ideck::SharedRavirPath(path);
  EXPECT_EQ(std::string(path.Get()), mHome + "/.local/share/Ravir");
  ideck::VST3PresetsPath(path, "Tinderholm Ravir", "Quavermill", false);
  // Of the folders in this test, this is the one returned with a slash at its end.
  EXPECT_EQ(std::string(path.Get()), mHome + "/.local/share/Audio/Presets/Tinderholm Ravir/Quavermill/");
  ideck::AppGroupContainerPath(path, "group.quavermill");
  EXPECT_EQ(std::string(path.Get()), mHome + "/.local/share/group.quavermill");
  // An empty group gives an empty path, not the bare data folder, where a caller could mix its
  // files with those of others.
  ideck::AppGroupContainerPath(path, "");
  EXPECT_STREQ(path.Get(), "");

  // Once set, this variable wins over .config in the home folder, and the next call already
  // follows it.
  setenv("XDG_CONFIG_HOME", (mRoot + "/cfg").c_str(), 1);
  ideck::INIPath(path, "Quavermill");
  EXPECT_EQ(std::string(path.Get()), mRoot + "/cfg/Quavermill");
}

TEST_F(PathsTest, SandboxAndExtensionQueries)
{
  EXPECT_FALSE(ideck::AppIsSandboxed());
  // This folder is never created: the answer comes from the text of the home path alone.
  std::string contained = mRoot + "/Library/Containers/x";
  setenv("HOME", contained.c_str(), 1);
  EXPECT_TRUE(ideck::AppIsSandboxed());
  // These two stay false even while the home path looks like a container.
  EXPECT_FALSE(ideck::IsOOPAuv3AppExtension());
  EXPECT_FALSE(ideck::IsXPCAuHost());
}

}  // namespace
