// Desktop services: opening web addresses and files with the applications the desktop
// associates with them, launching applications and showing a file in the file manager.
//
// Each answers whether the desktop took the request. Without a desktop session (no display,
// or no session bus and no desktop named in XDG_CURRENT_DESKTOP) every request is refused
// at once: nothing is started that could wait for a user who is not there.
//
// Main thread only.
#pragma once

#include <string>

namespace platform {

class Shell
{
public:
  // Whether a desktop session is present to take requests.
  static bool HasDesktopSession();
  // Opens an address (http, https, file, ...) with the desktop's default handler.
  static bool OpenUri(const std::string& uri);
  // Opens a local file with the application associated with its type.
  static bool OpenFile(const std::string& path);
  // Opens a local file with the given application: a desktop entry (".desktop" file), an
  // application id, or an executable. "text-editor" names the default handler of plain text.
  static bool OpenFileWithApplication(const std::string& path, const std::string& application);
  // Starts an application: a desktop entry file or an executable file.
  static bool LaunchApplication(const std::string& path);
  // Shows the file selected in the file manager (the session's file-manager service).
  static bool RevealFile(const std::string& path);

private:
  Shell() = delete;
};

}  // namespace platform
