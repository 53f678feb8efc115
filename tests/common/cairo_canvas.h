// A drawing back end for tests on cairo: the graphics context's path slots become cairo
// calls on a 32-bit image surface, so what the toolkit draws can be compared with cairo's
// own drawing of the same shapes. Also the comparison: per-channel tolerance, and on
// failure the two images and their difference written into the build folder.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/recording_canvas.h"

namespace qmtest {

// An owned cairo image surface with its context.
class CairoImage
{
public:
  CairoImage(int w, int h)
      : mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), mCr(cairo_create(mSurface)), mW(w), mH(h)
  {
    cairo_set_source_rgb(mCr, 1, 1, 1);
    cairo_paint(mCr);
  }
  ~CairoImage()
  {
    cairo_destroy(mCr);
    cairo_surface_destroy(mSurface);
  }
  CairoImage(const CairoImage&) = delete;
  CairoImage& operator=(const CairoImage&) = delete;

  cairo_t* cr() const { return mCr; }
  int W() const { return mW; }
  int H() const { return mH; }
  // The 0xAARRGGBB pixel at x, y.
  uint32_t Pixel(int x, int y) const
  {
    cairo_surface_flush(mSurface);
    const unsigned char* row = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
    return ((const uint32_t*)row)[x];
  }
  void WritePng(const std::string& path) const { cairo_surface_write_to_png(mSurface, path.c_str()); }

private:
  cairo_surface_t* mSurface;
  cairo_t* mCr;
  int mW, mH;
};

// The number of pixels whose channels differ by more than tolerance. With any, the images
// and a difference image (red where they differ) are written as <name>.actual.png,
// <name>.expected.png and <name>.diff.png into the build folder.
inline int CountDifferences(const CairoImage& actual, const CairoImage& expected, int tolerance,
                            const std::string& name)
{
  int bad = 0;
  CairoImage diff(actual.W(), actual.H());
  for (int y = 0; y < actual.H(); ++y)
    for (int x = 0; x < actual.W(); ++x)
    {
      const uint32_t a = actual.Pixel(x, y), e = expected.Pixel(x, y);
      int worst = 0;
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs((int)((a >> shift) & 0xFF) - (int)((e >> shift) & 0xFF)));
      if (worst > tolerance)
      {
        ++bad;
        cairo_set_source_rgb(diff.cr(), 1, 0, 0);
        cairo_rectangle(diff.cr(), x, y, 1, 1);
        cairo_fill(diff.cr());
      }
    }
  if (bad)
  {
    const std::string base = std::string(QM_BINARY_DIR) + "/" + name;
    actual.WritePng(base + ".actual.png");
    expected.WritePng(base + ".expected.png");
    diff.WritePng(base + ".diff.png");
  }
  return bad;
}

// Draws the context's paths with cairo. Per-sub-path windings (fill rule 2) are drawn with
// the even-odd rule, which gives the same result for the nested, non-crossing sub-paths of
// the test images.
class CairoCanvas : public RecordingCanvas
{
public:
  CairoCanvas(ICEditorDelegate& dlg, CairoImage& image) : RecordingCanvas(dlg, image.W(), image.H()), mCr(image.cr()) {}

  void PathClear() override { cairo_new_path(mCr); }
  void PathClose() override { cairo_close_path(mCr); }
  void PathMoveTo(float x, float y) override { cairo_move_to(mCr, x, y); }
  void PathLineTo(float x, float y) override { cairo_line_to(mCr, x, y); }
  void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) override
  {
    cairo_curve_to(mCr, c1x, c1y, c2x, c2y, x2, y2);
  }
  void PathArc(float cx, float cy, float r, float a1, float a2, EWinding) override
  {
    cairo_arc(mCr, cx, cy, r, (a1 - 90.) * M_PI / 180., (a2 - 90.) * M_PI / 180.);
  }
  void PathTransformSetMatrix(const IMatrix& m) override
  {
    // The path built so far keeps its device coordinates.
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.mXX, m.mYX, m.mXY, m.mYY, m.mTX, m.mTY);
    cairo_set_matrix(mCr, &cm);
  }
  void SetClipRegion(const IRECT& r) override
  {
    cairo_reset_clip(mCr);
    cairo_save(mCr);
    cairo_identity_matrix(mCr);
    cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
    cairo_restore(mCr);
    cairo_clip(mCr);
  }
  void PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend*) override
  {
    SetSource(pattern);
    cairo_set_fill_rule(mCr, options.mFillRule == kFillWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (options.mPreserve)
      cairo_fill_preserve(mCr);
    else
      cairo_fill(mCr);
  }
  void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options, const IBlend*) override
  {
    SetSource(pattern);
    cairo_set_line_width(mCr, thickness);
    static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_cap(mCr, caps[std::clamp(options.mCapOption, 0, 2)]);
    cairo_set_line_join(mCr, joins[std::clamp(options.mJoinOption, 0, 2)]);
    cairo_set_miter_limit(mCr, options.mMiterLimit);
    double dashes[8];
    for (int i = 0; i < options.mDash.mCount; ++i) dashes[i] = options.mDash.mArray[i];
    cairo_set_dash(mCr, dashes, options.mDash.mCount, options.mDash.mOffset);
    if (options.mPreserve)
      cairo_stroke_preserve(mCr);
    else
      cairo_stroke(mCr);
  }

private:
  // Gradients run along y from 0 to 1 (linear) or over the unit circle (radial) in the
  // pattern's own space; its transform maps drawing coordinates there.
  void SetSource(const IPattern& p)
  {
    cairo_pattern_t* source = nullptr;
    if (p.mType == kSolidPattern)
      source = cairo_pattern_create_rgba(C(p.mStops[0].mColor.R), C(p.mStops[0].mColor.G), C(p.mStops[0].mColor.B),
                                         C(p.mStops[0].mColor.A));
    else
    {
      source = p.mType == kLinearPattern ? cairo_pattern_create_linear(0, 0, 0, 1)
                                         : cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
      for (int i = 0; i < p.mNStops; ++i)
      {
        const IColor& c = p.mStops[i].mColor;
        cairo_pattern_add_color_stop_rgba(source, p.mStops[i].mOffset, C(c.R), C(c.G), C(c.B), C(c.A));
      }
      // Cairo locks the pattern to the user space in effect now (the current transform's),
      // and the pattern matrix maps that space into the pattern's.
      cairo_matrix_t toPattern;
      cairo_matrix_init(&toPattern, p.mTransform.mXX, p.mTransform.mYX, p.mTransform.mXY, p.mTransform.mYY,
                        p.mTransform.mTX, p.mTransform.mTY);
      cairo_pattern_set_matrix(source, &toPattern);
      cairo_pattern_set_extend(source, p.mExtend == kExtendReflect  ? CAIRO_EXTEND_REFLECT
                                       : p.mExtend == kExtendRepeat ? CAIRO_EXTEND_REPEAT
                                                                    : CAIRO_EXTEND_PAD);
    }
    cairo_set_source(mCr, source);
    cairo_pattern_destroy(source);
  }
  static double C(int v) { return v / 255.0; }

  cairo_t* mCr;
};

}  // namespace qmtest
