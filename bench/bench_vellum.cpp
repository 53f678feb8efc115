// Vellum through the GPU renderer on the headless device, drawing a scene like a full editor
// frame (884 x 670 points: a background image, 200 filmstrip-bitmap draws, 300 text runs and
// 100 paths), against cairo drawing the same scene in the same run. Arguments: the device
// pixel ratio (1 or 2) and the background image's own scale (1, or 2 as the editor loads its
// images at twice the size for a ratio of 2). Counters:
//   frame_ms     wall time of a Vellum frame, GPU work included (a one-pixel read-back waits
//                for it): the median of the run's frames
//   cpu_ms       CPU time of the process over a frame, every thread (the software renderer's
//                too): the frame's cost, whatever else the machine runs
//   cairo_ms     wall time of cairo drawing the same scene into an image surface: the median
//                of as many frames, each drawn right after a Vellum frame, so that both meet
//                the same load
//   vs_cairo     frame_ms / cairo_ms
//   submit_ms    CPU time of tessellation and submission alone: the frame recorded by Vellum
//                and the renderer, then cancelled instead of flushed
//   dirty_ms     one dirty control (a 100 x 100 point knob cell) redrawn under its scissor with
//                only the draws that touch it, flushed, and its pixels read back
//   calls, verts draw calls and vertices of a full frame
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Drawing/VellumGpu.h"
#include "bench/bench_timing.h"
#include "platform/reference/ReferenceCanvas.h"

namespace {

constexpr int kW = 884, kH = 670;
constexpr int kCell = 48, kFrames = 65;  // a knob filmstrip of 65 frames, stacked
const char* kFont = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double ProcessCpu()
{
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double ThreadCpu()
{
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// ---- the scene ---------------------------------------------------------------------------

std::vector<uint8_t> Background(int scale)
{
  const int w = kW * scale, h = kH * scale;
  std::vector<uint8_t> px((size_t)w * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      uint8_t* p = &px[((size_t)y * w + x) * 4];
      p[0] = (uint8_t)(40 + x * 60 / w);
      p[1] = (uint8_t)(44 + y * 50 / h);
      p[2] = (uint8_t)(52 + ((x ^ y) & 15));
      p[3] = 255;
    }
  return px;
}

std::vector<uint8_t> Filmstrip()
{
  std::vector<uint8_t> px((size_t)kCell * kCell * kFrames * 4);
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x)
      {
        double dx = x - kCell / 2.0 + 0.5, dy = y - kCell / 2.0 + 0.5, r = std::sqrt(dx * dx + dy * dy);
        double a = std::atan2(dy, dx) + f * 0.08;
        uint8_t* p = &px[(((size_t)f * kCell + y) * kCell + x) * 4];
        bool knob = r < kCell / 2.0 - 2;
        p[0] = (uint8_t)(knob ? 120 + 60 * std::cos(a) : 0);
        p[1] = (uint8_t)(knob ? 120 + 60 * std::sin(a) : 0);
        p[2] = (uint8_t)(knob ? 140 : 0);
        p[3] = (uint8_t)(knob ? 255 : 0);
      }
  return px;
}

// Where the scene's items go: a grid of knob cells with a text run under most of them, and
// paths across the frame. The dirty control is cell 0.
struct Item
{
  float x, y;
};

Item Cell(int i) { return {20.0f + (i % 20) * 43.0f, 40.0f + (i / 20) * 60.0f}; }
Item Text(int i) { return {20.0f + (i % 20) * 43.0f, 40.0f + kCell * 0.75f + 8 + (i / 20) * 36.0f}; }
Item PathAt(int i) { return {30.0f + (i % 10) * 82.0f, 30.0f + (i / 10) * 62.0f}; }

const char* kTexts[] = {"120.0", "Gate", "Vel 96", "C#3", "50%", "Swing", "1/16", "Ctrl A"};

// ---- Vellum ------------------------------------------------------------------------------

struct Counts
{
  int calls = 0, verts = 0;
};

struct VellumScene
{
  std::shared_ptr<platform::gpu::Layer> layer;
  VLMcontext* ctx = nullptr;
  MVLMframebuffer* fb = nullptr;
  int background = 0, strip = 0, font = -1;
  float ratio;
  VLMrenderParams forward;  // the renderer's own callbacks, behind the counting ones
  Counts counts;

  VellumScene(float r, int backgroundScale) : ratio(r)
  {
    layer = platform::gpu::Layer::Create();
    ctx = vlmCreateMTL(layer, VLM_FLAG_ANTIALIAS | VLM_FLAG_TRIPLE_BUFFER);
    if (!ctx) return;
    fb = mvlmCreateFramebuffer(ctx, (int)(kW * r), (int)(kH * r), 0);
    std::vector<uint8_t> bg = Background(backgroundScale), film = Filmstrip();
    background = vlmCreateImageRGBA(ctx, kW * backgroundScale, kH * backgroundScale, 0, bg.data());
    strip = vlmCreateImageRGBA(ctx, kCell, kCell * kFrames, 0, film.data());
    font = vlmCreateFont(ctx, "Roboto-Regular", kFont);
    CountCalls();
  }
  ~VellumScene()
  {
    if (!ctx) return;
    mvlmBindFramebuffer(nullptr);
    if (fb) mvlmDeleteFramebuffer(fb);
    vlmDeleteMTL(ctx);
  }
  bool Ok() const { return ctx && fb && background && strip && font >= 0; }

  // Wraps the renderer's draw callbacks to count calls and vertices. The renderer keeps its
  // user pointer (its own functions find it there); the count goes to the one scene.
  static VellumScene*& Current()
  {
    static VellumScene* scene = nullptr;
    return scene;
  }
  void CountCalls()
  {
    VLMrenderParams* p = vlmInternalParams(ctx);
    forward = *p;
    Current() = this;
    p->renderViewport = [](void* u, float w, float h, float r) {
      Current()->counts = {};
      Current()->forward.renderViewport(u, w, h, r);
    };
    p->renderFill = [](void* u, VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* s, float fringe,
                       const float* bounds, const VLMpath* paths, int n) {
      Current()->Count(paths, n, 0);
      Current()->forward.renderFill(u, paint, op, s, fringe, bounds, paths, n);
    };
    p->renderStroke = [](void* u, VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* s, float fringe,
                         float width, const VLMpath* paths, int n) {
      Current()->Count(paths, n, 0);
      Current()->forward.renderStroke(u, paint, op, s, fringe, width, paths, n);
    };
    p->renderTriangles = [](void* u, VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* s,
                            const VLMvertex* verts, int n, float fringe) {
      Current()->Count(nullptr, 0, n);
      Current()->forward.renderTriangles(u, paint, op, s, verts, n, fringe);
    };
  }
  void Count(const VLMpath* paths, int n, int triangles)
  {
    counts.calls++;
    counts.verts += triangles;
    for (int i = 0; i < n; ++i) counts.verts += paths[i].nfill + paths[i].nstroke;
  }

  // The scene's draws; with a dirty rectangle, only those that touch it.
  void Draw(const float* dirty)
  {
    auto touches = [&](float x, float y, float w, float h) {
      return !dirty || (x < dirty[2] && x + w > dirty[0] && y < dirty[3] && y + h > dirty[1]);
    };
    vlmBeginPath(ctx);
    vlmRect(ctx, 0, 0, kW, kH);
    vlmFillPaint(ctx, vlmImagePattern(ctx, 0, 0, kW, kH, 0, background, 1));
    vlmFill(ctx);
    for (int i = 0; i < 200; ++i)
    {
      Item c = Cell(i);
      if (!touches(c.x, c.y, kCell * 0.75f, kCell * 0.75f)) continue;
      float s = 0.75f;  // bitmaps drawn at the editor's scale
      int frame = (i * 7) % kFrames;
      vlmBeginPath(ctx);
      vlmRect(ctx, c.x, c.y, kCell * s, kCell * s);
      vlmFillPaint(ctx,
                   vlmImagePattern(ctx, c.x, c.y - frame * kCell * s, kCell * s, kCell * kFrames * s, 0, strip, 1));
      vlmFill(ctx);
    }
    vlmFontFaceId(ctx, font);
    vlmFillColor(ctx, vlmRGBA(255, 255, 192, 160));
    vlmTextAlign(ctx, VLM_TEXT_LEFT | VLM_TEXT_TOP);
    for (int i = 0; i < 300; ++i)
    {
      Item t = Text(i);
      if (!touches(t.x, t.y, 40, 14)) continue;
      vlmFontSize(ctx, i % 3 ? 10.0f : 14.0f);
      vlmText(ctx, t.x, t.y, kTexts[i % 8], nullptr);
    }
    for (int i = 0; i < 100; ++i)
    {
      Item p = PathAt(i);
      if (!touches(p.x - 4, p.y - 4, 72, 52)) continue;
      vlmBeginPath(ctx);
      if (i % 2)
      {
        vlmRoundedRect(ctx, p.x, p.y, 64, 44, 6);
        vlmFillColor(ctx, vlmRGBA(20, 160, 90, 90));
        vlmFill(ctx);
      }
      else
      {
        vlmMoveTo(ctx, p.x, p.y + 40);
        vlmBezierTo(ctx, p.x + 20, p.y - 10, p.x + 44, p.y + 54, p.x + 64, p.y + 4);
        vlmStrokeColor(ctx, vlmRGBA(240, 200, 40, 255));
        vlmStrokeWidth(ctx, 2);
        vlmStroke(ctx);
      }
    }
  }

  void Begin(bool clear)
  {
    mvlmBindFramebuffer(fb);
    if (clear) mvlmClearWithColor(ctx, vlmRGBAf(0, 0, 0, 1));
    vlmBeginFrame(ctx, kW, kH, ratio);
  }

  void Wait()
  {
    uint8_t px[4];
    mvlmReadPixels(ctx, fb->image, 0, 0, 1, 1, px);
  }
};

// ---- cairo -------------------------------------------------------------------------------

struct CairoScene
{
  platform::ReferenceCanvas canvas;
  int background, strip, backgroundScale;

  CairoScene(float r, int bgScale) : canvas((int)(kW * r), (int)(kH * r)), backgroundScale(bgScale)
  {
    std::vector<uint8_t> bg = Background(bgScale), film = Filmstrip();
    background = canvas.CreateImage(bg.data(), kW * bgScale, kH * bgScale);
    strip = canvas.CreateImage(film.data(), kCell, kCell * kFrames);
    canvas.Scale(r, r);
  }

  void Draw()
  {
    canvas.Save();
    canvas.Scale(1.0 / backgroundScale, 1.0 / backgroundScale);
    canvas.SetImage(background, 0, 0);
    canvas.Paint();
    canvas.Restore();
    for (int i = 0; i < 200; ++i)
    {
      Item c = Cell(i);
      float s = 0.75f;
      int frame = (i * 7) % kFrames;
      canvas.Save();
      canvas.ClipRect(c.x, c.y, kCell * s, kCell * s);
      canvas.Translate(c.x, c.y - frame * kCell * s);
      canvas.Scale(s, s);
      canvas.SetImage(strip, 0, 0);
      canvas.Paint();
      canvas.Restore();
    }
    canvas.SetColor(1, 1, 192 / 255.0, 160 / 255.0);
    for (int i = 0; i < 300; ++i)
    {
      Item t = Text(i);
      float size = i % 3 ? 10.0f : 14.0f;
      canvas.Text("Roboto", size, t.x, t.y + size * 0.93f, kTexts[i % 8]);
    }
    for (int i = 0; i < 100; ++i)
    {
      Item p = PathAt(i);
      canvas.NewPath();
      if (i % 2)
      {
        canvas.Rectangle(p.x, p.y, 64, 44);
        canvas.SetColor(20 / 255.0, 160 / 255.0, 90 / 255.0, 90 / 255.0);
        canvas.Fill();
      }
      else
      {
        canvas.MoveTo(p.x, p.y + 40);
        canvas.CurveTo(p.x + 20, p.y - 10, p.x + 44, p.y + 54, p.x + 64, p.y + 4);
        canvas.SetColor(240 / 255.0, 200 / 255.0, 40 / 255.0, 1);
        canvas.Stroke(2);
      }
    }
    canvas.ReadRGBA();  // the drawing is done once its pixels can be read
  }
};

// ---- benchmarks --------------------------------------------------------------------------

void BM_EditorFrame(benchmark::State& state)
{
  float ratio = (float)state.range(0);
  VellumScene scene(ratio, (int)state.range(1));
  if (!scene.Ok())
  {
    state.SkipWithError("no GPU renderer on the headless device");
    return;
  }
  CairoScene reference(ratio, (int)state.range(1));
  reference.Draw();  // warm-up: fonts and caches
  for (int i = 0; i < 3; ++i)  // warm-up: glyphs rasterised, buffers grown
  {
    scene.Begin(true);
    scene.Draw(nullptr);
    vlmEndFrame(scene.ctx);
    scene.Wait();
  }
  std::vector<double> walls, cairos;
  double submit = 0, cpu = 0;
  int frames = 0;
  Counts counts;
  for (auto _ : state)
  {
    double t0 = Now(), p0 = ProcessCpu();
    scene.Begin(true);
    scene.Draw(nullptr);
    vlmEndFrame(scene.ctx);
    scene.Wait();
    walls.push_back(Now() - t0);
    cpu += ProcessCpu() - p0;
    counts = scene.counts;

    t0 = Now();
    reference.Draw();
    cairos.push_back(Now() - t0);

    double c0 = ThreadCpu();
    scene.Begin(true);
    scene.Draw(nullptr);
    vlmCancelFrame(scene.ctx);
    submit += ThreadCpu() - c0;
    ++frames;
  }
  const double wall = qmbench::Median(walls), cairo = qmbench::Median(cairos);
  state.counters["frame_ms"] = wall * 1e3;
  state.counters["cairo_ms"] = cairo * 1e3;
  state.counters["vs_cairo"] = wall / cairo;
  state.counters["submit_ms"] = submit / frames * 1e3;
  state.counters["cpu_ms"] = cpu / frames * 1e3;
  state.counters["calls"] = counts.calls;
  state.counters["verts"] = counts.verts;
}

void BM_DirtyControl(benchmark::State& state)
{
  float ratio = (float)state.range(0);
  VellumScene scene(ratio, (int)state.range(1));
  if (!scene.Ok())
  {
    state.SkipWithError("no GPU renderer on the headless device");
    return;
  }
  scene.Begin(true);
  scene.Draw(nullptr);
  vlmEndFrame(scene.ctx);
  scene.Wait();
  Item c = Cell(0);
  const float dirty[4] = {c.x - 20, c.y - 20, c.x + 80, c.y + 80};  // 100 x 100 points
  int px = (int)(dirty[0] * ratio), py = (int)(dirty[1] * ratio), pw = (int)(100 * ratio);
  std::vector<uint8_t> pixels((size_t)pw * (int)(kW * ratio) * 4);
  double wall = 0;
  int frames = 0;
  Counts counts;
  for (auto _ : state)
  {
    double t0 = Now();
    scene.Begin(false);
    vlmScissor(scene.ctx, dirty[0], dirty[1], 100, 100);
    scene.Draw(dirty);
    vlmEndFrame(scene.ctx);
    mvlmReadPixels(scene.ctx, scene.fb->image, px, py, pw, pw, pixels.data());
    wall += Now() - t0;
    counts = scene.counts;
    ++frames;
  }
  state.counters["dirty_ms"] = wall / frames * 1e3;
  state.counters["calls"] = counts.calls;
  state.counters["verts"] = counts.verts;
}

}  // namespace

BENCHMARK(BM_EditorFrame)
  ->Args({1, 1})
  ->Args({2, 1})
  ->Args({2, 2})
  ->Unit(benchmark::kMillisecond)
  ->Iterations(40)
  ->UseRealTime();
BENCHMARK(BM_DirtyControl)
  ->Args({1, 1})
  ->Args({2, 1})
  ->Args({2, 2})
  ->Unit(benchmark::kMillisecond)
  ->Iterations(100)
  ->UseRealTime();

BENCHMARK_MAIN();
