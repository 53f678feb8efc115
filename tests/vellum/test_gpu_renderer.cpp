// The GPU renderer fed hand-built vertex data, read back from offscreen framebuffers: exact
// solid fills, back faces culled (a wrong y flip would cull every fill, stroke and fringe),
// non-zero stencil fills with holes, anti-aliased stroke edges, scissoring, images, blending,
// layers, the frames in flight, the release of GPU objects, and a device lost under it.
//
// Sections: vertex builders and the fixture · fills and stencil winding · strokes ·
// scissoring · images and text · the renderer's state · blending · layers · textures and
// their updates · frames in flight and the release of GPU objects.
#include "tests/vellum/gpu_target.h"

#include <chrono>
#include <functional>
#include <future>

namespace {

using Poly = std::vector<VLMvertex>;

// A polygon's fill vertices, (u, v) = (0.5, 1) as Vellum gives them.
Poly Polygon(std::initializer_list<std::pair<float, float>> points)
{
  Poly p;
  for (auto [x, y] : points) p.push_back({x, y, 0.5f, 1.0f});
  return p;
}

// A rectangle in Vellum's order: down the left side first, counter-clockwise on screen.
Poly Rect(float x0, float y0, float x1, float y1) { return Polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}); }

Poly Reversed(Poly p)
{
  std::reverse(p.begin(), p.end());
  return p;
}

// A horizontal stroke's strip from x0 to x1 around y, its half width hw including the fringe:
// pairs of (upper, lower) vertices with u = 0 above and 1 below, as Vellum expands it.
Poly HorizontalStrip(float x0, float x1, float y, float hw)
{
  return {{x0, y - hw, 0, 1}, {x0, y + hw, 1, 1}, {x1, y - hw, 0, 1}, {x1, y + hw, 1, 1}};
}

const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};

}  // namespace

class GpuRenderer : public GpuTarget
{
protected:
  void Frame(const std::function<void()>& record)
  {
    params->renderViewport(params->userPtr, W, H, 1);
    record();
    params->renderFlush(params->userPtr);
  }

  void Fill(std::vector<Poly> polys, VLMpaint paint, bool convex, VLMcompositeOperationState op = kSourceOver,
            VLMscissor scissor = NoScissor())
  {
    std::vector<VLMpath> paths;
    float bounds[4] = {1e6f, 1e6f, -1e6f, -1e6f};
    for (Poly& p : polys)
    {
      VLMpath path{};
      path.fill = p.data();
      path.nfill = int(p.size());
      path.convex = convex;
      path.winding = VLM_WINDING_CCW;
      paths.push_back(path);
      for (const VLMvertex& v : p)
      {
        bounds[0] = std::min(bounds[0], v.x);
        bounds[1] = std::min(bounds[1], v.y);
        bounds[2] = std::max(bounds[2], v.x);
        bounds[3] = std::max(bounds[3], v.y);
      }
    }
    params->renderFill(params->userPtr, &paint, op, &scissor, 1.0f, bounds, paths.data(), int(paths.size()));
  }

  void Stroke(std::vector<Poly> strips, VLMpaint paint, float width)
  {
    std::vector<VLMpath> paths;
    for (Poly& s : strips)
    {
      VLMpath path{};
      path.stroke = s.data();
      path.nstroke = int(s.size());
      paths.push_back(path);
    }
    VLMscissor scissor = NoScissor();
    params->renderStroke(params->userPtr, &paint, kSourceOver, &scissor, 1.0f, width, paths.data(), int(paths.size()));
  }

  // Every pixel is expected to be `in` inside the rectangle and `out` outside it.
  void ExpectRect(int x0, int y0, int x1, int y1, Rgba in, Rgba out = kClear)
  {
    std::vector<Rgba> px = Pixels();
    int wrong = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
      {
        bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        if (px[y * W + x] != (inside ? in : out)) wrong++;
      }
    EXPECT_EQ(wrong, 0) << Picture(px);
  }

  int MakeImage(int w, int h, int flags, const std::vector<uint8_t>& rgba, int type = VLM_TEX_RGBA)
  {
    return params->renderCreateTexture(params->userPtr, type, w, h, flags, rgba.data());
  }
};

// Culling is on for fills: only the counter-clockwise fan shows, which makes the y flip visible.
TEST_F(GpuRenderer, ConvexFillIsExactAndItsBackFacesCulled)
{
  struct Case
  {
    const char* name;
    Poly poly;
    bool drawn;
  } cases[] = {{"counter-clockwise", Rect(4, 3, 12, 10), true}, {"clockwise", Reversed(Rect(4, 3, 12, 10)), false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Clear();
    Frame([&] { Fill({c.poly}, Solid(1, 0, 0, 1), true); });
    ExpectRect(4, 3, 12, 10, c.drawn ? kRed : kClear);
  }
}

// A shader that fails to build would leave its paint type to the general shader, unseen but
// slower: every type (solid colours included), with and without the scissor edge, has its own.
TEST_F(GpuRenderer, EachPaintTypeDrawsWithAShaderOfItsOwn)
{
  Frame([&] { Fill({Rect(4, 3, 12, 10)}, Solid(1, 0, 0, 1), true); });
  ExpectRect(4, 3, 12, 10, kRed);
  for (int unclipped = 0; unclipped < 2; unclipped++)
    for (int type = 0; type < MVLM_PIPELINE_COUNT; type++)
      EXPECT_EQ(bool(renderer->_paintPipelineStates[unclipped][type]), unclipped || type != MVLM_PIPELINE_TEXELS)
        << "unclipped " << unclipped << ", type " << type << " (texels are drawn only where the scissor clips exactly)";
}

// The stencil counts winding: an inner path running the other way is a hole, one running the
// same way adds to the count and stays filled, and a concave outline needs no help.
TEST_F(GpuRenderer, StencilFillsCountNonZeroWinding)
{
  struct Case
  {
    const char* name;
    std::vector<Poly> polys;
    std::vector<std::pair<int, int>> filled, empty;
  } cases[] = {
    {"hole", {Rect(2, 2, 14, 14), Reversed(Rect(6, 6, 10, 10))}, {{3, 3}, {12, 12}, {5, 8}}, {{7, 7}, {9, 9}, {0, 0}}},
    {"overlap", {Rect(2, 2, 10, 10), Rect(6, 6, 14, 14)}, {{3, 3}, {7, 7}, {12, 12}}, {{12, 3}, {3, 12}}},
    {"concave L",
     {Polygon({{2, 2}, {2, 14}, {14, 14}, {14, 10}, {6, 10}, {6, 2}})},
     {{3, 3}, {3, 13}, {13, 13}, {5, 9}},
     {{8, 8}, {13, 3}, {7, 9}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Clear();
    Frame([&] { Fill(c.polys, Solid(1, 0, 0, 1), false); });
    std::vector<Rgba> px = Pixels();
    for (auto [x, y] : c.filled) EXPECT_EQ(px[y * W + x], kRed) << x << "," << y << Picture(px);
    for (auto [x, y] : c.empty) EXPECT_EQ(px[y * W + x], kClear) << x << "," << y << Picture(px);
  }
}

// Winding counts wrap at 8 bits: 256 layers of one shape count as none.
TEST_F(GpuRenderer, StencilCountWrapsAtEightBits)
{
  for (int layers : {255, 256})
  {
    Clear();
    Frame([&] { Fill(std::vector<Poly>(size_t(layers), Rect(4, 4, 8, 8)), Solid(1, 0, 0, 1), false); });
    EXPECT_EQ(At(5, 5), layers == 256 ? kClear : kRed) << layers;
  }
}

// A 2-wide stroke centred on y = 5.5: rows 4 and 6 are half covered, row 5 fully. Its strip
// reversed is all back faces and vanishes.
TEST_F(GpuRenderer, StrokeStripsHaveAntialiasedEdgesAndBackFacesCulled)
{
  for (bool reversed : {false, true})
  {
    SCOPED_TRACE(reversed ? "reversed" : "as expanded");
    Poly strip = HorizontalStrip(2, 14, 5.5f, 1.5f);
    if (reversed) std::swap(strip[0], strip[1]), std::swap(strip[2], strip[3]);
    Clear();
    Frame([&] { Stroke({strip}, Solid(1, 0, 0, 1), 2.0f); });
    std::vector<Rgba> px = Pixels();
    if (reversed)
    {
      EXPECT_EQ(px[5 * W + 8], kClear) << Picture(px);
      continue;
    }
    EXPECT_EQ(px[5 * W + 8], kRed) << Picture(px);
    for (int row : {4, 6})
    {
      EXPECT_NEAR(px[row * W + 8][0], 128, 3) << row << Picture(px);
      EXPECT_NEAR(px[row * W + 8][3], 128, 3) << row;
    }
    EXPECT_EQ(px[3 * W + 8], kClear);
    EXPECT_EQ(px[7 * W + 8], kClear);
  }
}

// Two strokes of one call crossing: half-transparent, the crossing darkens unless stencil
// strokes cover it once.
TEST_F(GpuRenderer, StencilStrokesCoverOverlapsOnce)
{
  struct Case
  {
    int flags;
    int crossingAlpha;
  } cases[] = {{VLM_FLAG_ANTIALIAS, 191}, {VLM_FLAG_ANTIALIAS | VLM_FLAG_STENCIL_STROKES, 128}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.flags);
    Close();
    Open(c.flags);
    Poly vertical = {{9.5f, 0, 1, 1}, {6.5f, 0, 0, 1}, {9.5f, 16, 1, 1}, {6.5f, 16, 0, 1}};
    Frame([&] { Stroke({HorizontalStrip(0, 16, 8, 1.5f), vertical}, Solid(1, 0, 0, 0.5f), 2.0f); });
    EXPECT_NEAR(At(8, 7)[3], c.crossingAlpha, 2);
    EXPECT_NEAR(At(2, 7)[3], 128, 1) << "away from the crossing";
  }
}

TEST_F(GpuRenderer, NothingIsDrawnOutsideTheScissor)
{
  VLMscissor scissor{};
  scissor.xform[0] = scissor.xform[3] = 1;
  scissor.xform[4] = 6;  // centre (6, 9), half extent (3, 2): pixels 3..8 by 7..10
  scissor.xform[5] = 9;
  scissor.extent[0] = 3;
  scissor.extent[1] = 2;
  Frame([&] { Fill({Rect(0, 0, W, H)}, Solid(1, 0, 0, 1), true, kSourceOver, scissor); });
  ExpectRect(3, 7, 9, 11, kRed);
}

// Quadrants red, green / blue, white: drawn as a pattern, the top-left pixel is red; with the
// flip flag the rows swap. A colour image without the premultiplied flag is premultiplied
// by the shader.
TEST_F(GpuRenderer, ImagePatternsSampleTheRightWayUp)
{
  std::vector<uint8_t> quads = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  struct Case
  {
    int flags;
    Rgba topLeft, bottomRight;
  } cases[] = {{VLM_IMG_NEAREST | VLM_IMG_PREMULTIPLIED, kRed, {255, 255, 255, 255}},
               {VLM_IMG_NEAREST | VLM_IMG_PREMULTIPLIED | VLM_IMG_FLIP_Y, {0, 0, 255, 255}, {0, 255, 0, 255}}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.flags);
    int image = MakeImage(2, 2, c.flags, quads);
    VLMpaint paint = Solid(1, 1, 1, 1);
    paint.image = image;
    paint.extent[0] = paint.extent[1] = W;
    paint.feather = 0;
    Clear();
    Frame([&] { Fill({Rect(0, 0, W, H)}, paint, true); });
    EXPECT_EQ(At(2, 2), c.topLeft);
    EXPECT_EQ(At(13, 13), c.bottomRight);
    params->renderDeleteTexture(params->userPtr, image);
  }
  int straight = MakeImage(1, 1, 0, {255, 0, 0, 128});
  VLMpaint paint = Solid(1, 1, 1, 1);
  paint.image = straight;
  paint.extent[0] = paint.extent[1] = W;
  Clear();
  Frame([&] { Fill({Rect(0, 0, W, H)}, paint, true); });
  EXPECT_EQ(At(8, 8), (Rgba{128, 0, 0, 128}));
}

// Text: independent triangles over a one-channel coverage image, tinted with the paint.
TEST_F(GpuRenderer, AlphaTextureTrianglesTintCoverage)
{
  int image = MakeImage(2, 1, VLM_IMG_NEAREST, {255, 64}, VLM_TEX_ALPHA);
  VLMpaint paint = Solid(0, 1, 0, 1);
  paint.image = image;
  std::vector<VLMvertex> quad = {{0, 0, 0, 0},  {0, 16, 0, 1}, {16, 0, 1, 0},
                                 {16, 0, 1, 0}, {0, 16, 0, 1}, {16, 16, 1, 1}};
  VLMscissor scissor = NoScissor();
  Frame([&] {
    params->renderTriangles(params->userPtr, &paint, kSourceOver, &scissor, quad.data(), int(quad.size()), 1.0f);
  });
  EXPECT_EQ(At(3, 8), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(At(12, 8), (Rgba{0, 64, 0, 64}));
}

// Triangles calls in a row with one paint, scissor and blend draw as one call; any change of
// state keeps them apart. Either way every triangle is drawn.
TEST_F(GpuRenderer, TrianglesOfOneStateInARowDrawAsOneCall)
{
  int image = MakeImage(1, 1, 0, {255}, VLM_TEX_ALPHA);
  auto quad = [](float x0, float x1) {
    return std::vector<VLMvertex>{{x0, 0, 0, 0}, {x0, 16, 0, 1}, {x1, 0, 1, 0},
                                  {x1, 0, 1, 0}, {x0, 16, 0, 1}, {x1, 16, 1, 1}};
  };
  VLMpaint green = Solid(0, 1, 0, 1), blue = Solid(0, 0, 1, 1);
  green.image = blue.image = image;
  VLMscissor all = NoScissor(), left = NoScissor();
  left.xform[0] = left.xform[3] = 1;
  left.xform[4] = left.xform[5] = 4;
  left.extent[0] = left.extent[1] = 4;  // pixels 0..7
  const struct
  {
    const char* what;
    VLMpaint second;
    VLMscissor scissor;
    int calls;
    Rgba right;
  } cases[] = {
    {"one paint", green, all, 1, {0, 255, 0, 255}},
    {"another colour", blue, all, 2, {0, 0, 255, 255}},
    {"another scissor", green, left, 2, {0, 0, 0, 0}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    Clear();
    int calls = -1;
    Frame([&] {
      std::vector<VLMvertex> a = quad(0, 8), b = quad(8, 16);
      VLMscissor scissor = c.scissor;
      params->renderTriangles(params->userPtr, &green, kSourceOver, &all, a.data(), int(a.size()), 1.0f);
      params->renderTriangles(params->userPtr, const_cast<VLMpaint*>(&c.second), kSourceOver, &scissor, b.data(),
                              int(b.size()), 1.0f);
      calls = renderer->buffers()->ncalls;
    });
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(At(3, 8), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(12, 8), c.right);
  }
  params->renderDeleteTexture(params->userPtr, image);
}

// The accessors read and write the renderer's state: objects are held strongly, the current
// frame's buffers by plain pointer, scalars and arrays copied.
TEST_F(GpuRenderer, PropertyAccessorsReadAndWriteTheState)
{
  auto queue = renderer->commandQueue();
  ASSERT_TRUE(queue);
  const long held = queue.use_count();
  renderer->setCommandQueue(queue);
  EXPECT_EQ(renderer->commandQueue(), queue);
  EXPECT_EQ(queue.use_count(), held);
  EXPECT_EQ(renderer->flags(), VLM_FLAG_ANTIALIAS | VLM_FLAG_TRIPLE_BUFFER);
  EXPECT_EQ(renderer->maxBuffers(), 3);
  EXPECT_EQ(renderer->cbuffers().size(), 3u);
  EXPECT_EQ(renderer->fragSize(), 256);
  EXPECT_TRUE(renderer->fragmentFunction() && renderer->vertexFunction() && renderer->defaultStencilState());

  const double colour[4] = {0.1, 0.2, 0.3, 0.4};
  renderer->setClearColor(colour);
  EXPECT_EQ(renderer->clearColor()[2], 0.3);
  const uint32_t size[2] = {7, 9};
  renderer->setViewPortSize(size);
  EXPECT_EQ(renderer->viewPortSize()[1], 9u);
  renderer->setTextureId(41);
  EXPECT_EQ(MakeImage(1, 1, 0, {0, 0, 0, 255}), 42) << "ids go on from the one set";
  MVLMbuffers_vQuavermill_app* frame = renderer->cbuffers()[1].get();
  renderer->setBuffers(frame);
  EXPECT_EQ(renderer->buffers(), frame);
  renderer->setBuffers(nullptr);
}

// Each blend over a destination that is opaque blue in its left half and clear in its right.
TEST_F(GpuRenderer, CompositeOperationsBlendAsTheirFactorsSay)
{
  constexpr int Z = VLM_FACTOR_ZERO, O = VLM_FACTOR_ONE, SA = VLM_FACTOR_SRC_ALPHA,
                ISA = VLM_FACTOR_ONE_MINUS_SRC_ALPHA, DA = VLM_FACTOR_DST_ALPHA, IDA = VLM_FACTOR_ONE_MINUS_DST_ALPHA;
  const Rgba blue{0, 0, 255, 255}, magenta{255, 0, 255, 255};
  struct Case
  {
    const char* name;
    int src, dst;
    Rgba overBlue, overClear;
  } cases[] = {
    {"source over", O, ISA, kRed, kRed},
    {"source in", DA, Z, kRed, kClear},
    {"source out", IDA, Z, kClear, kRed},
    {"atop", DA, ISA, kRed, kClear},
    {"destination over", IDA, O, blue, kRed},
    {"destination in", Z, SA, blue, kClear},
    {"destination out", Z, ISA, kClear, kClear},
    {"destination atop", IDA, SA, blue, kRed},
    {"lighter", O, O, magenta, kRed},
    {"copy", O, Z, kRed, kRed},
    {"xor", IDA, ISA, kClear, kRed},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Clear();
    Frame([&] {
      Fill({Rect(0, 0, 8, H)}, Solid(0, 0, 1, 1), true);
      Fill({Rect(0, 0, W, H)}, Solid(1, 0, 0, 1), true, {c.src, c.dst, c.src, c.dst});
    });
    EXPECT_EQ(At(3, 8), c.overBlue);
    EXPECT_EQ(At(12, 8), c.overClear);
  }
  // Factors that are not blend factors fall back to source over.
  Clear();
  Frame([&] {
    Fill({Rect(0, 0, W, H)}, Solid(0, 0, 1, 1), true);
    Fill({Rect(0, 0, W, H)}, Solid(1, 0, 0, 0.5f), true, {3, 0, 3, 0});
  });
  EXPECT_NEAR(At(8, 8)[0], 128, 1);
  EXPECT_NEAR(At(8, 8)[2], 128, 1);
}

TEST_F(GpuRenderer, PaintAlphaGivesPremultipliedColour)
{
  Frame([&] { Fill({Rect(0, 0, W, H)}, Solid(1, 1, 0, 0.25f), true); });
  Rgba p = At(8, 8);
  EXPECT_NEAR(p[0], 64, 1);
  EXPECT_NEAR(p[1], 64, 1);
  EXPECT_EQ(p[2], 0);
  EXPECT_NEAR(p[3], 64, 1);
}

// A layer is a framebuffer: drawn into on its own, then composited into the main target.
TEST_F(GpuRenderer, LayersAreFramebuffersDrawnIntoAndComposited)
{
  MVLMframebuffer* layerFb = mvlmCreateFramebuffer(ctx, 8, 8, 0);
  ASSERT_TRUE(layerFb);
  int w = 0, h = 0;
  ASSERT_TRUE(params->renderGetTextureSize(params->userPtr, layerFb->image, &w, &h));
  EXPECT_EQ(w, 8);
  mvlmBindFramebuffer(layerFb);
  Clear();
  Frame([&] { Fill({Rect(0, 0, 4, 8)}, Solid(1, 0, 0, 1), true); });
  mvlmBindFramebuffer(fb);
  VLMpaint paint = Solid(1, 1, 1, 1);
  paint.image = layerFb->image;
  paint.extent[0] = paint.extent[1] = 8;
  paint.xform[4] = paint.xform[5] = 4;  // the layer's 8 x 8 pixels at (4, 4)
  Frame([&] { Fill({Rect(4, 4, 12, 12)}, paint, true); });
  ExpectRect(4, 4, 8, 12, kRed);
  std::vector<uint8_t> layerPixels(8 * 8 * 4);
  mvlmReadPixels(ctx, layerFb->image, 0, 0, 8, 8, layerPixels.data());
  EXPECT_EQ(layerPixels[0], 255);
  EXPECT_EQ(layerPixels[4 * 4 + 3], 0) << "right half of the layer clear";
  mvlmDeleteFramebuffer(layerFb);
}

TEST_F(GpuRenderer, TextureSlotsKeepIdsAndReuseSlots)
{
  int a = MakeImage(1, 1, 0, {0, 0, 0, 0});
  int b = MakeImage(1, 1, VLM_IMG_NODELETE, {0, 0, 0, 0});
  int c = MakeImage(1, 1, 0, {0, 0, 0, 0});
  std::shared_ptr<platform::gpu::Texture> kept = mvlmImageHandle(ctx, b);
  EXPECT_EQ(b, a + 1);
  EXPECT_TRUE(params->renderDeleteTexture(params->userPtr, b));
  EXPECT_FALSE(params->renderDeleteTexture(params->userPtr, b)) << "already gone";
  EXPECT_EQ(renderer->findTexture(b), nullptr);
  int d = MakeImage(1, 1, 0, {0, 0, 0, 0});
  EXPECT_EQ(d, c + 1) << "ids are never reused";
  EXPECT_EQ(renderer->findTexture(d), renderer->_textures[size_t(b - 1)].get()) << "the freed slot is";
  EXPECT_FALSE(params->renderGetTextureSize(params->userPtr, 0, nullptr, nullptr));
  EXPECT_FALSE(params->renderUpdateTexture(params->userPtr, 999, 0, 0, 1, 1, nullptr));
  EXPECT_EQ(kept.use_count(), 1) << "a no-delete texture stays referenced until its slot is reused";
}

// A 10 x 10 update at (5, 7) of a 512-wide alpha image reads its rows from data + 7 * 512 + 5.
TEST_F(GpuRenderer, UpdatesTakeTheRectangleOutOfTheWholeImage)
{
  int image = params->renderCreateTexture(params->userPtr, VLM_TEX_ALPHA, 512, 16, 0, nullptr);
  std::vector<uint8_t> data(512 * 16);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i % 251);
  ASSERT_TRUE(params->renderUpdateTexture(params->userPtr, image, 5, 7, 10, 6, data.data()));
  std::vector<uint8_t> back(512 * 16);
  mvlmReadPixels(ctx, image, 5, 7, 10, 6, back.data());
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 10; x++) EXPECT_EQ(back[y * 512 + x], data[(7 + y) * 512 + 5 + x]) << x << "," << y;
}

TEST_F(GpuRenderer, ZeroSizedViewportCancelsAndFreesItsFrame)
{
  params->renderViewport(params->userPtr, 0, H, 1);
  Fill({Rect(0, 0, W, H)}, Solid(1, 0, 0, 1), true);
  params->renderFlush(params->userPtr);
  for (auto& frame : renderer->_cbuffers) EXPECT_FALSE(frame->isBusy);
  Frame([&] { Fill({Rect(0, 0, W, H)}, Solid(1, 0, 0, 1), true); });
  EXPECT_EQ(At(8, 8), kRed);
}

// Completions are held back behind a command buffer whose handler waits: three frames are
// then in flight, and a fourth would have to wait.
TEST_F(GpuRenderer, AtMostThreeFramesAreInFlight)
{
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto plug = mvlmCommandQueue(ctx)->NewCommandBuffer();
  plug->AddCompletedHandler([released](platform::gpu::CommandBuffer&) { released.wait(); });
  plug->Commit();
  for (int i = 0; i < 3; i++) Frame([&] { Fill({Rect(0, 0, W, H)}, Solid(1, 0, 0, 1), true); });
  int busy = 0;
  for (auto& frame : renderer->_cbuffers) busy += frame->isBusy;
  EXPECT_EQ(busy, 3);
  EXPECT_FALSE(renderer->_semaphore->try_acquire()) << "a fourth frame would wait";
  release.set_value();
  Frame([&] { Fill({Rect(0, 0, W, H)}, Solid(0, 1, 0, 1), true); });
  EXPECT_EQ(At(8, 8), (Rgba{0, 255, 0, 255}));
}

// An image deleted while a frame that samples it is in flight keeps its GPU texture until the
// frame completes.
TEST_F(GpuRenderer, ImagesReleasedDuringAFrameAreFreedAtItsEnd)
{
  std::shared_ptr<platform::gpu::Device> device = mvlmDevice(ctx);
  renderer->_scaledCopies = false;  // the frame samples the image itself, not a copy scaled to the target
  Frame([] {});
  int before = device->LiveObjects().textures;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto plug = mvlmCommandQueue(ctx)->NewCommandBuffer();
  plug->AddCompletedHandler([released](platform::gpu::CommandBuffer&) { released.wait(); });
  plug->Commit();
  int image = MakeImage(1, 1, 0, {255, 0, 0, 255});
  VLMpaint paint = Solid(1, 1, 1, 1);
  paint.image = image;
  paint.extent[0] = paint.extent[1] = W;
  Frame([&] { Fill({Rect(0, 0, W, H)}, paint, true); });
  params->renderDeleteTexture(params->userPtr, image);
  EXPECT_EQ(device->LiveObjects().textures, before + 1) << "still drawn from";
  release.set_value();
  EXPECT_EQ(At(8, 8), kRed);  // waits for the frame's GPU work
  // Completions run in order: once a later command buffer completes, the frame's has too.
  auto later = mvlmCommandQueue(ctx)->NewCommandBuffer();
  later->Commit();
  later->WaitUntilCompleted();
  EXPECT_EQ(device->LiveObjects().textures, before);
}

// A thousand frames, each with a layer made and deleted, an image made, drawn and deleted, and
// a lasting image drawn at a size that changes from frame to frame (scaled copies of both): the
// GPU objects do not grow.
TEST_F(GpuRenderer, GpuObjectsDoNotGrowOverAThousandFrames)
{
  std::shared_ptr<platform::gpu::Device> device = mvlmDevice(ctx);
  const int lasting = MakeImage(2, 2, 0, {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 255});
  int frames = 0;
  auto frame = [&] {
    const float size = float(4 + frames++ % 3 * 2);
    MVLMframebuffer* layerFb = mvlmCreateFramebuffer(ctx, 8, 8, 0);
    mvlmBindFramebuffer(layerFb);
    Frame([&] { Fill({Rect(0, 0, 8, 8)}, Solid(1, 0, 0, 1), true); });
    int image = MakeImage(1, 1, 0, {0, 255, 0, 255});
    mvlmBindFramebuffer(fb);
    VLMpaint paint = Solid(1, 1, 1, 1);
    paint.image = layerFb->image;
    paint.extent[0] = paint.extent[1] = 8;
    VLMpaint dot = paint;
    dot.image = image;
    Frame([&] {
      Fill({Rect(0, 0, 8, 8)}, paint, true);
      Fill({Rect(2, 2, 6, 6), Reversed(Rect(3, 3, 5, 5))}, dot, false);
      Stroke({HorizontalStrip(0, 16, 12, 1.5f)}, Solid(0, 0, 1, 1), 2);
      Fill({Rect(0, 0, 8, 8)}, dot, true);
      VLMpaint scaled = dot;
      scaled.image = lasting;
      scaled.xform[5] = 8;
      scaled.extent[0] = scaled.extent[1] = size;
      Fill({Rect(0, 8, size, 8 + size)}, scaled, true);
    });
    params->renderDeleteTexture(params->userPtr, image);
    mvlmDeleteFramebuffer(layerFb);
  };
  // Every frame resource takes its buffers and stencil once: three frames held in flight.
  std::promise<void> release;
  auto plug = mvlmCommandQueue(ctx)->NewCommandBuffer();
  plug->AddCompletedHandler([done = release.get_future().share()](platform::gpu::CommandBuffer&) { done.wait(); });
  plug->Commit();
  for (int i = 0; i < 3; i++) Frame([&] { Fill({Rect(0, 0, 8, 8)}, Solid(1, 0, 0, 1), true); });
  release.set_value();
  for (int i = 0; i < 10; i++) frame();
  At(0, 0);  // waits for the last frame
  platform::gpu::ObjectCounts first = device->LiveObjects();
  for (int i = 0; i < 1000; i++) frame();
  At(0, 0);
  platform::gpu::ObjectCounts last = device->LiveObjects();
  EXPECT_LE(last.textures, first.textures);
  EXPECT_LE(last.buffers, first.buffers);
  EXPECT_LE(last.framebuffers, first.framebuffers);
  EXPECT_LE(last.renderbuffers, first.renderbuffers);
  EXPECT_LE(last.samplers, first.samplers);
  EXPECT_LE(renderer->_textures.size(), 8u) << "slots are reused";
  EXPECT_EQ(renderer->findTexture(lasting)->scaled.size(), 2u) << "two of its three sizes kept";
}

// Deleting the bound framebuffer unbinds it: the next flush draws to the layer instead of
// reading the freed record. A cancel without a frame taken gives nothing back, so no more
// than three frames can ever be in flight.
TEST_F(GpuRenderer, DeletingTheBoundFramebufferOrCancellingTwiceLeavesNothingDangling)
{
  MVLMframebuffer* layerFb = mvlmCreateFramebuffer(ctx, 8, 8, 0);
  mvlmBindFramebuffer(layerFb);
  mvlmDeleteFramebuffer(layerFb);
  layer->SetDrawableSize(W, H);
  Frame([&] { Fill({Rect(0, 0, W, H)}, Solid(1, 0, 0, 1), true); });
  ASSERT_TRUE(layer->FrontTexture()) << "drawn to the layer";
  uint8_t p[4] = {};
  ASSERT_TRUE(layer->FrontTexture()->GetBytes(p, 4, {8, 8, 1, 1}, 0));
  EXPECT_EQ(p[2], 255) << "red, in the drawable's blue-green-red-alpha order";
  params->renderViewport(params->userPtr, W, H, 1);
  params->renderCancel(params->userPtr);
  params->renderCancel(params->userPtr);
  params->renderFlush(params->userPtr);
  // The frames in flight give theirs back as they complete: wait for three, then no fourth.
  int free = 0;
  while (free < 3 && renderer->_semaphore->try_acquire_for(std::chrono::seconds(30))) free++;
  EXPECT_EQ(free, 3);
  EXPECT_FALSE(renderer->_semaphore->try_acquire());
  renderer->_semaphore->release(free);
  mvlmBindFramebuffer(fb);
}

// A renderer whose device loses its context drops its frames without waiting for them: each
// frame's command buffer fails at once and gives its frame back, so more frames than may be
// in flight go through, and images are still answered. A renderer made again afterwards
// draws on a fresh device.
TEST_F(GpuRenderer, ALostDeviceDropsFramesWithoutWaitingAndANewRendererDraws)
{
  Frame([&] { Fill({Rect(0, 0, W, H)}, Solid(1, 0, 0, 1), true); });
  ASSERT_EQ(At(8, 8), kRed);
  // Held, so that the new device cannot take the lost one's address.
  const std::shared_ptr<platform::gpu::Device> lost = layer->GetDevice();
  platform::gpu::testing::ResetDevice(*layer->GetDevice());
  for (int i = 0; i < 5; i++) Frame([&] { Fill({Rect(0, 0, W, H)}, Solid(0, 1, 0, 1), true); });
  EXPECT_TRUE(lost->IsLost());
  for (auto& frame : renderer->_cbuffers) EXPECT_FALSE(frame->isBusy);
  const unsigned char pixels[2 * 2 * 4] = {};
  const int image = vlmCreateImageRGBA(ctx, 2, 2, 0, pixels);
  EXPECT_GT(image, 0);
  vlmDeleteImage(ctx, image);

  Close();
  Open(VLM_FLAG_ANTIALIAS | VLM_FLAG_TRIPLE_BUFFER);
  EXPECT_NE(layer->GetDevice(), lost);
  EXPECT_FALSE(layer->GetDevice()->IsLost());
  Frame([&] { Fill({Rect(0, 0, W, H)}, Solid(1, 0, 0, 1), true); });
  EXPECT_EQ(At(8, 8), kRed);
}
