// The GPU layer on the surfaceless EGL device: textures keep row 0 at the top through upload,
// drawing and read-back; winding and culling as seen on screen; stencil, blending, viewports
// and copies; completion on the worker thread; objects freed once the GPU is done with them;
// a device that loses its context.
#include "platform/gpu/Gpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "KIT/KIT_ThreadRole.h"

using namespace platform::gpu;

namespace {

const char* kShaders = R"(//@ common
precision highp float;
//@ vertex vertexMain
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 tcoord;
layout(std140) uniform VertexBuffer1 { vec2 viewSize; };
out vec2 ftcoord;
void main() {
  ftcoord = tcoord;
  gl_Position = vec4(2.0 * pos.x / viewSize.x - 1.0, 1.0 - 2.0 * pos.y / viewSize.y, 0.0, 1.0);
}
//@ fragment solid
layout(std140) uniform FragmentBuffer0 { vec4 color; };
out vec4 outColor;
void main() { outColor = color; }
//@ fragment textured
uniform sampler2D FragmentTexture0;
in vec2 ftcoord;
out vec4 outColor;
void main() { outColor = texture(FragmentTexture0, ftcoord); }
)";

struct Vertex
{
  float x, y, u, v;
};

using Pixel = std::array<uint8_t, 4>;

class Gpu : public ::testing::Test
{
protected:
  void SetUp() override
  {
    device = Device::CreateSystemDefault();
    ASSERT_TRUE(device) << "no EGL surfaceless device";
    queue = device->NewCommandQueue();
    std::string error;
    library = device->NewLibrary(kShaders, &error);
    ASSERT_TRUE(library) << error;
  }

  std::shared_ptr<Texture> Target(int w, int h, PixelFormat format = PixelFormat::RGBA8Unorm)
  {
    TextureDescriptor d;
    d.pixelFormat = format;
    d.width = w;
    d.height = h;
    d.usage = TextureUsageRenderTarget | TextureUsageShaderRead;
    return device->NewTexture(d);
  }

  std::shared_ptr<Texture> Stencil(int w, int h)
  {
    TextureDescriptor d;
    d.pixelFormat = PixelFormat::Stencil8;
    d.width = w;
    d.height = h;
    d.usage = TextureUsageRenderTarget;
    d.storageMode = StorageMode::Private;
    return device->NewTexture(d);
  }

  std::shared_ptr<RenderPipelineState> Pipeline(const char* fragment, PixelFormat format = PixelFormat::RGBA8Unorm,
                                                bool blend = false, unsigned writeMask = ColorWriteMaskAll)
  {
    RenderPipelineDescriptor d;
    d.vertexFunction = library->NewFunction("vertexMain");
    d.fragmentFunction = fragment ? library->NewFunction(fragment) : nullptr;
    d.vertexDescriptor.attributes[0] = {VertexFormat::Float2, 0, 0};
    d.vertexDescriptor.attributes[1] = {VertexFormat::Float2, 8, 0};
    d.vertexDescriptor.layouts[0].stride = sizeof(Vertex);
    d.colorPixelFormat = format;
    d.stencilPixelFormat = PixelFormat::Stencil8;
    d.blendingEnabled = blend;
    d.sourceRGBBlendFactor = d.sourceAlphaBlendFactor = BlendFactor::One;
    d.destinationRGBBlendFactor = d.destinationAlphaBlendFactor = BlendFactor::OneMinusSourceAlpha;
    d.writeMask = writeMask;
    std::string error;
    auto p = device->NewRenderPipelineState(d, &error);
    EXPECT_TRUE(p) << error;
    return p;
  }

  // An encoder into target, cleared to transparent, with vertices and the view size bound.
  std::shared_ptr<RenderCommandEncoder> Begin(const std::shared_ptr<CommandBuffer>& cb,
                                              const std::shared_ptr<Texture>& target, const std::vector<Vertex>& verts,
                                              const std::shared_ptr<Texture>& stencil = nullptr)
  {
    RenderPassDescriptor pass;
    pass.colorTexture = target;
    pass.colorLoadAction = LoadAction::Clear;
    pass.stencilTexture = stencil;
    auto enc = cb->NewRenderCommandEncoder(pass);
    EXPECT_TRUE(enc);
    if (!enc) return nullptr;
    auto vb = device->NewBuffer(verts.data(), verts.size() * sizeof(Vertex));
    float size[2] = {float(target->Width()), float(target->Height())};
    enc->SetVertexBuffer(vb, 0, 0);
    enc->SetVertexBuffer(device->NewBuffer(size, sizeof size), 0, 1);
    return enc;
  }

  void SetColor(RenderCommandEncoder& enc, float r, float g, float b, float a)
  {
    float c[4] = {r, g, b, a};
    enc.SetFragmentBuffer(device->NewBuffer(c, sizeof c), 0, 0);
  }

  static Pixel At(const std::shared_ptr<Texture>& t, int x, int y)
  {
    Pixel p{};
    EXPECT_TRUE(t->GetBytes(p.data(), 4, {x, y, 1, 1}, 0));
    return p;
  }

  static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1)
  {
    return {{x0, y0, 0, 0}, {x0, y1, 0, 1}, {x1, y0, 1, 0}, {x1, y1, 1, 1}};
  }

  // A red quad over a 4 by 4 target, drawn by the fixture's device: the pixel at 2,2 once done.
  Pixel DrawnRedQuad()
  {
    auto drawn = Target(4, 4);
    auto cb = queue->NewCommandBuffer();
    auto enc = Begin(cb, drawn, Quad(0, 0, 4, 4));
    enc->SetRenderPipelineState(Pipeline("solid"));
    SetColor(*enc, 1, 0, 0, 1);
    enc->DrawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
    enc->EndEncoding();
    cb->Commit();
    cb->WaitUntilCompleted();
    return At(drawn, 2, 2);
  }

  std::shared_ptr<Device> device;
  std::shared_ptr<CommandQueue> queue;
  std::shared_ptr<Library> library;
};

const Pixel kClear{0, 0, 0, 0};
const Pixel kRed{255, 0, 0, 255};

}  // namespace

TEST_F(Gpu, RegionsRoundTripWithRowZeroAtTheTop)
{
  struct Case
  {
    PixelFormat format;
    int bpp;
    size_t padding;  // extra bytes at the end of each source row
  } cases[] = {{PixelFormat::RGBA8Unorm, 4, 0}, {PixelFormat::BGRA8Unorm, 4, 8}, {PixelFormat::R8Unorm, 1, 3}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(int(c.format));
    TextureDescriptor d;
    d.pixelFormat = c.format;
    d.width = 5;
    d.height = 4;
    auto t = device->NewTexture(d);
    ASSERT_TRUE(t);
    size_t stride = 5 * c.bpp + c.padding;
    std::vector<uint8_t> src(stride * 4);
    for (size_t i = 0; i < src.size(); i++) src[i] = uint8_t(i * 7 + 1);
    ASSERT_TRUE(t->ReplaceRegion({0, 0, 5, 4}, 0, src.data(), stride));
    // A 2 x 2 block at (2, 1) comes back as the same bytes of the source.
    std::vector<uint8_t> out(2 * c.bpp * 2);
    ASSERT_TRUE(t->GetBytes(out.data(), 2 * c.bpp, {2, 1, 2, 2}, 0));
    for (int y = 0; y < 2; y++)
      for (int i = 0; i < 2 * c.bpp; i++)
        EXPECT_EQ(out[y * 2 * c.bpp + i], src[(1 + y) * stride + 2 * c.bpp + i]) << y << "," << i;
    EXPECT_FALSE(t->ReplaceRegion({4, 0, 2, 1}, 0, src.data(), stride)) << "past the right edge";
    EXPECT_FALSE(t->GetBytes(out.data(), 2 * c.bpp, {0, 3, 1, 2}, 0)) << "past the bottom";
    EXPECT_FALSE(t->GetBytes(out.data(), 2 * c.bpp, {0, 0, 1, 1}, 1)) << "no such level";
  }
}

// A region of many rows in red-first order, or with rows that do not end on a whole pixel,
// is repacked a part at a time: every row lands where it belongs, across the parts' seams.
TEST_F(Gpu, LargeRegionsArriveWholeInEveryOrder)
{
  const int w = 1000, h = 190;
  struct Case
  {
    PixelFormat format;
    int bpp;
    size_t padding;
  } cases[] = {{PixelFormat::RGBA8Unorm, 4, 12}, {PixelFormat::BGRA8Unorm, 4, 2}, {PixelFormat::R8Unorm, 1, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(int(c.format));
    TextureDescriptor d;
    d.pixelFormat = c.format;
    d.width = w + 3;
    d.height = h + 5;
    auto t = device->NewTexture(d);
    ASSERT_TRUE(t);
    const size_t stride = size_t(w) * c.bpp + c.padding;
    std::vector<uint8_t> src(stride * h);
    for (size_t i = 0; i < src.size(); i++) src[i] = uint8_t((i * 2654435761u) >> 13);
    ASSERT_TRUE(t->ReplaceRegion({3, 5, w, h}, 0, src.data(), stride));
    std::vector<uint8_t> out(size_t(w) * c.bpp * h);
    ASSERT_TRUE(t->GetBytes(out.data(), size_t(w) * c.bpp, {3, 5, w, h}, 0));
    int wrongRows = 0;
    for (int y = 0; y < h; y++)
      wrongRows += memcmp(&out[size_t(y) * w * c.bpp], &src[y * stride], size_t(w) * c.bpp) != 0;
    EXPECT_EQ(wrongRows, 0);
  }
}

TEST_F(Gpu, RefusesTexturesItCannotMake)
{
  TextureDescriptor d;
  d.width = 0;
  d.height = 4;
  EXPECT_FALSE(device->NewTexture(d));
  d.width = device->MaxTextureSize() + 1;
  EXPECT_FALSE(device->NewTexture(d));
  d.width = 4;
  d.pixelFormat = PixelFormat::Invalid;
  EXPECT_FALSE(device->NewTexture(d));
}

// The top-left triangle of an 8 x 8 target, given in both orders, under each culling setup.
TEST_F(Gpu, FrontFacesAreCounterClockwiseAsSeenOnScreen)
{
  // Down the left edge, then back up to the top right: counter-clockwise on screen.
  std::vector<Vertex> ccw = {{0, 0, 0, 0}, {0, 8, 0, 0}, {8, 0, 0, 0}};
  std::vector<Vertex> cw = {ccw[0], ccw[2], ccw[1]};
  struct Case
  {
    const std::vector<Vertex>* verts;
    CullMode cull;
    bool drawn;
  } cases[] = {{&ccw, CullMode::Back, true},
               {&cw, CullMode::Back, false},
               {&ccw, CullMode::Front, false},
               {&cw, CullMode::Front, true},
               {&cw, CullMode::None, true}};
  auto pipeline = Pipeline("solid");
  for (const Case& c : cases)
  {
    SCOPED_TRACE(int(&c - cases));
    auto target = Target(8, 8);
    auto cb = queue->NewCommandBuffer();
    auto enc = Begin(cb, target, *c.verts);
    enc->SetRenderPipelineState(pipeline);
    enc->SetCullMode(c.cull);
    enc->SetFrontFacingWinding(Winding::CounterClockwise);
    SetColor(*enc, 1, 0, 0, 1);
    enc->DrawPrimitives(PrimitiveType::Triangle, 0, 3);
    enc->EndEncoding();
    cb->Commit();
    EXPECT_EQ(At(target, 1, 1), c.drawn ? kRed : kClear) << "top left, inside";
    EXPECT_EQ(At(target, 6, 6), kClear) << "bottom right, outside";
  }
}

TEST_F(Gpu, ViewportOriginIsTheTopLeftOfTheTarget)
{
  auto target = Target(8, 8, PixelFormat::BGRA8Unorm);
  auto cb = queue->NewCommandBuffer();
  auto enc = Begin(cb, target, Quad(0, 0, 8, 8));
  enc->SetRenderPipelineState(Pipeline("solid", PixelFormat::BGRA8Unorm));
  enc->SetViewport({2, 1, 4, 4, 0, 1});
  SetColor(*enc, 1, 0, 0, 1);
  enc->DrawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  enc->EndEncoding();
  cb->Commit();
  std::vector<uint8_t> px(8 * 8 * 4);
  ASSERT_TRUE(target->GetBytes(px.data(), 32, {0, 0, 8, 8}, 0));
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
      const uint8_t* p = &px[(y * 8 + x) * 4];
      // Blue, green, red, alpha in memory.
      EXPECT_EQ(Pixel({p[0], p[1], p[2], p[3]}), inside ? Pixel({0, 0, 255, 255}) : kClear) << x << "," << y;
    }
}

// A scissor rectangle keeps colour and stencil writes inside it, rows from the top, and is
// clamped to the target; a later rectangle replaces it.
TEST_F(Gpu, ScissorRectKeepsDrawingInside)
{
  auto target = Target(8, 8, PixelFormat::BGRA8Unorm);
  auto stencil = Stencil(8, 8);
  auto cb = queue->NewCommandBuffer();
  auto enc = Begin(cb, target, Quad(0, 0, 8, 8), stencil);
  DepthStencilDescriptor count;
  count.hasFrontFaceStencil = count.hasBackFaceStencil = true;
  count.frontFaceStencil.pass = count.backFaceStencil.pass = StencilOperation::IncrementClamp;
  DepthStencilDescriptor equalOne = count;
  equalOne.frontFaceStencil = equalOne.backFaceStencil = {
    CompareFunction::Equal, StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Keep, 0xff, 0xff};
  // Stencil counted in (1, 5) .. (7, 8) only, the rectangle running past the bottom edge.
  enc->SetRenderPipelineState(Pipeline(nullptr, PixelFormat::BGRA8Unorm, false, ColorWriteMaskNone));
  enc->SetDepthStencilState(device->NewDepthStencilState(count));
  enc->SetScissorRect({1, 5, 6, 20});
  enc->DrawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  // Red where the count is 1, inside a second rectangle (4, 0) .. (8, 8).
  enc->SetRenderPipelineState(Pipeline("solid", PixelFormat::BGRA8Unorm));
  enc->SetDepthStencilState(device->NewDepthStencilState(equalOne));
  enc->SetStencilReferenceValue(1);
  enc->SetScissorRect({4, -3, 10, 30});
  SetColor(*enc, 1, 0, 0, 1);
  enc->DrawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  enc->EndEncoding();
  cb->Commit();
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
    {
      const bool red = x >= 4 && x < 7 && y >= 5;
      EXPECT_EQ(At(target, x, y), red ? Pixel({0, 0, 255, 255}) : kClear) << x << "," << y;
    }
}

// A stencil-only pass counts coverage; a second pass paints where the count matches.
TEST_F(Gpu, StencilPassesCountAndTest)
{
  auto target = Target(8, 4);
  auto stencil = Stencil(8, 4);
  ASSERT_TRUE(stencil);
  std::vector<Vertex> verts = Quad(0, 0, 6, 4);
  std::vector<Vertex> more = Quad(2, 0, 8, 4);
  std::vector<Vertex> full = Quad(0, 0, 8, 4);
  verts.insert(verts.end(), more.begin(), more.end());
  verts.insert(verts.end(), full.begin(), full.end());
  DepthStencilDescriptor count;
  count.hasFrontFaceStencil = count.hasBackFaceStencil = true;
  count.frontFaceStencil.pass = count.backFaceStencil.pass = StencilOperation::IncrementWrap;
  DepthStencilDescriptor twice;
  twice.hasFrontFaceStencil = true;
  twice.frontFaceStencil.compare = CompareFunction::Equal;
  auto cb = queue->NewCommandBuffer();
  auto enc = Begin(cb, target, verts, stencil);
  enc->SetFrontFacingWinding(Winding::CounterClockwise);  // the quads' triangles face front
  enc->SetRenderPipelineState(Pipeline(nullptr, PixelFormat::RGBA8Unorm, false, ColorWriteMaskNone));
  enc->SetDepthStencilState(device->NewDepthStencilState(count));
  SetColor(*enc, 0, 1, 0, 1);
  enc->DrawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  enc->DrawPrimitives(PrimitiveType::TriangleStrip, 4, 4);
  enc->SetRenderPipelineState(Pipeline("solid"));
  enc->SetDepthStencilState(device->NewDepthStencilState(twice));
  enc->SetStencilReferenceValue(2);
  SetColor(*enc, 1, 0, 0, 1);
  enc->DrawPrimitives(PrimitiveType::TriangleStrip, 8, 4);
  enc->EndEncoding();
  cb->Commit();
  for (int x = 0; x < 8; x++) EXPECT_EQ(At(target, x, 2), x >= 2 && x < 6 ? kRed : kClear) << x;
}

TEST_F(Gpu, BlendsPremultipliedSourceOver)
{
  auto target = Target(2, 2);
  auto cb = queue->NewCommandBuffer();
  RenderPassDescriptor pass;
  pass.colorTexture = target;
  pass.colorLoadAction = LoadAction::Clear;
  pass.clearColor = {0, 0, 1, 1};
  auto enc = cb->NewRenderCommandEncoder(pass);
  auto quad = Quad(0, 0, 2, 2);
  enc->SetVertexBuffer(device->NewBuffer(quad.data(), quad.size() * sizeof(Vertex)), 0, 0);
  float size[2] = {2, 2};
  enc->SetVertexBuffer(device->NewBuffer(size, sizeof size), 0, 1);
  enc->SetRenderPipelineState(Pipeline("solid", PixelFormat::RGBA8Unorm, true));
  SetColor(*enc, 0.5f, 0, 0, 0.5f);  // red at half alpha, premultiplied
  enc->DrawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  enc->EndEncoding();
  cb->Commit();
  Pixel p = At(target, 1, 1);
  EXPECT_NEAR(p[0], 128, 1);
  EXPECT_EQ(p[1], 0);
  EXPECT_NEAR(p[2], 128, 1);
  EXPECT_EQ(p[3], 255);
}

// An image drawn with its texture coordinates lands the right way up, and a copy moves a block.
// Red over blue, sampled, copied in a pass and blitted, between every pair of the colour
// formats: rows stay upright and channels keep their places, whichever byte order each
// texture declares.
TEST_F(Gpu, SamplesAndCopiesTexturesUpright)
{
  struct Case
  {
    PixelFormat image, target;
  } cases[] = {{PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm},
               {PixelFormat::RGBA8Unorm, PixelFormat::BGRA8Unorm},
               {PixelFormat::BGRA8Unorm, PixelFormat::RGBA8Unorm},
               {PixelFormat::BGRA8Unorm, PixelFormat::BGRA8Unorm}};
  // A colour's bytes in a format's order.
  auto bytes = [](PixelFormat f, Pixel rgba) {
    return f == PixelFormat::BGRA8Unorm ? Pixel{rgba[2], rgba[1], rgba[0], rgba[3]} : rgba;
  };
  const Pixel blue{0, 0, 255, 255};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(int(c.image)) + " into " + std::to_string(int(c.target)));
    TextureDescriptor d;
    d.pixelFormat = c.image;
    d.width = 2;
    d.height = 2;
    auto image = device->NewTexture(d);
    std::vector<uint8_t> rows;
    for (const Pixel& p : {kRed, kRed, blue, blue})
      for (uint8_t b : bytes(c.image, p)) rows.push_back(b);
    ASSERT_TRUE(image->ReplaceRegion({0, 0, 2, 2}, 0, rows.data(), 8));
    auto target = Target(4, 4, c.target);
    auto passCopy = Target(4, 4, c.target);
    auto cb = queue->NewCommandBuffer();
    auto enc = Begin(cb, target, Quad(0, 0, 4, 4));
    enc->SetRenderPipelineState(Pipeline("textured", c.target));
    enc->SetFragmentTexture(image, 0);
    enc->SetFragmentSamplerState(device->NewSamplerState({}), 0);
    enc->DrawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
    enc->EndEncoding();
    auto copyEnc = Begin(cb, passCopy, {});
    copyEnc->CopyTexture(image, {0, 0, 2, 2}, 1, 1);
    copyEnc->EndEncoding();
    auto copy = Target(4, 4, c.target);
    auto blit = cb->NewBlitCommandEncoder();
    ASSERT_TRUE(blit);
    blit->CopyFromTexture(target, {0, 1, 2, 2}, copy, 2, 2);
    blit->EndEncoding();
    cb->Commit();
    cb->WaitUntilCompleted();
    EXPECT_EQ(At(target, 0, 0), bytes(c.target, kRed));
    EXPECT_EQ(At(target, 3, 3), bytes(c.target, blue));
    EXPECT_EQ(At(passCopy, 1, 1), bytes(c.target, kRed)) << "row 0 of the image";
    EXPECT_EQ(At(passCopy, 2, 2), bytes(c.target, blue)) << "row 1 of the image";
    EXPECT_EQ(At(copy, 2, 2), bytes(c.target, kRed)) << "row 1 of the source";
    EXPECT_EQ(At(copy, 3, 3), bytes(c.target, blue)) << "row 2 of the source";
  }
}

TEST_F(Gpu, CompletionHandlersRunInOrderOnTheWorkerThread)
{
  auto target = Target(4, 4);
  auto cb = queue->NewCommandBuffer();
  std::vector<int> order;
  std::atomic<bool> offMain{false}, namedWorker{false};
  std::thread::id main = std::this_thread::get_id();
  cb->Enqueue();
  cb->AddCompletedHandler([&](CommandBuffer& b) {
    offMain = std::this_thread::get_id() != main;
    namedWorker = kit::IsThreadRole(kit::ThreadRole::kWorker) && !kit::IsThreadRole(kit::ThreadRole::kMain);
    order.push_back(1);
    EXPECT_EQ(&b, cb.get());
  });
  cb->AddCompletedHandler([&](CommandBuffer&) { order.push_back(2); });
  auto enc = Begin(cb, target, Quad(0, 0, 4, 4));
  EXPECT_FALSE(cb->NewBlitCommandEncoder()) << "one encoder at a time";
  enc->EndEncoding();
  cb->Commit();
  cb->AddCompletedHandler([&](CommandBuffer&) { order.push_back(3); });  // too late: ignored
  cb->WaitUntilCompleted();
  EXPECT_EQ(cb->Status(), CommandBufferStatus::Completed);
  EXPECT_TRUE(offMain);
  EXPECT_TRUE(namedWorker) << "the worker names its thread";
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  RenderPassDescriptor again;
  again.colorTexture = target;
  EXPECT_FALSE(cb->NewRenderCommandEncoder(again)) << "committed";
}

// A texture and buffer dropped by their owner while a frame uses them live until it completes;
// then their GL names are freed, and nothing is left over.
TEST_F(Gpu, ObjectsReleasedDuringAFrameAreFreedWhenItCompletes)
{
  auto pipeline = Pipeline("textured");
  auto sampler = device->NewSamplerState({});
  ObjectCounts before = device->LiveObjects();
  auto target = Target(4, 4);
  auto cb = queue->NewCommandBuffer();
  std::atomic<int> texturesAtCompletion{-1};
  {
    auto image = Target(2, 2);
    auto enc = Begin(cb, target, Quad(0, 0, 4, 4));
    enc->SetRenderPipelineState(pipeline);
    enc->SetFragmentTexture(image, 0);
    enc->SetFragmentSamplerState(sampler, 0);
    enc->DrawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
    enc->EndEncoding();
  }
  target.reset();
  cb->AddCompletedHandler([&](CommandBuffer&) { texturesAtCompletion = device->LiveObjects().textures; });
  cb->Commit();
  cb->WaitUntilCompleted();
  EXPECT_EQ(texturesAtCompletion, before.textures + 2) << "both textures alive while the frame ran";
  cb.reset();
  ObjectCounts after = device->LiveObjects();
  EXPECT_EQ(after.textures, before.textures);
  EXPECT_EQ(after.buffers, before.buffers);
  EXPECT_EQ(after.framebuffers, before.framebuffers);
  EXPECT_EQ(after.renderbuffers, before.renderbuffers);
}

TEST_F(Gpu, LibraryReportsWhatItCannotCompile)
{
  std::string error;
  EXPECT_FALSE(device->NewLibrary("//@ fragment broken\nvoid main() { nonsense; }\n", &error));
  EXPECT_NE(error.find("broken"), std::string::npos) << error;
  EXPECT_FALSE(device->NewLibrary("no sections at all", &error));
  EXPECT_FALSE(device->NewLibrary("//@ geometry g\n", &error));
  EXPECT_FALSE(library->NewFunction("noSuchFunction"));
  EXPECT_EQ(library->FunctionNames(), (std::vector<std::string>{"vertexMain", "solid", "textured"}));
}

TEST_F(Gpu, LayerHandsOutAtMostThreeDrawablesAndReportsPresents)
{
  auto layer = Layer::Create();
  EXPECT_FALSE(layer->NextDrawable()) << "no device";
  layer->SetDevice(device);
  EXPECT_FALSE(layer->NextDrawable()) << "no size";
  layer->SetDrawableSize(4, 2);
  std::shared_ptr<Texture> presented;
  layer->SetPresentHandler([&](const std::shared_ptr<Texture>& t) { presented = t; });
  std::vector<std::shared_ptr<Drawable>> held;
  for (int i = 0; i < 3; i++)
  {
    held.push_back(layer->NextDrawable());
    ASSERT_TRUE(held.back());
    EXPECT_EQ(held.back()->GetTexture()->Width(), 4);
    EXPECT_EQ(held.back()->GetTexture()->GetPixelFormat(), PixelFormat::BGRA8Unorm);
  }
  EXPECT_FALSE(layer->NextDrawable()) << "all three held, nothing in flight";
  auto cb = queue->NewCommandBuffer();
  auto enc = Begin(cb, held[1]->GetTexture(), Quad(0, 0, 4, 2));
  enc->EndEncoding();
  cb->PresentDrawable(held[1]);
  cb->Commit();
  EXPECT_EQ(presented, held[1]->GetTexture());
  EXPECT_EQ(layer->FrontTexture(), presented);
  cb->WaitUntilCompleted();
  cb.reset();
  held.clear();
  EXPECT_TRUE(layer->NextDrawable()) << "free again";
}

// A device whose context is reset (as the driver reports it) fails everything asked of it
// from then on without hanging anyone: command buffers complete at once with an error and
// their handlers run, so that frames waiting for them go on. The shared device is made anew,
// and once its holders let go the lost one is gone.
TEST_F(Gpu, ALostDeviceFailsItsWorkAndTheSharedOneIsMadeAgain)
{
  const int devicesBefore = platform::gpu::testing::LiveDevices();
  auto target = Target(4, 4);
  auto layer = Layer::Create();
  layer->SetDevice(device);
  layer->SetDrawableSize(4, 4);
  ASSERT_TRUE(layer->NextDrawable());
  auto inFlight = queue->NewCommandBuffer();
  Begin(inFlight, target, Quad(0, 0, 4, 4))->EndEncoding();

  platform::gpu::testing::ResetDevice(*device);
  EXPECT_FALSE(device->IsLost()) << "seen at the next commit or read-back";
  int handled = 0;
  inFlight->AddCompletedHandler([&](CommandBuffer&) { handled++; });
  inFlight->Commit();
  EXPECT_EQ(inFlight->Status(), CommandBufferStatus::Error);
  inFlight->WaitUntilCompleted();
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(device->IsLost());

  Pixel p{};
  EXPECT_FALSE(target->GetBytes(p.data(), 4, {0, 0, 1, 1}, 0));
  EXPECT_FALSE(target->ReplaceRegion({0, 0, 1, 1}, 0, p.data(), 4));
  EXPECT_FALSE(Target(4, 4));
  EXPECT_FALSE(device->NewSamplerState({}));
  EXPECT_FALSE(device->NewLibrary(kShaders));
  auto after = queue->NewCommandBuffer();
  RenderPassDescriptor pass;
  pass.colorTexture = target;
  EXPECT_FALSE(after->NewRenderCommandEncoder(pass));
  EXPECT_FALSE(after->NewBlitCommandEncoder());
  after->Commit();
  after->WaitUntilCompleted();
  EXPECT_EQ(after->Status(), CommandBufferStatus::Error);
  EXPECT_FALSE(layer->NextDrawable());

  std::shared_ptr<Device> fresh = Device::CreateSystemDefault();
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->IsLost());
  device = fresh;
  queue = device->NewCommandQueue();
  library = device->NewLibrary(kShaders);
  EXPECT_EQ(DrawnRedQuad(), kRed) << "the new device draws";

  // What held the lost device: the layer, the target, the pass and the command buffers.
  layer.reset();
  target.reset();
  pass = {};
  inFlight.reset();
  after.reset();
  EXPECT_EQ(platform::gpu::testing::LiveDevices(), devicesBefore);
}

TEST_F(Gpu, ADeviceMadeWhileItsDriverStartsAheadDraws)
{
  // Nothing holds the display: the driver starts anew, ahead of the device asked for at once.
  library.reset();
  queue.reset();
  device.reset();
  std::thread other([] { Device::PrepareDriver(); });
  Device::PrepareDriver();
  device = Device::CreateSystemDefault();
  other.join();
  Device::PrepareDriver();  // once only: nothing more starts
  ASSERT_TRUE(device);
  queue = device->NewCommandQueue();
  library = device->NewLibrary(kShaders);
  ASSERT_TRUE(library);
  EXPECT_EQ(DrawnRedQuad(), kRed);
}

TEST_F(Gpu, TheDeviceWorksInItsOwnContextWhateverWasCurrentBefore)
{
  std::unique_ptr<GLContext> other = GLContext::Create();
  ASSERT_TRUE(other);
  // Made current by its caller, then by the device's work, then by nobody: each time the
  // device draws in its own context and the other one knows it is no longer current.
  ASSERT_TRUE(other->MakeCurrent());
  EXPECT_TRUE(other->IsCurrent());
  EXPECT_EQ(DrawnRedQuad(), kRed);
  EXPECT_FALSE(other->IsCurrent());
  ASSERT_TRUE(other->MakeCurrent());
  GLContext::ClearCurrent();
  EXPECT_FALSE(other->IsCurrent());
  EXPECT_EQ(DrawnRedQuad(), kRed);
  ASSERT_TRUE(other->MakeCurrent());
  other.reset();  // current when it goes: nothing is left current, and the device goes on
  EXPECT_EQ(DrawnRedQuad(), kRed);
}
