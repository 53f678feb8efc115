// The clipboard on GtkClipboard (CLIPBOARD selection), or a process-wide store when no
// display is open. Written contents are kept until another owner takes the selection (GTK
// then calls the clear function, which frees them).
#include "platform/Clipboard.h"

#include "platform/Display.h"

#include <gtk/gtk.h>

namespace platform::clipboard {

// Each call asks Board() anew whether to use GTK or the in-process g_store, so the choice follows
// the display's state at that moment. On GTK, writing only announces type names: WriteGtk hands
// over a heap copy of the contents, Provide renders one type from it when a reader asks, and
// Forget deletes it. Reads wait for the current owner and convert its answer to standard
// containers. Without a display, the same calls copy to and from g_store.
const char* const kTextType = "UTF8_STRING";
const char* const kUriListType = "text/uri-list";

namespace {

Contents g_store;  // the clipboard without a display

GtkClipboard* Board()
{
  return IsDisplayOpen() ? gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD) : nullptr;
}

// Lists files first, then text, then the data entries in their own order.
std::vector<std::string> StoreTypes()
{
  std::vector<std::string> out;
  if (!g_store.files.empty()) out.emplace_back(kUriListType);
  if (g_store.hasText) out.emplace_back(kTextType);
  for (auto& d : g_store.data) out.push_back(d.first);
  return out;
}

// Takes ownership of v and frees it; a null v gives an empty list.
std::vector<std::string> StrV(gchar** v)
{
  std::vector<std::string> out;
  for (gchar** p = v; p && *p; ++p) out.emplace_back(*p);
  g_strfreev(v);
  return out;
}

// --- writing on GTK ---------------------------------------------------------------------------

enum : guint
{
  kInfoText = 1,
  kInfoUris = 2,
  // Data ids start well above the two fixed ones, so entry 0 is 16 and entry 3 is 19. Further
  // fixed ids must stay below 16.
  kInfoData = 16,  // + the index of the data entry
};

// Runs once per request, possibly long after Write returned; info is the id that WriteGtk
// registered for the requested type, and owner is its heap copy.
void Provide(GtkClipboard*, GtkSelectionData* sel, guint info, gpointer owner)
{
  const Contents& c = *static_cast<const Contents*>(owner);
  if (info == kInfoText)
    gtk_selection_data_set_text(sel, c.text.data(), (gint)c.text.size());
  else if (info == kInfoUris)
  {
    std::vector<gchar*> uris;
    // A path that GLib cannot turn into a URI, such as a relative one, is left out.
    for (const std::string& f : c.files)
      if (gchar* u = g_filename_to_uri(f.c_str(), nullptr, nullptr)) uris.push_back(u);
    // GTK reads the array up to this null; g_free accepts it in the loop below.
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(sel, uris.data());
    for (gchar* u : uris) g_free(u);
  }
  else if (info >= kInfoData && info - kInfoData < c.data.size())
  {
    const auto& d = c.data[info - kInfoData];
    // The 8 is the bits per unit, which makes the length a count of bytes.
    gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8, d.second.data(), (gint)d.second.size());
  }
}

void Forget(GtkClipboard*, gpointer owner) { delete static_cast<Contents*>(owner); }

bool WriteGtk(GtkClipboard* board, const Contents& c)
{
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  if (c.hasText) gtk_target_list_add_text_targets(list, kInfoText);
  if (!c.files.empty()) gtk_target_list_add(list, gdk_atom_intern_static_string(kUriListType), 0, kInfoUris);
  for (size_t i = 0; i < c.data.size(); i++)
    gtk_target_list_add(list, gdk_atom_intern(c.data[i].first.c_str(), FALSE), 0, kInfoData + (guint)i);
  int n = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n);
  gtk_target_list_unref(list);
  bool ok = true;
  // With no text, files or data there is no target to offer, so ownership is given up instead of
  // claimed.
  if (n == 0)
    gtk_clipboard_clear(board);
  else
  {
    // The caller's contents may be gone when a reader asks, so GTK gets its own copy. If the claim
    // fails GTK never calls Forget, and the copy must be deleted here.
    auto* owned = new Contents(c);
    ok = gtk_clipboard_set_with_data(board, targets, (guint)n, Provide, Forget, owned);
    if (!ok) delete owned;
  }
  gtk_target_table_free(targets, n);
  return ok;
}

}  // namespace

std::vector<std::string> Types()
{
  GtkClipboard* b = Board();
  if (!b) return StoreTypes();
  std::vector<std::string> out;
  GdkAtom* atoms = nullptr;
  gint n = 0;
  if (gtk_clipboard_wait_for_targets(b, &atoms, &n))
    for (gint i = 0; i < n; i++)
    {
      gchar* name = gdk_atom_name(atoms[i]);
      out.emplace_back(name);
      g_free(name);
    }
  g_free(atoms);
  return out;
}

// Leaves text untouched when it returns false. In the store, empty text still counts as text if
// hasText is set.
bool GetText(std::string& text)
{
  GtkClipboard* b = Board();
  if (!b)
  {
    if (g_store.hasText) text = g_store.text;
    return g_store.hasText;
  }
  gchar* t = gtk_clipboard_wait_for_text(b);
  if (!t) return false;
  text = t;
  g_free(t);
  return true;
}

bool GetData(const std::string& type, std::vector<uint8_t>& data)
{
  GtkClipboard* b = Board();
  if (!b)
  {
    // If a type name occurs twice, the first entry wins.
    for (auto& d : g_store.data)
      if (d.first == type)
      {
        data = d.second;
        return true;
      }
    return false;
  }
  GtkSelectionData* sel = gtk_clipboard_wait_for_contents(b, gdk_atom_intern(type.c_str(), FALSE));
  if (!sel) return false;
  const gint len = gtk_selection_data_get_length(sel);
  const guchar* p = gtk_selection_data_get_data(sel);
  // A negative length means the owner could not supply the type; zero is a valid, empty answer.
  const bool ok = len >= 0;
  if (ok) data.assign(p, p + len);
  gtk_selection_data_free(sel);
  return ok;
}

std::vector<std::string> Urls()
{
  GtkClipboard* b = Board();
  if (!b)
  {
    std::vector<std::string> out;
    for (const std::string& f : g_store.files)
      if (gchar* u = g_filename_to_uri(f.c_str(), nullptr, nullptr))
      {
        out.emplace_back(u);
        g_free(u);
      }
    return out;
  }
  return StrV(gtk_clipboard_wait_for_uris(b));
}

std::vector<std::string> FilePaths()
{
  std::vector<std::string> out;
  // URLs that are not local files give a null path here and drop out.
  for (const std::string& u : Urls())
    if (gchar* path = g_filename_from_uri(u.c_str(), nullptr, nullptr))
    {
      if (*path) out.emplace_back(path);
      g_free(path);
    }
  return out;
}

bool Write(const Contents& c)
{
  GtkClipboard* b = Board();
  if (!b)
  {
    g_store = c;
    return true;
  }
  return WriteGtk(b, c);
}

}  // namespace platform::clipboard
