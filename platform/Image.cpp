// Images on cairo surfaces, decoded by gdk-pixbuf.
#include "platform/Image.h"

#include "platform/Files.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace platform {
namespace {

// Builds pixel images on cairo ARGB32 surfaces, whatever their source. Each maker gets an empty
// surface from NewSurface, fills it row by row with premultiplied words and hands it to a new
// Image, which owns it until its destructor. Code that touches the words directly must flush the
// surface before it reads or edits existing drawing and mark it dirty after writing, or cairo may
// work from stale contents. PixelAt undoes the premultiplication for callers.
cairo_surface_t* S(void* p) { return static_cast<cairo_surface_t*>(p); }

uint32_t* Row(cairo_surface_t* s, int y)
{
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s));
}

// Adding 127 rounds to the nearest value: c = 200 at a = 128 gives 25727 / 255 = 100. No channel
// can exceed the alpha, which cairo's format requires, and a = 255 leaves channels unchanged.
uint32_t Premultiply(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
  auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
}

cairo_surface_t* NewSurface(int w, int h)
{
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // On failure cairo returns an error surface rather than null, so the status has to be asked.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

}  // namespace

Image::Image(void* surface, int w, int h) : mSurface(surface), mW(w), mH(h) {}

Image::~Image() { cairo_surface_destroy(S(mSurface)); }

Ref<Image> Image::Load(const std::string& path)
{
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!pb) return nullptr;
  const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  const bool alpha = gdk_pixbuf_get_has_alpha(pb);
  cairo_surface_t* s = NewSurface(w, h);
  if (!s || gdk_pixbuf_get_bits_per_sample(pb) != 8 || n < 3)
  {
    if (s) cairo_surface_destroy(s);
    g_object_unref(pb);
    return nullptr;
  }
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  for (int y = 0; y < h; y++)
  {
    // Rows may be padded, so each start comes from the row stride, not from w * n.
    const guchar* in = px + (size_t)y * stride;
    uint32_t* out = Row(s, y);
    // Without alpha there may be no fourth byte in the pixel: in[3] would be the next pixel's red,
    // hence the fixed 255.
    for (int x = 0; x < w; x++, in += n) out[x] = Premultiply(alpha ? in[3] : 255, in[0], in[1], in[2]);
  }
  cairo_surface_mark_dirty(s);
  g_object_unref(pb);
  // The Image takes over the surface's only reference, so it is not destroyed here.
  return Ref<Image>(new Image(s, w, h));
}

Ref<Image> Image::LoadNamed(const std::string& name)
{
  if (name.empty()) return nullptr;
  const std::string base = ResourceFolder() + "/" + name;
  if (Ref<Image> img = Load(base)) return img;
  return Load(base + ".png");
}

Ref<Image> Image::FromPixels(const void* pixels, int width, int height, int stride)
{
  // A shorter stride would make the last row's read run past the caller's block.
  if (!pixels || stride < width * 4) return nullptr;
  cairo_surface_t* s = NewSurface(width, height);
  if (!s) return nullptr;
  for (int y = 0; y < height; y++)
  {
    const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(pixels) + (size_t)y * stride);
    uint32_t* out = Row(s, y);
    for (int x = 0; x < width; x++)
      out[x] = Premultiply(in[x] >> 24, (in[x] >> 16) & 255, (in[x] >> 8) & 255, in[x] & 255);
  }
  cairo_surface_mark_dirty(s);
  return Ref<Image>(new Image(s, width, height));
}

Ref<Image> Image::Copy() const
{
  cairo_surface_t* s = NewSurface(mW, mH);
  if (!s) return nullptr;
  cairo_surface_flush(S(mSurface));
  for (int y = 0; y < mH; y++)
  {
    const uint32_t* in = Row(S(mSurface), y);
    uint32_t* out = Row(s, y);
    // The words are already premultiplied and are copied as they are, so a copy loses nothing to
    // rounding.
    for (int x = 0; x < mW; x++) out[x] = in[x];
  }
  cairo_surface_mark_dirty(s);
  return Ref<Image>(new Image(s, mW, mH));
}

uint32_t Image::PixelAt(int x, int y) const
{
  if (x < 0 || y < 0 || x >= mW || y >= mH) return 0;
  cairo_surface_flush(S(mSurface));
  const uint32_t p = Row(S(mSurface), y)[x];
  const uint32_t a = p >> 24;
  // Also keeps the division below from dividing by zero.
  if (a == 0) return 0;
  // Rounded inverse of Premultiply, exact only at full alpha: 200 stored as 100 at alpha 128 comes
  // back as 25564 / 128 = 199. The min covers a channel larger than its alpha.
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
}

void Image::ClearPixel(int x, int y)
{
  if (x < 0 || y < 0 || x >= mW || y >= mH) return;
  cairo_surface_flush(S(mSurface));
  Row(S(mSurface), y)[x] = 0;
  cairo_surface_mark_dirty(S(mSurface));
}

bool Image::WritePng(const std::string& path) const
{
  return cairo_surface_write_to_png(S(mSurface), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace platform
