// Another program's window that takes the keyboard focus when it is clicked, as a window
// manager's click-to-focus would give it (a bare X server has none):
//   qm_xfocus_client X Y WIDTH HEIGHT
// Maps a window at (X, Y) of the root and writes "ready" once the server shows it. At each
// button press it sets the input focus to itself with the press's time; it writes
// "focus-in" and "focus-out" as the server moves the focus to it or away from it.
// Exit status: 1 usage or display errors, 4 timed out (60 s); otherwise it runs until it
// is ended.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "xdnd_client.h"

int main(int argc, char** argv)
{
  if (argc != 5) return 1;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 1;
  XSetWindowAttributes attrs = {};
  attrs.event_mask = StructureNotifyMask | ButtonPressMask | FocusChangeMask;
  attrs.background_pixel = 0x4060a0;
  const Window self = XCreateWindow(dpy, DefaultRootWindow(dpy), atoi(argv[1]), atoi(argv[2]), (unsigned)atoi(argv[3]),
                                    (unsigned)atoi(argv[4]), 0, CopyFromParent, InputOutput, CopyFromParent,
                                    CWEventMask | CWBackPixel, &attrs);
  XStoreName(dpy, self, "another program");
  XMapWindow(dpy, self);

  const auto deadline = xdnd::Clock::now() + std::chrono::seconds(60);
  for (XEvent e; xdnd::WaitForEvent(dpy, deadline);)
  {
    XNextEvent(dpy, &e);
    const char* say = nullptr;
    if (e.type == MapNotify)
      say = "ready";
    else if (e.type == ButtonPress)
      XSetInputFocus(dpy, self, RevertToParent, e.xbutton.time);
    // Only real moves of the focus: not the pointer's passing under focus-follows-pointer.
    else if (e.type == FocusIn && e.xfocus.detail != NotifyPointer)
      say = "focus-in";
    else if (e.type == FocusOut && e.xfocus.detail != NotifyPointer)
      say = "focus-out";
    if (say)
    {
      printf("%s\n", say);
      fflush(stdout);
    }
    XFlush(dpy);
  }
  return 4;
}
