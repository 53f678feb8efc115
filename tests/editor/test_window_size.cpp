// The window size menu on the editor's background and the corner handle: the sizes the menu
// gives, which presses open it, saving the size, and the handle's place and triangle.
#include "KIT/sash/sash-ini.h"
#include "common/recording_canvas.h"
#include "menu_rig.h"

namespace qmmenu {
namespace {

class WindowSize : public MenuRig
{
protected:
  // A right (or left) press on an empty place of the background, answered with item.
  void Background(int item, bool right = true) { Press(1300, 60, item, right); }
};

TEST_F(WindowSize, TheMenusSizesScaleTheCanvas)
{
  const struct
  {
    int item;
    float scale;
    int width, height;
  } cases[] = {
    {4, 1.f, 1768, 1340},        {0, 0.25f, 442, 335}, {1, 0.375f, 663, 502},
    {3, 0.70710677f, 1250, 947}, {5, 2.f, 3536, 2680}, {2, 0.5f, 884, 670},
  };
  for (const auto& c : cases)
  {
    Background(c.item);
    EXPECT_NEAR(canvas->GetDrawScale(), c.scale, 1e-4) << c.item;
    EXPECT_NEAR(plug->getEditorScale(), c.scale, 1e-4) << c.item;
    EXPECT_NEAR(canvas->WindowWidth(), c.width, 1) << c.item;
    EXPECT_NEAR(canvas->WindowHeight(), c.height, 1) << c.item;
    EXPECT_EQ(canvas->Width(), 1768);
  }
  IHMSizeContextControl* menu = nullptr;
  for (int i = 0; i < canvas->NControls() && !menu; ++i)
    menu = dynamic_cast<IHMSizeContextControl*>(canvas->GetControl(i));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetMenu().NItems(), 8);
  EXPECT_STREQ(menu->GetMenu().GetItemText(0), "Set Windows Size to 50%");
  EXPECT_STREQ(menu->GetMenu().GetItemText(5), "Set Windows Size to 800%");
  EXPECT_TRUE(menu->GetMenu().GetItem(6)->GetIsSeparator());
  EXPECT_STREQ(menu->GetMenu().GetItemText(7), "Save Window Size");
}

TEST_F(WindowSize, OnlyARightPressOnTheBackgroundOpensTheMenuAndDismissingChangesNothing)
{
  Background(4, false);  // a left press
  Background(-1);  // dismissed
  Background(6);  // the separator
  Press(300, 130, 4, true);  // over the options button: its own menu answers
  EXPECT_FLOAT_EQ(canvas->GetDrawScale(), 0.5f);
  EXPECT_FLOAT_EQ(plug->getEditorScale(), 0.5f);
}

TEST_F(WindowSize, ASavedSizeIsTheNextStartsSize)
{
  Background(4);
  Background(IHMSizeContextControl::kSaveItem);
  char scale[32];
  GetPrivateProfileString("Editor", "Scale", "", scale, (int)sizeof(scale), home.SettingsFile().c_str());
  EXPECT_STREQ(scale, "1.000000");
  EXPECT_EQ(canvas->boxes,
            std::vector<std::string>{"0 Save Window Size: The current window size was saved to the INI configuration "
                                     "file:\n" +
                                     home.SettingsFile()});

  // A size chosen afterwards and not saved is not the next start's.
  Background(0);
  plug->CloseWindow();
  plug = qmstate::MakeInstrument();
  Open();
  EXPECT_FLOAT_EQ(canvas->GetDrawScale(), 1.f);
  EXPECT_EQ(canvas->WindowWidth(), 1768);
}

TEST_F(WindowSize, TheHandleSitsInTheCornerAtEverySize)
{
  const auto* handle = static_cast<const IHMCornerResizer*>(canvas->GetCornerResizer());
  ASSERT_NE(handle, nullptr);
  const IRECT t = handle->GetTriangleRect();
  EXPECT_EQ(t, IRECT(1705, 1277, 1759, 1331));
  const struct
  {
    int item;
    IRECT square;
  } cases[] = {
    {2, IRECT(1704, 1276, 1768, 1340)},
    {5, IRECT(1752, 1324, 1768, 1340)},
    {0, IRECT(1640, 1212, 1768, 1340)},
  };
  for (const auto& c : cases)
  {
    Background(c.item);
    EXPECT_EQ(handle->GetRECT(), c.square) << c.item;
    // The triangle is fixed; at 800% only its corner shows in the square.
    EXPECT_EQ(handle->GetTriangleRect(), t);
  }
}

TEST_F(WindowSize, TheHandleIsAYellowTriangleThatLightsUnderThePointer)
{
  qmtest::NullPlug dlg;
  qmtest::RecordingCanvas g(dlg, 1768, 1340, 0.5f);
  auto* handle = new IHMCornerResizer(IRECT(0, 0, 1768, 1340), 32.f);
  g.AttachCornerResizer(handle, kResizeModeScale, false);
  const auto drawn = [&] {
    g.log.clear();
    handle->Draw(g);
    std::string all;
    for (const std::string& line : g.log) all += line + "; ";
    return all;
  };
  const std::string normal = drawn();
  EXPECT_EQ(normal, "clear; move 1705,1331; line 1759,1277; line 1759,1331; close; fill (32,255,255,0) rule0; ");
  handle->OnMouseOver(1750, 1330, IMouseMod());
  EXPECT_NE(drawn().find("fill (128,255,255,0)"), std::string::npos);
  handle->OnMouseOut();
  g.StartDragResize();
  EXPECT_NE(drawn().find("fill (128,255,255,0)"), std::string::npos);
}

}  // namespace
}  // namespace qmmenu
