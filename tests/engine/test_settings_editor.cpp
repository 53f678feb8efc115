// The settings and the version check with the editor open or closed: the scale read from the
// settings file resizes an open editor, saving takes the open editor's scale, and the
// version check talks to the user only through an open editor.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KIT/sash/sash-ini.h"
#include "sources/http.h"
#include "test_state_fixture.h"
#include "test_version_check_server.h"

namespace {

using qmstate::MakeInstrument;
using qmstate::ScopedConfigHome;
using qmstate::ScopedEditor;

// Reads the scale back from the settings file itself, so a test sees what was written and not what
// the instrument holds in memory. If the section or key is absent the result is "<missing>", which
// shows up plainly in a failed comparison.
std::string SavedScale(const ScopedConfigHome& home)
{
  char buf[64];
  GetPrivateProfileString("Editor", "Scale", "<missing>", buf, (int)sizeof(buf), home.SettingsFile().c_str());
  return buf;
}

class EditorSettingsTest : public ::testing::Test
{
protected:
  void SetUp() override { plug = MakeInstrument(); }

  // Declared before plug, so it is built first and destroyed last: the instrument never outlives
  // the config home it was made under.
  ScopedConfigHome home;
  std::unique_ptr<Quavermill> plug;
};

TEST_F(EditorSettingsTest, AScaleReadWhileTheEditorIsOpenResizesIt)
{
  ScopedEditor editor(*plug);
  qmstate::WriteFile(home.SettingsFile(), "[Editor]\nScale=0.375\n");
  plug->loadConfig();
  EXPECT_FLOAT_EQ(plug->getEditorScale(), 0.375f);
  EXPECT_FLOAT_EQ(editor.Canvas().scale(), 0.375f);
  ASSERT_FALSE(editor.Canvas().log.empty());
  EXPECT_EQ(editor.Canvas().log.back(), "resize 1768x1340");
}

TEST_F(EditorSettingsTest, SizesMapToScalesAndOthersAreIgnored)
{
  ScopedEditor editor(*plug);
  // Indexed by the GUISize value, so the order here must match that enum: size 3 gives 0.7071,
  // size 5 gives 2.
  const float scales[6] = {0.25f, 0.375f, 0.5f, 0.7071f, 1.0f, 2.0f};
  for (int size = 0; size < 6; ++size)
  {
    plug->resizeUI((GUI::GUISize)size);
    EXPECT_FLOAT_EQ(editor.Canvas().scale(), scales[size]) << size;
    EXPECT_FLOAT_EQ(plug->getEditorScale(), scales[size]) << size;
  }
  // The loop ended on size 5, so the two sizes just outside 0 to 5 must add no log entry and leave
  // the scale at 2.
  const size_t resizes = editor.Canvas().log.size();
  plug->resizeUI((GUI::GUISize)6);
  plug->resizeUI((GUI::GUISize)-1);
  EXPECT_EQ(editor.Canvas().log.size(), resizes);
  EXPECT_FLOAT_EQ(plug->getEditorScale(), 2.0f);
}

TEST_F(EditorSettingsTest, SavingTakesTheOpenEditorsScaleAndWorksWithItClosed)
{
  {
    ScopedEditor editor(*plug);
    // Resizes the canvas directly and not through resizeUI, so that 0.7071 can reach the file only
    // if saving asks the open editor for its scale.
    editor.Canvas().Resize(1768, 1340, 0.7071f);
    ASSERT_EQ(plug->saveConfig(Synth::kSaveScale), 0);
    EXPECT_EQ(SavedScale(home), "0.707100");
  }
  // Closed again: the scale the editor will open at.
  plug->resizeUI(GUI::kSizeDouble);
  ASSERT_EQ(plug->saveConfig(Synth::kSaveAll), 0);
  EXPECT_EQ(SavedScale(home), "2.000000");
}

// ---------------------------------------------------------------------------------------
// Version check

class VersionCheckWiring : public EditorSettingsTest
{
protected:
  void SetUp() override
  {
    EditorSettingsTest::SetUp();
    versioncheck::setTimeouts(2000, 5000);
  }
  // The timeouts and the server origin are set through free functions and not on the instrument,
  // so they would otherwise carry over into later tests. TearDown also runs after a failed ASSERT.
  void TearDown() override { versioncheck::restoreDefaults(); }
};

TEST_F(VersionCheckWiring, WithTheEditorClosedNothingIsAsked)
{
  vctest::LoopbackServer server(vctest::Ok("1300"));
  ASSERT_TRUE(server.ok());
  versioncheck::setEndpointOrigin(server.origin());
  EXPECT_EQ(plug->checkVersionAgainstWeb(), versioncheck::kNoReply);
  // The result alone could also mean a failed connection; the empty request list proves that none
  // was made.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(VersionCheckWiring, TheOpenEditorShowsTheOfferAndOpensTheDownloadPage)
{
  vctest::LoopbackServer server(vctest::Ok("1203"));
  ASSERT_TRUE(server.ok());
  versioncheck::setEndpointOrigin(server.origin());
  ScopedEditor editor(*plug);
  // Queued before the check, because the box is answered while checkVersionAgainstWeb is still
  // running.
  editor.Canvas().answers = {versioncheck::kAnswerYes};
  EXPECT_EQ(plug->checkVersionAgainstWeb(), versioncheck::kAnalysed);
  EXPECT_EQ(server.requests().size(), 1u);
  const std::vector<std::string>& log = editor.Canvas().log;
  ASSERT_EQ(log.size(), 2u);
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(log[0].rfind("box 4 New Version of Quavermill Detected: A new version of Quavermill", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("\tNew version: \t1.2.3\n"), std::string::npos);
  EXPECT_EQ(log[1], std::string("open ") + versioncheck::kDownloadURL);
}

TEST_F(VersionCheckWiring, AnUpToDateReleaseIsToldInOneBox)
{
  vctest::LoopbackServer server(vctest::Ok("1201"));
  ASSERT_TRUE(server.ok());
  versioncheck::setEndpointOrigin(server.origin());
  ScopedEditor editor(*plug);
  EXPECT_EQ(plug->checkVersionAgainstWeb(), versioncheck::kAnalysed);
  // Exactly one entry also shows that no download page was opened.
  ASSERT_EQ(editor.Canvas().log.size(), 1u);
  EXPECT_EQ(editor.Canvas().log[0], "box 0 Check Online for Update: Your version is up to date.");
}

}  // namespace
