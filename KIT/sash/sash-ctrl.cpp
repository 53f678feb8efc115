// The standard control classes: the control base, buttons, boxes, sliders, tab controls
// and progress bars, with their state, user input and drawing. Text fields and views are
// in sash-ctrl-text.cpp, drop-down lists and combo boxes in sash-ctrl-combo.cpp. Every user
// action reaches the control's target through SendAction or the notify functions; changes
// made by code (the setters) never notify. Dialog makers create these controls.
//
// Sections: base, buttons, boxes, sliders, tabs, progress bars.
#include "KIT/sash/sash-ctrl.h"

#include "KIT/sash/sash-ctrl-draw.h"
#include "KIT/sash/sash-gdi.h"
#include "platform/Event.h"
#include "platform/Theme.h"

#include <algorithm>
#include <cmath>

using platform::Event;
using platform::Graphics;
using platform::Point;
using platform::Rect;
using platform::View;
namespace theme = platform::theme;

namespace {
// The right and bottom edges are outside, so a point on the edge shared by two neighbouring tabs
// belongs to the right-hand one alone.
bool Inside(const Rect& r, Point p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h; }
}  // namespace

// ---------------------------------------------------------------------------------------
// Base

SashControl::SashControl(const Rect& frame) : View(frame)
{
  // A static local is set up once, so the first control made installs the message procedure and
  // later ones skip it.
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
  // The target is held as a bare pointer and may be destroyed before the control. Read it through
  // SashTarget(), which gives null once the view is no longer live.
  m_target = target;
  m_action = action;
}

View* SashControl::SashTarget() const { return View::IsLive(m_target) ? m_target : nullptr; }

// The caller passes its own editing flag. It is set before the target is notified, so a handler
// already finds the control editing.
bool SashControl::TakeFieldFocus(bool& editing)
{
  if (!m_enabled) return false;
  editing = true;
  Invalidate();
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_SETFOCUS);
  return true;
}

bool SashControl::GiveUpFieldFocus(bool& editing)
{
  // True lets the focus move on, and without an edit under way no second EN_KILLFOCUS is sent.
  if (!editing) return true;
  editing = false;
  Invalidate();
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, EN_KILLFOCUS);
  return true;
}

void SashControl::Invalidate()
{
  // Besides marking itself, the control sets bit 2 on the Sash_vQuavermill_hwnd views above it.
  // The climb stops at the first one already marked, counting on those further up being marked
  // too, so code that clears the bit must keep to that.
  SetNeedsDisplay(true);
  for (View* v = Superview(); v; v = v->Superview())
    if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v))
    {
      if (lv->DirtyBits() & 2) break;
      lv->SetDirtyBits(lv->DirtyBits() | 2);
    }
}

bool SashControl::ShowsFocusRing() const
{
  platform::Window* w = GetWindow();
  return w && w->ShowsFocusRing() && w->FirstResponder() == this;
}

bool SashControl::BecomeFirstResponder()
{
  Invalidate();
  return true;
}

bool SashControl::ResignFirstResponder()
{
  Invalidate();
  return true;
}

void SashControl::SendAction()
{
  // The handler may remove this control from its parent; the reference keeps it alive until the
  // call returns.
  platform::Ref<View> keep(this);
  if (View* t = SashTarget()) SASH_OnSashCommand(t, this);
}

Point SashControl::LocalPoint(const Event& e) const { return ConvertPointFromView(e.location, nullptr); }

// Null when the handle has no view or its view is not one of these controls.
SashControl* SASH_ControlOf(HWND h) { return dynamic_cast<SashControl*>(SASH_ViewOf(h)); }

// ---------------------------------------------------------------------------------------
// Buttons

Sash_vQuavermill_button::Sash_vQuavermill_button(const Rect& frame, Kind kind) : SashControl(frame), m_kind(kind)
{
  // Bit 1 marks a radio button and bit 2 the start of a group. ApplyRadioGroup masks out 0x1000,
  // so a click on a push, owner-drawn or check button leaves the group alone. Met during the scan,
  // such a button is not unchecked and does not end the group.
  m_radioflags = kind == Kind::Radio ? 1 : kind == Kind::Check ? 0 : 0x1000;
}

void Sash_vQuavermill_button::SetButtonKind(Kind kind, bool allowMixed, bool groupStart)
{
  m_kind = kind;
  m_allowMixed = allowMixed && kind == Kind::Check;
  m_radioflags = kind == Kind::Radio ? (groupStart ? 3 : 1) : kind == Kind::Check ? 0 : 0x1000;
  // A state of 2 has no meaning once mixed is not allowed, so it falls back to checked, as in
  // SetState.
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
  // With mixed allowed a check button goes from 0 to 1 to 2 and back to 0; otherwise it flips
  // between 0 and 1.
  if (m_kind == Kind::Check)
    m_state = m_allowMixed ? (m_state + 1) % 3 : !m_state;
  else if (m_kind == Kind::Radio)
    m_state = 1;
  Invalidate();
  // The state is set first so that the handler reads the new one. For a radio button, this call
  // also leads through SASH_OnSashCommand to ApplyRadioGroup, which unchecks the others in the
  // group.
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
  // The pressed look follows the pointer in and out of the button, so letting go outside cancels
  // the click and coming back in restores it.
  const bool in = Inside(Bounds(), LocalPoint(e));
  if (in == m_pressed || !m_enabled) return;
  m_pressed = in;
  Invalidate();
}

void Sash_vQuavermill_button::MouseUp(const Event& e)
{
  // The old value is saved and the button released before PerformClick, whose handler may run
  // arbitrary code.
  const bool was = m_pressed;
  m_pressed = false;
  Invalidate();
  if (was && Inside(Bounds(), LocalPoint(e))) PerformClick();
}

void Sash_vQuavermill_button::KeyDown(const Event& e)
{
  // Space works for each kind, Return only for push buttons; PerformClick turns away disabled
  // ones.
  if (e.keyCode == platform::kKeySpace || (e.keyCode == platform::kKeyReturn && m_kind == Kind::Push)) PerformClick();
}

void Sash_vQuavermill_button::Draw(Graphics& g, const Rect&)
{
  if (m_kind == Kind::OwnerDrawn) return DrawOwnerDrawn(g);
  theme::State s;
  s.pressed = m_pressed;
  s.checked = m_state == 1;
  s.mixed = m_state == 2;
  s.disabled = !m_enabled;
  s.ring = ShowsFocusRing();
  const Rect b = Bounds();
  if (m_kind == Kind::Push)
  {
    theme::DrawPushButton(g, b, s, m_default);
    // An image takes the place of the title and is drawn at its own size: 16 wide in a button of
    // 100, it starts at 42. An image cell that has no image yet falls through to the title.
    if (m_imageCell && m_sashGDIimage && m_sashGDIimage->image)
    {
      const double iw = m_sashGDIimage->image->GetSize().w, ih = m_sashGDIimage->image->GetSize().h;
      g.DrawImage(*m_sashGDIimage->image, {b.x + (b.w - iw) / 2, b.y + (b.h - ih) / 2, iw, ih},
                  Graphics::Composite::SourceOver);
      return;
    }
    // Alignment 0 means centred on an ordinary push button but stays left on an image cell.
    SashDrawLabel(g, m_title, b, m_fontSize, m_align == 0 && !m_imageCell ? 1 : m_align, s, m_titleColor, 6);
    return;
  }
  const double size = theme::IndicatorSize();
  // With an indicator of 14 in a button 100 wide, the box starts at 1 and the label at 20. With
  // the check on the right, the box starts at 85 and the label runs from 0 to 80.
  const double ix = m_checkRight ? b.w - size - 1 : 1;
  const Rect box{ix, std::floor((b.h - size) / 2), size, size};
  if (m_kind == Kind::Radio)
    theme::DrawRadio(g, box, s);
  else
    theme::DrawCheck(g, box, s);
  const Rect text = m_checkRight ? Rect{0, 0, b.w - size - 6, b.h} : Rect{size + 6, 0, b.w - size - 6, b.h};
  SashDrawLabel(g, m_title, text, m_fontSize, m_align, s, m_titleColor, 0);
  // The ring holds the indicator and the label.
  if (s.ring)
  {
    const double w = size + 6 + (m_title.empty() ? 0 : SashTextWidth(m_title, m_fontSize)) + 4;
    theme::DrawFocusRing(g, m_checkRight ? Rect{b.w - w, 0, w, b.h} : Rect{0, 0, std::min(w, b.w), b.h});
  }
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
    // The 6 is the gap that Draw leaves between indicator and label. An indicator of 14 and a
    // title of 50.3 make 70.3, rounded up to 71 so that the title is not cut.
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
    // Draw insets the label by 6 on each side, so 24 leaves another 12 of free width.
    r.w = std::ceil(text) + 24;
    r.h = line + 12;
  }
  SetFrame(r);
}

void Sash_vQuavermill_button::DrawOwnerDrawn(Graphics& g)
{
  // The parent window does the drawing in answer to WM_DRAWITEM, so without one nothing is drawn.
  HWND parent = GetParent(SASH_HandleOf(this));
  if (!parent) return;
  // The context draws into g for this one message. It and dis are gone when the method returns, so
  // the parent must not keep either.
  HDC dc = SASH_CreateGfxContext(&g);
  // The item's size comes from the rounded edges, not from a rounded width. With x at 10.4 and a
  // width of 20.3, the edges round to 10 and 31 and the item is 21 wide, not 20.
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
// Boxes

Sash_vQuavermill_box::Sash_vQuavermill_box(const Rect& frame, int etchMode) : SashControl(frame), m_etch_mode(etchMode)
{}

void Sash_vQuavermill_box::Draw(Graphics& g, const Rect&)
{
  const Rect b = Bounds();
  // Modes 16, 17 and 18 are plain lines or frames and ignore the title; any other mode is drawn as
  // a group box.
  if (m_etch_mode == 16) return theme::DrawSeparator(g, b, false);
  if (m_etch_mode == 17) return theme::DrawSeparator(g, b, true);
  if (m_etch_mode == 18) return theme::DrawGroupFrame(g, b, 0, 0);
  // A group box: the frame below the title's middle, the title over a gap in its top edge.
  const double titleH = m_title.empty() ? 0 : m_fontSize + 4;
  // With a font size of 12 the title is 16 high and the frame starts at 8. A centred title 60 wide
  // in a box of 200 starts at 70, and the gap runs from 67 to 133.
  const double tw = m_title.empty() ? 0 : SashTextWidth(m_title, m_fontSize);
  const double tx = m_align == 1 ? (b.w - tw) / 2 : 10;
  theme::DrawGroupFrame(g, {0, std::floor(titleH / 2), b.w, b.h - std::floor(titleH / 2)}, tx - 3, tx + tw + 3);
  theme::State s;
  s.disabled = !m_enabled;
  if (!m_title.empty()) SashDrawLabel(g, m_title, {tx, 0, tw + 1, titleH}, m_fontSize, 0, s, m_titleColor, 0);
}

// ---------------------------------------------------------------------------------------
// Sliders

Sash_vQuavermill_slider::Sash_vQuavermill_slider(const Rect& frame) : SashControl(frame) {}

void Sash_vQuavermill_slider::SetValue(double v)
{
  // The limits are set one at a time, so the minimum may for a while lie above the maximum, and
  // std::clamp must not be given reversed bounds. The value then sits at the minimum.
  m_value = std::clamp(v, m_min, std::max(m_min, m_max));
  Invalidate();
}

// Moving a limit pulls the value along, so set both limits before the value. A value of 5 becomes
// 50 when the minimum rises to 50, and lowering the minimum again does not bring the 5 back.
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
  // Half a knob is left free at each end so that the knob's centre follows the pointer. In a
  // slider 120 wide and 24 high the knob is 20 and the usable width 100; x at 60 gives 0.5, which
  // is 5 in a range of 0 to 10. The lower bound of 1 keeps a very narrow slider from dividing by
  // zero.
  const double knob = std::min(20.0, Frame().h);
  const double usable = std::max(1.0, Frame().w - knob);
  const double f = std::clamp((LocalPoint(e).x - knob / 2) / usable, 0.0, 1.0);
  const double v = m_min + f * (m_max - m_min);
  // A drag that leaves the value as it was sends no action.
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
  // One step is a hundredth of the range but at least 1: 10 for a range of 1000, and 1 for a range
  // of 50.
  const double step = std::max(1.0, (m_max - m_min) / 100);
  double v = m_value;
  if (e.keyCode == platform::kKeyLeft || e.keyCode == platform::kKeyDown) v -= step;
  if (e.keyCode == platform::kKeyRight || e.keyCode == platform::kKeyUp) v += step;
  v = std::clamp(v, m_min, m_max);
  if (v == m_value) return;
  SetValue(v);
  SendAction();
}

void Sash_vQuavermill_slider::Draw(Graphics& g, const Rect&)
{
  theme::State s;
  s.disabled = !m_enabled;
  s.ring = ShowsFocusRing();
  const double range = m_max - m_min;
  // An empty range draws the knob at the start instead of dividing by zero.
  theme::DrawSlider(g, Bounds(), range > 0 ? (m_value - m_min) / range : 0, s);
}

// ---------------------------------------------------------------------------------------
// Tabs

Sash_vQuavermill_tabview::Sash_vQuavermill_tabview(const Rect& frame) : SashControl(frame) {}

void Sash_vQuavermill_tabview::InsertTab(int index, const std::string& label)
{
  index = std::clamp(index, 0, Count());
  m_labels.insert(m_labels.begin() + index, label);
  // The first tab becomes the selected one. Later the selection stays with its tab: with the
  // second of two selected, inserting at 0 moves m_selected from 1 to 2.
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
  // With A, B and C, removing A while C is selected moves the index from 2 to 1, still C. Removing
  // the selected C selects B, while removing a selected B leaves the index at 1, which is now C.
  if (m_labels.empty())
    m_selected = -1;
  else if (m_selected > index || m_selected >= Count())
    m_selected--;
  Invalidate();
}

void Sash_vQuavermill_tabview::SelectTab(int index)
{
  // An index out of range leaves the selection alone. No notification is sent from here; MouseDown
  // does that for the user's clicks.
  if (index < 0 || index >= Count()) return;
  m_selected = index;
  Invalidate();
}

// The window is not kept alive by this pointer, so read it through GetNotificationWindow(), which
// checks that it is still live.
void Sash_vQuavermill_tabview::SetNotificationWindow(View* v) { m_dest = v; }

View* Sash_vQuavermill_tabview::GetNotificationWindow() const { return View::IsLive(m_dest) ? m_dest : nullptr; }

Rect Sash_vQuavermill_tabview::TabRect(int i) const
{
  // The tabs sit side by side, each 20 wider than its label. With labels 30 and 40 wide, the
  // second tab starts at 54 and is 60 wide. The index must be that of an existing tab.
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
      // The selection changes before the message goes out, so the handler already sees the new
      // tab. The reference taken next keeps this control alive should the handler remove it.
      SelectTab(i);
      platform::Ref<View> keep(this);
      if (View* d = GetNotificationWindow())
      {
        // This lives on the stack, so the receiver may use it only during the call.
        NMHDR hdr = {SASH_HandleOf(this), (uint64_t)m_tag, TCN_SELCHANGE};
        SASH_NotifyView(d, WM_NOTIFY, (WPARAM)m_tag, (LPARAM)&hdr);
      }
      return;
    }
}

void Sash_vQuavermill_tabview::Draw(Graphics& g, const Rect&)
{
  const Rect b = Bounds();
  // The tabs are 24 high and the panel starts at 23, so the two overlap by one and the tabs, drawn
  // later, cover its top edge.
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
      // The low 16 bits hold the minimum and the next 16 the maximum, both unsigned: 0x00640000
      // sets 0 to 100. The position is left as it is.
      m_min = (double)(lParam & 0xFFFF);
      m_max = (double)((lParam >> 16) & 0xFFFF);
      break;
    case PBM_SETPOS: m_value = (double)(int)wParam; break;
    // The cast through int keeps the sign, so a negative step moves the bar back.
    case PBM_DELTAPOS: m_value += (double)(int)wParam; break;
    default: return 0;
  }
  Invalidate();
  return 0;
}

void Sash_vQuavermill_progind::Draw(Graphics& g, const Rect&)
{
  const double range = m_max - m_min;
  // An empty or reversed range shows as no progress, which also avoids a division by zero.
  theme::DrawProgress(g, Bounds(), range > 0 ? (m_value - m_min) / range : 0);
}
