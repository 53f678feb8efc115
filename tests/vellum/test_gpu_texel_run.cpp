// A frame's leading copies and texel draws go to the driver on their own, so that the software
// rasteriser draws them by its faster fixed-point path. Each scene below is drawn with them
// split off and without: the pixels must be the same, and only scenes that open with texel
// draws over enough pixels, followed by something else, are split.
#include "tests/vellum/gpu_target.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Texels that differ from their neighbours; alpha from clear to opaque unless opaque.
std::vector<unsigned char> RunTexels(int side, bool opaque)
{
  std::vector<unsigned char> px(size_t(side) * side * 4);
  for (int i = 0; i < side * side; i++)
  {
    unsigned char* p = &px[size_t(i) * 4];
    p[0] = (unsigned char)(25 + i * 31);
    p[1] = (unsigned char)(220 - i * 11);
    p[2] = (unsigned char)((i * 57) & 255);
    p[3] = (unsigned char)(opaque || i % 4 == 0 ? 255 : (i * 43) % 256);
  }
  return px;
}

struct RunCase
{
  const char* name;
  bool split;
  double minPixels;  // the fewest pixels the texel draws must cover to go on their own
  std::function<void(VLMcontext*, int backdrop, int image)> draw;
};

}  // namespace

class GpuTexelRun : public GpuTarget
{
protected:
  struct Drawn
  {
    int splits = 0;
    std::vector<Rgba> pixels;
  };

  Drawn Draw(const RunCase& c, int backdrop, int image, bool split)
  {
    renderer->_splitTexelRun = split;
    renderer->_texelRunMinPixels = c.minPixels;
    const int before = renderer->_texelRunsSplit;
    Clear();
    vlmBeginFrame(ctx, W / 2.0f, H / 2.0f, 2);
    c.draw(ctx, backdrop, image);
    vlmEndFrame(ctx);
    Drawn d;
    d.pixels = Pixels();
    d.splits = renderer->_texelRunsSplit - before;
    return d;
  }
};

TEST_F(GpuTexelRun, DrawsAsTheWholeFrameDoes)
{
  // The backdrop: opaque, at its own size (copied). The image: drawn at 6 x 6 pixels from 4 x 4
  // texels (from a scaled copy, as texels).
  auto backdrop = [](VLMcontext* v, int b) { FillRect(v, 0, 0, 8, 8, vlmImagePattern(v, 0, 0, 8, 8, 0, b, 1)); };
  auto texels = [](VLMcontext* v, int image, float x, float y) {
    FillRect(v, x, y, 3, 3, vlmImagePattern(v, x, y, 3, 3, 0, image, 1));
  };
  auto ellipse = [](VLMcontext* v) {
    vlmBeginPath(v);
    vlmEllipse(v, 4, 4, 3.2f, 2.1f);
    vlmFillColor(v, vlmRGBA(240, 90, 40, 150));
    vlmFill(v);
  };
  const std::vector<RunCase> cases = {
    {"overlapping texels over a copied backdrop, then a fill", true, 1,
     [&](VLMcontext* v, int b, int image) {
       backdrop(v, b);
       texels(v, image, 0.5f, 1);
       texels(v, image, 2, 2.5f);
       texels(v, image, 4.5f, 4);
       ellipse(v);
     }},
    {"texels on a cleared target, then a fill", true, 36,
     [&](VLMcontext* v, int, int image) {
       texels(v, image, 1, 1);
       ellipse(v);
     }},
    {"texels over fewer pixels than pay for the flush", false, 37,
     [&](VLMcontext* v, int, int image) {
       texels(v, image, 1, 1);
       ellipse(v);
     }},
    {"a fill before the texels", false, 1,
     [&](VLMcontext* v, int b, int image) {
       backdrop(v, b);
       ellipse(v);
       texels(v, image, 2, 2.5f);
     }},
    {"texels alone", false, 1, [&](VLMcontext* v, int, int image) { texels(v, image, 2, 2.5f); }},
  };
  std::vector<unsigned char> opaque = RunTexels(16, true), translucent = RunTexels(4, false);
  const int b = vlmCreateImageRGBA(ctx, 16, 16, 0, opaque.data());
  const int image = vlmCreateImageRGBA(ctx, 4, 4, 0, translucent.data());
  ASSERT_TRUE(b && image);
  for (const RunCase& c : cases)
  {
    Drawn split = Draw(c, b, image, true);
    Drawn whole = Draw(c, b, image, false);
    EXPECT_EQ(split.splits, c.split ? 1 : 0) << c.name;
    EXPECT_EQ(whole.splits, 0) << c.name;
    EXPECT_EQ(Diff(split.pixels, whole.pixels, 0), "") << c.name << ": pixels that differ" << Picture(split.pixels);
  }
}
