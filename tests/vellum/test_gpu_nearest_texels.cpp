// Triangles whose texel centres lie on pixel centres (text at any scale, drawn without a turn,
// a stretch or a move by parts of a pixel) sample the nearest texel instead of filtering: each scene below is drawn both
// ways over an opaque backdrop, and the pixels must be the same.
#include "tests/vellum/gpu_target.h"
#include "vellum/vellum_fonts.h"

#include <functional>
#include <vector>

namespace {

struct NearestCase
{
  const char* name;
  float ratio;
  bool nearest;  // the scene's text samples the nearest texel
  std::function<void(VLMcontext*)> transform;
};

}  // namespace

class GpuNearestTexels : public GpuTarget
{
protected:
  std::vector<Rgba> Draw(const NearestCase& c, int font, bool nearest)
  {
    renderer->_nearestTexels = nearest;
    renderer->_nearestDraws = 0;
    Clear();
    vlmBeginFrame(ctx, W / c.ratio, H / c.ratio, c.ratio);
    FillRect(ctx, 0, 0, W, H, Solid(0.1f, 0.3f, 0.5f, 1));
    c.transform(ctx);
    vlmFontFaceId(ctx, font);
    vlmFontSize(ctx, 13 / c.ratio);
    vlmFillColor(ctx, vlmRGBA(255, 250, 190, 170));
    vlmTextAlign(ctx, VLM_TEXT_LEFT | VLM_TEXT_TOP);
    vlmText(ctx, 0.3f, 0.6f, "Wg8", nullptr);
    vlmText(ctx, 0.5f, 7 / c.ratio, "ab", nullptr);
    vlmEndFrame(ctx);
    return Pixels();
  }
};

TEST_F(GpuNearestTexels, TextDrawsTheSamePixelsWithTheNearestTexelAsFiltered)
{
  const std::vector<NearestCase> cases = {
    {"text", 1, true, [](VLMcontext*) {}},
    {"text at twice the pixels", 2, true, [](VLMcontext*) {}},
    {"text moved by whole pixels", 2, true, [](VLMcontext* v) { vlmTranslate(v, 0.5f, 1.5f); }},
    {"text moved by parts of a pixel", 1, false, [](VLMcontext* v) { vlmTranslate(v, 0.37f, 1.71f); }},
    {"text under a scissor through pixel centres", 2, true, [](VLMcontext* v) { vlmScissor(v, 0.75f, 0.25f, 5, 6); }},
    {"turned text", 1, false, [](VLMcontext* v) { vlmRotate(v, 0.2f); }},
    {"stretched text", 1, false, [](VLMcontext* v) { vlmScale(v, 1.3f, 1); }},
  };
  const int font = vlmCreateFont(ctx, "Roboto", vellumtest::kRoboto);
  ASSERT_GE(font, 0);
  for (const NearestCase& c : cases)
  {
    const std::vector<Rgba> nearest = Draw(c, font, true);
    EXPECT_EQ(renderer->_nearestDraws > 0, c.nearest) << c.name;
    const std::vector<Rgba> filtered = Draw(c, font, false);
    EXPECT_EQ(Diff(nearest, filtered, 0), "") << c.name << ": pixels that differ" << Picture(nearest);
  }
}
