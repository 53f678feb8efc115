// Decoding of PNG images (stb_image) and JPEG images (libjpeg-turbo) into straight RGBA
// bytes, rows top to bottom. The renderer and the drawing back ends make their images with
// it; damaged or oversized data is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ideck::icanvas {

struct DecodedImage
{
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// The largest width or height accepted, in pixels, and the most pixels in all (32 million:
// 128 MB decoded, six times the editor's background at three times its scale).
inline constexpr int kMaxImageSide = 16384;
inline constexpr size_t kMaxImagePixels = (size_t)1 << 25;

// False, with out empty, for data that is not a whole PNG or JPEG image within the limit.
bool DecodeImage(const void* data, int size, DecodedImage& out);
bool DecodeImageFile(const char* path, DecodedImage& out);
// Whether the extension (without the dot, any case) names a format DecodeImage reads.
bool ImageExtSupported(const char* ext);

}  // namespace ideck::icanvas
