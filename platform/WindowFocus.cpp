// The key window follows the X server's keyboard focus. Our own requests give a window the
// focus (Present); this file takes the other direction: when the focus comes to one of our
// windows from outside (a window manager, another client, the pointer under focus-follows-
// pointer), that window becomes key; when it goes to another program's window, the key
// window resigns and the application turns inactive.
//
// GTK tells each GtkWindow's "is-active" from the FocusIn and FocusOut events it gets. A
// focus moving between two of our windows, or to one of our desktop dialogs, shows first as
// a loss; whether the focus really left the application is asked of the server itself
// once the loss has been seen.
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Testing.h"
#include "platform/WindowNative.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <vector>

namespace platform {
namespace {

// Whether an X window belongs to this process: GDK knows it (one of our top-levels, a
// desktop dialog, a pop-up menu, or a window inside one of them).
bool IsOurXWindow(GdkDisplay* gd, ::Window xw)
{
  Display* dpy = GDK_DISPLAY_XDISPLAY(gd);
  const ::Window root = DefaultRootWindow(dpy);
  while (xw && xw != root)
  {
    if (gdk_x11_window_lookup_for_display(gd, xw)) return true;
    ::Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, xw, &r, &parent, &children, &n)) return false;
    if (children) XFree(children);
    xw = parent;
  }
  return false;
}

// The deepest window under the pointer (the one that takes the keys when the focus is the
// root or follows the pointer).
::Window XWindowUnderPointer(Display* dpy)
{
  ::Window w = DefaultRootWindow(dpy), found = 0;
  for (int depth = 0; w && depth < 32; depth++)
  {
    ::Window root = 0, child = 0;
    int rx, ry, x, y;
    unsigned mask;
    if (!XQueryPointer(dpy, w, &root, &child, &rx, &ry, &x, &y, &mask)) return 0;
    if (!child) break;
    found = w = child;
  }
  return found;
}

// Whether the server's keyboard focus lies in a window of this process now.
bool XFocusIsOurs()
{
  GdkDisplay* gd = gdk_display_get_default();
  if (!gd || !GDK_IS_X11_DISPLAY(gd)) return true;  // nothing to ask: keep what we have
  Display* dpy = GDK_DISPLAY_XDISPLAY(gd);
  gdk_x11_display_error_trap_push(gd);
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  // Focus on the root (or following the pointer) gives the keys to the window under the
  // pointer.
  if (focus == PointerRoot || focus == DefaultRootWindow(dpy)) focus = XWindowUnderPointer(dpy);
  const bool ours = focus != None && IsOurXWindow(gd, focus);
  gdk_x11_display_error_trap_pop_ignored(gd);
  return ours;
}

void OnIsActive(GObject* object, GParamSpec*, gpointer data)
{
  Window* w = static_cast<Window::Native*>(data)->owner;
  if (gtk_window_is_active(GTK_WINDOW(object)))
    Window::Native::FocusArrived(w);
  else
    Window::Native::FocusLeft(w);
}

}  // namespace

void FollowXFocus(Window::Native* n) { g_signal_connect(n->window, "notify::is-active", G_CALLBACK(OnIsActive), n); }

void Window::Native::FocusArrived(Window* w)
{
  if (w->mClosed || !w->mVisible) return;
  // While a modal window runs, the focus coming back to the application goes to it.
  Window* target = w;
  if (Window* modal = Application::ModalWindow())
  {
    bool inside = false;
    for (Window* p = w; p && !inside; p = p->ParentWindow()) inside = p == modal;
    if (!inside) target = modal;
  }
  if (target->IsKey()) return;
  target->SetKey(true, target != w);
}

void Window::Native::FocusLeft(Window* w)
{
  if (!w->IsKey()) return;
  // The focus may be on its way to another window of ours: the server says where it is.
  Ref<Window> keep(w);
  RunLoop::Post([keep] {
    if (keep->IsKey() && !XFocusIsOurs()) keep->SetKey(false, false);
  });
}

bool testing::KeysGoToThisProcess() { return XFocusIsOurs(); }

}  // namespace platform
