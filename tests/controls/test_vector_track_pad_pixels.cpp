// The vector track controls, range sliders, XY pads, plot, group and colour swatch drawn by
// the Vellum back end on the headless GPU and read back at scale 1 and 2: the colours where
// the range is filled, the handle sits and the swatches lie, then the whole panel against a
// golden picture.
#include "ICanvas/Controls/IVColorSwatchControl.h"
#include "ICanvas/Controls/IVGroupControl.h"
#include "ICanvas/Controls/IVPlotControl.h"
#include "ICanvas/Controls/IVRangeSliderControl.h"
#include "ICanvas/Controls/IVTrackControlBase.h"
#include "ICanvas/Controls/IVXYPadControl.h"
#include "canvas/canvas_fixture.h"
#include "common/golden.h"

#include <cmath>

namespace qmtest {
namespace {

// A bank of meters on the track base: label and tracks.
class Meters : public IVTrackControlBase
{
public:
  using IVTrackControlBase::IVTrackControlBase;
  void Draw(ICanvas& g) override
  {
    DrawBackground(g, mRECT);
    DrawLabel(g);
    DrawWidget(g);
  }
};

class VTrackPadPixels : public VellumCanvasTest, public ::testing::WithParamInterface<float>
{};

TEST_P(VTrackPadPixels, PanelOfEachControl)
{
  const float s = GetParam();
  Make(560, 300, 1.f, s);
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", kRoboto));
  Paint({0, 0, 560, 300}, [](ICanvas& g, const IRECT& r) { g.FillRect(COLOR_WHITE, r); });

  auto* range = static_cast<IVRangeSliderControl*>(
    g->AttachControl(new IVRangeSliderControl({10, 10, 210, 70}, {-1, -1}, "Range", DEFAULT_STYLE, kHorizontal)));
  range->SetValue(0.25, 0);
  range->SetValue(0.75, 1);
  auto* vrange = static_cast<IVRangeSliderControl*>(
    g->AttachControl(new IVRangeSliderControl({220, 10, 280, 170}, {-1, -1}, "V", DEFAULT_STYLE, kVertical)));
  vrange->SetValue(0.2, 0);
  vrange->SetValue(0.6, 1);
  auto* meters = static_cast<Meters*>(
    g->AttachControl(new Meters({10, 80, 210, 170}, "Meters", DEFAULT_STYLE, {-1, -1, -1, -1}, 0, kVertical)));
  auto* steps = static_cast<Meters*>(
    g->AttachControl(new Meters({10, 180, 210, 290}, "Steps", DEFAULT_STYLE, {-1, -1, -1}, 4, kHorizontal)));
  const double levels[] = {0.1, 0.5, 0.8, 1.0};
  for (int i = 0; i < 4; ++i) meters->SetValue(levels[i], i);
  for (int i = 0; i < 3; ++i) steps->SetValue(levels[i + 1] - 0.1, i);

  IVStyle group;
  group.roundness = 0.2f;
  g->AttachControl(new IVGroupControl({290, 10, 550, 180}, "Pad and plot", 10.f, group));
  auto* pad = static_cast<IVXYPadControl*>(
    g->AttachControl(new IVXYPadControl({300, 30, 410, 170}, {-1, -1}, "XY", DEFAULT_STYLE, 8.f)));
  pad->SetValue(0.7, 0);
  pad->SetValue(0.3, 1);
  const IColor red(255, 200, 40, 40), blue(255, 40, 80, 200);
  auto* plot = static_cast<IVPlotControl*>(g->AttachControl(new IVPlotControl(
    {420, 30, 540, 170},
    {{red, [](double x) { return std::sin(x * 6.2831853); }}, {blue, [](double x) { return 2. * x - 1.; }}}, 64, "Plot",
    DEFAULT_STYLE, -1.f, 1.f, true)));
  IVStyle swatchStyle;
  swatchStyle.colorSpec.SetColor(kX1, IColor(255, 230, 160, 30));
  auto* swatch = static_cast<IVColorSwatchControl*>(g->AttachControl(new IVColorSwatchControl(
    {290, 190, 550, 290}, "Colours", nullptr, swatchStyle, IVColorSwatchControl::ECellLayout::kGrid,
    {kBG, kFG, kPR, kFR, kHL, kSH, kX1, kX2, kX3}, {"BG", "FG", "PR", "FR", "HL", "SH", "X1", "X2", "X3"})));
  auto img = Frame();
  ASSERT_TRUE(img);
  auto at = [&](float x, float y) { return img->PixelAt((int)(x * s), (int)(y * s)); };

  // The range between the handles in the extra colour (black), the track outside it bare.
  const IRECT track = range->GetTrackBounds(0);
  EXPECT_LT(R(at(track.L + track.W() * 0.5f, track.MH())), 30) << "filled between the handles";
  EXPECT_GT(R(at(track.L + track.W() * 0.1f, track.MH())), 200) << "not filled outside them";
  // The pad's handle face, and the plot's graphs in their colours somewhere on their columns.
  const IRECT h = pad->GetHandleBounds();
  EXPECT_NEAR(R(at(h.MW(), h.MH())), DEFAULT_FGCOLOR.R, 4);
  const IRECT p = plot->GetPlotBounds();
  auto columnHas = [&](float x, const IColor& c) {
    for (float y = p.T; y <= p.B; y += 0.5f)
      if (std::abs(R(at(x, y)) - c.R) < 40 && std::abs(B(at(x, y)) - c.B) < 40 && std::abs(G(at(x, y)) - c.G) < 40)
        return true;
    return false;
  };
  EXPECT_TRUE(columnHas(p.MW(), blue));
  EXPECT_TRUE(columnHas(p.L + p.W() * 0.25f, red));
  // The swatch's X1 cell (row 3, column 1) in its own colour.
  const IRECT x1 = swatch->GetCellRect(6);
  const uint32_t px = at(x1.R - x1.W() * 0.12f, x1.MH());
  EXPECT_NEAR(R(px), 230, 3);
  EXPECT_NEAR(G(px), 160, 3);
  EXPECT_TRUE(MatchesGolden(*img, "controls", s == 1.f ? "vector_tracks_pads" : "vector_tracks_pads@2x", 3, 40));
}

INSTANTIATE_TEST_SUITE_P(Scales, VTrackPadPixels, ::testing::Values(1.f, 2.f));

}  // namespace
}  // namespace qmtest
