// Image decoding: PNG through stb_image, kept private to this file (static functions), so
// other users of stb in the program cannot clash with it; JPEG through libjpeg-turbo.
#include "ICanvas/Image/ICanvasImage.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include "KIT/KIT_ThirdParty.h"
QM_THIRD_PARTY_BEGIN
#include <stb/stb_image.h>
QM_THIRD_PARTY_END

#include "ICanvas/Image/ICanvasImagePreload.h"
#include "ICanvas/Image/ICanvasJpeg.h"
#include "platform/Files.h"

namespace ideck::icanvas {

namespace {

uint32_t ReadBigEndian32(const uint8_t* p)
{
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

enum class PngChunks
{
  kAsGiven,  // not a PNG, or nothing to mend: the bytes go to the decoder as they are
  kMended,  // empty image-data chunks left out
  kDamaged,  // refused before the decoder sees it
};

// Walks a PNG's chunks (length: 4 bytes, type: 4, data, CRC: 4) and mends or refuses what
// stb_image mishandles: an empty image-data chunk adds no data, but stb_image copies it from
// a null buffer (undefined behaviour), so it is left out; an image-data chunk longer than the
// bytes that are left is a cut file, for which stb_image would first reserve the whole
// declared length (up to 2 GB). Whatever does not parse as a chunk is left for the decoder
// to refuse.
PngChunks CheckPngChunks(const uint8_t* data, size_t size, std::vector<uint8_t>& mended)
{
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  mended.clear();
  if (size < sizeof kSignature || memcmp(data, kSignature, sizeof kSignature) != 0) return PngChunks::kAsGiven;
  size_t pos = sizeof kSignature, kept = 0;  // bytes before kept are already in mended
  while (size - pos >= 12)
  {
    const uint32_t length = ReadBigEndian32(data + pos);
    const bool imageData = memcmp(data + pos + 4, "IDAT", 4) == 0;
    if (length > size - pos - 12)
    {
      if (imageData) return PngChunks::kDamaged;
      break;
    }
    if (length == 0 && imageData)
    {
      mended.insert(mended.end(), data + kept, data + pos);
      kept = pos + 12;
    }
    pos += 12 + (size_t)length;
  }
  // An image-data chunk cut inside its check sum at the end of the file is damaged too (the
  // decoder would copy an empty one from a null buffer).
  if (size - pos >= 8 && memcmp(data + pos + 4, "IDAT", 4) == 0) return PngChunks::kDamaged;
  if (kept == 0) return PngChunks::kAsGiven;
  mended.insert(mended.end(), data + kept, data + size);
  return PngChunks::kMended;
}

// Where a JPEG's start-of-image marker is: after any number of fill bytes; npos for data that
// is no JPEG.
size_t JpegStart(const uint8_t* data, size_t size)
{
  size_t pos = 0;
  while (pos < size && data[pos] == 0xFF) ++pos;
  return pos > 0 && pos < size && data[pos] == 0xD8 ? pos - 1 : std::string::npos;
}

// stb_image's settings for PNG files made for phones (stored as premultiplied BGR): decoded to
// straight RGB like every other file. Set once, before the first decode.
void ConfigureDecoder()
{
  static const bool configured = [] {
    stbi_set_unpremultiply_on_load(1);
    stbi_convert_iphone_png_to_rgb(1);
    return true;
  }();
  (void)configured;
}

bool SizeAccepted(int w, int h)
{
  return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && (size_t)w * (size_t)h <= kMaxImagePixels;
}

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out)
{
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  if (!QmDecodeJpeg(data, size, kMaxImageSide, kMaxImagePixels, &pixels, &w, &h)) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + (size_t)w * (size_t)h * 4);
  free(pixels);
  return true;
}

}  // namespace

bool DecodeImage(const void* data, int size, DecodedImage& out)
{
  out = DecodedImage();
  if (!data || size <= 0) return false;
  int w = 0, h = 0, channels = 0;
  const auto* bytes = (const stbi_uc*)data;
  std::vector<uint8_t> mended;
  switch (CheckPngChunks(bytes, (size_t)size, mended))
  {
    case PngChunks::kAsGiven: break;
    case PngChunks::kMended: bytes = mended.data(), size = (int)mended.size(); break;
    case PngChunks::kDamaged: return false;
  }
  const size_t jpegStart = JpegStart(bytes, (size_t)size);
  if (jpegStart != std::string::npos) return DecodeJpeg(bytes + jpegStart, (size_t)size - jpegStart, out);
  ConfigureDecoder();
  if (!stbi_info_from_memory(bytes, size, &w, &h, &channels) || !SizeAccepted(w, h)) return false;
  stbi_uc* pixels = stbi_load_from_memory(bytes, size, &w, &h, &channels, 4);
  if (!pixels) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + (size_t)w * (size_t)h * 4);
  stbi_image_free(pixels);
  return true;
}

bool DecodeImageFile(const char* path, DecodedImage& out)
{
  out = DecodedImage();
  // Decoded ahead on the preload's worker (the editor's bitmaps at the application's start).
  bool decoded = false;
  if (TakePreloadedImage(path, out, decoded)) return decoded;
  std::vector<uint8_t> bytes;
  return path && platform::ReadFile(path, bytes, (size_t)1 << 30) && DecodeImage(bytes.data(), (int)bytes.size(), out);
}

bool ImageExtSupported(const char* ext)
{
  return ext && (!strcasecmp(ext, "png") || !strcasecmp(ext, "jpg") || !strcasecmp(ext, "jpeg"));
}

}  // namespace ideck::icanvas
