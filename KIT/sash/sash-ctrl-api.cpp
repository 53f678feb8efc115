// The functions that work on standard controls by dialog and id (combo lists, sliders,
// tabs, check state, numbers, queries) and the control messages routed to them.
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-labeledit.h"
#include "KIT/sash/sash.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Resolves a dialog and id to a control of class T. Id 0 means that dlg is the control itself,
// which is how the message handlers below reuse the functions by dialog and id. The dynamic_cast
// gives null for a missing view or another class, so callers test the result and do nothing or
// return their default.
template <class T>
T* Find(HWND dlg, int id)
{
  return dynamic_cast<T*>(SASH_ViewOf(id ? GetDlgItem(dlg, id) : dlg));
}

SashComboControl* Combo(HWND dlg, int id) { return Find<SashComboControl>(dlg, id); }

// Compares n bytes, folding case one byte at a time, so it is not a full Unicode comparison. Both
// strings must have at least n bytes; FindString checks the item's size before it calls this.
bool EqualNoCase(const char* a, const char* b, size_t n)
{
  for (size_t i = 0; i < n; i++)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Combo lists

int SASH_CB_InsertString(HWND dlg, int id, int pos, const char* text)
{
  SashComboControl* c = Combo(dlg, id);
  // A null text is inserted as an empty item. The result is the index the item really got, which
  // can differ from pos after clamping or sorting; a missing control gives 0, the same value as a
  // first place.
  return c ? c->InsertItem(pos, text ? text : "") : 0;
}

// The position -1000 is the marker for adding: InsertItem puts the item at the end, or in its
// sorted place when the list has CBS_SORT. Other negative positions mean the front.
int SASH_CB_AddString(HWND dlg, int id, const char* text) { return SASH_CB_InsertString(dlg, id, -1000, text); }

void SASH_CB_DeleteString(HWND dlg, int id, int index)
{
  if (SashComboControl* c = Combo(dlg, id)) c->DeleteItem(index);
}

int SASH_CB_GetNumItems(HWND dlg, int id)
{
  SashComboControl* c = Combo(dlg, id);
  return c ? (int)c->Items().size() : 0;
}

int SASH_CB_GetCurSel(HWND dlg, int id)
{
  SashComboControl* c = Combo(dlg, id);
  return c ? c->SelectedIndex() : -1;
}

// Copies an item's text, and returns 1 when the item exists or -1 when it or the control doesn't.
// The buffer is emptied first, so a caller that ignores the -1 still reads a terminated string.
int SASH_CB_GetItemText(HWND dlg, int id, int index, char* buf, int bufsize)
{
  if (buf && bufsize > 0) buf[0] = 0;
  SashComboControl* c = Combo(dlg, id);
  if (!c || index < 0 || index >= (int)c->Items().size()) return -1;
  const std::string& text = c->Items()[(size_t)index].text;
  // Without a buffer the result is a size to allocate, not the exact length: a text of 10 bytes
  // gives 74.
  if (!buf) return (int)text.size() + 64;
  if (bufsize < 1) return 1;
  // lstrcpyn takes the full buffer size and keeps room for the terminator, so a long text is cut.
  lstrcpyn(buf, text.c_str(), bufsize);
  return 1;
}

void SASH_CB_Empty(HWND dlg, int id)
{
  if (SashComboControl* c = Combo(dlg, id)) c->RemoveAllItems();
}

void SASH_CB_SetCurSel(HWND dlg, int id, int index)
{
  if (SashComboControl* c = Combo(dlg, id)) c->SelectItem(index);
}

LONG_PTR SASH_CB_GetItemData(HWND dlg, int id, int index)
{
  SashComboControl* c = Combo(dlg, id);
  return c ? c->ItemData(index) : 0;
}

void SASH_CB_SetItemData(HWND dlg, int id, int index, LONG_PTR data)
{
  if (SashComboControl* c = Combo(dlg, id)) c->SetItemData(index, data);
}

// Finds the next item that equals text, or begins with it when exact is false, ignoring case. It
// gives -1 when nothing matches and doesn't wrap round to the items before start.
int SASH_CB_FindString(HWND dlg, int id, int start, const char* text, bool exact)
{
  SashComboControl* c = Combo(dlg, id);
  if (!c || !text) return -1;
  const size_t n = strlen(text);
  const auto& items = c->Items();
  // The search begins after start, so passing the last hit finds the next one: start 2 looks at
  // item 3 first, and a negative start looks at item 0.
  for (int i = start < 0 ? 0 : start + 1; i < (int)items.size(); i++)
  {
    // Each item compared as at most 4,095 bytes of UTF-8.
    const std::string item = items[(size_t)i].text.substr(0, 4095);
    if (exact ? item.size() == n && EqualNoCase(item.c_str(), text, n)
              : item.size() >= n && EqualNoCase(item.c_str(), text, n))
      return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------
// Sliders

namespace {
// A control that takes the slider messages itself (not a layer slider).
SashMessageTarget* SliderHandler(HWND dlg, int id)
{
  HWND h = id ? GetDlgItem(dlg, id) : dlg;
  // Null for a layer slider keeps the two routes apart: the functions below handle that class
  // directly and send messages only to other controls.
  if (dynamic_cast<Sash_vQuavermill_slider*>(SASH_ViewOf(h))) return nullptr;
  return SASH_MessageTargetOf(h);
}
}  // namespace

// Reads the position from a layer slider, or else asks the control's own message handler. With
// neither the result is 0.
int SASH_TB_GetPos(HWND dlg, int id)
{
  // The slider holds a fractional value, and adding 0.5 before the cast rounds it: 2.5 gives 3 and
  // 2.4 gives 2.
  if (auto* s = Find<Sash_vQuavermill_slider>(dlg, id)) return (int)(s->Value() + 0.5);
  if (SashMessageTarget* t = SliderHandler(dlg, id)) return (int)t->OnSashMessage(TBM_GETPOS, 0, 0);
  return 0;
}

void SASH_TB_SetTic(HWND dlg, int id, int pos)
{
  // Tick marks have no effect on a layer slider; the request goes on only to a control with its
  // own handler.
  if (Find<Sash_vQuavermill_slider>(dlg, id)) return;
  if (SashMessageTarget* t = SliderHandler(dlg, id)) t->OnSashMessage(TBM_SETTIC, 0, pos);
}

void SASH_TB_SetPos(HWND dlg, int id, int pos)
{
  if (auto* s = Find<Sash_vQuavermill_slider>(dlg, id)) return s->SetValue(pos);
  if (SashMessageTarget* t = SliderHandler(dlg, id)) t->OnSashMessage(TBM_SETPOS, 1, pos);
}

void SASH_TB_SetRange(HWND dlg, int id, int low, int high)
{
  if (auto* s = Find<Sash_vQuavermill_slider>(dlg, id))
  {
    s->SetMinValue(low);
    s->SetMaxValue(high);
    return;
  }
  // The message carries both ends in one value, high in the upper 16 bits and low in the lower 16.
  // A range of 0 to 100 becomes 100 << 16, or 6553600. SliderMessage unpacks the same layout.
  if (SashMessageTarget* t = SliderHandler(dlg, id))
    t->OnSashMessage(TBM_SETRANGE, 1, (LPARAM)(((unsigned)high << 16) | ((unsigned)low & 0xFFFF)));
}

// ---------------------------------------------------------------------------------------
// Tabs

namespace {
Sash_vQuavermill_tabview* Tabs(HWND h) { return dynamic_cast<Sash_vQuavermill_tabview*>(SASH_ViewOf(h)); }
}  // namespace

int TabCtrl_GetItemCount(HWND h)
{
  auto* t = Tabs(h);
  return t ? t->Count() : 0;
}

// Converts between the tab control's outer rectangle and its page area, in place. With larger
// false, 0,0,200,100 shrinks to 7,26,193,97; with larger true the signs turn round and the same
// numbers grow back.
int TabCtrl_AdjustRect(HWND h, bool larger, RECT* r)
{
  if (!Tabs(h) || !r) return 0;
  const int s = larger ? -1 : 1;
  r->left += 7 * s;
  r->top += 26 * s;
  r->right -= 7 * s;
  r->bottom -= 3 * s;
  return 1;
}

int TabCtrl_DeleteItem(HWND h, int index)
{
  auto* t = Tabs(h);
  if (!t || index < 0 || index >= t->Count()) return 0;
  t->RemoveTab(index);
  return 1;
}

int TabCtrl_InsertItem(HWND h, int index, TCITEM* item)
{
  auto* t = Tabs(h);
  if (!t || !item || !(item->mask & TCIF_TEXT) || !item->pszText) return -1;
  // An index out of range is clamped, not refused: with three tabs, 9 becomes 3 and -1 becomes 0.
  // The clamped index is returned.
  index = index < 0 ? 0 : index > t->Count() ? t->Count() : index;
  t->InsertTab(index, item->pszText);
  return index;
}

// Selects a tab and returns the one selected before. No selection is reported as 0, as in
// TabCtrl_GetCurSel, while -1 means that h is not a tab view.
int TabCtrl_SetCurSel(HWND h, int index)
{
  auto* t = Tabs(h);
  if (!t) return -1;
  // Must be read before SelectTab changes it.
  const int previous = t->SelectedIndex() < 0 ? 0 : t->SelectedIndex();
  t->SelectTab(index);
  return previous;
}

int TabCtrl_GetCurSel(HWND h)
{
  auto* t = Tabs(h);
  return t && t->SelectedIndex() >= 0 ? t->SelectedIndex() : 0;
}

// ---------------------------------------------------------------------------------------
// Buttons, numbers, queries

void CheckDlgButton(HWND dlg, int id, int state)
{
  // Bit 2 wins over bit 1, so a state of 3 sets the mixed state 2. BM_SETCHECK follows the same
  // rule.
  if (auto* b = Find<Sash_vQuavermill_button>(dlg, id)) b->SetState(state & 2 ? 2 : state & 1 ? 1 : 0);
}

int IsDlgButtonChecked(HWND dlg, int id)
{
  auto* b = Find<Sash_vQuavermill_button>(dlg, id);
  return b ? b->State() : 0;
}

BOOL SetDlgItemInt(HWND dlg, int id, int value, int issigned)
{
  char buf[128];
  // The format alone decides the sign: -1 is written as "-1" when signed and as "4294967295" when
  // not.
  snprintf(buf, sizeof buf, issigned ? "%d" : "%u", value);
  return SetDlgItemText(dlg, id, buf);
}

// Reads a number from a control's text after skipping spaces and tabs. Failure returns 0, so only
// translated tells it from a real zero; that flag is cleared first and set on the last step.
int GetDlgItemInt(HWND dlg, int id, bool* translated, int issigned)
{
  if (translated) *translated = false;
  char buf[128];
  if (!GetDlgItemText(dlg, id, buf, sizeof buf)) return 0;
  const char* p = buf;
  while (*p == ' ' || *p == '\t') p++;
  const int value = atoi(p);
  // atoi gives 0 for text that isn't a number, so a zero counts only if the text starts with the
  // digit 0: "0" succeeds and "abc" fails. "12abc" is accepted as 12. A negative number fails when
  // issigned is 0.
  if ((value < 0 && !issigned) || (value == 0 && *p != '0')) return 0;
  if (translated) *translated = true;
  return value;
}

int SASH_IsGroupBox(HWND h)
{
  auto* b = dynamic_cast<Sash_vQuavermill_box*>(SASH_ViewOf(h));
  return b && b->SashIsEtchBox() == 0 ? 1 : 0;
}

int SASH_IsButton(HWND h) { return dynamic_cast<Sash_vQuavermill_button*>(SASH_ViewOf(h)) ? 1 : 0; }

BOOL SASH_IsStaticText(HWND h)
{
  auto* f = dynamic_cast<Sash_vQuavermill_textfield*>(SASH_ViewOf(h));
  return f && !f->IsEditable() && !f->IsSelectable() ? TRUE : FALSE;
}

void SASH_DisableContextMenu(HWND h, bool disable)
{
  platform::View* v = SASH_ViewOf(h);
  if (auto* f = dynamic_cast<Sash_vQuavermill_textfield*>(v)) f->SashDisableContextMenu(disable);
  if (auto* t = dynamic_cast<Sash_vQuavermill_textview*>(v)) t->SashDisableContextMenu(disable);
  if (auto* c = dynamic_cast<Sash_vQuavermill_cbox*>(v)) c->SashDisableContextMenu(disable);
}

// Changes one of three values and returns the one it replaced; an unknown index or a missing
// control gives 0.
LONG_PTR SASH_SetControlLong(HWND h, int index, LONG_PTR value)
{
  SashControl* c = SASH_ControlOf(h);
  if (!c) return 0;
  LONG_PTR old = 0;
  switch (index)
  {
    case GWL_ID:
      old = c->Tag();
      c->SetTag((int)value);
      return old;
    case GWL_USERDATA:
      old = c->GetSashUserData();
      c->SetSashUserData(value);
      return old;
    case GWL_STYLE:
    {
      // The old style is read before the button changes, so the caller gets the style from before
      // the call.
      old = GetWindowLong(h, GWL_STYLE);
      auto* b = dynamic_cast<Sash_vQuavermill_button*>(c);
      using Kind = Sash_vQuavermill_button::Kind;
      if (!b) return old;
      // The low four bits of a button style hold its type. Only these three types change the
      // button here, and other style bits have no effect except WS_GROUP, which is passed on for
      // radio buttons.
      switch (value & 0xF)
      {
        case BS_AUTOCHECKBOX: b->SetButtonKind(Kind::Check, false, false); break;
        case BS_AUTO3STATE: b->SetButtonKind(Kind::Check, true, false); break;
        case BS_AUTORADIOBUTTON: b->SetButtonKind(Kind::Radio, false, (value & WS_GROUP) != 0); break;
        default: break;
      }
      return old;
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------
// Control messages

namespace {

// Returns whether the message was handled. The result starts at 0, so it is defined even for a
// refused message.
bool ButtonMessage(Sash_vQuavermill_button* b, UINT msg, WPARAM w, LPARAM l, LRESULT* result)
{
  *result = 0;
  switch (msg)
  {
    case BM_GETCHECK: *result = b->State(); return true;
    case BM_SETCHECK: b->SetState(w & 2 ? 2 : w & 1 ? 1 : 0); return true;
    case BM_GETIMAGE:
    case BM_SETIMAGE:
      if (w > 1) return true;
      if (msg == BM_SETIMAGE)
      {
        auto* image = (HGDIOBJ)l;
        // Only a bitmap is accepted as an image; null or another GDI object clears the one in
        // place.
        b->SetSashGDIImage(image && image->type == SASH_GDI_BITMAP ? image : nullptr);
        b->Invalidate();
      }
      *result = (LRESULT)b->GetSashGDIImage();
      return true;
    default: return false;
  }
}

// Maps each combo message to the function by dialog and id, with id 0 because h is already the
// control. A message without a case gives 0.
LRESULT ComboMessage(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  switch (msg)
  {
    case CB_ADDSTRING: return SASH_CB_InsertString(h, 0, -1000, (const char*)l);
    case CB_DELETESTRING: SASH_CB_DeleteString(h, 0, (int)w); return 1;
    case CB_GETCOUNT: return SASH_CB_GetNumItems(h, 0);
    case CB_GETCURSEL: return SASH_CB_GetCurSel(h, 0);
    case CB_GETLBTEXT: return SASH_CB_GetItemText(h, 0, (int)w, (char*)l, 0x100000);
    case CB_GETLBTEXTLEN: return SASH_CB_GetItemText(h, 0, (int)w, nullptr, 0);
    case CB_INSERTSTRING: return SASH_CB_InsertString(h, 0, (int)w, (const char*)l);
    case CB_RESETCONTENT: SASH_CB_Empty(h, 0); return 0;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return l ? SASH_CB_FindString(h, 0, (int)w, (const char*)l, msg == CB_FINDSTRINGEXACT) : -1;
    case CB_SETCURSEL: SASH_CB_SetCurSel(h, 0, (int)w); return 0;
    case CB_GETITEMDATA: return SASH_CB_GetItemData(h, 0, (int)w);
    case CB_SETITEMDATA: SASH_CB_SetItemData(h, 0, (int)w, l); return 0;
    // The static_cast relies on SASH_ControlMessage having checked the class before it calls this.
    case CB_GETDROPPEDSTATE: return static_cast<SashComboControl*>(SASH_ViewOf(h))->IsDroppedDown() ? 1 : 0;
    default: return 0;
  }
}

LRESULT SliderMessage(HWND h, UINT msg, LPARAM l)
{
  switch (msg)
  {
    case TBM_GETPOS: return SASH_TB_GetPos(h, 0);
    case TBM_SETTIC: SASH_TB_SetTic(h, 0, (int)l); return 1;
    case TBM_SETPOS: SASH_TB_SetPos(h, 0, (int)l); return 1;
    // Each end arrives as an unsigned 16-bit half: 6553600 gives low 0 and high 100.
    case TBM_SETRANGE: SASH_TB_SetRange(h, 0, (int)(l & 0xFFFF), (int)((l >> 16) & 0xFFFF)); return 1;
    default: return 0;
  }
}

}  // namespace

// Routes a message by the control's class and returns true when it was taken, with the answer in
// result. On false the caller still has to deal with it.
bool SASH_ControlMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result)
{
  platform::View* v = SASH_ViewOf(h);
  // A button ends the search here, so a message ButtonMessage doesn't know returns false without
  // trying the other kinds.
  if (auto* b = dynamic_cast<Sash_vQuavermill_button*>(v)) return ButtonMessage(b, msg, w, l, result);
  if (SASH_TreeViewMessage(h, msg, w, l, result)) return true;
  // The message number is tested as well as the class, so messages outside the combo range stay
  // unhandled. Inside the range every message counts as handled, even one that ComboMessage
  // answers with 0.
  if (dynamic_cast<SashComboControl*>(v) && msg >= CB_ADDSTRING && msg <= 353)
  {
    *result = ComboMessage(h, msg, w, l);
    return true;
  }
  if (dynamic_cast<Sash_vQuavermill_slider*>(v) && msg >= TBM_GETPOS && msg <= TBM_SETRANGE)
  {
    *result = SliderMessage(h, msg, l);
    return true;
  }
  return false;
}
