// Images for the window layer: loaded with gdk-pixbuf (PNG, JPEG, ICO) or made from pixels,
// kept as premultiplied cairo image surfaces, top-down.
#pragma once

#include "platform/Geometry.h"
#include "platform/Ref.h"

#include <cstdint>
#include <string>

namespace platform {

class Image : public RefCounted
{
public:
  // Null when the file cannot be read as an image.
  static Ref<Image> Load(const std::string& path);
  // An image of the application's resources folder by name (with or without ".png").
  static Ref<Image> LoadNamed(const std::string& name);
  // From 32-bit little-endian 0xAARRGGBB words with straight alpha; null for bad sizes.
  static Ref<Image> FromPixels(const void* pixels, int width, int height, int stride);

  Ref<Image> Copy() const;
  Size GetSize() const { return {(double)mW, (double)mH}; }
  int PixelWidth() const { return mW; }
  int PixelHeight() const { return mH; }
  // A pixel as straight 0xAARRGGBB (0 outside).
  uint32_t PixelAt(int x, int y) const;
  // Makes one pixel transparent.
  void ClearPixel(int x, int y);
  // Writes the image as a PNG file; false when it cannot.
  bool WritePng(const std::string& path) const;
  // The cairo surface (cairo_surface_t*), for the rest of platform/.
  void* NativeSurface() const { return mSurface; }

private:
  Image(void* surface, int w, int h);
  ~Image() override;
  void* mSurface;
  int mW, mH;
};

}  // namespace platform
