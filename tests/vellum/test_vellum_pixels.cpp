// Vellum through the GPU renderer: fills with holes (sub-paths marked as holes, and shapes
// that overlap), paths drawn in either direction (culling must keep strokes and fringes),
// and text in Roboto at the editor's sizes against golden pictures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vellum/vellum_canvas.h"
#include "vellum/vellum_fonts.h"

using namespace vellumtest;

namespace {

struct Px
{
  int r, g, b, a;
};

Px At(const qmtest::Picture& p, int x, int y)
{
  const uint8_t* v = &p.rgba[((size_t)y * p.width + x) * 4];
  return {v[0], v[1], v[2], v[3]};
}

class VellumPixels : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(canvas.Ok()) << "no GPU renderer on the headless device"; }
  VellumCanvas canvas{64, 64, 1};
};

// A 40 x 40 square with a 20 x 20 square inside: marked as a hole the inner part stays empty;
// drawn as a second solid shape it adds nothing; overlapping solid shapes are covered once.
// A ring wound the other way round (the outer square marked as a hole, the inner one solid)
// and a lone square marked as a hole fill as well, with the same anti-aliased edges.
TEST_F(VellumPixels, FillsWithHolesAndOverlaps)
{
  struct Case
  {
    const char* what;
    int innerWinding;  // 0: no winding command
    bool reverseInner;
    int centreAlpha;
    int outerWinding = 0;
    bool inner = true;
  };
  const Case cases[] = {
    {"inner marked as a hole", VLM_WINDING_CW, false, 0},
    {"inner solid (non-zero winding)", 0, false, 255},
    {"inner solid, drawn the other way round", 0, true, 255},
    {"ring wound the other way round", VLM_WINDING_CCW, false, 0, VLM_WINDING_CW},
    {"lone square marked as a hole", 0, false, 255, VLM_WINDING_CW, false},
  };
  for (const Case& c : cases)
  {
    canvas.Frame(vlmRGBAf(0, 0, 0, 0), [&](VLMcontext* ctx) {
      vlmBeginPath(ctx);
      vlmRect(ctx, 11.5f, 11.5f, 40, 40);
      if (c.outerWinding) vlmPathWinding(ctx, c.outerWinding);
      if (c.reverseInner)
      {
        vlmMoveTo(ctx, 22, 22);
        vlmLineTo(ctx, 42, 22);
        vlmLineTo(ctx, 42, 42);
        vlmLineTo(ctx, 22, 42);
        vlmClosePath(ctx);
      }
      else if (c.inner)
      {
        vlmRect(ctx, 21.5f, 21.5f, 20, 20);
      }
      if (c.innerWinding) vlmPathWinding(ctx, c.innerWinding);
      vlmFillColor(ctx, vlmRGBA(0, 0, 255, 255));
      vlmFill(ctx);
    });
    qmtest::Picture p = canvas.Read();
    EXPECT_EQ(At(p, 32, 32).a, c.centreAlpha) << c.what;
    EXPECT_EQ(At(p, 16, 32).a, 255) << c.what << ": the ring";
    EXPECT_EQ(At(p, 5, 5).a, 0) << c.what << ": outside";
    // Left, right, top and bottom edges, of the square and of the hole.
    const int outerEdge[4][2] = {{11, 32}, {51, 32}, {32, 11}, {32, 51}};
    const int holeEdge[4][2] = {{21, 32}, {41, 32}, {32, 21}, {32, 41}};
    for (const auto& e : outerEdge)
      EXPECT_NEAR(At(p, e[0], e[1]).a, 128, 12) << c.what << ": outer edge " << e[0] << "," << e[1];
    if (c.centreAlpha == 0)
    {
      for (const auto& e : holeEdge)
        EXPECT_NEAR(At(p, e[0], e[1]).a, 128, 12) << c.what << ": hole's edge " << e[0] << "," << e[1];
    }
  }
  canvas.Frame(vlmRGBAf(0, 0, 0, 0), [&](VLMcontext* ctx) {
    vlmBeginPath(ctx);
    vlmRect(ctx, 8, 8, 30, 30);
    vlmRect(ctx, 26, 26, 30, 30);
    vlmFillColor(ctx, vlmRGBA(255, 0, 0, 128));
    vlmFill(ctx);
  });
  qmtest::Picture p = canvas.Read();
  EXPECT_NEAR(At(p, 31, 31).a, 128, 1) << "the overlap is covered once";
  EXPECT_NEAR(At(p, 12, 12).a, 128, 1);
}

// Culling keeps the triangles Vellum emits whichever way a path runs: a stroke and a
// fill's anti-aliased fringe drawn clockwise and anticlockwise look the same.
TEST_F(VellumPixels, StrokesAndFringesSurviveCullingInBothDirections)
{
  std::vector<qmtest::Picture> pictures;
  for (bool reversed : {false, true})
  {
    canvas.Frame(vlmRGBAf(0, 0, 0, 0), [&](VLMcontext* ctx) {
      float xs[] = {10.3f, 50.7f, 50.7f, 10.3f}, ys[] = {10.3f, 10.3f, 30.6f, 30.6f};
      vlmBeginPath(ctx);
      for (int i = 0; i < 4; ++i)
      {
        int k = reversed ? 3 - i : i;
        if (i == 0)
          vlmMoveTo(ctx, xs[k], ys[k]);
        else
          vlmLineTo(ctx, xs[k], ys[k]);
      }
      vlmClosePath(ctx);
      vlmFillColor(ctx, vlmRGBA(0, 255, 0, 255));
      vlmFill(ctx);
      vlmBeginPath(ctx);
      vlmMoveTo(ctx, reversed ? 54 : 8, 45);
      vlmLineTo(ctx, reversed ? 8 : 54, 45);
      vlmStrokeWidth(ctx, 3);
      vlmStrokeColor(ctx, vlmRGBA(255, 0, 0, 255));
      vlmStroke(ctx);
    });
    pictures.push_back(canvas.Read());
    const qmtest::Picture& p = pictures.back();
    EXPECT_EQ(At(p, 30, 45).a, 255) << "the stroke is drawn, reversed " << reversed;
    EXPECT_GT(At(p, 10, 20).a, 100) << "the fringe is drawn, reversed " << reversed;
    EXPECT_LT(At(p, 10, 20).a, 255) << "and only partly covers the edge pixel";
  }
  qmtest::PictureDiff d = qmtest::Compare(pictures[0], pictures[1], 2);
  EXPECT_EQ(d.overTolerance, 0) << "max difference " << d.max;
}

// The editor's text: Roboto Regular and Roboto Condensed Light at 10, 14 and 19 points (the
// knob readings and labels at the editor's half scale, the toolkit's default and label
// sizes), dark on light and light on dark, at scale 1 and 2.
class VellumTextGolden : public ::testing::TestWithParam<float>
{};

TEST_P(VellumTextGolden, RobotoAtTheEditorsSizes)
{
  float ratio = GetParam();
  VellumCanvas canvas(360, 120, ratio);
  ASSERT_TRUE(canvas.Ok()) << "no GPU renderer on the headless device";
  VLMcontext* ctx = canvas.Context();
  ASSERT_EQ(vlmCreateFont(ctx, "Roboto-Regular.ttf", kRoboto), 0);
  ASSERT_EQ(vlmCreateFont(ctx, "RobotoCondensed-Light.ttf", kRobotoCondensedLight), 1);
  canvas.Frame(vlmRGBAf(0.93f, 0.93f, 0.9f, 1), [&](VLMcontext* c) {
    vlmBeginPath(c);
    vlmRect(c, 180, 0, 180, 120);
    vlmFillColor(c, vlmRGBA(40, 44, 52, 255));
    vlmFill(c);
    float y = 14;
    for (float size : {10.0f, 14.0f, 19.0f})
    {
      for (const char* face : {"Roboto-Regular.ttf", "RobotoCondensed-Light.ttf"})
      {
        vlmFontFace(c, face);
        vlmFontSize(c, size);
        vlmTextAlign(c, VLM_TEXT_LEFT | VLM_TEXT_BASELINE);
        vlmFillColor(c, vlmRGBA(20, 20, 20, 255));
        vlmText(c, 4, y, "Tempo 120.0 Swing 50%", nullptr);
        vlmFillColor(c, vlmRGBA(255, 255, 192, 160));
        vlmTextAlign(c, VLM_TEXT_CENTER | VLM_TEXT_BASELINE);
        vlmText(c, 270, y, "Gate 0.75 v.1.2.1", nullptr);
        y += size + 4;
      }
    }
  });
  qmtest::Picture p = canvas.Read();
  EXPECT_TRUE(qmtest::MatchesGolden("vellum", "text_roboto_x" + std::to_string((int)ratio), p, 24, p.width / 4));
}

INSTANTIATE_TEST_SUITE_P(Scales, VellumTextGolden, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return "x" + std::to_string((int)info.param); });

}  // namespace
