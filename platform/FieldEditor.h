// The field editor: one real GtkEntry (a single line) or GtkTextView (several lines) laid
// over a view of a realised window while the view's text is being edited, so that input
// methods, the desktop's clipboard, selection and editing keys work as everywhere else on
// the desktop. The view keeps its own model of the text: the editor reports what the user
// did and shows what code sets. One field is edited at a time; beginning another ends the
// first. Used by the window layer's edit controls; any view with text to edit may use it.
//
// Text given may hold bytes that are not UTF-8: the editor shows each as its Latin-1
// character (KIT_Utf8Shown), and until the user changes the text, the offsets it reports
// are offsets into the bytes given. What the user changed is reported as UTF-8, with
// offsets into that. Offsets are byte offsets. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

class Event;
class View;

class FieldEditor
{
public:
  struct Style
  {
    bool multiLine = false;
    bool password = false;
    bool editable = true;
    double fontSize = 13;
    // 0 left, 1 centre, 2 right (single line).
    int align = 0;
    // The font's family and style as fontconfig names them; empty: the theme's.
    std::string fontFamily, fontStyle;
    // Colours 0xAARRGGBB of the text and of the field; alpha 0: the theme's.
    uint32_t textColor = 0, backgroundColor = 0;
    // Single line: the most characters the user's typing may bring the text to (0: no
    // limit), and the only characters the user may put in (none: any). An insertion that
    // breaks either is refused whole; text set by code is not checked.
    int maxLength = 0;
    std::optional<std::string> acceptedChars;
  };
  struct Client
  {
    // The user changed the text: once per action (a key, a paste, an input method's text).
    std::function<void(const std::string& text, size_t selStart, size_t selEnd)> changed;
    // The user moved the selection or the caret.
    std::function<void(size_t selStart, size_t selEnd)> selected;
    // A key press before the editor handles it; true consumes it. The window's menu key
    // equivalents come first.
    std::function<bool(const Event&)> key;
    // The keyboard went to another widget of the window (not: the window lost the focus).
    // The editor stays until End.
    std::function<void()> focusLost;
  };

  // Lays the editor over the view's bounds with this text and selection and gives it the
  // keyboard. False (and nothing shown) when the view's window is not shown on a display.
  static bool Begin(View* view, const Style& style, const std::string& text, size_t selStart, size_t selEnd,
                    Client client);
  // Takes the editor away from the view; nothing is reported.
  static void End(const View* view);
  static bool IsEditing(const View* view);
  // What code set: shown, reported to nobody.
  static void SetText(const View* view, const std::string& text, size_t selStart, size_t selEnd);
  // Follows the view after it moved or changed size.
  static void Relayout(const View* view);
};

}  // namespace platform
