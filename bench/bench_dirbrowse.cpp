// The directory browser's scan of a folder of 10,000 files (and of 100 folders of 100 files)
// against the plain walk of the same folders with opendir/readdir that only collects the
// names, timed in the same iteration. Counters: browse_ms (the whole scan into the menu,
// sorted items and file list), walk_ms, and ratio_vs_readdir = browse / walk.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ICanvas/Controls/IDirBrowseControlBase.h"
#include "bench/bench_timing.h"

namespace {

using namespace ideck::icanvas;

class Browser : public IDirBrowseControlBase
{
public:
  Browser() : IDirBrowseControlBase(IRECT(0, 0, 100, 20), "qmp", false) {}
};

// A folder of files (spread over sub-folders when folders > 0), removed at exit.
std::string MakeTree(int files, int folders)
{
  char pattern[] = "/tmp/qm_bench_dirbrowse_XXXXXX";
  if (!mkdtemp(pattern)) return "";
  const std::string root = pattern;
  for (int i = 0; i < files; ++i)
  {
    std::string dir = root;
    if (folders > 0)
    {
      dir += "/f" + std::to_string(i % folders);
      mkdir(dir.c_str(), 0755);
    }
    char name[32];
    snprintf(name, sizeof(name), "/p%05d.qmp", (i * 7919) % files);
    if (FILE* f = fopen((dir + name).c_str(), "w")) fclose(f);
  }
  return root;
}

void Walk(const std::string& path, std::vector<std::string>& names)
{
  DIR* d = opendir(path.c_str());
  if (!d) return;
  while (dirent* e = readdir(d))
  {
    if (e->d_name[0] == '.') continue;
    if (e->d_type == DT_DIR)
      Walk(path + "/" + e->d_name, names);
    else
      names.emplace_back(path + "/" + e->d_name);
  }
  closedir(d);
}

void BM_Scan(benchmark::State& state)
{
  const std::string root = MakeTree(10000, (int)state.range(0));
  if (root.empty())
  {
    state.SkipWithError("no temporary folder");
    return;
  }
  Browser browser;
  browser.AddPath(root.c_str(), "");
  double browseNs = 0, walkNs = 0;
  for (auto _ : state)
  {
    browseNs += qmbench::TimeNs([&] { browser.SetupMenu(); });
    std::vector<std::string> names;
    walkNs += qmbench::TimeNs([&] { Walk(root, names); });
    benchmark::DoNotOptimize(names.data());
  }
  const double n = (double)state.iterations();
  state.counters["items"] = browser.NItems();
  state.counters["browse_ms"] = browseNs / n / 1e6;
  state.counters["walk_ms"] = walkNs / n / 1e6;
  state.counters["ratio_vs_readdir"] = walkNs > 0 ? browseNs / walkNs : 0;
  if (std::system(("rm -rf '" + root + "'").c_str()) != 0) state.SkipWithError("the folder stays");
}
BENCHMARK(BM_Scan)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
