// Timers and the posted-message queue on the main run loop, and the run-loop helpers of
// the window layer. Called by windows, dialogs and controls (timers, PostMessage) and by
// the host's main loop. System queries are in sash-system.cpp, the exported function
// table in sash-api-table.cpp.
//
// Sections: timers · posted messages · run loop.
#include "KIT/sash/sash-misc.h"

#include "KIT/KIT_Mutex.h"
#include "KIT/sash/sash.h"
#include "platform/RunLoop.h"

#include <atomic>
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

// The 50 ms tick runs only while something is queued: an idle application is not woken
// twenty times a second for an empty queue. Delivery runs as a call of its own, so that the
// tick keeps firing inside a modal loop that a delivered message opens (a timer never fires
// while its own callback runs). Main thread.
bool m_pmq_flush_posted = false;

void PmqTick()
{
  {
    KIT_MutexLock lock(m_pmq_mutex.load(std::memory_order_acquire));
    if (!m_pmq)
    {
      platform::RunLoop::RemoveTimer(m_pmq_timer);
      m_pmq_timer = 0;
      return;
    }
  }
  if (m_pmq_flush_posted) return;
  m_pmq_flush_posted = true;
  platform::RunLoop::Post([] {
    m_pmq_flush_posted = false;
    SASH_MessageQueue_Flush();
  });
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
  if (!m_pmq_timer) m_pmq_timer = platform::RunLoop::AddTimer(50, PmqTick);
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
  // The application's 50 ms tick (PmqTick) starts with the first record queued.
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
