// Child processes on posix_spawn and waitpid.
#include "platform/Process.h"
#include "platform/Display.h"
#include "platform/Files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Launch starts a child and hands back a Process that owns the parent's pipe ends and the duty to
// reap the child. Status calls and the destructor go through CollectLocked, which runs waitpid
// under mMutex and remembers the outcome, so the pid is reaped once and its status stays readable.
// Write, Read and ReadAvailable work on the pipe ends alone and take no lock. Destroying the
// object closes the pipes and leaves a child that still runs to a detached thread.
extern char** environ;

namespace platform {
namespace {

void ClosePair(int fds[2])
{
  for (int i = 0; i < 2; ++i)
  {
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
}

// Exit codes and signal numbers share one range: exit(15) and death by SIGTERM both give 15.
int DecodeStatus(int raw)
{
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return WTERMSIG(raw);
  return -1;
}

// write() with SIGPIPE held back for this thread: a closed reader then gives EPIPE, and a
// SIGPIPE raised by our write is taken off the thread's pending set before unblocking.
ssize_t WriteNoSigpipe(int fd, const void* data, size_t size)
{
  sigset_t pipeSet, oldSet;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // A SIGPIPE that was already pending belongs to someone else, so it must not be consumed below.
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  ssize_t n;
  do {
    n = write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  const int savedErrno = errno;
  if (n < 0 && savedErrno == EPIPE && !wasPending)
  {
    // A zero timeout makes sigtimedwait poll, so it cannot hang if no signal is there.
    const timespec zero = {0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR)
    {}
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  errno = savedErrno;
  return n;
}

// The environment a child starts with: ours, without what the display's start added.
std::vector<char*> ChildEnvironment()
{
  // The entries point into environ's own strings, so the array is only good while the environment
  // stays unchanged.
  std::vector<char*> env;
  for (char** e = environ; *e; e++)
  {
    const char* eq = strchr(*e, '=');
    if (!eq || !DisplayEnvironmentAdded(std::string(*e, (size_t)(eq - *e)).c_str())) env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

}  // namespace

Process* Process::Launch(const std::string& path, const std::vector<std::string>& args, bool redirect)
{
  if (!ExecutableFileExists(path)) return nullptr;

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (redirect)
  {
    // Close-on-exec, so that no other child inherits our ends and keeps a stream open.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    {
      // Ends that were never opened are still -1, which ClosePair skips.
      ClosePair(in);
      ClosePair(out);
      ClosePair(err);
      return nullptr;
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (redirect)
  {
    // The copies made by dup2 lack close-on-exec, so they survive the exec while the original pipe
    // ends close.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  }

  std::vector<char*> argv;
  // Two extra slots hold the path and the closing null: two arguments make four entries.
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  std::vector<char*> env = ChildEnvironment();
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);

  // Done whether or not the spawn worked; an output end left open here would keep Read from ever
  // seeing end of stream.
  if (redirect)
  {
    // The child's ends.
    close(in[0]);
    close(out[1]);
    close(err[1]);
  }
  if (rc != 0)
  {
    if (redirect)
    {
      close(in[1]);
      close(out[0]);
      close(err[0]);
    }
    return nullptr;
  }

  Process* p = new Process();
  p->mPid = pid;
  if (redirect)
  {
    p->mFds[0] = in[1];
    p->mFds[1] = out[0];
    p->mFds[2] = err[0];
  }
  return p;
}

Process::~Process()
{
  for (int& fd : mFds)
  {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  std::lock_guard<std::mutex> lock(mMutex);
  if (!CollectLocked(false) && mPid > 0)
  {
    // Still running: collect it in the background once it ends.
    const pid_t pid = mPid;
    // The pid is captured by value because this object is gone before the wait ends.
    std::thread([pid] {
      int raw;
      while (waitpid(pid, &raw, 0) < 0 && errno == EINTR)
      {}
    }).detach();
  }
}

bool Process::CollectLocked(bool block)
{
  // Once reaped, the pid may be reused by the system, so it must not be waited for again.
  if (mCollected) return true;
  if (mPid <= 0) return false;
  int raw = 0;
  for (;;)
  {
    const pid_t r = waitpid(mPid, &raw, block ? 0 : WNOHANG);
    if (r == mPid)
    {
      mCollected = true;
      mStatus = DecodeStatus(raw);
      return true;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0)
    {
      // Collected elsewhere (or never ours): it no longer runs; its status is unknown.
      mCollected = true;
      mStatus = -1;
      return true;
    }
    // With WNOHANG, waitpid gives 0 while the child still runs.
    return false;
  }
}

bool Process::IsRunning()
{
  std::lock_guard<std::mutex> lock(mMutex);
  return !CollectLocked(false);
}

int Process::TerminationStatus()
{
  std::lock_guard<std::mutex> lock(mMutex);
  return CollectLocked(false) ? mStatus : -1;
}

bool Process::Terminate()
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (CollectLocked(false)) return false;
  // The lock keeps other callers from reaping the child between the check and the kill, so mPid
  // still names it.
  return kill(mPid, SIGTERM) == 0;
}

int Process::WaitUntilExit()
{
  std::lock_guard<std::mutex> lock(mMutex);
  CollectLocked(true);
  return mStatus;
}

bool Process::HasPipe(int stream) const { return stream >= 0 && stream <= 2 && mFds[stream] >= 0; }

long Process::Write(const void* data, size_t size)
{
  if (!HasPipe(0)) return -1;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size)
  {
    const ssize_t n = WriteNoSigpipe(mFds[0], p + done, size - done);
    // An error after partial progress reports the progress: 60 of 100 bytes written gives 60,
    // while failing on the first write gives -1.
    if (n <= 0) return done ? static_cast<long>(done) : -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long Process::Read(int stream, void* buffer, size_t size)
{
  if ((stream != 1 && stream != 2) || !HasPipe(stream)) return -1;
  ssize_t n;
  do {
    n = read(mFds[stream], buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long Process::ReadAvailable(int stream, void* buffer, size_t size)
{
  if ((stream != 1 && stream != 2) || !HasPipe(stream)) return -1;
  pollfd pfd = {mFds[stream], POLLIN, 0};
  int r;
  do {
    r = poll(&pfd, 1, 0);
  } while (r < 0 && errno == EINTR);
  // poll also reports a closed stream as ready, so Read then returns 0, the same value as nothing
  // pending.
  if (r <= 0) return 0;
  return Read(stream, buffer, size);
}

}  // namespace platform
