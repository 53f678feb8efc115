// The editor's 20 ms refresh tick (the instrument's OnIdle with its editor open in a window)
// while nothing changes, against the same tick when the playing step moves the LEDs, in the
// same run: the sequencer plays 1/16 at 120 bpm and a step's worth of audio (6000 frames)
// is rendered, untimed, before each moving tick. Counters: still_us and moving_us (medians
// of the tick's time) and still_vs_moving.
#include <time.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_timing.h"
#include "platform/Display.h"
#include "platform/Window.h"
#include "sources/quavermill.h"
#include "tools/render_lib.h"

namespace {

constexpr int kBlock = 256;
constexpr int kStepFrames = 6000;

double Now()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_EditorIdleTick(benchmark::State& state)
{
  if (!platform::OpenDisplay())
  {
    state.SkipWithError("no X display");
    return;
  }
  qmrender::Session session;
  session.Prepare(48000.0, kBlock);
  Quavermill& plug = session.Plug();
  const platform::Ref<platform::Window> window = platform::MakeRef<platform::Window>(platform::Rect{0, 0, 884, 670}, 0);
  plug.OpenWindow(window->ContentView());
  double left[kBlock], right[kBlock];
  const auto renderStep = [&] {
    for (int f = 0; f < kStepFrames; f += kBlock) session.RenderBlock(left, right);
  };
  plug.seqStart();
  renderStep();
  plug.OnIdle();
  std::vector<double> still, moving;
  for (auto _ : state)
  {
    // Alternating, so that both see the same load.
    double t0 = Now();
    for (int i = 0; i < 10; ++i) plug.OnIdle();
    still.push_back((Now() - t0) / 10);
    renderStep();
    t0 = Now();
    plug.OnIdle();
    moving.push_back(Now() - t0);
  }
  plug.seqStop();
  plug.CloseWindow();
  window->Close();
  const double s = qmbench::Median(still), m = qmbench::Median(moving);
  state.counters["still_us"] = s * 1e6;
  state.counters["moving_us"] = m * 1e6;
  state.counters["still_vs_moving"] = s / m;
}
BENCHMARK(BM_EditorIdleTick)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
