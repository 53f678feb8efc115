// Threads, events, child processes, modules and small utilities of the window layer.
//
// Sections: threads · events · waits · child processes · modules · utilities · optional
// globals.
#include "KIT/sash/sash.h"

#include "KIT/KIT_AssocArray.h"
#include "KIT/KIT_Mutex.h"
#include "platform/Files.h"
#include "platform/Module.h"
#include "platform/Process.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Milliseconds on a clock that never jumps, for measuring time-outs.
uint64_t MonotonicMs()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// What is left of a time-out of ms that started at startMs (INFINITE stays infinite).
DWORD RemainingMs(DWORD ms, uint64_t startMs)
{
  if (ms == INFINITE) return INFINITE;
  const uint64_t elapsed = MonotonicMs() - startMs;
  return elapsed >= ms ? 0 : (DWORD)(ms - elapsed);
}

int PollTimeout(DWORD ms) { return ms == INFINITE ? -1 : (ms > (DWORD)INT_MAX ? INT_MAX : (int)ms); }

SASH_HandleHeader* Header(HANDLE h) { return static_cast<SASH_HandleHeader*>(h); }

bool IsType(HANDLE h, unsigned int type) { return h && Header(h)->type == type; }

void InitHeader(SASH_HandleHeader& hdr, unsigned int type, unsigned int refs)
{
  hdr.type = type;
  hdr.refcnt.store(refs);
}

// --- threads --------------------------------------------------------------------------

void* ThreadStart(void* p)
{
  SASH_ThreadHandle* t = static_cast<SASH_ThreadHandle*>(p);
  void* pool = SASH_InitAutoRelease();
  t->retv.store(t->threadProc(t->arg));
  t->done.store(1);
  CloseHandle(t);
  SASH_QuitAutoRelease(pool);
  return nullptr;
}

struct DetachedStart
{
  SASH_ThreadProc proc;
  void* arg;
};

void* DetachedThreadStart(void* p)
{
  DetachedStart s = *static_cast<DetachedStart*>(p);
  delete static_cast<DetachedStart*>(p);
  if (s.proc) s.proc(s.arg);
  return nullptr;
}

// --- sockets events and descriptors -----------------------------------------------------

// The descriptor a socket event or descriptor handle is waited on by; -2 for other kinds.
int WaitDescriptor(HANDLE h)
{
  if (IsType(h, SASH_HANDLE_TYPE_SOCKETEVENT)) return static_cast<SASH_SocketEventHandle*>(h)->socket[0];
  if (IsType(h, SASH_HANDLE_TYPE_FD)) return static_cast<SASH_DescriptorHandle*>(h)->fd;
  return -2;
}

bool IsAutoResetSocketEvent(HANDLE h)
{
  return IsType(h, SASH_HANDLE_TYPE_SOCKETEVENT) && static_cast<SASH_SocketEventHandle*>(h)->autoReset;
}

// Takes the pending wake-up bytes; true when at least one was there.
bool ConsumeSocketEvent(int fd)
{
  char buf[128];
  ssize_t n;
  do {
    n = read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

constexpr short kReadable = POLLIN | POLLHUP | POLLERR;

// --- processes ------------------------------------------------------------------------------

platform::Process* TaskOf(HANDLE h)
{
  if (!IsType(h, SASH_HANDLE_TYPE_PROCESS)) return nullptr;
  return static_cast<platform::Process*>(static_cast<SASH_ProcessHandle*>(h)->task);
}

// --- modules ------------------------------------------------------------------------------

KIT_Mutex& LibraryMutex()
{
  static KIT_Mutex s_libraryMutex;
  return s_libraryMutex;
}

// Loaded modules by their loader handle.
KIT_PtrKeyedArray<SASH_HINSTANCE*>& LoadedLibs()
{
  static KIT_PtrKeyedArray<SASH_HINSTANCE*> s_loadedLibs;
  return s_loadedLibs;
}

void* ModuleKey(const SASH_HINSTANCE* m) { return m->instance ? m->instance : m->bundle; }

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
  InitHeader(t->hdr, SASH_HANDLE_TYPE_THREAD, 2);
  t->threadProc = threadProc;
  t->arg = arg;
  t->retv.store(0);
  t->done.store(0);
  if (pthread_create(&t->pthr, nullptr, ThreadStart, t) != 0)
  {
    delete t;
    return nullptr;
  }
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
  if (pthread_create(&thr, &attr, DetachedThreadStart, s) != 0) delete s;
  pthread_attr_destroy(&attr);
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
  if (!IsType(thread, SASH_HANDLE_TYPE_THREAD)) return FALSE;
  SASH_ThreadHandle* t = static_cast<SASH_ThreadHandle*>(thread);
  if (t->done.load()) return FALSE;
  int policy = 0;
  sched_param param;
  if (pthread_getschedparam(t->pthr, &policy, &param) != 0) return FALSE;
  if (priority >= 15) policy = SCHED_FIFO;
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
  InitHeader(e->hdr, SASH_HANDLE_TYPE_EVENT, 1);
  e->isSignal = initiallySignalled ? 1 : 0;
  e->isManualReset = manualReset ? 1 : 0;
  pthread_mutex_init(&e->mutex, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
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
  InitHeader(e->hdr, SASH_HANDLE_TYPE_SOCKETEVENT, 1);
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  e->socket[0] = fds[0];
  e->socket[1] = fds[1];
  e->autoReset = manualReset ? 0 : 1;
  if (initiallySignalled)
  {
    const char b = 0;
    ssize_t r = send(fds[1], &b, 1, MSG_NOSIGNAL);
    (void)r;
  }
  return e;
}

BOOL SetEvent(HANDLE event)
{
  if (IsType(event, SASH_HANDLE_TYPE_EVENT))
  {
    SASH_EventHandle* e = static_cast<SASH_EventHandle*>(event);
    pthread_mutex_lock(&e->mutex);
    if (!e->isSignal)
    {
      e->isSignal = 1;
      if (e->isManualReset)
        pthread_cond_broadcast(&e->cond);
      else
        pthread_cond_signal(&e->cond);
    }
    pthread_mutex_unlock(&e->mutex);
    return TRUE;
  }
  if (IsType(event, SASH_HANDLE_TYPE_SOCKETEVENT))
  {
    SASH_SocketEventHandle* e = static_cast<SASH_SocketEventHandle*>(event);
    if (e->socket[0] < 0 || e->socket[1] < 0) return FALSE;
    pollfd pfd = {e->socket[0], POLLIN, 0};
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
  if (IsType(event, SASH_HANDLE_TYPE_EVENT))
  {
    // Under the mutex: waiters read the flag under it too.
    SASH_EventHandle* e = static_cast<SASH_EventHandle*>(event);
    pthread_mutex_lock(&e->mutex);
    e->isSignal = 0;
    pthread_mutex_unlock(&e->mutex);
    return TRUE;
  }
  if (IsType(event, SASH_HANDLE_TYPE_SOCKETEVENT))
  {
    SASH_SocketEventHandle* e = static_cast<SASH_SocketEventHandle*>(event);
    if (e->socket[0] >= 0) ConsumeSocketEvent(e->socket[0]);
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------
// Waits

static DWORD WaitForThread(SASH_ThreadHandle* t, DWORD ms)
{
  if (t->done.load()) return WAIT_OBJECT_0;
  if (ms == 0) return WAIT_TIMEOUT;
  const uint64_t start = MonotonicMs();
  for (;;)
  {
    Sleep(1);
    if (t->done.load()) return WAIT_OBJECT_0;
    if (ms != INFINITE && MonotonicMs() - start >= ms) return WAIT_TIMEOUT;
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
  const uint64_t start = MonotonicMs();
  for (;;)
  {
    pollfd pfd = {fd, POLLIN, 0};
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
    if (fd < 0) continue;
    fds[n].fd = fd;
    fds[n].events = POLLIN;
    fds[n].revents = 0;
    idx[n] = i;
    ++n;
  }
  DWORD result = WAIT_TIMEOUT;
  const uint64_t start = MonotonicMs();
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
  const unsigned int type = Header(handle)->type;
  if (type < SASH_HANDLE_TYPE_THREAD || type > SASH_HANDLE_TYPE_LAST) return FALSE;
  if (Header(handle)->refcnt.fetch_sub(1) > 1) return TRUE;
  switch (type)
  {
    case SASH_HANDLE_TYPE_THREAD:
    {
      SASH_ThreadHandle* t = static_cast<SASH_ThreadHandle*>(handle);
      pthread_detach(t->pthr);
      delete t;
      return TRUE;
    }
    case SASH_HANDLE_TYPE_EVENT:
    {
      SASH_EventHandle* e = static_cast<SASH_EventHandle*>(handle);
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

// ---------------------------------------------------------------------------------------
// Child processes

HANDLE SASH_CreateProcessIO(const char* exe, int nparams, const char** params, bool redirectIO)
{
  std::vector<std::string> args;
  for (int i = 0; params && i < nparams; ++i) args.emplace_back(params[i] ? params[i] : "");
  platform::Process* task = platform::Process::Launch(exe ? exe : "", args, redirectIO);
  if (!task) return nullptr;
  SASH_ProcessHandle* p = new (std::nothrow) SASH_ProcessHandle;
  if (!p)
  {
    delete task;
    return nullptr;
  }
  InitHeader(p->hdr, SASH_HANDLE_TYPE_PROCESS, 1);
  p->task = task;
  return p;
}

HANDLE SASH_CreateProcess(const char* exe, int nparams, const char** params)
{
  return SASH_CreateProcessIO(exe, nparams, params, false);
}

int SASH_ReadWriteProcessIO(HANDLE process, int stream, char* buffer, int size)
{
  platform::Process* task = TaskOf(process);
  if (!task) return 0;
  const bool noWait = (stream & SASH_PROCESSIO_NONBLOCK) != 0;
  stream &= ~SASH_PROCESSIO_NONBLOCK;
  if (!task->HasPipe(stream)) return 0;
  if (stream == 0)
  {
    if (size < 1 || !buffer) return 0;
    const long n = task->Write(buffer, (size_t)size);
    return n > 0 ? (int)n : 0;
  }
  if (stream != 1 && stream != 2) return 0;
  if (noWait)
  {
    if (size < 1 || !buffer) return 0;
    return (int)task->ReadAvailable(stream, buffer, (size_t)size);
  }
  if (size >= 1 && buffer)
  {
    const long n = task->Read(stream, buffer, (size_t)size);
    return n > 0 ? (int)n : 0;
  }
  // No buffer to fill: take what arrives and report only its size.
  std::vector<char> scratch(32768);
  const long n = task->Read(stream, scratch.data(), scratch.size());
  return n > 0 ? (int)n : 0;
}

int SASH_GetProcessExitCode(HANDLE process)
{
  platform::Process* task = TaskOf(process);
  if (!task) return -1;
  if (task->IsRunning()) return -3;
  return task->TerminationStatus();
}

int SASH_TerminateProcess(HANDLE process)
{
  platform::Process* task = TaskOf(process);
  if (!task) return -1;
  task->Terminate();
  return 0;
}

void SASH_MakeProcessFront(HANDLE)
{
  // Raising another process's windows is the window manager's business on this system;
  // there is no call for it, so this does nothing.
}

int SASH_WaitForNSTask(void* taskPtr, DWORD ms)
{
  platform::Process* task = static_cast<platform::Process*>(taskPtr);
  if (!task || !task->IsRunning()) return 0;
  if (ms != 0)
  {
    const uint64_t start = MonotonicMs();
    while (task->IsRunning())
    {
      if (ms != INFINITE && MonotonicMs() - start >= ms) break;
      Sleep(1);
    }
  }
  return task->IsRunning() ? WAIT_TIMEOUT : 0;
}

void SASH_ReleaseNSTask(void* taskPtr)
{
  // A child that has ended is collected now; one that still runs is collected in the
  // background when it ends.
  delete static_cast<platform::Process*>(taskPtr);
}

// ---------------------------------------------------------------------------------------
// Modules

HINSTANCE LoadLibrary(const char* path) { return LoadLibraryGlobals(path, false); }

HINSTANCE LoadLibraryGlobals(const char* path, bool globalSymbols)
{
  if (!path || !*path) return nullptr;

  // Bundles (folders carrying an executable) do not exist on this system: only shared
  // objects load, and a folder fails like a missing file.
  std::string error;
  void* instance = platform::OpenModule(path, globalSymbols, &error);
  if (!instance)
  {
    if (path[0] == '/' && platform::PathExists(path) && !platform::FolderExists(path))
      fprintf(stderr, "sash: dlopen() failed: %s\n", error.empty() ? path : error.c_str());
    return nullptr;
  }

  KIT_MutexLock lock(&LibraryMutex());
  const intptr_t key = (intptr_t)instance;
  if (SASH_HINSTANCE* existing = LoadedLibs().Get(key))
  {
    // The loader's reference taken above stays with this load; FreeLibrary returns it.
    existing->refcnt++;
    return existing;
  }

  SASH_HINSTANCE* rec = new (std::nothrow) SASH_HINSTANCE;
  if (!rec)
  {
    platform::CloseModule(instance);
    return nullptr;
  }
  rec->instance = instance;
  rec->bundle = nullptr;
  rec->refcnt = 1;
  rec->SASH_dllMain = nullptr;
  rec->dllMain = nullptr;
  rec->lastSymbolRequested = nullptr;
  LoadedLibs().Insert(key, rec);

  SASH_DllMainProc sashMain = (SASH_DllMainProc)GetProcAddress(rec, "SASH_dllMain");
  SASH_DllMainProc dllMain = nullptr;
  if (sashMain)
  {
    if (!sashMain(rec, DLL_PROCESS_ATTACH, nullptr))
    {
      FreeLibrary(rec);
      return nullptr;
    }
    dllMain = (SASH_DllMainProc)GetProcAddress(rec, "DllMain");
    if (dllMain && !dllMain(rec, DLL_PROCESS_ATTACH, nullptr))
    {
      sashMain(rec, DLL_PROCESS_DETACH, nullptr);
      FreeLibrary(rec);
      return nullptr;
    }
  }
  // Stored only once attached, so that a failed attach is never detached again.
  rec->SASH_dllMain = sashMain;
  rec->dllMain = dllMain;
  return rec;
}

void* GetProcAddress(HINSTANCE module, const char* name)
{
  if (!module || !name) return nullptr;
  void* p = module->instance ? platform::ModuleSymbol(module->instance, name) : nullptr;
  if (p)
  {
    KIT_MutexLock lock(&LibraryMutex());
    module->lastSymbolRequested = p;
  }
  return p;
}

BOOL FreeLibrary(HINSTANCE module)
{
  if (!module) return FALSE;
  KIT_MutexLock lock(&LibraryMutex());
  const bool last = --module->refcnt <= 0;
  if (last)
  {
    LoadedLibs().Delete((intptr_t)ModuleKey(module));
    if (module->SASH_dllMain)
    {
      module->SASH_dllMain(module, DLL_PROCESS_DETACH, nullptr);
      if (module->dllMain) module->dllMain(module, DLL_PROCESS_DETACH, nullptr);
    }
  }
  if (module->instance) platform::CloseModule(module->instance);
  if (last) delete module;
  return TRUE;
}

void* SASH_GetBundle(HINSTANCE module) { return module ? module->bundle : nullptr; }

DWORD GetModuleFileName(HINSTANCE module, char* buffer, DWORD size)
{
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  std::string path;
  if (module && module->instance && !module->bundle)
  {
    void* sym;
    {
      KIT_MutexLock lock(&LibraryMutex());
      sym = module->lastSymbolRequested;
    }
    if (!sym) return 0;
    path = platform::ModuleFileContaining(sym);
  }
  else
  {
    // No module: the program itself.
    path = platform::ExecutablePath();
  }
  lstrcpyn(buffer, path.c_str(), (int)(size > (DWORD)INT_MAX ? INT_MAX : size));
  return (DWORD)strlen(buffer);
}

// ---------------------------------------------------------------------------------------
// Utilities

void Sleep(int ms)
{
  timespec ts;
  if (ms <= 0)
  {
    ts.tv_sec = 0;
    ts.tv_nsec = 100000;  // 100 microseconds
  }
  else
  {
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
  }
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
  {}
}

DWORD GetTickCount()
{
  timeval tv;
  gettimeofday(&tv, nullptr);
  return (DWORD)((uint64_t)tv.tv_sec * 1000u + (uint64_t)tv.tv_usec / 1000u);
}

BOOL SASH_PtInRect(const RECT* r, POINT p)
{
  if (!r) return FALSE;
  const int top = r->top < r->bottom ? r->top : r->bottom;
  const int bottom = r->top < r->bottom ? r->bottom : r->top;
  return p.x >= r->left && p.x < r->right && p.y >= top && p.y < bottom;
}

int WinOffsetRect(RECT* r, int dx, int dy)
{
  if (!r) return 0;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return 1;
}

int WinSetRect(RECT* r, int left, int top, int right, int bottom)
{
  if (!r) return 0;
  r->left = left;
  r->top = top;
  r->right = right;
  r->bottom = bottom;
  return 1;
}

int WinIntersectRect(RECT* out, const RECT* a, const RECT* b)
{
  if (!out) return 0;
  memset(out, 0, sizeof(*out));
  if (!a || !b) return 0;
  if (a->left >= a->right || a->top >= a->bottom) return 0;
  if (b->left >= b->right || b->top >= b->bottom) return 0;
  RECT r;
  r.left = a->left > b->left ? a->left : b->left;
  r.top = a->top > b->top ? a->top : b->top;
  r.right = a->right < b->right ? a->right : b->right;
  r.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
  // Rectangles that do not overlap leave out empty rather than turned inside out.
  if (r.left >= r.right || r.top >= r.bottom) return 0;
  *out = r;
  return 1;
}

void WinUnionRect(RECT* out, const RECT* a, const RECT* b)
{
  if (!out || !a || !b) return;
  if (a->left == a->right && a->top == a->bottom)
  {
    *out = *b;
    return;
  }
  if (b->left == b->right && b->top == b->bottom)
  {
    *out = *a;
    return;
  }
  RECT r;
  r.left = a->left < b->left ? a->left : b->left;
  r.top = a->top < b->top ? a->top : b->top;
  r.right = a->right > b->right ? a->right : b->right;
  r.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
  *out = r;
}

int MulDiv(int a, int b, int c)
{
  if (c == 0) return 0;
  const double v = (double)b * a / c;
  // Out-of-range results saturate instead of overflowing the conversion.
  if (v >= (double)INT_MAX) return INT_MAX;
  if (v <= (double)INT_MIN) return INT_MIN;
  return (int)v;
}

unsigned int _controlfp(unsigned int, unsigned int) { return 0; }

namespace {

struct GlobalHeader
{
  uint32_t size;
  int32_t lockCount;
};
static_assert(sizeof(GlobalHeader) == 8, "movable-memory header is 8 bytes");

GlobalHeader* GlobalHdr(void* h) { return reinterpret_cast<GlobalHeader*>(static_cast<char*>(h) - 8); }

}  // namespace

void* GlobalAlloc(int, INT_PTR size)
{
  if (size < 0) size = 0;
  if ((uint64_t)size > (uint64_t)UINT32_MAX - 8) return nullptr;
  char* p = static_cast<char*>(malloc((size_t)size + 8));
  if (!p) return nullptr;
  GlobalHeader hdr = {(uint32_t)size, 0};
  memcpy(p, &hdr, sizeof hdr);
  return p + 8;
}

void* GlobalLock(void* h)
{
  if (h) GlobalHdr(h)->lockCount++;
  return h;
}

void GlobalUnlock(void* h)
{
  if (h) GlobalHdr(h)->lockCount--;
}

size_t GlobalSize(void* h) { return h ? GlobalHdr(h)->size : 0; }

void GlobalFree(void* h)
{
  if (h) free(GlobalHdr(h));
}

char* lstrcpyn(char* dst, const char* src, int n)
{
  if (!dst || n <= 0) return dst;
  int i = 0;
  if (src)
  {
    for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
  }
  dst[i] = 0;
  return dst;
}

bool SASH_GenerateGUID(void* out)
{
  unsigned char b[16];
  size_t got = 0;
  while (got < sizeof b)
  {
    const ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n < 0)
    {
      if (errno == EINTR) continue;
      return false;
    }
    got += (size_t)n;
  }
  // A random (version 4, RFC 4122 variant) identifier.
  b[6] = (unsigned char)((b[6] & 0x0F) | 0x40);
  b[8] = (unsigned char)((b[8] & 0x3F) | 0x80);
  if (out) memcpy(out, b, sizeof b);
  return true;
}

void GetTempPath(int size, char* buffer)
{
  if (!buffer || size < 1) return;
  buffer[0] = 0;
  if (size == 1) return;
  const char* tmp = getenv("TMPDIR");
  if (!tmp || !*tmp) tmp = "/tmp/";
  lstrcpyn(buffer, tmp, size);
  const size_t len = strlen(buffer);
  if (len > 0 && buffer[len - 1] != '/' && (int)len < size - 1)
  {
    buffer[len] = '/';
    buffer[len + 1] = 0;
  }
}

static void SetFileTime(FILETIME* ft, time_t seconds)
{
  if (!ft) return;
  const uint64_t v = (uint64_t)((int64_t)seconds * 10000000LL + 116444736000000000LL);
  ft->dwLowDateTime = (DWORD)(v & 0xFFFFFFFFu);
  ft->dwHighDateTime = (DWORD)(v >> 32);
}

BOOL GetFileTime(int fd, FILETIME* creation, FILETIME* access, FILETIME* write)
{
  if (fd < 0) return FALSE;
  struct stat st;
  if (fstat(fd, &st) != 0) return FALSE;
  SetFileTime(creation, st.st_ctime);
  SetFileTime(access, st.st_atime);
  SetFileTime(write, st.st_mtime);
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// Optional globals

const char* g_sash_appname = nullptr;
char* g_sash_defini = nullptr;
const char* g_sash_fontpangram = nullptr;
SASH_DDrop_onDragEnterProc SASH_DDrop_onDragEnter = nullptr;
SASH_DDrop_onDragOverProc SASH_DDrop_onDragOver = nullptr;
SASH_DDrop_onDragLeaveProc SASH_DDrop_onDragLeave = nullptr;
SASH_DDrop_getDroppedFileTargetPathProc SASH_DDrop_getDroppedFileTargetPath = nullptr;

void* SASH_ExtendedAPI(const char* key, void* value)
{
  if (!key) return nullptr;
  if (!strcmp(key, "APPNAME"))
  {
    g_sash_appname = static_cast<const char*>(value);
    return nullptr;
  }
  if (!strcmp(key, "INIFILE"))
  {
    free(g_sash_defini);
    g_sash_defini = value ? strdup(static_cast<const char*>(value)) : nullptr;
    return nullptr;
  }
  if (!strcmp(key, "FONTPANGRAM"))
  {
    g_sash_fontpangram = static_cast<const char*>(value);
    return nullptr;
  }
  if (!strcmp(key, "SASH_DDrop_onDragLeave"))
  {
    SASH_DDrop_onDragLeave = reinterpret_cast<SASH_DDrop_onDragLeaveProc>(value);
    return value;
  }
  if (!strcmp(key, "SASH_DDrop_onDragOver"))
  {
    SASH_DDrop_onDragOver = reinterpret_cast<SASH_DDrop_onDragOverProc>(value);
    return value;
  }
  if (!strcmp(key, "SASH_DDrop_onDragEnter"))
  {
    SASH_DDrop_onDragEnter = reinterpret_cast<SASH_DDrop_onDragEnterProc>(value);
    return value;
  }
  if (!strcmp(key, "SASH_DDrop_getDroppedFileTargetPath"))
  {
    SASH_DDrop_getDroppedFileTargetPath = reinterpret_cast<SASH_DDrop_getDroppedFileTargetPathProc>(value);
    return value;
  }
  return nullptr;
}
