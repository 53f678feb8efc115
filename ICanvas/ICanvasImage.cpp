// Image decoding through stb_image, kept private to this file (static functions), so other
// users of stb in the program cannot clash with it.
#include "ICanvas/ICanvasImage.h"

#include <strings.h>

#include <cstdio>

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

namespace ideck::icanvas {

bool DecodeImage(const void* data, int size, DecodedImage& out)
{
  out = DecodedImage();
  if (!data || size <= 0) return false;
  int w = 0, h = 0, channels = 0;
  const auto* bytes = (const stbi_uc*)data;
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
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) return false;
  std::vector<uint8_t> bytes;
  if (fseek(f, 0, SEEK_END) == 0)
  {
    const long size = ftell(f);
    if (size > 0 && size < (1L << 30) && fseek(f, 0, SEEK_SET) == 0)
    {
      bytes.resize((size_t)size);
      if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    }
  }
  fclose(f);
  return DecodeImage(bytes.data(), (int)bytes.size(), out);
}

bool ImageExtSupported(const char* ext)
{
  return ext && (!strcasecmp(ext, "png") || !strcasecmp(ext, "jpg") || !strcasecmp(ext, "jpeg"));
}

}  // namespace ideck::icanvas
