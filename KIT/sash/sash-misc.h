// Timers, posted messages and run-loop helpers of the window layer, and its system
// queries (version code, string conversion, quit request, monitors) and the table of its
// exported functions. Made in sash-misc.cpp (timers, messages, run loop), sash-system.cpp
// (system queries) and sash-api-table.cpp (the table).
#pragma once

#include "KIT/sash/sash-types.h"

#include <vector>

// ---------------------------------------------------------------------------------------
// Timers and posted messages
//
// SetTimer, KillTimer and PostMessage may be called from any thread. Off the main thread
// (the thread that called SASH_Internal_PostMessage_Init), window timer requests travel
// through the posted-message queue and are carried out on the main thread by the next
// tick; posted messages are delivered by that tick too. Timers fire on the main loop, also
// inside nested loops.

// Creates or replaces the repeating timer (window, id) and returns its id; 0 on failure.
// Without a callback the window receives WM_TIMER with wParam id; with one the callback
// is called. A window-less callback timer gets its own address-based id.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT ms, TIMERPROC callback);
// Removes the timer (window, id), or every timer of the window with id (UINT_PTR)-1.
BOOL KillTimer(HWND window, UINT_PTR id);

// Queues a message for delivery to the window on the main thread. FALSE for a NULL window,
// before the queue exists, or when 1024 messages wait and no record is free.
BOOL PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SASH_Internal_PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Makes the queue and starts its 50 ms tick on the main loop, once; records the calling
// thread as the main thread.
void SASH_Internal_PostMessage_Init();
// One tick: delivers the records that were queued when it began (main thread).
void SASH_MessageQueue_Flush();
// Drops the queued records of a window, or all records for NULL.
void SASH_MessageQueue_Clear(HWND window);
void SASH_Internal_PMQ_ClearAllMessages(HWND window);

// Handles what is pending on the main loop now.
void SASH_RunEvents();
// Runs the main loop for ms milliseconds.
void SASH_RunRunLoop(int ms);
// As SASH_RunRunLoop while only the window's timers fire.
void SASH_RunRunLoopEx(int ms, HWND window);

// When set, only timers of this window fire.
extern HWND g_sash_only_timerhwnd;

// What the timers and the message queue need of windows; filled in by the window code.
// Any entry may be NULL: window timers then fail and posted messages are dropped at
// delivery.
struct SASH_WindowHooks
{
  // The window that takes timer ticks for window (a top-level window's content view, or
  // the window itself), or NULL when it takes none.
  HWND (*timerTarget)(HWND window);
  // A tick of the window timer id: the window receives WM_TIMER with wParam id. Not
  // called while g_sash_only_timerhwnd names another window.
  void (*timerTick)(HWND window, UINT_PTR id);
  // Whether the window still accepts posted messages (false once it is being destroyed).
  bool (*canPostMessage)(HWND window);
  // Delivers one message to the window's procedure.
  LRESULT (*sendMessage)(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
};
// Installs the hooks (copied); NULL removes them. Main thread.
void SASH_Internal_SetWindowHooks(const SASH_WindowHooks* hooks);

// ---------------------------------------------------------------------------------------
// System queries

// The operating-system code of the form 0x10xy or 0x1n00.
unsigned int SASH_GetOSXVersion();

// The platform's strings are NUL-terminated UTF-8 texts. Copies one into buffer, cut at a
// character boundary to at most size - 1 bytes and terminated; nothing for size < 1.
void SASH_CFStringToCString(const void* string, char* buffer, int size);
// A new platform string (released with free()) from UTF-8 text; NULL counts as "", and
// text that is not valid UTF-8 is read as KIT_Utf8Shown shows it (each bad byte as its
// Latin-1 character).
char* SASH_CStringToCFString(const char* text);

bool IsRightClickEmulateEnabled();
void SASH_EnableRightClickEmulate(bool on);

// Marks the layer as terminating and asks the application to quit.
void SASH_PostQuitMessage(void* sender);
// Set once by SASH_PostQuitMessage.
extern bool g_sash_terminating;
// How the application quits: installed by the application object. Without one, the main
// loop is asked to end.
void SASH_Internal_SetTerminateHandler(void (*handler)(void* sender));

// Adds delta to the count of requests to keep the process from being throttled; the
// activity is held while the count is above 0.
void SASH_DisableAppNap(int delta);
bool SASH_Internal_AppNapActivityHeld();

// Monitors.
struct MONITORINFO
{
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
struct MONITORINFOEX
{
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  char szDevice[32];
};
typedef void* HMONITOR;
typedef BOOL (*MONITORENUMPROC)(HMONITOR monitor, HDC dc, RECT* monitorRect, LPARAM data);

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC callback, LPARAM data);
BOOL GetMonitorInfo(HMONITOR monitor, void* info);

// One screen as the display code reports it, in the layer's screen coordinates (origin at
// the bottom left of the main screen, y upward).
struct SASH_ScreenDesc
{
  double x, y, w, h;  // the whole screen
  double vx, vy, vw, vh;  // without panels and docks
  int displayId;
  char productName[128];  // "" when unknown
};
// Fills at most max screens in the platform's order and returns how many there are.
typedef int (*SASH_ScreenListProc)(SASH_ScreenDesc* out, int max);
// Installs the screen list (the display code does); without one there are no screens.
void SASH_Internal_SetScreenSource(SASH_ScreenListProc source);

// ---------------------------------------------------------------------------------------
// Exported function table

struct SASH_ApiEntry
{
  const char* name;
  void* func;
};
// The layer function of that name, NULL when there is none, (void*)256 for NULL.
void* SASHAPI_GetFunc(const char* name);
// Orders two table entries by name (strcmp).
int compfunc(const void* a, const void* b);
// Every entry of the table, sorted by name.
std::vector<SASH_ApiEntry> SASH_ApiTable();
