// Timers and the posted-message queue on the main run loop; system queries; the table of
// exported functions.
//
// Sections: timers · posted messages · run loop · system queries · exported function
// table.
#include "KIT/sash/sash-misc.h"

#include "KIT/KIT_Mutex.h"
#include "KIT/sash/sash-clip.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg-tmpl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-ini.h"
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-menu.h"
#include "KIT/sash/sash-msgbox.h"
#include "KIT/sash/sash-shell.h"
#include "KIT/sash/sash-treeview.h"
#include "KIT/sash/sash-wnd.h"
#include "KIT/sash/sash.h"
#include "platform/RunLoop.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>

// ---------------------------------------------------------------------------------------
// Timers

HWND g_sash_only_timerhwnd = nullptr;

namespace {

SASH_WindowHooks g_hooks = {};

struct TimerNode
{
  UINT_PTR id;
  HWND hwnd;
  platform::RunLoop::TimerId timer;
  TimerNode* next;
};

KIT_Mutex& TimerMutex()
{
  static KIT_Mutex m_timermutex;
  return m_timermutex;
}

TimerNode* m_timer_list = nullptr;

// Posted-message queue. The mutex pointer is published last by the initialisation, so a
// thread that sees it also sees the main thread's id.
struct PmqRecord
{
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  PmqRecord* next;
  unsigned char type;  // 0 a message, 1 a timer request
};

enum : unsigned char
{
  kRecMessage = 0,
  kRecTimer = 1,
};
constexpr UINT kKillTimerRequest = 0xFFFFFFFFu;
constexpr int kMaxQueuedMessages = 1024;

std::atomic<KIT_Mutex*> m_pmq_mutex{nullptr};
PmqRecord* m_pmq = nullptr;
PmqRecord* m_pmq_tail = nullptr;
int m_pmq_size = 0;
PmqRecord* m_pmq_empty = nullptr;
platform::RunLoop::TimerId m_pmq_timer = 0;
pthread_t m_pmq_mainthread;

bool OffMainThread()
{
  return m_pmq_mutex.load(std::memory_order_acquire) && !pthread_equal(pthread_self(), m_pmq_mainthread);
}

// Queue helpers; the caller holds the queue mutex.
void Append(PmqRecord* rec)
{
  rec->next = nullptr;
  if (m_pmq_tail)
    m_pmq_tail->next = rec;
  else
    m_pmq = rec;
  m_pmq_tail = rec;
  m_pmq_size++;
}

PmqRecord* PopHead()
{
  PmqRecord* rec = m_pmq;
  if (!rec) return nullptr;
  m_pmq = rec->next;
  if (!m_pmq) m_pmq_tail = nullptr;
  m_pmq_size--;
  rec->next = nullptr;
  return rec;
}

void Recycle(PmqRecord* rec)
{
  rec->next = m_pmq_empty;
  m_pmq_empty = rec;
}

PmqRecord* TakeFree()
{
  PmqRecord* rec = m_pmq_empty;
  if (rec) m_pmq_empty = rec->next;
  return rec;
}

// A timer request made off the main thread, carried out by the next tick. A request
// already queued for (window, id) is updated in place.
void SASH_pmq_settimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC callback)
{
  KIT_Mutex* m = m_pmq_mutex.load(std::memory_order_acquire);
  if (!hwnd || !m) return;
  KIT_MutexLock lock(m);
  for (PmqRecord* rec = m_pmq; rec; rec = rec->next)
  {
    if (rec->type == kRecTimer && rec->hwnd == hwnd && rec->wParam == id)
    {
      rec->msg = ms;
      rec->lParam = (LPARAM)callback;
      return;
    }
  }
  PmqRecord* rec = TakeFree();
  if (!rec) rec = new (std::nothrow) PmqRecord;
  if (!rec) return;
  rec->hwnd = hwnd;
  rec->msg = ms;
  rec->wParam = id;
  rec->lParam = (LPARAM)callback;
  rec->type = kRecTimer;
  Append(rec);
}

void WindowTimerTick(HWND hwnd, UINT_PTR id)
{
  if (g_sash_only_timerhwnd && g_sash_only_timerhwnd != hwnd) return;
  if (g_hooks.timerTick) g_hooks.timerTick(hwnd, id);
}

void CallbackTimerTick(HWND hwnd, UINT_PTR id, TIMERPROC callback)
{
  if (g_sash_only_timerhwnd && g_sash_only_timerhwnd != hwnd) return;
  callback(hwnd, WM_TIMER, id, GetTickCount());
}

void RemoveNodesLocked(HWND hwnd, HWND alt, UINT_PTR id, bool all, int* removed)
{
  TimerNode** link = &m_timer_list;
  while (*link)
  {
    TimerNode* n = *link;
    const bool sameWindow = n->hwnd == hwnd || (alt && n->hwnd == alt);
    if (sameWindow && (all || n->id == id))
    {
      *link = n->next;
      platform::RunLoop::RemoveTimer(n->timer);
      delete n;
      ++*removed;
      if (!all) return;
    }
    else
    {
      link = &n->next;
    }
  }
}

}  // namespace

void SASH_Internal_SetWindowHooks(const SASH_WindowHooks* hooks)
{
  if (hooks)
    g_hooks = *hooks;
  else
    g_hooks = SASH_WindowHooks{};
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC callback)
{
  if (!hwnd && !callback) return 0;
  if (hwnd && !id) return 0;

  // A window timer asked for off the main thread is queued for the main thread. (A
  // window-less one has no window to queue it for; the run loop takes timers from any
  // thread, so it is made at once rather than dropped.)
  if (hwnd && id != (UINT_PTR)-1 && OffMainThread())
  {
    SASH_pmq_settimer(hwnd, id, ms > 0xFFFFFFFEu ? 0xFFFFFFFEu : ms, callback);
    return id;
  }

  if (hwnd)
  {
    HWND target = g_hooks.timerTarget ? g_hooks.timerTarget(hwnd) : nullptr;
    if (!target) return 0;
    hwnd = target;
  }

  KIT_MutexLock lock(&TimerMutex());
  TimerNode* node = nullptr;
  if (hwnd || id)
  {
    for (TimerNode* n = m_timer_list; n; n = n->next)
    {
      if (n->hwnd == hwnd && n->id == id)
      {
        node = n;
        break;
      }
    }
  }
  const bool isNew = node == nullptr;
  if (node)
  {
    platform::RunLoop::RemoveTimer(node->timer);
    node->timer = 0;
  }
  else
  {
    node = new (std::nothrow) TimerNode;
    if (!node) return 0;
    node->next = nullptr;
  }
  if (!hwnd) id = (UINT_PTR)node;
  node->hwnd = hwnd;
  node->id = id;

  const unsigned interval = ms ? ms : 1;
  platform::RunLoop::Callback tick;
  if (callback)
    tick = [hwnd, id, callback] { CallbackTimerTick(hwnd, id, callback); };
  else
    tick = [hwnd, id] { WindowTimerTick(hwnd, id); };
  node->timer = platform::RunLoop::AddTimer(interval, std::move(tick));

  if (isNew)
  {
    node->next = m_timer_list;
    m_timer_list = node;
  }
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
  if (!hwnd && !id) return FALSE;
  const bool all = id == (UINT_PTR)-1;
  const bool offMain = OffMainThread();
  if (hwnd && !all && offMain)
  {
    SASH_pmq_settimer(hwnd, id, kKillTimerRequest, nullptr);
    return TRUE;
  }
  if (all && !hwnd) return FALSE;

  // A timer set on a top-level window lives on the window that takes its ticks; the
  // window code is only asked about that on the main thread.
  HWND alt = nullptr;
  if (hwnd && !offMain && g_hooks.timerTarget)
  {
    alt = g_hooks.timerTarget(hwnd);
    if (alt == hwnd) alt = nullptr;
  }
  KIT_MutexLock lock(&TimerMutex());
  int removed = 0;
  RemoveNodesLocked(hwnd, alt, id, all, &removed);
  return removed > 0 ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------
// Posted messages

void SASH_Internal_PostMessage_Init()
{
  if (m_pmq_mutex.load(std::memory_order_acquire)) return;
  m_pmq_mainthread = pthread_self();
  KIT_Mutex* m = new KIT_Mutex;
  m_pmq_mutex.store(m, std::memory_order_release);
  // The application's 50 ms tick: delivers what was posted, on the main loop. Delivery
  // runs as a call of its own, so that the tick keeps firing inside a modal loop that a
  // delivered message opens (a timer never fires while its own callback runs).
  m_pmq_timer = platform::RunLoop::AddTimer(50, [] {
    static bool pending = false;
    if (pending) return;
    pending = true;
    platform::RunLoop::Post([] {
      pending = false;
      SASH_MessageQueue_Flush();
    });
  });
}

BOOL SASH_Internal_PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  KIT_Mutex* m = m_pmq_mutex.load(std::memory_order_acquire);
  if (!hwnd || !m) return FALSE;
  KIT_MutexLock lock(m);
  PmqRecord* rec = TakeFree();
  if (!rec)
  {
    if (m_pmq_size >= kMaxQueuedMessages) return FALSE;
    rec = new (std::nothrow) PmqRecord;
    if (!rec) return FALSE;
  }
  rec->hwnd = hwnd;
  rec->msg = msg;
  rec->wParam = wParam;
  rec->lParam = lParam;
  rec->type = kRecMessage;
  Append(rec);
  return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (!m_pmq_mutex.load(std::memory_order_acquire)) return FALSE;
  if (!hwnd) return FALSE;
  return SASH_Internal_PostMessage(hwnd, msg, wParam, lParam);
}

void SASH_MessageQueue_Flush()
{
  KIT_Mutex* m = m_pmq_mutex.load(std::memory_order_acquire);
  if (!m) return;
  m->Enter();
  if (!m_pmq)
  {
    m->Leave();
    return;
  }
  // Only what is queued now; what is posted meanwhile waits for the next tick.
  int n = m_pmq_size;
  PmqRecord* rec = PopHead();
  m->Leave();
  while (rec)
  {
    const PmqRecord r = *rec;
    if (r.type == kRecTimer)
    {
      if (r.msg == kKillTimerRequest)
        KillTimer(r.hwnd, r.wParam);
      else
        SetTimer(r.hwnd, r.wParam, r.msg, (TIMERPROC)r.lParam);
    }
    else if (g_hooks.canPostMessage && g_hooks.sendMessage && g_hooks.canPostMessage(r.hwnd))
    {
      g_hooks.sendMessage(r.hwnd, r.msg, r.wParam, r.lParam);
    }
    m->Enter();
    Recycle(rec);
    rec = nullptr;
    if (--n > 0 && m_pmq) rec = PopHead();
    m->Leave();
  }
}

void SASH_Internal_PMQ_ClearAllMessages(HWND hwnd)
{
  KIT_Mutex* m = m_pmq_mutex.load(std::memory_order_acquire);
  if (!m) return;
  KIT_MutexLock lock(m);
  PmqRecord** link = &m_pmq;
  PmqRecord* last = nullptr;
  while (*link)
  {
    PmqRecord* rec = *link;
    if (!hwnd || rec->hwnd == hwnd)
    {
      *link = rec->next;
      m_pmq_size--;
      Recycle(rec);
    }
    else
    {
      last = rec;
      link = &rec->next;
    }
  }
  m_pmq_tail = last;
}

void SASH_MessageQueue_Clear(HWND hwnd) { SASH_Internal_PMQ_ClearAllMessages(hwnd); }

// ---------------------------------------------------------------------------------------
// Run loop

void SASH_RunEvents() { platform::RunLoop::RunPending(100); }

void SASH_RunRunLoop(int ms) { platform::RunLoop::RunFor(ms > 0 ? (unsigned)ms : 0u); }

void SASH_RunRunLoopEx(int ms, HWND hwnd)
{
  HWND old = g_sash_only_timerhwnd;
  g_sash_only_timerhwnd = hwnd;
  SASH_RunRunLoop(ms);
  if (g_sash_only_timerhwnd == hwnd) g_sash_only_timerhwnd = old;
}

// ---------------------------------------------------------------------------------------
// System queries

bool g_sash_terminating = false;

namespace {

bool s_rightclickemulate = true;
void (*s_terminateHandler)(void*) = nullptr;
int s_appNapCount = 0;
bool s_appNapHeld = false;
SASH_ScreenListProc s_screenSource = nullptr;

constexpr int kMaxScreens = 32;

int ListScreens(SASH_ScreenDesc* out)
{
  if (!s_screenSource) return 0;
  int n = s_screenSource(out, kMaxScreens);
  if (n < 0) n = 0;
  return n > kMaxScreens ? kMaxScreens : n;
}

int RoundCoord(double v) { return (int)floor(v + 0.5); }

RECT ScreenRect(double x, double y, double w, double h)
{
  RECT r;
  r.left = RoundCoord(x);
  r.top = RoundCoord(y);
  r.right = RoundCoord(x + w);
  r.bottom = RoundCoord(y + h);
  return r;
}

// Length of the valid UTF-8 sequence starting at s, or 0 when it is not valid.
int Utf8SequenceLength(const unsigned char* s)
{
  const unsigned char c = s[0];
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return (s[1] & 0xC0) == 0x80 ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF)
  {
    if ((s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && s[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && s[1] >= 0xA0) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4)
  {
    if ((s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80) return 0;
    if (c == 0xF0 && s[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && s[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

bool IsValidUtf8(const char* text)
{
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  while (*s)
  {
    const int n = Utf8SequenceLength(s);
    if (!n) return false;
    s += n;
  }
  return true;
}

}  // namespace

unsigned int SASH_GetOSXVersion()
{
  // There is no framework version to map on this system; the newest code is reported so
  // that every current code path is taken.
  static const unsigned int code = 0x1400;
  return code;
}

void SASH_CFStringToCString(const void* string, char* buffer, int size)
{
  if (!buffer || size < 1) return;
  buffer[0] = 0;
  if (size < 2 || !string) return;
  const char* s = static_cast<const char*>(string);
  size_t n = strlen(s);
  if (n > (size_t)size - 1)
  {
    n = (size_t)size - 1;
    // Never split a character: back up to the start of the one that does not fit.
    while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) --n;
  }
  memcpy(buffer, s, n);
  buffer[n] = 0;
}

char* SASH_CStringToCFString(const char* text)
{
  if (!text) text = "";
  if (IsValidUtf8(text)) return strdup(text);
  char* out = strdup(text);
  if (!out) return nullptr;
  for (char* p = out; *p; ++p)
  {
    if ((unsigned char)*p >= 0x80) *p = '?';
  }
  return out;
}

bool IsRightClickEmulateEnabled() { return s_rightclickemulate; }

void SASH_EnableRightClickEmulate(bool on) { s_rightclickemulate = on; }

void SASH_Internal_SetTerminateHandler(void (*handler)(void* sender)) { s_terminateHandler = handler; }

void SASH_PostQuitMessage(void* sender)
{
  g_sash_terminating = true;
  if (s_terminateHandler)
  {
    s_terminateHandler(sender);
    return;
  }
  // The main loop ends once the loops above it have returned; when it does not run yet,
  // it ends as soon as it starts.
  if (platform::RunLoop::IsRunning())
    platform::RunLoop::Quit();
  else
    platform::RunLoop::Post([] { platform::RunLoop::Quit(); });
}

void SASH_DisableAppNap(int delta)
{
  if (g_sash_terminating) return;
  s_appNapCount += delta;
  // No throttling to switch off on this system; the activity is only accounted for.
  if (s_appNapCount <= 0)
    s_appNapHeld = false;
  else if (!s_appNapHeld)
    s_appNapHeld = true;
}

bool SASH_Internal_AppNapActivityHeld() { return s_appNapHeld; }

void SASH_Internal_SetScreenSource(SASH_ScreenListProc source) { s_screenSource = source; }

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC callback, LPARAM data)
{
  SASH_ScreenDesc screens[kMaxScreens];
  const int n = ListScreens(screens);
  for (int i = 0; i < n && callback; ++i)
  {
    RECT r = ScreenRect(screens[i].x, screens[i].y, screens[i].w, screens[i].h);
    if (clip)
    {
      RECT cut;
      if (!WinIntersectRect(&cut, &r, clip)) continue;
      r = cut;
    }
    if (!callback((HMONITOR)(intptr_t)(i + 1), dc, &r, data)) break;
  }
  return TRUE;
}

BOOL GetMonitorInfo(HMONITOR monitor, void* info)
{
  if (!monitor || !info) return FALSE;
  DWORD cbSize;
  memcpy(&cbSize, info, sizeof cbSize);
  if (cbSize < sizeof(MONITORINFO)) return FALSE;
  SASH_ScreenDesc screens[kMaxScreens];
  const int n = ListScreens(screens);
  const intptr_t idx = (intptr_t)monitor - 1;
  if (idx < 0 || idx >= n) return FALSE;
  const SASH_ScreenDesc& s = screens[idx];

  MONITORINFO mi;
  mi.cbSize = cbSize;
  mi.rcMonitor = ScreenRect(s.x, s.y, s.w, s.h);
  mi.rcWork = ScreenRect(s.vx, s.vy, s.vw, s.vh);
  mi.dwFlags = 0;
  memcpy(info, &mi, sizeof mi);
  if (cbSize == sizeof(MONITORINFO)) return TRUE;

  char* name = static_cast<char*>(info) + sizeof(MONITORINFO);
  const int nameSize = (int)(cbSize - sizeof(MONITORINFO));
  snprintf(name, (size_t)nameSize, "DisplayID %d", s.displayId);
  char product[sizeof s.productName];
  memcpy(product, s.productName, sizeof product);
  product[sizeof product - 1] = 0;
  if (product[0]) SASH_CFStringToCString(product, name, nameSize);
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// Exported function table

int compfunc(const void* a, const void* b)
{
  return strcmp(static_cast<const SASH_ApiEntry*>(a)->name, static_cast<const SASH_ApiEntry*>(b)->name);
}

namespace {

#define SASH_API_ENTRY(fn)                                                                                             \
  {                                                                                                                    \
#fn, reinterpret_cast < void*>(&fn)                                                                                \
  }
// A name of the table whose function this build does not have yet: looked up as NULL.
#define SASH_API_MISSING(fn)                                                                                           \
  {                                                                                                                    \
#fn, nullptr                                                                                                       \
  }

SASH_ApiEntry api_table[] = {
  SASH_API_ENTRY(AddFontResourceEx),
  SASH_API_ENTRY(AddMenuItem),
  SASH_API_ENTRY(BeginPaint),
  SASH_API_ENTRY(BitBlt),
  SASH_API_ENTRY(BrowseFile_SetTemplate),
  SASH_API_ENTRY(BrowseForDirectory),
  SASH_API_ENTRY(BrowseForFiles),
  SASH_API_ENTRY(BrowseForSaveFile),
  SASH_API_ENTRY(CheckDlgButton),
  SASH_API_ENTRY(CheckMenuItem),
  SASH_API_ENTRY(ClientToScreen),
  SASH_API_ENTRY(CloseClipboard),
  SASH_API_ENTRY(CloseHandle),
  SASH_API_ENTRY(CreateBitmap),
  SASH_API_ENTRY(CreateEvent),
  SASH_API_ENTRY(CreateEventAsSocket),
  SASH_API_ENTRY(CreateFont),
  SASH_API_ENTRY(CreateFontIndirect),
  SASH_API_ENTRY(CreateIconIndirect),
  SASH_API_ENTRY(CreatePen),
  SASH_API_ENTRY(CreatePenAlpha),
  SASH_API_ENTRY(CreatePopupMenu),
  SASH_API_ENTRY(CreatePopupMenuEx),
  SASH_API_ENTRY(CreateSolidBrush),
  SASH_API_ENTRY(CreateSolidBrushAlpha),
  SASH_API_ENTRY(CreateThread),
  SASH_API_ENTRY(DefWindowProc),
  SASH_API_ENTRY(DeleteMenu),
  SASH_API_ENTRY(DeleteObject),
  SASH_API_ENTRY(DestroyMenu),
  SASH_API_ENTRY(DestroyWindow),
  SASH_API_ENTRY(DragFinish),
  SASH_API_ENTRY(DragQueryFile),
  SASH_API_ENTRY(DragQueryPoint),
  SASH_API_ENTRY(DrawImageInRect),
  SASH_API_ENTRY(DrawMenuBar),
  SASH_API_ENTRY(Ellipse),
  SASH_API_ENTRY(EmptyClipboard),
  SASH_API_ENTRY(EnableMenuItem),
  SASH_API_ENTRY(EnableWindow),
  SASH_API_ENTRY(EndDialog),
  SASH_API_ENTRY(EndPaint),
  SASH_API_ENTRY(EnumChildWindows),
  SASH_API_ENTRY(EnumClipboardFormats),
  SASH_API_ENTRY(EnumDisplayMonitors),
  SASH_API_ENTRY(EnumPropsEx),
  SASH_API_ENTRY(EnumWindows),
  SASH_API_ENTRY(FindWindowEx),
  SASH_API_ENTRY(FreeLibrary),
  SASH_API_ENTRY(GetAsyncKeyState),
  SASH_API_ENTRY(GetCapture),
  SASH_API_ENTRY(GetClassName),
  SASH_API_ENTRY(GetClientRect),
  SASH_API_ENTRY(GetClipboardData),
  SASH_API_ENTRY(GetCurrentThreadId),
  SASH_API_ENTRY(GetCursorPos),
  SASH_API_ENTRY(GetDC),
  SASH_API_ENTRY(GetDlgItem),
  SASH_API_ENTRY(GetDlgItemInt),
  SASH_API_ENTRY(GetDlgItemText),
  SASH_API_ENTRY(GetFileTime),
  SASH_API_ENTRY(GetFocus),
  SASH_API_ENTRY(GetForegroundWindow),
  SASH_API_ENTRY(GetGlyphIndicesW),
  SASH_API_ENTRY(GetMenu),
  SASH_API_ENTRY(GetMenuItemCount),
  SASH_API_ENTRY(GetMenuItemID),
  SASH_API_ENTRY(GetMenuItemInfo),
  SASH_API_ENTRY(GetMessagePos),
  SASH_API_ENTRY(GetModuleFileName),
  SASH_API_ENTRY(GetMonitorInfo),
  SASH_API_ENTRY(GetNSImageFromHICON),
  SASH_API_ENTRY(GetObject),
  SASH_API_ENTRY(GetParent),
  SASH_API_ENTRY(GetPrivateProfileInt),
  SASH_API_ENTRY(GetPrivateProfileSection),
  SASH_API_ENTRY(GetPrivateProfileString),
  SASH_API_ENTRY(GetPrivateProfileStruct),
  SASH_API_ENTRY(GetProcAddress),
  SASH_API_ENTRY(GetProp),
  SASH_API_ENTRY(GetStockObject),
  SASH_API_ENTRY(GetSubMenu),
  SASH_API_ENTRY(GetSysColor),
  SASH_API_ENTRY(GetSystemMetrics),
  SASH_API_ENTRY(GetTempPath),
  SASH_API_ENTRY(GetTextColor),
  SASH_API_ENTRY(GetTextFace),
  SASH_API_ENTRY(GetTextMetrics),
  SASH_API_ENTRY(GetTickCount),
  SASH_API_ENTRY(GetWindow),
  SASH_API_ENTRY(GetWindowContentViewRect),
  SASH_API_ENTRY(GetWindowDC),
  SASH_API_ENTRY(GetWindowLong),
  SASH_API_ENTRY(GetWindowRect),
  SASH_API_ENTRY(GetWindowTextLength),
  SASH_API_ENTRY(GlobalAlloc),
  SASH_API_ENTRY(GlobalFree),
  SASH_API_ENTRY(GlobalLock),
  SASH_API_ENTRY(GlobalSize),
  SASH_API_ENTRY(GlobalUnlock),
  SASH_API_ENTRY(Header_GetItem),
  SASH_API_ENTRY(Header_GetItemCount),
  SASH_API_ENTRY(Header_SetItem),
  SASH_API_ENTRY(ImageList_Add),
  SASH_API_ENTRY(ImageList_CreateEx),
  SASH_API_ENTRY(ImageList_Destroy),
  SASH_API_ENTRY(ImageList_Remove),
  SASH_API_ENTRY(ImageList_ReplaceIcon),
  SASH_API_ENTRY(InsertMenuItem),
  SASH_API_ENTRY(InvalidateRect),
  SASH_API_ENTRY(IsChild),
  SASH_API_ENTRY(IsDlgButtonChecked),
  SASH_API_ENTRY(IsWindow),
  SASH_API_ENTRY(IsWindowEnabled),
  SASH_API_ENTRY(IsWindowVisible),
  SASH_API_ENTRY(KillTimer),
  {"LineTo", reinterpret_cast<void*>(&SASH_LineTo)},
  SASH_API_ENTRY(ListView_DeleteAllItems),
  SASH_API_ENTRY(ListView_DeleteColumn),
  SASH_API_ENTRY(ListView_DeleteItem),
  SASH_API_ENTRY(ListView_EnsureVisible),
  SASH_API_ENTRY(ListView_GetColumn),
  SASH_API_ENTRY(ListView_GetColumnOrderArray),
  SASH_API_ENTRY(ListView_GetColumnWidth),
  SASH_API_ENTRY(ListView_GetCountPerPage),
  SASH_API_ENTRY(ListView_GetHeader),
  SASH_API_ENTRY(ListView_GetItem),
  SASH_API_ENTRY(ListView_GetItemCount),
  SASH_API_ENTRY(ListView_GetItemRect),
  SASH_API_ENTRY(ListView_GetItemState),
  SASH_API_ENTRY(ListView_GetItemText),
  SASH_API_ENTRY(ListView_GetNextItem),
  SASH_API_ENTRY(ListView_GetSelectedCount),
  SASH_API_ENTRY(ListView_GetSelectionMark),
  SASH_API_ENTRY(ListView_GetSubItemRect),
  SASH_API_ENTRY(ListView_GetTopIndex),
  SASH_API_ENTRY(ListView_HitTest),
  SASH_API_ENTRY(ListView_InsertColumn),
  SASH_API_ENTRY(ListView_InsertItem),
  SASH_API_ENTRY(ListView_RedrawItems),
  SASH_API_ENTRY(ListView_Scroll),
  SASH_API_ENTRY(ListView_SetBkColor),
  SASH_API_ENTRY(ListView_SetColumn),
  SASH_API_ENTRY(ListView_SetColumnOrderArray),
  SASH_API_ENTRY(ListView_SetColumnWidth),
  SASH_API_ENTRY(ListView_SetExtendedListViewStyleEx),
  SASH_API_ENTRY(ListView_SetGridColor),
  SASH_API_ENTRY(ListView_SetImageList),
  SASH_API_ENTRY(ListView_SetItem),
  SASH_API_ENTRY(ListView_SetItemCount),
  SASH_API_ENTRY(ListView_SetItemState),
  SASH_API_ENTRY(ListView_SetItemText),
  SASH_API_ENTRY(ListView_SetSelColors),
  SASH_API_ENTRY(ListView_SetTextBkColor),
  SASH_API_ENTRY(ListView_SetTextColor),
  SASH_API_ENTRY(ListView_SortItems),
  SASH_API_ENTRY(ListView_SubItemHitTest),
  SASH_API_ENTRY(LoadLibrary),
  SASH_API_ENTRY(LoadLibraryGlobals),
  SASH_API_ENTRY(LoadNamedImage),
  SASH_API_ENTRY(MessageBox),
  SASH_API_ENTRY(MoveToEx),
  SASH_API_ENTRY(MulDiv),
  SASH_API_ENTRY(OpenClipboard),
  SASH_API_ENTRY(PolyBezierTo),
  SASH_API_ENTRY(PolyPolyline),
  SASH_API_ENTRY(PostMessage),
  SASH_API_ENTRY(Rectangle),
  SASH_API_ENTRY(RegisterClipboardFormat),
  SASH_API_ENTRY(ReleaseCapture),
  SASH_API_ENTRY(ReleaseDC),
  SASH_API_ENTRY(RemoveProp),
  SASH_API_ENTRY(ResetEvent),
  SASH_API_ENTRY(RoundRect),
  SASH_API_ENTRY(SASH_BroadcastMessage),
  SASH_API_ENTRY(SASH_CB_AddString),
  SASH_API_ENTRY(SASH_CB_DeleteString),
  SASH_API_ENTRY(SASH_CB_Empty),
  SASH_API_ENTRY(SASH_CB_FindString),
  SASH_API_ENTRY(SASH_CB_GetCurSel),
  SASH_API_ENTRY(SASH_CB_GetItemData),
  SASH_API_ENTRY(SASH_CB_GetItemText),
  SASH_API_ENTRY(SASH_CB_GetNumItems),
  SASH_API_ENTRY(SASH_CB_InsertString),
  SASH_API_ENTRY(SASH_CB_SetCurSel),
  SASH_API_ENTRY(SASH_CB_SetItemData),
  SASH_API_ENTRY(SASH_CFStringToCString),
  SASH_API_ENTRY(SASH_CStringToCFString),
  SASH_API_ENTRY(SASH_ChooseColor),
  SASH_API_ENTRY(SASH_ChooseFont),
  SASH_API_ENTRY(SASH_CloneGDIObject),
  SASH_API_ENTRY(SASH_CloseWindow),
  SASH_API_ENTRY(SASH_CreateDialog),
  SASH_API_ENTRY(SASH_CreateMemContext),
  SASH_API_ENTRY(SASH_CreateProcess),
  SASH_API_ENTRY(SASH_CreateProcessIO),
  SASH_API_ENTRY(SASH_DeleteGfxContext),
  SASH_API_ENTRY(SASH_DialogBox),
  SASH_API_ENTRY(SASH_DisableAppNap),
  SASH_API_ENTRY(SASH_DisableContextMenu),
  SASH_API_ENTRY(SASH_DrawFocusRect),
  SASH_API_ENTRY(SASH_DrawText),
  SASH_API_ENTRY(SASH_DuplicateMenu),
  SASH_API_ENTRY(SASH_EnableMetal),
  SASH_API_ENTRY(SASH_EnableRightClickEmulate),
  SASH_API_ENTRY(SASH_EnsureMultithreadedCocoa),
  SASH_API_ENTRY(SASH_ExtendedAPI),
  SASH_API_ENTRY(SASH_FillDialogBackground),
  SASH_API_ENTRY(SASH_FillRect),
  SASH_API_ENTRY(SASH_FinishDragDrop),
  SASH_API_ENTRY(SASH_FlushWindow),
  SASH_API_ENTRY(SASH_GenerateDialogFromList),
  SASH_API_ENTRY(SASH_GenerateGUID),
  SASH_API_ENTRY(SASH_GenerateMenuFromList),
  SASH_API_ENTRY(SASH_GetBundle),
  SASH_API_ENTRY(SASH_GetCtxFrameBuffer),
  SASH_API_ENTRY(SASH_GetCtxGC),
  SASH_API_ENTRY(SASH_GetCurrentMenu),
  SASH_API_ENTRY(SASH_GetCursor),
  SASH_API_ENTRY(SASH_GetDefaultButtonID),
  SASH_API_ENTRY(SASH_GetDefaultModalWindowMenu),
  SASH_API_ENTRY(SASH_GetDefaultWindowMenu),
  SASH_API_ENTRY(SASH_GetDesiredControlSize),
  SASH_API_ENTRY(SASH_GetGestureInfo),
  SASH_API_ENTRY(SASH_GetLastSetCursor),
  SASH_API_ENTRY(SASH_GetListViewHeaderHeight),
  SASH_API_ENTRY(SASH_GetOSXVersion),
  SASH_API_ENTRY(SASH_GetProcessExitCode),
  SASH_API_MISSING(SASH_GetViewGL),
  SASH_API_ENTRY(SASH_GetViewPort),
  SASH_API_ENTRY(SASH_GetWindowWantRaiseAmt),
  SASH_API_ENTRY(SASH_HideApp),
  SASH_API_ENTRY(SASH_InitAutoRelease),
  SASH_API_ENTRY(SASH_InitiateDragDrop),
  SASH_API_ENTRY(SASH_InitiateDragDropOfFileList),
  SASH_API_ENTRY(SASH_InsertMenu),
  SASH_API_ENTRY(SASH_Internal_PostMessage_Init),
  SASH_API_ENTRY(SASH_IsButton),
  SASH_API_ENTRY(SASH_IsCursorVisible),
  SASH_API_ENTRY(SASH_IsGroupBox),
  SASH_API_ENTRY(SASH_IsRetinaDC),
  SASH_API_ENTRY(SASH_IsRetinaHWND),
  SASH_API_ENTRY(SASH_IsStaticText),
  SASH_API_ENTRY(SASH_KeyToASCII),
  SASH_API_ENTRY(SASH_LoadCursor),
  SASH_API_ENTRY(SASH_LoadCursorFromFile),
  SASH_API_ENTRY(SASH_LoadMenu),
  SASH_API_ENTRY(SASH_MacKeyToWindowsKey),
  SASH_API_ENTRY(SASH_MacKeyToWindowsKeyEx),
  SASH_API_ENTRY(SASH_MakeButton),
  SASH_API_ENTRY(SASH_MakeCheckBox),
  SASH_API_ENTRY(SASH_MakeCombo),
  SASH_API_ENTRY(SASH_MakeControl),
  SASH_API_ENTRY(SASH_MakeEditField),
  SASH_API_ENTRY(SASH_MakeGroupBox),
  SASH_API_ENTRY(SASH_MakeLabel),
  SASH_API_ENTRY(SASH_MakeListBox),
  SASH_API_ENTRY(SASH_MakeSetCurParms),
  SASH_API_ENTRY(SASH_Menu_AddMenuItem),
  SASH_API_ENTRY(SASH_MessageQueue_Clear),
  SASH_API_ENTRY(SASH_MessageQueue_Flush),
  SASH_API_ENTRY(SASH_ModalWindowEnd),
  SASH_API_ENTRY(SASH_ModalWindowRun),
  SASH_API_ENTRY(SASH_ModalWindowStart),
  SASH_API_ENTRY(SASH_Polygon),
  SASH_API_ENTRY(SASH_PopClipRegion),
  SASH_API_ENTRY(SASH_PostQuitMessage),
  SASH_API_ENTRY(SASH_PtInRect),
  SASH_API_ENTRY(SASH_PushClipRegion),
  SASH_API_ENTRY(SASH_QuitAutoRelease),
  SASH_API_ENTRY(SASH_ReadWriteProcessIO),
  SASH_API_ENTRY(SASH_RegisterCustomControlCreator),
  SASH_API_ENTRY(SASH_Register_Cursor_Resource),
  SASH_API_ENTRY(SASH_SetClassName),
  SASH_API_ENTRY(SASH_SetClipRegion),
  SASH_API_ENTRY(SASH_SetCurrentMenu),
  SASH_API_ENTRY(SASH_SetCursor),
  SASH_API_ENTRY(SASH_SetCursorPos),
  SASH_API_ENTRY(SASH_SetDefaultModalWindowMenu),
  SASH_API_ENTRY(SASH_SetDefaultWindowMenu),
  SASH_API_MISSING(SASH_SetGLContextToView),
  SASH_API_ENTRY(SASH_SetListViewFastClickMask),
  SASH_API_ENTRY(SASH_SetMenuDestination),
  SASH_API_ENTRY(SASH_SetNoMultiMonitorAutoSize),
  SASH_API_MISSING(SASH_SetViewGL),
  SASH_API_ENTRY(SASH_SetWindowLevel),
  SASH_API_ENTRY(SASH_SetWindowRepre),
  SASH_API_ENTRY(SASH_SetWindowWantRaiseAmt),
  SASH_API_ENTRY(SASH_ShowCursor),
  SASH_API_ENTRY(SASH_TB_GetPos),
  SASH_API_ENTRY(SASH_TB_SetPos),
  SASH_API_ENTRY(SASH_TB_SetRange),
  SASH_API_ENTRY(SASH_TB_SetTic),
  SASH_API_ENTRY(SASH_TerminateProcess),
  SASH_API_ENTRY(SASH_UnregisterCustomControlCreator),
  SASH_API_ENTRY(SASH_osx_is_dark_mode),
  SASH_API_ENTRY(ScreenToClient),
  SASH_API_ENTRY(ScrollWindow),
  SASH_API_ENTRY(SelectObject),
  SASH_API_ENTRY(SendMessage),
  SASH_API_ENTRY(SetAllowNoMiddleManRendering),
  SASH_API_ENTRY(SetBkColor),
  SASH_API_ENTRY(SetBkMode),
  SASH_API_ENTRY(SetCapture),
  SASH_API_ENTRY(SetClipboardData),
  SASH_API_ENTRY(SetDlgItemInt),
  SASH_API_ENTRY(SetDlgItemText),
  SASH_API_ENTRY(SetEvent),
  SASH_API_ENTRY(SetFocus),
  SASH_API_ENTRY(SetForegroundWindow),
  SASH_API_ENTRY(SetMenu),
  SASH_API_ENTRY(SetMenuItemInfo),
  SASH_API_ENTRY(SetMenuItemModifier),
  SASH_API_ENTRY(SetMenuItemText),
  SASH_API_ENTRY(SetOpaque),
  SASH_API_ENTRY(SetParent),
  {"SetPixel", reinterpret_cast<void*>(&SASH_SetPixel)},
  SASH_API_ENTRY(SetProp),
  SASH_API_ENTRY(SetTextColor),
  SASH_API_ENTRY(SetThreadPriority),
  SASH_API_ENTRY(SetTimer),
  SASH_API_ENTRY(SetWindowLong),
  SASH_API_ENTRY(SetWindowPos),
  SASH_API_ENTRY(ShellExecute),
  SASH_API_ENTRY(ShowWindow),
  SASH_API_ENTRY(Sleep),
  SASH_API_ENTRY(StretchBlt),
  SASH_API_ENTRY(TabCtrl_AdjustRect),
  SASH_API_ENTRY(TabCtrl_DeleteItem),
  SASH_API_ENTRY(TabCtrl_GetCurSel),
  SASH_API_ENTRY(TabCtrl_GetItemCount),
  SASH_API_ENTRY(TabCtrl_InsertItem),
  SASH_API_ENTRY(TabCtrl_SetCurSel),
  SASH_API_ENTRY(TrackPopupMenu),
  SASH_API_ENTRY(TreeView_DeleteAllItems),
  SASH_API_ENTRY(TreeView_DeleteItem),
  SASH_API_ENTRY(TreeView_EnsureVisible),
  SASH_API_ENTRY(TreeView_Expand),
  SASH_API_ENTRY(TreeView_GetChild),
  SASH_API_ENTRY(TreeView_GetItem),
  SASH_API_ENTRY(TreeView_GetNextSibling),
  SASH_API_ENTRY(TreeView_GetParent),
  SASH_API_ENTRY(TreeView_GetRoot),
  SASH_API_ENTRY(TreeView_GetSelection),
  SASH_API_ENTRY(TreeView_HitTest),
  SASH_API_ENTRY(TreeView_InsertItem),
  SASH_API_ENTRY(TreeView_SelectItem),
  SASH_API_ENTRY(TreeView_SetBkColor),
  SASH_API_ENTRY(TreeView_SetIndent),
  SASH_API_ENTRY(TreeView_SetItem),
  SASH_API_ENTRY(TreeView_SetTextColor),
  SASH_API_ENTRY(UpdateWindow),
  SASH_API_ENTRY(WaitForAnySocketObject),
  SASH_API_ENTRY(WaitForSingleObject),
  SASH_API_ENTRY(WinIntersectRect),
  SASH_API_ENTRY(WinOffsetRect),
  SASH_API_ENTRY(WinSetRect),
  SASH_API_ENTRY(WinUnionRect),
  SASH_API_ENTRY(WindowFromPoint),
  SASH_API_ENTRY(WritePrivateProfileSection),
  SASH_API_ENTRY(WritePrivateProfileString),
  SASH_API_ENTRY(WritePrivateProfileStruct),
  SASH_API_ENTRY(_controlfp),
  SASH_API_ENTRY(lstrcpyn),
};

#undef SASH_API_ENTRY
#undef SASH_API_MISSING

constexpr size_t kApiTableSize = sizeof(api_table) / sizeof(api_table[0]);
static_assert(kApiTableSize == 364, "the exported table has 364 names");

}  // namespace

void* SASHAPI_GetFunc(const char* name)
{
  if (!name) return (void*)(intptr_t)256;
  static std::once_flag sorted;
  std::call_once(sorted, [] { qsort(api_table, kApiTableSize, sizeof(SASH_ApiEntry), compfunc); });
  SASH_ApiEntry key = {name, nullptr};
  const SASH_ApiEntry* hit =
    static_cast<const SASH_ApiEntry*>(bsearch(&key, api_table, kApiTableSize, sizeof(SASH_ApiEntry), compfunc));
  return hit ? hit->func : nullptr;
}
