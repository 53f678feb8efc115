// The control gallery's program: opens the gallery in a window and runs until it is closed.
//   qm_gallery_app [--section NAME] [--scale S]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Display.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "tools/gallery/gallery.h"

namespace {

// Closing the window ends the program.
class GalleryWindow : public platform::Window
{
public:
  using platform::Window::Window;

protected:
  bool ShouldClose() override
  {
    // Quitting the loop lets the Run call in main return, so main can still close the plug's
    // window before it ends.
    platform::RunLoop::Quit();
    return true;
  }
};

}  // namespace

int main(int argc, char** argv)
{
  const char* section = nullptr;
  float scale = 1.f;
  for (int i = 1; i < argc; ++i)
  {
    // An option in last place has no value to take, fails this test and ends in the usage message
    // like an unknown argument.
    if (!strcmp(argv[i], "--section") && i + 1 < argc)
      section = argv[++i];
    else if (!strcmp(argv[i], "--scale") && i + 1 < argc)
      scale = (float)atof(argv[++i]);
    else
    {
      fprintf(stderr, "usage: %s [--section NAME] [--scale S]\n", argv[0]);
      return 2;
    }
  }
  // atof gives 0 for text that is no number, so "--scale big" is refused here by the lower limit.
  if (scale < 0.25f || scale > 4.f)
  {
    fprintf(stderr, "the scale goes from 0.25 to 4\n");
    return 2;
  }
  if (!platform::OpenDisplay())
  {
    fprintf(stderr, "no X display\n");
    return 1;
  }
  qmgallery::GalleryPlug plug(section, scale);
  const ideck::icanvas::IRECT b = qmgallery::GalleryBounds(section);
  // The window is sized to the section's bounds times the scale: bounds of 400 by 300 at scale 2
  // ask for 800 by 600.
  auto window =
    platform::MakeRef<GalleryWindow>(platform::Rect{100, 100, (double)(b.W() * scale), (double)(b.H() * scale)},
                                     platform::Window::kTitled | platform::Window::kClosable);
  window->SetTitle("Control gallery");
  plug.OpenWindow(window->ContentView());
  window->MakeKeyAndOrderFront();
  platform::RunLoop::Run();
  plug.CloseWindow();
  return 0;
}
