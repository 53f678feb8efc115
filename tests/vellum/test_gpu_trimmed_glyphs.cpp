// Glyph quads whose texels land on whole pixels are drawn without the atlas's clear ring
// around each glyph: each scene below is drawn with and without the trim over an opaque
// backdrop, and the pixels must be the same.
#include "ICanvas/Drawing/VellumInternal.h"
#include "tests/vellum/gpu_target.h"
#include "vellum/vellum_fonts.h"

#include <functional>
#include <vector>

namespace {

struct TrimCase
{
  const char* name;
  float ratio;
  bool trimmed;  // some of the scene's glyphs are drawn without their ring
  std::function<void(VLMcontext*)> setUp;
};

}  // namespace

class GpuTrimmedGlyphs : public GpuTarget
{
protected:
  std::vector<Rgba> Draw(const TrimCase& c, int font, bool trim)
  {
    ctx->untrimmedGlyphs = !trim;
    ctx->trimmedGlyphs = 0;
    return DrawOverBackdrop(c.ratio, [&] {
      vlmFontFaceId(ctx, font);
      vlmFontSize(ctx, 12 / c.ratio);
      vlmFillColor(ctx, vlmRGBA(255, 250, 190, 170));
      vlmTextAlign(ctx, VLM_TEXT_LEFT | VLM_TEXT_TOP);
      c.setUp(ctx);
      vlmText(ctx, 0, 0, "Wg 8", nullptr);
      vlmText(ctx, 0.5f, 8 / c.ratio, "a.j", nullptr);
    });
  }
};

TEST_F(GpuTrimmedGlyphs, DrawTheSamePixelsAsWithTheirRing)
{
  const std::vector<TrimCase> cases = {
    {"text", 1, true, [](VLMcontext*) {}},
    {"text at twice the pixels", 2, true, [](VLMcontext*) {}},
    {"text moved by whole pixels", 2, true, [](VLMcontext* v) { vlmTranslate(v, 1.5f, 0.5f); }},
    {"text under a scissor", 2, true, [](VLMcontext* v) { vlmScissor(v, 0.75f, 0.25f, 5, 6); }},
    {"text moved by parts of a pixel", 1, false, [](VLMcontext* v) { vlmTranslate(v, 0.37f, 0.71f); }},
    {"turned text", 1, false, [](VLMcontext* v) { vlmRotate(v, 0.2f); }},
    {"stretched text", 1, false, [](VLMcontext* v) { vlmScale(v, 1.3f, 1); }},
    {"blurred text", 1, false, [](VLMcontext* v) { vlmFontBlur(v, 1.5f); }},
    {"text copied over the destination", 1, false, [](VLMcontext* v) { vlmGlobalCompositeOperation(v, VLM_OP_COPY); }},
  };
  const int font = vlmCreateFont(ctx, "Roboto", vellumtest::kRoboto);
  ASSERT_GE(font, 0);
  for (const TrimCase& c : cases)
  {
    const std::vector<Rgba> trimmed = Draw(c, font, true);
    EXPECT_EQ(ctx->trimmedGlyphs > 0, c.trimmed) << c.name;
    const std::vector<Rgba> whole = Draw(c, font, false);
    EXPECT_EQ(ctx->trimmedGlyphs, 0) << c.name;
    EXPECT_EQ(Diff(trimmed, whole, 0), "") << c.name << ": pixels that differ" << Picture(trimmed);
  }
}
