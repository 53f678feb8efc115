// Opaque images drawn one texel per pixel are copied instead of sampled: each scene below is
// drawn twice, once with the image known to be opaque and once with it unknown (so through the
// shaders), and both must give the same pixels. The cases that may copy must really copy, and
// the others (half pixels, scaling, alpha, other operations, edges outside the image) must not.
#include "tests/vellum/gpu_target.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kImage = 8;  // the image's side in texels

// Texels that differ from each of their neighbours, all opaque.
std::vector<unsigned char> Texels(int side, int alphaAt = -1)
{
  std::vector<unsigned char> px(size_t(side) * side * 4);
  for (int i = 0; i < side * side; i++)
  {
    px[size_t(i) * 4 + 0] = (unsigned char)(20 + (i % side) * 29);
    px[size_t(i) * 4 + 1] = (unsigned char)(30 + (i / side) * 27);
    px[size_t(i) * 4 + 2] = (unsigned char)((i * 53) & 255);
    px[size_t(i) * 4 + 3] = i == alphaAt ? 100 : 255;
  }
  return px;
}

struct CopyCase
{
  const char* name;
  float ratio;
  bool copies;  // the fill is recorded as a copy
  std::function<void(VLMcontext*, int image, float side)> draw;  // side: the image's side in units
};

void Rect(VLMcontext* ctx, float x, float y, float w, float h, VLMpaint paint)
{
  vlmBeginPath(ctx);
  vlmRect(ctx, x, y, w, h);
  vlmFillPaint(ctx, paint);
  vlmFill(ctx);
}

}  // namespace

class GpuImageCopy : public GpuTarget
{
protected:
  // Draws the scene over an opaque backdrop; answers whether a copy was recorded.
  bool Draw(const CopyCase& c, int image)
  {
    Clear();
    vlmBeginFrame(ctx, W / c.ratio, H / c.ratio, c.ratio);
    vlmBeginPath(ctx);
    vlmRect(ctx, 0, 0, W, H);
    vlmFillColor(ctx, vlmRGBA(40, 90, 200, 255));
    vlmFill(ctx);
    c.draw(ctx, image, kImage / c.ratio);
    bool copied = false;
    for (int i = 0; i < renderer->buffers()->ncalls; i++)
      copied |= renderer->buffers()->calls[size_t(i)].type == MVLM_COPY;
    vlmEndFrame(ctx);
    return copied;
  }

  static std::string Diff(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
  {
    std::string s;
    for (int i = 0; i < W * H; i++)
      for (int k = 0; k < 4; k++)
        if (std::abs(a[size_t(i)][size_t(k)] - b[size_t(i)][size_t(k)]) > 1)
        {
          s += " (" + std::to_string(i % W) + "," + std::to_string(i / W) + ")";
          break;
        }
    return s;
  }
};

TEST_F(GpuImageCopy, CopiesWhereTheShadersWouldShowTheTexelsAsTheyAreAndDrawsTheSame)
{
  const std::vector<CopyCase> cases = {
    {"whole image on pixel edges", 1, true,
     [](VLMcontext* v, int im, float s) { Rect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1)); }},
    {"part of the image, as a filmstrip frame", 1, true,
     [](VLMcontext* v, int im, float s) { Rect(v, 5, 4, 5, 3, vlmImagePattern(v, 2, 1, s, s, 0, im, 1)); }},
    {"under a translation", 1, true,
     [](VLMcontext* v, int im, float s) {
       vlmTranslate(v, 4, 6);
       Rect(v, 0, 0, s, s, vlmImagePattern(v, 0, 0, s, s, 0, im, 1));
     }},
    {"cut by a scissor on pixel edges", 1, true,
     [](VLMcontext* v, int im, float s) {
       vlmScissor(v, 5, 0, 4, 7);
       Rect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"a scissor beside it", 1, true,
     [](VLMcontext* v, int im, float s) {
       vlmScissor(v, 12, 12, 4, 4);
       Rect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"partly outside the target", 1, true,
     [](VLMcontext* v, int im, float s) { Rect(v, 11, -3, s, s, vlmImagePattern(v, 11, -3, s, s, 0, im, 1)); }},
    {"twice the pixels per unit, image of twice the texels", 2, true,
     [](VLMcontext* v, int im, float s) { Rect(v, 1.5f, 2, s, s, vlmImagePattern(v, 1.5f, 2, s, s, 0, im, 1)); }},
    {"a scissor through pixel centres", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmScissor(v, 5.5f, 0, 4, 7);
       Rect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"half a pixel off", 1, false,
     [](VLMcontext* v, int im, float s) { Rect(v, 3.5f, 2, s, s, vlmImagePattern(v, 3.5f, 2, s, s, 0, im, 1)); }},
    {"texels on half pixels, rectangle on whole ones", 1, false,
     [](VLMcontext* v, int im, float s) { Rect(v, 4, 3, 5, 5, vlmImagePattern(v, 3.5f, 2.5f, s, s, 0, im, 1)); }},
    {"scaled up", 2, false,
     [](VLMcontext* v, int im, float) {
       Rect(v, 1, 1, kImage, kImage, vlmImagePattern(v, 1, 1, kImage, kImage, 0, im, 1));
     }},
    {"mirrored", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmTranslate(v, 12, 2);
       vlmScale(v, -1, 1);
       Rect(v, 0, 0, s, s, vlmImagePattern(v, 0, 0, s, s, 0, im, 1));
     }},
    {"rotated a quarter turn", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmTranslate(v, 12, 2);
       vlmRotate(v, 1.5707964f);
       Rect(v, 0, 0, s, s, vlmImagePattern(v, 0, 0, s, s, 0, im, 1));
     }},
    {"paint alpha", 1, false,
     [](VLMcontext* v, int im, float s) { Rect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 0.5f)); }},
    {"global alpha", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmGlobalAlpha(v, 0.5f);
       Rect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"another composite operation", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmGlobalCompositeOperation(v, VLM_OP_DESTINATION_OVER);
       Rect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"the rectangle reaches past the image", 1, false,
     [](VLMcontext* v, int im, float s) { Rect(v, 3, 2, s + 2, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1)); }},
    {"a shape other than the rectangle", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmBeginPath(v);
       vlmRoundedRect(v, 3, 2, s, s, 2);
       vlmFillPaint(v, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
       vlmFill(v);
     }},
  };
  for (const CopyCase& c : cases)
  {
    std::vector<unsigned char> texels = Texels(kImage);
    int image = vlmCreateImageRGBA(ctx, kImage, kImage, 0, texels.data());
    ASSERT_NE(image, 0);
    EXPECT_EQ(Draw(c, image), c.copies) << c.name;
    std::vector<Rgba> copied = Pixels();
    mvlmImageHandle(ctx, image);  // the pixels may change under the caller: no longer known opaque
    EXPECT_FALSE(Draw(c, image)) << c.name;
    std::vector<Rgba> sampled = Pixels();
    EXPECT_EQ(Diff(copied, sampled), "") << c.name << ": pixels that differ" << Picture(sampled);
    vlmDeleteImage(ctx, image);
  }
}

// Opacity is known from the pixels uploaded: one translucent texel at creation or in an
// update is enough to draw through the shaders, with blending.
TEST_F(GpuImageCopy, ImagesWithTranslucentTexelsAreBlended)
{
  const CopyCase c{"whole image", 1, true, [](VLMcontext* v, int im, float s) {
                     Rect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
                   }};
  std::vector<unsigned char> translucent = Texels(kImage, 0);
  int image = vlmCreateImageRGBA(ctx, kImage, kImage, 0, translucent.data());
  EXPECT_FALSE(Draw(c, image)) << "translucent at creation";
  const Rgba blended = At(3, 2), expected{32, 66, 122, 255};  // 100/255 of the texel, 155/255 of the backdrop
  for (size_t k = 0; k < 4; k++) EXPECT_NEAR(blended[k], expected[k], 2) << "blended over the backdrop, channel " << k;
  vlmDeleteImage(ctx, image);

  std::vector<unsigned char> opaque = Texels(kImage);
  image = vlmCreateImageRGBA(ctx, kImage, kImage, 0, opaque.data());
  EXPECT_TRUE(Draw(c, image));
  vlmUpdateImage(ctx, image, opaque.data());
  EXPECT_TRUE(Draw(c, image)) << "an opaque update keeps it opaque";
  vlmUpdateImage(ctx, image, translucent.data());
  EXPECT_FALSE(Draw(c, image)) << "a translucent update";
  vlmUpdateImage(ctx, image, opaque.data());
  EXPECT_FALSE(Draw(c, image)) << "known opaque only from the first upload on";
  vlmDeleteImage(ctx, image);

  // Turned translucent after its copy was recorded, before the frame is drawn: the frame
  // draws the new texels, blended.
  image = vlmCreateImageRGBA(ctx, kImage, kImage, 0, opaque.data());
  const CopyCase updated{"updated in the frame", 1, true, [&](VLMcontext* v, int im, float s) {
                           c.draw(v, im, s);
                           vlmUpdateImage(v, im, translucent.data());
                         }};
  EXPECT_FALSE(Draw(updated, image));
  const Rgba redrawn = At(3, 2);
  for (size_t k = 0; k < 4; k++) EXPECT_NEAR(redrawn[k], expected[k], 2) << "updated in the frame, channel " << k;
  EXPECT_EQ(At(4, 2), (Rgba{49, 30, 53, 255})) << "an opaque texel, drawn by the fill";
  vlmDeleteImage(ctx, image);

  std::vector<unsigned char> coverage(kImage * kImage, 255);
  int alphaOnly = params->renderCreateTexture(params->userPtr, VLM_TEX_ALPHA, kImage, kImage, 0, coverage.data());
  EXPECT_FALSE(Draw(c, alphaOnly)) << "an alpha image is coverage, not colour";
}

// A frame cleared and then covered entirely by an opaque copy needs no clear. Each scene is
// drawn over stale pixels, with the image known to be opaque and then not (so cleared and
// sampled): the pixels must agree, so wherever the copy does not reach, the clear shows.
TEST_F(GpuImageCopy, AClearIsLeftOutOnlyUnderACopyOfEveryPixel)
{
  struct ClearCase
  {
    const char* name;
    float ratio;
    bool covers;
    std::function<void(VLMcontext*, int image)> draw;
  };
  const float side = W;  // the image's side in texels, and the target's
  const std::vector<ClearCase> cases = {
    {"every pixel", 1, true,
     [&](VLMcontext* v, int im) { Rect(v, 0, 0, side, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1)); }},
    {"every pixel at twice the pixels per unit", 2, true,
     [&](VLMcontext* v, int im) {
       Rect(v, 0, 0, side / 2, side / 2, vlmImagePattern(v, 0, 0, side / 2, side / 2, 0, im, 1));
     }},
    {"a scissor around the target", 1, true,
     [&](VLMcontext* v, int im) {
       vlmScissor(v, -2, -2, side + 4, side + 4);
       Rect(v, 0, 0, side, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1));
     }},
    {"all but the last column", 1, false,
     [&](VLMcontext* v, int im) { Rect(v, 0, 0, side - 1, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1)); }},
    {"all but the last row", 1, false,
     [&](VLMcontext* v, int im) { Rect(v, 0, 0, side, side - 1, vlmImagePattern(v, 0, 0, side, side, 0, im, 1)); }},
    {"moved a pixel right", 1, false,
     [&](VLMcontext* v, int im) { Rect(v, 1, 0, side, side, vlmImagePattern(v, 1, 0, side, side, 0, im, 1)); }},
    {"under a scissor of half the target", 1, false,
     [&](VLMcontext* v, int im) {
       vlmScissor(v, 0, 0, side / 2, side);
       Rect(v, 0, 0, side, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1));
     }},
    {"after another draw", 1, false,
     [&](VLMcontext* v, int im) {
       Rect(v, 2, 2, 3, 3, Solid(0, 1, 0, 1));
       Rect(v, 0, 0, side, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1));
     }},
  };
  auto draw = [&](const ClearCase& c, int image, bool* covers) {
    vlmBeginFrame(ctx, W, H, 1);  // stale pixels, unlike the clear colour
    Rect(ctx, 0, 0, W, H, Solid(0.2f, 0.9f, 0.3f, 1));
    vlmEndFrame(ctx);
    mvlmClearWithColor(ctx, vlmRGBA(200, 30, 30, 255));
    vlmBeginFrame(ctx, W / c.ratio, H / c.ratio, c.ratio);
    c.draw(ctx, image);
    *covers = renderer->firstCallCoversTarget(*mvlmImageHandle(ctx, fb->image));
    vlmEndFrame(ctx);
    return Pixels();
  };
  for (const ClearCase& c : cases)
  {
    std::vector<unsigned char> texels = Texels(W);
    int image = vlmCreateImageRGBA(ctx, W, H, 0, texels.data());
    ASSERT_NE(image, 0);
    bool covers = false;
    std::vector<Rgba> copied = draw(c, image, &covers);
    EXPECT_EQ(covers, c.covers) << c.name;
    mvlmImageHandle(ctx, image);  // no longer known opaque: drawn through the shaders, cleared first
    std::vector<Rgba> sampled = draw(c, image, &covers);
    EXPECT_FALSE(covers) << c.name;
    EXPECT_EQ(Diff(copied, sampled), "") << c.name << ": pixels that differ" << Picture(copied);
    vlmDeleteImage(ctx, image);
  }
}
