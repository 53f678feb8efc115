// Each paint type draws with a shader of its own (solid colours, gradients, image patterns, text
// and other textured triangles, texels drawn as they are): each scene below is drawn with them
// and with the general shader, which chooses the paint per pixel, over an opaque backdrop. The
// pixels must be the same.
#include "tests/vellum/gpu_target.h"
#include "vellum/vellum_fonts.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs one drawing callback twice on the same fixture and compares the two read-backs. The test
// makes one font and one image, then hands each scene to Draw, which sets the renderer's shader
// switch, clears the target, records the scene between frame begin and end, and returns the
// pixels. Only the switch differs between the two passes, so a scene has to draw the same thing
// each time it is called.
struct ShaderCase
{
  const char* name;
  // Target pixels per drawing unit: at 2, a coordinate of 1.25 lands at pixel 2.5.
  float ratio;
  std::function<void(VLMcontext*, int image, int font)> draw;
};

// Texels that differ from their neighbours, alpha from clear to opaque.
std::vector<unsigned char> PaintTexels(int side)
{
  std::vector<unsigned char> px(size_t(side) * side * 4);
  for (int i = 0; i < side * side; i++)
  {
    px[size_t(i) * 4 + 0] = (unsigned char)(30 + i * 13);
    px[size_t(i) * 4 + 1] = (unsigned char)(200 - i * 7);
    px[size_t(i) * 4 + 2] = (unsigned char)((i * 53) & 255);
    // Every third texel is opaque and the others wrap at 256: texel 7 gets 287 % 256 = 31.
    px[size_t(i) * 4 + 3] = (unsigned char)(i % 3 == 0 ? 255 : (i * 41) % 256);
  }
  return px;
}

}  // namespace

class GpuPaintShaders : public GpuTarget
{
protected:
  std::vector<Rgba> Draw(const ShaderCase& c, int image, int font, bool ownShaders)
  {
    // Set ahead of the backdrop, so that one choice holds for the whole frame.
    renderer->_paintShaders = ownShaders;
    Clear();
    vlmBeginFrame(ctx, W / c.ratio, H / c.ratio, c.ratio);
    // W by H is in units, so at a ratio above 1 it reaches past the target and still covers all of
    // it.
    FillRect(ctx, 0, 0, W, H, Solid(0.1f, 0.3f, 0.5f, 1));
    c.draw(ctx, image, font);
    vlmEndFrame(ctx);
    return Pixels();
  }
};

TEST_F(GpuPaintShaders, DrawAsTheGeneralShader)
{
  auto text = [](VLMcontext* v, int font, float size) {
    vlmFontFaceId(v, font);
    vlmFontSize(v, size);
    vlmFillColor(v, vlmRGBA(255, 250, 190, 170));
    vlmTextAlign(v, VLM_TEXT_LEFT | VLM_TEXT_TOP);
    vlmText(v, 0.5f, 1, "Wg8", nullptr);
  };
  const std::vector<ShaderCase> cases = {
    {"text", 1, [&](VLMcontext* v, int, int font) { text(v, font, 11); }},
    {"text at twice the pixels, under a scissor through pixel centres", 2,
     [&](VLMcontext* v, int, int font) {
       // Doubled, the edges fall at 2.5 and 12.5 across, 1.5 and 13.5 down, so the border pixels
       // are cut midway.
       vlmScissor(v, 1.25f, 0.75f, 5, 6);
       text(v, font, 7);
     }},
    {"a translucent solid ellipse", 1,
     [](VLMcontext* v, int, int) {
       vlmBeginPath(v);
       vlmEllipse(v, 8, 7, 6.3f, 4.1f);
       vlmFillColor(v, vlmRGBA(240, 90, 40, 150));
       vlmFill(v);
     }},
    {"a box gradient, scissored", 2,
     [](VLMcontext* v, int, int) {
       // Doubled, this one lies on whole pixels: 1 to 13 across and 3 to 13 down.
       vlmScissor(v, 0.5f, 1.5f, 6, 5);
       vlmBeginPath(v);
       vlmRoundedRect(v, 0.7f, 0.9f, 6.1f, 5.6f, 1.5f);
       vlmFillPaint(v, vlmBoxGradient(v, 1, 1, 6, 5, 1.5f, 2, vlmRGBA(255, 255, 255, 255), vlmRGBA(0, 0, 0, 60)));
       vlmFill(v);
     }},
    {"a stroke with a linear gradient", 1,
     [](VLMcontext* v, int, int) {
       vlmBeginPath(v);
       vlmMoveTo(v, 1, 13);
       vlmBezierTo(v, 4, 1, 10, 16, 15, 3);
       vlmStrokeWidth(v, 2.5f);
       vlmStrokePaint(v, vlmLinearGradient(v, 0, 0, 16, 16, vlmRGBA(255, 0, 0, 255), vlmRGBA(0, 255, 0, 100)));
       vlmStroke(v);
     }},
    {"an image pattern, rotated", 1,
     [](VLMcontext* v, int image, int) {
       vlmBeginPath(v);
       vlmCircle(v, 8, 8, 6.5f);
       // The circle is larger than the 7 by 9 pattern, so some pixels sample beyond the image's
       // edges.
       vlmFillPaint(v, vlmImagePattern(v, 2, 1, 7, 9, 0.5f, image, 0.8f));
       vlmFill(v);
     }},
    {"an image on pixel edges, as textured triangles", 2,
     [](VLMcontext* v, int image, int) { FillRect(v, 1, 1, 5, 5, vlmImagePattern(v, 1, 1, 5, 5, 0, image, 1)); }},
  };
  const int font = vlmCreateFont(ctx, "Roboto", vellumtest::kRoboto);
  ASSERT_GE(font, 0);
  std::vector<unsigned char> texels = PaintTexels(4);
  const int image = vlmCreateImageRGBA(ctx, 4, 4, 0, texels.data());
  for (const ShaderCase& c : cases)
  {
    std::vector<Rgba> own = Draw(c, image, font, true);
    std::vector<Rgba> general = Draw(c, image, font, false);
    // The tolerance is 0: a difference of one level in one channel fails the scene.
    EXPECT_EQ(Diff(own, general, 0), "") << c.name << ": pixels that differ" << Picture(own);
  }
}
