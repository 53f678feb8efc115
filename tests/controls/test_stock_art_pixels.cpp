// The bitmap extras and the SVG controls drawn by the Vellum back end on the headless GPU
// with the stock sample pictures, read back at scale 1 and 2: where the turning knobs point,
// the meter's lit segments, the toggle's replaced fill, then each row against a golden.
#include <cmath>

#include "ICanvas/Controls/IBitmapControls.h"
#include "ICanvas/Controls/ISVGControl.h"
#include "IDeck/IDeckPaths.h"
#include "canvas/canvas_fixture.h"
#include "common/golden.h"

namespace qmtest {
namespace {

// The sample pictures' folder (the build's resource folder), ending in "/".
std::string StockArt(const char* name)
{
  KIT_String dir;
  ideck::PluginPath(dir, ideck::kAppBundleID);
  return std::string(dir.Get()) + name;
}

class StockArtPixels : public VellumCanvasTest, public ::testing::WithParamInterface<float>
{
protected:
  uint32_t At(const platform::Image& img, float x, float y) const
  {
    const float s = GetParam();
    return img.PixelAt((int)(x * s), (int)(y * s));
  }
  static int Brightness(uint32_t p) { return (R(p) + G(p) + B(p)) / 3; }
};

TEST_P(StockArtPixels, BitmapExtras)
{
  const float s = GetParam();
  Make(420, 90, 1.f, s);
  Paint({0, 0, 420, 90}, [](ICanvas& g, const IRECT& r) { g.FillRect(COLOR_WHITE, r); });
  const IBitmap cap = g->LoadBitmap(StockArt("stock_rotater.png").c_str(), 1);
  const IBitmap font = g->LoadBitmap(StockArt("stock_font.png").c_str(), 96, true);
  const IBitmap meter = g->LoadBitmap(StockArt("stock_meter.png").c_str(), 13);
  ASSERT_TRUE(cap.IsValid() && font.IsValid() && meter.IsValid());
  const double capValues[] = {0., 0.25, 0.5, 1.};
  for (int i = 0; i < 4; ++i)
    g->AttachControl(new IBKnobRotaterControl(10.f + 56.f * (float)i, 10, cap, -1))->SetValue(capValues[i]);
  IText far = DEFAULT_TEXT;
  far.mAlign = kAlignFar;
  g->AttachControl(new IBTextControl({10, 66, 210, 84}, font, far, "Step 16 / C#4", 10, 16));
  const double meterValues[] = {0., 0.5, 1.};
  for (int i = 0; i < 3; ++i)
    g->AttachControl(new IBMeterControl(250.f + 24.f * (float)i, 10, meter))->SetValue(meterValues[i]);
  auto img = Frame();
  ASSERT_TRUE(img);

  // Upright at 0.5: the pointer is straight up. At 0.25 it has turned 65 degrees anticlockwise.
  const float r = 17.f;
  const auto tip = [&](int knob, double degrees) {
    const double a = degrees * M_PI / 180.;
    return At(*img, 34.f + 56.f * (float)knob + r * (float)std::sin(a), 34.f - r * (float)std::cos(a));
  };
  EXPECT_GT(Brightness(tip(2, 0.)), 200) << "the pointer of the upright knob";
  EXPECT_GT(Brightness(tip(1, -65.)), 200) << "the pointer at 0.25";
  EXPECT_LT(Brightness(tip(1, 0.)), 150) << "nothing upright at 0.25";
  EXPECT_GT(Brightness(tip(3, 130.)), 200) << "the pointer at 1";
  // The meter's top segment: dim at 0 and 0.5, red at 1; its bottom segment lit from 0.5.
  const uint32_t top0 = At(*img, 257, 14), top1 = At(*img, 305, 14), bottom = At(*img, 281, 65);
  EXPECT_GT(R(top1), 200);
  EXPECT_LT(G(top1), 100);
  EXPECT_LT(R(top0), 100);
  EXPECT_GT(G(bottom), 180);
  EXPECT_TRUE(MatchesGolden(*img, "controls", s == 1.f ? "bitmap_extras" : "bitmap_extras@2x", 3, 30));
}

TEST_P(StockArtPixels, SVGControls)
{
  const float s = GetParam();
  Make(460, 140, 1.f, s);
  Paint({0, 0, 460, 140}, [](ICanvas& g, const IRECT& r) { g.FillRect(COLOR_WHITE, r); });
  auto svg = [&](const char* name) { return g->LoadSVG(StockArt(name).c_str()); };
  const ISVG off = svg("stock_button_off.svg"), on = svg("stock_button_on.svg"), led = svg("stock_led.svg");
  const ISVG knob = svg("stock_knob.svg"), handle = svg("stock_handle.svg");
  const ISVG trackH = svg("stock_track_h.svg"), trackV = svg("stock_track_v.svg");
  const std::vector<ISVG> waves = {svg("stock_wave_0.svg"), svg("stock_wave_1.svg"), svg("stock_wave_2.svg")};
  ASSERT_TRUE(off.IsValid() && on.IsValid() && led.IsValid() && knob.IsValid() && handle.IsValid() &&
              trackH.IsValid() && trackV.IsValid() && waves[2].IsValid());
  g->AttachControl(new ISVGButtonControl({10, 10, 70, 40}, nullptr, off, on));
  g->AttachControl(new ISVGButtonControl({80, 10, 140, 40}, nullptr, off, on))->SetValue(1.);
  const ISVGStateColors ledColors = {IColor(255, 70, 80, 84), IColor(255, 60, 200, 90), IColor(255, 110, 120, 124),
                                     IColor(255, 120, 230, 140)};
  g->AttachControl(new ISVGToggleControl({150, 13, 174, 37}, nullptr, led, ledColors, kColorReplaceFill));
  g->AttachControl(new ISVGToggleControl({184, 13, 208, 37}, nullptr, led, ledColors, kColorReplaceFill))->SetValue(1.);
  const double knobValues[] = {0., 0.5, 1.};
  for (int i = 0; i < 3; ++i)
    g->AttachControl(new ISVGKnobControl({220.f + 56.f * (float)i, 4, 268.f + 56.f * (float)i, 52}, knob))
      ->SetValue(knobValues[i]);
  for (int i = 0; i < 3; ++i)
    g->AttachControl(new ISVGSwitchControl({10.f + 50.f * (float)i, 70, 50.f + 50.f * (float)i, 100}, waves))
      ->SetValue(0.5 * i);
  g->AttachControl(new ISVGSliderControl({170, 70, 330, 98}, handle, trackH, -1, kHorizontal))->SetValue(0.3);
  g->AttachControl(new ISVGSliderControl({400, 10, 420, 130}, handle, trackV, -1, kVertical))->SetValue(0.75);
  auto img = Frame();
  ASSERT_TRUE(img);

  // The toggles' fills are replaced: dark grey off, green on.
  const uint32_t ledOff = At(*img, 162, 25), ledOn = At(*img, 196, 25);
  EXPECT_NEAR(R(ledOff), 70, 4);
  EXPECT_NEAR(G(ledOn), 200, 4);
  EXPECT_NEAR(R(ledOn), 60, 4);
  // The middle knob is upright: its accent pointer is straight above the centre.
  const uint32_t pointer = At(*img, 300, 16);
  EXPECT_GT(B(pointer), R(pointer) + 40) << "the accent colour";
  EXPECT_TRUE(MatchesGolden(*img, "controls", s == 1.f ? "svg_controls" : "svg_controls@2x", 3, 30));
}

INSTANTIATE_TEST_SUITE_P(Scales, StockArtPixels, ::testing::Values(1.f, 2.f));

}  // namespace
}  // namespace qmtest
