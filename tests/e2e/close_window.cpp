// Asks a top-level window to close, as a window manager's close box does: a WM_PROTOCOLS
// message carrying WM_DELETE_WINDOW, sent to the window on $DISPLAY.
//   qm_e2e_close_window WINDOW
// Exit status: 0 sent, 1 usage or display errors, 2 the window does not take the request.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "common/x11_client_message.h"

namespace {

// True when the window lists WM_DELETE_WINDOW among its WM_PROTOCOLS, as a window manager
// checks before it sends the request.
bool TakesDeleteRequests(Display* dpy, Window window, Atom deleteWindow)
{
  Atom* protocols = nullptr;
  int count = 0;
  if (!XGetWMProtocols(dpy, window, &protocols, &count)) return false;
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || protocols[i] == deleteWindow;
  XFree(protocols);
  return found;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: qm_e2e_close_window WINDOW\n");
    return 1;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy)
  {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  if (!TakesDeleteRequests(dpy, window, deleteWindow))
  {
    XCloseDisplay(dpy);
    return 2;
  }
  qmtest::SendClientMessage(dpy, window, protocols, {(long)deleteWindow, CurrentTime, 0, 0, 0});
  XCloseDisplay(dpy);
  return 0;
}
