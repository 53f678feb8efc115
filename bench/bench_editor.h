// An editor open in a window of the window layer: its Linux platform class draws it with
// Vellum on the headless GPU and presents it into the window's backing store. For benchmarks
// that time the editor's drawing cycle against cairo drawing the same scene in the same run.
#pragma once

#include <vector>

#include <benchmark/benchmark.h>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "bench/bench_timing.h"
#include "platform/Window.h"

namespace qmbench {

class OpenEditor
{
public:
  // Opens the delegate's editor (its graphics function makes an ICanvasLinux) in a window of
  // width x height pixels.
  OpenEditor(ideck::icanvas::ICEditorDelegate& dlg, double width, double height) : mDlg(dlg)
  {
    mWindow = platform::MakeRef<platform::Window>(platform::Rect{0, 0, width, height}, 0);
    dlg.OpenWindow(mWindow->ContentView());
    mG = static_cast<ideck::icanvas::ICanvasLinux*>(dlg.GetUI());
  }
  ~OpenEditor()
  {
    mDlg.CloseWindow();
    mWindow->Close();
  }
  OpenEditor(const OpenEditor&) = delete;
  OpenEditor& operator=(const OpenEditor&) = delete;

  // False without a GPU renderer on the headless device.
  bool Ok() const { return mG && mG->GetDrawContext(); }
  ideck::icanvas::ICanvasLinux* G() const { return mG; }
  // Draws what is dirty and presents it, as a display tick does.
  void Render() { mG->GetView()->Render(); }

private:
  ideck::icanvas::ICEditorDelegate& mDlg;
  platform::Ref<platform::Window> mWindow;
  ideck::icanvas::ICanvasLinux* mG = nullptr;
};

// The medians of a redraw benchmark's four series (seconds) and their ratios, as counters:
// full_ms, dirty_ms, cairo_full_ms, cairo_dirty_ms, full_vs_cairo, dirty_vs_cairo.
inline void ReportRedraw(benchmark::State& state, const std::vector<double>& full, const std::vector<double>& dirty,
                         const std::vector<double>& cairoFull, const std::vector<double>& cairoDirty)
{
  const double f = Median(full), d = Median(dirty), cf = Median(cairoFull), cd = Median(cairoDirty);
  state.counters["full_ms"] = f * 1e3;
  state.counters["dirty_ms"] = d * 1e3;
  state.counters["cairo_full_ms"] = cf * 1e3;
  state.counters["cairo_dirty_ms"] = cd * 1e3;
  state.counters["full_vs_cairo"] = f / cf;
  state.counters["dirty_vs_cairo"] = d / cd;
}

}  // namespace qmbench
