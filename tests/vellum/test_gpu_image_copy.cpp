// Image fills on pixel edges. Opaque images drawn one texel per pixel are copied instead of
// sampled: each scene below is drawn twice, once with the image known to be opaque and once
// with it unknown (so through the shaders), and both must give the same pixels. The cases that
// may copy must really copy, and the others (half pixels, alpha, other operations, edges
// outside the image) must not. An image scaled on pixel edges is copied from its scaled copy
// (test_gpu_scaled_copy.cpp). Other image fills of rectangles on pixel edges draw as
// textured triangles (the last test).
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

}  // namespace

class GpuImageCopy : public GpuTarget
{
protected:
  // Begins a frame of the ratio over an opaque backdrop.
  void BeginOverBackdrop(float ratio)
  {
    Clear();
    vlmBeginFrame(ctx, W / ratio, H / ratio, ratio);
    vlmBeginPath(ctx);
    vlmRect(ctx, 0, 0, W, H);
    vlmFillColor(ctx, vlmRGBA(40, 90, 200, 255));
    vlmFill(ctx);
  }

  // The calls of the type recorded in the frame so far.
  int RecordedCalls(int type) const
  {
    int calls = 0;
    for (int i = 0; i < renderer->buffers()->ncalls; i++) calls += renderer->buffers()->calls[size_t(i)].type == type;
    return calls;
  }

  // Draws the scene over an opaque backdrop; answers whether a copy was recorded.
  bool Draw(const CopyCase& c, int image)
  {
    BeginOverBackdrop(c.ratio);
    c.draw(ctx, image, kImage / c.ratio);
    const bool copied = RecordedCalls(MVLM_COPY) > 0;
    vlmEndFrame(ctx);
    return copied;
  }
};

TEST_F(GpuImageCopy, CopiesWhereTheShadersWouldShowTheTexelsAsTheyAreAndDrawsTheSame)
{
  const std::vector<CopyCase> cases = {
    {"whole image on pixel edges", 1, true,
     [](VLMcontext* v, int im, float s) { FillRect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1)); }},
    {"part of the image, as a filmstrip frame", 1, true,
     [](VLMcontext* v, int im, float s) { FillRect(v, 5, 4, 5, 3, vlmImagePattern(v, 2, 1, s, s, 0, im, 1)); }},
    {"under a translation", 1, true,
     [](VLMcontext* v, int im, float s) {
       vlmTranslate(v, 4, 6);
       FillRect(v, 0, 0, s, s, vlmImagePattern(v, 0, 0, s, s, 0, im, 1));
     }},
    {"cut by a scissor on pixel edges", 1, true,
     [](VLMcontext* v, int im, float s) {
       vlmScissor(v, 5, 0, 4, 7);
       FillRect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"a scissor beside it", 1, true,
     [](VLMcontext* v, int im, float s) {
       vlmScissor(v, 12, 12, 4, 4);
       FillRect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"partly outside the target", 1, true,
     [](VLMcontext* v, int im, float s) { FillRect(v, 11, -3, s, s, vlmImagePattern(v, 11, -3, s, s, 0, im, 1)); }},
    {"twice the pixels per unit, image of twice the texels", 2, true,
     [](VLMcontext* v, int im, float s) { FillRect(v, 1.5f, 2, s, s, vlmImagePattern(v, 1.5f, 2, s, s, 0, im, 1)); }},
    {"a scissor through pixel centres", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmScissor(v, 5.5f, 0, 4, 7);
       FillRect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"half a pixel off", 1, false,
     [](VLMcontext* v, int im, float s) { FillRect(v, 3.5f, 2, s, s, vlmImagePattern(v, 3.5f, 2, s, s, 0, im, 1)); }},
    {"texels on half pixels, rectangle on whole ones", 1, false,
     [](VLMcontext* v, int im, float s) { FillRect(v, 4, 3, 5, 5, vlmImagePattern(v, 3.5f, 2.5f, s, s, 0, im, 1)); }},
    {"scaled up: from a copy scaled once", 2, true,
     [](VLMcontext* v, int im, float) {
       FillRect(v, 1, 1, kImage, kImage, vlmImagePattern(v, 1, 1, kImage, kImage, 0, im, 1));
     }},
    {"mirrored", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmTranslate(v, 12, 2);
       vlmScale(v, -1, 1);
       FillRect(v, 0, 0, s, s, vlmImagePattern(v, 0, 0, s, s, 0, im, 1));
     }},
    {"rotated a quarter turn", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmTranslate(v, 12, 2);
       vlmRotate(v, 1.5707964f);
       FillRect(v, 0, 0, s, s, vlmImagePattern(v, 0, 0, s, s, 0, im, 1));
     }},
    {"paint alpha", 1, false,
     [](VLMcontext* v, int im, float s) { FillRect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 0.5f)); }},
    {"global alpha", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmGlobalAlpha(v, 0.5f);
       FillRect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"another composite operation", 1, false,
     [](VLMcontext* v, int im, float s) {
       vlmGlobalCompositeOperation(v, VLM_OP_DESTINATION_OVER);
       FillRect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
     }},
    {"the rectangle reaches past the image", 1, false,
     [](VLMcontext* v, int im, float s) { FillRect(v, 3, 2, s + 2, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1)); }},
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
                     FillRect(v, 3, 2, s, s, vlmImagePattern(v, 3, 2, s, s, 0, im, 1));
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
     [&](VLMcontext* v, int im) { FillRect(v, 0, 0, side, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1)); }},
    {"every pixel at twice the pixels per unit", 2, true,
     [&](VLMcontext* v, int im) {
       FillRect(v, 0, 0, side / 2, side / 2, vlmImagePattern(v, 0, 0, side / 2, side / 2, 0, im, 1));
     }},
    {"a scissor around the target", 1, true,
     [&](VLMcontext* v, int im) {
       vlmScissor(v, -2, -2, side + 4, side + 4);
       FillRect(v, 0, 0, side, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1));
     }},
    {"all but the last column", 1, false,
     [&](VLMcontext* v, int im) { FillRect(v, 0, 0, side - 1, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1)); }},
    {"all but the last row", 1, false,
     [&](VLMcontext* v, int im) { FillRect(v, 0, 0, side, side - 1, vlmImagePattern(v, 0, 0, side, side, 0, im, 1)); }},
    {"moved a pixel right", 1, false,
     [&](VLMcontext* v, int im) { FillRect(v, 1, 0, side, side, vlmImagePattern(v, 1, 0, side, side, 0, im, 1)); }},
    {"under a scissor of half the target", 1, false,
     [&](VLMcontext* v, int im) {
       vlmScissor(v, 0, 0, side / 2, side);
       FillRect(v, 0, 0, side, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1));
     }},
    {"after another draw", 1, false,
     [&](VLMcontext* v, int im) {
       FillRect(v, 2, 2, 3, 3, Solid(0, 1, 0, 1));
       FillRect(v, 0, 0, side, side, vlmImagePattern(v, 0, 0, side, side, 0, im, 1));
     }},
  };
  auto draw = [&](const ClearCase& c, int image, bool* covers) {
    vlmBeginFrame(ctx, W, H, 1);  // stale pixels, unlike the clear colour
    FillRect(ctx, 0, 0, W, H, Solid(0.2f, 0.9f, 0.3f, 1));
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

// Image fills of rectangles on pixel edges draw as two triangles carrying the texture
// coordinates of their corners, and fills of one image in a row as one call. Each scene is
// drawn that way and through the image paint's shader, over an opaque backdrop: the pixels
// must agree.
namespace {

constexpr int kSide = 8, kFrames = 3;  // a filmstrip of three 8 x 8 frames, stacked

// Texels that differ from their neighbours, with alpha from clear to opaque.
std::vector<unsigned char> FilmTexels(int w, int h, int channels)
{
  std::vector<unsigned char> px(size_t(w) * h * channels);
  for (int i = 0; i < w * h; i++)
  {
    unsigned char* p = &px[size_t(i) * channels];
    const int alpha = (i * 37) % 256;
    if (channels == 1)
    {
      p[0] = (unsigned char)alpha;
      continue;
    }
    p[0] = (unsigned char)(20 + (i % w) * 29);
    p[1] = (unsigned char)(30 + (i / w) * 9);
    p[2] = (unsigned char)((i * 53) & 255);
    p[3] = (unsigned char)(i % 5 == 0 ? 255 : alpha);
  }
  return px;
}

struct RectCase
{
  const char* name;
  float ratio;
  int flags;  // the image's
  bool alphaOnly;  // a one-channel image
  int triangleCalls;  // calls that draw the image as triangles
  std::function<void(VLMcontext*, int image)> draw;
};

}  // namespace

class GpuImageRectangles : public GpuImageCopy
{
protected:
  // The scene over an opaque backdrop; answers the calls recorded as textured triangles.
  int Draw(const RectCase& c, int image, bool asTriangles)
  {
    renderer->_imageRectanglesAsTriangles = asTriangles;
    renderer->_scaledCopies = false;  // the image itself, sampled
    BeginOverBackdrop(c.ratio);
    c.draw(ctx, image);
    const int calls = RecordedCalls(MVLM_TRIANGLES);
    vlmEndFrame(ctx);
    return calls;
  }
};

TEST_F(GpuImageRectangles, DrawTheSamePixelsAsTheImageShaderAndFramesInARowAsOneCall)
{
  const std::vector<RectCase> cases = {
    {"a frame at one and a half pixels per texel", 2, 0, false, 1,
     [](VLMcontext* v, int im) { StripFrame(v, im, kFrames, 1, 0.5f, 6, 1); }},
    {"a frame at three pixels for four texels", 1, 0, false, 1,
     [](VLMcontext* v, int im) { StripFrame(v, im, kFrames, 3, 2, 6, 2); }},
    {"one texel per pixel", 1, 0, false, 1, [](VLMcontext* v, int im) { StripFrame(v, im, kFrames, 4, 5, kSide, 0); }},
    {"frames in a row", 2, 0, false, 1,
     [](VLMcontext* v, int im) {
       StripFrame(v, im, kFrames, 0, 0, 3, 0);
       StripFrame(v, im, kFrames, 3.5f, 0, 3, 1);
       StripFrame(v, im, kFrames, 0, 4, 4, 2);
     }},
    {"frames with another fill between", 1, 0, false, 2,
     [](VLMcontext* v, int im) {
       StripFrame(v, im, kFrames, 0, 0, 6, 0);
       vlmBeginPath(v);
       vlmRect(v, 2, 2, 5, 5);
       vlmFillColor(v, vlmRGBA(200, 20, 20, 128));
       vlmFill(v);
       StripFrame(v, im, kFrames, 5, 5, 6, 1);
     }},
    {"frames of different alpha", 1, 0, false, 2,
     [](VLMcontext* v, int im) {
       StripFrame(v, im, kFrames, 0, 0, 6, 0, 0.5f);
       StripFrame(v, im, kFrames, 7, 7, 6, 1, 1);
     }},
    {"global alpha", 1, 0, false, 1,
     [](VLMcontext* v, int im) {
       vlmGlobalAlpha(v, 0.6f);
       StripFrame(v, im, kFrames, 2, 3, 9, 1);
     }},
    {"the pattern rotated", 1, 0, false, 1,
     [](VLMcontext* v, int im) { FillRect(v, 2, 2, 12, 12, vlmImagePattern(v, 8, 1, 7, 9, 0.6f, im, 1)); }},
    {"rows flipped", 1, VLM_IMG_FLIP_Y, false, 1,
     [](VLMcontext* v, int im) { StripFrame(v, im, kFrames, 1, 2, 10, 1); }},
    {"premultiplied texels", 2, VLM_IMG_PREMULTIPLIED, false, 1,
     [](VLMcontext* v, int im) { StripFrame(v, im, kFrames, 0.5f, 1, 5, 2); }},
    {"repeated past its edges", 1, VLM_IMG_REPEAT_X | VLM_IMG_REPEAT_Y, false, 1,
     [](VLMcontext* v, int im) { FillRect(v, 1, 1, 14, 13, vlmImagePattern(v, 3, 2, 5, 4, 0, im, 1)); }},
    {"nearest texels", 2, VLM_IMG_NEAREST, false, 1,
     [](VLMcontext* v, int im) { StripFrame(v, im, kFrames, 1, 1, 5.5f, 1); }},
    {"under a scissor through pixel centres", 1, 0, false, 1,
     [](VLMcontext* v, int im) {
       vlmScissor(v, 2.5f, 1.5f, 9, 8);
       StripFrame(v, im, kFrames, 1, 0, 12, 1);
     }},
    {"an alpha image", 2, 0, true, 1, [](VLMcontext* v, int im) { StripFrame(v, im, kFrames, 1, 1, 6, 1); }},
    {"half a pixel off: through the shader", 1, 0, false, 0,
     [](VLMcontext* v, int im) { StripFrame(v, im, kFrames, 2.5f, 2, 6, 1); }},
  };
  for (const RectCase& c : cases)
  {
    const int channels = c.alphaOnly ? 1 : 4;
    std::vector<unsigned char> texels = FilmTexels(kSide, kSide * kFrames, channels);
    const int image = params->renderCreateTexture(params->userPtr, c.alphaOnly ? VLM_TEX_ALPHA : VLM_TEX_RGBA, kSide,
                                                  kSide * kFrames, c.flags, texels.data());
    ASSERT_NE(image, 0);
    EXPECT_EQ(Draw(c, image, true), c.triangleCalls) << c.name;
    std::vector<Rgba> triangles = Pixels();
    EXPECT_EQ(Draw(c, image, false), 0) << c.name;
    std::vector<Rgba> shaded = Pixels();
    EXPECT_EQ(Diff(triangles, shaded, 0), "") << c.name << ": pixels that differ" << Picture(triangles);
    vlmDeleteImage(ctx, image);
  }
}
