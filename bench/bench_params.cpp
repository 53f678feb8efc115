// Parameter value conversions, plain <-> normalised, through each shape. Every benchmark
// times, in the same iterations, a reference: the plain linear mapping written inline
// (with clamping), over the same values. The counters give nanoseconds per conversion for
// both and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "IDeck/IDeckParameter.h"

using ideck::IParam;

namespace {

constexpr int kValues = 1024;
constexpr double kMin = 20.0;
constexpr double kMax = 20000.0;

enum ShapeKind
{
  kLinear,
  kLinearStepped,
  kPowCurve,
  kExp
};

void InitParam(IParam& p, ShapeKind kind)
{
  switch (kind)
  {
    case kLinear: p.InitDouble("lin", 440, kMin, kMax, 0.01); break;
    case kLinearStepped: p.InitDouble("step", 440, kMin, kMax, 1, "", IParam::kFlagStepped); break;
    case kPowCurve: p.InitDouble("pow", 440, kMin, kMax, 0.01, "", 0, "", IParam::ShapePowCurve(3.0)); break;
    case kExp: p.InitFrequency("exp", 440, kMin, kMax, 0.01); break;
  }
}

// Deterministic values in [lo, hi], a few of them slightly outside so that clamping runs.
std::vector<double> Values(double lo, double hi)
{
  std::vector<double> v(kValues);
  uint32_t x = 12345;
  for (double& d : v)
  {
    x = x * 1664525u + 1013904223u;
    d = lo + (hi - lo) * ((double)(x >> 8) / (double)(1u << 24) * 1.02 - 0.01);
  }
  return v;
}

inline double RefToNormalized(double v)
{
  return std::clamp((std::clamp(v, kMin, kMax) - kMin) / (kMax - kMin), 0.0, 1.0);
}
inline double RefFromNormalized(double n)
{
  return std::clamp(kMin + std::clamp(n, 0.0, 1.0) * (kMax - kMin), kMin, kMax);
}

using Clock = std::chrono::steady_clock;

// Runs ref and subject over the values once per iteration, timing each, and reports both.
template <class Ref, class Subject>
void Compare(benchmark::State& state, const std::vector<double>& values, Ref ref, Subject subject)
{
  double refNs = 0.0, subjectNs = 0.0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    double a = 0.0;
    for (double v : values) a += ref(v);
    benchmark::DoNotOptimize(a);
    const auto t1 = Clock::now();
    double b = 0.0;
    for (double v : values) b += subject(v);
    benchmark::DoNotOptimize(b);
    const auto t2 = Clock::now();
    refNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    subjectNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double conversions = (double)state.iterations() * kValues;
  state.counters["ns_per_conv"] = subjectNs / conversions;
  state.counters["ref_ns_per_conv"] = refNs / conversions;
  state.counters["ratio_vs_ref"] = refNs > 0.0 ? subjectNs / refNs : 0.0;
  state.SetItemsProcessed((int64_t)conversions);
}

void BM_ToNormalized(benchmark::State& state, ShapeKind kind)
{
  IParam p;
  InitParam(p, kind);
  Compare(state, Values(kMin, kMax), RefToNormalized, [&p](double v) { return p.ToNormalized(v); });
}

void BM_FromNormalized(benchmark::State& state, ShapeKind kind)
{
  IParam p;
  InitParam(p, kind);
  Compare(state, Values(0.0, 1.0), RefFromNormalized, [&p](double n) { return p.FromNormalized(n); });
}

// The editor's path: SetNormalized (two roundings and clampings, atomic store), then the
// value read back as processing reads it.
void BM_SetNormalizedThenValue(benchmark::State& state, ShapeKind kind)
{
  IParam p;
  InitParam(p, kind);
  Compare(state, Values(0.0, 1.0), RefFromNormalized, [&p](double n) {
    p.SetNormalized(n);
    return p.Value();
  });
}

}  // namespace

int main(int argc, char** argv)
{
  const struct
  {
    const char* name;
    ShapeKind kind;
  } shapes[] = {{"linear", kLinear}, {"linear_stepped", kLinearStepped}, {"pow_curve", kPowCurve}, {"exp", kExp}};
  for (const auto& s : shapes)
  {
    benchmark::RegisterBenchmark((std::string("ToNormalized/") + s.name).c_str(), BM_ToNormalized, s.kind);
    benchmark::RegisterBenchmark((std::string("FromNormalized/") + s.name).c_str(), BM_FromNormalized, s.kind);
    benchmark::RegisterBenchmark((std::string("SetNormalizedThenValue/") + s.name).c_str(), BM_SetNormalizedThenValue,
                                 s.kind);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
