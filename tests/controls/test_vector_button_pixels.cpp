// The vector label and push buttons drawn by the Vellum back end on the headless GPU and
// read back by pixels at scale 1 and 2: face colours of the unpressed, pressed and disabled
// button, then the whole row against a golden picture.
#include "ICanvas/Controls/IVButtonControl.h"
#include "ICanvas/Controls/IVLabelControl.h"
#include "canvas/canvas_fixture.h"
#include "common/golden.h"

namespace qmtest {
namespace {

class VButtonPixels : public VellumCanvasTest, public ::testing::WithParamInterface<float>
{};

TEST_P(VButtonPixels, LabelAndButtonsInEachState)
{
  const float s = GetParam();
  Make(400, 80, 1.f, s);
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", kRoboto));
  Paint({0, 0, 400, 80}, [](ICanvas& g, const IRECT& r) { g.FillRect(COLOR_WHITE, r); });
  // Value texts in the middle, as a menu button shows them.
  IVStyle style;
  style.valueText.mVAlign = kVAlignMiddle;
  g->AttachControl(new IVLabelControl({10, 20, 100, 60}, "Label", style));
  IVButtonControl* buttons[3];
  for (int i = 0; i < 3; ++i)
  {
    const float x = 110.f + 95.f * (float)i;
    buttons[i] = static_cast<IVButtonControl*>(
      g->AttachControl(new IVButtonControl({x, 10, x + 85, 70}, nullptr, "Push", style, false, true)));
    buttons[i]->SetValueStr(i == 0 ? "Off" : i == 1 ? "On" : "Idle");
  }
  buttons[1]->SetValue(1.);
  buttons[2]->SetDisabled(true);
  auto img = Frame();
  ASSERT_TRUE(img);

  // Faces: unpressed, pressed, and unpressed greyed by a quarter, read inside the frame above
  // the value text.
  const IColor faces[] = {DEFAULT_FGCOLOR, DEFAULT_PRCOLOR, DEFAULT_FGCOLOR.WithContrast(-0.25f)};
  for (int i = 0; i < 3; ++i)
  {
    const IRECT w = buttons[i]->GetWidgetBounds();
    const float x = w.L + 12.f, y = w.T + 8.f;
    const uint32_t p = img->PixelAt((int)(x * s), (int)(y * s));
    EXPECT_NEAR(R(p), faces[i].R, 3) << i;
    EXPECT_NEAR(G(p), faces[i].G, 3) << i;
  }
  // The label's frame on white.
  const uint32_t frame = img->PixelAt((int)(10 * s), (int)(40 * s));
  EXPECT_LT(R(frame), 200) << "the label's frame is drawn";
  EXPECT_TRUE(MatchesGolden(*img, "controls", s == 1.f ? "vector_buttons" : "vector_buttons@2x", 3, 30));
}

INSTANTIATE_TEST_SUITE_P(Scales, VButtonPixels, ::testing::Values(1.f, 2.f));

}  // namespace
}  // namespace qmtest
