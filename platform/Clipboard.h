// The application's clipboard: the desktop's CLIPBOARD selection on a display, a
// process-wide store without one. Its contents are typed entries: text (offered under the
// usual text types), a list of files (offered as "text/uri-list") and data under any other
// type name. Writing replaces the whole contents. Reading waits for the owner's answer in a
// nested run of the main loop (timers keep firing), and answers nothing after a generous
// time-out. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::clipboard {

// The type name that text is read and written under.
extern const char* const kTextType;
// The type name of a list of URLs.
extern const char* const kUriListType;

// The type names offered now, in the owner's order.
std::vector<std::string> Types();
bool GetText(std::string& text);
bool GetData(const std::string& type, std::vector<uint8_t>& data);
// The URLs on the clipboard, and the local paths among them (file URLs with a path).
std::vector<std::string> Urls();
std::vector<std::string> FilePaths();

// New contents: text (when hasText), files as URLs (when any) and data under type names.
struct Contents
{
  bool hasText = false;
  std::string text;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> data;
};
// Replaces the contents (empty contents empty the clipboard); false when it cannot.
bool Write(const Contents& c);

}  // namespace platform::clipboard
