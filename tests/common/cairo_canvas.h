// A drawing back end on cairo for tests and benchmarks: the graphics context's path, bitmap
// and text slots become cairo calls on a 32-bit image surface, so what the toolkit draws can
// be compared with cairo's own drawing of the same shapes, or timed against it. Also the
// comparison: per-channel tolerance, and on failure the two images and their difference
// written into the build folder.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
  // The 0xAARRGGBB pixels of a rectangle inside the image, rows top to bottom.
  std::vector<uint32_t> Read(int x, int y, int w, int h) const
  {
    cairo_surface_flush(mSurface);
    std::vector<uint32_t> out((size_t)w * h);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    for (int row = 0; row < h; ++row)
      memcpy(&out[(size_t)row * w], data + (size_t)(y + row) * cairo_image_surface_get_stride(mSurface) + x * 4,
             (size_t)w * 4);
    return out;
  }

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

// Draws the context's paths, bitmaps and text with cairo, at a draw scale (the image is the
// context's size in points times the scale). Per-sub-path windings (fill rule 2) are drawn
// with the even-odd rule, which gives the same result for the nested, non-crossing sub-paths
// of the test images. Bitmaps are sampled bilinearly and clamped at their edges, text is cairo's own in the Roboto family
// (the rotation of a text is not drawn). Layers are not kept apart: their contents are drawn
// onto the image in the layer's own coordinates, and the layer's image is empty.
class CairoCanvas : public RecordingCanvas
{
public:
  CairoCanvas(ICEditorDelegate& dlg, CairoImage& image, float scale = 1.f)
      : RecordingCanvas(dlg, (int)((float)image.W() / scale), (int)((float)image.H() / scale), scale), mCr(image.cr())
  {}
  ~CairoCanvas() override
  {
    for (auto& [id, surface] : mSurfaces) cairo_surface_destroy(surface);
  }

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
  void PathQuadraticBezierTo(float cx, float cy, float x2, float y2) override
  {
    double x0 = 0., y0 = 0.;
    cairo_get_current_point(mCr, &x0, &y0);
    cairo_curve_to(mCr, x0 + 2. / 3. * (cx - x0), y0 + 2. / 3. * (cy - y0), x2 + 2. / 3. * (cx - x2),
                   y2 + 2. / 3. * (cy - y2), x2, y2);
  }
  void PathSetWinding(bool) override {}
  void PathTransformSetMatrix(const IMatrix& m) override
  {
    // The path built so far keeps its device coordinates.
    cairo_matrix_t cm, scale, both;
    cairo_matrix_init(&cm, m.mXX, m.mYX, m.mXY, m.mYY, m.mTX, m.mTY);
    cairo_matrix_init_scale(&scale, GetDrawScale(), GetDrawScale());
    cairo_matrix_multiply(&both, &cm, &scale);
    cairo_set_matrix(mCr, &both);
  }
  void SetClipRegion(const IRECT& r) override
  {
    const double s = GetDrawScale();
    cairo_reset_clip(mCr);
    cairo_save(mCr);
    cairo_identity_matrix(mCr);
    cairo_rectangle(mCr, r.L * s, r.T * s, r.W() * s, r.H() * s);
    cairo_restore(mCr);
    cairo_clip(mCr);
  }
  // The bitmap's pixels at its scale, its top-left corner srcX, srcY points before dest's.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend) override
  {
    const APIBitmap* b = bitmap.GetAPIBitmap();
    cairo_surface_t* surface = Surface(b);
    if (!surface) return;
    const double k = b->GetScale() * b->GetDrawScale();
    cairo_pattern_t* source = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t toImage;
    cairo_matrix_init_scale(&toImage, k, k);
    cairo_matrix_translate(&toImage, srcX - dest.L, srcY - dest.T);
    cairo_pattern_set_matrix(source, &toImage);
    cairo_pattern_set_filter(source, CAIRO_FILTER_BILINEAR);
    // Past its edge texels the image keeps their colour, as the GPU's clamped sampler does:
    // the rectangle's own edge is the bitmap's edge.
    cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
    cairo_save(mCr);
    cairo_new_path(mCr);
    cairo_rectangle(mCr, dest.L, dest.T, dest.W(), dest.H());
    cairo_clip(mCr);
    cairo_set_source(mCr, source);
    cairo_paint_with_alpha(mCr, BlendWeight(blend));
    cairo_restore(mCr);
    cairo_pattern_destroy(source);
  }
  float DoMeasureText(const IText& text, const char* str, IRECT& bounds) const override
  {
    cairo_text_extents_t e;
    SetFont(text);
    cairo_text_extents(mCr, str, &e);
    bounds = IRECT(bounds.L, bounds.T, bounds.L + (float)e.x_advance, bounds.T + text.mSize);
    return (float)e.x_advance;
  }
  // The text placed in bounds by its alignments, on a baseline set by the font's extents.
  void DoDrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend) override
  {
    cairo_text_extents_t e;
    cairo_font_extents_t f;
    SetFont(text);
    cairo_text_extents(mCr, str, &e);
    cairo_font_extents(mCr, &f);
    const double x = text.mAlign == kAlignNear     ? bounds.L
                     : text.mAlign == kAlignCenter ? bounds.MW() - e.x_advance / 2.
                                                   : bounds.R - e.x_advance;
    const double y = text.mVAlign == kVAlignTop      ? bounds.T + f.ascent
                     : text.mVAlign == kVAlignMiddle ? bounds.MH() + (f.ascent - f.descent) / 2.
                                                     : bounds.B - f.descent;
    const IColor& c = text.mFGColor;
    cairo_set_source_rgba(mCr, C(c.R), C(c.G), C(c.B), C(c.A) * BlendWeight(blend));
    cairo_new_path(mCr);
    cairo_move_to(mCr, x, y);
    cairo_show_text(mCr, str);
    cairo_new_path(mCr);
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
  void SetFont(const IText& text) const
  {
    cairo_select_font_face(mCr, "Roboto", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(mCr, text.mSize);
  }
  // The bitmap's pixels premultiplied in a surface of cairo's, made at its first draw; none
  // for an image without pixels (a layer's).
  cairo_surface_t* Surface(const APIBitmap* b)
  {
    const auto* bitmap = dynamic_cast<const TestBitmap*>(b);
    if (!bitmap || bitmap->pixels.empty()) return nullptr;
    if (auto it = mSurfaces.find(b); it != mSurfaces.end()) return it->second;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        const uint8_t* p = &bitmap->pixels[((size_t)y * w + x) * 4];
        const uint32_t a = p[3];
        auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
        ((uint32_t*)(data + (size_t)y * stride))[x] = a << 24 | pm(p[0]) << 16 | pm(p[1]) << 8 | pm(p[2]);
      }
    cairo_surface_mark_dirty(surface);
    mSurfaces[b] = surface;
    return surface;
  }

  cairo_t* mCr;
  std::map<const APIBitmap*, cairo_surface_t*> mSurfaces;
};

}  // namespace qmtest
