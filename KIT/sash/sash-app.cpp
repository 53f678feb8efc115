// The application delegate's codes and the application object's key hook with the dialog
// keys.
#include "KIT/sash/sash-app.h"

#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "KIT/sash/sash.h"
#include "platform/Event.h"
#include "platform/Keys.h"

#include <algorithm>
#include <vector>

using platform::Application;
using platform::Event;
using platform::Ref;
using platform::View;
using platform::Window;

bool IsMultiLineEditControl(View* contentView, View* focus)
{
  auto* text = dynamic_cast<Sash_vQuavermill_textview*>(focus);
  if (!text || !text->IsEditable()) return false;
  for (View* v = focus->Superview(); v; v = v->Superview())
  {
    if (v == contentView) return true;
    if (dynamic_cast<Sash_vQuavermill_textfield*>(v)) return false;
  }
  return true;
}

namespace {

bool IsText(View* v)
{
  return dynamic_cast<Sash_vQuavermill_textfield*>(v) || dynamic_cast<Sash_vQuavermill_textview*>(v);
}

// The controls that Tab walks through, in the order of the dialog's views.
void CollectTabStops(View* v, std::vector<View*>& out)
{
  for (const auto& sub : v->Subviews())
  {
    if (sub->IsHidden()) continue;
    if (dynamic_cast<SashControl*>(sub.get()) && sub->AcceptsFirstResponder())
      out.push_back(sub.get());
    else
      CollectTabStops(sub.get(), out);
  }
}

// Tab and Shift+Tab move the focus to the next or the previous control of a dialog, round
// the end, and show its focus ring. False where the window holds no control to go to.
bool TabToNextControl(Window* window, View* focus, bool back)
{
  std::vector<View*> stops;
  CollectTabStops(window->ContentView(), stops);
  if (stops.empty()) return false;
  const size_t n = stops.size();
  const auto at = std::find(stops.begin(), stops.end(), focus);
  size_t next = back ? n - 1 : 0;
  if (at != stops.end()) next = (size_t)(at - stops.begin() + (back ? n - 1 : 1)) % n;
  window->SetShowsFocusRing(true);
  if (auto* old = dynamic_cast<SashControl*>(focus)) old->Invalidate();
  window->MakeFirstResponder(stops[next]);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The delegate

SASHAppController::~SASHAppController()
{
  if (m_hooked) Application::SetEventHook(nullptr);
}

void SASHAppController::AwakeFromNib()
{
  SASH_EnsureMultithreadedCocoa();
  SASH_Internal_PostMessage_Init();
  Application::SetEventHook([this](Window* w, const Event& e) { return SendEvent(w, e); });
  m_hooked = true;
  m_appMain(1, 0, 0);
}

void SASHAppController::DidFinishLaunching() { m_appMain(2, 0, 0); }

bool SASHAppController::ShouldTerminate() { return m_appMain(4, 0, 0) <= 0; }

void SASHAppController::WillTerminate() { m_appMain(3, 0, 0); }

void SASHAppController::DidChangeActive(bool active)
{
  if (m_appMain(4096, active ? 1 : 0, 0) == 0) SASH_BroadcastMessage(WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void SASHAppController::OnSysMenuCommand(int tag, void* sender)
{
  if (tag) m_appMain(153, tag, (INT_PTR)sender);
}

bool SASHAppController::OpenFile(const char* path)
{
  if (!path || !*path) return false;
  char buf[4096];
  SASH_CFStringToCString(path, buf, sizeof buf);
  return m_appMain(80, (INT_PTR)buf, 0) > 0;
}

bool SASHAppController::OpenUntitledFile() { return m_appMain(81, 0, 0) > 0; }

bool SASHAppController::ShouldOpenUntitledFile() { return m_appMain(82, 0, 0) > 0; }

void* SASHAppController::SashGetAPPAPIFunc() { return reinterpret_cast<void*>(&SASHAPI_GetFunc); }

bool SASHAppController::SashPostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return SASH_Internal_PostMessage(window, msg, wParam, lParam) != 0;
}

void SASHAppController::SashPostMessageClearQ(HWND window) { SASH_Internal_PMQ_ClearAllMessages(window); }

void SASHAppController::SashPostMessageTick() { SASH_MessageQueue_Flush(); }

// ---------------------------------------------------------------------------------------
// The key hook

bool SASHAppController::SendEvent(Window* window, const Event& e)
{
  if (e.type != Event::Type::KeyDown && e.type != Event::Type::KeyUp) return false;
  // A held key whose repeats come faster than they are handled: an event with a press of
  // the same key already waiting behind it is dropped, so only the latest is handled.
  Event next;
  if (Application::PeekKeyDown(&next) && next.keyCode == e.keyCode) return true;
  Ref<Window> keep(window);
  View* focus = window ? window->FirstResponder() : nullptr;
  // Tab and Shift+Tab walk a dialog's controls, also before any of them has the focus.
  const bool tab =
    e.type == Event::Type::KeyDown && e.keyCode == platform::kKeyTab && !(e.modifiers & ~(unsigned)Event::kShift);
  if (tab && window && dynamic_cast<Sash_vQuavermill_hwnd*>(window->ContentView()) &&
      TabToNextControl(window, focus, (e.modifiers & Event::kShift) != 0))
    return true;
  if (!Application::ModalWindow())
  {
    if (window && !focus) return false;
    int flags = 0;
    const int key = SASH_MacKeyToWindowsKey(&e, &flags);
    SASH_KeyMsg rec = {SASH_HandleOf(focus),
                       e.type == Event::Type::KeyDown ? (UINT)WM_KEYDOWN : (UINT)WM_KEYUP,
                       (WPARAM)key,
                       (LPARAM)flags,
                       0,
                       {0, 0}};
    if (m_appMain(256, (INT_PTR)&rec, (INT_PTR)&e) > 0) return true;
    if (window && !Window::IsLive(window)) return true;  // the entry point closed it
    focus = window ? window->FirstResponder() : nullptr;
  }
  if (e.type != Event::Type::KeyDown || !focus || !window) return false;
  return DialogKey(window, focus, e);
}

bool SASHAppController::DialogKey(Window* window, View* focus, const Event& e)
{
  auto* content = dynamic_cast<Sash_vQuavermill_hwnd*>(window->ContentView());
  if (!content) return false;
  Ref<View> keep(content);
  HWND dlg = SASH_HandleOf(content);
  int flags = 0;
  const int key = SASH_MacKeyToWindowsKey(&e, &flags);
  const int mods = flags & ~(SASH_KEYFLAG_VIRTKEY | SASH_KEYFLAG_EXTENDED);
  const bool commandAlone = mods == SASH_KEYFLAG_COMMAND;
  const bool text = IsText(focus);
  if (commandAlone && text && (key == 'C' || key == 'X' || key == 'V'))
  {
    // The text control's editor copies, cuts or pastes.
    focus->KeyDown(e);
    return true;
  }
  if (key == 27 && (mods & ~SASH_KEYFLAG_SHIFT) == 0)
  {
    if (text && ((mods & SASH_KEYFLAG_SHIFT) || IsMultiLineEditControl(content, focus)))
      SetFocus(dlg);
    else
      SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return true;
  }
  if (commandAlone && key == 'W')
  {
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return true;
  }
  if (key == 13 && mods == 0 && !IsMultiLineEditControl(content, focus))
  {
    if (const int id = SASH_GetDefaultButtonID(dlg, true))
      SendMessage(dlg, WM_COMMAND, (WPARAM)id, 0);
    else
      SetFocus(dlg);
    return true;
  }
  return false;
}
