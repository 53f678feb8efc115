// Image decoding through stb_image, kept private to this file (static functions), so other
// users of stb in the program cannot clash with it.
#include "ICanvas/ICanvasImage.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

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

uint32_t ReadBigEndian16(const uint8_t* p) { return (uint32_t)p[0] << 8 | (uint32_t)p[1]; }

// Whether the Huffman tables of one JPEG table segment (its bytes after the length) can be
// built: each table is a class/number byte, 16 code counts (codes of 1 to 16 bits) and as many
// symbols, and must end inside the segment. A canonical code has at most 2^n codes of up to n
// bits at every n, and the decoder keeps at most 256 symbols per table; it builds a table from
// its counts before checking them, and indexes past its tables for counts beyond these.
bool HuffmanTablesValid(const uint8_t* p, size_t length)
{
  while (length > 0)
  {
    if (length < 17 || p[0] >> 4 > 1 || (p[0] & 15) > 3) return false;
    uint32_t total = 0, codes = 0;
    for (int bits = 1; bits <= 16; ++bits)
    {
      total += p[bits];
      codes = codes * 2 + p[bits];
      if (codes > 1u << bits) return false;
    }
    if (total > 256 || total > length - 17) return false;
    p += 17 + total;
    length -= 17 + total;
  }
  return true;
}

// Whether the byte after a JPEG's 0xFF starts a segment with a length: not a stuffed zero, a
// fill byte, a restart marker, start or end of image, or the one-byte temporary marker.
bool JpegMarkerHasLength(uint8_t m) { return m != 0x00 && m != 0xFF && m != 0x01 && (m < 0xD0 || m > 0xD9); }

// Where a JPEG's segments begin: after its start of image, which the decoder finds after any
// number of fill bytes; 0 when the data is no JPEG.
size_t JpegStart(const uint8_t* data, size_t size)
{
  size_t pos = 0;
  while (pos < size && data[pos] == 0xFF) ++pos;
  return pos > 0 && pos < size && data[pos] == 0xD8 ? pos + 1 : 0;
}

// Walks a JPEG's markers the way the decoder meets them, through segments by their lengths and
// byte by byte through scan data and padding, up to the end of image, and refuses the file for
// a segment that runs past its end or a Huffman table segment whose tables cannot be built.
// Everything else is left for the decoder to judge.
bool JpegSegmentsValid(const uint8_t* data, size_t size, size_t pos)
{
  while (pos + 1 < size)
  {
    const uint8_t m = data[pos + 1];
    if (data[pos] != 0xFF || !JpegMarkerHasLength(m))
    {
      if (data[pos] == 0xFF && m == 0xD9) return true;  // end of image: the decoder stops here
      ++pos;
      continue;
    }
    if (size - pos < 4) return false;
    const size_t length = ReadBigEndian16(data + pos + 2);
    if (length < 2 || length > size - pos - 2) return false;
    if (m == 0xC4 && !HuffmanTablesValid(data + pos + 4, length - 2)) return false;
    pos += 2 + length;
  }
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
  if (jpegStart && !JpegSegmentsValid(bytes, (size_t)size, jpegStart)) return false;
  if (!stbi_info_from_memory(bytes, size, &w, &h, &channels) || w <= 0 || h <= 0 || w > kMaxImageSide ||
      h > kMaxImageSide)
    return false;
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
  std::vector<uint8_t> bytes;
  return path && platform::ReadFile(path, bytes, (size_t)1 << 30) && DecodeImage(bytes.data(), (int)bytes.size(), out);
}

bool ImageExtSupported(const char* ext)
{
  return ext && (!strcasecmp(ext, "png") || !strcasecmp(ext, "jpg") || !strcasecmp(ext, "jpeg"));
}

}  // namespace ideck::icanvas
