// The GUI value types: rectangle arithmetic at its edges (empty, negative, inverted, NaN),
// pixel alignment, keeping inside bounds, colours, paints and the named constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ICanvas/ICanvasConstants.h"

namespace {

using namespace ideck::icanvas;

const IRECT E;  // the empty rectangle
// Comparisons with NaN are false, so a rectangle or point that holds one must count as outside.
const float NaN = NAN;

// The empty rectangle leaves the other one unchanged. Taken as a point at 0,0 it would stretch
// {10,10,20,20} to {0,0,20,20}.
TEST(Rect, UnionTable)
{
  const struct
  {
    IRECT a, b, want;
  } cases[] = {
    {E, {10, 10, 20, 20}, {10, 10, 20, 20}},
    {{10, 10, 20, 20}, E, {10, 10, 20, 20}},
    {{0, 0, 5, 5}, {10, 10, 20, 20}, {0, 0, 20, 20}},
    {{-5, -5, -1, -1}, {1, 1, 2, 2}, {-5, -5, 2, 2}},  // negative coordinates are ordinary
    {{10, 10, 0, 0}, {2, 2, 3, 3}, {2, 2, 3, 3}},  // an inverted rectangle keeps its inverted edges
    {E, E, E},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a.Union(c.b), c.want) << c.a.L << "," << c.a.T;
}

// The other rectangle's left edge may lie on this one's right edge, but its right edge must be
// past this one's left, so two neighbours at x 10 meet in one order and not in the other. The row
// around 0,0 would pass such edge tests, so emptiness has to be checked apart from them.
TEST(Rect, IntersectionIsAsymmetricAtSharedEdges)
{
  const struct
  {
    IRECT a, b;
    bool intersects;
    IRECT want;
  } cases[] = {
    {{0, 0, 10, 10}, {10, 0, 20, 10}, true, {10, 0, 10, 10}},  // zero width, but a hit
    {{10, 0, 20, 10}, {0, 0, 10, 10}, false, E},
    {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}},
    {{0, 0, 10, 10}, E, false, E},
    {E, {-1, -1, 1, 1}, false, E},  // the empty rectangle meets nothing, not even around 0,0
    {{0, 0, 10, 10}, {NaN, 0, 5, 5}, false, E},
    {{0, 0, 10, 10}, {3, 3, 2, 2}, true, {3, 3, 2, 2}},  // inverted: the edge tests still pass
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.a.Intersects(c.b), c.intersects) << c.a.L << " " << c.b.L;
    EXPECT_EQ(c.a.Intersect(c.b), c.want) << c.a.L << " " << c.b.L;
  }
}

TEST(Rect, ContainmentOfPointsAndRectangles)
{
  const IRECT r(0, 0, 10, 10);
  const struct
  {
    float x, y;
    bool in;
  } points[] = {{0, 0, true},   {9.99f, 9.99f, true}, {10, 5, false},
                {5, 10, false}, {-0.01f, 5, false},   {NaN, 5, false}};
  for (const auto& p : points) EXPECT_EQ(r.Contains(p.x, p.y), p.in) << p.x << "," << p.y;
  EXPECT_FALSE(E.Contains(0.f, 0.f));
  EXPECT_FALSE(E.Contains(r));
  EXPECT_FALSE(r.Contains(E));
  // Right and bottom edges are outside for points, as 10,5 shows, but a contained rectangle may
  // share them.
  EXPECT_TRUE(r.Contains(IRECT(0, 0, 10, 10)));
  EXPECT_FALSE(r.Contains(IRECT(0, 0, 10.5f, 10)));
  EXPECT_FALSE(IRECT(0, 0, -1, -1).Empty());  // only all-zero counts as empty
  // Width is the plain difference of the edges and may be negative.
  EXPECT_EQ(IRECT(0, 0, -4, 2).W(), -4.f);
}

TEST(Rect, ScalingAndPixelAlignment)
{
  const struct
  {
    IRECT r;
    float scale;
    IRECT aligned;
  } cases[] = {
    {{10.3f, 10.3f, 20.2f, 20.2f}, 2.f, {10, 10, 20.5f, 20.5f}},
    {{9.25f, 9.25f, 20.75f, 20.75f}, 2.f, {9, 9, 21, 21}},
    {{9.25f, 9.25f, 20.75f, 20.75f}, 1.f, {9, 9, 21, 21}},
    {{-0.5f, -0.5f, 0.5f, 0.5f}, 1.f, {-1, -1, 1, 1}},  // outward on both sides of zero
    {{1, 1, 2, 2}, 3.f, {1, 1, 2, 2}},
  };
  for (const auto& c : cases)
  {
    // Edges are scaled to pixels, rounded outward and scaled back: at scale 2, 10.3 becomes 20.6,
    // then 20, then 10, and 20.2 becomes 40.4, then 41, then 20.5.
    const IRECT a = c.r.GetPixelAligned(c.scale);
    EXPECT_FLOAT_EQ(a.L, c.aligned.L);
    EXPECT_FLOAT_EQ(a.T, c.aligned.T);
    EXPECT_FLOAT_EQ(a.R, c.aligned.R);
    EXPECT_FLOAT_EQ(a.B, c.aligned.B);
  }
  EXPECT_EQ(IRECT(1, 2, 3, 4).GetScaled(2.f), IRECT(2, 4, 6, 8));
  EXPECT_EQ(IRECT(0, 0, 10, 20).GetScaledAboutCentre(0.5f), IRECT(2.5f, 5, 7.5f, 15));
  EXPECT_EQ(IRECT(0, 0, 10, 10).GetPadded(-2.f), IRECT(2, 2, 8, 8));
  // The centre is 5,5, so half of 4 by 2 to each side gives 3,4 to 7,6.
  EXPECT_EQ(IRECT(0, 0, 10, 10).GetCentredInside(4, 2), IRECT(3, 4, 7, 6));
}

TEST(Rect, StripsCellsAndSubRectangles)
{
  const IRECT r(0, 0, 100, 60);
  EXPECT_EQ(r.GetFromTop(10), IRECT(0, 0, 100, 10));
  EXPECT_EQ(r.GetFromBottom(10), IRECT(0, 50, 100, 60));
  EXPECT_EQ(r.GetFromLeft(10), IRECT(0, 0, 10, 60));
  EXPECT_EQ(r.GetFromRight(10), IRECT(90, 0, 100, 60));
  EXPECT_EQ(r.GetFromBRHC(5, 6), IRECT(95, 54, 100, 60));
  // The arguments are the number of strips and a zero-based index: strip 1 of 4 is 25 wide and
  // starts at 25.
  EXPECT_EQ(r.SubRect(kHorizontal, 4, 1), IRECT(25, 0, 50, 60));
  EXPECT_EQ(r.SubRect(kVertical, 3, 2), IRECT(0, 40, 100, 60));
  // Cells count along the rows: 4 / 3 is row 1 and 4 % 3 is column 1, in cells 33.3 wide and 30
  // high. An index outside the grid answers the whole rectangle.
  EXPECT_EQ(r.GetGridCell(4, 2, 3), IRECT(100.f / 3.f, 30, 200.f / 3.f, 60));  // row 1, column 1
  EXPECT_EQ(r.GetGridCell(6, 2, 3), r);  // past the last cell
  EXPECT_EQ(r.GetGridCell(-1, 2, 3), r);
}

TEST(Rect, KeepingInsideBoundsMovesBeforeItShrinks)
{
  const IRECT b(0, 0, 100, 100);
  const struct
  {
    IRECT r, want;
  } cases[] = {
    {{-5, 0, 5, 10}, {0, 0, 10, 10}},
    {{95, 0, 105, 10}, {89, 0, 99, 10}},  // moved left by 6: the far edge ends 1 inside
    {{10, 10, 20, 20}, {10, 10, 20, 20}},  // already inside
    {{-10, -10, 200, 200}, {0, 0, 99, 99}},  // too big: shrunk to the bounds less one point
    {{94.25f, 9.25f, 105.75f, 20.75f}, {88.25f, 9.25f, 99.75f, 20.75f}},
  };
  for (const auto& c : cases)
  {
    IRECT r = c.r;
    // The last row alone uses the wider bounds, chosen by its left edge, which a float holds
    // exactly. Its right edge stops at 100.75 - 1 = 99.75, so it moves left by 6. Constrain
    // changes the rectangle in place, hence the copy.
    r.Constrain(c.r.L == 94.25f ? IRECT(-0.75f, -0.75f, 100.75f, 100.75f) : b);
    EXPECT_EQ(r, c.want) << c.r.L << "," << c.r.T;
  }
}

// Two rectangles merge when their union covers nothing beyond them: equal extent one way and
// touching the other. An empty one adds no area, so it merges too.
TEST(Rect, Mergeability)
{
  const struct
  {
    IRECT a, b;
    bool mergeable;
  } cases[] = {
    {{0, 0, 10, 10}, {10, 0, 20, 10}, true},  // side by side, touching
    {{0, 0, 10, 10}, {11, 0, 20, 10}, false},  // a gap
    {{0, 0, 10, 10}, {0, 10, 10, 20}, true},  // stacked, touching
    {{0, 0, 10, 10}, {0, 5, 12, 20}, false},  // different widths
    {E, {3, 3, 4, 4}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a.Mergeable(c.b), c.mergeable) << c.b.L << "," << c.b.T;
}

// The amount times 255 is cut to a whole number and added to red, green and blue: -63.75 gives
// -63, so 40 stops at 0, 100 becomes 37 and 200 becomes 137.
TEST(Colour, ContrastClampsEachChannel)
{
  const struct
  {
    IColor c;
    float amount;
    IColor want;
  } cases[] = {
    {{255, 40, 100, 200}, -0.25f, {255, 0, 37, 137}},
    {{128, 250, 0, 10}, 0.1f, {128, 255, 25, 35}},  // int(25.5) = 25, alpha untouched
    {{255, 1, 2, 3}, 0.f, {255, 1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.c.WithContrast(c.amount), c.want);
  EXPECT_EQ(IColor(), COLOR_BLACK);  // opaque black by default
}

TEST(Paint, SolidAndGradientStops)
{
  const IPattern solid(COLOR_ORANGE);
  EXPECT_EQ(solid.mType, kSolidPattern);
  EXPECT_EQ(solid.mExtend, kExtendPad);
  EXPECT_EQ(solid.mNStops, 1);
  EXPECT_EQ(solid.mStops[0].mColor, COLOR_ORANGE);
  EXPECT_EQ(solid.mTransform, IMatrix());
  EXPECT_EQ(solid.mStops[1].mColor, COLOR_BLACK);  // unused stops hold opaque black at 0

  IPattern g(kLinearPattern);
  // A pattern holds 16 stops. Red carries each stop's number, so the last one kept shows which was
  // dropped.
  for (int i = 0; i < 17; ++i) g.AddStop(IColor(255, i, 0, 0), (float)i / 16.f);
  EXPECT_EQ(g.mNStops, 16);
  EXPECT_EQ(g.mStops[15].mColor.R, 15);  // the 17th was ignored
}

TEST(Matrix, ProductAppliesTheRightOperandFirst)
{
  const IMatrix translate(1, 0, 0, 1, 10, 0), scale(2, 0, 0, 2, 0, 0);
  float x = 1, y = 1;
  // In the other order the point would be moved first and end at x (1 + 10) * 2 = 22.
  translate.Multiplied(scale).Transform(x, y);
  EXPECT_FLOAT_EQ(x, 12.f);  // scaled, then moved
  EXPECT_FLOAT_EQ(y, 2.f);
}

TEST(Constants, ValuesOthersRelyOn)
{
  EXPECT_EQ(COLOR_TRANSPARENT, IColor(0, 0, 0, 0));
  EXPECT_EQ(DEFAULT_BGCOLOR, COLOR_TRANSPARENT);
  EXPECT_EQ(DEFAULT_HLCOLOR, IColor(10, 0, 0, 0));  // black, not white
  EXPECT_EQ(COLOR_ORANGE.G, 127);
  EXPECT_EQ(COLOR_GRAY, IColor(255, 127, 127, 127));
  EXPECT_EQ(DEFAULT_SHCOLOR, IColor(60, 0, 0, 0));
  EXPECT_EQ(LED3, IColor(255, 215, 222, 37));
  EXPECT_EQ(IVKeyboardControl::DEFAULT_HK_COLOR, COLOR_ORANGE);
  EXPECT_EQ(BLEND_DST_IN, IBlend(kBlendDestIn, 1.f));
  // Compared with a float literal, as the double 0.1 is a different number.
  EXPECT_EQ(BLEND_10.mWeight, 0.1f);
}

TEST(Constants, TextStyleDefaults)
{
  EXPECT_STREQ(DEFAULT_TEXT.mFont, "Roboto-Regular");
  // Bytes behind the name must be zero, so that equal font names are also equal byte for byte over
  // the whole field.
  for (size_t i = strlen("Roboto-Regular"); i < sizeof(DEFAULT_TEXT.mFont); ++i) EXPECT_EQ(DEFAULT_TEXT.mFont[i], 0);
  EXPECT_EQ(DEFAULT_TEXT.mSize, 14.f);
  EXPECT_EQ(DEFAULT_TEXT.mFGColor, COLOR_BLACK);
  EXPECT_EQ(DEFAULT_TEXT.mTextEntryBGColor, COLOR_WHITE);
  EXPECT_EQ(DEFAULT_TEXT.mAlign, kAlignCenter);
  EXPECT_EQ(DEFAULT_TEXT.mVAlign, kVAlignMiddle);
  IText label = DEFAULT_TEXT;
  label.mSize = 19.f;
  label.mVAlign = kVAlignTop;
  EXPECT_EQ(DEFAULT_LABEL_TEXT, label);  // differs only in size and vertical alignment
  IText value = DEFAULT_TEXT;
  value.mVAlign = kVAlignBottom;
  EXPECT_EQ(DEFAULT_VALUE_TEXT, value);
  EXPECT_EQ(IText(), DEFAULT_TEXT);
}

}  // namespace
