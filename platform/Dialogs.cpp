// The desktop's modal dialogs on GTK, and their headless answers.
#include "platform/Dialogs.h"

#include "KIT/KIT_Utf8.h"
#include "platform/Application.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/Keys.h"
#include "platform/RunLoop.h"
#include "platform/Testing.h"
#include "platform/WindowNative.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

bool Headless() { return !IsDisplayOpen() || !gdk_screen_get_default(); }

// A realised window on the screen as a GtkWindow of its own (not shown in a dialog).
GtkWindow* Shown(Window* w)
{
  Window::Native* n = w && w->IsRealised() && w->IsVisible() ? Window::Native::Of(w) : nullptr;
  return n && !n->embedded ? GTK_WINDOW(n->window) : nullptr;
}

// The window a desktop dialog is modal over: the modal window running now, else the
// owner asked for, else the focused top-level, else the key window.
GtkWindow* ParentWindow(Window* owner = nullptr)
{
  if (GtkWindow* modal = Shown(Application::ModalWindow())) return modal;
  if (GtkWindow* shown = Shown(owner)) return shown;
  GtkWindow* active = nullptr;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next)
    if (gtk_window_is_active(GTK_WINDOW(l->data))) active = GTK_WINDOW(l->data);
  g_list_free(list);
  return active ? active : Shown(Window::KeyWindow());
}

// Whether the shown name of a file has the extension ext (after a dot, in any case). A name
// that is not UTF-8 is shown with U+FFFD for the bytes that cannot be shown and a note after
// it (" (invalid encoding)", translated): its extension is the one before the note. (The
// name's own bytes, from its path or URI, would need a filter that asks for them, and the
// chooser's name completion loses each one it is given.)
bool HasExtension(std::string_view shown, const std::string& ext)
{
  const auto same = [&ext](std::string_view tail) {
    return tail.size() == ext.size() && g_ascii_strncasecmp(tail.data(), ext.c_str(), ext.size()) == 0;
  };
  const size_t dot = shown.rfind('.');
  if (dot != std::string_view::npos && same(shown.substr(dot + 1))) return true;
  if (shown.find("\xEF\xBF\xBD") == std::string_view::npos) return false;
  for (size_t at = shown.find('.'); at != std::string_view::npos; at = shown.find('.', at + 1))
  {
    const size_t end = at + 1 + ext.size();
    if (end < shown.size() && !g_ascii_isalnum(shown[end]) && same(shown.substr(at + 1, ext.size()))) return true;
  }
  return false;
}

gboolean HasFilterExtension(const GtkFileFilterInfo* info, gpointer data)
{
  if (!(info->contains & GTK_FILE_FILTER_DISPLAY_NAME) || !info->display_name) return FALSE;
  for (const std::string& e : *static_cast<const std::vector<std::string>*>(data))
    if (HasExtension(info->display_name, e)) return TRUE;
  return FALSE;
}

GtkFileFilter* NewFilter(const FileFilter& f)
{
  GtkFileFilter* gf = gtk_file_filter_new();
  gtk_file_filter_set_name(gf, f.name.c_str());
  gtk_file_filter_add_custom(gf, GTK_FILE_FILTER_DISPLAY_NAME, HasFilterExtension,
                             new std::vector<std::string>(f.extensions),
                             [](gpointer p) { delete static_cast<std::vector<std::string>*>(p); });
  return gf;
}

// The desktop dialog running now (the innermost), for the tests' real input.
GtkWidget* g_shown = nullptr;

// A key the dialog had no use for (its own handlers saw it first) is a key equivalent of
// the window of ours it is modal over, so that Ctrl+Q quits from a message box or a chooser
// as from that window.
gboolean OnUnusedKey(GtkWidget* d, GdkEventKey* e, gpointer)
{
  GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(d));
  if (e->is_modifier || !parent) return FALSE;
  for (Window* w : Window::Windows())
    if (Shown(w) == parent)
    {
      Ref<Window> keep(w);
      return w->PerformKeyEquivalent(KeyEventFromGdk(true, e->keyval, e->hardware_keycode, e->state));
    }
  return FALSE;
}

// Runs a dialog modally over its parent, centred on it. A quit ends it as a cancel would
// (RunLoop::EndAllNested), and while one is under way no dialog runs at all.
int RunDialog(GtkWidget* d)
{
  if (RunLoop::EndingAllNested()) return GTK_RESPONSE_DELETE_EVENT;
  // A chooser takes its size when it is shown: GTK centres it then.
  if (GTK_IS_MESSAGE_DIALOG(d))
    CentreOnParent(d);
  else
    gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER_ON_PARENT);
  // Once, for a dialog that runs again (a chooser after a No to replacing a file).
  if (!g_object_get_data(G_OBJECT(d), "qm-unused-key"))
  {
    g_signal_connect_after(d, "key-press-event", G_CALLBACK(OnUnusedKey), nullptr);
    g_object_set_data(G_OBJECT(d), "qm-unused-key", d);
  }
  GtkWidget* outer = std::exchange(g_shown, d);
  RunLoop::LoopEnder ender([d] { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_DELETE_EVENT); });
  const int r = RunLoop::EndingAllNested() ? GTK_RESPONSE_DELETE_EVENT : gtk_dialog_run(GTK_DIALOG(d));
  g_shown = outer;
  return r;
}

// A colour as 0xRRGGBB, each channel rounded.
int RgbOf(const GdkRGBA& c)
{
  auto channel = [](double v) { return std::min(255, std::max(0, (int)(v * 255 + 0.5))); };
  return channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
}

// A button of a dialog by its label, mnemonic marks left out.
GtkWidget* FindButton(GtkWidget* w, const std::string& label)
{
  if (GTK_IS_BUTTON(w) && gtk_widget_get_mapped(w))
    if (const char* l = gtk_button_get_label(GTK_BUTTON(w)))
    {
      std::string plain;
      for (const char* c = l; *c; c++)
        if (*c != '_') plain += *c;
      if (plain == label) return w;
    }
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = FindButton(GTK_WIDGET(c->data), label);
  g_list_free(children);
  return found;
}

// Shows a window's content as the chooser's extra widget while it runs.
struct Accessory
{
  Window::Native* native = nullptr;
  Accessory(GtkFileChooser* fc, Window* w) : native(w ? Window::Native::Of(w) : nullptr)
  {
    if (!native) return;
    GtkWidget* content = static_cast<GtkWidget*>(native->Embed());
    gtk_widget_show(content);
    gtk_file_chooser_set_extra_widget(fc, content);
  }
  void Remove(GtkFileChooser* fc)
  {
    if (!native) return;
    gtk_file_chooser_set_extra_widget(fc, nullptr);
    native->Unembed();
    native = nullptr;
  }
};

}  // namespace

bool DesktopDialogRunning() { return g_shown != nullptr; }

unsigned long testing::DialogOnScreen()
{
  GdkWindow* gw = g_shown && gtk_widget_get_mapped(g_shown) ? gtk_widget_get_window(g_shown) : nullptr;
  return gw && GDK_IS_X11_WINDOW(gw) ? (unsigned long)gdk_x11_window_get_xid(gw) : 0;
}

bool testing::DismissDialogOnScreen()
{
  if (!g_shown) return false;
  // An alert takes only its buttons' answers (one without Cancel stays open when closed).
  gtk_dialog_response(GTK_DIALOG(g_shown), GTK_IS_MESSAGE_DIALOG(g_shown) ? 0 : GTK_RESPONSE_DELETE_EVENT);
  return true;
}

unsigned long testing::DialogParentOnScreen()
{
  if (!g_shown || !gtk_widget_get_mapped(g_shown) || !gtk_window_get_modal(GTK_WINDOW(g_shown))) return 0;
  GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(g_shown));
  GdkWindow* gw = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
  return gw && GDK_IS_X11_WINDOW(gw) ? (unsigned long)gdk_x11_window_get_xid(gw) : 0;
}

namespace {

// The mapped colour swatches inside w, in the order shown.
void FindSwatches(GtkWidget* w, std::vector<GtkWidget*>& out)
{
  if (!gtk_widget_get_mapped(w)) return;
  if (!strcmp(G_OBJECT_TYPE_NAME(w), "GtkColorSwatch")) out.push_back(w);
  if (!GTK_IS_CONTAINER(w)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* c = children; c; c = c->next) FindSwatches(GTK_WIDGET(c->data), out);
  g_list_free(children);
}

// The centre of a widget of the shown dialog in root-window pixels.
bool CentreOnScreen(GtkWidget* b, int* x, int* y)
{
  GdkWindow* top = b ? gtk_widget_get_window(g_shown) : nullptr;
  int wx = 0, wy = 0, ox = 0, oy = 0;
  GtkAllocation a;
  if (b) gtk_widget_get_allocation(b, &a);
  if (!top || !gtk_widget_translate_coordinates(b, g_shown, a.width / 2, a.height / 2, &wx, &wy)) return false;
  gdk_window_get_origin(top, &ox, &oy);
  *x = ox + wx;
  *y = oy + wy;
  return true;
}

}  // namespace

bool testing::DialogButtonOnScreen(const std::string& label, int* x, int* y)
{
  return CentreOnScreen(g_shown ? FindButton(g_shown, label) : nullptr, x, y);
}

bool testing::DialogSwatchOnScreen(int index, int* x, int* y)
{
  std::vector<GtkWidget*> swatches;
  if (g_shown && GTK_IS_COLOR_CHOOSER(g_shown)) FindSwatches(g_shown, swatches);
  return index >= 0 && index < (int)swatches.size() && CentreOnScreen(swatches[(size_t)index], x, y);
}

bool testing::DialogColourNow(int* rgb)
{
  if (!g_shown || !GTK_IS_COLOR_CHOOSER(g_shown)) return false;
  GdkRGBA c;
  gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(g_shown), &c);
  *rgb = RgbOf(c);
  return true;
}

bool testing::DialogMessageText(std::string* text)
{
  if (!g_shown || !GTK_IS_MESSAGE_DIALOG(g_shown)) return false;
  gchar* t = nullptr;
  g_object_get(g_shown, "text", &t, nullptr);
  *text = t ? t : "";
  g_free(t);
  return true;
}

bool testing::DialogEntryText(std::string* text)
{
  GtkWidget* focus = g_shown ? gtk_window_get_focus(GTK_WINDOW(g_shown)) : nullptr;
  if (!focus || !GTK_IS_ENTRY(focus) || !gtk_widget_get_mapped(focus)) return false;
  *text = gtk_entry_get_text(GTK_ENTRY(focus));
  return true;
}

bool testing::DialogFolderNow(std::string* path)
{
  if (!g_shown || !GTK_IS_FILE_CHOOSER(g_shown)) return false;
  gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(g_shown));
  *path = folder ? folder : "";
  g_free(folder);
  return true;
}

namespace {

// An alert modal over a GTK window of the desktop's (the answers as RunAlert's).
int RunAlertOver(GtkWindow* parent, const std::string& caption, const std::string& text,
                 const std::vector<AlertButton>& buttons, int cancelAnswer, AlertCloser* closer = nullptr)
{
  int answer = 0;
  if (Headless())
  {
    if (TakeAlertAnswer(&answer))
      for (const AlertButton& b : buttons)
        if (b.answer == answer) return answer;
    Application::PrintMessage(text.c_str(), caption.c_str());
    return cancelAnswer ? cancelAnswer : buttons.empty() ? 0 : buttons.back().answer;
  }
  // Names in the texts (a file's, a program's) may be bytes that are not UTF-8: shown whole.
  const std::string shownCaption = KIT_Utf8Shown(caption);
  GtkWidget* d =
    gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", shownCaption.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", KIT_Utf8Shown(text).c_str());
  gtk_window_set_title(GTK_WINDOW(d), shownCaption.c_str());
  for (size_t i = 0; i < buttons.size(); i++)
    gtk_dialog_add_button(GTK_DIALOG(d), KIT_Utf8Shown(buttons[i].title).c_str(), (int)i);
  if (!buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(d), (int)buttons.size() - 1);
  bool ended = false;
  if (closer)
    closer->end = [d, &ended] {
      ended = true;
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_DELETE_EVENT);
    };
  for (;;)
  {
    const int r = RunDialog(d);
    if (r >= 0 && r < (int)buttons.size())
    {
      answer = buttons[(size_t)r].answer;
      break;
    }
    if (cancelAnswer || ended || RunLoop::EndingAllNested())
    {
      answer = cancelAnswer ? cancelAnswer : buttons.empty() ? 0 : buttons.back().answer;
      break;
    }
  }
  if (closer) closer->end = nullptr;
  gtk_widget_destroy(d);
  return answer;
}

// Whether a save may replace the file at path: true when there is none, else the user's
// answer to the question, asked over the chooser (null without a display). Cancel is the
// default: a stray Return replaces nothing.
bool MayReplace(GtkWindow* chooser, const std::string& title, const std::string& path)
{
  if (!PathExists(path)) return true;
  // The names shown by the rule of every other text (KIT_Utf8Shown), not GLib's.
  gchar* base = g_path_get_basename(path.c_str());
  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* folderBase = g_path_get_basename(folder);
  const std::string question =
    std::string("\u201C") + KIT_Utf8Shown(base) + "\u201D already exists. Do you want to replace it?";
  const std::string detail = std::string("The file already exists in \u201C") + KIT_Utf8Shown(folderBase) +
                             "\u201D. Replacing it will overwrite its contents.";
  g_free(folderBase);
  g_free(folder);
  g_free(base);
  // The question is the alert's title line; the window's title is the chooser's.
  int answer = 0;
  if (Headless())
    answer =
      RunAlertOver(nullptr, title, question, {{"Replace", kReplaceAnswer}, {"Cancel", kKeepAnswer}}, kKeepAnswer);
  else
  {
    GtkWidget* d =
      gtk_message_dialog_new(chooser, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(d), title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(d), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(d), "_Replace", GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
    answer = RunDialog(d) == GTK_RESPONSE_ACCEPT ? kReplaceAnswer : kKeepAnswer;
    gtk_widget_destroy(d);
  }
  return answer == kReplaceAnswer;
}

// The path a save writes for the chooser's answer, and the filter selected.
std::string SavedPath(const FileRequest& req, const std::string& chosen, int filter)
{
  return req.savedPath ? req.savedPath(chosen, filter) : chosen;
}

// The chooser's answer without a display: the one a test set, the save's path as it will
// be written, and nothing when the question about replacing a file is not answered yes.
std::vector<std::string> HeadlessFileAnswer(const FileRequest& req, int* selectedFilter)
{
  std::vector<std::string> out;
  int filter = req.selectedFilter;
  if (!TakeFileAnswer(&out, &filter))
  {
    Application::PrintMessage(req.title.c_str(), "file chooser");
    return out;
  }
  if (selectedFilter) *selectedFilter = filter;
  if (req.kind != FileRequest::Kind::Save || out.empty()) return out;
  out.resize(1);
  out[0] = SavedPath(req, out[0], filter);
  if (req.asksReplace && !MayReplace(nullptr, req.title, out[0])) out.clear();
  return out;
}

}  // namespace

int RunAlert(const std::string& caption, const std::string& text, const std::vector<AlertButton>& buttons,
             int cancelAnswer, Window* owner, AlertCloser* closer)
{
  return RunAlertOver(Headless() ? nullptr : ParentWindow(owner), caption, text, buttons, cancelAnswer, closer);
}

std::vector<std::string> RunFileChooser(const FileRequest& req, int* selectedFilter)
{
  if (selectedFilter) *selectedFilter = req.selectedFilter;
  if (Headless()) return HeadlessFileAnswer(req, selectedFilter);
  std::vector<std::string> out;
  const bool save = req.kind == FileRequest::Kind::Save;
  const GtkFileChooserAction action = save                                    ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : req.kind == FileRequest::Kind::Folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* d = gtk_file_chooser_dialog_new(req.title.c_str(), ParentWindow(), action, "_Cancel", GTK_RESPONSE_CANCEL,
                                             save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
  gtk_file_chooser_set_select_multiple(fc, req.multiple);
  gtk_file_chooser_set_create_folders(fc, TRUE);
  // The question about replacing is asked here, for the path as it will be written.
  gtk_file_chooser_set_do_overwrite_confirmation(fc, FALSE);
  if (!req.folder.empty()) gtk_file_chooser_set_current_folder(fc, req.folder.c_str());
  // The suggested name is text the user edits: a name that is not UTF-8 is offered as shown.
  if (save) gtk_file_chooser_set_current_name(fc, KIT_Utf8Shown(req.name).c_str());
  std::vector<GtkFileFilter*> filters;
  for (const FileFilter& f : req.filters)
  {
    filters.push_back(NewFilter(f));
    gtk_file_chooser_add_filter(fc, filters.back());
  }
  if (req.selectedFilter >= 0 && req.selectedFilter < (int)filters.size())
    gtk_file_chooser_set_filter(fc, filters[(size_t)req.selectedFilter]);
  Accessory accessory(fc, req.accessory);
  while (out.empty() && RunDialog(d) == GTK_RESPONSE_ACCEPT)
  {
    const GtkFileFilter* chosen = gtk_file_chooser_get_filter(fc);
    const auto at = std::find(filters.begin(), filters.end(), chosen);
    const int filter = at == filters.end() ? -1 : (int)(at - filters.begin());
    GSList* names = gtk_file_chooser_get_filenames(fc);
    for (GSList* l = names; l; l = l->next)
    {
      out.push_back(static_cast<char*>(l->data));
      g_free(l->data);
    }
    g_slist_free(names);
    if (save && !out.empty())
    {
      out.resize(1);
      out[0] = SavedPath(req, out[0], filter);
      // No: back to the chooser.
      if (req.asksReplace && !MayReplace(GTK_WINDOW(d), req.title, out[0])) out.clear();
    }
    if (!out.empty() && selectedFilter && filter >= 0) *selectedFilter = filter;
  }
  accessory.Remove(fc);
  gtk_widget_destroy(d);
  return out;
}

bool RunColorChooser(int* rgb, int* alpha)
{
  if (Headless())
  {
    int answer = -1;
    if (!TakeColorAnswer(&answer) || answer < 0) return false;
    *rgb = answer & 0xFFFFFF;
    return true;
  }
  GtkWidget* d = gtk_color_chooser_dialog_new("Colour", ParentWindow());
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(d), alpha != nullptr);
  const GdkRGBA start = {((*rgb >> 16) & 0xFF) / 255.0, ((*rgb >> 8) & 0xFF) / 255.0, (*rgb & 0xFF) / 255.0,
                         alpha ? std::clamp(*alpha, 0, 255) / 255.0 : 1};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &start);
  const bool ok = RunDialog(d) == GTK_RESPONSE_OK;
  if (ok)
  {
    GdkRGBA c;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(d), &c);
    *rgb = RgbOf(c);
    // Opacity truncates, so half opacity is 127.
    if (alpha) *alpha = std::min(255, std::max(0, (int)(c.alpha * 255)));
  }
  gtk_widget_destroy(d);
  return ok;
}

namespace {

// Reads a font description ("Family Style Size") into a choice.
bool FromDescription(const char* text, FontChoice* font)
{
  PangoFontDescription* d = pango_font_description_from_string(text);
  if (!d) return false;
  const char* family = pango_font_description_get_family(d);
  font->family = family ? family : "";
  font->size = pango_font_description_get_size(d) / (double)PANGO_SCALE;
  font->bold = pango_font_description_get_weight(d) >= PANGO_WEIGHT_BOLD;
  font->italic = pango_font_description_get_style(d) != PANGO_STYLE_NORMAL;
  pango_font_description_free(d);
  return !font->family.empty();
}

}  // namespace

bool RunFontChooser(FontChoice* font)
{
  if (Headless())
  {
    std::string answer;
    if (!TakeFontAnswer(&answer) || answer.empty()) return false;
    return FromDescription(answer.c_str(), font);
  }
  GtkWidget* d = gtk_font_chooser_dialog_new("Font", ParentWindow());
  const std::string start = font->family + (font->bold ? " Bold" : "") + (font->italic ? " Italic" : "") + " " +
                            std::to_string((int)font->size);
  gtk_font_chooser_set_font(GTK_FONT_CHOOSER(d), start.c_str());
  bool ok = RunDialog(d) == GTK_RESPONSE_OK;
  if (ok)
  {
    gchar* f = gtk_font_chooser_get_font(GTK_FONT_CHOOSER(d));
    ok = f && FromDescription(f, font);
    g_free(f);
  }
  gtk_widget_destroy(d);
  return ok;
}

}  // namespace platform
