// The window layer's paint path: one frame of a 1000 x 700 window holding 100 child window
// views (10 x 10), each painting a filled box, an outlined rectangle and a line of text
// through WM_PAINT and the device-context calls. The reference draws the same primitives
// straight on cairo through the platform's drawing context (a thin wrapper over cairo and
// Pango) into a surface of the same size, in the same run. Counter:
//   ratio   layer time per frame / reference time per frame (goal: 1.5 or less)
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int kCols = 10, kRows = 10, kCellW = 100, kCellH = 70;

LRESULT CellProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  if (msg != WM_PAINT) return DefWindowProc(h, msg, w, l);
  static HBRUSH fill = CreateSolidBrush(0xD0D8E0), box = CreateSolidBrush(0x4060A0);
  static HPEN pen = CreatePen(0, 1, 0x202020);
  static HFONT font = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  HDC dc = (HDC)w;
  RECT all = {0, 0, kCellW, kCellH}, inner = {10, 10, 40, 30};
  SASH_FillRect(dc, &all, fill);
  SelectObject(dc, box);
  SelectObject(dc, pen);
  Rectangle(dc, inner.left, inner.top, inner.right, inner.bottom);
  SelectObject(dc, font);
  SetTextColor(dc, 0x000000);
  RECT text = {10, 40, kCellW, kCellH};
  SASH_DrawText(dc, "Step 12", -1, &text, DT_SINGLELINE);
  return 0;
}

struct LayerScene
{
  platform::Ref<platform::Window> window{new platform::Window({0, 0, kCols* kCellW, kRows* kCellH}, 0)};
  platform::Ref<Sash_vQuavermill_hwnd> content =
    Sash_vQuavermill_hwnd::InitChild(nullptr, SASH_HandleOf(window.get()), nullptr, 0);
  std::vector<platform::Ref<Sash_vQuavermill_hwnd>> cells;
  LayerScene()
  {
    for (int i = 0; i < kCols * kRows; i++)
    {
      auto c = Sash_vQuavermill_hwnd::InitChild(nullptr, SASH_HandleOf(content.get()), CellProc, 0);
      SetWindowPos(SASH_HandleOf(c.get()), nullptr, (i % kCols) * kCellW, (i / kCols) * kCellH, kCellW, kCellH,
                   SWP_NOZORDER);
      ShowWindow(SASH_HandleOf(c.get()), SW_SHOW);
      cells.push_back(c);
    }
    ShowWindow(SASH_HandleOf(content.get()), SW_SHOWNA);
  }
  ~LayerScene() { window->Close(); }
  void Frame()
  {
    InvalidateRect(SASH_HandleOf(content.get()), nullptr, 0);
    window->DisplayIfNeeded();
  }
};

struct CairoScene
{
  std::vector<uint32_t> pixels = std::vector<uint32_t>((size_t)kCols * kCellW * kRows * kCellH);
  std::unique_ptr<platform::Graphics> g =
    platform::Graphics::CreateForPixels(pixels.data(), kCols* kCellW, kRows* kCellH, kCols* kCellW * 4);
  platform::Ref<platform::Font> font = platform::Font::Create("DejaVu Sans", 12);
  void Frame()
  {
    for (int i = 0; i < kCols * kRows; i++)
    {
      const double x = (i % kCols) * kCellW, y = (i / kCols) * kCellH;
      g->SaveState();
      g->Translate(x, y);
      g->ClipToRect({0, 0, kCellW, kCellH});
      g->SetFillColor({0xD0 / 255.0, 0xD8 / 255.0, 0xE0 / 255.0, 1});
      g->FillRect({0, 0, kCellW, kCellH});
      g->SetFillColor({0x40 / 255.0, 0x60 / 255.0, 0xA0 / 255.0, 1});
      g->FillRect({10, 10, 30, 20});
      g->SetStrokeColor({0.125, 0.125, 0.125, 1});
      g->SetLineWidth(1);
      g->StrokeRect({10, 10, 30, 20});
      platform::TextLine line(*font, "Step 12");
      const platform::Color black{0, 0, 0, 1};
      g->DrawText(line, 10, 40 + line.Ascent(), &black);
      g->RestoreState();
    }
  }
};

template <class Scene>
double SecondsPerFrame(Scene& s, int frames)
{
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; i++) s.Frame();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / frames;
}

void BM_PaintHundredChildViews(benchmark::State& state)
{
  LayerScene layer;
  CairoScene cairo;
  layer.Frame();  // warm the caches of both
  cairo.Frame();
  // Both drew the scene: a cell's background in the last cell.
  const int x = kCols * kCellW - 5, y = kRows * kCellH - 5;
  if ((layer.window->BackingPixel(x, y) & 0xFFFFFF) != 0xD0D8E0u ||
      (cairo.pixels[(size_t)y * kCols * kCellW + x] & 0xFFFFFF) != 0xD0D8E0u)
  {
    state.SkipWithError("a scene was not drawn");
    return;
  }
  double layerTime = 0, cairoTime = 0;
  for (auto _ : state)
  {
    layerTime += SecondsPerFrame(layer, 5);
    cairoTime += SecondsPerFrame(cairo, 5);
  }
  state.counters["ratio"] = cairoTime > 0 ? layerTime / cairoTime : 0;
  state.counters["layer_ms"] = 1000 * layerTime / state.iterations();
  state.counters["cairo_ms"] = 1000 * cairoTime / state.iterations();
}
BENCHMARK(BM_PaintHundredChildViews)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
