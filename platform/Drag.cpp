// Drags of files: routing a drag over a window's views, and XDND on GTK. A realised
// window's drawing area is a drop target for "text/uri-list": the list is fetched on the
// first motion, then each motion asks the view under the pointer; GTK's leave that comes
// just before a drop is held back so the drop is not taken for a leave. A drag source
// offers the list that its provider writes when the target asks for it.
#include "platform/Drag.h"

#include "platform/View.h"
#include "platform/Window.h"
#include "platform/WindowNative.h"

#include <gtk/gtk.h>

namespace platform {
namespace {

// The view a drag is over, and its window.
Ref<View> g_overView;
// Compared by address and not dereferenced through this variable, so it may outlast the window it
// names.
Window* g_overWindow = nullptr;

// The view under the point that wants drags, or its nearest ancestor that does.
View* ViewUnder(Window* w, Point base)
{
  // A null or no longer live window gives no view, so callers need not check w themselves.
  View* content = w && Window::IsLive(w) ? w->ContentView() : nullptr;
  View* v = content ? content->HitTest(base) : nullptr;
  while (v && !v->WantsDrags()) v = v->Superview();
  return v;
}

void LeaveOverView()
{
  // The state is taken out before the view is told, so a DraggingExited that routes another drag
  // event does not meet the old window.
  Ref<View> v = std::move(g_overView);
  g_overWindow = nullptr;
  if (v && View::IsLive(v.get())) v->DraggingExited();
}

}  // namespace

// When the view or the window changes, the old view is told it was left before the new one is
// entered. That first motion returns DraggingEntered's answer; DraggingUpdated is asked from the
// next one on.
unsigned DragUpdated(Window* w, const DragInfo& info)
{
  Ref<View> v(ViewUnder(w, info.location));
  if (v.get() != g_overView.get() || g_overWindow != w)
  {
    LeaveOverView();
    if (!v) return kDragOperationNone;
    g_overView = v;
    g_overWindow = w;
    return v->DraggingEntered(info);
  }
  return v ? v->DraggingUpdated(info) : kDragOperationNone;
}

void DragExited(Window* w)
{
  // A leave that arrives after the drag has entered another window must not end the drag there.
  if (g_overWindow == w) LeaveOverView();
}

bool DragPerformed(Window* w, const DragInfo& info)
{
  // Forgotten without DraggingExited: the drop ends the drag, and a leave that comes later finds
  // no view to tell. The view is looked up afresh at the drop point.
  g_overView = nullptr;
  g_overWindow = nullptr;
  Ref<View> v(ViewUnder(w, info.location));
  return v && v->PerformDragOperation(info);
}

// --- XDND target -----------------------------------------------------------------------

namespace {

const char kUriList[] = "text/uri-list";

// URIs that name no local file are skipped, and a failed transfer (null list) gives no paths.
// Escapes are decoded: "a%20b" becomes "a b".
std::vector<std::string> PathsOf(GtkSelectionData* sel)
{
  std::vector<std::string> out;
  gchar** uris = gtk_selection_data_get_uris(sel);
  for (gchar** u = uris; u && *u; ++u)
    if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr))
    {
      if (*path) out.emplace_back(path);
      g_free(path);
    }
  g_strfreev(uris);
  return out;
}

// One incoming drag at a time: its context, the files once fetched, where it is.
struct Incoming
{
  GdkDragContext* context = nullptr;
  // fetching stays set after the list has arrived, so one drag asks once; dropping records a drop
  // that may still wait for the list.
  bool fetching = false, fetched = false, dropping = false, leavePending = false;
  DragInfo info;
  guint time = 0;
};
Incoming g_in;

Window* OwnerOf(gpointer data) { return static_cast<Window::Native*>(data)->owner; }

void Track(GtkWidget* widget, GdkDragContext* ctx, Window* w, int x, int y, guint time)
{
  // A new context is a new drag: the files and flags of the previous one are dropped.
  if (g_in.context != ctx)
  {
    g_in = Incoming{};
    g_in.context = ctx;
  }
  // A motion or a drop after a leave shows that the drag goes on, so the held leave is cancelled.
  g_in.leavePending = false;
  g_in.time = time;
  // GTK counts y from the top, base coordinates from the bottom: in a content 300 high, y 20
  // becomes 280.
  g_in.info.location = {(double)x, w->ContentSize().h - y};
  g_in.info.screenLocation = w->ConvertBaseToScreen(g_in.info.location);
  // A drag from this same window: the content view stands for its source.
  GtkWidget* src = gtk_drag_get_source_widget(ctx);
  g_in.info.source = src && src == widget ? w->ContentView() : nullptr;
}

void Fetch(GtkWidget* widget, GdkDragContext* ctx, guint time)
{
  if (g_in.fetching) return;
  g_in.fetching = true;
  gtk_drag_get_data(widget, ctx, gdk_atom_intern_static_string(kUriList), time);
}

void Answer(Window* w, GdkDragContext* ctx)
{
  // With no usable paths the views are not asked and the drag is refused. Whatever operation a
  // view answers, the source is told copy.
  const unsigned op = g_in.info.paths.empty() ? kDragOperationNone : DragUpdated(w, g_in.info);
  gdk_drag_status(ctx, op ? GDK_ACTION_COPY : (GdkDragAction)0, g_in.time);
}

void Drop(Window* w, GdkDragContext* ctx)
{
  const bool ok = !g_in.info.paths.empty() && DragPerformed(w, g_in.info);
  // The FALSE tells the source not to delete its files. Each drop must be finished, refused ones
  // too, or the source keeps waiting.
  gtk_drag_finish(ctx, ok, FALSE, g_in.time);
  g_in = Incoming{};
}

gboolean OnDragMotion(GtkWidget* widget, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data)
{
  Window* w = OwnerOf(data);
  Track(widget, ctx, w, x, y, time);
  if (g_in.fetched)
    Answer(w, ctx);
  else
    Fetch(widget, ctx, time);
  // TRUE claims the position although the status may follow only once the list has arrived.
  return TRUE;
}

gboolean RunHeldLeave(gpointer data)
{
  if (g_in.leavePending)
  {
    // The window pointer is only compared in DragExited, so a window destroyed since the leave is
    // not touched.
    DragExited(static_cast<Window*>(data));
    g_in = Incoming{};
  }
  return G_SOURCE_REMOVE;
}

void OnDragLeave(GtkWidget*, GdkDragContext* ctx, guint, gpointer data)
{
  if (g_in.context != ctx) return;
  g_in.leavePending = true;
  // Idle priority lets the drop handler run first; its Track clears leavePending, and RunHeldLeave
  // then does nothing.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunHeldLeave, OwnerOf(data), nullptr);
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data)
{
  Window* w = OwnerOf(data);
  Track(widget, ctx, w, x, y, time);
  g_in.dropping = true;
  if (g_in.fetched)
    Drop(w, ctx);
  else
    Fetch(widget, ctx, time);
  return TRUE;
}

void OnDragDataReceived(GtkWidget*, GdkDragContext* ctx, gint, gint, GtkSelectionData* sel, guint, guint time,
                        gpointer data)
{
  // A list that arrives late for an earlier drag must not become the files of the current one.
  if (g_in.context != ctx) return;
  Window* w = OwnerOf(data);
  g_in.fetched = true;
  g_in.time = time;
  g_in.info.paths = PathsOf(sel);
  // The list was requested by a motion, but the drop may have come before it; the request then
  // completes the drop instead of answering the motion.
  if (g_in.dropping)
    Drop(w, ctx);
  else
    Answer(w, ctx);
}

}  // namespace

void AcceptFileDrops(Window::Native* n)
{
  GtkWidget* area = static_cast<GtkWidget*>(n->area);
  GtkTargetEntry target = {const_cast<gchar*>(kUriList), 0, 0};
  // No GTK defaults are asked for, so the handlers below must send the status, fetch the data and
  // finish the drop themselves. They read n, which must outlive these connections.
  gtk_drag_dest_set(area, (GtkDestDefaults)0, &target, 1,
                    (GdkDragAction)(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(area, "drag-motion", G_CALLBACK(OnDragMotion), n);
  g_signal_connect(area, "drag-leave", G_CALLBACK(OnDragLeave), n);
  g_signal_connect(area, "drag-drop", G_CALLBACK(OnDragDrop), n);
  g_signal_connect(area, "drag-data-received", G_CALLBACK(OnDragDataReceived), n);
}

// --- drag source ---------------------------------------------------------------------------

namespace {

struct Outgoing
{
  GtkWidget* area = nullptr;
  std::function<std::vector<std::string>()> files;
  Ref<Image> icon;
  // Kept so that EndOutgoing can disconnect them; otherwise a second drag from the same area would
  // run its handlers twice.
  gulong getId = 0, endId = 0, beginId = 0;
};
Outgoing* g_out = nullptr;

void EndOutgoing()
{
  // Called at the start of a drag, after its end and on failure, so having nothing to release is
  // normal.
  if (!g_out) return;
  g_signal_handler_disconnect(g_out->area, g_out->getId);
  g_signal_handler_disconnect(g_out->area, g_out->endId);
  g_signal_handler_disconnect(g_out->area, g_out->beginId);
  g_object_unref(g_out->area);
  delete g_out;
  g_out = nullptr;
}

void OnDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* sel, guint, guint, gpointer)
{
  if (!g_out || !g_out->files) return;
  std::vector<gchar*> uris;
  // The provider runs at each request of a target, not at the drag's start. A path that cannot
  // become a URI, a relative one for instance, is left out.
  for (const std::string& p : g_out->files())
    if (gchar* u = g_filename_to_uri(p.c_str(), nullptr, nullptr)) uris.push_back(u);
  // GTK reads the array up to this null; the freeing loop meets it too, which g_free accepts.
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(sel, uris.data());
  for (gchar* u : uris) g_free(u);
}

void OnDragBegin(GtkWidget*, GdkDragContext* ctx, gpointer)
{
  if (!g_out) return;
  if (g_out->icon)
  {
    auto* s = static_cast<cairo_surface_t*>(g_out->icon->NativeSurface());
    gtk_drag_set_icon_surface(ctx, s);
  }
  else if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "text-x-generic"))
    gtk_drag_set_icon_name(ctx, "text-x-generic", 0, 0);
  else
    gtk_drag_set_icon_default(ctx);
}

void OnDragEnd(GtkWidget*, GdkDragContext*, gpointer)
{
  // Ends after GTK's own handlers have run.
  g_idle_add_full(
    G_PRIORITY_DEFAULT,
    [](gpointer) -> gboolean {
      // EndOutgoing disconnects the handlers and gives up the area's reference, so it waits until
      // the signal's emission is over.
      EndOutgoing();
      return G_SOURCE_REMOVE;
    },
    nullptr, nullptr);
}

}  // namespace

bool StartFileDrag(Window* w, Point from, Image* icon, std::function<std::vector<std::string>()> files)
{
  Window::Native* n = w ? Window::Native::Of(w) : nullptr;
  if (!n || !files) return false;
  EndOutgoing();
  GtkWidget* area = static_cast<GtkWidget*>(n->area);
  if (!gtk_widget_get_realized(area)) return false;  // a window never shown has nothing to drag from
  g_out = new Outgoing{area, std::move(files), Ref<Image>(icon)};
  // Keeps the widget valid until EndOutgoing has disconnected from it, even if its window goes
  // first.
  g_object_ref(area);
  g_out->getId = g_signal_connect(area, "drag-data-get", G_CALLBACK(OnDragDataGet), nullptr);
  g_out->endId = g_signal_connect(area, "drag-end", G_CALLBACK(OnDragEnd), nullptr);
  // GTK emits drag-begin inside the call that starts the drag, so g_out and this handler must be
  // in place before it.
  g_out->beginId = g_signal_connect(area, "drag-begin", G_CALLBACK(OnDragBegin), nullptr);
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  GdkEvent* current = gtk_get_current_event();
  // Button 1 holds the drag. The y is turned back to GTK's: 280 in a content 300 high becomes 20.
  // The current event may be null, when started from a timer for example.
  GdkDragContext* ctx = gtk_drag_begin_with_coordinates(area, targets, GDK_ACTION_COPY, 1, current, (int)from.x,
                                                        (int)(w->ContentSize().h - from.y));
  if (current) gdk_event_free(current);
  gtk_target_list_unref(targets);
  if (!ctx)
  {
    // No drag started, so the state is released here instead of waiting for a drag-end.
    EndOutgoing();
    return false;
  }
  Window::Native::ForgetClicks();
  return true;
}

// Stays true after drag-end until the idle call queued by OnDragEnd has run.
bool IsDragging() { return g_out != nullptr; }

}  // namespace platform
