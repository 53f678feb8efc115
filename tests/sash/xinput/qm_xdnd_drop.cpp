// Drops files on an X window through XDND, as another application would:
//   qm_xdnd_drop WINDOW X Y URI...
// WINDOW is the top-level window's id, (X, Y) the drop point in root coordinates. Enters,
// moves to the point, waits for the target's status, drops when it accepts (leaves when it
// refuses), serves the "text/uri-list" data it asks for, and waits for its finish.
// Exit status: 0 dropped and finished with success, 1 usage or display errors, 2 refused,
// 3 finished without success, 4 timed out.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xdnd_client.h"

namespace {

Display* dpy;
Window source, target;
Atom aAware, aEnter, aPosition, aStatus, aDrop, aLeave, aFinished, aSelection, aCopy, aUriList, aTargets;
std::string uriList;
Time stamp;

void Send(Atom type, long l1, long l2, long l3, long l4) { xdnd::Send(dpy, target, type, source, l1, l2, l3, l4); }

void Serve(const XSelectionRequestEvent& r)
{
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  reply.xselection.property = r.property ? r.property : r.target;
  if (r.target == aUriList)
    XChangeProperty(dpy, r.requestor, reply.xselection.property, aUriList, 8, PropModeReplace,
                    (const unsigned char*)uriList.data(), (int)uriList.size());
  else if (r.target == aTargets)
  {
    const Atom offered[] = {aTargets, aUriList};
    XChangeProperty(dpy, r.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)offered, 2);
  }
  else
    reply.xselection.property = None;
  XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
  XFlush(dpy);
}

// The next XDND message to the source of the given type, serving data requests meanwhile;
// false after the deadline.
bool WaitFor(Atom type, XClientMessageEvent& out, xdnd::Clock::time_point deadline)
{
  while (xdnd::WaitForEvent(dpy, deadline))
  {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == SelectionRequest)
      Serve(e.xselectionrequest);
    else if (e.type == ClientMessage && e.xclient.message_type == type)
    {
      out = e.xclient;
      return true;
    }
  }
  return false;
}

// A server time stamp: the time of a property change on the source window.
Time ServerTime()
{
  XChangeProperty(dpy, source, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  XWindowEvent(dpy, source, PropertyChangeMask, &e);
  return e.xproperty.time;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 5) return 1;
  dpy = XOpenDisplay(nullptr);
  if (!dpy) return 1;
  target = (Window)strtoul(argv[1], nullptr, 0);
  const long x = atol(argv[2]), y = atol(argv[3]);
  for (int i = 4; i < argc; i++) uriList += std::string(argv[i]) + "\r\n";
  auto atom = [](const char* n) { return XInternAtom(dpy, n, False); };
  aAware = atom("XdndAware"), aEnter = atom("XdndEnter"), aPosition = atom("XdndPosition");
  aStatus = atom("XdndStatus"), aDrop = atom("XdndDrop"), aLeave = atom("XdndLeave");
  aFinished = atom("XdndFinished"), aSelection = atom("XdndSelection"), aCopy = atom("XdndActionCopy");
  aUriList = atom("text/uri-list"), aTargets = atom("TARGETS");

  XSetWindowAttributes attrs = {};
  attrs.event_mask = PropertyChangeMask;
  source =
    XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attrs);
  const long version = 5;
  XChangeProperty(dpy, source, aAware, XA_ATOM, 32, PropModeReplace, (const unsigned char*)&version, 1);
  stamp = ServerTime();
  XSetSelectionOwner(dpy, aSelection, source, stamp);
  if (XGetSelectionOwner(dpy, aSelection) != source) return 1;

  const auto deadline = xdnd::Clock::now() + std::chrono::seconds(30);
  Send(aEnter, version << 24, (long)aUriList, 0, 0);
  Send(aPosition, 0, (x << 16) | (y & 0xFFFF), (long)stamp, (long)aCopy);
  XClientMessageEvent status;
  if (!WaitFor(aStatus, status, deadline)) return 4;
  if (!(status.data.l[1] & 1))
  {
    Send(aLeave, 0, 0, 0, 0);
    XSync(dpy, False);
    return 2;
  }
  Send(aDrop, 0, (long)stamp, 0, 0);
  XClientMessageEvent finished;
  if (!WaitFor(aFinished, finished, deadline)) return 4;
  const int rc = (finished.data.l[1] & 1) ? 0 : 3;
  XCloseDisplay(dpy);
  return rc;
}
