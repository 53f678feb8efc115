// Self-pipe signal delivery into the GLib main context.
#include "platform/Signals.h"

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Written by the handler: plain ints, set before any handler is installed.
volatile sig_atomic_t g_writeFd = -1;
// Not negative exactly while the pipe is open. Read and changed under the mutex, as is the source
// id.
int g_readFd = -1;
guint g_sourceId = 0;

std::mutex& Mutex()
{
  static std::mutex m;
  return m;
}

SignalWatch::Handler& CurrentHandler()
{
  static SignalWatch::Handler h;
  return h;
}

// Signals we watch, with the disposition found before.
std::map<int, struct sigaction>& Previous()
{
  static std::map<int, struct sigaction> m;
  return m;
}

// Runs in signal context, where locks and allocation are forbidden, so it only writes one byte.
// The interrupted code may be about to read errno, hence the restore.
void OnSignal(int signo)
{
  const int savedErrno = errno;
  const unsigned char b = static_cast<unsigned char>(signo);
  const int fd = g_writeFd;
  if (fd >= 0)
  {
    // Non-blocking: a full pipe already holds enough wake-ups.
    ssize_t r = write(fd, &b, 1);
    (void)r;
  }
  errno = savedErrno;
}

gboolean OnPipeReadable(gint fd, GIOCondition, gpointer)
{
  unsigned char buf[64];
  for (;;)
  {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
    {
      SignalWatch::Handler h;
      {
        std::lock_guard<std::mutex> lock(Mutex());
        // The handler may have stopped the watch (and closed this pipe).
        if (g_readFd != fd) return G_SOURCE_REMOVE;
        // Copied under the lock but called outside it: the handler may itself call Watch or
        // Unwatch, which take this same non-recursive mutex.
        h = CurrentHandler();
      }
      if (h) h(buf[i]);
    }
  }
  return G_SOURCE_CONTINUE;
}

bool OpenPipeLocked()
{
  if (g_readFd >= 0) return true;
  int fds[2];
  // Non-blocking at both ends: OnSignal must not stall on a full pipe, and the read loop must end
  // once the pipe is empty.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_readFd = fds[0];
  g_writeFd = fds[1];
  g_sourceId = g_unix_fd_add_full(G_PRIORITY_DEFAULT, g_readFd, G_IO_IN, OnPipeReadable, nullptr, nullptr);
  return true;
}

void ClosePipeLocked()
{
  if (g_sourceId) g_source_remove(g_sourceId);
  g_sourceId = 0;
  const int w = g_writeFd;
  // Withdrawn before the close, so that a late OnSignal finds -1 and not a closed descriptor.
  g_writeFd = -1;
  if (w >= 0) close(w);
  if (g_readFd >= 0) close(g_readFd);
  g_readFd = -1;
}

}  // namespace

bool SignalWatch::Watch(std::initializer_list<int> signals, Handler handler)
{
  if (!handler) return false;
  std::lock_guard<std::mutex> lock(Mutex());
  const bool hadPipe = g_readFd >= 0;
  if (!OpenPipeLocked()) return false;

  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  std::map<int, struct sigaction> added;
  for (int signo : signals)
  {
    // Installing again would record OnSignal as the earlier disposition, and Unwatch could then
    // never restore the real one.
    if (Previous().count(signo) || added.count(signo)) continue;
    struct sigaction old;
    // The number travels as one byte, hence the limit of 255.
    if (signo <= 0 || signo > 255 || sigaction(signo, &sa, &old) != 0)
    {
      // Undo what this call installed.
      for (auto& [s, prev] : added) sigaction(s, &prev, nullptr);
      if (!hadPipe) ClosePipeLocked();
      return false;
    }
    added.emplace(signo, old);
  }
  Previous().insert(added.begin(), added.end());
  // A signal caught since the installation waits in the pipe: its delivery needs the lock held
  // here, and so finds the new handler.
  CurrentHandler() = std::move(handler);
  return true;
}

void SignalWatch::Unwatch()
{
  // Outlives the lock, so whatever the handler captured is destroyed with the mutex free.
  Handler old;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    for (auto& [signo, prev] : Previous()) sigaction(signo, &prev, nullptr);
    Previous().clear();
    ClosePipeLocked();
    old = std::move(CurrentHandler());
    // A moved-from function has no specified value, so it is emptied explicitly.
    CurrentHandler() = nullptr;
  }
}

bool SignalWatch::IsWatched(int signo)
{
  std::lock_guard<std::mutex> lock(Mutex());
  return Previous().count(signo) != 0;
}

}  // namespace platform
