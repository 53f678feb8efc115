// Realised windows: a GtkWindow with one GtkDrawingArea. The area paints the backing store
// and feeds mouse and key events into the view tree; the window manager's moves and
// resizes come back as frame changes.
#include "platform/WindowNative.h"

#include "platform/Application.h"
#include "platform/Event.h"
#include "platform/Keys.h"
#include "platform/Screen.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>

namespace platform {
namespace {

GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

// The primary screen's height: screen y grows upward from its bottom, GDK's downward from
// its top.
double PrimaryHeight()
{
  auto s = Screens();
  return s.empty() ? 0 : s[0].frame.h;
}

int GdkY(const Rect& frame) { return (int)std::lround(PrimaryHeight() - frame.y - frame.h); }

unsigned Modifiers(guint state)
{
  unsigned m = 0;
  if (state & GDK_SHIFT_MASK) m |= Event::kShift;
  if (state & GDK_CONTROL_MASK) m |= Event::kCommand;
  if (state & GDK_MOD1_MASK) m |= Event::kOption;
  if (state & GDK_SUPER_MASK) m |= Event::kControl;
  return m;
}

// A pointer event at (x, y) of the drawing area (GDK's top-left coordinates).
Event PointerEvent(Window* w, Event::Type type, double x, double y, guint state)
{
  Event ev;
  ev.type = type;
  ev.location = {x, w->Frame().h - y};
  ev.modifiers = Modifiers(state);
  return ev;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
  auto* n = static_cast<Window::Native*>(data);
  Window* w = n->owner;
  w->DisplayIfNeeded();
  auto g = w->BackingGraphics();
  if (!g) return TRUE;
  cairo_surface_t* s = cairo_get_target(static_cast<cairo_t*>(g->Native()));
  cairo_save(cr);
  cairo_scale(cr, 1 / w->BackingScale(), 1 / w->BackingScale());
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  Window::Native::NotePresented(w);
  return TRUE;
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data)
{
  Window* w = static_cast<Window::Native*>(data)->owner;
  const Rect f{(double)e->x, PrimaryHeight() - e->y - e->height, (double)e->width, (double)e->height};
  if (f.w != w->Frame().w || f.h != w->Frame().h) Window::Native::FromSystem(w, f);
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
  Window::Native::CloseRequested(static_cast<Window::Native*>(data)->owner);
  return TRUE;
}

gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer data)
{
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;  // we count clicks ourselves
  Window* w = static_cast<Window::Native*>(data)->owner;
  const bool down = e->type == GDK_BUTTON_PRESS;
  const Event::Type type = e->button == 3 ? (down ? Event::Type::RightMouseDown : Event::Type::RightMouseUp)
                                          : (down ? Event::Type::MouseDown : Event::Type::MouseUp);
  Application::SendEvent(w, PointerEvent(w, type, e->x, e->y, e->state));
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data)
{
  Window* w = static_cast<Window::Native*>(data)->owner;
  const auto type = (e->state & GDK_BUTTON1_MASK) ? Event::Type::MouseDragged : Event::Type::MouseMoved;
  Application::SendEvent(w, PointerEvent(w, type, e->x, e->y, e->state));
  return TRUE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data)
{
  Window* w = static_cast<Window::Native*>(data)->owner;
  Event ev = PointerEvent(w, Event::Type::ScrollWheel, e->x, e->y, e->state);
  switch (e->direction)
  {
    case GDK_SCROLL_UP: ev.deltaY = 1; break;
    case GDK_SCROLL_DOWN: ev.deltaY = -1; break;
    case GDK_SCROLL_LEFT: ev.deltaX = 1; break;
    case GDK_SCROLL_RIGHT: ev.deltaX = -1; break;
    case GDK_SCROLL_SMOOTH:
      ev.deltaX = -e->delta_x;
      ev.deltaY = -e->delta_y;
      break;
  }
  Application::SendEvent(w, ev);
  return TRUE;
}

gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer data)
{
  Window* w = static_cast<Window::Native*>(data)->owner;
  Event ev = KeyEventFromGdk(e->type == GDK_KEY_PRESS, e->keyval, e->hardware_keycode, e->state);
  Application::SendEvent(w, ev);
  return TRUE;
}

}  // namespace

void Window::Native::NotePresented(Window* w) { w->m_presents++; }

void Window::Native::FromSystem(Window* w, const Rect& f)
{
  // GTK is told the same size again, so its own request follows the server's.
  w->SetFrame(f, true);
}

void Window::Native::CloseRequested(Window* w) { w->PerformClose(); }

Window::Native::Native(Window* o) : owner(o)
{
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* da = gtk_drawing_area_new();
  window = win;
  area = da;
  g_object_ref_sink(win);
  gtk_widget_set_can_focus(da, TRUE);
  gtk_widget_add_events(da, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                              GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  gtk_container_add(GTK_CONTAINER(win), da);
  gtk_window_set_decorated(GTK_WINDOW(win), (o->StyleMask() & kTitled) != 0);
  g_signal_connect(da, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(da, "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(da, "button-release-event", G_CALLBACK(OnButton), this);
  g_signal_connect(da, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(da, "scroll-event", G_CALLBACK(OnScroll), this);
  g_signal_connect(da, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(da, "key-release-event", G_CALLBACK(OnKey), this);
  g_signal_connect(win, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(win, "delete-event", G_CALLBACK(OnDelete), this);
  ApplyTitle();
  ApplyFrame();
  gtk_widget_show(da);
}

Window::Native::~Native()
{
  g_signal_handlers_disconnect_by_data(window, this);
  g_signal_handlers_disconnect_by_data(area, this);
  gtk_widget_destroy(W(window));
  g_object_unref(window);
}

void Window::Native::Show() { gtk_widget_show(W(window)); }

void Window::Native::Hide() { gtk_widget_hide(W(window)); }

void Window::Native::Present()
{
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(W(area));
}

void Window::Native::ApplyFrame()
{
  const Rect f = owner->Frame();
  gtk_widget_set_size_request(W(area), 1, 1);
  gtk_window_resize(GTK_WINDOW(window), std::max(1, (int)std::lround(f.w)), std::max(1, (int)std::lround(f.h)));
  gtk_window_move(GTK_WINDOW(window), (int)std::lround(f.x), GdkY(f));
}

void Window::Native::ApplyTitle() { gtk_window_set_title(GTK_WINDOW(window), owner->Title().c_str()); }

void Window::Native::QueueDraw() { gtk_widget_queue_draw(W(area)); }

unsigned long Window::Native::XId() const
{
  GdkWindow* gw = gtk_widget_get_window(W(window));
  return gw && GDK_IS_X11_WINDOW(gw) ? (unsigned long)gdk_x11_window_get_xid(gw) : 0;
}

void Window::Realise()
{
  m_native = std::make_unique<Native>(this);
  gtk_widget_realize(W(m_native->window));
  const int scale = gtk_widget_get_scale_factor(W(m_native->window));
  if (scale != (int)m_scale)
  {
    m_scale = scale;
    ResizeBacking();
  }
}

}  // namespace platform
