// Building the instrument as the application does before it opens its stream: the plug-in
// object made through the factory (parameters, programs, the factory bank, the voice), the
// parameters announced twice (reset, activation) and the reset for 48 kHz. Its share of the
// start-up goal (100 ms) is the ratio reported. The first build of a process also makes
// what is made once per process (the wave tables) and touches fresh memory, as the
// application's one build does: it is reported apart (first_ms); build_ms is the mean of
// the later ones.
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "IDeck/APP/IDeckAPP_host.h"
#include "sources/quavermill.h"

namespace {

constexpr double kStartupGoalMs = 100.0;

double BuildMs()
{
  const auto t0 = std::chrono::steady_clock::now();
  {
    ideck::IDeckAPPHost host(&ideck::MakePlug);
    ideck::IDeckAPP* plug = host.GetPlug();
    plug->OnParamReset(ideck::kReset);
    plug->OnActivate(true);
    plug->SetBlockSize(256);
    plug->SetSampleRate(48000.0);
    plug->OnReset();
    benchmark::DoNotOptimize(plug);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BuildInstrument(benchmark::State& state)
{
  // A home of its own: the instrument reads and writes its settings file there.
  char home[] = "/tmp/qm-bench-build-XXXXXX";
  if (!mkdtemp(home))
  {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  // The settings file is written by a first build in a child process, as an earlier start
  // of the application leaves it: this process's first build then starts as the
  // application's does.
  const pid_t child = fork();
  if (child == 0)
  {
    BuildMs();
    _exit(0);
  }
  if (child < 0 || waitpid(child, nullptr, 0) != child)
  {
    state.SkipWithError("no child process");
    return;
  }

  static double firstMs = -1;
  double sum = 0;
  int runs = 0;
  for (auto _ : state)
  {
    const double ms = BuildMs();
    state.SetIterationTime(ms / 1000.0);
    if (firstMs < 0)
    {
      firstMs = ms;
      continue;
    }
    sum += ms;
    ++runs;
  }
  system(("rm -rf '" + std::string(home) + "'").c_str());
  state.counters["first_ms"] = firstMs;
  state.counters["first_vs_goal"] = firstMs / kStartupGoalMs;
  if (runs == 0) return;
  state.counters["build_ms"] = sum / runs;
  state.counters["build_vs_goal"] = sum / runs / kStartupGoalMs;
}
BENCHMARK(BM_BuildInstrument)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
