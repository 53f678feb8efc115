// The text on the desktop's clipboard (CLIPBOARD selection), for the text editing of the
// window layer's fields. Without a display the process keeps the text itself, so copy and
// paste still work between its own fields.
//
// Main thread only.
#pragma once

#include <string>

namespace platform {

// Places text as it is shown (KIT_Utf8Shown: a byte that is not UTF-8 as its Latin-1
// character), so the clipboard always holds UTF-8; the caller's bytes stay as they are.
void SetClipboardText(const std::string& text);
// False when the clipboard holds no text.
bool GetClipboardText(std::string* utf8);

}  // namespace platform
