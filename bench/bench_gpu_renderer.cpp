// The GPU renderer alone, fed hand-built vertex data of an editor-sized frame (884 x 670 points:
// 200 filled rectangles with anti-aliased fringes, 100 strokes and 300 text runs of 8 glyphs) on
// the headless device. Argument: the device pixel ratio (1 or 2). Counters:
//   cpu_ms        main-thread CPU time of recording and flushing one frame
//   frame_ms      wall time of a frame, GPU throttling included (three frames in flight)
//   vs_copy       cpu_ms as a multiple of copying the frame's vertices once (a reference run
//                 in the same process: the floor of any submission)
//   calls, verts  draw calls and vertices of a frame
// and for one dirty control redrawn (its 100 x 100 points scissored, only the draws touching
// it) and read back:
//   dirty_ms      wall time of that redraw and its read-back
//   vs_full_read  dirty_ms as a fraction of reading back the whole frame once
// and for an editor background's image made into a texture:
//   upload_ms     wall time of making it
//   vs_copy       upload_ms as a multiple of copying its bytes once into fresh memory
#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Drawing/VellumGpu.h"

namespace {

constexpr float kW = 884, kH = 670;

double threadCpuSeconds()
{
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Draw
{
  enum Kind
  {
    kFill,
    kStroke,
    kText
  } kind;
  float x0, y0, x1, y1;  // bounds
  std::vector<VLMvertex> fill, strip, tris;
};

// A rectangle's fan and its fringe strip, as Vellum gives a convex path at ratio 1.
Draw Rect(float x, float y, float w, float h)
{
  Draw d{Draw::kFill, x, y, x + w, y + h, {}, {}, {}};
  const float px[4] = {x, x, x + w, x + w}, py[4] = {y, y + h, y + h, y};
  const float dx[4] = {-1, -1, 1, 1}, dy[4] = {-1, 1, 1, -1};
  for (int i = 0; i < 4; i++) d.fill.push_back({px[i] + dx[i] * 0.5f, py[i] + dy[i] * 0.5f, 0.5f, 1});
  for (int i = 0; i <= 4; i++)
  {
    int k = i % 4;
    d.strip.push_back({px[k] - dx[k] * 0.5f, py[k] - dy[k] * 0.5f, 0.5f, 1});
    d.strip.push_back({px[k] + dx[k] * 0.5f, py[k] + dy[k] * 0.5f, 1, 1});
  }
  return d;
}

// A stroke of a few segments, as a strip of left and right vertices.
Draw Stroke(float x, float y, float w)
{
  Draw d{Draw::kStroke, x, y - 2, x + w, y + 2, {}, {}, {}};
  for (int i = 0; i <= 8; i++)
  {
    float sx = x + w * float(i) / 8;
    d.strip.push_back({sx, y - 1.5f, 0, 1});
    d.strip.push_back({sx, y + 1.5f, 1, 1});
  }
  return d;
}

// A run of 8 glyph quads over an alpha atlas.
Draw Text(float x, float y)
{
  Draw d{Draw::kText, x, y, x + 64, y + 12, {}, {}, {}};
  for (int g = 0; g < 8; g++)
  {
    float gx = x + float(g) * 8, u = float(g) / 8;
    VLMvertex a{gx, y, u, 0}, b{gx, y + 12, u, 1}, c{gx + 7, y, u + 0.1f, 0}, e{gx + 7, y + 12, u + 0.1f, 1};
    d.tris.insert(d.tris.end(), {a, b, c, c, b, e});
  }
  return d;
}

std::vector<Draw> Scene()
{
  std::vector<Draw> s;
  for (int i = 0; i < 200; i++) s.push_back(Rect(float(i % 20) * 44, float(i / 20) * 66, 40, 60));
  for (int i = 0; i < 100; i++) s.push_back(Stroke(float(i % 10) * 88, float(i / 10) * 66 + 30, 80));
  for (int i = 0; i < 300; i++) s.push_back(Text(float(i % 12) * 73, float(i / 12) * 26 + 5));
  return s;
}

class Renderer
{
public:
  explicit Renderer(float ratio) : ratio_(ratio)
  {
    ctx_ = vlmCreateMTL(platform::gpu::Layer::Create(), VLM_FLAG_ANTIALIAS | VLM_FLAG_TRIPLE_BUFFER);
    if (!ctx_) return;
    p_ = vlmInternalParams(ctx_);
    fb_ = mvlmCreateFramebuffer(ctx_, int(kW * ratio), int(kH * ratio), 0);
    mvlmBindFramebuffer(fb_);
    std::vector<unsigned char> atlas(64 * 64, 200);
    atlas_ = p_->renderCreateTexture(p_->userPtr, VLM_TEX_ALPHA, 64, 64, 0, atlas.data());
    scissor_.extent[0] = scissor_.extent[1] = -1;
  }
  ~Renderer()
  {
    if (!ctx_) return;
    mvlmDeleteFramebuffer(fb_);
    vlmDeleteMTL(ctx_);
  }
  bool ok() const { return ctx_ != nullptr; }
  int CreateImage(int w, int h, const unsigned char* rgba)
  {
    return p_->renderCreateTexture(p_->userPtr, VLM_TEX_RGBA, w, h, 0, rgba);
  }
  void DeleteImage(int id) { p_->renderDeleteTexture(p_->userPtr, id); }

  // Records the draws that touch the clip (all of them without one) and flushes.
  void Frame(const std::vector<Draw>& scene, const float* clip = nullptr)
  {
    p_->renderViewport(p_->userPtr, kW, kH, ratio_);
    VLMscissor sc = scissor_;
    if (clip)
    {
      sc = {{1, 0, 0, 1, (clip[0] + clip[2]) / 2, (clip[1] + clip[3]) / 2},
            {(clip[2] - clip[0]) / 2, (clip[3] - clip[1]) / 2}};
    }
    for (const Draw& d : scene)
      if (!clip || (d.x1 > clip[0] && d.x0 < clip[2] && d.y1 > clip[1] && d.y0 < clip[3])) Record(d, sc);
    p_->renderFlush(p_->userPtr);
  }

  void ReadBack(int x, int y, int w, int h, std::vector<unsigned char>& out)
  {
    out.resize(size_t(kW * ratio_) * size_t(h) * 4);
    mvlmReadPixels(ctx_, fb_->image, x, y, w, h, out.data());
  }

  float ratio_;

private:
  void Record(const Draw& d, VLMscissor& sc)
  {
    VLMcompositeOperationState over{VLM_FACTOR_ONE, VLM_FACTOR_ONE_MINUS_SRC_ALPHA, VLM_FACTOR_ONE,
                                    VLM_FACTOR_ONE_MINUS_SRC_ALPHA};
    VLMpaint paint{};
    paint.xform[0] = paint.xform[3] = 1;
    paint.feather = 1;
    paint.innerColor = paint.outerColor = VLMcolor{{{0.3f, 0.5f, 0.7f, 1}}};
    VLMpath path{};
    path.fill = const_cast<VLMvertex*>(d.fill.data());
    path.nfill = int(d.fill.size());
    path.stroke = const_cast<VLMvertex*>(d.strip.data());
    path.nstroke = int(d.strip.size());
    path.convex = 1;
    const float bounds[4] = {d.x0, d.y0, d.x1, d.y1};
    switch (d.kind)
    {
      case Draw::kFill: p_->renderFill(p_->userPtr, &paint, over, &sc, 1, bounds, &path, 1); break;
      case Draw::kStroke: p_->renderStroke(p_->userPtr, &paint, over, &sc, 1, 2, &path, 1); break;
      case Draw::kText:
        paint.image = atlas_;
        p_->renderTriangles(p_->userPtr, &paint, over, &sc, d.tris.data(), int(d.tris.size()), 1);
        break;
    }
  }

  VLMcontext* ctx_ = nullptr;
  VLMrenderParams* p_ = nullptr;
  MVLMframebuffer* fb_ = nullptr;
  int atlas_ = 0;
  VLMscissor scissor_{};
};

size_t VertexCount(const std::vector<Draw>& scene)
{
  size_t n = 0;
  for (const Draw& d : scene) n += d.fill.size() + d.strip.size() + d.tris.size() + (d.kind == Draw::kFill ? 4 : 0);
  return n;
}

void BM_RendererFrame(benchmark::State& state)
{
  Renderer r(float(state.range(0)));
  if (!r.ok()) return state.SkipWithError("no GPU device");
  const std::vector<Draw> scene = Scene();
  const size_t verts = VertexCount(scene);
  double cpu = 0, wall = 0;
  int frames = 0;
  for (auto _ : state)
  {
    double c0 = threadCpuSeconds(), w0 = wallSeconds();
    r.Frame(scene);
    cpu += threadCpuSeconds() - c0;
    wall += wallSeconds() - w0;
    frames++;
  }
  // The reference: copying the frame's vertices once, in the same process.
  std::vector<VLMvertex> src(verts), dst(verts);
  double c0 = threadCpuSeconds();
  for (int i = 0; i < 100; i++)
  {
    std::memcpy(dst.data(), src.data(), verts * sizeof(VLMvertex));
    benchmark::DoNotOptimize(dst.data());
  }
  double copy = (threadCpuSeconds() - c0) / 100;
  state.counters["cpu_ms"] = cpu / frames * 1e3;
  state.counters["frame_ms"] = wall / frames * 1e3;
  state.counters["vs_copy"] = cpu / frames / copy;
  state.counters["calls"] = double(scene.size());
  state.counters["verts"] = double(verts);
}
BENCHMARK(BM_RendererFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DirtyControlRedrawAndReadBack(benchmark::State& state)
{
  Renderer r(float(state.range(0)));
  if (!r.ok()) return state.SkipWithError("no GPU device");
  const std::vector<Draw> scene = Scene();
  r.Frame(scene);
  const float clip[4] = {400, 300, 500, 400};
  const int s = int(state.range(0));
  std::vector<unsigned char> pixels;
  double wall = 0;
  int rounds = 0;
  for (auto _ : state)
  {
    double w0 = wallSeconds();
    r.Frame(scene, clip);
    r.ReadBack(400 * s, 300 * s, 100 * s, 100 * s, pixels);
    wall += wallSeconds() - w0;
    rounds++;
  }
  double w0 = wallSeconds();
  r.ReadBack(0, 0, int(kW) * s, int(kH) * s, pixels);
  double full = wallSeconds() - w0;
  state.counters["dirty_ms"] = wall / rounds * 1e3;
  state.counters["vs_full_read"] = wall / rounds / full;
}
BENCHMARK(BM_DirtyControlRedrawAndReadBack)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// An image of the editor's background size (1768 x 1340, red-first bytes as decoded) made
// into a texture, on memory handed back to the system before each run as at start-up.
void BM_ImageUpload(benchmark::State& state)
{
  Renderer r(1);
  if (!r.ok()) return state.SkipWithError("no GPU device");
  const int w = 1768, h = 1340;
  const size_t bytes = size_t(w) * h * 4;
  std::vector<unsigned char> image(bytes);
  for (size_t i = 0; i < bytes; i++) image[i] = (unsigned char)(i * 31 >> 4);
  double upload = 0, copy = 0;
  for (auto _ : state)
  {
    malloc_trim(0);
    double t0 = wallSeconds();
    const int id = r.CreateImage(w, h, image.data());
    upload += wallSeconds() - t0;
    state.SetIterationTime(wallSeconds() - t0);
    r.DeleteImage(id);
    // The reference: the same bytes copied once into fresh memory.
    malloc_trim(0);
    t0 = wallSeconds();
    std::unique_ptr<unsigned char[]> fresh(new unsigned char[bytes]);
    memcpy(fresh.get(), image.data(), bytes);
    benchmark::DoNotOptimize(fresh.get());
    copy += wallSeconds() - t0;
  }
  state.counters["upload_ms"] = upload * 1000 / double(state.iterations());
  state.counters["vs_copy"] = upload / copy;
}
BENCHMARK(BM_ImageUpload)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
