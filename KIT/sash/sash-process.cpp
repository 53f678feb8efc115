// Child processes of the window layer: starting one with or without pipes, reading and
// writing its pipes, its exit code, ending and collecting it. Called by the host's tools
// that run helper programs; the handles close through CloseHandle (sash.cpp).
#include "KIT/sash/sash.h"

#include "platform/Process.h"

#include <new>
#include <string>
#include <vector>

namespace {

platform::Process* TaskOf(HANDLE h)
{
  if (!SASH_Internal_IsHandleType(h, SASH_HANDLE_TYPE_PROCESS)) return nullptr;
  return static_cast<platform::Process*>(static_cast<SASH_ProcessHandle*>(h)->task);
}

}  // namespace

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
  SASH_Internal_InitHandleHeader(p->hdr, SASH_HANDLE_TYPE_PROCESS, 1);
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
    const uint64_t start = SASH_Internal_MonotonicMs();
    while (task->IsRunning())
    {
      if (ms != INFINITE && SASH_Internal_MonotonicMs() - start >= ms) break;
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
