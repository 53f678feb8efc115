// The text controls: single-line fields (editable, read-only, labels, passwords) with the
// platform's field editor while they have the focus, and multi-line text views. Dialog
// makers create them; their edits reach the target through SendAction and the notify
// functions, never for changes made by code.
#include "KIT/sash/sash-ctrl.h"

#include "KIT/sash/sash-ctrl-draw.h"
#include "KIT/sash/sash-gdi.h"
#include "platform/Event.h"
#include "platform/FieldEditor.h"
#include "platform/Theme.h"

#include <algorithm>
#include <cmath>
#include <functional>

using platform::Event;
using platform::Graphics;
using platform::Point;
using platform::Rect;
using platform::View;
namespace theme = platform::theme;

// ---------------------------------------------------------------------------------------
// Text fields

namespace {

// Lays the desktop's field editor over a control whose text a model holds: the user's edits
// go into the model (undoable), then to changed().
void BeginFieldEditorOver(SashControl* view, SashTextEditor& model, const platform::FieldEditor::Style& style,
                          std::function<void()> changed, std::function<bool(const Event&)> key)
{
  // The callbacks hold the view as a bare pointer and the model by reference, so the editor must
  // be ended before the control goes away; the destructors of both text controls do that.
  platform::FieldEditor::Client client;
  client.changed = [view, &model, changed](const std::string& text, size_t a, size_t b) {
    // The model is brought up to date before changed() runs, so a parent that reads the text while
    // handling the notification gets the new one.
    model.TakeUserEdit(text, a, b);
    view->Invalidate();
    changed();
  };
  // A moved selection is only recorded: it adds no undo step and notifies nobody.
  client.selected = [&model](size_t a, size_t b) { model.SetSelection(a, b); };
  client.key = std::move(key);
  platform::FieldEditor::Begin(view, style, model.Text(), model.SelStart(), model.SelEnd(), std::move(client));
}

// The undo key, which the model answers (the desktop's editors have none): true when the key
// was it; an undone change is shown in the editor and goes to changed().
bool TookUndoKey(const Event& e, SashControl* view, SashTextEditor& model, bool editable,
                 const std::function<void()>& changed)
{
  // Once the key matches, the answer is true even if the text is read-only or there is nothing to
  // undo.
  if (!(e.modifiers & Event::kCommand) || e.charactersIgnoringModifiers != "z") return false;
  if (editable && model.Undo())
  {
    platform::FieldEditor::SetText(view, model.Text(), model.SelStart(), model.SelEnd());
    view->Invalidate();
    changed();
  }
  return true;
}

}  // namespace

Sash_vQuavermill_textfield::Sash_vQuavermill_textfield(const Rect& frame) : SashControl(frame) {}

// Ends the editor while m_editor still exists, because its callbacks refer to this field and its
// model.
Sash_vQuavermill_textfield::~Sash_vQuavermill_textfield() { platform::FieldEditor::End(this); }

void Sash_vQuavermill_textfield::SetSashText(const std::string& text)
{
  // The model comes first, since ShowModelInFieldEditor copies from it.
  m_editor.SetText(text);
  ShowModelInFieldEditor();
  Invalidate();
}

// A darkMode of 0 or more records that mode and drops the mark that a dialog set the text colour.
// A negative value keeps both and only works out again what depends on them and on the enabled
// state.
void Sash_vQuavermill_textfield::InitColors(int darkMode)
{
  if (darkMode >= 0)
  {
    m_ctlcolor_set = false;
    m_last_dark_mode = darkMode != 0;
  }
  if (m_editable)
  {
    if (SASH_osx_is_dark_mode(1)) m_bgColor = m_last_dark_mode ? 0x252525 : 0xFFFFFF;
  }
  else if (!m_bordered && !m_drawsBackground)
    m_textAlpha = m_enabled ? 1.0 : 0.5;
  Invalidate();
}

void Sash_vQuavermill_textfield::SetEnabled(bool on)
{
  SashControl::SetEnabled(on);
  // Passing -1 refreshes the dimming of a plain label without losing the recorded mode or the mark
  // for a dialog's colour.
  InitColors(-1);
}

double Sash_vQuavermill_textfield::FittingWidth() const
{
  // Draw takes 4 from each side of a bordered field, so 12 leaves 4 to spare beyond the text, the
  // same as the 4 given to a field without a border.
  return SashTextWidth(m_editor.Text(), m_fontSize) + (m_bordered ? 12 : 4);
}

void Sash_vQuavermill_textfield::SizeToFit()
{
  Rect r = Frame();
  r.w = std::ceil(FittingWidth());
  // At a font size of 12 the line is 15.6, rounded up to 16, which makes 24 with a border and 18
  // without.
  r.h = std::ceil(m_fontSize * 1.3) + (m_bordered ? 8 : 2);
  SetFrame(r);
}

bool Sash_vQuavermill_textfield::BecomeFirstResponder()
{
  if (!AcceptsFirstResponder()) return false;
  m_editing = true;
  // The selection is made before BeginFieldEditor, which hands the model's selection to the
  // desktop's editor as it starts. The target is told last, when the field is already in its
  // editing state.
  m_editor.SelectAll();
  Invalidate();
  BeginFieldEditor();
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_SETFOCUS);
  return true;
}

void Sash_vQuavermill_textfield::BeginFieldEditor()
{
  platform::FieldEditor::Style style;
  style.password = m_password;
  style.editable = m_editable;
  style.fontSize = m_fontSize;
  style.align = m_align;
  BeginFieldEditorOver(
    this, m_editor, style, [this] { UserChangedText(); }, [this](const Event& e) { return FieldEditorKey(e); });
}

void Sash_vQuavermill_textfield::ShowModelInFieldEditor()
{
  platform::FieldEditor::SetText(this, m_editor.Text(), m_editor.SelStart(), m_editor.SelEnd());
}

// Keys the field keeps for itself: undo (GTK's entry has none), Return for the field's
// action, and Tab and Escape, which must not move the focus among GTK's own widgets.
bool Sash_vQuavermill_textfield::FieldEditorKey(const Event& e)
{
  if (TookUndoKey(e, this, m_editor, m_editable, [this] { UserChangedText(); })) return true;
  // Return is used up here by the action. Keys that get false, such as letters and arrows, are
  // left to the desktop's editor.
  if (e.keyCode == platform::kKeyReturn)
  {
    SendAction();
    return true;
  }
  return e.keyCode == platform::kKeyTab || e.keyCode == platform::kKeyEscape;
}

bool Sash_vQuavermill_textfield::ResignFirstResponder()
{
  // A field that is not editing has nothing to end, so EN_KILLFOCUS goes out once for each time
  // the focus was taken.
  if (!m_editing) return true;
  platform::FieldEditor::End(this);
  m_editing = false;
  // Drops the selection that BecomeFirstResponder made; the text itself stays. The target hears of
  // the lost focus only after this, so its handler finds the field at rest.
  m_editor.SetSelection(0, 0);
  Invalidate();
  UserEndedEditing();
  return true;
}

void Sash_vQuavermill_textfield::UserChangedText()
{
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_CHANGE);
}

void Sash_vQuavermill_textfield::UserEndedEditing()
{
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_KILLFOCUS);
}

void Sash_vQuavermill_textfield::MouseDown(const Event& e)
{
  if (!m_editable && !m_selectable)
  {
    // A label that notifies: a click (or a double click) goes to the target.
    SendAction();
    return;
  }
  // The 4 taken off is the inset that Draw gives a bordered field.
  const size_t at = SashOffsetAt(m_editor.Text(), LocalPoint(e).x - 4, m_fontSize, m_password);
  if (e.clickCount >= 2)
    m_editor.SelectAll();
  else
    m_editor.SetSelection((e.modifiers & Event::kShift) ? m_editor.SelStart() : at, at);
  // The click was worked out on the model, so the desktop's editor has to be told of the new
  // selection.
  ShowModelInFieldEditor();
  Invalidate();
}

void Sash_vQuavermill_textfield::MouseDragged(const Event& e)
{
  if (!m_editing) return;
  const size_t at = SashOffsetAt(m_editor.Text(), LocalPoint(e).x - 4, m_fontSize, m_password);
  // The fixed end is the one where the caret is not, which lets a drag cross over its start. With
  // 3 to 7 selected and the caret at 7, the anchor is 3; dragging to 1 selects 1 to 3 with the
  // caret at 1, and the next step still finds 3 as the anchor.
  const size_t anchor = m_editor.Caret() == m_editor.SelEnd() ? m_editor.SelStart() : m_editor.SelEnd();
  m_editor.SetSelection(anchor, at);
  ShowModelInFieldEditor();
  Invalidate();
}

void Sash_vQuavermill_textfield::KeyDown(const Event& e)
{
  if (!m_editing) return;
  // This path edits the model directly, for keys that reach the control itself. A single-line
  // model ignores Return, which is how it comes to send the action below.
  const auto r = m_editor.HandleKey(e, m_editable);
  if (r == SashTextEditor::KeyResult::Ignored)
  {
    if (e.keyCode == platform::kKeyReturn) SendAction();
    return;
  }
  Invalidate();
  if (r == SashTextEditor::KeyResult::Changed) UserChangedText();
}

void Sash_vQuavermill_textfield::Draw(Graphics& g, const Rect&)
{
  const Rect b = Bounds();
  theme::State s;
  s.disabled = !m_enabled;
  s.focused = m_editing;
  if (m_bordered || m_drawsBackground) theme::DrawEntry(g, b, s);
  const double inset = m_bordered ? 4 : 0;
  SashDrawEditText(g, m_editor, {b.x + inset, b.y, b.w - 2 * inset, b.h}, m_fontSize, m_align, s, m_textColor,
                   m_textAlpha, m_editing, m_password, m_wraps);
}

// ---------------------------------------------------------------------------------------
// Text views

Sash_vQuavermill_textview::Sash_vQuavermill_textview(const Rect& frame) : SashControl(frame), m_editor(true) {}

// The editor's callbacks refer to m_editor, so they must be gone before it is destroyed.
Sash_vQuavermill_textview::~Sash_vQuavermill_textview() { platform::FieldEditor::End(this); }

void Sash_vQuavermill_textview::SetSashText(const std::string& text)
{
  m_editor.SetText(text);
  ShowModelInFieldEditor();
  Invalidate();
}

void Sash_vQuavermill_textview::BeginFieldEditor()
{
  platform::FieldEditor::Style style;
  style.multiLine = true;
  style.editable = m_editable;
  style.fontSize = m_fontSize;
  BeginFieldEditorOver(
    this, m_editor, style, [this] { UserChangedText(); }, [this](const Event& e) { return FieldEditorKey(e); });
}

void Sash_vQuavermill_textview::ShowModelInFieldEditor()
{
  platform::FieldEditor::SetText(this, m_editor.Text(), m_editor.SelStart(), m_editor.SelEnd());
}

// Keys the view keeps for itself: undo (GTK's text view has none), and Tab and Escape,
// which must not move the focus among GTK's own widgets.
bool Sash_vQuavermill_textview::FieldEditorKey(const Event& e)
{
  if (TookUndoKey(e, this, m_editor, m_editable, [this] { UserChangedText(); })) return true;
  // Unlike in the single-line field, Return is not taken here, so the desktop's editor can use it
  // for a line break.
  return e.keyCode == platform::kKeyTab || e.keyCode == platform::kKeyEscape;
}

void Sash_vQuavermill_textview::UserChangedText()
{
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_CHANGE);
}

// The result is 0 for every message; EM_GETSEL answers through the int pointers in its parameters,
// either of which may be null.
LRESULT Sash_vQuavermill_textview::OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
  const size_t len = m_editor.Text().size();
  switch (msg)
  {
    case WM_SETFONT:
      // Only the size is used, and a null handle or an object that is not a font is passed over.
      if (HGDIOBJ f = (HGDIOBJ)wParam; f && f->type == SASH_GDI_FONT && f->font) SetFont(f->font->Size());
      break;
    case EM_GETSEL:
      if (wParam) *(int*)wParam = (int)m_editor.SelStart();
      if (lParam) *(int*)lParam = (int)m_editor.SelEnd();
      break;
    case EM_SETSEL:
    {
      // Other negative offsets become huge here and are cut to the length below. With 10 bytes of
      // text, (2, -1) selects 2 to 10, (8, 3) becomes an empty selection at 8, and a start of -1
      // gives an empty selection at 0 whatever the end is.
      size_t start = (size_t)(int)wParam, end = (size_t)(int)lParam;
      if ((int)lParam == -1) end = len;
      if ((int)wParam == -1) start = end = 0;
      start = std::min(start, len);
      end = std::min(end, len);
      if (end < start) end = start;
      m_editor.SetSelection(start, end);
      ShowModelInFieldEditor();
      Invalidate();
      break;
    }
    case EM_SCROLL:
      // The number of newlines is the index of the last line, so "a\nb\nc" gives 2 and puts "c" at
      // the top of the view.
      if (wParam == SB_BOTTOM)
        m_topLine = std::max(0, (int)std::count(m_editor.Text().begin(), m_editor.Text().end(), '\n'));
      if (wParam == SB_TOP) m_topLine = 0;
      Invalidate();
      break;
    case EM_REPLACESEL:
      if (const char* text = (const char*)lParam)
      {
        // Replacing nothing by nothing would still push an undo step, one that changes nothing
        // when undone.
        if (!*text && m_editor.SelStart() == m_editor.SelEnd()) break;
        if (len == 0) m_editor.SetSelection(0, 0);
        // The user can undo this edit, though it comes from a message, and no EN_CHANGE is sent
        // from here.
        m_editor.ReplaceSelection(text);
        ShowModelInFieldEditor();
        Invalidate();
      }
      break;
    default: break;
  }
  return 0;
}

bool Sash_vQuavermill_textview::BecomeFirstResponder()
{
  // TakeFieldFocus makes the same test, but only after the editor would have been started over a
  // disabled view.
  if (!m_enabled) return false;
  BeginFieldEditor();
  return TakeFieldFocus(m_editing);
}

bool Sash_vQuavermill_textview::ResignFirstResponder()
{
  // Has to come before GiveUpFieldFocus, which clears m_editing and then notifies the target.
  if (m_editing) platform::FieldEditor::End(this);
  return GiveUpFieldFocus(m_editing);
}

void Sash_vQuavermill_textview::MouseDown(const Event& e)
{
  const Point p = LocalPoint(e);
  // m_topLine goes along so that the click is matched to the lines as scrolled.
  const size_t at = SashMultiLineOffsetAt(m_editor.Text(), p.x - 4, p.y - 2, m_fontSize, m_topLine);
  m_editor.SetSelection((e.modifiers & Event::kShift) ? m_editor.SelStart() : at, at);
  ShowModelInFieldEditor();
  Invalidate();
}

void Sash_vQuavermill_textview::KeyDown(const Event& e)
{
  if (!m_editing) return;
  const auto r = m_editor.HandleKey(e, m_editable);
  // There is no action on Return here, because an editable multi-line model takes that key as a
  // newline.
  if (r == SashTextEditor::KeyResult::Ignored) return;
  Invalidate();
  if (r == SashTextEditor::KeyResult::Changed) UserChangedText();
}

void Sash_vQuavermill_textview::Draw(Graphics& g, const Rect&)
{
  theme::State s;
  s.disabled = !m_enabled;
  s.focused = m_editing;
  theme::DrawEntry(g, Bounds(), s);
  SashDrawMultiLineText(g, m_editor, Bounds(), m_fontSize, s, m_editing, m_topLine);
}
