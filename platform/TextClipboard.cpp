// Clipboard text through GtkClipboard on a display, a process-local string without one.
#include "platform/TextClipboard.h"

#include "KIT/KIT_Utf8.h"
#include "platform/Display.h"

#include <gtk/gtk.h>

namespace platform {

namespace {
std::string& LocalText()
{
  static std::string text;
  return text;
}
bool& HasLocalText()
{
  static bool has = false;
  return has;
}
}  // namespace

void SetClipboardText(const std::string& text)
{
  // GTK and whoever pastes want UTF-8: the text as it is shown.
  const std::string shown = KIT_Utf8Shown(text);
  LocalText() = shown;
  HasLocalText() = true;
  if (!IsDisplayOpen()) return;
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(cb, shown.c_str(), (gint)shown.size());
  gtk_clipboard_store(cb);
}

bool GetClipboardText(std::string* utf8)
{
  if (IsDisplayOpen())
  {
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gchar* text = gtk_clipboard_wait_for_text(cb);
    if (!text) return false;
    *utf8 = text;
    g_free(text);
    return true;
  }
  if (!HasLocalText()) return false;
  *utf8 = LocalText();
  return true;
}

}  // namespace platform
