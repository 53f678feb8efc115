// The display probe (DisplayProbe.h): the display name read as the X library reads it, the
// server's socket found where that library looks for it, the connection's opening sent and a
// reply awaited; every wait also watches the probe's end pipe.
//
// Sections: display names; waits and connections; the probe.
#include "platform/DisplayProbe.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

// ---- display names ----

namespace {

struct DisplayAddress
{
  bool valid = false;
  std::string host;  // empty or "unix": the local socket
  int number = 0;
};

// [protocol/][host]:number[.screen]; the protocol is left out (a host means TCP, none the
// local socket), as the X library does.
DisplayAddress ParseDisplayName(const std::string& name)
{
  DisplayAddress a;
  const size_t slash = name.rfind('/');
  const std::string rest = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return a;
  const char* digits = rest.c_str() + colon + 1;
  char* end = nullptr;
  const long number = std::strtol(digits, &end, 10);
  if (end == digits || number < 0 || number > 59535 || (*end != '\0' && *end != '.')) return a;
  a.host = rest.substr(0, colon);
  // An IPv6 address in brackets.
  if (a.host.size() > 2 && a.host.front() == '[' && a.host.back() == ']') a.host = a.host.substr(1, a.host.size() - 2);
  a.number = (int)number;
  a.valid = true;
  return a;
}

// ---- waits and connections ----

// Waits until fd is ready for events (or failed); false once the end pipe is readable.
bool WaitReadyOrEnd(int fd, short events, int endFd)
{
  pollfd p[2] = {{fd, events, 0}, {endFd, POLLIN, 0}};
  for (;;)
  {
    if (poll(p, 2, -1) < 0)
    {
      if (errno == EINTR) continue;
      return false;
    }
    if (p[1].revents) return false;
    if (p[0].revents) return true;
  }
}

enum class Connected
{
  kYes,
  kNo,
  kBusy,  // a local listener whose queue is full: it has not answered yet
  kEnded,
};

// Connects a non-blocking socket to addr, waiting for the connection or the end; error is
// errno's value when it failed.
Connected ConnectOrEnd(int family, const sockaddr* addr, socklen_t length, int endFd, int& out, int& error)
{
  const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
  {
    error = errno;
    return Connected::kNo;
  }
  error = connect(fd, addr, length) == 0 ? 0 : errno;
  if (error == EINPROGRESS)
  {
    if (!WaitReadyOrEnd(fd, POLLOUT, endFd))
    {
      close(fd);
      return Connected::kEnded;
    }
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  }
  if (error != 0)
  {
    close(fd);
    return family == AF_UNIX && error == EAGAIN ? Connected::kBusy : Connected::kNo;
  }
  out = fd;
  return Connected::kYes;
}

// The local socket of display number n: abstract first, then the file, as the X library does.
Connected ConnectLocal(int n, int endFd, int& out)
{
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The abstract name: a NUL, then the path, without a terminator.
  std::memcpy(addr.sun_path + 1, path.data(), path.size());
  const auto abstractLength = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  int error = 0;
  const Connected abstract = ConnectOrEnd(AF_UNIX, (const sockaddr*)&addr, abstractLength, endFd, out, error);
  if (abstract != Connected::kNo || (error != ENOENT && error != ECONNREFUSED)) return abstract;
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return ConnectOrEnd(AF_UNIX, (const sockaddr*)&addr, sizeof addr, endFd, out, error);
}

Connected ConnectTcp(const std::string& host, int n, int endFd, int& out)
{
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.empty() ? "localhost" : host.c_str(), std::to_string(6000 + n).c_str(), &hints, &found) != 0)
    return Connected::kNo;
  Connected c = Connected::kNo;
  int error = 0;
  for (const addrinfo* ai = found; ai && c == Connected::kNo; ai = ai->ai_next)
    c = ConnectOrEnd(ai->ai_family, ai->ai_addr, ai->ai_addrlen, endFd, out, error);
  freeaddrinfo(found);
  return c;
}

// The server's socket as the X library finds it: a host means TCP; without one the local
// socket, and TCP on this machine when there is none.
Connected ConnectToServer(const DisplayAddress& a, int endFd, int& out)
{
  if (!a.host.empty() && a.host != "unix") return ConnectTcp(a.host, a.number, endFd, out);
  const Connected c = ConnectLocal(a.number, endFd, out);
  if (c != Connected::kNo || !a.host.empty()) return c;
  return ConnectTcp("", a.number, endFd, out);
}

// A connection's opening, least significant byte first: protocol 11.0, no credentials.
constexpr unsigned char kOpening[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

// ---- the probe ----

struct DisplayProbe::Shared
{
  std::string name;
  std::function<void()> settled;
  std::atomic<Result> result{Result::kWaiting};
  int endPipe[2] = {-1, -1};  // written once by the destructor
  std::mutex mutex;
  std::condition_variable cv;
  bool threadDone = false;

  ~Shared()
  {
    for (int fd : endPipe)
      if (fd >= 0) close(fd);
  }
  void Settle(Result r)
  {
    result.store(r);
    if (settled) settled();
  }
  void Run();
};

void DisplayProbe::Shared::Run()
{
  const DisplayAddress a = ParseDisplayName(name);
  int fd = -1;
  switch (a.valid ? ConnectToServer(a, endPipe[0], fd) : Connected::kNo)
  {
    case Connected::kYes: break;
    case Connected::kNo: Settle(Result::kRefused); return;
    case Connected::kBusy:  // no answer: the wait runs out
    case Connected::kEnded: return;
  }
  unsigned char reply = 0;
  if (send(fd, kOpening, sizeof kOpening, MSG_NOSIGNAL) != (ssize_t)sizeof kOpening)
    Settle(Result::kRefused);
  else if (WaitReadyOrEnd(fd, POLLIN, endPipe[0]))
    Settle(recv(fd, &reply, 1, 0) == 1 ? Result::kAnswers : Result::kRefused);
  close(fd);
}

DisplayProbe::DisplayProbe(const std::string& name, std::function<void()> settled) : shared_(std::make_shared<Shared>())
{
  shared_->name = name;
  shared_->settled = std::move(settled);
  if (pipe2(shared_->endPipe, O_CLOEXEC) != 0)
  {
    shared_->Settle(Result::kRefused);
    return;
  }
  thread_ = std::thread([s = shared_] {
    s->Run();
    std::lock_guard<std::mutex> lock(s->mutex);
    s->threadDone = true;
    s->cv.notify_all();
  });
}

DisplayProbe::~DisplayProbe()
{
  if (!thread_.joinable()) return;
  const char end = 1;
  while (write(shared_->endPipe[1], &end, 1) < 0 && errno == EINTR)
  {}
  std::unique_lock<std::mutex> lock(shared_->mutex);
  const bool done =
    shared_->cv.wait_for(lock, std::chrono::milliseconds(kEndMs), [this] { return shared_->threadDone; });
  lock.unlock();
  if (done)
    thread_.join();
  else
    thread_.detach();
}

DisplayProbe::Result DisplayProbe::Get() const { return shared_->result.load(); }

}  // namespace platform
