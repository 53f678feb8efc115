// Sends a 32-bit client message to a window, as window managers and drag sources do. Used by
// the small X programs the tests run: the XDND clients and the end-to-end close request.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstddef>

namespace qmtest {

inline void SendClientMessage(Display* dpy, Window to, Atom type, const std::array<long, 5>& data)
{
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  for (size_t i = 0; i < data.size(); ++i) e.xclient.data.l[i] = data[i];
  XSendEvent(dpy, to, False, NoEventMask, &e);
  XFlush(dpy);
}

}  // namespace qmtest
