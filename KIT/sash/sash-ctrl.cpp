// The standard control classes: state, user input and drawing. Every user action reaches
// the control's target through SendAction or the notify functions; changes made by code
// (the setters) never notify.
//
// Sections: base, buttons, text fields, text views, boxes, combo lists, drop-down lists,
// combo boxes, sliders, tabs, progress bars.
#include "KIT/sash/sash-ctrl.h"

#include "KIT/sash/sash-ctrl-draw.h"
#include "KIT/sash/sash-gdi.h"
#include "platform/Event.h"
#include "platform/FieldEditor.h"
#include "platform/Menu.h"
#include "platform/Theme.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::Event;
using platform::Graphics;
using platform::Point;
using platform::Rect;
using platform::View;
namespace theme = platform::theme;

namespace {
enum : int
{
  kKeyReturn = 36,
  kKeyTab = 48,
  kKeySpace = 49,
  kKeyEscape = 53,
  kKeyLeft = 123,
  kKeyRight = 124,
  kKeyDown = 125,
  kKeyUp = 126,
};
bool Inside(const Rect& r, Point p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h; }
}  // namespace

// ---------------------------------------------------------------------------------------
// Base

SashControl::SashControl(const Rect& frame) : View(frame)
{
  static const bool installed = (SASH_Internal_SetControlMessageProc(SASH_ControlMessage), true);
  (void)installed;
}

void SashControl::SetSashText(const std::string& text)
{
  m_title = text;
  Invalidate();
}

void SashControl::SetEnabled(bool on)
{
  m_enabled = on;
  Invalidate();
}

void SashControl::SetSashTarget(View* target, int action)
{
  m_target = target;
  m_action = action;
}

View* SashControl::SashTarget() const { return View::IsLive(m_target) ? m_target : nullptr; }

void SashControl::Invalidate()
{
  SetNeedsDisplay(true);
  for (View* v = Superview(); v; v = v->Superview())
    if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v))
    {
      if (lv->DirtyBits() & 2) break;
      lv->SetDirtyBits(lv->DirtyBits() | 2);
    }
}

void SashControl::SendAction()
{
  platform::Ref<View> keep(this);
  if (View* t = SashTarget()) SASH_OnSashCommand(t, this);
}

Point SashControl::LocalPoint(const Event& e) const { return ConvertPointFromView(e.location, nullptr); }

SashControl* SASH_ControlOf(HWND h) { return dynamic_cast<SashControl*>(SASH_ViewOf(h)); }

// ---------------------------------------------------------------------------------------
// Buttons

Sash_vQuavermill_button::Sash_vQuavermill_button(const Rect& frame, Kind kind) : SashControl(frame), m_kind(kind)
{
  m_radioflags = kind == Kind::Radio ? 1 : kind == Kind::Check ? 0 : 0x1000;
}

void Sash_vQuavermill_button::SetButtonKind(Kind kind, bool allowMixed, bool groupStart)
{
  m_kind = kind;
  m_allowMixed = allowMixed && kind == Kind::Check;
  m_radioflags = kind == Kind::Radio ? (groupStart ? 3 : 1) : kind == Kind::Check ? 0 : 0x1000;
  if (!m_allowMixed && m_state == 2) m_state = 1;
  Invalidate();
}

void Sash_vQuavermill_button::SetState(int state)
{
  if (state == 2 && !m_allowMixed) state = 1;
  if (state == m_state) return;
  m_state = state;
  Invalidate();
}

void Sash_vQuavermill_button::PerformClick()
{
  if (!m_enabled) return;
  if (m_kind == Kind::Check)
    m_state = m_allowMixed ? (m_state + 1) % 3 : !m_state;
  else if (m_kind == Kind::Radio)
    m_state = 1;
  Invalidate();
  SendAction();
}

void Sash_vQuavermill_button::MouseDown(const Event&)
{
  if (!m_enabled) return;
  m_pressed = true;
  Invalidate();
}

void Sash_vQuavermill_button::MouseDragged(const Event& e)
{
  const bool in = Inside(Bounds(), LocalPoint(e));
  if (in == m_pressed || !m_enabled) return;
  m_pressed = in;
  Invalidate();
}

void Sash_vQuavermill_button::MouseUp(const Event& e)
{
  const bool was = m_pressed;
  m_pressed = false;
  Invalidate();
  if (was && Inside(Bounds(), LocalPoint(e))) PerformClick();
}

void Sash_vQuavermill_button::KeyDown(const Event& e)
{
  if (e.keyCode == kKeySpace || (e.keyCode == kKeyReturn && m_kind == Kind::Push)) PerformClick();
}

void Sash_vQuavermill_button::Draw(Graphics& g, const Rect&)
{
  if (m_kind == Kind::OwnerDrawn) return DrawOwnerDrawn(g);
  theme::State s;
  s.pressed = m_pressed;
  s.checked = m_state == 1;
  s.mixed = m_state == 2;
  s.disabled = !m_enabled;
  const Rect b = Bounds();
  if (m_kind == Kind::Push)
  {
    theme::DrawPushButton(g, b, s, m_default);
    if (m_imageCell && m_sashGDIimage && m_sashGDIimage->image)
    {
      const double iw = m_sashGDIimage->image->GetSize().w, ih = m_sashGDIimage->image->GetSize().h;
      g.DrawImage(*m_sashGDIimage->image, {b.x + (b.w - iw) / 2, b.y + (b.h - ih) / 2, iw, ih},
                  Graphics::Composite::SourceOver);
      return;
    }
    SashDrawLabel(g, m_title, b, m_fontSize, m_align == 0 && !m_imageCell ? 1 : m_align, s, m_titleColor, 6);
    return;
  }
  const double size = theme::IndicatorSize();
  const double ix = m_checkRight ? b.w - size - 1 : 1;
  const Rect box{ix, std::floor((b.h - size) / 2), size, size};
  if (m_kind == Kind::Radio)
    theme::DrawRadio(g, box, s);
  else
    theme::DrawCheck(g, box, s);
  const Rect text = m_checkRight ? Rect{0, 0, b.w - size - 6, b.h} : Rect{size + 6, 0, b.w - size - 6, b.h};
  SashDrawLabel(g, m_title, text, m_fontSize, m_align, s, m_titleColor, 0);
}

// The title and its margins as drawn above; an image cell fits its image. Owner-drawn
// buttons keep their frame.
void Sash_vQuavermill_button::SizeToFit()
{
  if (m_kind == Kind::OwnerDrawn) return;
  Rect r = Frame();
  const double text = m_title.empty() ? 0 : SashTextWidth(m_title, m_fontSize);
  const double line = std::ceil(m_fontSize * 1.3);
  if (m_kind != Kind::Push)
  {
    r.w = std::ceil(theme::IndicatorSize() + 6 + text);
    r.h = std::max(theme::IndicatorSize() + 2, line);
  }
  else if (m_imageCell && m_sashGDIimage && m_sashGDIimage->image)
  {
    r.w = std::ceil(m_sashGDIimage->image->GetSize().w) + 12;
    r.h = std::ceil(m_sashGDIimage->image->GetSize().h) + 8;
  }
  else
  {
    r.w = std::ceil(text) + 24;
    r.h = line + 12;
  }
  SetFrame(r);
}

void Sash_vQuavermill_button::DrawOwnerDrawn(Graphics& g)
{
  HWND parent = GetParent(SASH_HandleOf(this));
  if (!parent) return;
  HDC dc = SASH_CreateGfxContext(&g);
  const Rect f = Frame();
  DRAWITEMSTRUCT dis = {};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = (UINT)m_tag;
  dis.hwndItem = SASH_HandleOf(this);
  dis.hDC = dc;
  // The cell's frame, each edge rounded; drawing is in the control's own coordinates.
  dis.rcItem = {0, 0, SASH_Round(f.x + f.w) - SASH_Round(f.x), SASH_Round(f.y + f.h) - SASH_Round(f.y)};
  SendMessage(parent, WM_DRAWITEM, (WPARAM)m_tag, (LPARAM)&dis);
  SASH_DeleteGfxContext(dc);
}

// ---------------------------------------------------------------------------------------
// Text fields

Sash_vQuavermill_textfield::Sash_vQuavermill_textfield(const Rect& frame) : SashControl(frame) {}

Sash_vQuavermill_textfield::~Sash_vQuavermill_textfield() { platform::FieldEditor::End(this); }

void Sash_vQuavermill_textfield::SetSashText(const std::string& text)
{
  m_editor.SetText(text);
  ShowModelInFieldEditor();
  Invalidate();
}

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
  InitColors(-1);
}

double Sash_vQuavermill_textfield::FittingWidth() const
{
  return SashTextWidth(m_editor.Text(), m_fontSize) + (m_bordered ? 12 : 4);
}

void Sash_vQuavermill_textfield::SizeToFit()
{
  Rect r = Frame();
  r.w = std::ceil(FittingWidth());
  r.h = std::ceil(m_fontSize * 1.3) + (m_bordered ? 8 : 2);
  SetFrame(r);
}

bool Sash_vQuavermill_textfield::BecomeFirstResponder()
{
  if (!AcceptsFirstResponder()) return false;
  m_editing = true;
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
  platform::FieldEditor::Client client;
  client.changed = [this](const std::string& text, size_t a, size_t b) {
    m_editor.TakeUserEdit(text, a, b);
    Invalidate();
    UserChangedText();
  };
  client.selected = [this](size_t a, size_t b) { m_editor.SetSelection(a, b); };
  client.key = [this](const Event& e) { return FieldEditorKey(e); };
  platform::FieldEditor::Begin(this, style, m_editor.Text(), m_editor.SelStart(), m_editor.SelEnd(), std::move(client));
}

void Sash_vQuavermill_textfield::ShowModelInFieldEditor()
{
  platform::FieldEditor::SetText(this, m_editor.Text(), m_editor.SelStart(), m_editor.SelEnd());
}

// Keys the field keeps for itself: undo (GTK's entry has none), Return for the field's
// action, and Tab and Escape, which must not move the focus among GTK's own widgets.
bool Sash_vQuavermill_textfield::FieldEditorKey(const Event& e)
{
  if ((e.modifiers & Event::kCommand) && e.charactersIgnoringModifiers == "z")
  {
    if (m_editable && m_editor.Undo())
    {
      ShowModelInFieldEditor();
      Invalidate();
      UserChangedText();
    }
    return true;
  }
  if (e.keyCode == kKeyReturn)
  {
    SendAction();
    return true;
  }
  return e.keyCode == kKeyTab || e.keyCode == kKeyEscape;
}

bool Sash_vQuavermill_textfield::ResignFirstResponder()
{
  if (!m_editing) return true;
  platform::FieldEditor::End(this);
  m_editing = false;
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
  const size_t at = SashOffsetAt(m_editor.Text(), LocalPoint(e).x - 4, m_fontSize, m_password);
  if (e.clickCount >= 2)
    m_editor.SelectAll();
  else
    m_editor.SetSelection((e.modifiers & Event::kShift) ? m_editor.SelStart() : at, at);
  ShowModelInFieldEditor();
  Invalidate();
}

void Sash_vQuavermill_textfield::MouseDragged(const Event& e)
{
  if (!m_editing) return;
  const size_t at = SashOffsetAt(m_editor.Text(), LocalPoint(e).x - 4, m_fontSize, m_password);
  const size_t anchor = m_editor.Caret() == m_editor.SelEnd() ? m_editor.SelStart() : m_editor.SelEnd();
  m_editor.SetSelection(anchor, at);
  ShowModelInFieldEditor();
  Invalidate();
}

void Sash_vQuavermill_textfield::KeyDown(const Event& e)
{
  if (!m_editing) return;
  const auto r = m_editor.HandleKey(e, m_editable);
  if (r == SashTextEditor::KeyResult::Ignored)
  {
    if (e.keyCode == kKeyReturn) SendAction();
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

void Sash_vQuavermill_textview::SetSashText(const std::string& text)
{
  m_editor.SetText(text);
  Invalidate();
}

LRESULT Sash_vQuavermill_textview::OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
  const size_t len = m_editor.Text().size();
  switch (msg)
  {
    case WM_SETFONT:
      if (HGDIOBJ f = (HGDIOBJ)wParam; f && f->type == SASH_GDI_FONT && f->font) SetFont(f->font->Size());
      break;
    case EM_GETSEL:
      if (wParam) *(int*)wParam = (int)m_editor.SelStart();
      if (lParam) *(int*)lParam = (int)m_editor.SelEnd();
      break;
    case EM_SETSEL:
    {
      size_t start = (size_t)(int)wParam, end = (size_t)(int)lParam;
      if ((int)lParam == -1) end = len;
      if ((int)wParam == -1) start = end = 0;
      start = std::min(start, len);
      end = std::min(end, len);
      if (end < start) end = start;
      m_editor.SetSelection(start, end);
      Invalidate();
      break;
    }
    case EM_SCROLL:
      if (wParam == SB_BOTTOM)
        m_topLine = std::max(0, (int)std::count(m_editor.Text().begin(), m_editor.Text().end(), '\n'));
      if (wParam == SB_TOP) m_topLine = 0;
      Invalidate();
      break;
    case EM_REPLACESEL:
      if (const char* text = (const char*)lParam)
      {
        if (!*text && m_editor.SelStart() == m_editor.SelEnd()) break;
        if (len == 0) m_editor.SetSelection(0, 0);
        m_editor.ReplaceSelection(text);
        Invalidate();
      }
      break;
    default: break;
  }
  return 0;
}

bool Sash_vQuavermill_textview::BecomeFirstResponder()
{
  if (!m_enabled) return false;
  m_editing = true;
  Invalidate();
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_SETFOCUS);
  return true;
}

bool Sash_vQuavermill_textview::ResignFirstResponder()
{
  if (!m_editing) return true;
  m_editing = false;
  Invalidate();
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_KILLFOCUS);
  return true;
}

void Sash_vQuavermill_textview::MouseDown(const Event& e)
{
  const Point p = LocalPoint(e);
  const size_t at = SashMultiLineOffsetAt(m_editor.Text(), p.x - 4, p.y - 2, m_fontSize, m_topLine);
  m_editor.SetSelection((e.modifiers & Event::kShift) ? m_editor.SelStart() : at, at);
  Invalidate();
}

void Sash_vQuavermill_textview::KeyDown(const Event& e)
{
  if (!m_editing) return;
  const auto r = m_editor.HandleKey(e, m_editable);
  if (r == SashTextEditor::KeyResult::Ignored) return;
  Invalidate();
  if (r == SashTextEditor::KeyResult::Changed)
    if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_CHANGE);
}

void Sash_vQuavermill_textview::Draw(Graphics& g, const Rect&)
{
  theme::State s;
  s.disabled = !m_enabled;
  s.focused = m_editing;
  theme::DrawEntry(g, Bounds(), s);
  SashDrawMultiLineText(g, m_editor, Bounds(), m_fontSize, s, m_editing, m_topLine);
}

// ---------------------------------------------------------------------------------------
// Boxes

Sash_vQuavermill_box::Sash_vQuavermill_box(const Rect& frame, int etchMode) : SashControl(frame), m_etch_mode(etchMode)
{}

void Sash_vQuavermill_box::Draw(Graphics& g, const Rect&)
{
  const Rect b = Bounds();
  if (m_etch_mode == 16) return theme::DrawSeparator(g, b, false);
  if (m_etch_mode == 17) return theme::DrawSeparator(g, b, true);
  if (m_etch_mode == 18) return theme::DrawGroupFrame(g, b, 0, 0);
  // A group box: the frame below the title's middle, the title over a gap in its top edge.
  const double titleH = m_title.empty() ? 0 : m_fontSize + 4;
  const double tw = m_title.empty() ? 0 : SashTextWidth(m_title, m_fontSize);
  const double tx = m_align == 1 ? (b.w - tw) / 2 : 10;
  theme::DrawGroupFrame(g, {0, std::floor(titleH / 2), b.w, b.h - std::floor(titleH / 2)}, tx - 3, tx + tw + 3);
  theme::State s;
  s.disabled = !m_enabled;
  if (!m_title.empty()) SashDrawLabel(g, m_title, {tx, 0, tw + 1, titleH}, m_fontSize, 0, s, m_titleColor, 0);
}

// ---------------------------------------------------------------------------------------
// Combo lists (shared by drop-down lists and combo boxes)

namespace {

// Where an added item goes in a sorted list: the binary search of the combo functions.
int SortedPlace(const std::vector<SashComboItem>& items, const std::string& text)
{
  int b = 0, n = (int)items.size();
  while (n > 0)
  {
    const int i = b + n / 2;
    const int c = strcmp(text.c_str(), items[(size_t)i].text.c_str());
    if (c == 0) return i;
    if (c > 0)
    {
      if (i + 1 >= (int)items.size() || strcmp(text.c_str(), items[(size_t)i + 1].text.c_str()) <= 0) return i + 1;
      b = i + 1;
      n = (n - 1) / 2;
    }
    else
      n = n / 2;
  }
  return 0;
}

}  // namespace

int SashComboControl::InsertItem(int pos, const std::string& text)
{
  const int count = (int)m_items.size();
  int index = pos == -1000 ? count : pos < 0 ? 0 : std::min(pos, count);
  if (pos == -1000 && (m_style & CBS_SORT)) index = SortedPlace(m_items, text);
  m_items.insert(m_items.begin() + index, SashComboItem{text});
  if (m_selected >= index) m_selected++;
  Invalidate();
  return index;
}

void SashComboControl::DeleteItem(int index)
{
  if (index < 0 || index >= (int)m_items.size()) return;
  m_items.erase(m_items.begin() + index);
  if (m_selected == index)
    m_selected = -1;
  else if (m_selected > index)
    m_selected--;
  Invalidate();
}

void SashComboControl::SelectItem(int index)
{
  m_selected = index >= 0 && index < (int)m_items.size() ? index : -1;
  Invalidate();
}

void SashComboControl::RemoveAllItems()
{
  m_items.clear();
  m_selected = -1;
  Invalidate();
}

INT_PTR SashComboControl::ItemData(int index) const
{
  if (index < 0 || index >= (int)m_items.size() || !m_items[(size_t)index].hasData) return 0;
  return m_items[(size_t)index].data;
}

void SashComboControl::SetItemData(int index, INT_PTR data)
{
  if (index < 0 || index >= (int)m_items.size()) return;
  m_items[(size_t)index].data = data;
  m_items[(size_t)index].hasData = true;
}

int SashComboControl::PopUpList()
{
  platform::Ref<platform::Menu> menu(new platform::Menu());
  for (size_t i = 0; i < m_items.size(); i++)
  {
    platform::MenuItem item;
    item.title = m_items[i].text;
    item.enabled = m_items[i].enabled;
    item.checked = (int)i == m_selected && !IsEditableCombo();
    item.tag = (long)i;
    menu->Insert(menu->Count(), item);
  }
  const platform::Menu::Choice c = menu->PopUp(this, {0, Frame().h});
  return c.menu ? c.index : -1;
}

// ---------------------------------------------------------------------------------------
// Drop-down lists

Sash_vQuavermill_pub::Sash_vQuavermill_pub(const Rect& frame) : SashComboControl(frame) {}

std::string Sash_vQuavermill_pub::GetSashText() const
{
  return m_selected >= 0 ? m_items[(size_t)m_selected].text : std::string();
}

void Sash_vQuavermill_pub::UserSelected(int index)
{
  if (index < 0 || index >= (int)m_items.size()) return;
  m_selected = index;
  Invalidate();
  SendAction();
}

void Sash_vQuavermill_pub::MouseDown(const Event&)
{
  if (!m_enabled || m_items.empty()) return;
  platform::Ref<View> keep(this);
  UserSelected(PopUpList());
}

void Sash_vQuavermill_pub::KeyDown(const Event& e)
{
  if (e.keyCode == kKeyDown && m_selected + 1 < (int)m_items.size()) UserSelected(m_selected + 1);
  if (e.keyCode == kKeyUp && m_selected > 0) UserSelected(m_selected - 1);
  if (e.keyCode == kKeySpace) MouseDown(e);
}

void Sash_vQuavermill_pub::Draw(Graphics& g, const Rect&)
{
  theme::State s;
  s.disabled = !m_enabled;
  theme::DrawDropDown(g, Bounds(), s);
  const Rect b = Bounds();
  SashDrawLabel(g, GetSashText(), {8, 0, b.w - 34, b.h}, m_fontSize, 0, s, -1, 0);
}

// ---------------------------------------------------------------------------------------
// Combo boxes

Sash_vQuavermill_cbox::Sash_vQuavermill_cbox(const Rect& frame) : SashComboControl(frame) {}

void Sash_vQuavermill_cbox::SetSashText(const std::string& text)
{
  m_editor.SetText(text);
  Invalidate();
}

int Sash_vQuavermill_cbox::InsertItem(int pos, const std::string& text)
{
  const int index = SashComboControl::InsertItem(pos, text);
  if (m_ignore_selchg >= index) m_ignore_selchg++;
  m_ids.insert(m_ids.begin() + index, 0);
  return index;
}

void Sash_vQuavermill_cbox::DeleteItem(int index)
{
  if (index < 0 || index >= (int)m_items.size()) return;
  if (m_ignore_selchg == index)
    m_ignore_selchg = -1;
  else if (m_ignore_selchg > index)
    m_ignore_selchg--;
  SashComboControl::DeleteItem(index);
  m_ids.erase(m_ids.begin() + index);
}

void Sash_vQuavermill_cbox::SelectItem(int index)
{
  SashComboControl::SelectItem(index);
  m_ignore_selchg = m_selected;
  if (m_selected >= 0) m_editor.SetText(m_items[(size_t)m_selected].text);
}

void Sash_vQuavermill_cbox::RemoveAllItems()
{
  SashComboControl::RemoveAllItems();
  m_ignore_selchg = -1;
  m_ids.clear();
}

INT_PTR Sash_vQuavermill_cbox::ItemData(int index) const
{
  return index >= 0 && index < (int)m_ids.size() ? m_ids[(size_t)index] : 0;
}

void Sash_vQuavermill_cbox::SetItemData(int index, INT_PTR data)
{
  if (index >= 0 && index < (int)m_ids.size()) m_ids[(size_t)index] = (long)data;
}

void Sash_vQuavermill_cbox::SelectionDidChange(int index)
{
  if (index < 0 || index >= (int)m_items.size()) return;
  m_selected = index;
  m_editor.SetText(m_items[(size_t)index].text);
  Invalidate();
  if (index == m_ignore_selchg) return;
  m_ignore_selchg = index;
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, CBN_SELCHANGE);
}

bool Sash_vQuavermill_cbox::BecomeFirstResponder()
{
  if (!m_enabled) return false;
  m_editing = true;
  m_editor.SelectAll();
  Invalidate();
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_SETFOCUS);
  return true;
}

bool Sash_vQuavermill_cbox::ResignFirstResponder()
{
  if (!m_editing) return true;
  m_editing = false;
  Invalidate();
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_KILLFOCUS);
  return true;
}

void Sash_vQuavermill_cbox::MouseDown(const Event& e)
{
  if (!m_enabled) return;
  platform::Ref<View> keep(this);
  const Point p = LocalPoint(e);
  if (p.x < Bounds().w - 24)
  {
    m_editor.SetSelection(0, m_editor.Text().size());
    Invalidate();
    return;
  }
  View* t = SashTarget();
  if (t) SASH_NotifyCommand(t, this, CBN_DROPDOWN);
  const int chosen = m_items.empty() ? -1 : PopUpList();
  SelectionDidChange(chosen);
  if ((t = SashTarget())) SASH_NotifyCommand(t, this, CBN_CLOSEUP);
}

void Sash_vQuavermill_cbox::KeyDown(const Event& e)
{
  if (!m_editing) return;
  if (e.keyCode == kKeyDown && !(e.modifiers & Event::kCommand))
  {
    if (m_selected + 1 < (int)m_items.size()) SelectionDidChange(m_selected + 1);
    return;
  }
  if (e.keyCode == kKeyUp)
  {
    if (m_selected > 0) SelectionDidChange(m_selected - 1);
    return;
  }
  const auto r = m_editor.HandleKey(e, true);
  if (r == SashTextEditor::KeyResult::Ignored) return;
  Invalidate();
  if (r == SashTextEditor::KeyResult::Changed)
    if (View* t = SashTarget()) SASH_NotifyCommand(t, this, CBN_EDITCHANGE);
}

void Sash_vQuavermill_cbox::Draw(Graphics& g, const Rect&)
{
  const Rect b = Bounds();
  theme::State s;
  s.disabled = !m_enabled;
  s.focused = m_editing;
  theme::DrawEntry(g, b, s);
  theme::DrawArrowDown(g, {b.w - 22, 0, 20, b.h}, s);
  SashDrawEditText(g, m_editor, {4, 0, b.w - 30, b.h}, m_fontSize, 0, s, -1, 1, m_editing, false, false);
}

// ---------------------------------------------------------------------------------------
// Sliders

Sash_vQuavermill_slider::Sash_vQuavermill_slider(const Rect& frame) : SashControl(frame) {}

void Sash_vQuavermill_slider::SetValue(double v)
{
  m_value = std::clamp(v, m_min, std::max(m_min, m_max));
  Invalidate();
}

void Sash_vQuavermill_slider::SetMinValue(double v)
{
  m_min = v;
  SetValue(m_value);
}

void Sash_vQuavermill_slider::SetMaxValue(double v)
{
  m_max = v;
  SetValue(m_value);
}

void Sash_vQuavermill_slider::TrackTo(const Event& e)
{
  const double knob = std::min(20.0, Frame().h);
  const double usable = std::max(1.0, Frame().w - knob);
  const double f = std::clamp((LocalPoint(e).x - knob / 2) / usable, 0.0, 1.0);
  const double v = m_min + f * (m_max - m_min);
  if (v == m_value) return;
  SetValue(v);
  SendAction();
}

void Sash_vQuavermill_slider::MouseDown(const Event& e)
{
  if (m_enabled) TrackTo(e);
}

void Sash_vQuavermill_slider::MouseDragged(const Event& e)
{
  if (m_enabled) TrackTo(e);
}

void Sash_vQuavermill_slider::MouseUp(const Event&) {}

void Sash_vQuavermill_slider::KeyDown(const Event& e)
{
  const double step = std::max(1.0, (m_max - m_min) / 100);
  double v = m_value;
  if (e.keyCode == kKeyLeft || e.keyCode == kKeyDown) v -= step;
  if (e.keyCode == kKeyRight || e.keyCode == kKeyUp) v += step;
  v = std::clamp(v, m_min, m_max);
  if (v == m_value) return;
  SetValue(v);
  SendAction();
}

void Sash_vQuavermill_slider::Draw(Graphics& g, const Rect&)
{
  theme::State s;
  s.disabled = !m_enabled;
  const double range = m_max - m_min;
  theme::DrawSlider(g, Bounds(), range > 0 ? (m_value - m_min) / range : 0, s);
}

// ---------------------------------------------------------------------------------------
// Tabs

Sash_vQuavermill_tabview::Sash_vQuavermill_tabview(const Rect& frame) : SashControl(frame) {}

void Sash_vQuavermill_tabview::InsertTab(int index, const std::string& label)
{
  index = std::clamp(index, 0, Count());
  m_labels.insert(m_labels.begin() + index, label);
  if (m_selected < 0)
    m_selected = 0;
  else if (m_selected >= index)
    m_selected++;
  Invalidate();
}

void Sash_vQuavermill_tabview::RemoveTab(int index)
{
  if (index < 0 || index >= Count()) return;
  m_labels.erase(m_labels.begin() + index);
  if (m_labels.empty())
    m_selected = -1;
  else if (m_selected > index || m_selected >= Count())
    m_selected--;
  Invalidate();
}

void Sash_vQuavermill_tabview::SelectTab(int index)
{
  if (index < 0 || index >= Count()) return;
  m_selected = index;
  Invalidate();
}

void Sash_vQuavermill_tabview::SetNotificationWindow(View* v) { m_dest = v; }

View* Sash_vQuavermill_tabview::GetNotificationWindow() const { return View::IsLive(m_dest) ? m_dest : nullptr; }

Rect Sash_vQuavermill_tabview::TabRect(int i) const
{
  double x = 4;
  for (int k = 0; k < i; k++) x += SashTextWidth(m_labels[(size_t)k], m_fontSize) + 20;
  return {x, 0, SashTextWidth(m_labels[(size_t)i], m_fontSize) + 20, 24};
}

void Sash_vQuavermill_tabview::MouseDown(const Event& e)
{
  if (!m_enabled) return;
  const Point p = LocalPoint(e);
  for (int i = 0; i < Count(); i++)
    if (Inside(TabRect(i), p))
    {
      if (i == m_selected) return;
      SelectTab(i);
      platform::Ref<View> keep(this);
      if (View* d = GetNotificationWindow())
      {
        NMHDR hdr = {SASH_HandleOf(this), (uint64_t)m_tag, TCN_SELCHANGE};
        SASH_NotifyView(d, WM_NOTIFY, (WPARAM)m_tag, (LPARAM)&hdr);
      }
      return;
    }
}

void Sash_vQuavermill_tabview::Draw(Graphics& g, const Rect&)
{
  const Rect b = Bounds();
  theme::DrawTabPanel(g, {0, 23, b.w, b.h - 23});
  theme::State s;
  s.disabled = !m_enabled;
  for (int i = 0; i < Count(); i++)
  {
    const Rect r = TabRect(i);
    theme::DrawTab(g, r, i == m_selected);
    SashDrawLabel(g, m_labels[(size_t)i], r, m_fontSize, 1, s, -1, 0);
  }
}

// ---------------------------------------------------------------------------------------
// Progress bars

Sash_vQuavermill_progind::Sash_vQuavermill_progind(const Rect& frame) : SashControl(frame) {}

LRESULT Sash_vQuavermill_progind::OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg)
  {
    case PBM_SETRANGE:
      m_min = (double)(lParam & 0xFFFF);
      m_max = (double)((lParam >> 16) & 0xFFFF);
      break;
    case PBM_SETPOS: m_value = (double)(int)wParam; break;
    case PBM_DELTAPOS: m_value += (double)(int)wParam; break;
    default: return 0;
  }
  Invalidate();
  return 0;
}

void Sash_vQuavermill_progind::Draw(Graphics& g, const Rect&)
{
  const double range = m_max - m_min;
  theme::DrawProgress(g, Bounds(), range > 0 ? (m_value - m_min) / range : 0);
}
