// Consecutive solid fills and strokes that do not overlap are drawn as batches: each scene
// below is drawn with and without them, and both must give the same pixels.
#include "tests/vellum/gpu_target.h"

#include <functional>
#include <vector>

namespace {

// ratio is pixels per drawing unit, so draw works in a space of W / ratio by H / ratio units.
struct BatchCase
{
  const char* name;
  float ratio;
  std::function<void(VLMcontext*)> draw;
};

void RoundedFill(VLMcontext* v, float x, float y, float w, float h, VLMcolor color)
{
  vlmBeginPath(v);
  vlmRoundedRect(v, x, y, w, h, 1.5f);
  vlmFillColor(v, color);
  vlmFill(v);
}

// An open curve: its butt caps fade the strip's ends along the second texture coordinate.
void Curve(VLMcontext* v, float x, float y, float width, int cap, VLMcolor color)
{
  vlmBeginPath(v);
  vlmMoveTo(v, x, y + 5);
  vlmBezierTo(v, x + 2, y - 1, x + 4, y + 7, x + 6, y + 0.5f);
  vlmLineCap(v, cap);
  vlmStrokeWidth(v, width);
  vlmStrokeColor(v, color);
  vlmStroke(v);
}

}  // namespace

class GpuBatches : public GpuTarget
{
protected:
  std::vector<Rgba> Draw(const BatchCase& c, bool batches)
  {
    // The counter restarts with each drawing, so a test has to read it before it draws again.
    renderer->_batches = batches;
    renderer->_batchedCalls = 0;
    Clear();
    vlmBeginFrame(ctx, W / c.ratio, H / c.ratio, c.ratio);
    // The gradient makes the background vary with position, so a translucent shape blended in the
    // wrong place shows up in the pixels.
    FillRect(ctx, 0, 0, W, H, vlmLinearGradient(ctx, 0, 0, W, H, vlmRGBA(30, 60, 90, 255), vlmRGBA(90, 20, 40, 255)));
    c.draw(ctx);
    vlmEndFrame(ctx);
    return Pixels();
  }
};

TEST_F(GpuBatches, SolidFillsAndStrokesDrawTheSamePixelsBatchedAsOneByOne)
{
  // Green and blue are translucent, so drawing them twice or in another order changes the pixels;
  // gold is opaque and hides what it covers.
  const VLMcolor green = vlmRGBA(20, 160, 90, 90), gold = vlmRGBA(240, 200, 40, 255), blue = vlmRGBA(40, 80, 250, 160);
  const std::vector<BatchCase> cases = {
    {"fills and curves in turn", 1,
     [&](VLMcontext* v) {
       RoundedFill(v, 0.5f, 0.75f, 6, 5.5f, green);
       Curve(v, 9, 1, 2, VLM_LINE_BUTT, gold);
       RoundedFill(v, 1.25f, 9, 5.5f, 6, blue);
       Curve(v, 8.5f, 9.5f, 1, VLM_LINE_ROUND, green);
     }},
    {"the same at twice the pixels", 2,
     [&](VLMcontext* v) {
       RoundedFill(v, 0.25f, 0.5f, 3, 2.5f, green);
       Curve(v, 5, 0.5f, 1.5f, VLM_LINE_SQUARE, gold);
       RoundedFill(v, 0.5f, 4.5f, 2.75f, 3, blue);
       Curve(v, 5.25f, 4.75f, 0.5f, VLM_LINE_BUTT, green);
     }},
    {"overlapping shapes keep their order", 1,
     [&](VLMcontext* v) {
       // The two fills share the square from 5 to 9. The last fill starts at x 12, clear of the
       // curve, which ends near 9 + 1.5 = 10.5, so this scene still has a consecutive pair to
       // batch.
       RoundedFill(v, 1, 1, 8, 8, blue);
       RoundedFill(v, 5, 5, 8, 8, green);
       Curve(v, 3, 4, 3, VLM_LINE_ROUND, gold);
       RoundedFill(v, 12, 12, 3, 3, gold);
     }},
    {"a gradient, a clipping scissor and another blend between them", 2,
     [&](VLMcontext* v) {
       RoundedFill(v, 0.5f, 0.5f, 2, 2, green);
       vlmBeginPath(v);
       vlmRect(v, 3, 0.5f, 2, 2);
       vlmFillPaint(v, vlmLinearGradient(v, 3, 0, 5, 2, gold, blue));
       vlmFill(v);
       RoundedFill(v, 5.5f, 0.5f, 2, 2, blue);
       vlmSave(v);
       // At ratio 2 the left edge lies at pixel 0.25 * 2 = 0.5, between pixel edges, unlike the
       // whole-pixel scissor of the last scene.
       vlmScissor(v, 0.25f, 3.25f, 3, 3);
       RoundedFill(v, 0.5f, 3.5f, 2.5f, 2.5f, gold);
       vlmRestore(v);
       RoundedFill(v, 4, 3.5f, 2, 1, green);
       RoundedFill(v, 4, 5.5f, 2, 1, blue);
       // The lighter blend applies to the curve alone, and source-over is set back before the gold
       // fill. Shapes in one draw call share a blend mode, so the change has to end a batch.
       vlmGlobalCompositeOperation(v, VLM_OP_LIGHTER);
       Curve(v, 1, 5.5f, 1, VLM_LINE_BUTT, blue);
       vlmGlobalCompositeOperation(v, VLM_OP_SOURCE_OVER);
       RoundedFill(v, 5, 6, 2, 1.5f, gold);
     }},
    {"under a scissor on pixel edges", 1,
     [&](VLMcontext* v) {
       vlmScissor(v, 2, 1, 12, 13);
       RoundedFill(v, 0.5f, 0.5f, 6, 6, gold);
       Curve(v, 11, 1, 2.5f, VLM_LINE_SQUARE, blue);
       RoundedFill(v, 3, 8.5f, 11, 6, green);
     }},
  };
  for (const BatchCase& c : cases)
  {
    const std::vector<Rgba> batched = Draw(c, true);
    // This has to come before the second Draw, which clears the counter. Without it, a scene that
    // never batched would pass by comparing two unbatched drawings.
    EXPECT_GE(renderer->_batchedCalls, 2) << c.name << ": nothing was batched";
    const std::vector<Rgba> single = Draw(c, false);
    int differ = 0;
    for (int i = 0; i < W * H; i++) differ += batched[size_t(i)] != single[size_t(i)];
    EXPECT_EQ(differ, 0) << c.name << Picture(batched) << Picture(single);
  }
}
