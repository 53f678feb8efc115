// Vellum path building (the recorded commands) and tessellation (flattening, joins, fill
// fans with their fringe, stroke strips with caps and joins) as the renderer receives them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vellum/recording_renderer.h"

using namespace vellumtest;

namespace {

using ContextPtr = std::unique_ptr<VLMcontext, ContextDeleter>;

// Each test gets a fresh Recorder and a context wired to it, already inside an open 200 x 200
// frame at ratio 1. Tests read the context's commands and cache directly, and read fills and
// strokes from the recorder straight after drawing, without ending the frame.
class VellumPathTest : public ::testing::Test
{
protected:
  void SetUp() override { Make(true); }
  // Can be called again within a test to start over with another anti-aliasing setting; the new
  // context begins with an empty path and its own open frame. It has to return void, because
  // ASSERT_TRUE leaves the function with a bare return.
  void Make(bool antiAlias)
  {
    ctx.reset();  // before its renderer goes
    rec = std::make_unique<Recorder>();
    VLMrenderParams params = rec->Params(antiAlias);
    ctx.reset(vlmCreateInternal(&params));
    ASSERT_TRUE(ctx);
    vlmBeginFrame(ctx.get(), 200, 200, 1);
  }
  // A copy, so a test can keep it and compare it with a path built later.
  std::vector<float> Commands() { return std::vector<float>(ctx->commands, ctx->commands + ctx->ncommands); }
  // The command codes in order.
  std::vector<int> Codes()
  {
    std::vector<int> codes;
    for (int i = 0; i < ctx->ncommands;)
    {
      int c = (int)ctx->commands[i];
      codes.push_back(c);
      i += c == VLM_CMD_BEZIER_TO ? 7 : (c == VLM_CMD_CLOSE ? 1 : (c == VLM_CMD_WINDING ? 2 : 3));
    }
    return codes;
  }
  // Needs at least one recorded fill or stroke. Call it again after each draw, since it refers to
  // whichever call is last at that moment.
  const RecordedCall& Last() { return rec->calls.back(); }

  // Declared before ctx because members are destroyed in reverse order: the context then goes
  // before the recorder it draws to, the same order Make keeps.
  std::unique_ptr<Recorder> rec;
  ContextPtr ctx;
};

// Being constants, these ints may stand in the braced float lists below; a plain int variable
// there would be a narrowing error.
constexpr int M = VLM_CMD_MOVE_TO, L = VLM_CMD_LINE_TO, B = VLM_CMD_BEZIER_TO, C = VLM_CMD_CLOSE;

TEST_F(VellumPathTest, ArcSegments)
{
  struct Case
  {
    float a0, a1;
    int dir;
    int beziers;
    float sweep;  // signed
  };
  const float pi = VLM_PI;
  // When the end angle lies against the direction, the sweep wraps round: clockwise from 1 to 0
  // turns 2 pi - 1 = 5.28. The expected count is the sweep in quarter turns, rounded, and at least
  // one: 5.28 / 1.57 = 3.36 gives 3, and 0.1 still gives 1.
  const Case cases[] = {
    {0, 2 * pi, VLM_WINDING_CW, 4, 2 * pi}, {0, 2 * pi, VLM_WINDING_CCW, 4, -2 * pi},
    {0, 0.1f, VLM_WINDING_CW, 1, 0.1f},     {1, 0, VLM_WINDING_CW, 3, 2 * pi - 1},
    {0, 1, VLM_WINDING_CCW, 3, 1 - 2 * pi}, {0, pi / 2, VLM_WINDING_CW, 1, pi / 2},
  };
  for (const Case& c : cases)
  {
    vlmBeginPath(ctx.get());
    vlmArc(ctx.get(), 50, 50, 10, c.a0, c.a1, c.dir);
    std::vector<int> codes = Codes();
    EXPECT_EQ(codes[0], M) << "an arc on an empty path starts with a move";
    EXPECT_EQ((int)std::count(codes.begin(), codes.end(), B), c.beziers) << c.a0 << " to " << c.a1;
    float endAngle = c.a0 + c.sweep;
    // The last two floats of a bezier are its end point. For clockwise 1 to 0 the end angle is 2
    // pi, so the arc must end at (60, 50).
    EXPECT_NEAR(ctx->commands[ctx->ncommands - 2], 50 + 10 * std::cos(endAngle), 1e-3);
    EXPECT_NEAR(ctx->commands[ctx->ncommands - 1], 50 + 10 * std::sin(endAngle), 1e-3);
  }
  vlmBeginPath(ctx.get());
  vlmMoveTo(ctx.get(), 0, 0);
  vlmArc(ctx.get(), 50, 50, 10, 0, 1, VLM_WINDING_CW);
  EXPECT_EQ(Codes()[1], L) << "after any command an arc starts with a line";
}

TEST_F(VellumPathTest, ArcToDegenerateCornersAreLines)
{
  struct Case
  {
    const char* what;
    float x1, y1, x2, y2, r;
  };
  // All start from (0, 0). In the nearly collinear case the corner is only about 0.0005 away from
  // the straight line between start and end.
  const Case cases[] = {
    {"radius 0", 50, 0, 50, 50, 0},
    {"collinear", 50, 0, 100, 0, 10},
    {"nearly collinear", 50, 0, 100, 0.001f, 10},
    {"corner on the start", 0, 0, 50, 50, 10},
  };
  for (const Case& c : cases)
  {
    vlmBeginPath(ctx.get());
    vlmMoveTo(ctx.get(), 0, 0);
    vlmArcTo(ctx.get(), c.x1, c.y1, c.x2, c.y2, c.r);
    // The line stops at the corner (x1, y1) and does not go on to (x2, y2). With the corner on the
    // start, the zero-length line is recorded all the same.
    EXPECT_EQ(Commands(), (std::vector<float>{M, 0, 0, L, c.x1, c.y1})) << c.what;
  }
  vlmBeginPath(ctx.get());
  vlmArcTo(ctx.get(), 10, 10, 20, 0, 5);
  EXPECT_EQ(ctx->ncommands, 0) << "no previous point: nothing";
  vlmMoveTo(ctx.get(), 0, 0);
  vlmArcTo(ctx.get(), 50, 0, 50, 50, 10);
  EXPECT_EQ(Codes(), (std::vector<int>{M, L, B})) << "a real corner: a line to the arc and a quarter turn";
  // At a right angle the arc touches each leg one radius from the corner (50, 0), so it runs from
  // (40, 0) to (50, 10).
  EXPECT_NEAR(ctx->commands[ctx->ncommands - 2], 50, 1e-4);
  EXPECT_NEAR(ctx->commands[ctx->ncommands - 1], 10, 1e-4);
}

TEST_F(VellumPathTest, RoundedRectangles)
{
  vlmRect(ctx.get(), 1, 2, 30, 40);
  std::vector<float> rect = Commands();
  EXPECT_EQ(rect, (std::vector<float>{M, 1, 2, L, 1, 42, L, 31, 42, L, 31, 2, C}));
  vlmBeginPath(ctx.get());
  vlmRoundedRect(ctx.get(), 1, 2, 30, 40, 0.05f);
  EXPECT_EQ(Commands(), rect) << "tiny radii are a plain rectangle";

  vlmBeginPath(ctx.get());
  vlmRoundedRect(ctx.get(), 0, 0, 20, 100, 30);
  std::vector<float> v = Commands();
  // A move (3), four lines (12), four beziers (28) and a close (1) make 44 floats. The indices
  // below rely on this layout: v[2] is the y of the starting point and v[11] the x where the first
  // bezier ends.
  ASSERT_EQ(v.size(), 44u);
  EXPECT_EQ(v[2], 30.0f) << "the vertical radius fits in half the height";
  EXPECT_EQ(v[11], 10.0f) << "the horizontal radius is capped at half the width";

  vlmBeginPath(ctx.get());
  vlmRoundedRectVarying(ctx.get(), 0, 0, -20, 10, 4, 4, 4, 4);
  v = Commands();
  EXPECT_EQ(v[11], -4.0f) << "a negative width mirrors the horizontal radii";
}

TEST_F(VellumPathTest, LastPointIsUntransformed)
{
  vlmTranslate(ctx.get(), 100, 0);
  vlmMoveTo(ctx.get(), 10, 10);
  EXPECT_EQ(ctx->commands[1], 110.0f) << "stored transformed";
  EXPECT_EQ(ctx->commandx, 10.0f);
  vlmClosePath(ctx.get());
  vlmPathWinding(ctx.get(), VLM_WINDING_CW);
  EXPECT_EQ(ctx->commandx, 10.0f) << "close and winding keep the last point";
  vlmQuadTo(ctx.get(), 40, 10, 40, 40);
  // Control points from the untransformed start (10, 10), then transformed.
  EXPECT_NEAR(ctx->commands[ctx->ncommands - 6], 100 + 10 + 30 * 2.0f / 3, 1e-4);
  // The second control point lies two thirds of the way from the end (40, 40) to the quad's
  // control point (40, 10), which is (40, 20), or (140, 20) once moved.
  EXPECT_NEAR(ctx->commands[ctx->ncommands - 4], 100 + 40, 1e-4);
  EXPECT_NEAR(ctx->commands[ctx->ncommands - 3], 40 - 30 * 2.0f / 3, 1e-4);
}

TEST_F(VellumPathTest, RectangleFillAndItsFringe)
{
  vlmRect(ctx.get(), 10, 10, 50, 30);
  vlmFill(ctx.get());
  const RecordedCall& call = Last();
  ASSERT_EQ(call.kind, RecordedCall::Fill);
  ASSERT_EQ(call.paths.size(), 1u);
  const RecordedPath& p = call.paths[0];
  EXPECT_EQ(p.count, 4) << "the close adds no point";
  EXPECT_TRUE(p.closed);
  EXPECT_EQ(p.convex, 1);
  EXPECT_EQ(p.fill.size(), 4u);
  // Two vertices for each of the four points, plus the first pair repeated to close the strip.
  EXPECT_EQ(p.stroke.size(), 10u);
  for (const VLMvertex& v : p.fill) EXPECT_EQ(v.u, 0.5f);
  // Convex: the fill is inset by half a pixel, and the fringe runs from there (full
  // coverage, u 0.5) to half a pixel outside the outline (none, u 1).
  EXPECT_FLOAT_EQ(p.fill[0].x, 10.5f);
  EXPECT_FLOAT_EQ(p.fill[0].y, 10.5f);
  EXPECT_FLOAT_EQ(p.stroke[0].x, 10.5f);
  EXPECT_EQ(p.stroke[0].u, 0.5f);
  EXPECT_FLOAT_EQ(p.stroke[1].x, 9.5f);
  EXPECT_EQ(p.stroke[1].u, 1.0f);
  EXPECT_EQ(p.stroke[8].x, p.stroke[0].x) << "the strip closes on its first pair";
  // The bounds are those of the outline, without the fringe: the left edge at 10 and the bottom at
  // 10 + 30 = 40.
  EXPECT_FLOAT_EQ(call.bounds[0], 10);
  EXPECT_FLOAT_EQ(call.bounds[3], 40);
}

TEST_F(VellumPathTest, RepeatedFirstPointClosesThePath)
{
  vlmMoveTo(ctx.get(), 0, 0);
  vlmLineTo(ctx.get(), 0, 10);
  vlmLineTo(ctx.get(), 10, 10);
  // Close enough to the first point to be merged with it, so three of the four points remain and
  // the path counts as closed without vlmClosePath.
  vlmLineTo(ctx.get(), 0.001f, 0);
  vlmStroke(ctx.get());
  EXPECT_EQ(Last().paths[0].count, 3);
  EXPECT_TRUE(Last().paths[0].closed);
}

TEST_F(VellumPathTest, ThinAndHugeStrokes)
{
  vlmMoveTo(ctx.get(), 0, 0);
  vlmLineTo(ctx.get(), 50, 0);
  vlmStrokeWidth(ctx.get(), 0.5f);
  vlmStrokeColor(ctx.get(), vlmRGBAf(0, 0, 0, 0.8f));
  vlmStroke(ctx.get());
  EXPECT_FLOAT_EQ(Last().strokeWidth, 1.0f);
  // A stroke thinner than a pixel is widened to one and faded by the square of its width instead:
  // 0.5 * 0.5 = 0.25, so alpha 0.8 becomes 0.2.
  EXPECT_FLOAT_EQ(Last().paint.innerColor.a, 0.8f * 0.25f) << "coverage as area";
  vlmStrokeWidth(ctx.get(), 500);
  vlmStroke(ctx.get());
  EXPECT_FLOAT_EQ(Last().strokeWidth, 200.0f);
  // The path's points were stored before this scale, so it changes only the stroke width: 3 * 2 =
  // 6. That is above one pixel, so alpha is just 0.8 * 0.5 = 0.4.
  vlmScale(ctx.get(), 2, 2);
  vlmStrokeWidth(ctx.get(), 3);
  vlmGlobalAlpha(ctx.get(), 0.5f);
  vlmStroke(ctx.get());
  EXPECT_FLOAT_EQ(Last().strokeWidth, 6.0f) << "the width follows the transform's scale";
  EXPECT_FLOAT_EQ(Last().paint.innerColor.a, 0.4f);
}

TEST_F(VellumPathTest, WithoutAntiAliasingNoFringe)
{
  // Anti-aliasing can be off in two ways: by the shape's own state while the renderer allows it,
  // or by the renderer's parameters. Both must give the same geometry.
  for (bool rendererAA : {true, false})
  {
    Make(rendererAA);
    if (rendererAA) vlmShapeAntiAlias(ctx.get(), 0);
    vlmRect(ctx.get(), 10, 10, 20, 20);
    vlmFill(ctx.get());
    EXPECT_TRUE(Last().paths[0].stroke.empty());
    EXPECT_EQ(Last().paths[0].fill[0].x, 10.0f) << "the outline itself";
    vlmStroke(ctx.get());
    for (const VLMvertex& v : Last().paths[0].stroke) EXPECT_EQ(v.u, 0.5f);
  }
}

// Joins and caps: a polyline with one sharp corner, stroked with every join and cap.
TEST_F(VellumPathTest, JoinsAndCaps)
{
  struct Case
  {
    int join, cap;
    float miter;
    bool bevel;  // the corner point is bevelled (or rounded)
  };
  // The legs meet at about 20.6 degrees, so the miter is 1 / sin(10.3 degrees) = 5.6 times the
  // stroke width. A limit of 10 keeps it, and 1.1 turns it into a bevel.
  const Case cases[] = {
    {VLM_LINE_MITER, VLM_LINE_BUTT, 10, false},
    {VLM_LINE_MITER, VLM_LINE_BUTT, 1.1f, true},
    {VLM_LINE_BEVEL, VLM_LINE_SQUARE, 10, true},
    {VLM_LINE_ROUND, VLM_LINE_ROUND, 10, true},
  };
  for (const Case& c : cases)
  {
    vlmBeginPath(ctx.get());
    vlmMoveTo(ctx.get(), 10, 10);
    vlmLineTo(ctx.get(), 100, 10);
    vlmLineTo(ctx.get(), 20, 40);  // a sharp turn
    vlmLineJoin(ctx.get(), c.join);
    vlmLineCap(ctx.get(), c.cap);
    vlmMiterLimit(ctx.get(), c.miter);
    vlmStrokeWidth(ctx.get(), 10);
    vlmStroke(ctx.get());
    // Point 1 is the corner. Its flags are read after the stroke, since the join depends on the
    // stroke's width, join and miter limit.
    bool bevelled = (ctx->cache->points[1].flags & VLM_POINT_BEVEL) != 0;
    EXPECT_EQ(bevelled, c.bevel) << c.join << "/" << c.cap;
    size_t n = Last().paths[0].stroke.size();
    // Segments in a half circle of radius 5 (half the width) at a tolerance of 0.25: acos(5 /
    // 5.25) = 0.31, and pi / 0.62 = 5.07 rounds up to 6.
    int ncap = std::max(2, (int)std::ceil(VLM_PI / (2 * std::acos(5 / 5.25f))));
    EXPECT_EQ(ncap, 6);
    if (c.cap == VLM_LINE_ROUND)
    {
      EXPECT_GE(n, (size_t)(2 * (ncap * 2 + 2))) << "two round caps";
    }
    for (const VLMvertex& v : Last().paths[0].stroke)
    {
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
      EXPECT_GE(v.u, 0.0f);
      EXPECT_LE(v.u, 1.0f);
    }
  }
}

TEST_F(VellumPathTest, FillThenStrokeFlattensOnce)
{
  vlmCircle(ctx.get(), 50, 50, 20);
  vlmFill(ctx.get());
  // Kept by value, because the stroke works on the same cache. No new path is begun in between, so
  // the flattened points can be reused.
  int points = ctx->cache->npoints;
  float firstDmx = ctx->cache->points[0].dmx;
  vlmStrokeWidth(ctx.get(), 8);
  vlmStroke(ctx.get());
  EXPECT_EQ(ctx->cache->npoints, points);
  EXPECT_EQ(ctx->cache->npaths, 1);
  EXPECT_FLOAT_EQ(ctx->cache->points[0].dmx, firstDmx) << "joins recomputed, same geometry";
  EXPECT_EQ(Last().paths[0].fill.size(), 0u);
  EXPECT_GT(Last().paths[0].stroke.size(), 0u);
}

// Curves are flattened to the tolerance of the screen's pixels and no finer: a circle keeps
// within a quarter device pixel of the true curve, and doubling the pixel ratio costs about
// the square root of two in points, not double.
TEST_F(VellumPathTest, FlatteningFollowsThePixelRatio)
{
  auto flatten = [&](float ratio, float radius) {
    vlmBeginFrame(ctx.get(), 200, 200, ratio);
    vlmBeginPath(ctx.get());
    vlmCircle(ctx.get(), 100, 100, radius);
    vlmShapeAntiAlias(ctx.get(), 0);
    vlmFill(ctx.get());
    float worst = 0;
    for (int i = 0; i < ctx->cache->npoints; ++i)
    {
      const VLMpathPoint& p = ctx->cache->points[i];
      // The index wraps round so that the chord from the last point back to the first is measured
      // too.
      const VLMpathPoint& q = ctx->cache->points[(i + 1) % ctx->cache->npoints];
      float mx = (p.x + q.x) / 2 - 100, my = (p.y + q.y) / 2 - 100;
      worst = std::max(worst, radius - std::sqrt(mx * mx + my * my));  // chord sag at the middle
    }
    // The sag is in units; times the ratio it is in device pixels. The bound leaves some room
    // above a quarter pixel.
    EXPECT_LT(worst * ratio, 0.35f) << "ratio " << ratio << " radius " << radius;
    return ctx->cache->npoints;
  };
  for (float radius : {5.0f, 40.0f, 150.0f})
  {
    int one = flatten(1, radius), two = flatten(2, radius);
    EXPECT_GE(two, one);
    // The square root of two is 1.41; 1.6 and the rounding up leave room for whole segment counts.
    // From 20 points, at most 32 are allowed.
    EXPECT_LE(two, (int)std::ceil(one * 1.6f)) << "radius " << radius;
  }
}

TEST_F(VellumPathTest, SinglePointPathsDrawNothing)
{
  vlmMoveTo(ctx.get(), 5, 5);
  vlmStrokeWidth(ctx.get(), 4);
  vlmLineCap(ctx.get(), VLM_LINE_ROUND);
  vlmStroke(ctx.get());
  // Even a round cap leaves no dot for a lone point. The call still reaches the recorder, with one
  // path whose strip is empty.
  EXPECT_EQ(Last().paths[0].stroke.size(), 0u);
  vlmFill(ctx.get());
  EXPECT_EQ(Last().paths.size(), 1u);
}

}  // namespace
