// The editing model behind the layer's text fields, text views and combo boxes: the text
// (UTF-8 as typed), a selection kept as anchor and caret, typing, deleting, caret movement, the
// clipboard keys and undo. Controls feed it their key events and redraw from it.
//
// Offsets are byte offsets that always sit on character boundaries. The text holds bytes as
// given: where they are not UTF-8, each such byte is a character of its own, shown as its
// Latin-1 character (KIT_Utf8Shown) and copied to the clipboard as shown.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {
class Event;
}

class SashTextEditor
{
public:
  enum class KeyResult
  {
    Ignored,  // not an editing key: the control may use it
    Moved,  // the selection or caret moved
    Changed,  // the text changed
  };

  explicit SashTextEditor(bool multiLine = false) : m_multiLine(multiLine) {}

  const std::string& Text() const { return m_text; }
  // Replaces the whole text (code, not undoable); the caret goes to the end.
  void SetText(const std::string& text);
  size_t SelStart() const { return m_anchor < m_caret ? m_anchor : m_caret; }
  size_t SelEnd() const { return m_anchor < m_caret ? m_caret : m_anchor; }
  size_t Caret() const { return m_caret; }
  // Selects [start, end), both clamped to the text and moved to character boundaries.
  void SetSelection(size_t start, size_t end);
  void SelectAll() { SetSelection(0, m_text.size()); }
  // Replaces the selection by text as the user would (undoable).
  void ReplaceSelection(const std::string& text);
  bool Undo();
  // Takes the text and selection that a user's edit left in the field editor (undoable).
  void TakeUserEdit(const std::string& text, size_t selStart, size_t selEnd);
  bool MultiLine() const { return m_multiLine; }

  // Handles one key press of an editable (or, for movement and copy, read-only) text.
  KeyResult HandleKey(const platform::Event& e, bool editable);

private:
  size_t CharStart(size_t at) const;
  size_t PrevChar(size_t at) const;
  size_t NextChar(size_t at) const;
  size_t LineStart(size_t at) const;
  size_t LineEnd(size_t at) const;
  void MoveCaret(size_t to, bool extend);
  void PushUndo();
  bool DeleteBackward();
  bool DeleteForward();

  struct Snapshot
  {
    std::string text;
    size_t anchor, caret;
  };
  std::string m_text;
  size_t m_anchor = 0, m_caret = 0;
  bool m_multiLine;
  std::vector<Snapshot> m_undo;
};

// The text clipboard the editors use: the desktop's clipboard on a display, else one kept
// by the process. Text is placed there as it is shown (valid UTF-8) and comes back as UTF-8.
void SASH_SetClipboardText(const std::string& text);
bool SASH_GetClipboardText(std::string* text);
