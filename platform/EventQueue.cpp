// Events waiting to be handled: the application's posted events, and a look at the
// display's queues for a key press that has arrived but not been handled yet (so that a
// held key's repeats do not pile up). GDK holds at most a few translated events; the rest
// wait in the X connection's queue, where key presses come as core or XInput 2 events.
#include "platform/Application.h"

#include "platform/Display.h"
#include "platform/Event.h"
#include "platform/Keys.h"
#include "platform/Ref.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <deque>

namespace platform {
namespace {

struct Posted
{
  Ref<Window> window;
  Event event;
};
std::deque<Posted> g_posted;

void SendFirstPosted()
{
  if (g_posted.empty()) return;
  Posted p = std::move(g_posted.front());
  g_posted.pop_front();
  Application::SendEvent(p.window.get(), p.event);
}

// A key press found in the X queue: its key code, modifier state and layout group.
struct XKey
{
  bool found = false;
  unsigned keycode = 0, state = 0, group = 0;
};

struct XScan
{
  int xiOpcode = -1;
  XKey key;
};

// Looks at every queued event and takes none (Xlib calls are not allowed in here). An
// XInput 2 event's data stay with the queued event until it is taken.
Bool NoteKeyPress(Display*, XEvent* e, XPointer arg)
{
  auto* scan = reinterpret_cast<XScan*>(arg);
  if (scan->key.found) return False;
  if (e->type == KeyPress)
    scan->key = {true, e->xkey.keycode, e->xkey.state, (e->xkey.state >> 13) & 3};
  else if (e->type == GenericEvent && e->xcookie.extension == scan->xiOpcode && e->xcookie.evtype == XI_KeyPress &&
           e->xcookie.data)
  {
    const auto* d = static_cast<const XIDeviceEvent*>(e->xcookie.data);
    scan->key = {true, (unsigned)d->detail, (unsigned)d->mods.effective, (unsigned)d->group.effective};
  }
  return False;
}

bool PeekX(Event* out)
{
  GdkDisplay* gd = gdk_display_get_default();
  if (!gd || !GDK_IS_X11_DISPLAY(gd)) return false;
  Display* dpy = GDK_DISPLAY_XDISPLAY(gd);
  static int s_xiOpcode = -2;
  if (s_xiOpcode == -2)
  {
    int event, error;
    if (!XQueryExtension(dpy, "XInputExtension", &s_xiOpcode, &event, &error)) s_xiOpcode = -1;
  }
  XScan scan;
  scan.xiOpcode = s_xiOpcode;
  XEvent ignored;
  XCheckIfEvent(dpy, &ignored, NoteKeyPress, reinterpret_cast<XPointer>(&scan));
  if (!scan.key.found) return false;
  guint keyval = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gd);
  gdk_keymap_translate_keyboard_state(keymap, scan.key.keycode, (GdkModifierType)scan.key.state, (int)scan.key.group,
                                      &keyval, nullptr, nullptr, nullptr);
  *out = KeyEventFromGdk(true, keyval, scan.key.keycode, scan.key.state);
  return true;
}

bool PeekGdk(Event* out)
{
  GdkEvent* e = gdk_event_peek();
  const bool key = e && e->type == GDK_KEY_PRESS;
  if (key) *out = KeyEventFromGdk(true, e->key.keyval, e->key.hardware_keycode, e->key.state);
  if (e) gdk_event_free(e);
  return key;
}

}  // namespace

void Application::PostEvent(Window* window, const Event& event)
{
  g_posted.push_back({Ref<Window>(window), event});
  RunLoop::Post(SendFirstPosted);
}

bool Application::PeekKeyDown(Event* out)
{
  for (const Posted& p : g_posted)
    if (p.event.type == Event::Type::KeyDown)
    {
      *out = p.event;
      return true;
    }
  return IsDisplayOpen() && (PeekGdk(out) || PeekX(out));
}

}  // namespace platform
