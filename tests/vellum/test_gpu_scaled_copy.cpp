// Images drawn on pixel edges at another size than their own draw from a copy scaled once to
// that size. Each scene below is drawn with scaled copies and without them (the image sampled
// at every pixel), over an opaque backdrop: the pixels must agree within one level. The cases
// that may draw from a scaled copy must, and the others must not. Then the cache: a copy made
// once and kept, a few sizes per image, dropped when the image changes or goes.
#include "tests/vellum/gpu_target.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kCell = 8, kCells = 3;  // a filmstrip of three 8 x 8 frames, stacked

// Texels that differ from their neighbours; with alpha from clear to opaque unless opaque.
std::vector<unsigned char> StripTexels(int w, int h, bool opaque, int seed = 0)
{
  std::vector<unsigned char> px(size_t(w) * h * 4);
  for (int i = 0; i < w * h; i++)
  {
    unsigned char* p = &px[size_t(i) * 4];
    p[0] = (unsigned char)(20 + (i % w) * 29 + seed);
    p[1] = (unsigned char)(30 + (i / w) * 9);
    p[2] = (unsigned char)((i * 53 + seed) & 255);
    p[3] = (unsigned char)(opaque || i % 5 == 0 ? 255 : (i * 37) % 256);
  }
  return px;
}

struct ScaledCase
{
  const char* name;
  float ratio;
  int flags;  // the image's
  bool opaque;
  int copies, triangles;  // calls that draw from a scaled copy: copied, and as textured triangles
  std::function<void(VLMcontext*, int image)> draw;
};

}  // namespace

class GpuScaledCopies : public GpuTarget
{
protected:
  void SetUp() override
  {
    GpuTarget::SetUp();
    device = mvlmDevice(ctx);
  }

  void Begin(float ratio)
  {
    Clear();
    vlmBeginFrame(ctx, W / ratio, H / ratio, ratio);
    FillRect(ctx, 0, 0, W, H, Solid(0.15f, 0.35f, 0.8f, 1));
  }

  // The calls of the frame being recorded that draw from a scaled copy, of the type.
  int ScaledCalls(int type) const
  {
    int calls = 0;
    for (int i = 0; i < renderer->buffers()->ncalls; i++)
    {
      const MVLMcall& call = renderer->buffers()->calls[size_t(i)];
      calls += call.type == type && call.scaled[0] > 0;
    }
    return calls;
  }

  struct Drawn
  {
    int copies = 0, triangles = 0;
    std::vector<Rgba> pixels;
  };

  Drawn Draw(const std::function<void(VLMcontext*, int)>& draw, float ratio, int image, bool scaled)
  {
    renderer->_scaledCopies = scaled;
    Begin(ratio);
    draw(ctx, image);
    Drawn d{ScaledCalls(MVLM_COPY), ScaledCalls(MVLM_TRIANGLES), {}};
    vlmEndFrame(ctx);
    d.pixels = Pixels();
    return d;
  }

  // GPU textures alive once the work so far has completed.
  int Textures()
  {
    auto cb = mvlmCommandQueue(ctx)->NewCommandBuffer();
    cb->Commit();
    cb->WaitUntilCompleted();
    return device->LiveObjects().textures;
  }

  MVLMtexture_vQuavermill_app& Slot(int image) { return *renderer->findTexture(image); }

  std::shared_ptr<platform::gpu::Device> device;
};

TEST_F(GpuScaledCopies, DrawTheSamePixelsAsTheImageSampledAtEveryPixel)
{
  const std::vector<ScaledCase> cases = {
    {"an opaque image at twice its size", 2, 0, true, 1, 0,
     [](VLMcontext* v, int im) { FillRect(v, 0, 0, kCell, kCell, vlmImagePattern(v, 0, 0, kCell, kCell, 0, im, 1)); }},
    {"an opaque frame at one and a half pixels per texel", 2, 0, true, 1, 0,
     [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 1, 0.5f, 6, 1); }},
    {"an opaque frame at three pixels for four texels", 1, 0, true, 1, 0,
     [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 3, 2, 6, 2); }},
    {"an opaque frame under a scissor on pixel edges", 2, 0, true, 1, 0,
     [](VLMcontext* v, int im) {
       vlmScissor(v, 2, 1.5f, 3, 5);
       StripFrame(v, im, kCells, 1, 0.5f, 6, 2);
     }},
    {"an opaque image repeated, inside its pattern", 1, VLM_IMG_REPEAT_X | VLM_IMG_REPEAT_Y, true, 1, 0,
     [](VLMcontext* v, int im) { FillRect(v, 1, 2, 13, 11, vlmImagePattern(v, 1, 2, 13, 11, 0, im, 1)); }},
    {"translucent frames in a row", 2, 0, false, 0, 1,
     [](VLMcontext* v, int im) {
       StripFrame(v, im, kCells, 0, 0, 3, 0);
       StripFrame(v, im, kCells, 3, 0, 3, 1);
       StripFrame(v, im, kCells, 0, 4, 3, 2);
     }},
    {"a translucent frame shrunk", 1, 0, false, 0, 1,
     [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 2, 3, 5, 1); }},
    {"an opaque frame at half alpha", 2, 0, true, 0, 1,
     [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 1, 1, 6, 0, 0.5f); }},
    {"premultiplied texels", 2, VLM_IMG_PREMULTIPLIED, false, 0, 1,
     [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 0.5f, 1, 5, 2); }},
    {"drawn under another operation", 1, 0, false, 0, 1,
     [](VLMcontext* v, int im) {
       vlmGlobalCompositeOperation(v, VLM_OP_ATOP);
       StripFrame(v, im, kCells, 1, 1, 12, 1);
     }},
    {"under a scissor through pixel centres", 1, 0, true, 0, 1,
     [](VLMcontext* v, int im) {
       vlmScissor(v, 2.5f, 1.5f, 9, 8);
       StripFrame(v, im, kCells, 1, 0, 12, 1);
     }},
    {"at its own size: the image itself", 1, 0, true, 0, 0,
     [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 3, 4, kCell, 1); }},
    {"half a pixel off", 1, 0, true, 0, 0, [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 2.5f, 2, 6, 1); }},
    {"a pattern of no whole pixels", 1, 0, false, 0, 0,
     [](VLMcontext* v, int im) { FillRect(v, 2, 2, 6, 6, vlmImagePattern(v, 2, 2, 6.5f, 19.5f, 0, im, 1)); }},
    {"mirrored", 1, 0, true, 0, 0,
     [](VLMcontext* v, int im) {
       vlmTranslate(v, 14, 1);
       vlmScale(v, -1, 1);
       StripFrame(v, im, kCells, 0, 0, 12, 1);
     }},
    {"rows flipped", 1, VLM_IMG_FLIP_Y, false, 0, 0,
     [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 1, 2, 10, 1); }},
    {"nearest texels", 2, VLM_IMG_NEAREST, false, 0, 0,
     [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 1, 1, 5, 1); }},
    {"mipmapped", 1, VLM_IMG_MIPMAPS, true, 0, 0, [](VLMcontext* v, int im) { StripFrame(v, im, kCells, 1, 1, 5, 1); }},
    {"reaching past its pattern", 1, VLM_IMG_REPEAT_X | VLM_IMG_REPEAT_Y, false, 0, 0,
     [](VLMcontext* v, int im) { FillRect(v, 1, 1, 14, 13, vlmImagePattern(v, 3, 2, 5, 4, 0, im, 1)); }},
  };
  for (const ScaledCase& c : cases)
  {
    std::vector<unsigned char> texels = StripTexels(kCell, kCell * kCells, c.opaque);
    const int image = vlmCreateImageRGBA(ctx, kCell, kCell * kCells, c.flags, texels.data());
    ASSERT_NE(image, 0);
    Drawn fast = Draw(c.draw, c.ratio, image, true);
    EXPECT_EQ(fast.copies, c.copies) << c.name;
    EXPECT_EQ(fast.triangles, c.triangles) << c.name;
    Drawn sampled = Draw(c.draw, c.ratio, image, false);
    EXPECT_EQ(sampled.copies + sampled.triangles, 0) << c.name;
    EXPECT_EQ(Diff(fast.pixels, sampled.pixels, 0), "") << c.name << ": pixels that differ" << Picture(fast.pixels);
    vlmDeleteImage(ctx, image);
  }
}

// One copy per size drawn, made once; two sizes kept, the one drawn longest ago giving way to
// a third, unless the frame draws from both.
TEST_F(GpuScaledCopies, AreMadeOnceAndKeptForTwoSizes)
{
  std::vector<unsigned char> texels = StripTexels(kCell, kCell, true);
  const int image = vlmCreateImageRGBA(ctx, kCell, kCell, 0, texels.data());
  const int base = Textures();
  auto at = [&](float size) {
    return
      [size](VLMcontext* v, int im) { FillRect(v, 0, 0, size, size, vlmImagePattern(v, 0, 0, size, size, 0, im, 1)); };
  };
  EXPECT_EQ(Draw(at(12), 1, image, true).copies, 1);
  std::shared_ptr<platform::gpu::Texture> first = Slot(image).scaled.at(0).tex;
  EXPECT_EQ(Textures(), base + 1);
  EXPECT_EQ(Draw(at(12), 1, image, true).copies, 1);
  EXPECT_EQ(Slot(image).scaled.at(0).tex, first) << "the same copy, not made again";
  Draw(at(16), 1, image, true);
  EXPECT_EQ(Textures(), base + 2);
  Draw(at(12), 1, image, true);
  Draw(at(10), 1, image, true);
  ASSERT_EQ(Slot(image).scaled.size(), 2u);
  EXPECT_EQ(Slot(image).scaled[0].tex, first) << "the copy drawn from last is kept";
  EXPECT_EQ(Slot(image).scaled[1].width, 10);
  EXPECT_EQ(Textures(), base + 2);

  auto three = [&](VLMcontext* v, int im) {
    at(12)(v, im);
    at(10)(v, im);
    at(14)(v, im);
  };
  Drawn d = Draw(three, 1, image, true);
  EXPECT_EQ(d.copies, 2) << "the third size is sampled: both copies are drawn from in the frame";
  EXPECT_EQ(Diff(d.pixels, Draw(three, 1, image, false).pixels, 0), "");
  EXPECT_EQ(Textures(), base + 2);
  first.reset();
  vlmDeleteImage(ctx, image);
  EXPECT_EQ(Textures(), base - 1) << "the image and its copies freed";
}

// An update drops the copies, and an image updated in a frame gets none in that frame: it may
// be one updated every frame. Handing the texture out (it may be drawn into) ends the copies
// for good; a render target never has any.
TEST_F(GpuScaledCopies, AreDroppedWhenTheImageChanges)
{
  std::vector<unsigned char> texels = StripTexels(kCell, kCell, true), other = StripTexels(kCell, kCell, true, 90);
  const int image = vlmCreateImageRGBA(ctx, kCell, kCell, 0, texels.data());
  const int base = Textures();
  auto draw = [](VLMcontext* v, int im) { FillRect(v, 1, 1, 12, 12, vlmImagePattern(v, 1, 1, 12, 12, 0, im, 1)); };
  EXPECT_EQ(Draw(draw, 1, image, true).copies, 1);
  vlmUpdateImage(ctx, image, other.data());
  EXPECT_TRUE(Slot(image).scaled.empty());
  EXPECT_EQ(Textures(), base);
  Drawn fresh = Draw(draw, 1, image, true);
  EXPECT_EQ(fresh.copies, 0) << "updated before the frame began: new to it";
  EXPECT_EQ(Draw(draw, 1, image, true).copies, 1);
  EXPECT_EQ(Diff(fresh.pixels, Draw(draw, 1, image, false).pixels, 0), "") << "the new texels, scaled";

  auto updatedInFrame = [&](VLMcontext* v, int im) {
    vlmUpdateImage(v, im, texels.data());
    draw(v, im);
  };
  EXPECT_EQ(Draw(updatedInFrame, 1, image, true).copies, 0);
  EXPECT_EQ(Draw(draw, 1, image, true).copies, 1) << "left alone for a frame";

  // Updated after the frame recorded a draw from its copy: the frame draws the new texels, as
  // the image's own draws would. An opaque image's copy made translucent is blended; a
  // translucent image's texels, drawn from its copy premultiplied, are converted again.
  std::vector<unsigned char> translucent = StripTexels(kCell, kCell, false),
                             otherTranslucent = StripTexels(kCell, kCell, false, 90);
  struct Update
  {
    const char* name;
    const std::vector<unsigned char>& before;
    const std::vector<unsigned char>& after;
  };
  for (const Update& u : {Update{"opaque", texels, other}, Update{"opaque made translucent", texels, translucent},
                          Update{"translucent", translucent, otherTranslucent}})
  {
    const int updated = vlmCreateImageRGBA(ctx, kCell, kCell, 0, u.before.data());
    auto updatedAfter = [&](VLMcontext* v, int im) {
      draw(v, im);
      EXPECT_EQ(ScaledCalls(MVLM_COPY) + ScaledCalls(MVLM_TRIANGLES), 1) << u.name << ": drawn from the copy";
      vlmUpdateImage(v, im, u.after.data());
    };
    Drawn after = Draw(updatedAfter, 1, updated, true);
    EXPECT_EQ(after.copies + after.triangles, 0) << u.name << ": drawn from the image";
    EXPECT_EQ(Diff(after.pixels, Draw(draw, 1, updated, false).pixels, 0), "") << u.name << ": the new texels";
    vlmDeleteImage(ctx, updated);
  }

  Draw(draw, 1, image, true);
  mvlmImageHandle(ctx, image);
  EXPECT_TRUE(Slot(image).scaled.empty());
  Draw(draw, 1, image, true);
  Drawn handedOut = Draw(draw, 1, image, true);
  EXPECT_EQ(handedOut.copies + handedOut.triangles, 0) << "its texels are no longer known";
  vlmDeleteImage(ctx, image);

  MVLMframebuffer* target = mvlmCreateFramebuffer(ctx, kCell, kCell, 0);
  Draw(draw, 1, target->image, true);
  Drawn fromTarget = Draw(draw, 1, target->image, true);
  EXPECT_EQ(fromTarget.copies + fromTarget.triangles, 0) << "a render target";
  mvlmDeleteFramebuffer(target);
}
