// The Vellum back end's paths and paints: the drawing interface's shapes compared with cairo
// drawing the same calls, and the mappings cairo does not share (blends, gradients made from
// two stops, dashes drawn by the back end) checked by their pixels.
#include "canvas_fixture.h"
#include "common/cairo_canvas.h"
#include "common/golden.h"

namespace qmtest {
namespace {

using Scene = void (*)(ICanvas&);

struct SceneCase
{
  const char* name;
  Scene draw;
};

const SceneCase kScenes[] = {
  {"rects",
   [](ICanvas& g) {
     g.FillRect(COLOR_RED, IRECT(4, 4, 30, 20));
     g.DrawRect(COLOR_BLUE, IRECT(34.5f, 4.5f, 60.5f, 30.5f), nullptr, 1.f);
     g.FillRoundRect(COLOR_GREEN, IRECT(4, 34, 40, 60), 6.f);
   }},
  {"circles_and_arcs",
   [](ICanvas& g) {
     g.FillCircle(COLOR_ORANGE, 20, 20, 14);
     g.DrawArc(COLOR_BLACK, 45, 40, 15, -90, 90, nullptr, 3.f);
     g.DrawCircle(COLOR_BLUE, 20, 48, 10, nullptr, 2.f);
   }},
  {"polygon_and_lines",
   [](ICanvas& g) {
     g.FillTriangle(COLOR_BLUE, 5, 60, 30, 5, 55, 60);
     g.DrawLine(COLOR_BLACK, 2, 2, 62, 40, nullptr, 2.f);
     g.DrawLine(COLOR_RED, 2, 62.5f, 62, 62.5f, nullptr, 1.f);
   }},
  {"transformed",
   [](ICanvas& g) {
     g.PathTransformSave();
     g.PathTransformTranslate(32, 32);
     g.PathTransformRotate(30.f);
     g.FillRect(COLOR_GREEN, IRECT(-18, -8, 18, 8));
     g.PathTransformRestore();
     g.FillEllipse(COLOR_RED, IRECT(40, 4, 60, 14));
   }},
};

// The pixels that differ from cairo's by more than a tolerance; with any, the two images and
// their difference are written to test-output/canvas under the name.
int DifferencesFromCairo(const platform::Image& img, const CairoImage& expected, const std::string& name)
{
  const int w = expected.W(), h = expected.H();
  int bad = 0;
  std::vector<uint32_t> diff((size_t)w * h, 0xFFFFFFFFu);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ChannelDistance(img.PixelAt(x, y), expected.Pixel(x, y)) > 48)
      {
        ++bad;
        diff[(size_t)(y * w + x)] = 0xFFFF0000u;
      }
  if (bad)
  {
    const std::string out = TestOutputFolder("canvas") + "/" + name;
    img.WritePng(out + ".actual.png");
    expected.WritePng(out + ".expected.png");
    platform::Image::FromPixels(diff.data(), w, h, w * 4)->WritePng(out + ".diff.png");
  }
  return bad;
}

class ShapesVsCairo : public VellumCanvasTest, public ::testing::WithParamInterface<SceneCase>
{};

TEST_P(ShapesVsCairo, DrawsWhatCairoDraws)
{
  const SceneCase& c = GetParam();
  constexpr int kSize = 64;
  CairoImage expected(kSize, kSize);
  {
    CairoCanvas cairo(plug, expected);
    c.draw(cairo);
  }
  Make(kSize, kSize);
  Paint(g->GetBounds(), [&](ICanvas& v, const IRECT& r) {
    v.FillRect(COLOR_WHITE, r);
    c.draw(v);
  });
  auto img = Frame();
  // Curves are flattened differently: only edge pixels may differ, and few of them.
  EXPECT_LE(DifferencesFromCairo(*img, expected, c.name), kSize * kSize / 100)
    << c.name << " differs from cairo; see test-output/canvas";
}

INSTANTIATE_TEST_SUITE_P(Scenes, ShapesVsCairo, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneCase>& i) { return std::string(i.param.name); });

// A bitmap drawn turned, or at another size than its own, is sampled between its texels as
// cairo's bilinear filter samples it: a checkerboard's inner edges come out smooth, with no
// steps of whole texels. Drawn over white at draw scales 1 and 2, upright and turned.
struct BitmapCase
{
  const char* name;
  float drawScale, screenScale;
  float angle;
};

class BitmapsVsCairo : public VellumCanvasTest, public ::testing::WithParamInterface<BitmapCase>
{};

TEST_P(BitmapsVsCairo, SampledAsCairoSamples)
{
  const BitmapCase& c = GetParam();
  constexpr int kCells = 6, kCell = 5, kSide = kCells * kCell, kSize = 64;
  std::vector<uint32_t> px((size_t)kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      px[(size_t)(y * kSide + x)] = (x / kCell + y / kCell) % 2 ? 0xFF2040C0u : 0xFFF0E0A0u;
  TempFolder folder("qm-bitmap-sampling");
  const std::string file = folder.Path() + "/checker.png";
  ASSERT_TRUE(platform::Image::FromPixels(px.data(), kSide, kSide, kSide * 4)->WritePng(file));
  const auto draw = [&](ICanvas& g) {
    g.FillRect(COLOR_WHITE, IRECT(0, 0, kSize, kSize));
    g.DrawRotatedBitmap(g.LoadBitmap(file.c_str()), kSize / 2.f, kSize / 2.f, c.angle);
  };
  const float scale = c.drawScale * c.screenScale;
  const int pixels = (int)((float)kSize * scale);
  CairoImage expected(pixels, pixels);
  {
    CairoCanvas cairo(plug, expected, scale);
    draw(cairo);
  }
  Make(kSize, kSize, c.drawScale, c.screenScale);
  Paint(g->GetBounds(), [&](ICanvas& v, const IRECT&) { draw(v); });
  auto img = Frame();
  ASSERT_TRUE(img);
  // Sampling the nearest texel instead leaves a step along every inner edge.
  EXPECT_LE(DifferencesFromCairo(*img, expected, std::string("bitmap_") + c.name), pixels * pixels / 400)
    << c.name << " differs from cairo; see test-output/canvas";
}

const BitmapCase kBitmapCases[] = {
  {"turned_1x", 1.f, 1.f, 30.f},       {"turned_2x", 2.f, 1.f, 30.f},           {"upright_2x", 2.f, 1.f, 0.f},
  {"turned_back_2x", 2.f, 1.f, -65.f}, {"turned_on_screen_2x", 1.f, 2.f, 30.f},
};

INSTANTIATE_TEST_SUITE_P(Draws, BitmapsVsCairo, ::testing::ValuesIn(kBitmapCases),
                         [](const ::testing::TestParamInfo<BitmapCase>& i) { return std::string(i.param.name); });

TEST_F(VellumCanvasTest, AdditiveBlendAddsAndTheNextFillIsSourceOverAgain)
{
  Make(30, 10);
  Paint(g->GetBounds(), [](ICanvas& c, const IRECT&) {
    c.FillRect(IColor(255, 100, 0, 0), IRECT(0, 0, 30, 10));
    const IBlend add(kBlendAdd, 1.f);
    c.FillRect(IColor(255, 0, 0, 100), IRECT(0, 0, 10, 10), &add);
    c.FillRect(IColor(128, 0, 0, 255), IRECT(10, 0, 20, 10));
  });
  auto img = Frame();
  EXPECT_EQ(img->PixelAt(5, 5), 0xFF640064u) << "red plus blue";
  EXPECT_NEAR(R(img->PixelAt(15, 5)), 50, 2) << "half blue over red";
  EXPECT_NEAR(B(img->PixelAt(15, 5)), 128, 2);
}

TEST_F(VellumCanvasTest, APreservedFillKeepsThePathForTheStroke)
{
  Make(30, 30);
  Paint(g->GetBounds(), [](ICanvas& c, const IRECT&) {
    c.PathRect(IRECT(5, 5, 25, 25));
    IFillOptions keep;
    keep.mPreserve = true;
    c.PathFill(IPattern(COLOR_RED), keep);
    c.PathStroke(IPattern(COLOR_BLUE), 2.f);
    c.PathStroke(IPattern(COLOR_GREEN), 2.f);  // the stroke consumed the path: nothing
  });
  auto img = Frame();
  EXPECT_EQ(img->PixelAt(15, 15), 0xFFFF0000u);
  EXPECT_EQ(img->PixelAt(5, 15), 0xFF0000FFu);
}

TEST_F(VellumCanvasTest, ArcsStartAtTwelveOClockAndRunClockwise)
{
  Make(40, 40);
  Paint(g->GetBounds(), [](ICanvas& c, const IRECT&) {
    c.PathMoveTo(20, 20);
    c.PathArc(20, 20, 15, 0, 90);
    c.PathClose();
    c.PathFill(IPattern(COLOR_BLACK));
  });
  auto img = Frame();
  EXPECT_EQ(A(img->PixelAt(28, 12)), 255) << "upper right quarter filled";
  for (auto [x, y] : {std::pair{12, 12}, {12, 28}, {28, 28}}) EXPECT_EQ(A(img->PixelAt(x, y)), 0) << x << "," << y;
}

TEST_F(VellumCanvasTest, GradientsRunInPatternSpace)
{
  Make(20, 20);
  Paint(g->GetBounds(), [](ICanvas& c, const IRECT& r) {
    IPattern linear(kLinearPattern);  // pattern space y from 0 to 1 is user space 0..20
    linear.AddStop(COLOR_BLACK, 0.f);
    linear.AddStop(COLOR_GREEN, 0.5f);  // a middle stop is not used
    linear.AddStop(COLOR_WHITE, 1.f);
    linear.mTransform = IMatrix(1.0 / 20, 0, 0, 1.0 / 20, 0, 0);
    c.PathRect(IRECT(0, 0, 10, 20));
    c.PathFill(linear);
    IPattern radial(kRadialPattern);  // radius 8 around (15, 10); solid inside half of it
    radial.AddStop(COLOR_RED, 0.5f);
    radial.AddStop(COLOR_BLUE, 1.f);
    radial.mTransform = IMatrix(1.0 / 8, 0, 0, 1.0 / 8, -15.0 / 8, -10.0 / 8);
    c.PathRect(IRECT(10, 0, 20, 20));
    c.PathFill(radial);
    (void)r;
  });
  auto img = Frame();
  EXPECT_LT(R(img->PixelAt(5, 0)), 16);
  EXPECT_NEAR(R(img->PixelAt(5, 10)), 128, 10);
  EXPECT_EQ(G(img->PixelAt(5, 10)), R(img->PixelAt(5, 10))) << "no green from the middle stop";
  EXPECT_GT(R(img->PixelAt(5, 19)), 240);
  EXPECT_EQ(img->PixelAt(15, 10), 0xFFFF0000u) << "inside the inner radius";
  EXPECT_GT(B(img->PixelAt(19, 19)), 240) << "outside the outer radius";
}

// Dashes: the pixels covered along a dotted line and the top edge of a flat dotted rectangle.
TEST_F(VellumCanvasTest, DottedLinesAndRectanglesDrawTheirDashes)
{
  Make(40, 20);
  Paint(g->GetBounds(), [](ICanvas& c, const IRECT&) {
    c.DrawDottedLine(COLOR_BLACK, 0, 5, 40, 5, nullptr, 2.f, 10.f);  // 4 dash lengths: [0,10] and [20,30]
    c.DrawDottedRect(COLOR_BLACK, IRECT(10, 15, 20, 15), nullptr, 2.f, 2.f);  // height 0: 3 dashes right and back
    c.DrawDottedLine(COLOR_BLACK, 0, 10, 40, 10, nullptr, 2.f, 0.f);  // no dash length: nothing, no hang
  });
  auto img = Frame();
  std::string line, flat;
  for (int x = 0; x < 40; ++x) line += A(img->PixelAt(x, 5)) > 128 ? '#' : '.';
  for (int x = 8; x < 22; ++x) flat += A(img->PixelAt(x, 15)) > 128 ? '#' : '.';
  EXPECT_EQ(line, "##########..........##########..........");
  EXPECT_EQ(flat, "..##..##..##..");
  for (int x = 0; x < 40; ++x) EXPECT_EQ(A(img->PixelAt(x, 10)), 0) << x;
}

TEST_F(VellumCanvasTest, NothingIsDrawnOutsideTheDirtyRegion)
{
  Make(40, 40);
  Paint(g->GetBounds(), [](ICanvas& c, const IRECT& r) { c.FillRect(COLOR_WHITE, r); });
  IControl* small = Paint(IRECT(10, 10, 20, 20), [](ICanvas& c, const IRECT&) {
    c.FillRect(COLOR_RED, IRECT(0, 0, 40, 40));  // far outside its own rectangle
  });
  Frame();
  small->SetDirty(false);
  auto img = Frame();
  EXPECT_EQ(img->PixelAt(15, 15), 0xFFFF0000u);
  EXPECT_EQ(img->PixelAt(35, 35), 0xFFFFFFFFu) << "outside the control's padded rectangle";
}

}  // namespace
}  // namespace qmtest
