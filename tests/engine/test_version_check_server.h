// A tiny HTTP server on 127.0.0.1 for the version-check tests.
//
// It runs on its own thread, serves one connection at a time and stops by itself after a
// fixed lifetime, so a failing test cannot hang. Each connection gets the same scripted
// answer: the request is read up to its blank line, the raw response bytes are sent, and the
// connection is then closed, or held open without another byte until the client gives up.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vctest {

using Clock = std::chrono::steady_clock;

inline std::string HttpResponse(int status, const std::string& reason, const std::string& body,
                                const std::string& extraHeaders = "")
{
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/plain\r\n" + extraHeaders +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

inline std::string Ok(const std::string& body) { return HttpResponse(200, "OK", body); }

// Keeps loopback requests away from any proxy set in the environment.
inline void BypassProxies()
{
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

class LoopbackServer
{
public:
  enum class After
  {
    Close,
    Hold
  };

  explicit LoopbackServer(std::string response, After after = After::Close)
      : mResponse(std::move(response)), mAfter(after)
  {
    BypassProxies();
    mFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (mFd < 0 || bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(mFd, 8) != 0 ||
        getsockname(mFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    {
      return;
    }
    mPort = ntohs(addr.sin_port);
    mThread = std::thread([this] { Serve(); });
  }

  ~LoopbackServer()
  {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    if (mFd >= 0) close(mFd);
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool ok() const { return mPort != 0; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(mPort); }

  // The request heads received so far, in order.
  std::vector<std::string> requests() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
  }

  // Waits until count requests have come, for a client that gave up before this thread read
  // what it sent; false once the server's lifetime is over.
  bool WaitForRequests(size_t count) const
  {
    std::unique_lock<std::mutex> lock(mMutex);
    return mCame.wait_until(lock, mStarted + kLifetime, [&] { return mRequests.size() >= count; });
  }

private:
  static constexpr auto kLifetime = std::chrono::seconds(30);
  static constexpr int kPollMs = 20;

  bool Expired() const { return mStop || Clock::now() - mStarted > kLifetime; }

  void Serve()
  {
    while (!Expired())
    {
      pollfd p{mFd, POLLIN, 0};
      if (poll(&p, 1, kPollMs) <= 0) continue;
      const int client = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client < 0) continue;
      Handle(client);
      close(client);
    }
  }

  void Handle(int client)
  {
    std::string head;
    char buf[1024];
    while (!Expired() && head.find("\r\n\r\n") == std::string::npos && head.size() < 16384)
    {
      pollfd p{client, POLLIN, 0};
      if (poll(&p, 1, kPollMs) <= 0) continue;
      const ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mRequests.push_back(head);
    }
    mCame.notify_all();
    size_t sent = 0;
    while (!Expired() && sent < mResponse.size())
    {
      pollfd p{client, POLLOUT, 0};
      if (poll(&p, 1, kPollMs) <= 0) continue;
      const ssize_t n = send(client, mResponse.data() + sent, mResponse.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;  // the client went away (it may refuse an oversized body)
      sent += static_cast<size_t>(n);
    }
    if (mAfter == After::Hold)
    {
      // Say nothing more until the client closes or the server stops.
      while (!Expired())
      {
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, kPollMs) > 0 && recv(client, buf, sizeof buf, 0) <= 0) return;
      }
    }
  }

  const std::string mResponse;
  const After mAfter;
  const Clock::time_point mStarted = Clock::now();
  int mFd = -1;
  int mPort = 0;
  std::atomic<bool> mStop{false};
  mutable std::mutex mMutex;
  mutable std::condition_variable mCame;
  std::vector<std::string> mRequests;
  std::thread mThread;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening, kept while it lives
// so no one else takes it.
class RefusingPort
{
public:
  RefusingPort()
  {
    BypassProxies();
    mFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (mFd >= 0 && bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(mFd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      mPort = ntohs(addr.sin_port);
  }
  ~RefusingPort()
  {
    if (mFd >= 0) close(mFd);
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  bool ok() const { return mPort != 0; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(mPort); }

private:
  int mFd = -1;
  int mPort = 0;
};

}  // namespace vctest
