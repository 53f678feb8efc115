// The field editor on GTK: a GtkEntry or a GtkTextView placed in the window's overlay over
// the edited view. User changes are gathered per main-loop turn and reported once; text set
// by code is shown without a report; keys go first to the window's menu key equivalents,
// then to the client, then to GTK.
#include "platform/FieldEditor.h"

#include "KIT/KIT_Utf8.h"
#include "platform/Event.h"
#include "platform/Keys.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/WindowNative.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

struct Session
{
  View* view = nullptr;  // weak: checked with View::IsLive
  Window* window = nullptr;
  GtkWidget* widget = nullptr;  // the entry or the text view (inside a scrolled window)
  GtkWidget* outer = nullptr;  // what sits in the overlay; nulled when GTK destroys it
  FieldEditor::Style style;
  FieldEditor::Client client;
  // The text as the client holds it (what code set, then what the user's edits made): the
  // editor shows it as KIT_Utf8Shown shows it, and offsets reported are offsets into it.
  std::string model;
  bool settingByCode = false;
  guint pendingReport = 0;
  guint pendingFocusCheck = 0;
};

Session* g_session = nullptr;

GtkTextBuffer* BufferOf(Session* s) { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(s->widget)); }

std::string TextOf(Session* s)
{
  if (!s->style.multiLine) return gtk_entry_get_text(GTK_ENTRY(s->widget));
  GtkTextIter a, b;
  gtk_text_buffer_get_bounds(BufferOf(s), &a, &b);
  gchar* t = gtk_text_buffer_get_text(BufferOf(s), &a, &b, TRUE);
  std::string out = t ? t : "";
  g_free(t);
  return out;
}

// Where a character offset of the field lies in the client's text, and the reverse: the
// field shows each character of that text as one (a byte that is not UTF-8 included).
size_t ModelOffset(const std::string& model, long chars)
{
  return KIT_Utf8ShownByteOffset(model.data(), model.size(), (size_t)std::max(0L, chars));
}

long CharOffset(const std::string& model, size_t bytes)
{
  return (long)KIT_Utf8ShownCharCount(model.data(), model.size(), bytes);
}

// The field's selection as offsets into the client's text.
void SelectionOf(Session* s, size_t* start, size_t* end)
{
  long a = 0, b = 0;
  if (!s->style.multiLine)
  {
    gint sa = 0, sb = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(s->widget), &sa, &sb))
      sa = sb = gtk_editable_get_position(GTK_EDITABLE(s->widget));
    a = sa, b = sb;
  }
  else
  {
    GtkTextIter ia, ib;
    gtk_text_buffer_get_selection_bounds(BufferOf(s), &ia, &ib);
    a = gtk_text_iter_get_offset(&ia), b = gtk_text_iter_get_offset(&ib);
  }
  *start = ModelOffset(s->model, std::min(a, b));
  *end = ModelOffset(s->model, std::max(a, b));
}

// Text set by code, with its selection; text that is not UTF-8 is shown as KIT_Utf8Shown
// shows it (what the user then changes is reported as UTF-8).
void Show(Session* s, const std::string& given, size_t start, size_t end)
{
  s->settingByCode = true;
  s->model = given;
  const long a = CharOffset(given, start), b = CharOffset(given, end);
  const std::string text = KIT_Utf8Shown(given);
  if (!s->style.multiLine)
  {
    gtk_entry_set_text(GTK_ENTRY(s->widget), text.c_str());
    gtk_editable_select_region(GTK_EDITABLE(s->widget), (gint)a, (gint)b);
  }
  else
  {
    gtk_text_buffer_set_text(BufferOf(s), text.c_str(), (gint)text.size());
    GtkTextIter ia, ib;
    gtk_text_buffer_get_iter_at_offset(BufferOf(s), &ia, (gint)a);
    gtk_text_buffer_get_iter_at_offset(BufferOf(s), &ib, (gint)b);
    gtk_text_buffer_select_range(BufferOf(s), &ib, &ia);
  }
  s->settingByCode = false;
}

bool Alive(Session* s) { return s == g_session && s->outer && View::IsLive(s->view); }

gboolean ReportChange(gpointer p)
{
  auto* s = static_cast<Session*>(p);
  s->pendingReport = 0;
  if (!Alive(s) || !s->client.changed) return G_SOURCE_REMOVE;
  // The user's text is the client's from now on, as UTF-8.
  s->model = TextOf(s);
  size_t a = 0, b = 0;
  SelectionOf(s, &a, &b);
  Ref<View> keep(s->view);
  // Copies: the client may end the editing, and with it the session, from the call.
  const std::string text = s->model;
  const auto changed = s->client.changed;
  changed(text, a, b);
  return G_SOURCE_REMOVE;
}

// Changes of one main-loop turn (a replaced selection is a deletion and an insertion) are
// reported once.
void OnChanged(gpointer, gpointer p)
{
  auto* s = static_cast<Session*>(p);
  if (s->settingByCode || s->pendingReport) return;
  s->pendingReport = g_idle_add_full(G_PRIORITY_HIGH_IDLE, ReportChange, s, nullptr);
}

// A move within a change not yet reported goes with that report.
void OnSelectionMoved(Session* s)
{
  if (s->settingByCode || s->pendingReport || !Alive(s) || !s->client.selected) return;
  if (TextOf(s) != KIT_Utf8Shown(s->model)) return;
  size_t a = 0, b = 0;
  SelectionOf(s, &a, &b);
  s->client.selected(a, b);
}

void OnNotify(GObject*, GParamSpec*, gpointer p) { OnSelectionMoved(static_cast<Session*>(p)); }

void OnMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer p)
{
  if (mark == gtk_text_buffer_get_insert(buffer) || mark == gtk_text_buffer_get_selection_bound(buffer))
    OnSelectionMoved(static_cast<Session*>(p));
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* e, gpointer p)
{
  auto* s = static_cast<Session*>(p);
  if (e->is_modifier || !Alive(s)) return FALSE;
  const Event ev = KeyEventFromGdk(true, e->keyval, e->hardware_keycode, e->state);
  Ref<Window> keepWindow(s->window);
  if (Window::IsLive(s->window) && s->window->PerformKeyEquivalent(ev)) return TRUE;
  if (!Alive(s)) return TRUE;
  // Changes typed so far are reported before the client sees the key.
  if (s->pendingReport)
  {
    g_source_remove(s->pendingReport);
    ReportChange(s);
  }
  if (!Alive(s) || !s->client.key) return FALSE;
  const auto key = s->client.key;  // the client may end the editing from the call
  return key(ev);
}

// Whether the focus went elsewhere is seen once the focus change is over: a window that
// lost the focus keeps the editor as its focus widget, and that is no loss.
gboolean CheckFocus(gpointer p)
{
  auto* s = static_cast<Session*>(p);
  s->pendingFocusCheck = 0;
  if (!Alive(s) || !s->client.focusLost || gtk_widget_is_focus(s->widget)) return G_SOURCE_REMOVE;
  Ref<View> keep(s->view);
  const auto lost = s->client.focusLost;
  lost();
  return G_SOURCE_REMOVE;
}

gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer p)
{
  auto* s = static_cast<Session*>(p);
  if (!s->pendingFocusCheck) s->pendingFocusCheck = g_idle_add_full(G_PRIORITY_HIGH_IDLE, CheckFocus, s, nullptr);
  return FALSE;
}

// Whether the user may insert the text: every character accepted, and the result no
// longer than the limit. Text set by code is not checked.
bool MayInsert(Session* s, GtkEditable* editable, const gchar* text, gint length)
{
  const gchar* end = length < 0 ? text + strlen(text) : text + length;
  if (s->style.maxLength > 0 &&
      gtk_entry_get_text_length(GTK_ENTRY(editable)) + g_utf8_strlen(text, end - text) > s->style.maxLength)
    return false;
  if (!s->style.acceptedChars) return true;
  for (const gchar* c = text; c < end; c = g_utf8_next_char(c))
    if (s->style.acceptedChars->find(std::string(c, (size_t)(g_utf8_next_char(c) - c))) == std::string::npos)
      return false;
  return true;
}

// A refused insertion is refused whole.
void OnInsertText(GtkEditable* editable, const gchar* text, gint length, gint*, gpointer p)
{
  auto* s = static_cast<Session*>(p);
  if (s->settingByCode || MayInsert(s, editable, text, length)) return;
  g_signal_stop_emission_by_name(editable, "insert-text");
  gtk_widget_error_bell(GTK_WIDGET(editable));
}

// The editor's place: the view's bounds in the drawing area's coordinates (top-left origin).
gboolean OnChildPosition(GtkOverlay*, GtkWidget* child, GdkRectangle* at, gpointer p)
{
  auto* s = static_cast<Session*>(p);
  if (child != s->outer || !Alive(s)) return FALSE;
  const Rect b = s->view->ConvertRectToView(s->view->Bounds(), nullptr);
  const double h = s->window->ContentSize().h;
  at->x = (int)std::lround(b.x);
  at->y = (int)std::lround(h - b.MaxY());
  at->width = std::max(1, (int)std::lround(b.w));
  at->height = std::max(1, (int)std::lround(b.h));
  return TRUE;
}

std::string CssColor(uint32_t c)
{
  char s[64];
  snprintf(s, sizeof s, "rgba(%u,%u,%u,%.3f)", c >> 16 & 255, c >> 8 & 255, c & 255, (double)(c >> 24) / 255.);
  return s;
}

// The font, colours and size of the style as the widget's own CSS.
std::string CssOf(const FieldEditor::Style& st)
{
  char size[128];
  snprintf(size, sizeof size, "font-size: %.1fpx; min-height: 0; padding-top: 0; padding-bottom: 0;", st.fontSize);
  std::string rules = size;
  if (!st.fontFamily.empty())
  {
    std::string family;
    for (char c : st.fontFamily)
      if (c != '"' && c != '\\') family += c;
    rules += " font-family: \"" + family + "\";";
    if (st.fontStyle.find("Bold") != std::string::npos) rules += " font-weight: bold;";
    if (st.fontStyle.find("Italic") != std::string::npos || st.fontStyle.find("Oblique") != std::string::npos)
      rules += " font-style: italic;";
  }
  if (st.textColor >> 24)
    rules += " color: " + CssColor(st.textColor) + "; caret-color: " + CssColor(st.textColor) + ";";
  if (st.backgroundColor >> 24)
    rules += " background-color: " + CssColor(st.backgroundColor) + "; background-image: none;";
  return "entry, textview, textview text { " + rules + " }";
}

void Style(GtkWidget* w, const FieldEditor::Style& st)
{
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, CssOf(st).c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

void MakeWidgets(Session* s)
{
  if (!s->style.multiLine)
  {
    s->widget = s->outer = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(s->widget), !s->style.password);
    gtk_entry_set_alignment(GTK_ENTRY(s->widget), s->style.align == 1 ? 0.5f : s->style.align == 2 ? 1.0f : 0.0f);
    gtk_editable_set_editable(GTK_EDITABLE(s->widget), s->style.editable);
    g_signal_connect(s->widget, "insert-text", G_CALLBACK(OnInsertText), s);
    g_signal_connect(s->widget, "changed", G_CALLBACK(OnChanged), s);
    g_signal_connect(s->widget, "notify::cursor-position", G_CALLBACK(OnNotify), s);
    g_signal_connect(s->widget, "notify::selection-bound", G_CALLBACK(OnNotify), s);
  }
  else
  {
    s->widget = gtk_text_view_new();
    s->outer = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(s->widget), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(s->widget), s->style.editable);
    gtk_container_add(GTK_CONTAINER(s->outer), s->widget);
    g_signal_connect(BufferOf(s), "changed", G_CALLBACK(OnChanged), s);
    g_signal_connect(BufferOf(s), "mark-set", G_CALLBACK(OnMarkSet), s);
  }
  Style(s->widget, s->style);
  g_signal_connect(s->widget, "key-press-event", G_CALLBACK(OnKeyPress), s);
  g_signal_connect(s->widget, "focus-out-event", G_CALLBACK(OnFocusOut), s);
  g_object_add_weak_pointer(G_OBJECT(s->outer), reinterpret_cast<gpointer*>(&s->outer));
}

void Dispose(Session* s)
{
  if (s->pendingReport) g_source_remove(s->pendingReport);
  if (s->pendingFocusCheck) g_source_remove(s->pendingFocusCheck);
  if (s->outer)
  {
    GtkWidget* outer = s->outer;
    g_object_remove_weak_pointer(G_OBJECT(outer), reinterpret_cast<gpointer*>(&s->outer));
    if (s->style.multiLine) g_signal_handlers_disconnect_by_data(BufferOf(s), s);
    g_signal_handlers_disconnect_by_data(s->widget, s);
    if (GtkWidget* overlay = gtk_widget_get_parent(outer)) g_signal_handlers_disconnect_by_data(overlay, s);
    gtk_widget_destroy(outer);
    // The keyboard goes back to the drawing area.
    if (Window::IsLive(s->window))
      if (auto* n = Window::Native::Of(s->window)) gtk_widget_grab_focus(static_cast<GtkWidget*>(n->area));
  }
  delete s;
}

}  // namespace

bool FieldEditor::Begin(View* view, const Style& style, const std::string& text, size_t selStart, size_t selEnd,
                        Client client)
{
  if (g_session) Dispose(std::exchange(g_session, nullptr));
  Window* w = view ? view->GetWindow() : nullptr;
  Window::Native* n = w ? Window::Native::Of(w) : nullptr;
  if (!n || !(w->IsVisible() || n->embedded)) return false;
  auto* s = new Session;
  s->view = view;
  s->window = w;
  s->style = style;
  s->client = std::move(client);
  MakeWidgets(s);
  g_session = s;
  GtkWidget* overlay = static_cast<GtkWidget*>(n->overlay);
  g_signal_connect(overlay, "get-child-position", G_CALLBACK(OnChildPosition), s);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), s->outer);
  Show(s, text, selStart, selEnd);
  gtk_widget_show_all(s->outer);
  gtk_widget_grab_focus(s->widget);
  // Grabbing the focus selects an entry's whole text: the asked-for selection comes back.
  Show(s, text, selStart, selEnd);
  return true;
}

void FieldEditor::End(const View* view)
{
  if (g_session && g_session->view == view) Dispose(std::exchange(g_session, nullptr));
}

bool FieldEditor::IsEditing(const View* view) { return g_session && g_session->view == view && g_session->outer; }

void FieldEditor::SetText(const View* view, const std::string& text, size_t selStart, size_t selEnd)
{
  if (!IsEditing(view)) return;
  if (g_session->pendingReport)
  {
    g_source_remove(g_session->pendingReport);
    g_session->pendingReport = 0;
  }
  Show(g_session, text, selStart, selEnd);
}

void FieldEditor::Relayout(const View* view)
{
  if (IsEditing(view)) gtk_widget_queue_resize(g_session->outer);
}

}  // namespace platform
