// Parsing settings files of many sections, against the standard library in the same run.
//
// Each iteration parses and writes back a text of n section headers (one key each, names
// in falling order, so that every new section sorts before all earlier ones) with the ini
// layer, and the same text into a std::map keyed by the folded name as the reference.
// Counters: ini_ns_per_section, ref_ns_per_section and ratio_vs_std_map = ini time /
// reference time. A parse that grows faster than n log n shows as a ratio that climbs with n.
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "KIT/sash/sash-ini.h"
#include "bench/bench_timing.h"

namespace {

using qmbench::TimeNs;

std::string SectionsText(int n)
{
  std::string text;
  char line[48];
  for (int i = 0; i < n; ++i)
  {
    snprintf(line, sizeof(line), "[Section%07d]\nkey=%d\n", 9999999 - i, i);
    text += line;
  }
  return text;
}

// The reference: the same lines into a sorted map of folded names, written back.
std::string ReferenceNormalize(const std::string& text)
{
  std::map<std::string, std::pair<std::string, std::string>> sections;
  std::string* current = nullptr;
  size_t pos = 0;
  while (pos < text.size())
  {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line[0] == '[')
    {
      const std::string name = line.substr(1, line.find(']') - 1);
      std::string folded = name;
      for (char& c : folded) c = (char)tolower((unsigned char)c);
      auto& entry = sections[folded];
      if (entry.first.empty()) entry.first = name;
      entry.second.clear();
      current = &entry.second;
    }
    else if (current)
    {
      *current += line + "\n";
    }
  }
  std::string out;
  for (const auto& [folded, entry] : sections) out += "[" + entry.first + "]\n" + entry.second + "\n";
  return out;
}

void BM_IniManySections(benchmark::State& state)
{
  const int n = (int)state.range(0);
  const std::string text = SectionsText(n);
  double iniNs = 0, refNs = 0, sections = 0;
  for (auto _ : state)
  {
    iniNs += TimeNs([&] {
      std::string out = SASH_Ini_Normalize(text.data(), text.size());
      benchmark::DoNotOptimize(out.data());
    });
    refNs += TimeNs([&] {
      std::string out = ReferenceNormalize(text);
      benchmark::DoNotOptimize(out.data());
    });
    sections += n;
  }
  state.counters["ini_ns_per_section"] = iniNs / sections;
  state.counters["ref_ns_per_section"] = refNs / sections;
  state.counters["ratio_vs_std_map"] = refNs > 0 ? iniNs / refNs : 0;
}
// Up to the largest file the ini layer reads (4 MB is about 160,000 of these sections).
BENCHMARK(BM_IniManySections)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
