// Drawing contexts on cairo.
#include "platform/Graphics.h"

#include "platform/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// Draws shapes, images and raw pixels on a cairo context held as an untyped pointer. Cairo has a
// single source, so the fill and stroke colours live in the object and are set as the source just
// before painting. Transform, clip and line width live in cairo itself, so SaveState and
// RestoreState cover those but not the two colours. Images and pixel buffers both end in
// PaintSurface, which scales them into their target rectangle.
cairo_t* C(void* p) { return static_cast<cairo_t*>(p); }

void SetSource(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void EllipsePath(cairo_t* cr, const Rect& r)
{
  if (r.w <= 0 || r.h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, r.x + r.w / 2, r.y + r.h / 2);
  cairo_scale(cr, r.w / 2, r.h / 2);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The path survives the restore while the scaling does not, so a later stroke has an even width
  // instead of one stretched with the ellipse.
  cairo_restore(cr);
}

// Draws a surface scaled into dst without smoothing.
void PaintSurface(cairo_t* cr, cairo_surface_t* s, int w, int h, const Rect& dst, cairo_operator_t op, bool smooth)
{
  // A zero scale cannot be inverted and would put the cairo context into a lasting error state.
  if (w <= 0 || h <= 0 || dst.w == 0 || dst.h == 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, dst.x, dst.y, dst.w, dst.h);
  // The padded source has no end, so the clip is what keeps the paint inside dst.
  cairo_clip(cr);
  cairo_translate(cr, dst.x, dst.y);
  cairo_scale(cr, dst.w / w, dst.h / h);
  // Cairo fixes a source to the transform in force when it is set, so this must follow the
  // translate and scale. An image 100 wide in a dst 50 wide gets a scale of 0.5.
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Repeating the edge pixels keeps a smoothing filter from blending the borders with
  // transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, op);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

int Graphics::StrideForWidth(int width) { return cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width); }

std::unique_ptr<Graphics> Graphics::CreateForPixels(void* pixels, int width, int height, int stride)
{
  // Cairo draws straight into the caller's memory, so pixels must outlive the Graphics. A row is 4
  // bytes a pixel: width 3 needs stride 12.
  if (!pixels || width <= 0 || height <= 0 || stride != StrideForWidth(width)) return nullptr;
  cairo_surface_t* s =
    cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width, height, stride);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_t* cr = cairo_create(s);
  // The context holds its own reference to the surface, and the Graphics takes its own to the
  // context, so both local ones are dropped.
  cairo_surface_destroy(s);
  auto g = std::make_unique<Graphics>(cr);
  cairo_destroy(cr);
  return g;
}

Graphics::Graphics(void* cairoContext) : mCr(cairo_reference(C(cairoContext)))
{
  cairo_set_line_width(C(mCr), 1);
  cairo_set_line_cap(C(mCr), CAIRO_LINE_CAP_BUTT);
}

Graphics::~Graphics()
{
  // Finishes pending drawing, so that the memory behind an image surface is complete once the
  // object is gone.
  cairo_surface_flush(cairo_get_target(C(mCr)));
  cairo_destroy(C(mCr));
}

void Graphics::SaveState() { cairo_save(C(mCr)); }
void Graphics::RestoreState() { cairo_restore(C(mCr)); }
void Graphics::Translate(double dx, double dy) { cairo_translate(C(mCr), dx, dy); }
void Graphics::Scale(double sx, double sy) { cairo_scale(C(mCr), sx, sy); }

void Graphics::ClipToRect(const Rect& r)
{
  // Points left from an earlier path would otherwise join the clip. Clips only ever narrow, and
  // RestoreState is the way back to a wider one.
  cairo_new_path(C(mCr));
  // Cairo would draw a negative size towards the other side; as 0 it gives an empty clip that
  // hides what follows.
  cairo_rectangle(C(mCr), r.x, r.y, std::max(0.0, r.w), std::max(0.0, r.h));
  cairo_clip(C(mCr));
}

// Measures how long the two unit vectors become on the device and takes the longer: Scale(2, 3)
// gives 3. Translation has no effect on it.
double Graphics::DeviceScale() const
{
  double x = 1, y = 0, x2 = 0, y2 = 1;
  cairo_user_to_device_distance(C(mCr), &x, &y);
  cairo_user_to_device_distance(C(mCr), &x2, &y2);
  return std::max(std::hypot(x, y), std::hypot(x2, y2));
}

void Graphics::SetFillColor(const Color& c) { mFill = c; }
void Graphics::SetStrokeColor(const Color& c) { mStroke = c; }
void Graphics::SetLineWidth(double w) { cairo_set_line_width(C(mCr), w); }
double Graphics::LineWidth() const { return cairo_get_line_width(C(mCr)); }

void Graphics::FillRect(const Rect& r)
{
  cairo_new_path(C(mCr));
  cairo_rectangle(C(mCr), r.x, r.y, r.w, r.h);
  SetSource(C(mCr), mFill);
  cairo_fill(C(mCr));
}

void Graphics::StrokeRect(const Rect& r)
{
  cairo_new_path(C(mCr));
  cairo_rectangle(C(mCr), r.x, r.y, r.w, r.h);
  SetSource(C(mCr), mStroke);
  // The line is centred on the edge: with width 1, an edge at x = 10 is painted from 9.5 to 10.5.
  cairo_stroke(C(mCr));
}

void Graphics::FillEllipseInRect(const Rect& r)
{
  EllipsePath(C(mCr), r);
  SetSource(C(mCr), mFill);
  cairo_fill(C(mCr));
}

void Graphics::StrokeEllipseInRect(const Rect& r)
{
  EllipsePath(C(mCr), r);
  SetSource(C(mCr), mStroke);
  cairo_stroke(C(mCr));
}

void Graphics::BeginPath() { cairo_new_path(C(mCr)); }
void Graphics::MoveTo(double x, double y) { cairo_move_to(C(mCr), x, y); }
void Graphics::LineTo(double x, double y) { cairo_line_to(C(mCr), x, y); }
void Graphics::CurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
  cairo_curve_to(C(mCr), c1x, c1y, c2x, c2y, x, y);
}

void Graphics::DrawPath(PathMode mode)
{
  if (mode != PathMode::Stroke)
  {
    SetSource(C(mCr), mFill);
    cairo_set_fill_rule(C(mCr), CAIRO_FILL_RULE_WINDING);
    // Filling comes first so that the stroke lies on top, and the path is preserved because the
    // stroke needs it too.
    cairo_fill_preserve(C(mCr));
  }
  if (mode != PathMode::Fill)
  {
    SetSource(C(mCr), mStroke);
    cairo_stroke_preserve(C(mCr));
  }
  cairo_new_path(C(mCr));
}

void Graphics::DrawImage(const Image& image, const Rect& dst, Composite op, bool interpolate)
{
  auto* s = static_cast<cairo_surface_t*>(image.NativeSurface());
  if (!s) return;
  PaintSurface(C(mCr), s, image.PixelWidth(), image.PixelHeight(), dst,
               op == Composite::Copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER, interpolate);
}

void Graphics::DrawPixels(const void* pixels, int width, int height, int stride, bool useAlpha, const Rect& dst)
{
  if (!pixels || width <= 0 || height <= 0) return;
  // Cairo needs 4-byte aligned rows that hold the full width; other input, and input with alpha,
  // goes through the converted copy below.
  if (!useAlpha && stride % 4 == 0 && stride / 4 >= width && reinterpret_cast<uintptr_t>(pixels) % 4 == 0)
  {
    // Opaque words are shown as they are: cairo reads them in place, as far as the clip goes.
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(const_cast<void*>(pixels)),
                                                             CAIRO_FORMAT_RGB24, width, height, stride);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
      PaintSurface(C(mCr), s, width, height, dst, CAIRO_OPERATOR_OVER, false);
    cairo_surface_destroy(s);
    return;
  }
  const int outStride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  std::vector<uint32_t> buf((size_t)outStride / 4 * height);
  for (int y = 0; y < height; y++)
  {
    const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(pixels) + (size_t)y * stride);
    uint32_t* out = buf.data() + (size_t)y * (outStride / 4);
    for (int x = 0; x < width; x++)
    {
      const uint32_t p = src[x];
      if (!useAlpha)
      {
        out[x] = p | 0xFF000000u;
        continue;
      }
      const uint32_t a = p >> 24;
      // Cairo expects colours already multiplied by alpha, and adding 127 rounds to nearest: c =
      // 201 with a = 128 gives 25855 / 255 = 101, where plain division gives 100.
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[x] = (a << 24) | (pm((p >> 16) & 255) << 16) | (pm((p >> 8) & 255) << 8) | pm(p & 255);
    }
  }
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf.data()),
                                                           CAIRO_FORMAT_ARGB32, width, height, outStride);
  PaintSurface(C(mCr), s, width, height, dst, CAIRO_OPERATOR_OVER, false);
  // The surface only borrows buf, so it is released before buf goes out of scope.
  cairo_surface_destroy(s);
}

}  // namespace platform
