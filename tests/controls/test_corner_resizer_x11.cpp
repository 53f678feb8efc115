// The corner resizer in a real window under the X server: a real drag on the handle resizes
// the window (by draw scale or by size, as the resizer's mode says) and a real double click
// restores the first size. Sizes are read back from the X server, not only from the context.
#include "ICanvas/Controls/ICornerResizerControl.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "canvas/canvas_fixture.h"
#include "common/x11_window.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

#include <cmath>

namespace qmtest {
namespace {

const IColor kPanelColour(255, 236, 232, 224);
const IColor kHandle(255, 192, 48, 32);
const IColor kHandleDragged(255, 32, 64, 192);
constexpr int kW = 220, kH = 120, kHandleSize = 20;

// The window's size as the X server has it (from its xwd dump), {0, 0} when it cannot be read.
std::pair<int, int> ServerSize(unsigned long xid)
{
  const platform::Ref<platform::Image> shot = GrabXWindow(xid);
  return shot ? std::pair<int, int>{shot->PixelWidth(), shot->PixelHeight()} : std::pair<int, int>{0, 0};
}

// The editor's background: it covers the whole editor at every size.
class Backdrop : public IControl
{
public:
  explicit Backdrop(const IRECT& r) : IControl(r) { SetIgnoreMouse(true); }
  void Draw(ICanvas& g) override { g.FillRect(kPanelColour, mRECT); }
  void OnResize() override { mRECT = mTargetRECT = GetUI()->GetBounds(); }
};

// An editor with nothing but a background and the corner resizer. It stands in for the host
// too: asked to resize from the editor, it resizes its window with the top-left corner kept,
// as a user dragging the bottom-right corner expects.
class ResizableEditor : public ICEditorDelegate
{
public:
  explicit ResizableEditor(EUIResizerMode mode) : ICEditorDelegate(0)
  {
    SetMakeGraphicsFunc([this] { return new ICanvasLinux(*this, kW, kH, 60, 1.f); });
    SetLayoutFunc([mode](ICanvas* g) {
      g->SetScaleConstraints(0.5f, 2.f);
      g->AttachBackgroundControl(new Backdrop(g->GetBounds()));
      g->AttachCornerResizer(mode, false, kHandle, kHandle, kHandleDragged, (float)kHandleSize);
    });
  }
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  bool EditorResizeFromUI(int width, int height, bool needsPlatformResize) override
  {
    if (!needsPlatformResize || !mWindow) return true;
    const platform::Rect f = mWindow->Frame();
    mWindow->SetFrame({f.x, f.y + f.h - height, (double)width, (double)height}, false);
    return true;
  }
  platform::Window* mWindow = nullptr;
};

class CornerResizerX11 : public ::testing::Test
{
protected:
  void TearDown() override
  {
    if (plug) plug->CloseWindow();
    if (window) window->Close();
  }
  void Open(EUIResizerMode mode)
  {
    plug = std::make_unique<ResizableEditor>(mode);
    window = platform::MakeRef<platform::Window>(platform::Rect{100, 500, kW, kH},
                                                 platform::Window::kTitled | platform::Window::kResizable);
    plug->mWindow = window.get();
    plug->OpenWindow(window->ContentView());
    window->MakeKeyAndOrderFront();
    ASSERT_TRUE(window->IsRealised());
    ASSERT_TRUE(WaitFor([&] { return View()->FramesDrawn() > 0 && window->PresentCount() > 0; }));
  }
  ICanvas* G() { return plug->GetUI(); }
  ICanvasView* View() { return static_cast<ICanvasLinux*>(G())->GetView(); }
  std::string Xid() { return std::to_string(window->NativeId()); }
  // Waits until the server's window has the given size (within a pixel of rounding).
  ::testing::AssertionResult ServerSizeBecomes(int w, int h)
  {
    std::pair<int, int> s;
    const bool ok = WaitFor([&] {
      s = ServerSize(window->NativeId());
      return std::abs(s.first - w) <= 1 && std::abs(s.second - h) <= 1;
    });
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the server's window is " << s.first << "x" << s.second << ", not " << w
                                         << "x" << h;
  }
  // The handle shows in the bottom-right corner of the window the server shows, at its full
  // size: its colour just inside the corner and near the left end of its bottom edge, the
  // background beside the triangle.
  ::testing::AssertionResult HandleInTheCorner(int w, int h, const IColor& colour)
  {
    const uint32_t want = (uint32_t)colour.R << 16 | (uint32_t)colour.G << 8 | (uint32_t)colour.B;
    const uint32_t bg = (uint32_t)kPanelColour.R << 16 | (uint32_t)kPanelColour.G << 8 | (uint32_t)kPanelColour.B;
    uint32_t corner = 0, baseEnd = 0, beside = 0;
    const bool ok = WaitFor([&] {
      platform::Ref<platform::Image> shot = GrabXWindow(window->NativeId());
      if (!shot || shot->PixelWidth() != w || shot->PixelHeight() != h) return false;
      corner = shot->PixelAt(w - 3, h - 3) & 0xFFFFFF;
      baseEnd = shot->PixelAt(w - kHandleSize + 4, h - 2) & 0xFFFFFF;
      beside = shot->PixelAt(w - 3 - 2 * kHandleSize, h - 3) & 0xFFFFFF;
      return corner == want && baseEnd == want && beside == bg;
    });
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "corner pixel " << corner << ", left end of the base "
                                         << baseEnd << " (want " << want << "), beside it " << beside << " (want " << bg
                                         << ")";
  }

  std::unique_ptr<ResizableEditor> plug;
  platform::Ref<platform::Window> window;
};

// One drag per mode: pressed in the handle at (208, 112), moved in steps to the end point
// (window pixels), released; then a double click on the handle where it now shows. The
// window's bottom-right corner follows the pointer.
struct DragCase
{
  EUIResizerMode mode;
  int endX, endY;  // where the drag ends, in pixels of the window
  int width, height;  // the context's size in points after the drag
  float scale;  // the context's draw scale after the drag
  int serverW, serverH;  // the window's size on the server after the drag
};

TEST_F(CornerResizerX11, RealDragResizesTheWindowAndDoubleClickRestoresIt)
{
  QM_REQUIRE_DISPLAY();
  const DragCase cases[] = {
    // The corner keeps its distance from the pointer, (12, 8) at the press.
    // By scale: the corner at (324, 176), 176 / 120 = 1.4667 < 324 / 220 sets the scale; the
    // size in points stays.
    {kResizeModeScale, 312, 168, kW, kH, 1.4667f, 322, 176},
    // By size: the corner's position becomes the size, the scale stays 1.
    {kResizeModeSize, 300, 170, 312, 178, 1.f, 312, 178},
  };
  for (const DragCase& c : cases)
  {
    SCOPED_TRACE(c.mode == kResizeModeScale ? "by scale" : "by size");
    Open(c.mode);
    ASSERT_TRUE(ServerSizeBecomes(kW, kH));
    ASSERT_TRUE(HandleInTheCorner(kW, kH, kHandle));

    ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 208 112 mousedown 1"));
    ASSERT_TRUE(WaitFor([&] { return G()->IsDragResizing(); })) << "the press did not reach the handle";
    // Half way first, then to the end: each move resizes the window while the button is held.
    const int midX = (208 + c.endX) / 2, midY = (112 + c.endY) / 2;
    ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync " + std::to_string(midX) + " " + std::to_string(midY)));
    ASSERT_TRUE(WaitFor([&] { return G()->WindowWidth() > kW; })) << "the first move did not grow the window";
    ASSERT_TRUE(
      XTest("mousemove --window " + Xid() + " --sync " + std::to_string(c.endX) + " " + std::to_string(c.endY)));
    ASSERT_TRUE(WaitFor([&] { return std::abs(G()->WindowWidth() - c.serverW) <= 1; }))
      << "the context is " << G()->WindowWidth() << " pixels wide";
    ASSERT_TRUE(ServerSizeBecomes(c.serverW, c.serverH));
    ASSERT_TRUE(XTest("mouseup 1"));
    ASSERT_TRUE(WaitFor([&] { return !G()->IsDragResizing(); })) << "the release did not end the drag";

    EXPECT_EQ(G()->Width(), c.width);
    EXPECT_EQ(G()->Height(), c.height);
    EXPECT_NEAR(G()->GetDrawScale(), c.scale, 0.01f);
    EXPECT_NEAR(View()->Frame().w, c.serverW, 1.);
    EXPECT_NEAR(View()->Frame().h, c.serverH, 1.);
    const std::pair<int, int> grown = ServerSize(window->NativeId());
    EXPECT_TRUE(HandleInTheCorner(grown.first, grown.second, kHandle)) << "after the drag";

    // A double click where the handle now shows brings back the first size at scale 1.
    const LongDoubleClickTime longClicks;
    ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync " + std::to_string(grown.first - 4) + " " +
                      std::to_string(grown.second - 4) + " click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(ServerSizeBecomes(kW, kH)) << "the double click did not restore the window";
    EXPECT_EQ(G()->Width(), kW);
    EXPECT_EQ(G()->Height(), kH);
    EXPECT_EQ(G()->GetDrawScale(), 1.f);
    EXPECT_FALSE(G()->IsDragResizing());
    EXPECT_TRUE(HandleInTheCorner(kW, kH, kHandle)) << "after the restore";

    plug->CloseWindow();
    window->Close();
    plug.reset();
    window = nullptr;
  }
}

}  // namespace
}  // namespace qmtest
