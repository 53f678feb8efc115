// Vellum images: PNG and JPEG files or memory, decoded by the one image decoder into RGBA
// textures of the renderer, and the calls that update, measure and delete them. Called by
// the drawing back end when it loads bitmaps.
#include "ICanvas/Drawing/VellumInternal.h"
#include "ICanvas/Image/ICanvasImage.h"

namespace {

int TextureFromImage(VLMcontext* ctx, bool decoded, const ideck::icanvas::DecodedImage& image, int imageFlags)
{
  if (!decoded) return 0;
  return vlmCreateImageRGBA(ctx, image.width, image.height, imageFlags, image.rgba.data());
}

}  // namespace

int vlmCreateImage(VLMcontext* ctx, const char* filename, int imageFlags)
{
  ideck::icanvas::DecodedImage image;
  return TextureFromImage(ctx, filename && ideck::icanvas::DecodeImageFile(filename, image), image, imageFlags);
}

int vlmCreateImageMem(VLMcontext* ctx, int imageFlags, unsigned char* data, int ndata)
{
  ideck::icanvas::DecodedImage image;
  return TextureFromImage(ctx, data && ndata > 0 && ideck::icanvas::DecodeImage(data, ndata, image), image, imageFlags);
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
