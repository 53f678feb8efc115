// Pixels a fill covers wholly (a convex fill's triangles, the cover of a stencil fill) are
// shaded without the edge coverage, which is exactly 1 there: each scene below is drawn with
// and without that shortcut, and both must give the same pixels.
#include "tests/vellum/gpu_target.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// One scene, drawn once per setting of the shortcut. `draw` works in units, with `ratio` pixels to
// each, and scenes without an image ignore `image`.
struct CoveredCase
{
  const char* name;
  float ratio;
  std::function<void(VLMcontext*, int image)> draw;
};

// A five-pointed star drawn in one go: its centre is wound twice, so it needs the stencil.
void Star(VLMcontext* v, float cx, float cy, float r)
{
  vlmBeginPath(v);
  for (int i = 0; i < 5; i++)
  {
    // Each step turns 144 degrees, so the outline joins every second point: -90, 54, 198, 342,
    // then 126 degrees.
    const float a = float(i) * 4 * 3.14159265f / 5 - 3.14159265f / 2;
    if (i == 0)
      vlmMoveTo(v, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      vlmLineTo(v, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  vlmClosePath(v);
}

}  // namespace

class GpuCovered : public GpuTarget
{
protected:
  std::vector<Rgba> Draw(const CoveredCase& c, int image, bool withoutEdge)
  {
    // Set before the frame begins, so the backdrop and the scene are both drawn under one setting.
    // It stays on the renderer until the next call sets it again.
    renderer->_coveredWithoutEdge = withoutEdge;
    Clear();
    vlmBeginFrame(ctx, W / c.ratio, H / c.ratio, c.ratio);
    // W and H are taken as units here, so at ratio 2 the rectangle runs past the W / 2 by H / 2
    // frame and still fills it.
    FillRect(ctx, 0, 0, W, H, vlmLinearGradient(ctx, 0, 0, W, H, vlmRGBA(30, 60, 90, 255), vlmRGBA(90, 20, 40, 255)));
    c.draw(ctx, image);
    vlmEndFrame(ctx);
    return Pixels();
  }
};

TEST_F(GpuCovered, FillsDrawTheSamePixelsWithAndWithoutTheEdgeCoverageInside)
{
  // Only sets the colour; the scene must still call vlmFill.
  auto solid = [](VLMcontext* v, unsigned char alpha) { vlmFillColor(v, vlmRGBA(240, 200, 40, alpha)); };
  const std::vector<CoveredCase> cases = {
    {"a rounded rectangle", 1,
     [&](VLMcontext* v, int) {
       vlmBeginPath(v);
       // The edges fall inside pixels (1.5 to 13.5 across, 2.25 to 11.25 down), so partly covered
       // pixels border wholly covered ones.
       vlmRoundedRect(v, 1.5f, 2.25f, 12, 9, 3);
       solid(v, 255);
       vlmFill(v);
     }},
    {"a translucent circle at twice the pixels", 2,
     [&](VLMcontext* v, int) {
       vlmBeginPath(v);
       vlmCircle(v, 4, 4.2f, 3.3f);
       solid(v, 90);
       vlmFill(v);
     }},
    {"a linear gradient", 1,
     [](VLMcontext* v, int) {
       vlmBeginPath(v);
       vlmEllipse(v, 8, 8, 7, 5);
       vlmFillPaint(v, vlmLinearGradient(v, 1, 3, 14, 12, vlmRGBA(255, 0, 0, 255), vlmRGBA(0, 0, 255, 128)));
       vlmFill(v);
     }},
    {"a box gradient", 2,
     [](VLMcontext* v, int) {
       vlmBeginPath(v);
       vlmRect(v, 0.7f, 0.9f, 6.1f, 5.6f);
       vlmFillPaint(v, vlmBoxGradient(v, 1, 1, 5, 5, 2, 3, vlmRGBA(0, 255, 0, 255), vlmRGBA(0, 0, 0, 0)));
       vlmFill(v);
     }},
    {"an image on a turned rectangle", 1,
     [](VLMcontext* v, int im) {
       vlmSave(v);
       vlmTranslate(v, 8, 2);
       vlmRotate(v, 0.5f);
       vlmBeginPath(v);
       // The rectangle and its pattern share the turned axes, so the image stays aligned with the
       // shape while its edges cross pixels at a slant.
       vlmRect(v, 0, 0, 9, 7);
       vlmFillPaint(v, vlmImagePattern(v, 0, 0, 9, 7, 0, im, 0.8f));
       vlmFill(v);
       vlmRestore(v);
     }},
    {"a star through the stencil", 1,
     [&](VLMcontext* v, int) {
       Star(v, 8, 8.5f, 7.2f);
       solid(v, 200);
       vlmFill(v);
     }},
    {"a star with a gradient at twice the pixels", 2,
     [](VLMcontext* v, int) {
       Star(v, 4, 4, 3.6f);
       vlmFillPaint(v, vlmRadialGradient(v, 4, 4, 1, 4, vlmRGBA(255, 255, 255, 255), vlmRGBA(0, 90, 0, 60)));
       vlmFill(v);
     }},
    {"a rounded rectangle under a scissor through pixel centres", 1,
     [&](VLMcontext* v, int) {
       // At ratio 1 the edges at 2.5 and 11.5 cut through pixels well inside the shape, which
       // spans 1 to 15, so the scissor has to act there even without edge coverage.
       vlmScissor(v, 2.5f, 3.5f, 9, 8);
       vlmBeginPath(v);
       vlmRoundedRect(v, 1, 1, 14, 13, 4);
       solid(v, 180);
       vlmFill(v);
     }},
  };
  std::vector<unsigned char> texels(8 * 8 * 4);
  // The cast wraps at 256; as 37 is odd, the 256 bytes take each value once, so alpha varies too.
  for (size_t i = 0; i < texels.size(); i++) texels[i] = (unsigned char)(i * 37 + 11);
  const int image = vlmCreateImageRGBA(ctx, 8, 8, 0, texels.data());
  ASSERT_NE(image, 0);
  for (const CoveredCase& c : cases)
  {
    const std::vector<Rgba> without = Draw(c, image, true), with = Draw(c, image, false);
    int differ = 0;
    // Counts pixels that differ in any channel, with no tolerance.
    for (int i = 0; i < W * H; i++) differ += without[size_t(i)] != with[size_t(i)];
    EXPECT_EQ(differ, 0) << c.name << Picture(without) << Picture(with);
  }
}
