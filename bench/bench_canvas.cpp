// The drawing cycle's cost: 2,000 controls on a 1,000 x 800 editor, of which 20 change per
// frame, against a full redraw of the same controls in the same process. Each control fills
// and strokes its rectangle through a back end that only counts the calls. Counters:
//   partial_over_full  time of a 20-control frame as a fraction of a full redraw (goal: far
//                      below 1; the frame's work should follow what changed)
#include <time.h>

#include <benchmark/benchmark.h>

#include "tests/common/recording_canvas.h"

namespace {

using namespace ideck::icanvas;

class CountingCanvas : public qmtest::RecordingCanvas
{
public:
  using RecordingCanvas::RecordingCanvas;
  void PathClear() override {}
  void PathClose() override {}
  void PathMoveTo(float, float) override { ++calls; }
  void PathLineTo(float, float) override { ++calls; }
  void PathFill(const IPattern&, const IFillOptions&, const IBlend*) override { ++calls; }
  void PathStroke(const IPattern&, float, const IStrokeOptions&, const IBlend*) override { ++calls; }
  void PathTransformSetMatrix(const IMatrix&) override {}
  void SetClipRegion(const IRECT&) override {}
  void BeginFrame() override {}
  void EndFrame() override {}
  long calls = 0;
};

class Cell : public IControl
{
public:
  using IControl::IControl;
  void Draw(ICanvas& g) override
  {
    g.FillRect(COLOR_MID_GRAY, mRECT);
    g.DrawRect(COLOR_BLACK, mRECT);
  }
};

double CpuSeconds()
{
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// 50 columns by 40 rows of 20 x 20 cells.
void Layout(ICanvas& g)
{
  for (int i = 0; i < 2000; ++i)
  {
    const float x = (float)(i % 50) * 20.f, y = (float)(i / 50) * 20.f;
    g.AttachControl(new Cell(IRECT(x + 1.f, y + 1.f, x + 19.f, y + 19.f)));
  }
}

// One display tick as the platform view runs it.
void Tick(ICanvas& g, IRECTList& rects)
{
  rects.Clear();
  if (g.IsDirty(rects))
  {
    g.SetAllControlsClean();
    g.Draw(rects);
  }
}

void BM_DrawingCycle(benchmark::State& state)
{
  qmtest::NullPlug plug;
  CountingCanvas g(plug, 1000, 800);
  Layout(g);
  IRECTList rects;
  Tick(g, rects);
  int frame = 0;
  double partial = 0., full = 0.;
  long frames = 0;
  for (auto _ : state)
  {
    // 20 controls spread over the editor change.
    double t0 = CpuSeconds();
    for (int k = 0; k < 20; ++k) g.GetControl((frame * 37 + k * 97) % 2000)->SetDirty(false);
    Tick(g, rects);
    double t1 = CpuSeconds();
    // The reference: everything redrawn.
    g.SetAllControlsDirty();
    Tick(g, rects);
    double t2 = CpuSeconds();
    partial += t1 - t0;
    full += t2 - t1;
    ++frame;
    ++frames;
  }
  state.counters["partial_over_full"] = full > 0. ? partial / full : 0.;
  state.counters["partial_us"] = partial / (double)frames * 1e6;
  state.counters["full_us"] = full / (double)frames * 1e6;
  benchmark::DoNotOptimize(g.calls);
}
BENCHMARK(BM_DrawingCycle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
