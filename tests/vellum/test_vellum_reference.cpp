// Vellum through the GPU renderer against cairo as the reference renderer: scenes of shapes,
// curves, strokes of several widths, gradients, transforms and clipping, drawn by both at
// scale 1 and 2 and compared per pixel. The mean difference must stay under 2/255; the mean
// and the largest difference of every scene are printed and kept as test properties.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/reference/ReferenceCanvas.h"
#include "vellum/vellum_canvas.h"

using namespace vellumtest;
using platform::ReferenceCanvas;

namespace {

// Scene coordinates are in these logical units. The bitmaps take their pixel size from the Vellum
// canvas, and both renderers scale up by the ratio under test.
constexpr int kWidth = 200, kHeight = 150;
// Handle length, as a fraction of the radius, with which one cubic curve closely follows a quarter
// circle: a radius of 20 gives handles of about 11.05.
constexpr float kKappa = 0.5522848f;

struct Color
{
  double r, g, b, a;
};

// The drawing calls a scene makes; circles and rounded rectangles are built here from the
// same curves for both renderers, so only rasterisation differs.
class Painter
{
public:
  virtual ~Painter() = default;
  virtual void Save() = 0;
  virtual void Restore() = 0;
  virtual void Translate(double x, double y) = 0;
  virtual void Rotate(double radians) = 0;
  virtual void Scale(double sx, double sy) = 0;
  // Narrows the current clip rather than replacing it, and lasts until the matching Restore; the
  // Clipping scene relies on both.
  virtual void Clip(double x, double y, double w, double h) = 0;
  virtual void Begin() = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void BezierTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
  virtual void Close() = 0;
  virtual void FillColor(Color c) = 0;
  virtual void FillLinear(double x0, double y0, double x1, double y1, Color from, Color to) = 0;
  virtual void FillRadial(double cx, double cy, double r0, double r1, Color from, Color to) = 0;
  // Fills; with holes, every sub-path after the first inside it is a hole.
  virtual void Fill(bool holes = false) = 0;
  // The cap and join are Vellum's constants, which CairoPainter translates. Under cairo this sets
  // the same colour that FillColor sets, so a scene must choose its fill again before a Fill that
  // follows a Stroke.
  virtual void Stroke(Color c, double width, int cap, int join) = 0;

  // Runs down the left side first, then along the bottom, the same way round as Circle and
  // RoundedRect. It goes through the virtual MoveTo, so VellumPainter counts it as one sub-path.
  void Rect(double x, double y, double w, double h)
  {
    MoveTo(x, y);
    LineTo(x, y + h);
    LineTo(x + w, y + h);
    LineTo(x + w, y);
    Close();
  }
  // Four quarter curves from the leftmost point through the bottom. With r = 20 the first goes
  // from (cx - 20, cy) to (cx, cy + 20), its handles reaching about 11.05 along the tangents.
  void Circle(double cx, double cy, double r)
  {
    double k = r * kKappa;
    MoveTo(cx - r, cy);
    BezierTo(cx - r, cy + k, cx - k, cy + r, cx, cy + r);
    BezierTo(cx + k, cy + r, cx + r, cy + k, cx + r, cy);
    BezierTo(cx + r, cy - k, cx + k, cy - r, cx, cy - r);
    BezierTo(cx - k, cy - r, cx - r, cy - k, cx - r, cy);
    Close();
  }
  void RoundedRect(double x, double y, double w, double h, double r)
  {
    // Measured from the corner, not from the end of the arc as in Circle: r = 10 gives about 4.48,
    // which leaves a handle of 5.52. The radius must not exceed half the width or height, or the
    // straight sides would run backwards.
    double k = r * (1 - kKappa);
    MoveTo(x, y + r);
    LineTo(x, y + h - r);
    BezierTo(x, y + h - k, x + k, y + h, x + r, y + h);
    LineTo(x + w - r, y + h);
    BezierTo(x + w - k, y + h, x + w, y + h - k, x + w, y + h - r);
    LineTo(x + w, y + r);
    BezierTo(x + w, y + k, x + w - k, y, x + w - r, y);
    LineTo(x + r, y);
    BezierTo(x + k, y, x, y + k, x, y + r);
    Close();
  }
};

VLMcolor Vc(Color c) { return vlmRGBAf((float)c.r, (float)c.g, (float)c.b, (float)c.a); }

// Forwards each call to a borrowed context, narrowing doubles to float. It is built inside the
// Frame callback and must not outlive it. The only state of its own is what marking holes needs.
class VellumPainter : public Painter
{
public:
  explicit VellumPainter(VLMcontext* ctx) : ctx_(ctx) {}
  void Save() override { vlmSave(ctx_); }
  void Restore() override { vlmRestore(ctx_); }
  void Translate(double x, double y) override { vlmTranslate(ctx_, (float)x, (float)y); }
  void Rotate(double a) override { vlmRotate(ctx_, (float)a); }
  void Scale(double sx, double sy) override { vlmScale(ctx_, (float)sx, (float)sy); }
  void Clip(double x, double y, double w, double h) override
  {
    vlmIntersectScissor(ctx_, (float)x, (float)y, (float)w, (float)h);
  }
  void Begin() override
  {
    vlmBeginPath(ctx_);
    subpaths_ = 0;
  }
  void MoveTo(double x, double y) override
  {
    vlmMoveTo(ctx_, (float)x, (float)y);
    // The winding applies to the sub-path just started, so it has to follow vlmMoveTo. The count
    // advances only while holes are on: in the ring the outer circle makes it 1 and stays solid,
    // the inner makes it 2 and becomes a hole.
    if (holes_ && ++subpaths_ > 1) vlmPathWinding(ctx_, VLM_WINDING_CW);
  }
  void LineTo(double x, double y) override { vlmLineTo(ctx_, (float)x, (float)y); }
  void BezierTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override
  {
    vlmBezierTo(ctx_, (float)c1x, (float)c1y, (float)c2x, (float)c2y, (float)x, (float)y);
  }
  void Close() override { vlmClosePath(ctx_); }
  void FillColor(Color c) override { vlmFillColor(ctx_, Vc(c)); }
  void FillLinear(double x0, double y0, double x1, double y1, Color from, Color to) override
  {
    vlmFillPaint(ctx_, vlmLinearGradient(ctx_, (float)x0, (float)y0, (float)x1, (float)y1, Vc(from), Vc(to)));
  }
  void FillRadial(double cx, double cy, double r0, double r1, Color from, Color to) override
  {
    vlmFillPaint(ctx_, vlmRadialGradient(ctx_, (float)cx, (float)cy, (float)r0, (float)r1, Vc(from), Vc(to)));
  }
  // The flag is ignored because MoveTo has already marked the holes; Fill(true) without an earlier
  // HolesNext(true) would leave them solid here.
  void Fill(bool) override { vlmFill(ctx_); }
  void Stroke(Color c, double width, int cap, int join) override
  {
    vlmStrokeColor(ctx_, Vc(c));
    vlmStrokeWidth(ctx_, (float)width);
    vlmLineCap(ctx_, cap);
    vlmLineJoin(ctx_, join);
    vlmStroke(ctx_);
  }
  // Set before a path whose later sub-paths are holes: Vellum marks each as it starts.
  void HolesNext(bool holes) { holes_ = holes; }

private:
  VLMcontext* ctx_;
  int subpaths_ = 0;
  // Survives Begin, so a scene has to switch it off itself once its path with holes is drawn.
  bool holes_ = false;
};

// Passes the same calls on in double precision to a canvas it only refers to, which must outlive
// it. Holes need no bookkeeping here, as the flag goes straight to the canvas with Fill.
class CairoPainter : public Painter
{
public:
  explicit CairoPainter(ReferenceCanvas& c) : c_(c) {}
  void Save() override { c_.Save(); }
  void Restore() override { c_.Restore(); }
  void Translate(double x, double y) override { c_.Translate(x, y); }
  void Rotate(double a) override { c_.Rotate(a); }
  void Scale(double sx, double sy) override { c_.Scale(sx, sy); }
  void Clip(double x, double y, double w, double h) override { c_.ClipRect(x, y, w, h); }
  void Begin() override { c_.NewPath(); }
  void MoveTo(double x, double y) override { c_.MoveTo(x, y); }
  void LineTo(double x, double y) override { c_.LineTo(x, y); }
  void BezierTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override
  {
    c_.CurveTo(c1x, c1y, c2x, c2y, x, y);
  }
  void Close() override { c_.ClosePath(); }
  void FillColor(Color c) override { c_.SetColor(c.r, c.g, c.b, c.a); }
  void FillLinear(double x0, double y0, double x1, double y1, Color from, Color to) override
  {
    double a[4] = {from.r, from.g, from.b, from.a}, b[4] = {to.r, to.g, to.b, to.a};
    c_.SetLinearGradient(x0, y0, x1, y1, a, b);
  }
  void FillRadial(double cx, double cy, double r0, double r1, Color from, Color to) override
  {
    double a[4] = {from.r, from.g, from.b, from.a}, b[4] = {to.r, to.g, to.b, to.a};
    c_.SetRadialGradient(cx, cy, r0, r1, a, b);
  }
  void Fill(bool holes) override { c_.Fill(holes); }
  void Stroke(Color c, double width, int cap, int join) override
  {
    c_.SetColor(c.r, c.g, c.b, c.a);
    // A cap that is neither round nor square becomes butt, and below a join that is neither round
    // nor bevel becomes a miter.
    auto rcap = cap == VLM_LINE_ROUND    ? ReferenceCanvas::kRound
                : cap == VLM_LINE_SQUARE ? ReferenceCanvas::kSquare
                                         : ReferenceCanvas::kButt;
    auto rjoin = join == VLM_LINE_ROUND   ? ReferenceCanvas::kRoundJoin
                 : join == VLM_LINE_BEVEL ? ReferenceCanvas::kBevel
                                          : ReferenceCanvas::kMiter;
    // The miter limit of 10 equals Vellum's default at the start of a frame, which VellumPainter
    // leaves alone. With different limits, sharp corners could be cut off in one picture only.
    c_.Stroke(width, rcap, rjoin, 10.0);
  }

private:
  ReferenceCanvas& c_;
};

const Color kInk{0.1, 0.15, 0.3, 1}, kRedInk{0.85, 0.2, 0.15, 1}, kGreen{0.2, 0.65, 0.3, 1}, kAmber{0.95, 0.7, 0.1, 1};
const Color kBlue{0.2, 0.4, 0.9, 1}, kHalf{0.1, 0.1, 0.1, 0.5};

// The flag must be true only when p really is a VellumPainter, since the casts below are
// unchecked.
void Shapes(Painter& p, bool vellum)
{
  p.Begin();
  p.Rect(10, 10, 40, 30);
  p.FillColor(kRedInk);
  p.Fill();
  p.Begin();
  // At scale 1 the left, right and top edges cut pixels in half and the bottom one, at 40.75,
  // covers three quarters of a row. At scale 2 only the bottom edge, at 81.5, still splits pixels.
  p.Rect(60.5, 10.5, 40, 30.25);
  p.FillColor(kBlue);
  p.Fill();
  p.Begin();
  p.Circle(140, 30, 22);
  p.FillColor(kGreen);
  p.Fill();
  p.Begin();
  p.RoundedRect(10, 60, 80, 40, 10);
  p.FillColor(kHalf);
  p.Fill();
  // A ring: the inner circle is a hole.
  if (vellum) static_cast<VellumPainter&>(p).HolesNext(true);
  p.Begin();
  p.Circle(140, 100, 35);
  p.Circle(140, 100, 18);
  p.FillColor(kAmber);
  // The flag is for cairo; Vellum had the inner circle marked while the path was built.
  p.Fill(true);
  if (vellum) static_cast<VellumPainter&>(p).HolesNext(false);
  // A concave polygon.
  p.Begin();
  p.MoveTo(20, 140);
  p.LineTo(50, 110);
  p.LineTo(80, 140);
  // This corner lies inside the triangle of the other three, making a notch 12 units high in the
  // base. Filling a plain triangle fan from the first corner would cover it.
  p.LineTo(50, 128);
  p.Close();
  p.FillColor(kInk);
  p.Fill();
}

void Curves(Painter& p, bool)
{
  p.Begin();
  p.MoveTo(10, 80);
  p.BezierTo(40, 0, 80, 160, 120, 60);
  p.BezierTo(140, 20, 180, 40, 190, 90);
  p.LineTo(190, 140);
  p.LineTo(10, 140);
  p.Close();
  p.FillColor(kBlue);
  p.Fill();
  p.Begin();
  p.MoveTo(10, 30);
  // The first handle lies above the picture, but the curve itself stays inside.
  p.BezierTo(60, -10, 100, 70, 190, 20);
  p.Stroke(kRedInk, 3, VLM_LINE_BUTT, VLM_LINE_MITER);
  p.Begin();
  p.MoveTo(20, 120);
  p.BezierTo(60, 60, 120, 150, 180, 100);
  p.Stroke(kAmber, 7, VLM_LINE_ROUND, VLM_LINE_ROUND);
}

// Four zigzags, one for each index of the tables below, at x = 15, 62, 109 and 156, so width, cap
// and join change together from column to column.
void Strokes(Painter& p, bool)
{
  const double widths[] = {1, 2.5, 6, 12};
  const int caps[] = {VLM_LINE_BUTT, VLM_LINE_ROUND, VLM_LINE_SQUARE, VLM_LINE_BUTT};
  const int joins[] = {VLM_LINE_MITER, VLM_LINE_ROUND, VLM_LINE_BEVEL, VLM_LINE_MITER};
  for (int i = 0; i < 4; ++i)
  {
    double x = 15 + i * 47;
    p.Begin();
    p.MoveTo(x, 20);
    p.LineTo(x + 25, 50);
    p.LineTo(x, 80);
    p.LineTo(x + 25, 120);
    p.Stroke(kInk, widths[i], caps[i], joins[i]);
  }
  p.Begin();
  // Centred on 140.5, a line of width 1 fills exactly one pixel row at scale 1 and two at scale 2,
  // so a half-pixel shift in either renderer would show.
  p.MoveTo(10, 140.5);
  p.LineTo(190, 140.5);
  p.Stroke(kRedInk, 1, VLM_LINE_BUTT, VLM_LINE_MITER);
  p.Begin();
  p.Rect(5, 5, 190, 140);
  p.Stroke(kGreen, 2, VLM_LINE_BUTT, VLM_LINE_MITER);
}

void Gradients(Painter& p, bool)
{
  p.Begin();
  p.Rect(10, 10, 180, 50);
  // Both ends share y = 0, so the colour changes only along x, and the ends match the rectangle's
  // sides.
  p.FillLinear(10, 0, 190, 0, kRedInk, kBlue);
  p.Fill();
  p.Begin();
  p.Rect(10, 70, 80, 70);
  p.FillLinear(0, 70, 0, 140, kAmber, kInk);
  p.Fill();
  p.Begin();
  p.Circle(145, 105, 40);
  // White up to radius 5, then blending to green exactly at the circle's edge.
  p.FillRadial(145, 105, 5, 40, Color{1, 1, 1, 1}, kGreen);
  p.Fill();
}

void Transforms(Painter& p, bool)
{
  p.Save();
  p.Translate(50, 50);
  // Called after Translate, so the rectangle, drawn around the origin, turns about its own centre
  // at (50, 50).
  p.Rotate(0.4);
  p.Begin();
  p.Rect(-25, -15, 50, 30);
  p.FillColor(kBlue);
  p.Fill();
  p.Restore();
  p.Save();
  p.Translate(140, 45);
  // The unequal scale turns the circle of radius 20 into an ellipse with half-axes of 36 and 18.
  p.Scale(1.8, 0.9);
  p.Begin();
  p.Circle(0, 0, 20);
  p.FillColor(kRedInk);
  p.Fill();
  p.Restore();
  p.Save();
  p.Translate(100, 110);
  p.Rotate(-0.7);
  p.Begin();
  p.Rect(-30, -20, 60, 40);
  p.Stroke(kInk, 4, VLM_LINE_BUTT, VLM_LINE_MITER);
  p.Restore();
}

void Clipping(Painter& p, bool)
{
  p.Save();
  // The circle spans 15..105 by 5..95, so this clip of 20..120 by 20..80 cuts it on the left, top
  // and bottom but not on the right.
  p.Clip(20, 20, 100, 60);
  p.Begin();
  p.Circle(60, 50, 45);
  p.FillColor(kGreen);
  p.Fill();
  p.Clip(80, 10, 100, 100);  // intersected: 80..120 x 20..80
  p.Begin();
  // Covers the whole picture, so what shows is the shape of the clip itself.
  p.Rect(0, 0, 200, 150);
  p.FillColor(kHalf);
  p.Fill();
  p.Restore();
  p.Save();
  // The clip's edges fall mid-pixel at scale 1 and on whole pixels at scale 2. The line's ends lie
  // outside it, so its round caps stay hidden.
  p.Clip(130.5, 90.5, 50, 40);
  p.Begin();
  p.MoveTo(110, 80);
  p.LineTo(195, 145);
  p.Stroke(kRedInk, 8, VLM_LINE_ROUND, VLM_LINE_ROUND);
  p.Restore();
}

struct Scene
{
  // Becomes part of the test's name and of the picture files' names, so it must be unique and use
  // only letters, digits and underscores.
  const char* name;
  void (*draw)(Painter&, bool vellum);
};

const Scene kScenes[] = {{"shapes", Shapes},       {"curves", Curves},         {"strokes", Strokes},
                         {"gradients", Gradients}, {"transforms", Transforms}, {"clipping", Clipping}};

class VellumAgainstCairo : public ::testing::TestWithParam<std::tuple<Scene, float>>
{};

TEST_P(VellumAgainstCairo, MeanDifferenceUnderTwoLevels)
{
  const Scene scene = std::get<0>(GetParam());
  const float ratio = std::get<1>(GetParam());
  VellumCanvas vellum(kWidth, kHeight, ratio);
  ASSERT_TRUE(vellum.Ok()) << "no GPU renderer on the headless device";
  // On an opaque white ground both pictures stay opaque, so translucent ink is compared as blended
  // colour.
  vellum.Frame(vlmRGBAf(1, 1, 1, 1), [&](VLMcontext* ctx) {
    VellumPainter p(ctx);
    scene.draw(p, true);
  });
  qmtest::Picture ours = vellum.Read();

  ReferenceCanvas cairo(vellum.PixelWidth(), vellum.PixelHeight());
  ASSERT_TRUE(cairo.Ok());
  cairo.Clear(1, 1, 1, 1);
  // Set before the scene, whose own transforms build on it; each Restore in a scene returns to
  // this scale, not to the identity.
  cairo.Scale(ratio, ratio);
  CairoPainter cp(cairo);
  scene.draw(cp, false);
  qmtest::Picture reference{vellum.PixelWidth(), vellum.PixelHeight(), cairo.ReadRGBA()};

  // With a tolerance of 255 no channel can be over it; the verdict rests on the mean alone.
  qmtest::PictureDiff d = qmtest::Compare(ours, reference, 255);
  std::printf("%-10s scale %.0f: mean %.3f/255, max %d/255\n", scene.name, ratio, d.mean, d.max);
  RecordProperty("mean_difference", std::to_string(d.mean));
  RecordProperty("max_difference", std::to_string(d.max));
  EXPECT_LT(d.mean, 2.0) << scene.name << " at scale " << ratio;
  // Repeats the limit of the check above, so change both together. The check does not stop the
  // test, which lets a failing scene still write its pictures. The variable counts as soon as it
  // is set, whatever its value.
  if (d.mean >= 2.0 || std::getenv("QM_KEEP_PICTURES"))
  {
    std::string out = std::string(QM_BINARY_DIR) + "/test-output/";
    mkdir(out.c_str(), 0755);
    std::string base = out + "reference_" + scene.name + "_" + std::to_string((int)ratio);
    qmtest::WritePng(base + ".vellum.png", ours);
    qmtest::WritePng(base + ".cairo.png", reference);
    qmtest::WritePng(base + ".diff.png", qmtest::DiffPicture(ours, reference));
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, VellumAgainstCairo,
                         ::testing::Combine(::testing::ValuesIn(kScenes), ::testing::Values(1.0f, 2.0f)),
                         [](const auto& info) {
                           // Names such as shapes_x1. The ratio is cut to an integer, so adding
                           // 1.5 beside 1 would give two tests the same name, and the picture
                           // files would clash too.
                           return std::string(std::get<0>(info.param).name) + "_x" +
                                  std::to_string((int)std::get<1>(info.param));
                         });

}  // namespace
