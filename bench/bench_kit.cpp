// Containers against the standard library, measured in the same run.
//
// Each benchmark times the KIT container and a reference doing the same work inside one
// iteration (the benchmark's own time covers both) and sets counters:
//   kit_ns_per_op, ref_ns_per_op, and ratio_vs_<reference> = KIT time / reference time
// (below 1 means the KIT container was faster).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <strings.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "KIT/KIT_AssocArray.h"
#include "KIT/KIT_String.h"
#include "bench/bench_timing.h"

namespace {

using qmbench::TimeNs;

void SetCounters(benchmark::State& state, const char* ratioName, double kitNs, double refNs, double ops)
{
  state.counters["kit_ns_per_op"] = kitNs / ops;
  state.counters["ref_ns_per_op"] = refNs / ops;
  state.counters[ratioName] = refNs > 0 ? kitNs / refNs : 0;
}

// Building a text from many formatted pieces, as parameter JSON and display texts are made.
void BM_AppendFormatted(benchmark::State& state)
{
  const int pieces = (int)state.range(0);
  double kitNs = 0, refNs = 0, ops = 0;
  for (auto _ : state)
  {
    kitNs += TimeNs([&] {
      KIT_String s;
      for (int i = 0; i < pieces; ++i)
        s.AppendFormatted(64, "\"id\":%i, \"v\":%f, \"n\":\"%s\", ", i, i * 0.25, "name");
      benchmark::DoNotOptimize(s.Get());
    });
    refNs += TimeNs([&] {
      std::string s;
      char tmp[65];
      for (int i = 0; i < pieces; ++i)
      {
        const int n = snprintf(tmp, sizeof(tmp), "\"id\":%i, \"v\":%f, \"n\":\"%s\", ", i, i * 0.25, "name");
        s.append(tmp, (size_t)(n < 64 ? n : 64));
      }
      benchmark::DoNotOptimize(s.data());
    });
    ops += pieces;
  }
  SetCounters(state, "ratio_vs_std_string_snprintf", kitNs, refNs, ops);
}

std::vector<intptr_t> RandomKeys(int n, unsigned seed)
{
  std::mt19937_64 rng(seed);
  std::vector<intptr_t> keys((size_t)n);
  for (auto& k : keys) k = (intptr_t)(rng() >> 1);
  return keys;
}

// Inserting n distinct keys in random order into an empty array.
void BM_AssocArrayInsert(benchmark::State& state)
{
  const int n = (int)state.range(0);
  const std::vector<intptr_t> keys = RandomKeys(n, 7);
  double kitNs = 0, refNs = 0, ops = 0;
  for (auto _ : state)
  {
    kitNs += TimeNs([&] {
      KIT_PtrKeyedArray<intptr_t> a;
      for (intptr_t k : keys) a.Insert(k, k);
      benchmark::DoNotOptimize(a.GetSize());
    });
    refNs += TimeNs([&] {
      std::map<intptr_t, intptr_t> m;
      for (intptr_t k : keys) m[k] = k;
      benchmark::DoNotOptimize(m.size());
    });
    ops += n;
  }
  SetCounters(state, "ratio_vs_std_map", kitNs, refNs, ops);
}

// Looking up n present keys in random order.
void BM_AssocArrayLookup(benchmark::State& state)
{
  const int n = (int)state.range(0);
  const std::vector<intptr_t> keys = RandomKeys(n, 11);
  std::vector<intptr_t> probes = keys;
  std::shuffle(probes.begin(), probes.end(), std::mt19937(3));
  KIT_PtrKeyedArray<intptr_t> a;
  std::map<intptr_t, intptr_t> m;
  for (intptr_t k : keys)
  {
    a.Insert(k, k);
    m[k] = k;
  }
  double kitNs = 0, refNs = 0, ops = 0;
  for (auto _ : state)
  {
    intptr_t sumA = 0, sumM = 0;
    kitNs += TimeNs([&] {
      for (intptr_t k : probes) sumA += a.Get(k);
      benchmark::DoNotOptimize(sumA);
    });
    refNs += TimeNs([&] {
      for (intptr_t k : probes) sumM += m.find(k)->second;
      benchmark::DoNotOptimize(sumM);
    });
    ops += n;
  }
  SetCounters(state, "ratio_vs_std_map", kitNs, refNs, ops);
}

// String keys compared without case, as ini sections and keys are: insert and lookup.
void BM_StringKeyedArrayInsertLookup(benchmark::State& state)
{
  const int n = (int)state.range(0);
  std::vector<std::string> names;
  std::mt19937 rng(5);
  for (int i = 0; i < n; ++i) names.push_back("Key_" + std::to_string(rng() % 1000000) + "_" + std::to_string(i));
  struct CaseLess
  {
    bool operator()(const std::string& x, const std::string& y) const { return strcasecmp(x.c_str(), y.c_str()) < 0; }
  };
  double kitNs = 0, refNs = 0, ops = 0;
  for (auto _ : state)
  {
    kitNs += TimeNs([&] {
      KIT_StringKeyedArray<int> a(false);
      for (int i = 0; i < n; ++i) a.Insert(names[(size_t)i].c_str(), i);
      long sum = 0;
      for (const auto& s : names) sum += a.Get(s.c_str());
      benchmark::DoNotOptimize(sum);
    });
    refNs += TimeNs([&] {
      std::map<std::string, int, CaseLess> m;
      for (int i = 0; i < n; ++i) m.emplace(names[(size_t)i], i);
      long sum = 0;
      for (const auto& s : names) sum += m.find(s)->second;
      benchmark::DoNotOptimize(sum);
    });
    ops += 2.0 * n;
  }
  SetCounters(state, "ratio_vs_std_map", kitNs, refNs, ops);
}

}  // namespace

BENCHMARK(BM_AppendFormatted)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_AssocArrayInsert)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_AssocArrayLookup)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_StringKeyedArrayInsertLookup)->Arg(64)->Arg(1024);

BENCHMARK_MAIN();
