// Input of the window layer: key translation from platform key events to virtual keys and
// accelerator flags, the held-key state, cursors (stock, built-in pictures, .cur files and
// registered resources), the mouse position and cursor hiding with its relative-mouse mode;
// the window view's mouse messages; dragging files out of a view and the promised-file
// answer.
//
// Main thread only.
#pragma once

#include "KIT/sash/sash-types.h"

namespace platform {
class Event;
class View;
}  // namespace platform

// ---------------------------------------------------------------------------------------
// Keys

// Accelerator flags written by the key translation.
// (FCONTROL is the Command role, the Ctrl key on Linux; FLWIN the Super key, while
// right-click emulation is off. Spelled as the menu header spells them.)
#define FVIRTKEY 1
#define FSHIFT 4
#define FCONTROL 8
#define FALT 16
#define FLWIN 32
#define SASH_FEXTENDED 0x1000000

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_F1 0x70

// The key event's virtual key (or character) and flags; 0 (flags untouched) for NULL.
int SASH_MacKeyToWindowsKey(const platform::Event* event, int* flags);
// Mode 0 reads the characters without modifiers, mode 1 the typed characters (falling back
// to the layout's character for the key). A NULL event is the key event being handled now.
int SASH_MacKeyToWindowsKeyEx(const platform::Event* event, int* flags, int mode);
// The US-layout symbol of Shift with a digit key (flags exactly FSHIFT | FVIRTKEY), else 0.
int SASH_KeyToASCII(int vk, int flags, int* newflags);
// 0x8000 while the mouse button or modifier key is held, else 0.
WORD GetAsyncKeyState(int vk);

// The key event being handled now (NULL outside one); set by the window views.
const platform::Event* SASH_CurrentKeyEvent();
void SASH_Internal_SetCurrentKeyEvent(const platform::Event* event);

// ---------------------------------------------------------------------------------------
// Cursors and the mouse position

struct HCURSOR__;
typedef HCURSOR__* HCURSOR;

#define IDC_ARROW 32512
#define IDC_IBEAM 32513
#define IDC_UPARROW 32516
#define IDC_SIZENWSE 32642
#define IDC_SIZENESW 32643
#define IDC_SIZEWE 32644
#define IDC_SIZENS 32645
#define IDC_SIZEALL 32646
#define IDC_NO 32648
#define IDC_HAND 32649

struct SASH_CursorRes
{
  const char* id;
  const char* resname;
  int hotspot_x, hotspot_y;
  HCURSOR cachedCursor;
  SASH_CursorRes* _next;
};

HCURSOR SASH_LoadCursor(const char* id);
// A new cursor from an image or .cur file (the caller owns it), or NULL.
HCURSOR SASH_LoadCursorFromFile(const char* path);
SASH_CursorRes* SASH_Register_Cursor_Resource(const char* id, const char* name, int hotspot_x, int hotspot_y);
void SASH_SetCursor(HCURSOR cursor);
HCURSOR SASH_GetCursor();
HCURSOR SASH_GetLastSetCursor();
// The mouse position in screen coordinates (y upward); the virtual one in relative mode.
void GetCursorPos(POINT* pt);
DWORD GetMessagePos();
int SASH_SetCursorPos(int x, int y);
// Counts shows and hides; the cursor is visible while the count is 0 or more. The result
// is the new count.
int SASH_ShowCursor(bool show);
bool SASH_IsCursorVisible();
// A mouse event's position in the view's coordinates.
void sashProcessMouseEvent(UINT msg, platform::View* view, const platform::Event& event, double* x, double* y);

// ---------------------------------------------------------------------------------------
// Mouse messages and dragging files out

// Sends a mouse message for a platform event to a view's window procedure: capture
// redirect, hit test and cursor negotiation included. -1 when it cannot be delivered.
LRESULT SASH_SendMouseMessage(platform::View* view, UINT msg, const platform::Event& event);

void SASH_InitiateDragDrop(HWND hwnd, RECT* srcrect, const char* srcfn, void (*callback)(const char* dropfn));
void SASH_InitiateDragDropOfFileList(HWND hwnd, RECT* srcrect, const char** srclist, int srccount, HICON icon);
// Writes the promised file into the folder and answers its name (a static list of one,
// ended by NULL), or NULL.
const char** SASH_DoDragDrop(const char* destfolder);
void SASH_FinishDragDrop();
// The answer the promised-file drop takes when a file of that name exists: 0 keep both,
// 1 stop, 2 replace (set for the next question; the default asks the user).
typedef int (*SASH_DragReplaceQuestionProc)(const char* filename);
void SASH_Internal_SetDragReplaceQuestion(SASH_DragReplaceQuestionProc proc);
// The free name "Keep Both Files" picks for a path that exists; false when none is free.
bool SASH_FindFreeDropName(const char* path, char* out, int outSize);

// Gesture message arguments.
#define GID_ZOOM 3
#define GID_PAN 4
#define GID_ROTATE 5
#define GF_BEGIN 1
#define GF_END 4
