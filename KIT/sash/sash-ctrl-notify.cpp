// Control notifications: a control's action becomes WM_COMMAND (or WM_HSCROLL for a
// slider) to its parent window view's procedure, with the radio-group rule for layer
// buttons; and the dialog colour pass that gives buttons, group boxes and labels the
// colours a dialog procedure answers.
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-gdi.h"

using platform::Ref;
using platform::View;

LRESULT SASH_NotifyView(View* target, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(target);
  if (!lv || !View::IsLive(lv) || lv->DestroyState() != 0 || !lv->GetSashWindowProc()) return 0;
  Ref<View> keep(lv);
  return lv->GetSashWindowProc()(SASH_HandleOf(lv), msg, wParam, lParam);
}

void SASH_NotifyCommand(View* target, const SashControl* control, int code)
{
  const WPARAM w = ((WPARAM)control->Tag() & 0xFFFF) | ((WPARAM)(unsigned)code << 16);
  SASH_NotifyView(target, WM_COMMAND, w, (LPARAM)SASH_HandleOf(control));
}

namespace {

// Unchecks the other checked radio buttons of the clicked button's group: back to the
// group's first button (included), forward to the next first button (excluded), never
// across a control that is not a layer button.
void ApplyRadioGroup(Sash_vQuavermill_button* button)
{
  const int flags = button->SashGetRadioFlags();
  if (!(flags & ~0x1000)) return;
  View* parent = SASH_ViewOrContentOf(GetParent(SASH_HandleOf(button)));
  if (!parent) return;
  const auto& subs = parent->Subviews();
  long index = -1;
  for (size_t i = 0; i < subs.size(); i++)
    if (subs[i].get() == button) index = (long)i;
  if (index < 0) return;
  auto uncheck = [](Sash_vQuavermill_button* b) {
    if ((b->SashGetRadioFlags() & 1) && b->State() != 0) b->SetState(0);
  };
  if (!(flags & 2))
    for (long i = index - 1; i >= 0; i--)
    {
      auto* b = dynamic_cast<Sash_vQuavermill_button*>(subs[(size_t)i].get());
      if (!b) break;
      uncheck(b);
      if (b->SashGetRadioFlags() & 2) break;
    }
  for (size_t i = (size_t)index + 1; i < subs.size(); i++)
  {
    auto* b = dynamic_cast<Sash_vQuavermill_button*>(subs[i].get());
    if (!b || (b->SashGetRadioFlags() & 2)) break;
    uncheck(b);
  }
}

}  // namespace

void SASH_OnSashCommand(View* target, View* sender)
{
  if (dynamic_cast<Sash_vQuavermill_slider*>(sender))
  {
    SASH_NotifyView(target, WM_HSCROLL, 0, (LPARAM)SASH_HandleOf(sender));
    return;
  }
  if (dynamic_cast<Sash_vQuavermill_cbox*>(sender)) return;
  auto* control = dynamic_cast<SashControl*>(sender);
  if (!control) return;
  int code = BN_CLICKED;
  if (dynamic_cast<Sash_vQuavermill_pub*>(sender))
    code = CBN_SELCHANGE;
  else if (auto* b = dynamic_cast<Sash_vQuavermill_button*>(sender))
    ApplyRadioGroup(b);
  SASH_NotifyCommand(target, control, code);
}

// ---------------------------------------------------------------------------------------
// Dialog colour pass

namespace {

// Asks the procedure for a control colour (msg WM_CTLCOLORBTN or WM_CTLCOLORSTATIC): the
// text colour it set on a fresh context, else the standard text colour on a reset, else -1.
int AskColor(HWND dialog, SASH_DlgProc proc, UINT msg, HWND control, bool reset)
{
  HDC dc = SASH_GDP_CTX_NEW();
  if (!dc) return -1;
  dc->textColorSet = false;
  proc(dialog, msg, (WPARAM)dc, (LPARAM)control);
  const int color = dc->textColorSet ? dc->curtextcol : reset ? (SASH_osx_is_dark_mode(0) ? 0xFFFFFF : 0) : -1;
  SASH_DeleteGfxContext(dc);
  return color;
}

}  // namespace

void SASH_ControlsColorPass(HWND dialog, SASH_DlgProc proc, bool reset)
{
  View* v = SASH_ViewOf(dialog);
  if (!proc || !v || v->Subviews().empty()) return;
  Ref<View> keep(v);
  bool haveButton = false, haveStatic = false;
  int buttonColor = -1, staticColor = -1;
  const std::vector<Ref<View>> subs = v->Subviews();
  for (const Ref<View>& s : subs)
  {
    HWND h = SASH_HandleOf(s.get());
    if (auto* b = dynamic_cast<Sash_vQuavermill_button*>(s.get()))
    {
      if (!b->GetSashGDIImage()) continue;
      if (!haveButton) buttonColor = AskColor(dialog, proc, WM_CTLCOLORBTN, h, reset), haveButton = true;
      if (buttonColor >= 0) b->SetTitleColor(buttonColor);
      continue;
    }
    auto needStatic = [&] {
      if (!haveStatic) staticColor = AskColor(dialog, proc, WM_CTLCOLORSTATIC, h, reset), haveStatic = true;
      return staticColor;
    };
    if (auto* box = dynamic_cast<Sash_vQuavermill_box*>(s.get()))
    {
      if (box->SashIsEtchBox() == 0 && needStatic() >= 0)
      {
        box->SetTitleColor(staticColor);
        box->Invalidate();
      }
      continue;
    }
    auto* field = dynamic_cast<Sash_vQuavermill_textfield*>(s.get());
    if (!field || field->IsEditable()) continue;
    if (needStatic() >= 0)
    {
      field->SetTextColor(staticColor);
      field->SetCtlColorSet(true);
      field->Invalidate();
    }
  }
}
