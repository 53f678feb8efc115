// Layers and drop shadows: pixel-aligned layer rectangles and bitmap sizes, the stack, when
// a cached layer must be redrawn, compositing with and without the caller's transform, the
// SVG control's cached layer, and the blur of a layer's alpha channel.
#include <cmath>

#include "ICanvas/Controls/ISVGControl.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

// A recording canvas whose layers hold pixels: tests fill them, and the shadow's mask is kept.
class ShadowCanvas : public RecordingCanvas
{
public:
  using RecordingCanvas::RecordingCanvas;
  // Hands back the same bytes whichever layer is asked for. They start out empty, so a test that
  // assigns nothing stands for a layer whose pixels cannot be read.
  void GetLayerBitmapData(const ILayerPtr&, std::vector<uint8_t>& data) override { data = layerPixels; }
  // Records the mask and opacity instead of painting. The count tells a test whether the shadow
  // code got this far at all.
  void ApplyShadowMask(ILayerPtr&, std::vector<uint8_t>& mask, const IShadow& shadow) override
  {
    shadowMask = mask;
    shadowOpacity = shadow.mOpacity;
    ++shadows;
  }
  std::vector<uint8_t> layerPixels;
  std::vector<uint8_t> shadowMask;
  float shadowOpacity = 0.f;
  int shadows = 0;
};

// Reopens the plug-in's window on a ShadowCanvas. The factory has to be set before OpenWindow,
// because running it is what fills both g and s with the same canvas.
class Layers : public CanvasTest
{
protected:
  Layers()
  {
    plug.CloseWindow();
    plug.SetMakeGraphicsFunc([this] { return g = s = new ShadowCanvas(plug); });
    plug.OpenWindow(nullptr);
  }
  ShadowCanvas* s = nullptr;
};

TEST_F(Layers, LayerRectangleIsPixelAlignedAndItsBitmapCountsPixels)
{
  // Edges move outwards to whole pixels. At scale 2, 5.25 to 7.75 is 10.5 to 15.5 pixels, which
  // becomes 10 to 16, or 5 to 8 points and 6 pixels. At scale 1.5 the right edge goes from 4.5 to
  // 5 pixels, 3.3333 points, while the bitmap is expected to be 6 pixels wide.
  const struct
  {
    float screenScale;
    IRECT r;
    IRECT layer;
    int w, h;
  } cases[] = {
    {2.f, {0.3f, 0.3f, 10.6f, 10.6f}, {0, 0, 11, 11}, 22, 22},
    {1.f, {0.3f, 0.3f, 10.6f, 10.6f}, {0, 0, 11, 11}, 11, 11},
    {2.f, {5.25f, 1, 7.75f, 2}, {5, 1, 8, 2}, 6, 2},
    {1.5f, {0, 0, 3, 3}, {0, 0, 3.3333333f, 3.3333333f}, 6, 6},
  };
  for (const auto& c : cases)
  {
    g->SetScreenScale(c.screenScale);
    g->log.clear();
    g->StartLayer(nullptr, c.r);
    EXPECT_EQ(g->LayerDepth(), 1);
    ILayerPtr layer = g->EndLayer();
    EXPECT_EQ(g->LayerDepth(), 0);
    ASSERT_TRUE(layer);
    // The right edge may be a third of a point, so it is compared with a tolerance; the left edges
    // are whole numbers and must match exactly.
    EXPECT_NEAR(layer->Bounds().R, c.layer.R, 1e-4) << Fmt(c.r);
    EXPECT_EQ(layer->Bounds().L, c.layer.L);
    EXPECT_EQ(layer->GetAPIBitmap()->GetWidth(), c.w) << Fmt(c.r);
    EXPECT_EQ(layer->GetAPIBitmap()->GetHeight(), c.h) << Fmt(c.r);
    EXPECT_EQ(g->Lines("layer"), (std::vector<std::string>{"layer 1", "layer 0"}));
  }
  // Popping an empty stack still switches the target back and hands back nothing.
  g->log.clear();
  EXPECT_FALSE(g->EndLayer());
  EXPECT_EQ(g->Lines("layer"), std::vector<std::string>{"layer 0"});
  ILayerPtr none;
  // Resuming a null layer pushes nothing, so the depth stays 0.
  g->ResumeLayer(none);
  EXPECT_EQ(g->LayerDepth(), 0);
}

TEST_F(Layers, PushingKeepsTheTransformStackAndClipsToTheLayer)
{
  g->PathTransformSave();
  g->PathTransformTranslate(5, 5);
  g->log.clear();
  g->StartLayer(nullptr, IRECT(10, 10, 20, 20));
  // The saved transform is still on the stack, but inside the layer drawing starts from the
  // identity: the translation by 5,5 does not shift the clip.
  EXPECT_EQ(g->TransformStackDepth(), 1);
  EXPECT_EQ(g->GetTransform(), IMatrix());
  EXPECT_EQ(g->Lines("clip"), std::vector<std::string>{"clip 10,10,20,20"});
  ILayerPtr layer = g->EndLayer();
  // Resumed, drawing adds to the same layer.
  g->ResumeLayer(layer);
  // Resuming takes the layer out of the caller's pointer; only the matching EndLayer gives it
  // back.
  EXPECT_FALSE(layer);
  EXPECT_EQ(g->LayerDepth(), 1);
  layer = g->EndLayer();
  EXPECT_TRUE(layer);
}

TEST_F(Layers, CachedLayerIsRedrawnAfterAMoveOrAScaleChange)
{
  Probe* p = Add("p", IRECT(10, 10, 50, 50));
  ILayerPtr none;
  // A null layer counts as stale, so one check covers both "never drawn" and "out of date".
  EXPECT_FALSE(g->CheckLayer(none));

  g->StartLayer(p, p->GetRECT());
  ILayerPtr layer = g->EndLayer();
  EXPECT_TRUE(g->CheckLayer(layer));
  g->SetControlPosition(p, 20, 10);
  EXPECT_FALSE(g->CheckLayer(layer));
  EXPECT_FALSE(g->CheckLayer(layer)) << "an invalid layer stays invalid";

  // A fresh layer is made before each change, so a failed check can only come from the change that
  // follows.
  g->StartLayer(p, p->GetRECT());
  layer = g->EndLayer();
  EXPECT_TRUE(g->CheckLayer(layer));
  g->Resize(g->Width(), g->Height(), 2.f);
  EXPECT_FALSE(g->CheckLayer(layer)) << "draw scale changed";
  g->StartLayer(p, p->GetRECT());
  layer = g->EndLayer();
  EXPECT_TRUE(g->CheckLayer(layer));
  g->SetScreenScale(2.f);
  EXPECT_FALSE(g->CheckLayer(layer)) << "screen scale changed";

  // A layer without a control only follows the scales.
  g->StartLayer(nullptr, IRECT(0, 0, 5, 5));
  layer = g->EndLayer();
  EXPECT_TRUE(g->CheckLayer(layer));
}

TEST_F(Layers, DrawLayerIgnoresTheCallersTransformDrawFittedLayerFollowsIt)
{
  g->StartLayer(nullptr, IRECT(10, 10, 30, 20));
  ILayerPtr layer = g->EndLayer();
  g->PathTransformTranslate(100, 0);
  g->log.clear();
  g->DrawLayer(layer);
  // The bitmap lands on the layer's own bounds, without the 100 points of the caller's
  // translation.
  EXPECT_EQ(g->Lines("bitmap"), std::vector<std::string>{"bitmap  10,10,30,20 from 0,0"});
  EXPECT_EQ(g->log.front(), "matrix 1,0,0,1,0,0");
  EXPECT_EQ(g->log.back(), "matrix 1,0,0,1,100,0") << "the caller's transform comes back";

  g->log.clear();
  g->DrawFittedLayer(layer, IRECT(0, 0, 40, 5));
  EXPECT_EQ(g->Lines("bitmap"), std::vector<std::string>{"bitmap  0,0,20,10 from 0,0"});
  // The layer is 20 by 10 and the target 40 by 5, so the scales are 40/20 = 2 and 5/10 = 0.5. The
  // bitmap itself is still drawn at its own size.
  EXPECT_EQ(g->Lines("matrix").at(1), "matrix 2,0,0,0.5,100,0") << "translated within the caller's transform";
}

TEST_F(Layers, SvgControlWithALayerDrawsItsImageOnceUntilItMoves)
{
  const char* doc = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>"
                    "<rect x='0' y='0' width='40' height='40' fill='#ff0000'/></svg>";
  const ISVG svg = g->LoadSVG("layer-test.svg", (const void*)doc, (int)strlen(doc));
  ASSERT_TRUE(svg.IsValid());
  auto* c = static_cast<ISVGControl*>(g->AttachControl(new ISVGControl(IRECT(0, 0, 40, 40), svg, true)));
  // Marks the control dirty so that the frame has to draw it, then counts red fills (the SVG
  // rendered) apart from bitmaps (the layer composited).
  auto frameCounts = [&](int& images, int& composites) {
    IRECTList rects;
    c->SetDirty(false);
    Frame(rects);
    images = (int)g->Lines("fill (255,255,0,0)").size();
    composites = (int)g->Lines("bitmap").size();
  };
  int images, composites;
  frameCounts(images, composites);
  EXPECT_EQ(images, 1);
  EXPECT_EQ(composites, 1);
  frameCounts(images, composites);
  EXPECT_EQ(images, 0) << "the second frame only composites";
  EXPECT_EQ(composites, 1);
  g->SetControlPosition(c, 5, 5);
  frameCounts(images, composites);
  EXPECT_EQ(images, 1) << "moved: drawn afresh";
}

// The blur as two plain convolutions (rows, then columns) with zero outside the image and
// integer division, written without the transposition or the run shortcut.
std::vector<uint8_t> ReferenceBlur(const std::vector<uint8_t>& alpha, int w, int h, const std::vector<int>& kernel)
{
  // The kernel holds the centre weight and one side, so every weight but the first counts twice:
  // {255, 155, 35} gives 255 + 310 + 70 = 635.
  int norm = kernel[0];
  for (size_t i = 1; i < kernel.size(); ++i) norm += 2 * kernel[i];
  const int k = (int)kernel.size();
  auto pass = [&](const std::vector<uint8_t>& in, bool rows) {
    std::vector<uint8_t> out(in.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        int sum = 0;
        for (int m = -(k - 1); m <= k - 1; ++m)
        {
          const int xx = rows ? x + m : x, yy = rows ? y : y + m;
          // Pixels outside add nothing while the divisor stays whole, so edges fade: in a row of
          // 255s the first pixel becomes (255 + 155 + 35) * 255 / 635 = 178.
          if (xx >= 0 && xx < w && yy >= 0 && yy < h) sum += kernel[(size_t)std::abs(m)] * in[(size_t)(yy * w + xx)];
        }
        out[(size_t)(y * w + x)] = (uint8_t)std::min(255, sum / norm);
      }
    return out;
  };
  // Each pass truncates to a byte, so the order of the passes can change the result, and the test
  // compares exactly.
  return pass(pass(alpha, true), false);
}

TEST_F(Layers, DropShadowBlursTheAlphaAndKeepsTheColours)
{
  // Width and height differ so that mixing them up would show.
  const int w = 40, h = 30;
  g->StartLayer(nullptr, IRECT(0, 0, w, h));
  ILayerPtr layer = g->EndLayer();
  // A solid block with a hole and a lone bright pixel, over a colour gradient.
  std::vector<uint8_t> alpha((size_t)w * h, 0);
  for (int y = 5; y < 25; ++y)
    for (int x = 8; x < 32; ++x) alpha[(size_t)(y * w + x)] = (x >= 18 && x < 22 && y >= 12 && y < 16) ? 0 : 255;
  // Two pixels from the top and left edges, just within reach of the three-weight kernel.
  alpha[(size_t)(2 * w + 2)] = 200;
  s->layerPixels.assign((size_t)w * h * 4, 0);
  for (int i = 0; i < w * h; ++i)
  {
    // Only the first byte of each pixel carries colour, and it is the one compared below; the
    // fourth byte is alpha.
    s->layerPixels[(size_t)i * 4] = (uint8_t)(i % 251);
    s->layerPixels[(size_t)i * 4 + 3] = alpha[(size_t)i];
  }

  const struct
  {
    float blur;
    std::vector<int> kernel;
  } cases[] = {{0.f, {255}}, {2.f, {255, 155, 35}}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.blur);
    // Cleared so that a mask left from the previous case cannot satisfy the size check, which also
    // guards the indexing in the loop.
    s->shadowMask.clear();
    g->ApplyLayerDropShadow(layer, IShadow(COLOR_BLACK, c.blur, 3, 3, 0.5f, true));
    ASSERT_EQ(s->shadowMask.size(), s->layerPixels.size());
    const std::vector<uint8_t> expected = ReferenceBlur(alpha, w, h, c.kernel);
    // Mismatches are counted, so a bad blur gives one failure instead of up to 1200.
    int wrong = 0, colourChanged = 0;
    for (int i = 0; i < w * h; ++i)
    {
      wrong += s->shadowMask[(size_t)i * 4 + 3] != expected[(size_t)i];
      colourChanged += s->shadowMask[(size_t)i * 4] != s->layerPixels[(size_t)i * 4];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(colourChanged, 0);
    EXPECT_FLOAT_EQ(s->shadowOpacity, 0.5f);
  }
  // Blur 0 copies the alpha.
  g->ApplyLayerDropShadow(layer, IShadow(COLOR_BLACK, 0.f, 0, 0, 1, true));
  EXPECT_EQ(s->shadowMask, s->layerPixels);
}

TEST_F(Layers, DropShadowOfUnreadableTinyOrHugeLayersStaysInBounds)
{
  g->StartLayer(nullptr, IRECT(0, 0, 3, 2));
  ILayerPtr layer = g->EndLayer();
  // No pixels: nothing is painted.
  g->ApplyLayerDropShadow(layer, IShadow(COLOR_BLACK, 2.f, 0, 0, 1, true));
  EXPECT_EQ(s->shadows, 0);
  // A blur far larger than the layer, and one that is not a number.
  s->layerPixels.assign(3 * 2 * 4, 255);
  for (float blur : {50.f, 1e30f, NAN}) g->ApplyLayerDropShadow(layer, IShadow(COLOR_BLACK, blur, 0, 0, 1, true));
  // Each of the three blurs must still reach the mask step; the resulting pixels are not compared.
  EXPECT_EQ(s->shadows, 3);
  ILayerPtr none;
  g->ApplyLayerDropShadow(none, IShadow());
  EXPECT_EQ(s->shadows, 3);
}

}  // namespace
}  // namespace qmtest
