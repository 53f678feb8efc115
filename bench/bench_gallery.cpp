// The control gallery's drawing cycle: every stock control in one window (the gallery's
// 1200 x 750 points), drawn by the Linux platform class with Vellum on the headless GPU and
// presented into the window's backing store, against cairo drawing the same scene in the same
// run: the same gallery laid out on a graphics context whose back end is cairo's (paths,
// bitmaps sampled bilinearly, cairo's text). Argument: the draw scale (1 or 2).
//
// Each iteration draws a full frame and a frame of one dirty control (the knob), and cairo
// draws the same two right after them, so both series meet the same load. Medians:
//   full_ms         every control dirty: drawn, presented
//   dirty_ms        the knob dirty: its rectangle drawn, presented
//   cairo_full_ms   cairo drawing every control into an image and reading the image
//   cairo_dirty_ms  cairo drawing the knob's rectangle under a clip and reading it
//   full_vs_cairo, dirty_vs_cairo   the ratios of the medians
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_editor.h"
#include "bench/bench_timing.h"
#include "tests/common/cairo_canvas.h"
#include "tools/gallery/gallery.h"

namespace {

using namespace ideck::icanvas;
using qmbench::Seconds;

// The gallery on cairo, at a draw scale.
struct CairoGallery
{
  qmgallery::GalleryPlug plug;
  qmtest::CairoImage image;
  qmtest::CairoCanvas g;
  IRECTList rects;

  explicit CairoGallery(float scale)
      : image((int)(qmgallery::GalleryBounds().W() * scale), (int)(qmgallery::GalleryBounds().H() * scale)),
        g(plug, image, scale)
  {
    qmgallery::AttachGallery(&g);
  }
  // One display tick: what is dirty drawn, then read as a presentation would.
  void Tick()
  {
    rects.Clear();
    if (!g.IsDirty(rects)) return;
    g.SetAllControlsClean();
    g.Draw(rects);
    const IRECT r = rects.Bounds().GetScaled(g.GetDrawScale()).GetPixelAligned(1.f);
    const int x = std::max(0, (int)r.L), y = std::max(0, (int)r.T);
    const int w = std::min(image.W(), (int)r.R) - x, h = std::min(image.H(), (int)r.B) - y;
    if (w > 0 && h > 0) benchmark::DoNotOptimize(image.Read(x, y, w, h));
  }
};

void BM_GalleryRedraw(benchmark::State& state)
{
  const float scale = (float)state.range(0);
  qmgallery::GalleryPlug plug(nullptr, scale);
  const IRECT b = qmgallery::GalleryBounds();
  qmbench::OpenEditor editor(plug, b.W() * scale, b.H() * scale);
  if (!editor.Ok())
  {
    state.SkipWithError("no GPU renderer on the headless device");
    return;
  }
  CairoGallery cairo(scale);
  IControl* knob = editor.G()->GetControlWithParamIdx(qmgallery::kParamKnob);
  IControl* cairoKnob = cairo.g.GetControlWithParamIdx(qmgallery::kParamKnob);
  for (int i = 0; i < 3; ++i)  // warm-up: glyphs, bitmaps, buffers, fonts
  {
    editor.G()->SetAllControlsDirty();
    editor.Render();
    cairo.g.SetAllControlsDirty();
    cairo.Tick();
  }
  std::vector<double> full, dirty, cairoFull, cairoDirty;
  for (auto _ : state)
  {
    editor.G()->SetAllControlsDirty();
    full.push_back(Seconds([&] { editor.Render(); }));
    cairo.g.SetAllControlsDirty();
    cairoFull.push_back(Seconds([&] { cairo.Tick(); }));
    knob->SetDirty(false);
    dirty.push_back(Seconds([&] { editor.Render(); }));
    cairoKnob->SetDirty(false);
    cairoDirty.push_back(Seconds([&] { cairo.Tick(); }));
  }
  qmbench::ReportRedraw(state, full, dirty, cairoFull, cairoDirty);
}

}  // namespace

BENCHMARK(BM_GalleryRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

BENCHMARK_MAIN();
