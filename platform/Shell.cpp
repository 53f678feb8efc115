// Desktop services on GIO: default handlers through the desktop's MIME associations,
// desktop entries for applications, and the file manager's D-Bus service for revealing.
#include "platform/Shell.h"
#include "platform/Display.h"
#include "platform/Files.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdlib>
#include <unistd.h>

namespace platform {
namespace {

// The launch of a program: its environment is ours, without what the display's start added.
struct LaunchContext
{
  // Created before the constructor's body, which needs it. This object holds the one reference.
  GAppLaunchContext* ctx = g_app_launch_context_new();
  LaunchContext()
  {
    for (const std::string& name : DisplayEnvironmentAddedNames()) g_app_launch_context_unsetenv(ctx, name.c_str());
  }
  ~LaunchContext() { g_object_unref(ctx); }
  // A copy would release the same context twice.
  LaunchContext(const LaunchContext&) = delete;
  LaunchContext& operator=(const LaunchContext&) = delete;
};

// A variable set to the empty string counts as not set.
bool EnvSet(const char* name)
{
  const char* v = std::getenv(name);
  return v && *v;
}

bool EndsWith(const std::string& s, const char* tail)
{
  const std::string t(tail);
  // The length test comes first: for a shorter string the unsigned subtraction would wrap around.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The application a name stands for: a desktop entry file, the plain-text handler, an
// installed application id, or an executable. Null when none.
GAppInfo* ApplicationFor(const std::string& app)
{
  if (app == "text-editor") return g_app_info_get_default_for_type("text/plain", FALSE);
  if (EndsWith(app, ".desktop") && app.find('/') != std::string::npos)
    return G_APP_INFO(g_desktop_app_info_new_from_filename(app.c_str()));
  // An id that is not installed falls through to the executable test below.
  if (EndsWith(app, ".desktop"))
    if (GDesktopAppInfo* d = g_desktop_app_info_new(app.c_str())) return G_APP_INFO(d);
  if (!ExecutableFileExists(app)) return nullptr;
  // GLib splits the command line by shell rules, so an unquoted "/opt/my app" would become a
  // program and an argument.
  gchar* quoted = g_shell_quote(app.c_str());
  GAppInfo* info = g_app_info_create_from_commandline(quoted, nullptr, G_APP_INFO_CREATE_NONE, nullptr);
  g_free(quoted);
  return info;
}

// Takes over the caller's reference to info and drops it whether or not the launch works; the file
// stays the caller's. A null info gives false, so the result of ApplicationFor can be passed
// straight in.
bool Launch(GAppInfo* info, GFile* file)
{
  if (!info) return false;
  GList* files = file ? g_list_append(nullptr, file) : nullptr;
  GError* err = nullptr;
  LaunchContext launch;
  const bool ok = g_app_info_launch(info, files, launch.ctx, &err);
  if (err) g_error_free(err);
  // Frees the list's links only, not the file in it.
  g_list_free(files);
  g_object_unref(info);
  return ok;
}

std::string FileUri(const std::string& path)
{
  GFile* f = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(f);
  std::string out = uri ? uri : "";
  g_free(uri);
  g_object_unref(f);
  return out;
}

}  // namespace

bool Shell::HasDesktopSession()
{
  const bool display = EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
  // A display alone is not enough: either the session bus address or the desktop's name must be
  // set too.
  return display && (EnvSet("DBUS_SESSION_BUS_ADDRESS") || EnvSet("XDG_CURRENT_DESKTOP"));
}

bool Shell::OpenUri(const std::string& uri)
{
  if (uri.empty() || !HasDesktopSession()) return false;
  GError* err = nullptr;
  LaunchContext launch;
  const bool ok = g_app_info_launch_default_for_uri(uri.c_str(), launch.ctx, &err);
  if (err) g_error_free(err);
  return ok;
}

bool Shell::OpenFile(const std::string& path)
{
  if (!HasDesktopSession() || !PathExists(path)) return false;
  // Goes through the URI handler, which picks the application by the file's type.
  return OpenUri(FileUri(path));
}

bool Shell::OpenFileWithApplication(const std::string& path, const std::string& application)
{
  if (path.empty() || application.empty() || !HasDesktopSession()) return false;
  GFile* f = g_file_new_for_path(path.c_str());
  // The path is not tested for existence here, unlike in OpenFile; the result is that of the
  // launch.
  const bool ok = Launch(ApplicationFor(application), f);
  g_object_unref(f);
  return ok;
}

bool Shell::LaunchApplication(const std::string& path)
{
  if (path.empty() || !HasDesktopSession()) return false;
  return Launch(ApplicationFor(path), nullptr);
}

bool Shell::RevealFile(const std::string& path)
{
  if (!HasDesktopSession() || !PathExists(path)) return false;
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus)
  {
    if (err) g_error_free(err);
    return false;
  }
  const std::string uri = FileUri(path);
  // The "^as" format reads the array up to its null entry.
  const gchar* uris[] = {uri.c_str(), nullptr};
  // Blocks the calling thread for up to 5000 ms while the file manager answers.
  GVariant* reply = g_dbus_connection_call_sync(
    bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
    g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
  if (err) g_error_free(err);
  if (reply) g_variant_unref(reply);
  g_object_unref(bus);
  // The reply's reference is already gone; only the pointer is compared. An error or a timeout
  // leaves it null.
  return reply != nullptr;
}

}  // namespace platform
