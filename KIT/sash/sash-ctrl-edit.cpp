// The text editing model of the layer's fields: selection, typing, deleting, caret keys,
// clipboard keys and undo.
#include "KIT/sash/sash-ctrl-edit.h"

#include "KIT/KIT_Utf8.h"
#include "platform/Event.h"
#include "platform/Keys.h"
#include "platform/TextClipboard.h"

#include <algorithm>

namespace {

// Printable text of a key press: no control characters, no command or option chords.
bool TypedText(const platform::Event& e, std::string* out)
{
  // Chords are refused here so that HandleKey answers Ignored for them and the control may still
  // use them.
  if (e.modifiers & (platform::Event::kCommand | platform::Event::kControl)) return false;
  if (e.characters.empty()) return false;
  // The cast matters where char is signed: UTF-8 bytes of 0x80 and above would turn negative,
  // compare below 0x20 and be refused as control characters.
  for (char c : e.characters)
    if ((unsigned char)c < 0x20 || c == 0x7F) return false;
  *out = e.characters;
  return true;
}

}  // namespace

void SashTextEditor::SetText(const std::string& text)
{
  // The undo steps go with the old text; kept, they would let the user's undo bring back text that
  // code has replaced.
  m_text = text;
  m_anchor = m_caret = m_text.size();
  m_undo.clear();
}

// The anchor takes start and the caret takes end, and end may be the smaller. SetSelection(5, 2)
// leaves the caret at 2 with 2 to 5 selected, since SelStart and SelEnd sort the pair.
void SashTextEditor::SetSelection(size_t start, size_t end)
{
  m_anchor = CharStart(start);
  m_caret = CharStart(end);
}

// Characters as the text shows them: a byte that is not UTF-8 is one of its own.
size_t SashTextEditor::CharStart(size_t at) const { return KIT_Utf8ShownCharStart(m_text.data(), m_text.size(), at); }

// Steps one byte back, then to the start of the character holding that byte. After a two-byte
// character at 0 and 1, PrevChar(2) is CharStart(1), which is 0.
size_t SashTextEditor::PrevChar(size_t at) const { return at == 0 ? 0 : CharStart(std::min(at, m_text.size()) - 1); }

size_t SashTextEditor::NextChar(size_t at) const
{
  return at >= m_text.size() ? m_text.size() : at + KIT_Utf8ShownCharLength(m_text.data(), m_text.size(), at);
}

size_t SashTextEditor::LineStart(size_t at) const
{
  if (!m_multiLine) return 0;
  // The search starts before the caret, so a newline right at the caret still belongs to this
  // line. In "ab\ncd", offset 3 finds the newline at 2 and gives 3. Offset 0 is set apart because
  // at - 1 would wrap round.
  const size_t nl = at ? m_text.rfind('\n', at - 1) : std::string::npos;
  return nl == std::string::npos ? 0 : nl + 1;
}

size_t SashTextEditor::LineEnd(size_t at) const
{
  if (!m_multiLine) return m_text.size();
  const size_t nl = m_text.find('\n', at);
  return nl == std::string::npos ? m_text.size() : nl;
}

// Stores the offset unchecked, so callers must pass one inside the text and on a character
// boundary.
void SashTextEditor::MoveCaret(size_t to, bool extend)
{
  m_caret = to;
  if (!extend) m_anchor = to;
}

void SashTextEditor::PushUndo()
{
  // Bounded: a long session of typing keeps the last steps only.
  if (m_undo.size() >= 200) m_undo.erase(m_undo.begin());
  // Must run before m_text changes, as the step holds the state to go back to.
  m_undo.push_back({m_text, m_anchor, m_caret});
}

void SashTextEditor::ReplaceSelection(const std::string& text)
{
  PushUndo();
  // The start is kept before the text changes. With 1 to 3 of "abcd" selected, inserting "x" gives
  // "axd" and the caret at 2.
  const size_t s = SelStart();
  m_text.replace(s, SelEnd() - s, text);
  m_anchor = m_caret = s + text.size();
}

void SashTextEditor::TakeUserEdit(const std::string& text, size_t selStart, size_t selEnd)
{
  // A change of selection alone adds no undo step.
  if (text != m_text)
  {
    PushUndo();
    m_text = text;
  }
  // Comes after the new text is in place, since the offsets are clamped against m_text.
  SetSelection(selStart, selEnd);
}

bool SashTextEditor::Undo()
{
  if (m_undo.empty()) return false;
  // This refers into m_undo, so the fields are copied out before pop_back destroys the step.
  const Snapshot& last = m_undo.back();
  m_text = last.text;
  m_anchor = last.anchor;
  m_caret = last.caret;
  m_undo.pop_back();
  return true;
}

bool SashTextEditor::DeleteBackward()
{
  if (SelStart() == SelEnd())
  {
    if (m_caret == 0) return false;
    // Selects the character before the caret so that ReplaceSelection can remove it. The undo step
    // is taken after this, so undoing a backspace at the end of "abc" brings back the "c"
    // selected.
    m_anchor = PrevChar(m_caret);
  }
  ReplaceSelection("");
  return true;
}

bool SashTextEditor::DeleteForward()
{
  if (SelStart() == SelEnd())
  {
    if (m_caret >= m_text.size()) return false;
    m_anchor = NextChar(m_caret);
  }
  ReplaceSelection("");
  return true;
}

// Command chords of one character are settled first, then the special keys, then typed text. Moved
// also stands for a key that was taken but had no effect, such as a backspace at the start, so
// that the control does not use it for something else.
SashTextEditor::KeyResult SashTextEditor::HandleKey(const platform::Event& e, bool editable)
{
  using platform::Event;
  const bool shift = e.modifiers & Event::kShift;
  const bool command = e.modifiers & Event::kCommand;
  const std::string key = e.charactersIgnoringModifiers;
  if (command && key.size() == 1)
  {
    const char k = (char)std::tolower((unsigned char)key[0]);
    const std::string selected = m_text.substr(SelStart(), SelEnd() - SelStart());
    switch (k)
    {
      case 'a': SelectAll(); return KeyResult::Moved;
      case 'c':
        if (!selected.empty()) SASH_SetClipboardText(selected);
        return KeyResult::Moved;
      case 'x':
        if (selected.empty()) return KeyResult::Moved;
        SASH_SetClipboardText(selected);
        // In read-only text a cut ends here and so works as a copy.
        if (!editable) return KeyResult::Moved;
        ReplaceSelection("");
        return KeyResult::Changed;
      case 'v':
      {
        std::string paste;
        if (!editable || !SASH_GetClipboardText(&paste)) return KeyResult::Moved;
        if (!m_multiLine) std::replace(paste.begin(), paste.end(), '\n', ' ');
        ReplaceSelection(paste);
        return KeyResult::Changed;
      }
      case 'z': return editable && Undo() ? KeyResult::Changed : KeyResult::Moved;
      default: return KeyResult::Ignored;
    }
  }
  switch (e.keyCode)
  {
    case platform::kKeyLeft:
      // Without shift, an arrow key first collapses a selection to its own side: with 2 to 5
      // selected, Left goes to 2 and Right to 5.
      MoveCaret(!shift && SelStart() != SelEnd() ? SelStart() : PrevChar(m_caret), shift);
      return KeyResult::Moved;
    case platform::kKeyRight:
      MoveCaret(!shift && SelStart() != SelEnd() ? SelEnd() : NextChar(m_caret), shift);
      return KeyResult::Moved;
    case platform::kKeyHome: MoveCaret(LineStart(m_caret), shift); return KeyResult::Moved;
    case platform::kKeyEnd: MoveCaret(LineEnd(m_caret), shift); return KeyResult::Moved;
    case platform::kKeyUp:
    case platform::kKeyDown:
      if (!m_multiLine) return KeyResult::Ignored;
      // Up goes to the end of the line above and Down to the start of the line below; the column
      // is not kept. In "ab\ncd" with the caret at 4, the line starts at 3 and Up lands on 2. On
      // the first line Up goes to 0, and on the last line Down goes to the end.
      MoveCaret(e.keyCode == platform::kKeyUp ? LineStart(m_caret) ? PrevChar(LineStart(m_caret)) : 0
                                              : std::min(m_text.size(), LineEnd(m_caret) + 1),
                shift);
      return KeyResult::Moved;
    case platform::kKeyBackspace: return editable && DeleteBackward() ? KeyResult::Changed : KeyResult::Moved;
    case platform::kKeyDelete: return editable && DeleteForward() ? KeyResult::Changed : KeyResult::Moved;
    case platform::kKeyReturn:
    case platform::kKeyKeypadEnter:
      // Ignored lets a single-line field use Return for its action.
      if (!m_multiLine || !editable) return KeyResult::Ignored;
      ReplaceSelection("\n");
      return KeyResult::Changed;
    default: break;
  }
  std::string typed;
  if (!TypedText(e, &typed)) return KeyResult::Ignored;
  if (!editable) return KeyResult::Moved;
  ReplaceSelection(typed);
  return KeyResult::Changed;
}

void SASH_SetClipboardText(const std::string& text) { platform::SetClipboardText(text); }

bool SASH_GetClipboardText(std::string* text) { return platform::GetClipboardText(text); }
