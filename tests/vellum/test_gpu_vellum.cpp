// Vellum drawn through the GPU renderer into an offscreen framebuffer and read back: exact
// solid fills, edges through the middle of a pixel near half coverage, strokes, caps and
// joins, gradients, image patterns, global alpha, compositing, scissoring, layers and the
// device pixel ratio.
#include "tests/vellum/gpu_target.h"

#include <functional>
#include <map>

namespace {
const Rgba kClearPixel{0, 0, 0, 0};
const Rgba kRedPixel{255, 0, 0, 255};
}  // namespace

class GpuVellum : public GpuTarget
{
protected:
  void Frame(const std::function<void()>& draw, float ratio = 1)
  {
    vlmBeginFrame(ctx, W / ratio, H / ratio, ratio);
    draw();
    vlmEndFrame(ctx);
  }

  void FillRect(float x, float y, float w, float h, VLMcolor c)
  {
    vlmBeginPath(ctx);
    vlmRect(ctx, x, y, w, h);
    vlmFillColor(ctx, c);
    vlmFill(ctx);
  }

  int Alpha(int x, int y) { return At(x, y)[3]; }

  // Pixels of every column, or row, read along one line.
  std::vector<Rgba> Row(int y)
  {
    std::vector<Rgba> px = Pixels();
    return {px.begin() + y * W, px.begin() + (y + 1) * W};
  }
};

TEST_F(GpuVellum, SolidFillsAreExactOnPixelEdgesAndHalfOnPixelCentres)
{
  Frame([&] { FillRect(4, 3, 8, 6, vlmRGBA(255, 0, 0, 255)); });
  std::vector<Rgba> px = Pixels();
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      EXPECT_EQ(px[y * W + x], x >= 4 && x < 12 && y >= 3 && y < 9 ? kRedPixel : kClearPixel)
        << x << "," << y << Picture(px);
  Clear();
  Frame([&] { FillRect(4.5f, 3, 7, 6, vlmRGBA(255, 0, 0, 255)); });
  EXPECT_NEAR(Alpha(4, 5), 128, 8) << "left edge through the pixel's centre";
  EXPECT_NEAR(Alpha(11, 5), 128, 8) << "right edge";
  EXPECT_EQ(Alpha(5, 5), 255);
  EXPECT_EQ(Alpha(3, 5), 0);
}

// A 2-wide line on y = 8 covers rows 7 and 8; on y = 8.5 it covers row 8 and half of 7 and 9.
TEST_F(GpuVellum, StrokesCoverTheirWidthWithHalfCoveredEdges)
{
  Frame([&] {
    vlmBeginPath(ctx);
    vlmMoveTo(ctx, 2, 8);
    vlmLineTo(ctx, 14, 8);
    vlmStrokeWidth(ctx, 2);
    vlmStrokeColor(ctx, vlmRGBA(255, 0, 0, 255));
    vlmStroke(ctx);
  });
  EXPECT_EQ(At(8, 7), kRedPixel);
  EXPECT_EQ(At(8, 8), kRedPixel);
  EXPECT_EQ(Alpha(8, 6), 0);
  EXPECT_EQ(Alpha(8, 9), 0);
  Clear();
  Frame([&] {
    vlmBeginPath(ctx);
    vlmMoveTo(ctx, 8.5f, 2);  // vertical this time, upwards and downwards alike
    vlmLineTo(ctx, 8.5f, 14);
    vlmStrokeWidth(ctx, 2);
    vlmStrokeColor(ctx, vlmRGBA(255, 0, 0, 255));
    vlmStroke(ctx);
  });
  EXPECT_EQ(Alpha(8, 8), 255);
  EXPECT_NEAR(Alpha(7, 8), 128, 8);
  EXPECT_NEAR(Alpha(9, 8), 128, 8);
  EXPECT_EQ(Alpha(6, 8), 0);
}

// A 4-wide line from x = 4 to 12 on y = 8: where each cap ends, on the line's axis and near
// the corner of a square cap.
TEST_F(GpuVellum, LineCapsEndWhereTheirShapeSays)
{
  struct Case
  {
    int cap;
    int axisAt3, axisAt1, corner;  // alpha at (3, 7), (1, 7) and (2, 6)
  } cases[] = {{VLM_LINE_BUTT, 0, 0, 0}, {VLM_LINE_SQUARE, 255, 0, 255}, {VLM_LINE_ROUND, 255, 0, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.cap);
    Clear();
    Frame([&] {
      vlmBeginPath(ctx);
      vlmMoveTo(ctx, 4, 8);
      vlmLineTo(ctx, 12, 8);
      vlmStrokeWidth(ctx, 4);
      vlmLineCap(ctx, c.cap);
      vlmStrokeColor(ctx, vlmRGBA(255, 0, 0, 255));
      vlmStroke(ctx);
    });
    std::vector<Rgba> px = Pixels();
    EXPECT_NEAR(px[7 * W + 3][3], c.axisAt3, 40) << Picture(px);
    EXPECT_EQ(px[7 * W + 1][3], c.axisAt1);
    EXPECT_NEAR(px[6 * W + 2][3], c.corner, 40);
  }
}

// A 4-wide corner from (4, 14) up to (4, 4) and right to (14, 4). Its outer corner pixel (2, 2)
// is covered by a miter only; beside it, (3, 2) is cut by a bevel through its centre and lies
// mostly inside a round join.
TEST_F(GpuVellum, LineJoinsShapeTheOuterCorner)
{
  std::map<int, std::pair<int, int>> alpha;  // join: corner, beside
  for (int join : {VLM_LINE_MITER, VLM_LINE_BEVEL, VLM_LINE_ROUND})
  {
    Clear();
    Frame([&] {
      vlmBeginPath(ctx);
      vlmMoveTo(ctx, 4, 14);
      vlmLineTo(ctx, 4, 4);
      vlmLineTo(ctx, 14, 4);
      vlmStrokeWidth(ctx, 4);
      vlmLineJoin(ctx, join);
      vlmStrokeColor(ctx, vlmRGBA(255, 0, 0, 255));
      vlmStroke(ctx);
    });
    std::vector<Rgba> px = Pixels();
    alpha[join] = {px[2 * W + 2][3], px[2 * W + 3][3]};
    EXPECT_EQ(px[8 * W + 3][3], 255) << "the vertical leg" << Picture(px);
    EXPECT_EQ(px[3 * W + 8][3], 255) << "the horizontal leg";
  }
  EXPECT_EQ(alpha[VLM_LINE_MITER], std::make_pair(255, 255));
  EXPECT_EQ(alpha[VLM_LINE_BEVEL].first, 0);
  EXPECT_NEAR(alpha[VLM_LINE_BEVEL].second, 128, 64);
  EXPECT_LT(alpha[VLM_LINE_ROUND].first, 64);
  EXPECT_GT(alpha[VLM_LINE_ROUND].second, alpha[VLM_LINE_BEVEL].second);
}

// Red to blue from left to right: red falls and blue rises pixel by pixel, each pixel opaque.
TEST_F(GpuVellum, LinearGradientRunsFromStartToEnd)
{
  Frame([&] {
    vlmBeginPath(ctx);
    vlmRect(ctx, 0, 0, W, H);
    vlmFillPaint(ctx, vlmLinearGradient(ctx, 0, 0, W, 0, vlmRGBA(255, 0, 0, 255), vlmRGBA(0, 0, 255, 255)));
    vlmFill(ctx);
  });
  std::vector<Rgba> row = Row(8);
  for (int x = 0; x < W; x++)
  {
    double t = (x + 0.5) / W;
    EXPECT_NEAR(row[x][0], 255 * (1 - t), 3) << x;
    EXPECT_NEAR(row[x][2], 255 * t, 3) << x;
    EXPECT_EQ(row[x][3], 255);
  }
}

TEST_F(GpuVellum, RadialGradientIsInnerColourInsideAndOuterOutside)
{
  Frame([&] {
    vlmBeginPath(ctx);
    vlmRect(ctx, 0, 0, W, H);
    vlmFillPaint(ctx, vlmRadialGradient(ctx, 8, 8, 2, 6, vlmRGBA(255, 0, 0, 255), vlmRGBA(0, 0, 255, 255)));
    vlmFill(ctx);
  });
  EXPECT_EQ(At(8, 8), kRedPixel);
  EXPECT_EQ(At(0, 0), (Rgba{0, 0, 255, 255}));
  Rgba mid = At(12, 8);  // 4.5 from the centre: between the radii
  EXPECT_GT(mid[0], 40);
  EXPECT_GT(mid[2], 40);
}

// Quadrants red, green / blue, white drawn as an image pattern: upright, and at half alpha.
TEST_F(GpuVellum, ImagePatternsAreUprightAndTakeTheirAlpha)
{
  const unsigned char quads[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  int image = vlmCreateImageRGBA(ctx, 2, 2, VLM_IMG_NEAREST, quads);
  ASSERT_NE(image, 0);
  for (float alpha : {1.0f, 0.5f})
  {
    Clear();
    Frame([&] {
      vlmBeginPath(ctx);
      vlmRect(ctx, 0, 0, W, H);
      vlmFillPaint(ctx, vlmImagePattern(ctx, 0, 0, W, H, 0, image, alpha));
      vlmFill(ctx);
    });
    int a = alpha == 1 ? 255 : 128;
    EXPECT_EQ(At(2, 2), (Rgba{a, 0, 0, a}));
    EXPECT_EQ(At(13, 2), (Rgba{0, a, 0, a}));
    EXPECT_EQ(At(2, 13), (Rgba{0, 0, a, a}));
    EXPECT_EQ(At(13, 13), (Rgba{a, a, a, a}));
  }
  vlmDeleteImage(ctx, image);
}

TEST_F(GpuVellum, GlobalAlphaAndCompositeOperations)
{
  Frame([&] {
    FillRect(0, 0, 8, H, vlmRGBA(0, 0, 255, 255));
    vlmGlobalAlpha(ctx, 0.5f);
    FillRect(0, 0, W, 8, vlmRGBA(255, 0, 0, 255));
    vlmGlobalAlpha(ctx, 1);
    vlmGlobalCompositeOperation(ctx, VLM_OP_DESTINATION_OUT);
    FillRect(0, 12, W, 4, vlmRGBA(0, 255, 0, 255));
  });
  EXPECT_EQ(At(12, 4), (Rgba{128, 0, 0, 128})) << "half red over nothing";
  EXPECT_EQ(At(4, 4), (Rgba{128, 0, 127, 255})) << "half red over blue";
  EXPECT_EQ(At(4, 8), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(At(4, 13), kClearPixel) << "cut out";
}

TEST_F(GpuVellum, NothingIsDrawnOutsideTheScissor)
{
  Frame([&] {
    vlmTranslate(ctx, 1, 2);
    vlmScissor(ctx, 2, 1, 5, 4);  // pixels 3..7 by 3..6 after the translation
    FillRect(-1, -2, W, H, vlmRGBA(255, 0, 0, 255));
  });
  std::vector<Rgba> px = Pixels();
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      EXPECT_EQ(px[y * W + x], x >= 3 && x < 8 && y >= 3 && y < 7 ? kRedPixel : kClearPixel)
        << x << "," << y << Picture(px);
}

// A scissor whose edges fall on pixel edges clips exactly (the renderer leaves the clipping to
// the scissor rectangle alone then); one with an edge through pixel centres covers those
// pixels half, and a rotated one still clips to its own shape, not its bounding box.
TEST_F(GpuVellum, ScissorEdgesAreExactOnPixelEdgesAndHalfOnPixelCentres)
{
  // At ratio 2, (1.5, 1) to (4.5, 3.5) in units is pixels 3..8 by 2..6.
  Frame(
    [&] {
      vlmScissor(ctx, 1.5f, 1, 3, 2.5f);
      FillRect(0, 0, W, H, vlmRGBA(255, 0, 0, 255));
    },
    2);
  std::vector<Rgba> px = Pixels();
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      EXPECT_EQ(px[y * W + x], x >= 3 && x < 9 && y >= 2 && y < 7 ? kRedPixel : kClearPixel)
        << x << "," << y << Picture(px);

  Clear();
  Frame([&] {
    vlmScissor(ctx, 2.5f, 3, 5, 4);  // left and right edges through the centres of columns 2 and 7
    FillRect(0, 0, W, H, vlmRGBA(255, 0, 0, 255));
  });
  px = Pixels();
  EXPECT_NEAR(px[4 * W + 2][3], 128, 8) << Picture(px);
  EXPECT_NEAR(px[4 * W + 7][3], 128, 8);
  EXPECT_EQ(px[4 * W + 4], kRedPixel);
  EXPECT_EQ(px[4 * W + 1], kClearPixel);
  EXPECT_EQ(px[4 * W + 8], kClearPixel);
  EXPECT_EQ(px[2 * W + 4], kClearPixel);
  EXPECT_EQ(px[7 * W + 4], kClearPixel);

  Clear();
  Frame([&] {
    vlmTranslate(ctx, 8, 8);
    vlmRotate(ctx, 3.14159265f / 4);
    vlmScissor(ctx, -4, -4, 8, 8);  // a diamond reaching 5.66 pixels from the centre
    vlmResetTransform(ctx);
    FillRect(0, 0, W, H, vlmRGBA(255, 0, 0, 255));
  });
  px = Pixels();
  EXPECT_EQ(px[8 * W + 8], kRedPixel) << Picture(px);
  for (auto [x, y] : {std::pair{3, 3}, {12, 3}, {3, 12}, {12, 12}})
    EXPECT_EQ(px[y * W + x], kClearPixel) << "corner " << x << "," << y << " of the bounding box" << Picture(px);
}

// A layer drawn on its own framebuffer, then composited into the main target as an image.
TEST_F(GpuVellum, LayersDrawIntoFramebuffersAndComposite)
{
  MVLMframebuffer* layerFb = mvlmCreateFramebuffer(ctx, 8, 8, 0);
  mvlmBindFramebuffer(layerFb);
  mvlmClearWithColor(ctx, vlmRGBAf(0, 0, 0, 0));
  vlmBeginFrame(ctx, 8, 8, 1);
  FillRect(0, 0, 8, 4, vlmRGBA(255, 0, 0, 255));
  vlmEndFrame(ctx);
  mvlmBindFramebuffer(fb);
  Frame([&] {
    vlmBeginPath(ctx);
    vlmRect(ctx, 8, 8, 8, 8);
    vlmFillPaint(ctx, vlmImagePattern(ctx, 8, 8, 8, 8, 0, layerFb->image, 1));
    vlmFill(ctx);
  });
  EXPECT_EQ(At(10, 9), kRedPixel);
  EXPECT_EQ(At(10, 13), kClearPixel);
  EXPECT_EQ(At(4, 4), kClearPixel);
  mvlmDeleteFramebuffer(layerFb);
}

// At ratio 2 a unit is two pixels: a 4 x 4 unit square at (2, 2) fills pixels 4 to 11 exactly.
TEST_F(GpuVellum, DevicePixelRatioScalesUnitsToPixels)
{
  Frame([&] { FillRect(2, 2, 4, 4, vlmRGBA(255, 0, 0, 255)); }, 2);
  std::vector<Rgba> px = Pixels();
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      EXPECT_EQ(px[y * W + x], x >= 4 && x < 12 && y >= 4 && y < 12 ? kRedPixel : kClearPixel)
        << x << "," << y << Picture(px);
}
