// The display probe against X servers of the test's own, on the local socket of a display
// number nobody uses (its abstract name, which the probe tries first: nothing on the file
// system): one that answers, one that takes the connection and never answers (a stopped
// server), none at all, and names that name no display.
#include "platform/Display.h"
#include "platform/DisplayProbe.h"
#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using platform::DisplayProbe;

namespace {

// Waits until fd is readable; false after ms.
bool Readable(int fd, int ms)
{
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

// A listener on the abstract name of a free display number's local socket.
class ServerStandIn
{
public:
  ServerStandIn()
  {
    for (int n = 900; n < 1000 && mFd < 0; ++n)
    {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::memcpy(addr.sun_path + 1, path.data(), path.size());
      const auto length = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (bind(fd, (const sockaddr*)&addr, length) == 0 && listen(fd, 4) == 0)
      {
        mFd = fd;
        mNumber = n;
      }
      else
        close(fd);
    }
  }
  ~ServerStandIn()
  {
    if (mClient >= 0) close(mClient);
    if (mFd >= 0) close(mFd);
  }
  ServerStandIn(const ServerStandIn&) = delete;
  ServerStandIn& operator=(const ServerStandIn&) = delete;

  bool Listens() const { return mFd >= 0; }
  std::string Name() const { return ":" + std::to_string(mNumber) + ".0"; }
  // Takes the next connection and reads what it sent first; empty when nothing came.
  std::string AcceptOpening()
  {
    if (!Readable(mFd, 20000)) return {};
    mClient = accept(mFd, nullptr, nullptr);
    std::string got;
    char buf[64];
    while (got.size() < 12 && Readable(mClient, 20000))
    {
      const ssize_t n = read(mClient, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, (size_t)n);
    }
    return got;
  }
  int Client() const { return mClient; }
  // Stops listening: the display number is free again.
  void Close()
  {
    close(mFd);
    mFd = -1;
  }

private:
  int mFd = -1;
  int mNumber = -1;
  int mClient = -1;
};

// A probe whose settling wakes the main loop, and how many times it settled.
struct WatchedProbe
{
  std::atomic<int> settled{0};
  std::unique_ptr<DisplayProbe> probe;
  explicit WatchedProbe(const std::string& name)
  {
    // The main loop's context, and its wake-up, are made before the thread that wakes it.
    platform::RunLoop::RunPending();
    probe = std::make_unique<DisplayProbe>(name, [this] {
      ++settled;
      platform::RunLoop::Post([] {});
    });
  }
  // The result is stored before the callback runs, so the wait is on the callback: a check
  // of the count right after the result showed up could run before it.
  bool Settles() const
  {
    return platform::RunUntil([this] { return settled.load() > 0; }, 20000) &&
           probe->Get() != DisplayProbe::Result::kWaiting;
  }
};

// The opening is an X connection's: byte order, protocol 11.0, no credentials.
void ExpectOpening(const std::string& got)
{
  ASSERT_EQ(got.size(), 12u);
  EXPECT_TRUE(got[0] == 'l' || got[0] == 'B');
  EXPECT_EQ(got[0] == 'l' ? got[2] : got[3], 11);
  EXPECT_EQ(got.substr(6, 4), std::string(4, '\0'));
}

TEST(DisplayProbeTest, AServerThatRepliesAnswers)
{
  ServerStandIn server;
  ASSERT_TRUE(server.Listens());
  WatchedProbe p(server.Name());
  const std::string opening = server.AcceptOpening();
  ExpectOpening(opening);
  EXPECT_EQ(p.probe->Get(), DisplayProbe::Result::kWaiting) << "an answer before the server replied";
  // A refusal of the missing credentials is an answer too.
  const char failed = 0;
  ASSERT_EQ(write(server.Client(), &failed, 1), 1);
  ASSERT_TRUE(p.Settles());
  EXPECT_EQ(p.probe->Get(), DisplayProbe::Result::kAnswers);
  EXPECT_EQ(p.settled.load(), 1);
}

TEST(DisplayProbeTest, NoServerOrNoDisplayIsRefused)
{
  ServerStandIn unused;  // finds a free number, then gives it up
  ASSERT_TRUE(unused.Listens());
  unused.Close();
  for (const std::string& name : {unused.Name(), std::string("unix") + unused.Name(), std::string("no display"),
                                  std::string(":x"), std::string("")})
  {
    SCOPED_TRACE("\"" + name + "\"");
    WatchedProbe p(name);
    ASSERT_TRUE(p.Settles());
    EXPECT_EQ(p.probe->Get(), DisplayProbe::Result::kRefused);
    EXPECT_EQ(p.settled.load(), 1);
  }
}

// A server that takes the connection and never replies, as a stopped one does: the probe
// waits, and ending it ends its thread at once (its connection closes): it is joined, not left
// behind.
TEST(DisplayProbeTest, EndingAProbeOfASilentServerEndsItsThread)
{
  ServerStandIn server;
  ASSERT_TRUE(server.Listens());
  WatchedProbe p(server.Name());
  ExpectOpening(server.AcceptOpening());
  EXPECT_EQ(p.probe->Get(), DisplayProbe::Result::kWaiting);
  p.probe.reset();
  // Its connection was closed by the time the probe was gone: the server reads its end at once.
  ASSERT_TRUE(Readable(server.Client(), 0)) << "the probe's thread was left behind";
  char c;
  EXPECT_EQ(read(server.Client(), &c, 1), 0);
  EXPECT_EQ(p.settled.load(), 0);
}

}  // namespace
