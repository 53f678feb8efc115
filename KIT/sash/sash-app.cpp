// The application delegate's codes and the application object's key hook with the dialog
// keys.
#include "KIT/sash/sash-app.h"

#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "KIT/sash/sash.h"
#include "platform/Event.h"

#include <cctype>
#include <cstring>

using platform::Application;
using platform::Event;
using platform::Ref;
using platform::View;
using platform::Window;

namespace {

// Key codes without a character, as virtual keys.
int VirtualKeyOfCode(int keyCode)
{
  switch (keyCode)
  {
    case 51: return 8;
    case 48: return 9;
    case 36: return 13;
    case 76: return 13;
    case 53: return 27;
    case 117: return 46;
    case 115: return 36;
    case 119: return 35;
    case 116: return 33;
    case 121: return 34;
    case 123: return 37;
    case 126: return 38;
    case 124: return 39;
    case 125: return 40;
    default: return 0;
  }
}

}  // namespace

int SASH_Internal_DialogKeyOf(const Event& e, int* flags)
{
  int f = 0;
  if (e.modifiers & Event::kShift) f |= SASH_KEYFLAG_SHIFT;
  if (e.modifiers & Event::kCommand) f |= SASH_KEYFLAG_COMMAND;
  if (e.modifiers & Event::kOption) f |= SASH_KEYFLAG_OPTION;
  if (e.modifiers & Event::kControl) f |= SASH_KEYFLAG_CONTROL;
  if (e.keyCode == 76) f |= SASH_KEYFLAG_EXTENDED;
  int key;
  const std::string& chars = e.charactersIgnoringModifiers;
  const unsigned char c = chars.size() == 1 ? (unsigned char)chars[0] : 0;
  if (const int vk = VirtualKeyOfCode(e.keyCode))
  {
    key = vk;
    f |= SASH_KEYFLAG_VIRTKEY;
  }
  else if (chars.empty())
  {
    key = e.keyCode + 1024;
    f |= SASH_KEYFLAG_VIRTKEY;
  }
  else if (c && (isalnum(c) || c == 9 || c == 10 || c == 13 || c == 27 || c == 32))
  {
    key = toupper(c);
    f |= SASH_KEYFLAG_VIRTKEY;
  }
  else
    key = c ? c : (unsigned char)chars[0];
  // A character already carries Shift.
  if (!(f & SASH_KEYFLAG_VIRTKEY)) f &= ~SASH_KEYFLAG_SHIFT;
  if (flags) *flags = f;
  return key;
}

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
  Ref<Window> keep(window);
  View* focus = window ? window->FirstResponder() : nullptr;
  if (!Application::ModalWindow())
  {
    if (window && !focus) return false;
    int flags = 0;
    const int key = SASH_Internal_DialogKeyOf(e, &flags);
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
  const int key = SASH_Internal_DialogKeyOf(e, &flags);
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
