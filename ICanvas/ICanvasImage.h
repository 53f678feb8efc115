// Decoding of PNG and JPEG images (stb_image) into straight RGBA bytes, rows top to bottom.
// The drawing back ends use it to make their images; damaged or oversized data is refused.
#pragma once

#include <cstdint>
#include <vector>

namespace ideck::icanvas {

struct DecodedImage
{
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// The largest width or height accepted, in pixels.
inline constexpr int kMaxImageSide = 16384;

// False, with out empty, for data that is not a whole PNG or JPEG image within the limit.
bool DecodeImage(const void* data, int size, DecodedImage& out);
bool DecodeImageFile(const char* path, DecodedImage& out);
// Whether the extension (without the dot, any case) names a format DecodeImage reads.
bool ImageExtSupported(const char* ext);

}  // namespace ideck::icanvas
