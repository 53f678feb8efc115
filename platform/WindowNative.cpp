// Realised windows: a GtkWindow with one GtkDrawingArea. The area paints the backing store
// and feeds mouse and key events into the view tree; the window manager's moves and
// resizes come back as frame changes.
#include "platform/WindowNative.h"

#include "KIT/KIT_StartupTrace.h"
#include "KIT/KIT_Utf8.h"

#include "platform/Application.h"
#include "platform/Cursor.h"
#include "platform/Drag.h"
#include "platform/Event.h"
#include "platform/Keys.h"
#include "platform/MenuNative.h"
#include "platform/Pointer.h"
#include "platform/Screen.h"
#include "platform/Testing.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

// The GtkWindow's data that leads back to its Native.
constexpr const char* kNativeKey = "qm-native";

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
  ev.location = {x, w->ContentSize().h - y};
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

void OnAreaRealize(GtkWidget*, gpointer data) { Cursor::ApplyTo(static_cast<Window::Native*>(data)->owner); }

// A size within the window's resize limits (a fixed-size dialog asks the window manager
// for the size of its frame, which is kept to that).
Size WithinLimits(Window* w, Size s)
{
  if (w->IsFixedSize()) return s;
  const Size lo = w->ResizeMinSize(), hi = w->ResizeMaxSize();
  return {std::max(std::min(s.w, hi.w), lo.w), std::max(std::min(s.h, hi.h), lo.h)};
}

// The server reports every size it gives the window. While a request of ours is on its way,
// the answer to an older one is out of date: taking it as a resize from outside would ask
// for the old size again and undo the newer request. Any other size (a window manager's,
// another client's, or ours kept within the limits) becomes the frame, and so does a move
// by a window manager or the user (the frame's origin is the decoration's top-left corner,
// where GTK's moves put it).
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* e, gpointer data)
{
  auto* native = static_cast<Window::Native*>(data);
  Window* w = native->owner;
  if (native->IsStaleAnswer(e->width, e->height)) return FALSE;
  GdkRectangle outer = {e->x, e->y, e->width, e->height};
  if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_get_frame_extents(gw, &outer);
  const Rect now = w->Frame();
  Rect f = now;
  if (native->TakesPosition(outer.x, outer.y, e->width, e->height))
  {
    f.x = outer.x;
    f.y = PrimaryHeight() - outer.y - f.h;
  }
  if (e->width == now.w && e->height == now.h)
  {
    if (f.x != now.x || f.y != now.y) Window::Native::FromSystem(w, f);
    return FALSE;
  }
  // Without a window manager nobody else keeps a resize from outside within the limits;
  // the top edge stays where the server put it.
  const Size s = WithinLimits(w, {(double)e->width, (double)e->height});
  f.y += f.h - s.h;
  f.w = s.w;
  f.h = s.h;
  Window::Native::FromSystem(w, f);
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
  Window::Native::CloseRequested(static_cast<Window::Native*>(data)->owner);
  return TRUE;
}

// Clicks are counted here, from the settings' double-click time and distance: a press of
// the same button in the same window, close enough in time and place to the last one, adds
// one. The first press in a window is a first click, also where another window (one just
// closed, say) was clicked a moment ago. A press that began a drag of files is no click:
// its release went to where the files were dropped.
struct ClickCounter
{
  GtkWidget* widget = nullptr;  // weak: nulled when the window's area goes
  guint button = 0;
  guint32 time = 0;
  double x = 0, y = 0;
  int count = 0;

  int Press(GtkWidget* pressed, const GdkEventButton* e)
  {
    int maxTime = 400, maxDistance = 5;
    g_object_get(gtk_widget_get_settings(pressed), "gtk-double-click-time", &maxTime, "gtk-double-click-distance",
                 &maxDistance, nullptr);
    const bool again = count > 0 && pressed == widget && e->button == button && e->time - time <= (guint32)maxTime &&
                       std::abs(e->x_root - x) <= maxDistance && std::abs(e->y_root - y) <= maxDistance;
    count = again ? count + 1 : 1;
    Watch(pressed);
    button = e->button;
    time = e->time;
    x = e->x_root;
    y = e->y_root;
    return count;
  }
  void Forget() { count = 0; }

private:
  // A weak pointer, so that a new area made at a freed one's address is not taken for it.
  void Watch(GtkWidget* w)
  {
    if (w == widget) return;
    if (widget) g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
    widget = w;
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
  }
};
ClickCounter g_clicks;

Event::Type ButtonType(guint button, bool down)
{
  if (button == 3) return down ? Event::Type::RightMouseDown : Event::Type::RightMouseUp;
  if (button == 2) return down ? Event::Type::OtherMouseDown : Event::Type::OtherMouseUp;
  return down ? Event::Type::MouseDown : Event::Type::MouseUp;
}

gboolean OnButton(GtkWidget* widget, GdkEventButton* e, gpointer data)
{
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;  // we count clicks ourselves
  if (e->button > 3) return TRUE;  // the wheel comes as scroll events
  Window* w = static_cast<Window::Native*>(data)->owner;
  const bool down = e->type == GDK_BUTTON_PRESS;
  if (down) gtk_widget_grab_focus(widget);
  Event ev = PointerEvent(w, ButtonType(e->button, down), e->x, e->y, e->state);
  ev.clickCount = down ? g_clicks.Press(widget, e) : g_clicks.count;
  ev.timestamp = e->time / 1000.0;
  Application::SendEvent(w, ev);
  return TRUE;
}

Event::Type MotionType(guint state)
{
  if (state & GDK_BUTTON1_MASK) return Event::Type::MouseDragged;
  if (state & GDK_BUTTON3_MASK) return Event::Type::RightMouseDragged;
  if (state & GDK_BUTTON2_MASK) return Event::Type::OtherMouseDragged;
  return Event::Type::MouseMoved;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data)
{
  Window* w = static_cast<Window::Native*>(data)->owner;
  double dx, dy;
  if (!pointer::FilterMotion(e->x_root, e->y_root, &dx, &dy)) return TRUE;
  Event ev = PointerEvent(w, MotionType(e->state), e->x, e->y, e->state);
  ev.deltaX = dx;
  ev.deltaY = dy;
  ev.timestamp = e->time / 1000.0;
  Application::SendEvent(w, ev);
  return TRUE;
}

// The pointer comes into or leaves the window's content. Crossings that only a grab or a
// child window cause are no such thing.
gboolean OnCrossing(GtkWidget*, GdkEventCrossing* e, gpointer data)
{
  if (e->mode == GDK_CROSSING_GRAB || e->mode == GDK_CROSSING_UNGRAB || e->detail == GDK_NOTIFY_INFERIOR) return TRUE;
  Window* w = static_cast<Window::Native*>(data)->owner;
  const Event::Type type = e->type == GDK_ENTER_NOTIFY ? Event::Type::MouseEntered : Event::Type::MouseExited;
  Event ev = PointerEvent(w, type, e->x, e->y, e->state);
  ev.timestamp = e->time / 1000.0;
  Application::SendEvent(w, ev);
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
  auto* n = static_cast<Window::Native*>(data);
  Window* w = n->owner;
  // A modifier key alone is no key event (its state comes with the keys it changes).
  if (e->is_modifier) return TRUE;
  // Content shown inside a desktop dialog leaves that dialog its own keys: Escape cancels it
  // and Return answers it, wherever the focus is.
  if (n->embedded && (e->keyval == GDK_KEY_Escape || e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter))
    return FALSE;
  Event ev = KeyEventFromGdk(e->type == GDK_KEY_PRESS, e->keyval, e->hardware_keycode, e->state);
  ev.timestamp = e->time / 1000.0;
  Application::SendEvent(w, ev);
  return TRUE;
}

}  // namespace

void Window::Native::NotePresented(Window* w)
{
  if (w->mPresents < 3) kit::StartupMark("window painted");
  w->mPresents++;
}

void Window::Native::ForgetClicks() { g_clicks.Forget(); }

int testing::SetDoubleClickTime(int ms)
{
  GtkSettings* settings = gtk_settings_get_default();
  int old = 400;
  if (!settings) return old;
  g_object_get(settings, "gtk-double-click-time", &old, nullptr);
  g_object_set(settings, "gtk-double-click-time", ms, nullptr);
  return old;
}

void Window::Native::FromSystem(Window* w, const Rect& f)
{
  // GTK is told the same size again, so its own request follows the server's; the window
  // is where the server has it, and asking to move it there could undo a later move.
  Native* n = w->mNative.get();
  const bool resized = f.w != w->Frame().w || f.h != w->Frame().h;
  if (n) n->fromSystem = true;
  w->SetFrame(f, resized);
  if (Window::IsLive(w) && w->mNative.get() == n && n) n->fromSystem = false;
}

void Window::Native::ShowCursor(Window* w, void* gdkCursor)
{
  if (!w->mNative) return;
  if (GdkWindow* gw = gtk_widget_get_window(W(w->mNative->area)))
    gdk_window_set_cursor(gw, static_cast<GdkCursor*>(gdkCursor));
}

void Window::Native::CloseRequested(Window* w) { w->PerformClose(); }

void CentreOnParent(void* gtkWindow)
{
  GtkWindow* dialog = GTK_WINDOW(gtkWindow);
  GtkWindow* parent = gtk_window_get_transient_for(dialog);
  for (Window* w : parent ? Window::Windows() : std::vector<Window*>{})
  {
    Window::Native* n = w->IsRealised() ? Window::Native::Of(w) : nullptr;
    if (!n || n->window != parent) continue;
    // At the size it asks for; its top left corner stays on the screen.
    GtkRequisition size;
    gtk_widget_get_preferred_size(GTK_WIDGET(dialog), nullptr, &size);
    const Rect f = w->Frame();
    gtk_window_move(dialog, (int)std::max(0L, std::lround(f.x + (f.w - size.width) / 2)),
                    (int)std::max(0L, std::lround(GdkY(f) + (f.h - size.height) / 2)));
    return;
  }
  gtk_window_set_position(dialog, GTK_WIN_POS_CENTER_ON_PARENT);
}

bool CloseRequestUnderGrab(void* gdkEvent)
{
  auto* e = static_cast<GdkEvent*>(gdkEvent);
  if (e->type != GDK_DELETE || !gtk_grab_get_current()) return false;
  GtkWidget* w = gtk_get_event_widget(e);
  auto* n = w ? static_cast<Window::Native*>(g_object_get_data(G_OBJECT(w), kNativeKey)) : nullptr;
  if (!n || n->owner->IsDialog()) return false;
  Window::Native::CloseRequested(n->owner);
  return true;
}

Window::Native::Native(Window* o) : owner(o)
{
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* da = W(NewViewArea(o));
  GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  window = win;
  area = da;
  box = vbox;
  g_object_ref_sink(win);
  g_object_set_data(G_OBJECT(win), kNativeKey, this);
  gtk_widget_set_can_focus(da, TRUE);
  gtk_widget_add_events(da, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                              GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                              GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  GtkWidget* over = gtk_overlay_new();
  overlay = over;
  gtk_container_add(GTK_CONTAINER(over), da);
  gtk_box_pack_end(GTK_BOX(vbox), over, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(win), vbox);
  gtk_window_set_decorated(GTK_WINDOW(win), (o->StyleMask() & kTitled) != 0);
  g_signal_connect(da, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(da, "realize", G_CALLBACK(OnAreaRealize), this);
  AcceptFileDrops(this);
  FollowXFocus(this);
  g_signal_connect(da, "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(da, "button-release-event", G_CALLBACK(OnButton), this);
  g_signal_connect(da, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(da, "scroll-event", G_CALLBACK(OnScroll), this);
  g_signal_connect(da, "enter-notify-event", G_CALLBACK(OnCrossing), this);
  g_signal_connect(da, "leave-notify-event", G_CALLBACK(OnCrossing), this);
  g_signal_connect(da, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(da, "key-release-event", G_CALLBACK(OnKey), this);
  g_signal_connect(win, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(win, "delete-event", G_CALLBACK(OnDelete), this);
  ApplyTitle();
  ApplyFrame();
  gtk_widget_show(da);
  gtk_widget_show(over);
  gtk_widget_show(vbox);
}

Window::Native::~Native()
{
  g_object_set_data(G_OBJECT(window), kNativeKey, nullptr);
  g_signal_handlers_disconnect_by_data(window, this);
  g_signal_handlers_disconnect_by_data(area, this);
  gtk_widget_destroy(W(window));
  g_object_unref(window);
}

void Window::Native::Show()
{
  ApplySizeLimits();
  gtk_widget_show(W(window));
}

void Window::Native::Hide() { gtk_widget_hide(W(window)); }

void Window::Native::Present()
{
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(W(area));
}

void Window::Native::ApplyFrame()
{
  const Rect f = owner->Frame();
  if (owner->IsFixedSize()) ApplySizeLimits();
  const int width = std::max(1, (int)std::lround(f.w)), height = std::max(1, (int)std::lround(f.h));
  gtk_widget_set_size_request(W(area), 1, 1);
  NoteAsked(width, height);
  gtk_window_resize(GTK_WINDOW(window), width, height);
  if (fromSystem) return;
  askedPosition = {(int)std::lround(f.x), GdkY(f)};
  movePending = true;
  gtk_window_move(GTK_WINDOW(window), askedPosition.first, askedPosition.second);
}

bool Window::Native::TakesPosition(int x, int y, int width, int height)
{
  // GTK asks for a move together with the size asked with it: the answer to the newest size
  // answers the move too, wherever the window manager put the window.
  if (movePending && (std::pair<int, int>{x, y} == askedPosition ||
                      (!asked.empty() && asked.back() == std::pair<int, int>{width, height})))
    movePending = false;
  return !movePending;
}

Size Window::Native::DecorationSize() const
{
  GdkWindow* gw = gtk_widget_get_window(W(window));
  if (!gw || !gtk_widget_get_mapped(W(window))) return {};
  GdkRectangle outer;
  gdk_window_get_frame_extents(gw, &outer);
  return {(double)std::max(0, outer.width - gdk_window_get_width(gw)),
          (double)std::max(0, outer.height - gdk_window_get_height(gw))};
}

void Window::Native::NoteAsked(int width, int height)
{
  // GTK keeps the request within the size limits, and asks only for a size other than its
  // last request.
  const Size s = WithinLimits(owner, {(double)width, (double)height});
  const std::pair<int, int> size{(int)std::lround(s.w), (int)std::lround(s.h)};
  // The server's own size (a resize from outside, taken over) needs no answer.
  if (size == current || (!asked.empty() && asked.back() == size)) return;
  if (asked.size() == 16) asked.pop_front();
  asked.push_back(size);
  awaiting = true;
}

bool Window::Native::IsStaleAnswer(int width, int height)
{
  const std::pair<int, int> size{width, height};
  current = size;
  if (!asked.empty() && asked.back() == size)
  {
    awaiting = false;
    return false;
  }
  // While the newest request is unanswered, the server has not yet done it: an answer to
  // an older one is out of date.
  if (awaiting && std::find(asked.begin(), asked.end(), size) != asked.end()) return true;
  awaiting = false;
  return false;
}

void Window::Native::ApplySizeLimits()
{
  // GDK takes ints; a limit beyond any screen stays far beyond it.
  auto px = [](double v) { return (int)std::clamp(v, 1.0, 32767.0); };
  const Size frame{owner->Frame().w, owner->Frame().h};
  const Size lo = owner->IsFixedSize() ? frame : owner->ResizeMinSize();
  const Size hi = owner->IsFixedSize() ? frame : owner->ResizeMaxSize();
  GdkGeometry g = {};
  g.min_width = px(lo.w);
  g.min_height = px(lo.h);
  g.max_width = std::max(g.min_width, px(hi.w));
  g.max_height = std::max(g.min_height, px(hi.h));
  // A window's place and size are the user's (restored or chosen): a window manager keeps
  // them as they are when the window is first shown, rather than fitting it to the screen.
  const unsigned userHints = owner->IsDialog() ? 0 : GDK_HINT_USER_POS | GDK_HINT_USER_SIZE;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &g,
                                (GdkWindowHints)(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | userHints));
}

void Window::Native::ApplyDialogOwner()
{
  Window* o = owner->DialogOwner();
  Native* on = o ? o->mNative.get() : nullptr;
  GtkWindow* gw = GTK_WINDOW(window);
  gtk_window_set_transient_for(gw, on ? GTK_WINDOW(on->window) : nullptr);
  gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_DIALOG);
  // GTK holds a grab for a modal window while it is shown: the other windows, their menu
  // bars included, take no input.
  gtk_window_set_modal(gw, owner->mModal);
  ApplySizeLimits();
}

double Window::Native::ShowMenuBar(Menu* menu)
{
  if (bar) gtk_widget_destroy(W(bar));
  bar = nullptr;
  if (!menu) return 0;
  GtkWidget* b = NewGtkMenuBar(menu, owner);
  bar = b;
  gtk_box_pack_start(GTK_BOX(box), b, FALSE, FALSE, 0);
  gtk_widget_show_all(b);
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(b, &minimum, &natural);
  return natural;
}

void* Window::Native::Embed()
{
  if (embedded) return box;
  g_object_ref(box);
  gtk_container_remove(GTK_CONTAINER(window), W(box));
  const Size s = owner->ContentSize();
  gtk_widget_set_size_request(W(area), std::max(1, (int)std::lround(s.w)), std::max(1, (int)std::lround(s.h)));
  // Exactly the window's size, whatever room the other window gives it.
  gtk_widget_set_halign(W(box), GTK_ALIGN_START);
  gtk_widget_set_valign(W(box), GTK_ALIGN_CENTER);
  embedded = true;
  // A window never shown has drawn nothing yet.
  owner->Display();
  return box;
}

void Window::Native::Unembed()
{
  if (!embedded) return;
  if (GtkWidget* parent = gtk_widget_get_parent(W(box))) gtk_container_remove(GTK_CONTAINER(parent), W(box));
  gtk_container_add(GTK_CONTAINER(window), W(box));
  g_object_unref(box);
  gtk_widget_set_size_request(W(area), 1, 1);
  gtk_widget_set_halign(W(box), GTK_ALIGN_FILL);
  gtk_widget_set_valign(W(box), GTK_ALIGN_FILL);
  embedded = false;
}

bool testing::ViewPointOnScreen(const View* view, Point p, int* x, int* y)
{
  Window* w = view ? view->GetWindow() : nullptr;
  Window::Native* n = w ? Window::Native::Of(w) : nullptr;
  GdkWindow* gw = n ? gtk_widget_get_window(W(n->area)) : nullptr;
  if (!gw || !gtk_widget_get_mapped(W(n->area))) return false;
  const Point base = view->ConvertPointToView(p, nullptr);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gw, &ox, &oy);
  *x = ox + (int)std::lround(base.x);
  *y = oy + (int)std::lround(w->ContentSize().h - base.y);
  return true;
}

void Window::Native::ApplyTitle() { gtk_window_set_title(GTK_WINDOW(window), KIT_Utf8Shown(owner->Title()).c_str()); }

void Window::Native::QueueDraw() { gtk_widget_queue_draw(W(area)); }

void Window::Native::QueueDrawArea(const Rect& r)
{
  const int x0 = (int)std::floor(r.x), y0 = (int)std::floor(r.y);
  const int x1 = (int)std::ceil(r.MaxX()), y1 = (int)std::ceil(r.MaxY());
  gtk_widget_queue_draw_area(W(area), x0, y0, x1 - x0, y1 - y0);
}

unsigned long Window::Native::XId() const
{
  GdkWindow* gw = gtk_widget_get_window(W(window));
  return gw && GDK_IS_X11_WINDOW(gw) ? (unsigned long)gdk_x11_window_get_xid(gw) : 0;
}

void Window::Realise()
{
  mNative = std::make_unique<Native>(this);
  gtk_widget_realize(W(mNative->window));
  const int scale = gtk_widget_get_scale_factor(W(mNative->window));
  if (scale != (int)mScale)
  {
    mScale = scale;
    ResizeBacking();
  }
}

}  // namespace platform
