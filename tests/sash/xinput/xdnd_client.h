// What the two XDND helper clients (qm_xdnd_drop, qm_xdnd_target) share: sending an XDND
// client message and waiting for the display's next event until a deadline.
#pragma once

#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>

namespace xdnd {

using Clock = std::chrono::steady_clock;

// Sends the XDND message type to window to from window from (data.l[0]), with data.l[1..4].
inline void Send(Display* dpy, Window to, Atom type, Window from, long l1, long l2, long l3, long l4)
{
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)from;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(dpy, to, False, NoEventMask, &e);
  XFlush(dpy);
}

// Waits until an event is queued; false once the deadline has passed without one.
inline bool WaitForEvent(Display* dpy, Clock::time_point deadline)
{
  while (!XPending(dpy))
  {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, (int)left.count());
  }
  return true;
}

}  // namespace xdnd
