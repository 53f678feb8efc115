// The instrument's whole editor as one frame: every control dirty, drawn by the Vellum back
// end on the headless GPU device (llvmpipe under the test command) and presented into its
// window, against cairo drawing the same bitmaps in the same run (the background and the
// current frame of every shown bitmap control at its place, scaled as the editor draws
// them, then read back). The cairo scene has no texts, so it is the lower bound of the
// editor's own picture. Argument: the draw scale in per cent (50 is the default size,
// 100 the canvas's pixels). Counters: frame_ms, cairo_ms and frame_vs_cairo.
#include <time.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ICanvas/IControlBases.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "platform/Display.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "platform/reference/ReferenceCanvas.h"
#include "sources/quavermill.h"
#include "tools/render_lib.h"

namespace {

using namespace ideck::icanvas;

constexpr int kCanvasW = 1768, kCanvasH = 1340;

double Now()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The instrument with its editor open in a window at the scale.
struct Editor
{
  qmrender::Session session;
  platform::Ref<platform::Window> window;
  ICanvasLinux* g = nullptr;

  explicit Editor(float scale)
  {
    session.Prepare(48000.0, 256);
    window = platform::MakeRef<platform::Window>(platform::Rect{0, 0, kCanvasW * scale, kCanvasH * scale}, 0);
    session.Plug().resizeUI(scale);
    session.Plug().OpenWindow(window->ContentView());
    g = static_cast<ICanvasLinux*>(session.Plug().GetUI());
  }
  ~Editor()
  {
    session.Plug().CloseWindow();
    window->Close();
  }
  bool Ok() const { return g && g->GetDrawContext() && g->GetView(); }
  void Frame()
  {
    g->SetAllControlsDirty();
    g->GetView()->Render();
  }
};

// The editor's bitmaps as cairo images, by resource name.
class CairoBitmaps
{
public:
  explicit CairoBitmaps(platform::ReferenceCanvas& canvas) : mCanvas(canvas) {}
  // The image of a resource; -1 when it cannot be read.
  int Get(const std::string& name)
  {
    const auto at = mImages.find(name);
    if (at != mImages.end()) return at->second;
    int id = -1;
    if (const platform::Ref<platform::Image> image = platform::Image::LoadNamed(name))
    {
      const int w = image->PixelWidth(), h = image->PixelHeight();
      std::vector<uint8_t> rgba((size_t)w * h * 4);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
          const uint32_t p = image->PixelAt(x, y);
          uint8_t* q = &rgba[((size_t)y * w + x) * 4];
          q[0] = p >> 16 & 255;
          q[1] = p >> 8 & 255;
          q[2] = p & 255;
          q[3] = p >> 24;
        }
      id = mCanvas.CreateImage(rgba.data(), w, h);
    }
    return mImages[name] = id;
  }

private:
  platform::ReferenceCanvas& mCanvas;
  std::map<std::string, int> mImages;
};

// One bitmap piece of the editor's picture: a frame of an image at a canvas place.
struct Piece
{
  int image;
  double x, y, w, h;  // canvas units
  double sx, sy;  // the frame's top-left in the image
};

// The pieces the editor shows now: its background, then every shown bitmap control's frame.
std::vector<Piece> PiecesOf(ICanvas& g, CairoBitmaps& bitmaps)
{
  std::vector<Piece> pieces;
  const int back = bitmaps.Get("back.jpg");
  if (back >= 0) pieces.push_back({back, 0, 0, kCanvasW, kCanvasH, 0, 0});
  for (int i = 0; i < g.NControls(); ++i)
  {
    IControl* c = g.GetControl(i);
    auto* b = dynamic_cast<IBitmapBase*>(c);
    if (!b || c->IsHidden() || !b->GetBitmap().GetResourceName()[0]) continue;
    const IBitmap& bm = b->GetBitmap();
    const int image = bitmaps.Get(bm.GetResourceName());
    if (image < 0) continue;
    const int frame = IBitmapBase::FrameForValue(c->GetValue(), bm.N()) - 1;
    const double fw = bm.FW(), fh = bm.FH();
    const IRECT& r = c->GetTargetRECT();
    pieces.push_back({image, r.L, r.T, fw, fh, bm.GetFramesAreHorizontal() ? frame * fw : 0.,
                      bm.GetFramesAreHorizontal() ? 0. : frame * fh});
  }
  return pieces;
}

void DrawWithCairo(platform::ReferenceCanvas& canvas, const std::vector<Piece>& pieces, double scale)
{
  canvas.Save();
  canvas.Scale(scale, scale);
  for (const Piece& p : pieces)
  {
    canvas.NewPath();
    canvas.Rectangle(p.x, p.y, p.w, p.h);
    canvas.SetImage(p.image, p.x - p.sx, p.y - p.sy);
    canvas.Fill();
  }
  canvas.Restore();
  canvas.ReadRGBA();
}

void BM_EditorFrame(benchmark::State& state)
{
  const float scale = (float)state.range(0) / 100.f;
  if (!platform::OpenDisplay())
  {
    state.SkipWithError("no X display");
    return;
  }
  Editor editor(scale);
  if (!editor.Ok())
  {
    state.SkipWithError("no GPU renderer on the headless device");
    return;
  }
  platform::ReferenceCanvas canvas((int)(kCanvasW * scale), (int)(kCanvasH * scale));
  CairoBitmaps bitmaps(canvas);
  const std::vector<Piece> pieces = PiecesOf(*editor.g, bitmaps);
  for (int i = 0; i < 3; ++i)  // warm-up: glyphs, bitmaps, buffers
  {
    editor.Frame();
    DrawWithCairo(canvas, pieces, scale);
  }
  // Alternating, so that both see the same load.
  double frame = 0, cairo = 0;
  int runs = 0;
  for (auto _ : state)
  {
    double t0 = Now();
    editor.Frame();
    frame += Now() - t0;
    t0 = Now();
    DrawWithCairo(canvas, pieces, scale);
    cairo += Now() - t0;
    ++runs;
  }
  state.counters["frame_ms"] = frame / runs * 1e3;
  state.counters["cairo_ms"] = cairo / runs * 1e3;
  state.counters["frame_vs_cairo"] = frame / cairo;
  state.counters["pieces"] = (double)pieces.size();
}

}  // namespace

BENCHMARK(BM_EditorFrame)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

BENCHMARK_MAIN();
