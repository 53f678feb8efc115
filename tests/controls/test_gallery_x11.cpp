// The whole control gallery in a real window: every section laid out in its card, as the
// server shows it at rest.
#include "controls/gallery_fixture.h"

namespace qmtest {
namespace {

using GalleryX11 = GalleryWindow;

TEST_F(GalleryX11, ShowsEverySectionAtRest)
{
  QM_REQUIRE_DISPLAY();
  Open();
  const platform::Ref<platform::Image> shot = Shot(true);
  ASSERT_TRUE(shot) << "the server did not show the gallery";
  EXPECT_EQ(shot->PixelWidth(), width);
  EXPECT_EQ(shot->PixelHeight(), height);
  EXPECT_TRUE(MatchesGolden(*shot, "controls", "gallery", 8, 60));
}

}  // namespace
}  // namespace qmtest
