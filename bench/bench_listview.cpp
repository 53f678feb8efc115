// The list view with 100,000 rows of two text columns: the time to insert every row, and
// the time to draw one screen (320 x 400 points) of it, each against the desktop toolkit's
// own list (a tree view over a list store) holding the same rows, in the same run. Needs a
// display for the toolkit. Counters:
//   ratio   list view time / toolkit list time (goal: 1.5 or less)
#include "KIT/sash/sash-listview.h"
#include "bench_timing.h"
#include "platform/Display.h"
#include "platform/Graphics.h"
#include "platform/reference/ReferenceListView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000, kWidth = 320, kHeight = 400;

const std::vector<std::string>& Texts()
{
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (int i = 0; i < kRows; i++)
    {
      t.push_back("Step " + std::to_string(i));
      t.push_back(std::to_string((i * 37) % 128));
    }
    return t;
  }();
  return texts;
}

platform::Ref<Sash_vQuavermill_listview> MakeList()
{
  platform::Ref<Sash_vQuavermill_listview> lv(new Sash_vQuavermill_listview({0, 0, kWidth, kHeight}));
  lv->setSashStyle(LVS_REPORT);
  lv->SetHasHeader(true);
  LVCOLUMN col{};
  col.mask = LVCF_WIDTH | LVCF_TEXT;
  col.cx = kWidth / 2;
  col.pszText = const_cast<char*>("Column");
  ListView_InsertColumn(SASH_HandleOf(lv.get()), 0, &col);
  ListView_InsertColumn(SASH_HandleOf(lv.get()), 1, &col);
  return lv;
}

void Fill(Sash_vQuavermill_listview* lv)
{
  HWND h = SASH_HandleOf(lv);
  const auto& t = Texts();
  LVITEM it{};
  it.mask = LVIF_TEXT;
  for (int i = 0; i < kRows; i++)
  {
    it.iItem = i;
    it.pszText = const_cast<char*>(t[(size_t)i * 2].c_str());
    ListView_InsertItem(h, &it);
    ListView_SetItemText(h, i, 1, t[(size_t)i * 2 + 1].c_str());
  }
}

void BM_ListViewInsert(benchmark::State& state)
{
  platform::reference::ToolkitList toolkit(kWidth, kHeight, 2);
  if (!toolkit.Ok()) return state.SkipWithError("the toolkit's list needs a display");
  double ours = 0, theirs = 0;
  for (auto _ : state)
  {
    auto lv = MakeList();
    ours += qmbench::TimeNs([&] { Fill(lv.get()); });
    theirs += qmbench::TimeNs([&] { toolkit.Fill(Texts()); });
    benchmark::DoNotOptimize(ListView_GetItemCount(SASH_HandleOf(lv.get())) + toolkit.RowCount());
  }
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_ListViewInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListViewDrawScreen(benchmark::State& state)
{
  platform::reference::ToolkitList toolkit(kWidth, kHeight, 2);
  if (!toolkit.Ok()) return state.SkipWithError("the toolkit's list needs a display");
  toolkit.Fill(Texts());
  auto lv = MakeList();
  Fill(lv.get());
  const int stride = platform::Graphics::StrideForWidth(kWidth);
  std::vector<uint32_t> ourPixels((size_t)stride / 4 * kHeight), theirPixels(ourPixels.size());
  auto g = platform::Graphics::CreateForPixels(ourPixels.data(), kWidth, kHeight, stride);
  toolkit.DrawScreen(theirPixels.data(), stride);  // the first draw lays the rows out
  double ours = 0, theirs = 0;
  for (auto _ : state)
  {
    ours += qmbench::TimeNs([&] { lv->Draw(*g, lv->Bounds()); });
    theirs += qmbench::TimeNs([&] { toolkit.DrawScreen(theirPixels.data(), stride); });
  }
  state.counters["ratio"] = ours / theirs;
  // How much of each picture is not background: both must have drawn their rows.
  auto ink = [](const std::vector<uint32_t>& px) {
    std::map<uint32_t, size_t> counts;
    for (uint32_t p : px) counts[p & 0xFFFFFF]++;
    size_t most = 0;
    for (const auto& [value, n] : counts) most = std::max(most, n);
    return 1.0 - (double)most / (double)px.size();
  };
  state.counters["ink"] = ink(ourPixels);
  state.counters["toolkit_ink"] = ink(theirPixels);
}
BENCHMARK(BM_ListViewDrawScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
