// The text on the desktop's clipboard (CLIPBOARD selection), for the text editing of the
// window layer's fields. Without a display the process keeps the text itself, so copy and
// paste still work between its own fields.
//
// Main thread only.
#pragma once

#include <string>

namespace platform {

void SetClipboardText(const std::string& utf8);
// False when the clipboard holds no text.
bool GetClipboardText(std::string* utf8);

}  // namespace platform
