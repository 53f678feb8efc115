// A desktop panel along the bottom of the screen, as a task bar is: a dock window across the
// screen's width that reserves its strip with _NET_WM_STRUT_PARTIAL, so that a window manager
// leaves the strip out of the work area. Prints the window's id once it is shown, then stays
// until it is killed (or its display goes).
//   qm_e2e_dock_panel HEIGHT
// Exit status: 1 usage or display errors.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
  const int height = argc == 2 ? std::atoi(argv[1]) : 0;
  if (height <= 0)
  {
    std::fprintf(stderr, "usage: qm_e2e_dock_panel HEIGHT\n");
    return 1;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy)
  {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  const int width = DisplayWidth(dpy, screen), bottom = DisplayHeight(dpy, screen);
  const Window panel = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, bottom - height, (unsigned)width,
                                           (unsigned)height, 0, 0, 0x303030);
  // A dock: kept on its strip, above the windows, without a decoration.
  Atom dock = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(dpy, panel, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dock), 1);
  // Left, right, top, bottom; then the start and end of each strip along its edge.
  long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
  XChangeProperty(dpy, panel, XInternAtom(dpy, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 12);
  XChangeProperty(dpy, panel, XInternAtom(dpy, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 4);
  XSelectInput(dpy, panel, StructureNotifyMask);
  XMapWindow(dpy, panel);
  XEvent e;
  do XNextEvent(dpy, &e);
  while (e.type != MapNotify);
  std::printf("0x%lx\n", panel);
  std::fflush(stdout);
  // Until killed: the X server takes the panel away with the connection.
  for (;;) XNextEvent(dpy, &e);
}
