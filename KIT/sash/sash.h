// Kernel-style services of the window layer: reference-counted handles for threads,
// events and child processes with the wait functions, run-time modules with their entry
// points, and small utilities (sleeping, tick counts, rectangles, movable memory, string
// copies, GUIDs, the temporary folder, file times, the layer's optional globals). Made in
// sash.cpp (threads, events, waits), sash-process.cpp, sash-module.cpp and sash-util.cpp.
#pragma once

#include "KIT/sash/sash-types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <pthread.h>

// ---------------------------------------------------------------------------------------
// Handles

enum : unsigned int
{
  SASH_HANDLE_TYPE_THREAD = 0x1000002,
  SASH_HANDLE_TYPE_EVENT = 0x1000003,
  SASH_HANDLE_TYPE_FILE = 0x1000004,
  SASH_HANDLE_TYPE_FD = 0x1000005,  // a descriptor owned elsewhere
  SASH_HANDLE_TYPE_SOCKETEVENT = 0x1000006,
  SASH_HANDLE_TYPE_PROCESS = 0x1000007,
  SASH_HANDLE_TYPE_LAST = 0x1000008,
};

#define WAIT_OBJECT_0 0
#define WAIT_TIMEOUT 258
#define WAIT_FAILED 0xFFFFFFFFu
#define INFINITE 0xFFFFFFFFu

// The start of every handle record.
struct SASH_HandleHeader
{
  unsigned int type;
  std::atomic<unsigned int> refcnt;
};

struct SASH_ThreadHandle
{
  SASH_HandleHeader hdr;
  unsigned int (*threadProc)(void*);
  void* arg;
  pthread_t pthr;
  std::atomic<unsigned int> retv;
  std::atomic<unsigned int> done;
};

struct SASH_EventHandle
{
  SASH_HandleHeader hdr;
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  unsigned char isSignal;
  unsigned char isManualReset;
};

struct SASH_FileHandle
{
  SASH_HandleHeader hdr;
  FILE* fp;
};

// A descriptor owned elsewhere (type SASH_HANDLE_TYPE_FD), waited on like a socket event.
struct SASH_DescriptorHandle
{
  SASH_HandleHeader hdr;
  int fd;
};

struct SASH_SocketEventHandle
{
  SASH_HandleHeader hdr;
  int socket[2];  // [0] read end (non-blocking), [1] write end; -1 when closed
  unsigned char autoReset;
};

struct SASH_ProcessHandle
{
  SASH_HandleHeader hdr;
  void* task;  // the platform's child-process object
};

// For the files that make and inspect handle records (threads, events, processes): a new
// record's header, and whether a handle is a record of a kind.
inline void SASH_Internal_InitHandleHeader(SASH_HandleHeader& hdr, unsigned int type, unsigned int refs)
{
  hdr.type = type;
  hdr.refcnt.store(refs);
}
inline bool SASH_Internal_IsHandleType(HANDLE h, unsigned int type)
{
  return h && static_cast<SASH_HandleHeader*>(h)->type == type;
}
// Milliseconds on a clock that never jumps, for measuring time-outs.
uint64_t SASH_Internal_MonotonicMs();

typedef unsigned int (*SASH_ThreadProc)(void*);

HANDLE CreateThread(void* attributes, size_t stackSize, SASH_ThreadProc threadProc, void* arg, DWORD flags,
                    DWORD* threadId);
// Starts a detached thread; no handle, no id.
void CreateThreadNS(void* attributes, size_t stackSize, SASH_ThreadProc threadProc, void* arg, DWORD flags,
                    DWORD* threadId);
BOOL SetThreadPriority(HANDLE thread, int priority);
DWORD GetCurrentThreadId();

HANDLE CreateEvent(void* attributes, BOOL manualReset, BOOL initiallySignalled, const char* name);
HANDLE CreateEventAsSocket(void* attributes, BOOL manualReset, BOOL initiallySignalled, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED; ms may be INFINITE.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
// The index of the first signalled socket event or descriptor, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForAnySocketObject(int count, HANDLE* handles, DWORD ms);
BOOL CloseHandle(HANDLE handle);

// Child processes. Streams for SASH_ReadWriteProcessIO: 0 stdin, 1 stdout, 2 stderr; add
// SASH_PROCESSIO_NONBLOCK for a read that does not wait.
#define SASH_PROCESSIO_NONBLOCK 0x1000000
HANDLE SASH_CreateProcess(const char* exe, int nparams, const char** params);
HANDLE SASH_CreateProcessIO(const char* exe, int nparams, const char** params, bool redirectIO);
int SASH_ReadWriteProcessIO(HANDLE process, int stream, char* buffer, int size);
// Exit status, -3 while running, -1 for a bad handle.
int SASH_GetProcessExitCode(HANDLE process);
// 0, or -1 for a bad handle.
int SASH_TerminateProcess(HANDLE process);
void SASH_MakeProcessFront(HANDLE process);
// 0 when the task has ended (within ms), WAIT_TIMEOUT while it still runs.
int SASH_WaitForNSTask(void* task, DWORD ms);
void SASH_ReleaseNSTask(void* task);

void SASH_EnsureMultithreadedCocoa();
void* SASH_InitAutoRelease();
void SASH_QuitAutoRelease(void* pool);

// ---------------------------------------------------------------------------------------
// Modules

typedef BOOL (*SASH_DllMainProc)(HINSTANCE module, DWORD reason, LPVOID reserved);

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

struct SASH_HINSTANCE
{
  void* instance;  // the loader's handle (NULL for a bundle)
  void* bundle;  // the platform bundle (NULL for a shared object)
  int refcnt;
  SASH_DllMainProc SASH_dllMain;
  SASH_DllMainProc dllMain;
  void* lastSymbolRequested;
};

HINSTANCE LoadLibrary(const char* path);
HINSTANCE LoadLibraryGlobals(const char* path, bool globalSymbols);
void* GetProcAddress(HINSTANCE module, const char* name);
BOOL FreeLibrary(HINSTANCE module);
void* SASH_GetBundle(HINSTANCE module);
DWORD GetModuleFileName(HINSTANCE module, char* buffer, DWORD size);

// ---------------------------------------------------------------------------------------
// Utilities

void Sleep(int ms);
DWORD GetTickCount();

BOOL SASH_PtInRect(const RECT* r, POINT p);
int WinOffsetRect(RECT* r, int dx, int dy);
int WinSetRect(RECT* r, int left, int top, int right, int bottom);
int WinIntersectRect(RECT* out, const RECT* a, const RECT* b);
void WinUnionRect(RECT* out, const RECT* a, const RECT* b);
int MulDiv(int a, int b, int c);
unsigned int _controlfp(unsigned int flag, unsigned int mask);

// Movable-memory blocks: the handle is the data pointer, with its size and lock count in
// the eight bytes before it.
void* GlobalAlloc(int flags, INT_PTR size);
void* GlobalLock(void* h);
size_t GlobalSize(void* h);
void GlobalUnlock(void* h);
void GlobalFree(void* h);

char* lstrcpyn(char* dst, const char* src, int n);
bool SASH_GenerateGUID(void* out);
void GetTempPath(int size, char* buffer);
BOOL GetFileTime(int fd, FILETIME* creation, FILETIME* access, FILETIME* write);

// The layer's optional globals, set by key ("APPNAME", "INIFILE", "FONTPANGRAM" and the
// four drag-and-drop hooks).
void* SASH_ExtendedAPI(const char* key, void* value);

extern const char* g_sash_appname;
extern char* g_sash_defini;
extern const char* g_sash_fontpangram;
// Drag-and-drop hooks (all NULL until set): a drag with a dropped-file list (a GlobalAlloc
// block) entering at a screen position, moving over, leaving; and the folder into which
// promised files of the given type are to be written.
typedef void (*SASH_DDrop_onDragEnterProc)(void* dropList, POINT screenPos);
typedef void (*SASH_DDrop_onDragOverProc)(POINT screenPos);
typedef void (*SASH_DDrop_onDragLeaveProc)();
typedef const char* (*SASH_DDrop_getDroppedFileTargetPathProc)(const char* fileType);
extern SASH_DDrop_onDragEnterProc SASH_DDrop_onDragEnter;
extern SASH_DDrop_onDragOverProc SASH_DDrop_onDragOver;
extern SASH_DDrop_onDragLeaveProc SASH_DDrop_onDragLeave;
extern SASH_DDrop_getDroppedFileTargetPathProc SASH_DDrop_getDroppedFileTargetPath;
