// The reference renderer on a cairo ARGB32 image surface (premultiplied, native-endian
// words); see ReferenceCanvas.h.
#include "platform/reference/ReferenceCanvas.h"

#include <cairo.h>

namespace platform {

// Draws into a memory surface through one cairo context, whose transform, clip, source and current
// path carry over from call to call. A drawing sets a source, builds a path and ends it with Fill
// or Stroke, which use the path up; Save and Restore bracket changes of transform, clip and
// source. The constructor can leave the context null, so Ok is to be asked before drawing. Pixels
// come in as straight RGBA and are read back as RGBA with the colour still multiplied by alpha.
struct ReferenceCanvas::Impl
{
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  struct Image
  {
    // The surface draws from this memory without a copy, so it must not be resized. Moving an
    // Image, as when images grows, keeps the allocation and its address.
    std::vector<uint8_t> bytes;  // premultiplied ARGB32 words
    cairo_surface_t* surface;
  };
  std::vector<Image> images;
};

ReferenceCanvas::ReferenceCanvas(int width, int height) : impl_(std::make_unique<Impl>())
{
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo answers a failed creation with a surface in an error state, not null, so the status is
  // what tells.
  if (cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS) return;
  impl_->cr = cairo_create(impl_->surface);
}

ReferenceCanvas::~ReferenceCanvas()
{
  // The context goes first, as it may still hold an image as its source. The image bytes are freed
  // last, with impl_, after their surfaces are destroyed.
  if (impl_->cr) cairo_destroy(impl_->cr);
  for (Impl::Image& image : impl_->images) cairo_surface_destroy(image.surface);
  if (impl_->surface) cairo_surface_destroy(impl_->surface);
}

// A cairo context keeps its first error, so asking once after a series of calls covers all of
// them.
bool ReferenceCanvas::Ok() const { return impl_->cr && cairo_status(impl_->cr) == CAIRO_STATUS_SUCCESS; }

void ReferenceCanvas::Clear(double r, double g, double b, double a)
{
  cairo_save(impl_->cr);
  // Replaces pixels instead of blending over them, so an alpha of 0 really empties the canvas. The
  // current clip still limits it.
  cairo_set_operator(impl_->cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(impl_->cr, r, g, b, a);
  cairo_paint(impl_->cr);
  cairo_restore(impl_->cr);
}

void ReferenceCanvas::Save() { cairo_save(impl_->cr); }
void ReferenceCanvas::Restore() { cairo_restore(impl_->cr); }
void ReferenceCanvas::Translate(double x, double y) { cairo_translate(impl_->cr, x, y); }
void ReferenceCanvas::Scale(double sx, double sy) { cairo_scale(impl_->cr, sx, sy); }
void ReferenceCanvas::Rotate(double radians) { cairo_rotate(impl_->cr, radians); }
void ReferenceCanvas::NewPath() { cairo_new_path(impl_->cr); }
void ReferenceCanvas::MoveTo(double x, double y) { cairo_move_to(impl_->cr, x, y); }
void ReferenceCanvas::LineTo(double x, double y) { cairo_line_to(impl_->cr, x, y); }

void ReferenceCanvas::CurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
  cairo_curve_to(impl_->cr, c1x, c1y, c2x, c2y, x, y);
}

void ReferenceCanvas::Arc(double cx, double cy, double r, double a0, double a1)
{
  cairo_arc(impl_->cr, cx, cy, r, a0, a1);
}
void ReferenceCanvas::Rectangle(double x, double y, double w, double h) { cairo_rectangle(impl_->cr, x, y, w, h); }
void ReferenceCanvas::ClosePath() { cairo_close_path(impl_->cr); }

void ReferenceCanvas::ClipRect(double x, double y, double w, double h)
{
  // Keeps a path under construction out of the clip; that path is lost. The rectangle narrows the
  // present clip, and only Restore widens it again.
  cairo_new_path(impl_->cr);
  cairo_rectangle(impl_->cr, x, y, w, h);
  cairo_clip(impl_->cr);
}

void ReferenceCanvas::SetColor(double r, double g, double b, double a) { cairo_set_source_rgba(impl_->cr, r, g, b, a); }

namespace {

void SetStops(cairo_pattern_t* p, const double from[4], const double to[4])
{
  cairo_pattern_add_color_stop_rgba(p, 0, from[0], from[1], from[2], from[3]);
  cairo_pattern_add_color_stop_rgba(p, 1, to[0], to[1], to[2], to[3]);
}

}  // namespace

void ReferenceCanvas::SetLinearGradient(double x0, double y0, double x1, double y1, const double from[4],
                                        const double to[4])
{
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  SetStops(p, from, to);
  cairo_set_source(impl_->cr, p);
  // The context holds its own reference to the pattern; this gives up the one from creation.
  cairo_pattern_destroy(p);
}

void ReferenceCanvas::SetRadialGradient(double cx, double cy, double r0, double r1, const double from[4],
                                        const double to[4])
{
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1);
  SetStops(p, from, to);
  cairo_set_source(impl_->cr, p);
  cairo_pattern_destroy(p);
}

// Answers an index for SetImage. Images are kept until the canvas is destroyed, so an index stays
// valid.
int ReferenceCanvas::CreateImage(const uint8_t* rgba, int width, int height)
{
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  Impl::Image image{std::vector<uint8_t>((size_t)stride * height, 0), nullptr};
  for (int row = 0; row < height; ++row)
  {
    auto* dst = reinterpret_cast<uint32_t*>(image.bytes.data() + (size_t)row * stride);
    for (int col = 0; col < width; ++col)
    {
      const uint8_t* p = rgba + ((size_t)row * width + col) * 4;
      uint32_t a = p[3];
      // Rounds to the nearest value: 255 at alpha 128 gives (32640 + 127) / 255 = 128. At alpha
      // 255 the colour is unchanged, at 0 it becomes 0.
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      dst[col] = a << 24 | pm(p[0]) << 16 | pm(p[1]) << 8 | pm(p[2]);
    }
  }
  image.surface = cairo_image_surface_create_for_data(image.bytes.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
  impl_->images.push_back(std::move(image));
  return (int)impl_->images.size() - 1;
}

void ReferenceCanvas::SetImage(int image, double x, double y)
{
  // An unknown index leaves the previous source in place, and the next Paint or Fill uses that.
  if (image < 0 || image >= (int)impl_->images.size()) return;
  cairo_set_source_surface(impl_->cr, impl_->images[image].surface, x, y);
}

void ReferenceCanvas::Fill(bool evenOdd)
{
  cairo_set_fill_rule(impl_->cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_fill(impl_->cr);
}

void ReferenceCanvas::Stroke(double width, Cap cap, Join join, double miterLimit)
{
  cairo_set_line_width(impl_->cr, width);
  cairo_set_line_cap(impl_->cr, cap == kRound    ? CAIRO_LINE_CAP_ROUND
                                : cap == kSquare ? CAIRO_LINE_CAP_SQUARE
                                                 : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(impl_->cr, join == kRoundJoin ? CAIRO_LINE_JOIN_ROUND
                                 : join == kBevel   ? CAIRO_LINE_JOIN_BEVEL
                                                    : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(impl_->cr, miterLimit);
  cairo_stroke(impl_->cr);
}

// Covers the whole clip with the current source and leaves the path alone.
void ReferenceCanvas::Paint(double alpha) { cairo_paint_with_alpha(impl_->cr, alpha); }

void ReferenceCanvas::Text(const char* family, double size, double x, double y, const char* utf8)
{
  cairo_select_font_face(impl_->cr, family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(impl_->cr, size);
  // The point is the left end of the baseline, not a corner. It also moves the current point, so
  // text does not belong in the middle of building a path.
  cairo_move_to(impl_->cr, x, y);
  cairo_show_text(impl_->cr, utf8);
}

std::vector<uint8_t> ReferenceCanvas::ReadRGBA()
{
  return ReadRGBA(0, 0, cairo_image_surface_get_width(impl_->surface), cairo_image_surface_get_height(impl_->surface));
}

std::vector<uint8_t> ReferenceCanvas::ReadRGBA(int x, int y, int w, int h)
{
  // Cairo may hold back drawing; the flush completes it before the memory is read directly.
  cairo_surface_flush(impl_->surface);
  int stride = cairo_image_surface_get_stride(impl_->surface);
  const uint8_t* data = cairo_image_surface_get_data(impl_->surface);
  std::vector<uint8_t> out((size_t)w * h * 4);
  for (int row = 0; row < h; ++row)
  {
    // Rows step in bytes by the stride, columns in 32-bit words. The rectangle is used as given,
    // so it has to lie inside the surface.
    auto* src = reinterpret_cast<const uint32_t*>(data + (size_t)(y + row) * stride) + x;
    for (int col = 0; col < w; ++col)
    {
      uint32_t px = src[col];
      uint8_t* d = &out[((size_t)row * w + col) * 4];
      // Shifts on the whole word give the same order on either endianness: 0x80800000 becomes 128,
      // 0, 0, 128.
      d[0] = px >> 16 & 0xff;
      d[1] = px >> 8 & 0xff;
      d[2] = px & 0xff;
      d[3] = px >> 24;
    }
  }
  return out;
}

}  // namespace platform
