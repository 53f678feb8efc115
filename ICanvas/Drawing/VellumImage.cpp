// Vellum images: PNG and JPEG files or memory decoded with stb_image (compiled here,
// privately) into RGBA textures of the renderer, and the calls that update, measure and
// delete them. Called by the drawing back end when it loads bitmaps.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <vector>

#include "ICanvas/Drawing/VellumInternal.h"
#include "platform/Files.h"

namespace {

// The largest image file read (stb_image counts bytes in an int).
constexpr size_t kMaxImageFileSize = (size_t)1 << 30;

int TextureFromPixels(VLMcontext* ctx, unsigned char* img, int w, int h, int imageFlags)
{
  if (!img) return 0;
  int image = vlmCreateImageRGBA(ctx, w, h, imageFlags, img);
  stbi_image_free(img);
  return image;
}

}  // namespace

int vlmCreateImage(VLMcontext* ctx, const char* filename, int imageFlags)
{
  stbi_set_unpremultiply_on_load(1);
  stbi_convert_iphone_png_to_rgb(1);
  std::vector<unsigned char> bytes;
  if (!filename || !platform::ReadFile(filename, bytes, kMaxImageFileSize) || bytes.empty()) return 0;
  int w, h, n;
  unsigned char* img = stbi_load_from_memory(bytes.data(), (int)bytes.size(), &w, &h, &n, 4);
  return TextureFromPixels(ctx, img, w, h, imageFlags);
}

int vlmCreateImageMem(VLMcontext* ctx, int imageFlags, unsigned char* data, int ndata)
{
  if (!data || ndata <= 0) return 0;
  int w, h, n;
  unsigned char* img = stbi_load_from_memory(data, ndata, &w, &h, &n, 4);
  return TextureFromPixels(ctx, img, w, h, imageFlags);
}

int vlmCreateImageRGBA(VLMcontext* ctx, int w, int h, int imageFlags, const unsigned char* data)
{
  return ctx->params.renderCreateTexture(ctx->params.userPtr, VLM_TEX_RGBA, w, h, imageFlags, data);
}

void vlmUpdateImage(VLMcontext* ctx, int image, const unsigned char* data)
{
  int w = 0, h = 0;
  if (!ctx->params.renderGetTextureSize(ctx->params.userPtr, image, &w, &h)) return;
  ctx->params.renderUpdateTexture(ctx->params.userPtr, image, 0, 0, w, h, data);
}

void vlmImageSize(VLMcontext* ctx, int image, int* w, int* h)
{
  ctx->params.renderGetTextureSize(ctx->params.userPtr, image, w, h);
}

void vlmDeleteImage(VLMcontext* ctx, int image) { ctx->params.renderDeleteTexture(ctx->params.userPtr, image); }
