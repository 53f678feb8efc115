// The editor's drawing cycle through its Linux platform class: a graphics context of the
// editor's size (884 x 670 points) in a window of the window layer, 96 filmstrip knobs with
// a label and an arc each, drawn by the Vellum back end on the headless GPU and presented
// into the window's backing store, against cairo drawing the same scene in the same run.
// Argument: the draw scale (1 or 2).
//
// BM_EditorRedraw: each iteration draws a full frame and a frame of one dirty knob, and cairo
// draws the same two right after them, so both series meet the same load. Medians:
//   full_ms         every control dirty: drawn, presented
//   dirty_ms        one dirty knob: its cell drawn, presented
//   cairo_full_ms   cairo drawing the whole scene into an image and reading it
//   cairo_dirty_ms  cairo drawing the knob's cell under a clip and reading that cell
//   full_vs_cairo, dirty_vs_cairo   the ratios of the medians
// and then, as under a drag, frame after frame of the same knob turning (its drawing changes,
// so no frame repeats the one before), each followed by cairo's dirty cell:
//   drag_ms, cairo_drag_ms, drag_vs_cairo
//
// BM_EditorIdle: the open editor on the main loop while one label is marked dirty every 20 ms
// (as the idle refresh does with the tempo display), in four one-second phases that alternate
// with phases where the same timer marks nothing, so both meet the same load:
//   idle_cpu_pct    CPU time of the whole process (the renderer's threads included) as a
//                   percentage of one core, in the phases that mark the label
//   timer_cpu_pct   the same in the phases whose timer marks nothing: the cost of the wakes
//   frames          frames drawn in the phases that mark the label, per second
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include "ICanvas/Controls/IBitmapControls.h"
#include "IDeck/IDeckParameter.h"
#include "bench/bench_editor.h"
#include "bench/bench_timing.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/reference/ReferenceCanvas.h"

namespace {

using namespace ideck::icanvas;
using qmbench::Median;
using qmbench::Seconds;

constexpr int kW = 884, kH = 670, kCols = 12, kRows = 8, kKnob = 48, kFrames = 32;
constexpr int kCellW = 70, kCellH = 80, kLeft = 22, kTop = 15;
const char* kFont = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

double Now()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The knob filmstrip at a pixel scale: a ring with a bar that grows with the frame, straight
// RGBA rows top to bottom.
std::vector<uint32_t> Filmstrip(int scale)
{
  const int k = kKnob * scale;
  std::vector<uint32_t> px((size_t)k * k * kFrames, 0);
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < k; ++y)
      for (int x = 0; x < k; ++x)
      {
        const double dx = x - k / 2.0, dy = y - k / 2.0, r = std::sqrt(dx * dx + dy * dy);
        const bool bar = std::abs(dx) < 2 * scale && dy < 0 && -dy < (k / 2.0 - 3 * scale) * (f + 1) / kFrames;
        const uint32_t c = bar ? 0xFFF0A020u : r < k / 2.0 - scale ? 0xFF5A6470u : 0;
        px[(size_t)(f * k + y) * k + x] = c;
      }
  return px;
}

struct Cell
{
  float x, y;
};
Cell CellAt(int i) { return {(float)(kLeft + (i % kCols) * kCellW), (float)(kTop + (i / kCols) * kCellH)}; }

// ---- the editor through ICanvasLinux --------------------------------------------------------

class Plug : public ICEditorDelegate
{
public:
  explicit Plug(const std::string& dir, float scale) : ICEditorDelegate(kCols * kRows), mDir(dir)
  {
    for (int i = 0; i < NParams(); ++i) GetParam(i)->InitDouble("Knob", 0.3, 0., 1., 0.);
    SetMakeGraphicsFunc([this, scale] { return new ICanvasLinux(*this, kW, kH, 60, scale); });
    SetLayoutFunc([this](ICanvas* g) { Layout(g); });
  }
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}

private:
  class Label : public IControl
  {
  public:
    Label(const IRECT& r, int n) : IControl(r), mText("Cutoff " + std::to_string(n)) {}
    void Draw(ICanvas& g) override
    {
      g.DrawArc(IColor(255, 200, 200, 210), mRECT.MW(), mRECT.T + 24, 26, -135, 135, nullptr, 2.f);
      g.DrawText(IText(12.f, IColor(255, 230, 230, 235), "Roboto-Regular"), mText.c_str(), mRECT.GetFromBottom(16));
    }

  private:
    std::string mText;
  };
  void Layout(ICanvas* g)
  {
    g->LoadFont("Roboto-Regular", kFont);
    g->AttachPanelBackground(IColor(255, 40, 44, 52));
    const IBitmap knob = g->LoadBitmap((mDir + "/knob.png").c_str(), kFrames);
    for (int i = 0; i < kCols * kRows; ++i)
    {
      const Cell c = CellAt(i);
      g->AttachControl(new Label(IRECT(c.x, c.y, c.x + kCellW - 10, c.y + kCellH - 4), i));
      const float kx = c.x + (kCellW - 10 - kKnob) / 2.f, ky = c.y + 4;
      g->AttachControl(new IBKnobControl(IRECT(kx, ky, kx + kKnob, ky + kKnob), knob, i), i);
    }
  }
  std::string mDir;
};

std::string WriteFilmstrips()
{
  char dir[] = "/tmp/qm-bench-editor-XXXXXX";
  if (!mkdtemp(dir)) return {};
  for (int s : {1, 2})
  {
    const std::vector<uint32_t> px = Filmstrip(s);
    platform::Image::FromPixels(px.data(), kKnob * s, kKnob * s * kFrames, kKnob * s * 4)
      ->WritePng(std::string(dir) + (s == 1 ? "/knob.png" : "/knob@2x.png"));
  }
  return dir;
}

struct Editor
{
  std::string dir = WriteFilmstrips();
  Plug plug;
  qmbench::OpenEditor open;
  ICanvasLinux* g;

  explicit Editor(float scale) : plug(dir, scale), open(plug, kW * scale, kH * scale), g(open.G()) {}
  ~Editor()
  {
    for (const char* f : {"/knob.png", "/knob@2x.png"}) unlink((dir + f).c_str());
    rmdir(dir.c_str());
  }
  bool Ok() const { return open.Ok(); }
  ICanvasView* View() const { return g->GetView(); }
};

// ---- the same scene on cairo ----------------------------------------------------------------

struct CairoScene
{
  float s;
  platform::ReferenceCanvas canvas;
  int knob = 0;

  explicit CairoScene(float scale) : s(scale), canvas((int)(kW * scale), (int)(kH * scale))
  {
    const int ps = scale > 1 ? 2 : 1;
    std::vector<uint32_t> px = Filmstrip(ps);
    std::vector<uint8_t> rgba(px.size() * 4);
    for (size_t i = 0; i < px.size(); ++i)
    {
      rgba[i * 4] = px[i] >> 16 & 255;
      rgba[i * 4 + 1] = px[i] >> 8 & 255;
      rgba[i * 4 + 2] = px[i] & 255;
      rgba[i * 4 + 3] = px[i] >> 24;
    }
    knob = canvas.CreateImage(rgba.data(), kKnob * ps, kKnob * ps * kFrames);
  }
  void DrawCell(int i)
  {
    const Cell c = CellAt(i);
    const double cx = c.x + (kCellW - 10) / 2.0;
    canvas.NewPath();
    canvas.Arc(cx * s, (c.y + 24) * s, 26 * s, -225 * M_PI / 180, 45 * M_PI / 180);
    canvas.SetColor(200 / 255.0, 200 / 255.0, 210 / 255.0, 1);
    canvas.Stroke(2 * s);
    canvas.SetColor(230 / 255.0, 230 / 255.0, 235 / 255.0, 1);
    canvas.Text("Roboto", 12 * s, (c.x + 8) * s, (c.y + kCellH - 8) * s, ("Cutoff " + std::to_string(i)).c_str());
    // The knob's frame: the filmstrip moved up to the frame and clipped to one cell.
    const int ps = s > 1 ? 2 : 1, frame = 9;
    const double kx = (cx - kKnob / 2.0) * s, ky = (c.y + 4) * s;
    canvas.Save();
    canvas.Scale(s / ps, s / ps);
    canvas.NewPath();
    canvas.Rectangle(kx * ps / s, ky * ps / s, kKnob * ps, kKnob * ps);
    canvas.SetImage(knob, kx * ps / s, ky * ps / s - frame * kKnob * ps);
    canvas.Fill();
    canvas.Restore();
  }
  void Background(double x, double y, double w, double h)
  {
    canvas.NewPath();
    canvas.Rectangle(x, y, w, h);
    canvas.SetColor(40 / 255.0, 44 / 255.0, 52 / 255.0, 1);
    canvas.Fill();
  }
  void Full()
  {
    Background(0, 0, kW * s, kH * s);
    for (int i = 0; i < kCols * kRows; ++i) DrawCell(i);
    canvas.ReadRGBA();
  }
  void Dirty(int i)
  {
    const Cell c = CellAt(i);
    canvas.Save();
    canvas.ClipRect(c.x * s, c.y * s, kCellW * s, kCellH * s);
    Background(c.x * s, c.y * s, kCellW * s, kCellH * s);
    DrawCell(i);
    canvas.Restore();
    canvas.ReadRGBA((int)(c.x * s), (int)(c.y * s), (int)(kCellW * s), (int)(kCellH * s));
  }
};

double CpuSeconds()
{
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (double)u.ru_utime.tv_sec + (double)u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// ---- benchmarks -----------------------------------------------------------------------------

void BM_EditorRedraw(benchmark::State& state)
{
  const float scale = (float)state.range(0);
  Editor editor(scale);
  if (!editor.Ok())
  {
    state.SkipWithError("no GPU renderer on the headless device");
    return;
  }
  CairoScene cairo(scale);
  cairo.Full();  // warm-up: fonts and caches
  IControl* knob = editor.g->GetControlWithParamIdx(40);
  for (int i = 0; i < 3; ++i)  // warm-up: glyphs, bitmaps, buffers
  {
    editor.g->SetAllControlsDirty();
    editor.View()->Render();
  }
  std::vector<double> full, dirty, cairoFull, cairoDirty;
  for (auto _ : state)
  {
    editor.g->SetAllControlsDirty();
    full.push_back(Seconds([&] { editor.View()->Render(); }));
    cairoFull.push_back(Seconds([&] { cairo.Full(); }));
    knob->SetDirty(false);
    dirty.push_back(Seconds([&] { editor.View()->Render(); }));
    cairoDirty.push_back(Seconds([&] { cairo.Dirty(40); }));
  }
  std::vector<double> drag, cairoDrag;
  for (size_t i = 0; i < full.size(); ++i)
  {
    knob->SetValue(i % 2 ? 0.3 : 0.7);
    knob->SetDirty(false);
    drag.push_back(Seconds([&] { editor.View()->Render(); }));
    cairoDrag.push_back(Seconds([&] { cairo.Dirty(40); }));
  }
  qmbench::ReportRedraw(state, full, dirty, cairoFull, cairoDirty);
  const double g = Median(drag), cg = Median(cairoDrag);
  state.counters["drag_ms"] = g * 1e3;
  state.counters["cairo_drag_ms"] = cg * 1e3;
  state.counters["drag_vs_cairo"] = g / cg;
}

void BM_EditorIdle(benchmark::State& state)
{
  const float scale = (float)state.range(0);
  Editor editor(scale);
  if (!editor.Ok())
  {
    state.SkipWithError("no GPU renderer on the headless device");
    return;
  }
  // The label of cell 40: an arc and a line of text, as small as the tempo display.
  IControl* label = editor.g->GetControl(editor.g->GetControlIdx(editor.g->GetControlWithParamIdx(40)) - 1);
  platform::RunLoop::RunFor(300);  // the first frames
  bool mark = true;
  const platform::RunLoop::TimerId timer = platform::RunLoop::AddTimer(20, [label, &mark] {
    if (mark) label->SetDirty(false);
  });
  double cpu[2] = {0, 0}, wall[2] = {0, 0};
  int frames = 0;
  for (auto _ : state)
    for (int phase = 0; phase < 4; ++phase)
    {
      mark = phase % 2 == 0;
      const int frames0 = editor.View()->FramesDrawn();
      const double c0 = CpuSeconds(), t0 = Now();
      platform::RunLoop::RunFor(1000);
      cpu[phase % 2] += CpuSeconds() - c0;
      wall[phase % 2] += Now() - t0;
      if (mark) frames += editor.View()->FramesDrawn() - frames0;
    }
  platform::RunLoop::RemoveTimer(timer);
  state.counters["idle_cpu_pct"] = cpu[0] / wall[0] * 100;
  state.counters["timer_cpu_pct"] = cpu[1] / wall[1] * 100;
  state.counters["frames"] = frames / wall[0];
}

}  // namespace

BENCHMARK(BM_EditorRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_EditorIdle)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
