// Convex fills of one colour (unclipped, or clipped on pixel edges) are drawn as triangles that
// split them in halves rather than as a fan from their first point: each scene below is drawn
// both ways over an opaque backdrop, and the pixels must be the same.
#include "tests/vellum/gpu_target.h"

#include <functional>
#include <vector>

namespace {

struct HalvesCase
{
  const char* name;
  float ratio;
  std::function<void(VLMcontext*)> draw;
};

void Fill(VLMcontext* v, VLMpaint paint)
{
  vlmFillPaint(v, paint);
  vlmFill(v);
}

}  // namespace

class GpuConvexHalves : public GpuTarget
{
protected:
  std::vector<Rgba> Draw(const HalvesCase& c, bool halves)
  {
    renderer->_halvedConvexFills = halves;
    return DrawOverBackdrop(c.ratio, [&] {
      vlmBeginPath(ctx);
      c.draw(ctx);
    });
  }
};

TEST_F(GpuConvexHalves, DrawTheSamePixelsAsAFan)
{
  const VLMpaint translucent = Solid(0.1f, 0.6f, 0.35f, 0.35f);
  const std::vector<HalvesCase> cases = {
    {"a translucent rounded rectangle", 1,
     [&](VLMcontext* v) {
       vlmRoundedRect(v, 1.3f, 2.1f, 13.2f, 10.7f, 3.5f);
       Fill(v, translucent);
     }},
    {"a rounded rectangle at twice the pixels", 2,
     [&](VLMcontext* v) {
       vlmRoundedRect(v, 0.6f, 1.1f, 6.6f, 5.2f, 1.6f);
       Fill(v, translucent);
     }},
    {"a circle", 1,
     [&](VLMcontext* v) {
       vlmCircle(v, 7.7f, 8.2f, 6.6f);
       Fill(v, Solid(0.9f, 0.4f, 0.1f, 1));
     }},
    {"a triangle and a quadrilateral, the fewest points to split", 1,
     [&](VLMcontext* v) {
       vlmMoveTo(v, 1, 1);
       vlmLineTo(v, 7.5f, 2);
       vlmLineTo(v, 3, 7.3f);
       vlmClosePath(v);
       Fill(v, translucent);
       vlmBeginPath(v);
       vlmMoveTo(v, 9, 8);
       vlmLineTo(v, 15, 9.5f);
       vlmLineTo(v, 14, 15);
       vlmLineTo(v, 8.5f, 13);
       vlmClosePath(v);
       Fill(v, translucent);
     }},
    {"a rounded rectangle under a scissor on pixel edges", 2,
     [&](VLMcontext* v) {
       vlmScissor(v, 1.5f, 1, 4, 5.5f);
       vlmRoundedRect(v, 0.5f, 0.5f, 7, 6.5f, 2);
       Fill(v, translucent);
     }},
    {"an ellipse of many points, opaque", 2,
     [](VLMcontext* v) {
       vlmEllipse(v, 4.1f, 3.9f, 3.8f, 2.6f);
       Fill(v, Solid(0.2f, 0.8f, 1, 1));
     }},
  };
  for (const HalvesCase& c : cases)
  {
    const std::vector<Rgba> halves = Draw(c, true);
    const std::vector<Rgba> fan = Draw(c, false);
    EXPECT_EQ(Diff(halves, fan, 0), "") << c.name << ": pixels that differ" << Picture(halves);
  }
}
