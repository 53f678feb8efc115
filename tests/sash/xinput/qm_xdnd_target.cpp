// Takes a drop of files through XDND, as another application's window would:
//   qm_xdnd_target X Y WIDTH HEIGHT
// Maps an XDND-aware window at (X, Y) of the root, writes "ready" once the server shows
// it, accepts every position with the copy action (writing "position" for each), fetches
// "text/uri-list" at the drop, answers the source's finish, and writes "drop" and the list
// it got, one URI a line.
// Exit status: 0 dropped, 1 usage or display errors, 3 the data could not be read, 4 timed
// out (30 s).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xdnd_client.h"

namespace {

Display* dpy;
Window self;
Atom aAware, aPosition, aStatus, aDrop, aFinished, aSelection, aCopy, aUriList, aData;
using xdnd::Clock;

void Reply(Window source, Atom type, long l1, long l4)
{
  xdnd::Send(dpy, source, type, self, l1, type == aFinished ? l4 : 0, 0, type == aStatus ? l4 : 0);
}

// The next event, or false after the deadline.
bool Next(XEvent& e, Clock::time_point deadline)
{
  if (!xdnd::WaitForEvent(dpy, deadline)) return false;
  XNextEvent(dpy, &e);
  return true;
}

// The uri list the drag source converts the selection to; false when it gives none.
bool FetchUris(Time time, Clock::time_point deadline, std::string& out)
{
  XConvertSelection(dpy, aSelection, aUriList, aData, self, time);
  XFlush(dpy);
  for (XEvent e; Next(e, deadline);)
  {
    if (e.type != SelectionNotify) continue;
    if (e.xselection.property == None) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, self, aData, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
      return false;
    if (data) out.assign((const char*)data, count);
    XFree(data);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 5) return 1;
  dpy = XOpenDisplay(nullptr);
  if (!dpy) return 1;
  auto atom = [](const char* n) { return XInternAtom(dpy, n, False); };
  aAware = atom("XdndAware"), aPosition = atom("XdndPosition");
  aStatus = atom("XdndStatus"), aDrop = atom("XdndDrop");
  aFinished = atom("XdndFinished"), aSelection = atom("XdndSelection"), aCopy = atom("XdndActionCopy");
  aUriList = atom("text/uri-list"), aData = atom("QM_DROPPED");

  XSetWindowAttributes attrs = {};
  attrs.event_mask = StructureNotifyMask;
  attrs.background_pixel = 0x808080;
  attrs.override_redirect = False;
  self = XCreateWindow(dpy, DefaultRootWindow(dpy), atoi(argv[1]), atoi(argv[2]), (unsigned)atoi(argv[3]),
                       (unsigned)atoi(argv[4]), 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWEventMask | CWBackPixel, &attrs);
  const long version = 5;
  XChangeProperty(dpy, self, aAware, XA_ATOM, 32, PropModeReplace, (const unsigned char*)&version, 1);
  XStoreName(dpy, self, "drop target");
  XMapWindow(dpy, self);

  const auto deadline = Clock::now() + std::chrono::seconds(30);
  XEvent e;
  do
    if (!Next(e, deadline)) return 4;
  while (e.type != MapNotify);
  printf("ready\n");
  fflush(stdout);

  while (Next(e, deadline))
  {
    if (e.type != ClientMessage) continue;
    const XClientMessageEvent& m = e.xclient;
    const Window source = (Window)m.data.l[0];
    if (m.message_type == aPosition)
    {
      Reply(source, aStatus, 1, (long)aCopy);  // accepted
      printf("position\n");
      fflush(stdout);
    }
    else if (m.message_type == aDrop)
    {
      std::string uris;
      const bool ok = FetchUris((Time)m.data.l[2], deadline, uris);
      Reply(source, aFinished, ok ? 1 : 0, ok ? (long)aCopy : 0);
      printf("drop\n");
      fwrite(uris.data(), 1, uris.size(), stdout);
      XCloseDisplay(dpy);
      return ok ? 0 : 3;
    }
  }
  return 4;
}
