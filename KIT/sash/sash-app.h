// The application object and its delegate for the window layer: the delegate turns the
// application's life (woken, launched, asked to terminate, terminating, active, menu
// commands, files to open) into calls of the application's entry point, and starts the
// posted-message queue; the application's event hook gives the entry point every key event
// first and gives dialogs their keys: Escape and Ctrl+W cancel, Return presses the default
// button, Ctrl+C/X/V reach text controls (Ctrl acts as Command on Linux).
//
// Main thread only.
#pragma once

#include "KIT/sash/sash-wnd.h"
#include "platform/Application.h"

namespace platform {
class Event;
}

// The application's entry point: a result of 0 or less means not handled.
typedef INT_PTR (*SASH_AppMainProc)(int code, INT_PTR parm1, INT_PTR parm2);

// Key flags handed to the entry point with code 256 and used by the dialog keys.
enum : int
{
  SASH_KEYFLAG_VIRTKEY = 1,  // a key code, not a character
  SASH_KEYFLAG_SHIFT = 4,
  SASH_KEYFLAG_COMMAND = 8,  // the Ctrl key on Linux
  SASH_KEYFLAG_OPTION = 16,  // Alt
  SASH_KEYFLAG_CONTROL = 32,  // Super
  SASH_KEYFLAG_EXTENDED = 0x1000000,
};

// The key message handed to the entry point with code 256 (a window message's layout).
struct SASH_KeyMsg
{
  HWND hwnd;  // the focused view, or NULL
  UINT message;  // WM_KEYDOWN or WM_KEYUP
  WPARAM wParam;  // virtual key
  LPARAM lParam;  // key flags
  DWORD time;
  POINT pt;
};

// Whether the focus is an editable multi-line text view of the window rather than the
// editor of a single-line field: the walk up from it reaches the content view (or the top)
// before any text field.
bool IsMultiLineEditControl(platform::View* contentView, platform::View* focus);

class SASHAppController : public platform::ApplicationDelegate
{
public:
  explicit SASHAppController(SASH_AppMainProc appMain) : m_appMain(appMain) {}
  ~SASHAppController() override;

  // Start-up: the process made ready for threads, the posted-message queue started, the
  // event hook installed, then code 1.
  void AwakeFromNib() override;
  void DidFinishLaunching() override;
  bool ShouldTerminate() override;
  void WillTerminate() override;
  // Code 4096; unless the application handles it, WM_ACTIVATEAPP goes to every window.
  void DidChangeActive(bool active) override;

  // A platform main-menu item's action: code 153 for a nonzero tag.
  void OnSysMenuCommand(int tag, void* sender);
  // Codes 80 to 82 (files handed to the application); an empty path is refused unasked.
  bool OpenFile(const char* path);
  bool OpenUntitledFile();
  bool ShouldOpenUntitledFile();

  // For modules loaded into the application: the layer's function lookup.
  static void* SashGetAPPAPIFunc();
  static bool SashPostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static void SashPostMessageClearQ(HWND window);
  static void SashPostMessageTick();

  // The application object's event hook: true when the event is consumed.
  bool SendEvent(platform::Window* window, const platform::Event& event);

private:
  bool DialogKey(platform::Window* window, platform::View* focus, const platform::Event& event);

  SASH_AppMainProc m_appMain;
  bool m_hooked = false;
};
