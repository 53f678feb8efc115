// The control gallery in a real window under the X server, for the tests that drive its
// sections with real input: opens every section or one, waits for the server to show it,
// answers controls by their place, and takes the window as the server shows it. Suites on it
// carry "X11" in their names, which makes them take turns on the test display.
#pragma once

#include "ICanvas/IVectorBase.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "tools/gallery/gallery.h"

#include <memory>
#include <string>

namespace qmtest {

using namespace ideck::icanvas;

class GalleryWindow : public ::testing::Test
{
protected:
  void TearDown() override
  {
    if (plug) plug->CloseWindow();
    if (window) window->Close();
  }
  // Opens the gallery (or one section of it) at a draw scale and waits until the server
  // shows its first frame.
  void Open(const char* section = nullptr, float scale = 1.f)
  {
    plug = std::make_unique<qmgallery::GalleryPlug>(section, scale);
    const IRECT b = qmgallery::GalleryBounds(section);
    width = (int)(b.W() * scale);
    height = (int)(b.H() * scale);
    window = platform::MakeRef<platform::Window>(platform::Rect{0, 0, (double)width, (double)height},
                                                 platform::Window::kTitled);
    plug->OpenWindow(window->ContentView());
    window->MakeKeyAndOrderFront();
    ASSERT_TRUE(window->IsRealised());
    ASSERT_TRUE(WaitFor([&] { return View()->FramesDrawn() > 0 && window->PresentCount() > 0; }));
  }
  ICanvas* G() { return plug->GetUI(); }
  ICanvasView* View() { return static_cast<ICanvasLinux*>(G())->GetView(); }
  std::string Xid() { return std::to_string(window->NativeId()); }
  // The first attached control of type T whose rectangle contains the point (in points).
  template <class T>
  T* ControlAt(float x, float y)
  {
    for (int i = 0; i < G()->NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(G()->GetControl(i)); c && c->GetRECT().Contains(x, y)) return c;
    return nullptr;
  }
  // The control bound to a parameter of the gallery, and its widget's rectangle.
  IControl* Bound(int param) { return G()->GetControlWithParamIdx(param); }
  IRECT Widget(int param)
  {
    auto* v = dynamic_cast<IVectorBase*>(Bound(param));
    return v ? v->GetWidgetBounds() : IRECT();
  }
  // What the gallery's plug-in was told about a parameter, in order: 'b'egin, 'v'alue, 'e'nd.
  std::string Told(int param) const
  {
    std::string s;
    for (const qmgallery::GalleryEvent& e : plug->events)
      if (e.param == param) s += "bve"[e.kind];
    return s;
  }
  // xdotool's move to a point of the window given in points.
  std::string MoveTo(float x, float y, float scale = 1.f)
  {
    return "mousemove --window " + Xid() + " --sync " + std::to_string((int)(x * scale)) + " " +
           std::to_string((int)(y * scale));
  }
  // The window as the server shows it, once the server shows the backing store whole and,
  // when asked, every change has been drawn (never so while something redraws all the
  // time, as an open text field does).
  platform::Ref<platform::Image> Shot(bool settled = false)
  {
    platform::Ref<platform::Image> shot;
    WaitFor([&] {
      IRECTList pending;
      if (settled && G()->IsDirty(pending)) return false;
      shot = GrabXWindow(window->NativeId());
      if (!shot || shot->PixelWidth() != window->BackingWidth() || shot->PixelHeight() != window->BackingHeight())
        return false;
      for (int y = 0; y < shot->PixelHeight(); y += 3)
        for (int x = 0; x < shot->PixelWidth(); x += 3)
          if ((shot->PixelAt(x, y) & 0xFFFFFF) != (window->BackingPixel(x, y) & 0xFFFFFF)) return false;
      return true;
    });
    return shot;
  }

  std::unique_ptr<qmgallery::GalleryPlug> plug;
  platform::Ref<platform::Window> window;
  int width = 0, height = 0;
};

}  // namespace qmtest
