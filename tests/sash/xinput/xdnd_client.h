// What the two XDND helper clients (qm_xdnd_drop, qm_xdnd_target) share: sending an XDND
// client message and waiting for the display's next event until a deadline.
#pragma once

#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>

#include "common/x11_client_message.h"

namespace xdnd {

using Clock = std::chrono::steady_clock;

// Sends the XDND message type to window to from window from (data.l[0]), with data.l[1..4].
inline void Send(Display* dpy, Window to, Atom type, Window from, long l1, long l2, long l3, long l4)
{
  qmtest::SendClientMessage(dpy, to, type, {(long)from, l1, l2, l3, l4});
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
