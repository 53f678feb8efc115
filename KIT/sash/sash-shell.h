// Focus and the foreground window, options of top-level windows (level, shadow, opacity,
// represented file, raise amount, monitor re-fitting, the default button), application-wide
// presentation, modal runs stepped by their caller, desktop services (ShellExecute),
// routing a mouse event to the view that claims it, and the gesture record.
//
// Main thread only. NULL and wrong handles are ignored; getters answer 0 or NULL.
#pragma once

#include "KIT/sash/sash-wnd.h"

namespace platform {
class Event;
}

HWND GetFocus();
void SetFocus(HWND h);
void SetForegroundWindow(HWND h);
HWND GetForegroundWindow();

int SASH_SetWindowLevel(HWND h, int level);
// The window manager draws shadows on X11: accepted and ignored.
void SASH_SetWindowShadow(HWND h, bool shadow);
// Windows are opaque on X11 without a compositor: accepted and ignored.
void SetTransparent(HWND h);
void SetOpaque(HWND h, bool opaque);
void SASH_SetWindowRepre(HWND h, const char* file, bool edited);
// The represented file and edited mark of a layer top-level window (for its title bar).
const char* SASH_Internal_GetWindowRepre(HWND h, bool* edited);
void SASH_SetNoMultiMonitorAutoSize(HWND h, bool disable);
int SASH_GetWindowWantRaiseAmt(HWND h);
void SASH_SetWindowWantRaiseAmt(HWND h, int amount);
// The default button of the view's window (activated by Return); set by the control makers.
int SASH_GetDefaultButtonID(HWND view, bool onlyIfEnabled);
// The size a standard control would take to fit its content, as (0, 0, width, height);
// the control keeps its frame. Other handles leave out unchanged.
void SASH_GetDesiredControlSize(HWND control, RECT* out);
void SASH_Internal_SetDefaultButton(HWND window, HWND button);

void SASH_HideApp();
void SASH_SetAppAutoHideMenuAndDock(int mode);

void* SASH_ModalWindowStart(HWND h);
bool SASH_ModalWindowRun(void* token, int* result);
void SASH_ModalWindowEnd(void* token);

int ShellExecute(HWND hwnd, const char* verb, const char* file, const char* parameters, const char* directory,
                 int show);
bool KIT_remove_filepart(char* path);

// Delivers a mouse event of the window (location in its base coordinates) to the outermost
// view under it whose procedure claims it through WM_NCHITTEST (an answer other than 0 and
// 1); true when one did.
bool SASH_HandleMouseEvent(platform::Window* window, const platform::Event* event);

// A touch-pad gesture (sent with WM_GESTURE): flags 1 begin, 4 end; id 3 zoom, 4 pan,
// 5 rotate; the location in screen coordinates.
struct tagGESTUREINFO
{
  unsigned int cbSize;  // 56
  unsigned int dwFlags;
  unsigned int dwID;
  HWND hwndTarget;
  short x, y;
  unsigned int dwInstanceID;
  unsigned int dwSequenceID;
  unsigned long long ullArguments;
  unsigned int cbExtraArgs;
};
static_assert(sizeof(tagGESTUREINFO) == 56, "the gesture record's layout");
BOOL SASH_GetGestureInfo(LPARAM lParam, tagGESTUREINFO* out);
