// SVG: the reader on documents of our own (arcs, transforms, gradients, style attributes,
// units) drawn through the graphics context onto cairo and compared with cairo drawing the
// same shapes itself; and the drawing rules (placement, holes, paints, overrides) checked
// call by call on hand-made documents.
#include <cmath>

#include "canvas_fixture.h"
#include "common/cairo_canvas.h"

namespace {

using namespace qmtest;

// ---- the reader against cairo ----

struct SvgCase
{
  // Becomes the last part of the test's name and of the comparison's label, so it must be unique
  // in the table and made of letters, digits and underscores.
  const char* name;
  int w, h;
  const char* svg;
  std::function<void(cairo_t*)> reference;
};

// Fills the current path with a two-stop gradient pattern, which it then releases.
void FillGradient(cairo_t* cr, cairo_pattern_t* p, double r0, double g0, double b0, double r1, double g1, double b1)
{
  // The caller has already built the path, since cairo_fill paints and then clears it. The context
  // holds its own reference to the pattern once it is the source, so the destroy at the end drops
  // just the creator's reference.
  cairo_pattern_add_color_stop_rgb(p, 0, r0, g0, b0);
  cairo_pattern_add_color_stop_rgb(p, 1, r1, g1, b1);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void Fill(cairo_t* cr, double r, double g, double b, double a = 1.0)
{
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_fill(cr);
}

// Each row pairs a document with cairo calls whose numbers are worked out by hand from it. A later
// test takes row 1 by its index, so new rows belong at the end.
const SvgCase kSvgCases[] = {
  {"arc", 100, 100,
   R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
        <path d="M 20 50 A 30 30 0 0 1 80 50 Z" fill="#0000ff"/></svg>)svg",
   [](cairo_t* cr) {
     // The chord from 20 to 80 is twice the radius, so the centre lies at 50,50. Sweep flag 1
     // means growing angles, which with y pointing down go from the left over the top, 50,20, to
     // the right.
     cairo_arc(cr, 50, 50, 30, M_PI, 2 * M_PI);
     cairo_close_path(cr);
     Fill(cr, 0, 0, 1);
   }},
  {"relative_arc_and_lines", 100, 100,
   R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
        <path d="m 10 90 h 40 v -40 a 40 40 0 0 0 -40 40 z" fill="red"/></svg>)svg",
   [](cairo_t* cr) {
     cairo_move_to(cr, 10, 90);
     cairo_line_to(cr, 50, 90);
     cairo_line_to(cr, 50, 50);
     // The arc runs from 50,50 to 10,90 round the centre 50,90. Sweep flag 0 means falling angles,
     // hence the negative arc from -90 to -180 degrees.
     cairo_arc_negative(cr, 50, 90, 40, -M_PI / 2, -M_PI);
     cairo_close_path(cr);
     Fill(cr, 1, 0, 0);
   }},
  {"transforms", 100, 100,
   R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
        <g transform="translate(50,20) rotate(45)"><rect x="0" y="0" width="40" height="20" fill="#008000"/></g>
        <rect transform="matrix(1 0 0.5 1 0 0) scale(2)" x="0" y="35" width="10" height="10" fill="#000"/></svg>)svg",
   [](cairo_t* cr) {
     cairo_save(cr);
     cairo_translate(cr, 50, 20);
     cairo_rotate(cr, M_PI / 4);
     cairo_rectangle(cr, 0, 0, 40, 20);
     // The path is not part of the saved state and its points are already transformed, so the fill
     // after the restore still paints the rotated rectangle.
     cairo_restore(cr);
     Fill(cr, 0, 128 / 255.0, 0);
     cairo_matrix_t skew;
     // The arguments come in the order of SVG's matrix(). The rightmost transform reaches a point
     // first: the corner 0,35 is scaled to 0,70 and then skewed to 35,70.
     cairo_matrix_init(&skew, 1, 0, 0.5, 1, 0, 0);
     cairo_save(cr);
     cairo_transform(cr, &skew);
     cairo_scale(cr, 2, 2);
     cairo_rectangle(cr, 0, 35, 10, 10);
     cairo_restore(cr);
     Fill(cr, 0, 0, 0);
   }},
  {"style_attributes", 100, 100,
   R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
        <rect x="20" y="20" width="60" height="40" fill="blue"
              style="fill:#00ff00; stroke:rgb(0,0,0); stroke-width:6; stroke-linejoin:round"/>
        <circle cx="50" cy="80" r="10" style="fill:red;opacity:0.5"/></svg>)svg",
   [](cairo_t* cr) {
     cairo_rectangle(cr, 20, 20, 60, 40);
     cairo_set_source_rgb(cr, 0, 1, 0);
     cairo_fill_preserve(cr);
     cairo_set_source_rgb(cr, 0, 0, 0);
     cairo_set_line_width(cr, 6);
     cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
     cairo_stroke(cr);
     cairo_arc(cr, 50, 80, 10, 0, 2 * M_PI);
     // Half opacity as an 8-bit alpha: 127.5 rounds to 128.
     Fill(cr, 1, 0, 0, 128 / 255.0);
   }},
  {"linear_gradient", 100, 60,
   R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="60">
        <defs><linearGradient id="fade"><stop offset="0" stop-color="#ff0000"/>
          <stop offset="1" stop-color="#0000ff"/></linearGradient></defs>
        <rect x="10" y="10" width="80" height="40" fill="url(#fade)"/></svg>)svg",
   [](cairo_t* cr) {
     cairo_rectangle(cr, 10, 10, 80, 40);
     // With no coordinates given, the gradient spans the shape's own box from left to right, here
     // x 10 to 90. The two y values are equal, so their size makes no difference.
     FillGradient(cr, cairo_pattern_create_linear(10, 0, 90, 0), 1, 0, 0, 0, 0, 1);
   }},
  {"radial_gradient_user_space", 100, 100,
   R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
        <radialGradient id="glow" gradientUnits="userSpaceOnUse" cx="50" cy="50" r="40">
          <stop offset="0" stop-color="white"/><stop offset="1" stop-color="black"/></radialGradient>
        <rect x="0" y="0" width="100" height="100" fill="url(#glow)"/></svg>)svg",
   [](cairo_t* cr) {
     cairo_rectangle(cr, 0, 0, 100, 100);
     // Without a focus of its own the gradient starts at its centre with radius 0. The corners,
     // about 70.7 away, lie beyond radius 40 and take the last colour, black.
     FillGradient(cr, cairo_pattern_create_radial(50, 50, 0, 50, 50, 40), 1, 1, 1, 0, 0, 0);
   }},
  {"units", 144, 72,
   R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="2in" height="1in">
        <rect x="0" y="0" width="25.4mm" height="0.5in" fill="#000"/>
        <rect x="72pt" y="36" width="3pc" height="2.54cm" fill="#f00"/></svg>)svg",
   [](cairo_t* cr) {
     cairo_rectangle(cr, 0, 0, 72, 36);
     Fill(cr, 0, 0, 0);
     // 72pt is 72 pixels, 3pc is 36pt and 2.54cm is 72 pixels. The rectangle reaches down to 108
     // and is cut off at the image's edge, 72.
     cairo_rectangle(cr, 72, 36, 36, 72);
     Fill(cr, 1, 0, 0);
   }},
  {"viewbox_and_hole", 100, 100,
   R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 50 50">
        <path d="M5 5 H45 V45 H5 Z M15 15 H35 V35 H15 Z" fill="#000"/></svg>)svg",
   [](cairo_t* cr) {
     // The viewBox of 50 units on 100 pixels doubles the lengths: 5 to 45 becomes 10 to 90, and 15
     // to 35 becomes 30 to 70.
     cairo_rectangle(cr, 10, 10, 80, 80);
     cairo_rectangle(cr, 30, 30, 40, 40);
     // Both squares run the same way round, so cairo's winding rule would fill the inner one.
     // Even-odd leaves it open, as the canvas is expected to do with nested sub-paths.
     cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
     Fill(cr, 0, 0, 0);
     cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
   }},
};

class SvgVsCairo : public ::testing::TestWithParam<SvgCase>
{};

TEST_P(SvgVsCairo, DrawsAsCairoDrawsTheSameShapes)
{
  const SvgCase& c = GetParam();
  std::unique_ptr<SVGImage> image = ParseSVG(c.svg, "px", 72.f);
  ASSERT_NE(image, nullptr);
  EXPECT_FLOAT_EQ(image->width, (float)c.w);
  EXPECT_FLOAT_EQ(image->height, (float)c.h);

  CairoImage actual(c.w, c.h), expected(c.w, c.h);
  LogPlug plug;
  {
    // The target rectangle has the document's own size, so placement scales by 1 and both images
    // share pixel coordinates. The canvas is gone at the end of the block, before its image is
    // compared.
    CairoCanvas g(plug, actual);
    g.DrawSVG(ISVG(image.get()), IRECT(0, 0, (float)c.w, (float)c.h));
  }
  c.reference(expected.cr());
  // Arcs become cubic curves, so edges may differ by a little anti-aliasing.
  const int bad = CountDifferences(actual, expected, 48, std::string("svg_") + c.name);
  // Allows one pixel in 200, rounded down: 50 of a 100 by 100 image, 30 of 100 by 60.
  EXPECT_LE(bad, c.w * c.h / 200) << c.name << ": see the build folder for the images";
}

INSTANTIATE_TEST_SUITE_P(Documents, SvgVsCairo, ::testing::ValuesIn(kSvgCases),
                         [](const ::testing::TestParamInfo<SvgCase>& i) { return std::string(i.param.name); });

TEST(SvgReader, RefusesWhatIsNotAnSvgDocument)
{
  for (const char* text : {"", "<svg", "<html><body/></html>", "plain text", "<svg><path d=\"M 0 0 L\"/></svg"})
    EXPECT_EQ(ParseSVG(text), nullptr) << text;
  // A path with an error keeps nothing of that path, but the document stands.
  EXPECT_NE(ParseSVG(R"svg(<svg width="10" height="10"><rect width="4" height="4"/></svg>)svg"), nullptr);
}

// Gradients are met anywhere in the document, before or after the shapes that use them; the
// contents of defs hold gradients only, so shapes there and the drawing attributes of groups
// there are never read, while a gradient's own values refuse the document when they are wrong.
TEST(SvgReader, GradientsAndDefinitions)
{
  const char* two =
    R"svg(<linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1"/></linearGradient>)svg";
  const struct
  {
    const char* what;
    std::string body;
    int shapes;  // -1: refused
    int fill;  // the first shape's fill type
    size_t stops;
  } cases[] = {
    {"gradient after its use", std::string(R"svg(<rect width="4" height="4" fill="url(#g)"/><g>)svg") + two + "</g>", 1,
     SVGPaint::kLinearGradient, 2},
    {"the last gradient of an id",
     std::string(two) +
       R"svg(<radialGradient id="g"><stop offset="1" stop-color="blue"/></radialGradient><rect width="4" height="4" fill="url(#g)"/>)svg",
     1, SVGPaint::kRadialGradient, 1},
    {"shapes within defs, bad or not",
     R"svg(<defs><path d="bogus"/><rect width="-1"/><g><circle r="2"/></g></defs><rect width="4" height="4"/>)svg", 1,
     SVGPaint::kColor, 0},
    {"drawing attributes of a group within defs",
     std::string(R"svg(<defs><g fill="bogus" style="stroke:bogus" transform="bogus">)svg") + two +
       R"svg(</g><svg width="-1"/></defs><rect width="4" height="4" fill="url(#g)"/>)svg",
     1, SVGPaint::kLinearGradient, 2},
    {"drawing attributes of a gradient",
     R"svg(<linearGradient id="g" fill="bogus"><stop offset="0"/></linearGradient><rect width="4" height="4"/>)svg", 1,
     SVGPaint::kColor, 0},
    {"a gradient's attribute on a group within defs", R"svg(<defs><g stop-color="bogus"/></defs>)svg", -1, 0, 0},
    {"a stop's bad colour", R"svg(<linearGradient><stop offset="0" stop-color="bogus"/></linearGradient>)svg", -1, 0,
     0},
    {"a stop without offset", R"svg(<defs><linearGradient><stop/></linearGradient></defs>)svg", -1, 0, 0},
    {"a shape within a gradient", R"svg(<defs><linearGradient><rect width="1" height="1"/></linearGradient></defs>)svg",
     -1, 0, 0},
    {"an unknown element within defs", R"svg(<defs><bogus/></defs>)svg", -1, 0, 0},
  };
  for (const auto& c : cases)
  {
    const std::string doc =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)svg" + c.body + "</svg>";
    std::unique_ptr<SVGImage> image = ParseSVG(doc.c_str());
    if (c.shapes < 0)
    {
      EXPECT_EQ(image, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(image, nullptr) << c.what;
    ASSERT_EQ(image->shapes.size(), (size_t)c.shapes) << c.what;
    const SVGPaint& fill = image->shapes[0].fill;
    EXPECT_EQ(fill.type, c.fill) << c.what;
    // A plain colour has no gradient and counts as 0 stops. Type and count together tell which
    // gradient was taken: with the id g defined twice, the later radial one with its 1 stop must
    // win.
    EXPECT_EQ(fill.gradient ? fill.gradient->stops.size() : 0u, c.stops) << c.what;
  }
}

// The points of the first path of a one-path document, or nothing.
std::vector<float> PathPoints(const std::string& d)
{
  const std::string doc =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><path d=")" + d + R"("/></svg>)";
  std::unique_ptr<SVGImage> image = ParseSVG(doc.c_str());
  if (!image || image->shapes.empty()) return {};
  // x and y alternate: the start point, then three points for each cubic curve.
  return image->shapes[0].paths.at(0).pts;
}

// A closed path ends exactly where it began, at any size (in float, its closing segment
// once missed the start at huge coordinates and left the path's bounds).
TEST(SvgReader, ClosedPathsEndOnTheirStartAtAnySize)
{
  // The second path starts at 308 and has a point near 8.9e15, where neighbouring floats are
  // 536870912 apart, so the start would be lost in float sums.
  for (const char* d : {"M0 0 L10 0 L10 10Z", "M0308 0 8887600000000000 0000800000Z", "M1e30 3 L-1e30 7 L5 1e29z"})
  {
    const std::vector<float> pts = PathPoints(d);
    ASSERT_GE(pts.size(), 8u) << d;
    EXPECT_EQ(pts[pts.size() - 2], pts[0]) << d;
    EXPECT_EQ(pts.back(), pts[1]) << d;
  }
}

TEST(SvgReader, ArcsWithDegenerateOrAbsurdValuesDrawAsTheirPlainEquivalent)
{
  // Each row gives an arc and a path that must yield the same points. Radii that cannot span the
  // chord grow in proportion: a chord of 10 needs a radius of 5, and radii of 1 to 2 on a vertical
  // chord become 2.5 and 5. A rotation of 7.2e10 degrees is 200 million whole turns.
  const struct
  {
    const char* what;
    const char* arc;
    const char* same;
  } cases[] = {
    {"zero radius is a line", "M10 10 A0 5 0 0 1 40 10", "M10 10 L40 10"},
    {"equal end points draw nothing", "M10 10 A5 5 0 0 1 10 10 L20 10", "M10 10 L20 10"},
    {"radii too small grow to reach", "M0 0 A1 1 0 0 0 10 0", "M0 0 A5 5 0 0 0 10 0"},
    {"denormal radii grow to reach", "M0 0 A1e-320 1e-320 0 1 1 10 0", "M0 0 A5 5 0 0 1 10 0"},
    {"tiny radii keep their ratio", "M0 0 A1e-300 2e-300 0 0 1 0 10", "M0 0 A2.5 5 0 0 1 0 10"},
    {"whole turns of rotation", "M0 0 A5 3 7.2e10 0 1 10 0", "M0 0 A5 3 0 0 1 10 0"},
    {"radius out of all proportion", "M0 0 A1e300 1 0 0 1 10 0", "M0 0 L10 0"},
    // The relative end point overflows: the path stops before the arc, as at any error.
    {"an end point past the largest double", "M0 0 L1e308 0 a5 5 0 0 1 1e308 0 L30 0", "M0 0 L1e308 0"},
  };
  for (const auto& c : cases)
  {
    const std::vector<float> arc = PathPoints(c.arc), same = PathPoints(c.same);
    // If both paths failed to parse, two empty lists would agree, so the plain one must have
    // points.
    EXPECT_FALSE(same.empty()) << c.what;
    if (arc.size() != same.size())
    {
      ADD_FAILURE() << c.what << ": " << arc.size() << " coordinates, not " << same.size();
      continue;
    }
    for (size_t i = 0; i < arc.size(); ++i)
    {
      // The difference of two equal infinities is NaN, not 0. They come from 1e308, which is
      // beyond the largest float.
      if (arc[i] == same[i]) continue;  // equal infinities too
      EXPECT_NEAR(arc[i], same[i], 1e-3f) << c.what << " at " << i;
    }
  }
  // End points far apart: an arc of finite points, however large.
  const std::vector<float> far = PathPoints("M1e30 0 A1 1 0 0 1 -1e30 0");
  // The radius grows to 1e30, which makes a half circle of two cubics: 1 start point and 2 times 3
  // more, with 2 numbers each.
  ASSERT_EQ(far.size(), 2u * 7u);
  // 1e30 fits in a float but its square does not, so working in float could give infinities here.
  for (float v : far) EXPECT_TRUE(std::isfinite(v));
  EXPECT_FLOAT_EQ(far[far.size() - 2], -1e30f);
}

TEST(SvgReader, PointsAreWholeCubicsWithinTheirBounds)
{
  std::unique_ptr<SVGImage> image = ParseSVG(kSvgCases[1].svg);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->shapes.size(), 1u);
  const SVGPath& p = image->shapes[0].paths.at(0);
  EXPECT_TRUE(p.closed);
  // Straight sides are stored as cubics too, so after the start point come groups of three.
  EXPECT_EQ((p.NPoints() - 1) % 3, 0);
  EXPECT_FLOAT_EQ(p.bounds[0], 10.f);
  EXPECT_FLOAT_EQ(p.bounds[3], 90.f);
  for (int i = 0; i < p.NPoints(); ++i)
  {
    EXPECT_GE(p.pts[(size_t)i * 2], p.bounds[0] - 1e-4f);
    EXPECT_LE(p.pts[(size_t)i * 2], p.bounds[2] + 1e-4f);
  }
}

TEST(SvgReader, OutputUnitsAndDotsPerInch)
{
  const char* doc = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1in" height="2in"/>)svg";
  const struct
  {
    // The resolution matters for px: one inch is 72 or 96 of them, yet 25.4 mm or 72 pt whatever
    // the dots per inch.
    const char* units;
    float dpi, w;
  } cases[] = {{"px", 72.f, 72.f}, {"px", 96.f, 96.f}, {"mm", 72.f, 25.4f}, {"pt", 96.f, 72.f}};
  for (const auto& c : cases)
  {
    auto image = ParseSVG(doc, c.units, c.dpi);
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->width, c.w, 1e-3) << c.units << " at " << c.dpi;
    EXPECT_NEAR(image->height, 2.f * c.w, 1e-3) << c.units << " at " << c.dpi;
  }
}

// ---- the drawing rules on hand-made documents ----

SVGPath Square(float l, float t, float r, float b)
{
  // Builds a rectangle in the reader's form: a start point and 4 sides of 3 points, 13 points in
  // all. The bounds are set by hand, because no reader runs here to work them out.
  SVGPath p;
  const float pts[] = {l, t, r, t, r, b, l, b};
  p.pts = {l, t};
  for (int k = 1; k <= 4; ++k)
  {
    // k % 4 wraps the fourth side back to corner 0, so the path ends on its start.
    const float x0 = pts[(k - 1) * 2], y0 = pts[(k - 1) * 2 + 1], x1 = pts[(k % 4) * 2], y1 = pts[(k % 4) * 2 + 1];
    // Control points at one and two thirds of the way make the cubic a straight line.
    for (float f : {1.f / 3.f, 2.f / 3.f, 1.f})
    {
      p.pts.push_back(x0 + (x1 - x0) * f);
      p.pts.push_back(y0 + (y1 - y0) * f);
    }
  }
  p.closed = true;
  p.bounds[0] = l, p.bounds[1] = t, p.bounds[2] = r, p.bounds[3] = b;
  return p;
}

SVGPaint Colour(uint32_t c)
{
  SVGPaint p;
  p.type = SVGPaint::kColor;
  p.color = c;
  return p;
}

TEST_F(CanvasTest, SvgIsScaledUniformlyToTheTopLeftCorner)
{
  SVGImage image;
  image.width = 100;
  image.height = 50;
  g->log.clear();
  // The width could grow 200/100 = 2 times and the height 200/50 = 4 times; the smaller factor
  // fits both. The spare height stays below the drawing, which is not centred.
  g->DrawSVG(ISVG(&image), IRECT(10, 20, 210, 220));
  EXPECT_EQ(g->Lines("matrix").at(1), "matrix 2,0,0,2,10,20");
  // DrawSVG must undo its placement, or later drawing would be shifted and scaled.
  EXPECT_EQ(g->TransformStackDepth(), 0);

  image.width = 0;  // no area: nothing at all
  g->log.clear();
  g->DrawSVG(ISVG(&image), IRECT(0, 0, 10, 10));
  EXPECT_TRUE(g->log.empty());
}

TEST_F(CanvasTest, NestedSubPathsAlternateBetweenSolidAndHole)
{
  SVGImage image;
  image.width = image.height = 100;
  SVGShape shape;
  shape.fill = Colour(0xFF0000FF);
  // All three squares run the same way round; solid or hole follows from how many others enclose
  // each: 0, 1 and 2.
  shape.paths = {Square(0, 0, 100, 100), Square(20, 20, 80, 80), Square(40, 40, 60, 60)};
  image.shapes.push_back(shape);
  g->log.clear();
  g->DoDrawSVG(ISVG(&image));
  EXPECT_EQ(g->Lines("winding"), (std::vector<std::string>{"winding 0", "winding 1", "winding 0"}));
  EXPECT_EQ(g->Lines("fill"), std::vector<std::string>{"fill (255,255,0,0) rule2"});
}

TEST_F(CanvasTest, SvgPaintsOpacityAndOverrides)
{
  SVGImage image;
  image.width = image.height = 10;
  SVGShape both;
  both.fill = Colour(0x00332211);  // red in the low byte; the top byte is not used
  both.stroke = Colour(0xFF000000);
  both.opacity = 0.5f;
  both.strokeWidth = 3.f;
  both.strokeLineCap = 7;  // unknown: butt
  both.paths = {Square(0, 0, 5, 5)};
  SVGShape gradient;
  gradient.fill.type = SVGPaint::kRadialGradient;
  gradient.fill.gradient = std::make_shared<SVGGradient>();
  // 20 stops are more than the pattern's 16, so the log below shows radial/16.
  for (int i = 0; i < 20; ++i) gradient.fill.gradient->stops.push_back({(uint32_t)i, (float)i / 19.f});
  gradient.fill.gradient->spread = 1;
  gradient.opacity = 0.5f;
  gradient.paths = {Square(0, 0, 5, 5)};
  image.shapes = {both, gradient};

  g->log.clear();
  g->DoDrawSVG(ISVG(&image));
  EXPECT_EQ(g->Lines("fill").at(0), "fill (128,17,34,51) rule2 preserve");  // round(127.5), then stroked
  EXPECT_EQ(g->Lines("stroke").at(0), "stroke (128,0,0,0) w3");
  EXPECT_EQ(g->lastStroke.mCapOption, kCapButt);
  EXPECT_EQ(g->Lines("fill").at(1), "fill radial/16 rule2");
  EXPECT_EQ(g->lastPattern.mStops[0].mColor.A, 255);  // a gradient stays opaque
  EXPECT_EQ(g->lastPattern.mExtend, kExtendReflect);

  // A stroke override recolours strokes only; a shape without a stroke gets none.
  g->log.clear();
  const IColor white = COLOR_WHITE;
  g->DoDrawSVG(ISVG(&image), nullptr, &white);
  // The override's own alpha of 255 replaces the shape's half opacity as well.
  EXPECT_EQ(g->Lines("stroke"), std::vector<std::string>{"stroke (255,255,255,255) w3"});
  EXPECT_EQ(g->Lines("fill").at(0), "fill (128,17,34,51) rule2 preserve");
}

}  // namespace
