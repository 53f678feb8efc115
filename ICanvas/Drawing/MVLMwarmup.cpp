// The renderer's warm-up (mvlmWarmUp): a tiny frame of each kind the editor draws, made on the
// GPU driver's start-up thread before the editor asks for the device, so that the shaders are
// compiled and the driver has built its code for these draws before the first frame needs it.
#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Drawing/VellumGpu.h"

#include <vector>

namespace gpu = platform::gpu;

namespace {

constexpr int kSide = 32;

// Glyph-like quads over an alpha texture, as text is drawn from the font atlas.
void DrawText(VLMcontext* ctx, int atlas)
{
  VLMrenderParams* p = vlmInternalParams(ctx);
  VLMpaint paint = vlmImagePattern(ctx, 0, 0, 8, 8, 0, atlas, 1);
  paint.innerColor = paint.outerColor = vlmRGBA(255, 255, 255, 190);
  VLMcompositeOperationState over{VLM_FACTOR_ONE, VLM_FACTOR_ONE_MINUS_SRC_ALPHA, VLM_FACTOR_ONE,
                                  VLM_FACTOR_ONE_MINUS_SRC_ALPHA};
  VLMscissor scissor{};
  scissor.extent[0] = scissor.extent[1] = -1;
  const VLMvertex a{2, 20, 0, 0}, b{2, 28, 0, 1}, c{8, 20, 1, 0}, d{8, 28, 1, 1};
  const VLMvertex quad[6] = {a, b, c, c, b, d};
  p->renderTriangles(p->userPtr, &paint, over, &scissor, quad, 6, 1);
}

// Fills, a gradient, a stroke, text and images (copied as they are, and scaled both ways)
// into a framebuffer.
void DrawShapes(VLMcontext* ctx, int image, int atlas)
{
  vlmBeginFrame(ctx, kSide, kSide, 1.f);
  vlmBeginPath(ctx);
  vlmRect(ctx, 0, 0, kSide, kSide);
  vlmFillColor(ctx, vlmRGBA(30, 32, 36, 255));
  vlmFill(ctx);
  vlmBeginPath(ctx);
  vlmRoundedRect(ctx, 2.5f, 2.5f, 20, 12, 3);
  vlmFillPaint(ctx, vlmLinearGradient(ctx, 0, 0, 0, 16, vlmRGBA(200, 90, 40, 255), vlmRGBA(90, 40, 20, 128)));
  vlmFill(ctx);
  vlmBeginPath(ctx);
  vlmMoveTo(ctx, 1, 30);
  vlmLineTo(ctx, 30, 18);
  vlmStrokeWidth(ctx, 1.5f);
  vlmStrokeColor(ctx, vlmRGBA(250, 240, 160, 160));
  vlmStroke(ctx);
  if (atlas) DrawText(ctx, atlas);
  for (float scale : {1.f, 1.5f, 0.5f})
  {
    vlmBeginPath(ctx);
    vlmRect(ctx, 16, 16, 8 * scale, 8 * scale);
    vlmFillPaint(ctx, vlmImagePattern(ctx, 16, 16, 8 * scale, 8 * scale, 0, image, 1));
    vlmFill(ctx);
  }
  vlmEndFrame(ctx);
}

// The framebuffer's image on the layer's drawable, as a finished frame is shown.
void DrawComposite(VLMcontext* ctx, int image)
{
  mvlmBindFramebuffer(nullptr);
  vlmBeginFrame(ctx, kSide, kSide, 1.f);
  vlmBeginPath(ctx);
  vlmRect(ctx, 0, 0, kSide, kSide);
  vlmFillPaint(ctx, vlmImagePattern(ctx, 0, 0, kSide, kSide, 0, image, 1));
  vlmFill(ctx);
  vlmEndFrame(ctx);
}

}  // namespace

std::shared_ptr<void> mvlmWarmUp(const std::shared_ptr<gpu::Device>& device)
{
  std::shared_ptr<gpu::Layer> layer = gpu::Layer::Create();
  layer->SetDevice(device);
  layer->SetDrawableSize(kSide, kSide);
  VLMcontext* ctx = vlmCreateMTL(layer, VLM_FLAG_ANTIALIAS | VLM_FLAG_TRIPLE_BUFFER);
  if (!ctx) return nullptr;
  std::shared_ptr<VLMcontext> kept(ctx, vlmDeleteMTL);
  std::vector<unsigned char> pixels(8 * 8 * 4, 0);
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i + 1] = pixels[i + 3] = 255;
  const int image = vlmCreateImageRGBA(ctx, 8, 8, 0, pixels.data());
  VLMrenderParams* p = vlmInternalParams(ctx);
  const int atlas = p->renderCreateTexture(p->userPtr, VLM_TEX_ALPHA, 8, 8, 0, pixels.data());
  MVLMframebuffer* fb = mvlmCreateFramebuffer(ctx, kSide, kSide, 0);
  if (fb && image)
  {
    mvlmBindFramebuffer(fb);
    DrawShapes(ctx, image, atlas);
    DrawComposite(ctx, fb->image);
    // Waits until the driver has drawn both frames.
    unsigned char pixel[4];
    mvlmReadPixels(ctx, fb->image, 0, 0, 1, 1, pixel);
  }
  mvlmBindFramebuffer(nullptr);
  if (fb) mvlmDeleteFramebuffer(fb);
  if (image) vlmDeleteImage(ctx, image);
  if (atlas) p->renderDeleteTexture(p->userPtr, atlas);
  return kept;
}
