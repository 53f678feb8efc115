// Threads, events and the wait functions of the window layer, and the closing of every
// kind of handle. Child processes are in sash-process.cpp, modules in sash-module.cpp,
// small utilities and the optional globals in sash-util.cpp.
//
// Sections: threads · events · waits.
#include "KIT/sash/sash.h"

#include "KIT/KIT_Clock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

// Implements threads, events and waits on pthreads, sockets and poll. A handle points to a record
// that starts with its type and reference count; each function picks its path by the type, and
// CloseHandle frees most kinds with their last reference. Threads and plain events are waited on
// through flags in their records, while socket events and descriptors go through poll, which lets
// WaitForAnySocketObject watch many at once. Time-outs are measured on the monotonic clock, so
// setting the wall clock does not stretch or cut a wait.
uint64_t SASH_Internal_MonotonicMs() { return (uint64_t)(kit::MonotonicNs() / 1000000); }

namespace {

// What is left of a time-out of ms that started at startMs (INFINITE stays infinite).
DWORD RemainingMs(DWORD ms, uint64_t startMs)
{
  // Compares before subtracting, so the unsigned result cannot wrap: 500 ms with 200 elapsed
  // leaves 300, with 650 elapsed it leaves 0.
  if (ms == INFINITE) return INFINITE;
  const uint64_t elapsed = SASH_Internal_MonotonicMs() - startMs;
  return elapsed >= ms ? 0 : (DWORD)(ms - elapsed);
}

// poll takes an int and waits forever on a negative one, so large time-outs are capped at INT_MAX
// instead of turning negative.
int PollTimeout(DWORD ms) { return ms == INFINITE ? -1 : (ms > (DWORD)INT_MAX ? INT_MAX : (int)ms); }

// The cast relies on the header being the first member of each handle record.
SASH_HandleHeader* Header(HANDLE h) { return static_cast<SASH_HandleHeader*>(h); }

// --- threads --------------------------------------------------------------------------

void* ThreadStart(void* p)
{
  SASH_ThreadHandle* t = static_cast<SASH_ThreadHandle*>(p);
  void* pool = SASH_InitAutoRelease();
  // The result is stored before the done flag, so whoever sees done set can already read retv.
  t->retv.store(t->threadProc(t->arg));
  t->done.store(1);
  // Drops the thread's own reference. If the creator has closed its handle by now, this frees the
  // record, so t must not be touched afterwards.
  CloseHandle(t);
  SASH_QuitAutoRelease(pool);
  return nullptr;
}

// Carries the arguments into a detached thread, which owns and frees the record once it has
// started.
struct DetachedStart
{
  SASH_ThreadProc proc;
  void* arg;
};

void* DetachedThreadStart(void* p)
{
  // Copied and freed before the call, so the record is released even if proc ends the thread
  // without returning.
  DetachedStart s = *static_cast<DetachedStart*>(p);
  delete static_cast<DetachedStart*>(p);
  if (s.proc) s.proc(s.arg);
  return nullptr;
}

// --- sockets events and descriptors -----------------------------------------------------

// The descriptor a socket event or descriptor handle is waited on by; -2 for other kinds.
int WaitDescriptor(HANDLE h)
{
  // socket[0] is the end that is read and polled; SetEvent writes to socket[1].
  if (SASH_Internal_IsHandleType(h, SASH_HANDLE_TYPE_SOCKETEVENT))
    return static_cast<SASH_SocketEventHandle*>(h)->socket[0];
  if (SASH_Internal_IsHandleType(h, SASH_HANDLE_TYPE_FD)) return static_cast<SASH_DescriptorHandle*>(h)->fd;
  return -2;
}

// Such an event counts as taken only by the waiter that reads its byte. Manual-reset events and
// plain descriptors are left unread by the waits.
bool IsAutoResetSocketEvent(HANDLE h)
{
  return SASH_Internal_IsHandleType(h, SASH_HANDLE_TYPE_SOCKETEVENT) &&
         static_cast<SASH_SocketEventHandle*>(h)->autoReset;
}

// Takes the pending wake-up bytes; true when at least one was there.
bool ConsumeSocketEvent(int fd)
{
  // One read takes up to 128 bytes, so wake-ups that piled up count once. The socket is
  // non-blocking: with nothing pending, read fails and the answer is false.
  char buf[128];
  ssize_t n;
  do {
    n = read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

// poll reports hang-ups and errors unasked; counting them as readable wakes the waiter, whose own
// read then meets the condition.
constexpr short kReadable = POLLIN | POLLHUP | POLLERR;

// Only its address is used, as a non-null token for the release pool calls.
char s_autoReleaseToken;

}  // namespace

// ---------------------------------------------------------------------------------------
// Threads

HANDLE CreateThread(void*, size_t, SASH_ThreadProc threadProc, void* arg, DWORD, DWORD* threadId)
{
  SASH_EnsureMultithreadedCocoa();
  if (!threadProc) return nullptr;
  SASH_ThreadHandle* t = new (std::nothrow) SASH_ThreadHandle;
  if (!t) return nullptr;
  // One reference for the caller and one for ThreadStart. Both must be counted before
  // pthread_create, as the new thread may finish and drop its own before that call returns.
  SASH_Internal_InitHandleHeader(t->hdr, SASH_HANDLE_TYPE_THREAD, 2);
  t->threadProc = threadProc;
  t->arg = arg;
  t->retv.store(0);
  t->done.store(0);
  if (pthread_create(&t->pthr, nullptr, ThreadStart, t) != 0)
  {
    // Deleted directly, not through CloseHandle, which would detach a thread that was never
    // created.
    delete t;
    return nullptr;
  }
  // The caller's reference keeps the record alive here even if the thread has already ended. The
  // id is cut down the same way as in GetCurrentThreadId.
  if (threadId) *threadId = (DWORD)(uintptr_t)t->pthr;
  return t;
}

void CreateThreadNS(void*, size_t, SASH_ThreadProc threadProc, void* arg, DWORD, DWORD*)
{
  DetachedStart* s = new (std::nothrow) DetachedStart{threadProc, arg};
  if (!s) return;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thr;
  // No thread took over the record, so it is freed here; after a successful start it belongs to
  // DetachedThreadStart.
  if (pthread_create(&thr, &attr, DetachedThreadStart, s) != 0) delete s;
  pthread_attr_destroy(&attr);
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
  if (!SASH_Internal_IsHandleType(thread, SASH_HANDLE_TYPE_THREAD)) return FALSE;
  SASH_ThreadHandle* t = static_cast<SASH_ThreadHandle*>(thread);
  if (t->done.load()) return FALSE;
  int policy = 0;
  sched_param param;
  if (pthread_getschedparam(t->pthr, &policy, &param) != 0) return FALSE;
  // From 15 up the thread moves to real-time scheduling, which the system may refuse for lack of
  // rights; the answer is then FALSE. Lower values keep the current policy.
  if (priority >= 15) policy = SCHED_FIFO;
  // Shifts the priority by 31, then clamps it to the policy's range. With a range of 1 to 99, 15
  // becomes 46; with a range of 0 to 0, any value ends at 0.
  int prio = priority + 31;
  const int lo = sched_get_priority_min(policy), hi = sched_get_priority_max(policy);
  if (prio < lo) prio = lo;
  if (prio > hi) prio = hi;
  param.sched_priority = prio;
  return pthread_setschedparam(t->pthr, policy, &param) == 0 ? TRUE : FALSE;
}

DWORD GetCurrentThreadId() { return (DWORD)(uintptr_t)pthread_self(); }

// Threads and per-thread release pools need no preparation on this system.
void SASH_EnsureMultithreadedCocoa() {}

void* SASH_InitAutoRelease() { return &s_autoReleaseToken; }

void SASH_QuitAutoRelease(void*) {}

// ---------------------------------------------------------------------------------------
// Events

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initiallySignalled, const char*)
{
  SASH_EventHandle* e = new (std::nothrow) SASH_EventHandle;
  if (!e) return nullptr;
  SASH_Internal_InitHandleHeader(e->hdr, SASH_HANDLE_TYPE_EVENT, 1);
  e->isSignal = initiallySignalled ? 1 : 0;
  e->isManualReset = manualReset ? 1 : 0;
  pthread_mutex_init(&e->mutex, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Must match the clock WaitForEvent builds its deadline from; against the default real-time
  // clock that deadline would normally lie long past and time out at once.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&e->cond, &attr);
  pthread_condattr_destroy(&attr);
  return e;
}

HANDLE CreateEventAsSocket(void*, BOOL manualReset, BOOL initiallySignalled, const char*)
{
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
  SASH_SocketEventHandle* e = new (std::nothrow) SASH_SocketEventHandle;
  if (!e)
  {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  SASH_Internal_InitHandleHeader(e->hdr, SASH_HANDLE_TYPE_SOCKETEVENT, 1);
  // Two waiters can see the same byte in poll; the one that loses the race must get an error from
  // read, not block in it.
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  e->socket[0] = fds[0];
  e->socket[1] = fds[1];
  e->autoReset = manualReset ? 0 : 1;
  if (initiallySignalled)
  {
    // The value of the byte means nothing; its presence in the socket is the signalled state.
    const char b = 0;
    ssize_t r = send(fds[1], &b, 1, MSG_NOSIGNAL);
    (void)r;
  }
  return e;
}

BOOL SetEvent(HANDLE event)
{
  if (SASH_Internal_IsHandleType(event, SASH_HANDLE_TYPE_EVENT))
  {
    SASH_EventHandle* e = static_cast<SASH_EventHandle*>(event);
    pthread_mutex_lock(&e->mutex);
    // Sets are not counted: two in a row before any wait release a single waiter of an auto-reset
    // event.
    if (!e->isSignal)
    {
      e->isSignal = 1;
      // A manual-reset event stays set and lets everyone through; an auto-reset one is cleared by
      // the first waiter, so waking more would be wasted.
      if (e->isManualReset)
        pthread_cond_broadcast(&e->cond);
      else
        pthread_cond_signal(&e->cond);
    }
    pthread_mutex_unlock(&e->mutex);
    return TRUE;
  }
  if (SASH_Internal_IsHandleType(event, SASH_HANDLE_TYPE_SOCKETEVENT))
  {
    SASH_SocketEventHandle* e = static_cast<SASH_SocketEventHandle*>(event);
    if (e->socket[0] < 0 || e->socket[1] < 0) return FALSE;
    pollfd pfd = {e->socket[0], POLLIN, 0};
    // Looks without waiting and adds no byte while one is pending, so repeated sets do not fill
    // the socket buffer.
    if (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) return TRUE;  // already set
    const char b = 0;
    ssize_t r;
    do {
      r = send(e->socket[1], &b, 1, MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    return TRUE;
  }
  return FALSE;
}

BOOL ResetEvent(HANDLE event)
{
  if (SASH_Internal_IsHandleType(event, SASH_HANDLE_TYPE_EVENT))
  {
    // Under the mutex: waiters read the flag under it too.
    SASH_EventHandle* e = static_cast<SASH_EventHandle*>(event);
    pthread_mutex_lock(&e->mutex);
    e->isSignal = 0;
    pthread_mutex_unlock(&e->mutex);
    return TRUE;
  }
  if (SASH_Internal_IsHandleType(event, SASH_HANDLE_TYPE_SOCKETEVENT))
  {
    SASH_SocketEventHandle* e = static_cast<SASH_SocketEventHandle*>(event);
    // Taking the bytes makes the next poll find nothing. This is how a manual-reset socket event
    // is cleared, since the waits leave its byte in place.
    if (e->socket[0] >= 0) ConsumeSocketEvent(e->socket[0]);
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------
// Waits

static DWORD WaitForThread(SASH_ThreadHandle* t, DWORD ms)
{
  // Watches the flag instead of joining, so several threads may wait on one handle, and waiting
  // again after the end succeeds at once.
  if (t->done.load()) return WAIT_OBJECT_0;
  if (ms == 0) return WAIT_TIMEOUT;
  const uint64_t start = SASH_Internal_MonotonicMs();
  for (;;)
  {
    Sleep(1);
    // Checked before the time-out, so a thread that ends during the last sleep still counts as
    // finished.
    if (t->done.load()) return WAIT_OBJECT_0;
    if (ms != INFINITE && SASH_Internal_MonotonicMs() - start >= ms) return WAIT_TIMEOUT;
  }
}

static DWORD WaitForEvent(SASH_EventHandle* e, DWORD ms)
{
  pthread_mutex_lock(&e->mutex);
  if (!e->isSignal && ms != 0)
  {
    if (ms == INFINITE)
    {
      while (!e->isSignal) pthread_cond_wait(&e->cond, &e->mutex);
    }
    else
    {
      // An absolute deadline, so waking early does not restart the time-out. With 2500 ms at 10 s
      // 700000000 ns, the sum is 12 s 1200000000 ns, carried to 13 s 200000000 ns. Without the
      // carry pthread_cond_timedwait would reject the time, and the loop below leaves only on
      // ETIMEDOUT or a signal.
      timespec deadline;
      clock_gettime(CLOCK_MONOTONIC, &deadline);
      deadline.tv_sec += ms / 1000;
      deadline.tv_nsec += (long)(ms % 1000) * 1000000L;
      if (deadline.tv_nsec >= 1000000000L)
      {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
      }
      // Spurious wake-ups and wake-ups taken by another waiter wait on until the deadline.
      while (!e->isSignal)
      {
        if (pthread_cond_timedwait(&e->cond, &e->mutex, &deadline) == ETIMEDOUT) break;
      }
    }
  }
  DWORD result = WAIT_TIMEOUT;
  // Tests the flag and not how the wait ended, so an event set right at the deadline still
  // succeeds. Clearing it under the same lock lets just one waiter have an auto-reset event.
  if (e->isSignal)
  {
    if (!e->isManualReset) e->isSignal = 0;
    result = WAIT_OBJECT_0;
  }
  pthread_mutex_unlock(&e->mutex);
  return result;
}

static DWORD WaitForDescriptor(HANDLE h, int fd, DWORD ms)
{
  // A handle with no usable descriptor fails, but only after a pause, so a caller that retries in
  // a loop does not spin. An infinite wait pauses just 1 ms.
  if (fd < 0)
  {
    if (ms == 0)
      usleep(100);
    else if (ms == INFINITE)
      Sleep(1);
    else
      Sleep((int)(ms > (DWORD)INT_MAX ? INT_MAX : ms));
    return WAIT_FAILED;
  }
  const bool autoReset = IsAutoResetSocketEvent(h);
  const uint64_t start = SASH_Internal_MonotonicMs();
  for (;;)
  {
    pollfd pfd = {fd, POLLIN, 0};
    // The remaining time is worked out anew each round, so interruptions and lost wake-ups do not
    // lengthen the wait.
    const int r = poll(&pfd, 1, PollTimeout(RemainingMs(ms, start)));
    if (r < 0)
    {
      if (errno == EINTR) continue;
      return WAIT_FAILED;
    }
    if (r == 0 || !(pfd.revents & kReadable)) return WAIT_TIMEOUT;
    if (!autoReset || ConsumeSocketEvent(fd)) return WAIT_OBJECT_0;
    // Another waiter took the wake-up: wait on.
    if (RemainingMs(ms, start) == 0) return WAIT_TIMEOUT;
  }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
  if (!handle) return WAIT_FAILED;
  // The type is read straight from the record, so the handle must still be open. File handles,
  // among others, cannot be waited on and fail.
  switch (Header(handle)->type)
  {
    case SASH_HANDLE_TYPE_THREAD: return WaitForThread(static_cast<SASH_ThreadHandle*>(handle), ms);
    case SASH_HANDLE_TYPE_EVENT: return WaitForEvent(static_cast<SASH_EventHandle*>(handle), ms);
    case SASH_HANDLE_TYPE_SOCKETEVENT:
    case SASH_HANDLE_TYPE_FD: return WaitForDescriptor(handle, WaitDescriptor(handle), ms);
    case SASH_HANDLE_TYPE_PROCESS: return (DWORD)SASH_WaitForNSTask(static_cast<SASH_ProcessHandle*>(handle)->task, ms);
    default: return WAIT_FAILED;
  }
}

DWORD WaitForAnySocketObject(int count, HANDLE* handles, DWORD ms)
{
  if (count <= 0 || !handles) return WAIT_TIMEOUT;
  // Up to 128 descriptors on the stack; more when a larger array can be had.
  pollfd fixedFds[128];
  int fixedIdx[128];
  pollfd* fds = fixedFds;
  int* idx = fixedIdx;
  int cap = 128;
  if (count > 128)
  {
    pollfd* bigFds = static_cast<pollfd*>(malloc(sizeof(pollfd) * (size_t)count));
    int* bigIdx = static_cast<int*>(malloc(sizeof(int) * (size_t)count));
    // Both arrays are needed; if either is missing, only the first 128 usable handles are watched.
    if (bigFds && bigIdx)
    {
      fds = bigFds;
      idx = bigIdx;
      cap = count;
    }
    else
    {
      free(bigFds);
      free(bigIdx);
    }
  }
  int n = 0;
  for (int i = 0; i < count && n < cap; ++i)
  {
    const int fd = WaitDescriptor(handles[i]);
    // Threads, plain events and other handles without a descriptor are skipped, and idx maps back
    // to the caller's positions. For a thread followed by two descriptors, fds[0] belongs to
    // handle 1 and a hit there returns 1.
    if (fd < 0) continue;
    fds[n].fd = fd;
    fds[n].events = POLLIN;
    fds[n].revents = 0;
    idx[n] = i;
    ++n;
  }
  DWORD result = WAIT_TIMEOUT;
  const uint64_t start = SASH_Internal_MonotonicMs();
  // With nothing to watch, the answer is WAIT_TIMEOUT at once, without waiting ms.
  while (n > 0)
  {
    const int r = poll(fds, (nfds_t)n, PollTimeout(RemainingMs(ms, start)));
    if (r < 0)
    {
      if (errno == EINTR) continue;
      result = WAIT_FAILED;
      break;
    }
    if (r == 0) break;
    int hit = -1;
    // The lowest ready position wins and only its wake-up is consumed; other signalled events keep
    // theirs for the next call.
    for (int k = 0; k < n && hit < 0; ++k)
    {
      if (!(fds[k].revents & kReadable)) continue;
      if (IsAutoResetSocketEvent(handles[idx[k]]) && !ConsumeSocketEvent(fds[k].fd)) continue;
      hit = idx[k];
    }
    if (hit >= 0)
    {
      result = (DWORD)hit;
      break;
    }
    // Reached when other waiters took all the wake-ups poll had reported; polls again while time
    // is left.
    if (RemainingMs(ms, start) == 0) break;
  }
  if (fds != fixedFds)
  {
    free(fds);
    free(idx);
  }
  return result;
}

BOOL CloseHandle(HANDLE handle)
{
  if (!handle) return FALSE;
  // Copied before the count drops: once this reference is gone, another thread may free the
  // record.
  const unsigned int type = Header(handle)->type;
  if (type < SASH_HANDLE_TYPE_THREAD || type > SASH_HANDLE_TYPE_LAST) return FALSE;
  // fetch_sub returns the count before the drop, so above 1 means someone else still holds the
  // handle.
  if (Header(handle)->refcnt.fetch_sub(1) > 1) return TRUE;
  switch (type)
  {
    case SASH_HANDLE_TYPE_THREAD:
    {
      SASH_ThreadHandle* t = static_cast<SASH_ThreadHandle*>(handle);
      // Detached, not joined, because the last reference may be dropped by the thread itself at
      // the end of ThreadStart.
      pthread_detach(t->pthr);
      delete t;
      return TRUE;
    }
    case SASH_HANDLE_TYPE_EVENT:
    {
      SASH_EventHandle* e = static_cast<SASH_EventHandle*>(handle);
      // No thread may still be waiting on the event here; destroying a condition variable or mutex
      // in use is undefined.
      pthread_cond_destroy(&e->cond);
      pthread_mutex_destroy(&e->mutex);
      delete e;
      return TRUE;
    }
    case SASH_HANDLE_TYPE_FILE:
    {
      SASH_FileHandle* f = static_cast<SASH_FileHandle*>(handle);
      if (f->fp) fclose(f->fp);
      delete f;
      return TRUE;
    }
    case SASH_HANDLE_TYPE_SOCKETEVENT:
    {
      SASH_SocketEventHandle* e = static_cast<SASH_SocketEventHandle*>(handle);
      for (int& fd : e->socket)
      {
        if (fd >= 0) close(fd);
        fd = -1;
      }
      delete e;
      return TRUE;
    }
    case SASH_HANDLE_TYPE_PROCESS:
    {
      SASH_ProcessHandle* p = static_cast<SASH_ProcessHandle*>(handle);
      SASH_ReleaseNSTask(p->task);
      delete p;
      return TRUE;
    }
    case SASH_HANDLE_TYPE_FD:
      // Owned elsewhere: never freed here.
      return FALSE;
    default:
      // A kind this file does not make: its record is not ours to free.
      return TRUE;
  }
}
