// The host's JACK client across restarts of its server in one process: a client whose
// server went away is closed only once the JACK library's own threads of it have ended, so
// that the next client connects to the server started again; and a close that does not
// return is seen as stuck, until it returns.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "IDeck/APP/IDeckAPP_jackclient.h"
#include "common/jack_server.h"

// Named: the host's test files are built as one unit.
namespace jack_restart {

using Clock = std::chrono::steady_clock;
using ideck::JackClient;

constexpr int kConnectMs = 60000;

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done())
  {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The library's words as a busy machine meets them. A stopping server tells its clients it
// goes, then that its own clients leave; the notification thread takes the library's lock
// for each client that leaves and (with the server's -v) speaks inside it: held there here.
// The close's words that the server is not running come slowly, so that those late notices
// are handled before the close goes on.
std::atomic<bool> gSlow{false};

void SlowInfo(const char* text)
{
  if (gSlow.load() && strstr(text, "RemoveClient name")) std::this_thread::sleep_for(std::chrono::seconds(2));
}

void SlowError(const char* text)
{
  if (gSlow.load() && strstr(text, "Server is not running")) std::this_thread::sleep_for(std::chrono::seconds(1));
}

class JackRestartTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    jack_set_info_function(&SlowInfo);
    jack_set_error_function(&SlowError);
  }

  void TearDown() override
  {
    gSlow.store(false);
    if (HasFailure()) mServer.PrintLog();
  }

  // A client connected, with a port of its own (the server tells the notification thread
  // about it, which brings that thread into our code).
  static std::unique_ptr<JackClient> Connected()
  {
    auto client = std::make_unique<JackClient>("Quavermill");
    if (!client->WaitConnected(kConnectMs) || !client->SetMidiPort(JackClient::Port::kMidiOut, true, "", kConnectMs))
      return nullptr;
    return client;
  }

  qmtest::JackServer mServer;
};

TEST_F(JackRestartTest, AClientOfAGoneServerLeavesTheLibraryToTheNextOne)
{
  ASSERT_TRUE(mServer.Start({"-v"})) << "the JACK server did not start";
  for (const int signal : {SIGTERM, SIGKILL})
  {
    SCOPED_TRACE(signal == SIGTERM ? "TERM" : "KILL");
    std::unique_ptr<JackClient> client = Connected();
    ASSERT_TRUE(client) << "no connection";
    gSlow.store(true);
    if (signal == SIGTERM)
      mServer.Terminate();
    else
      mServer.Crash();
    ASSERT_TRUE(WaitFor([&] { return client->IsDead(); }, kConnectMs)) << "the loss was not seen";
    client.reset();
    ASSERT_TRUE(mServer.Start({"-v"})) << "the JACK server did not start again";
    gSlow.store(false);
  }
  // The earlier closes have let go of the library: a new client connects.
  JackClient last("Quavermill");
  EXPECT_TRUE(last.WaitConnected(30000)) << "the library is held by an earlier close";
  EXPECT_TRUE(WaitFor([] { return !JackClient::ThreadLeftBehind(); }, 30000)) << "a client's thread still runs";
  EXPECT_FALSE(JackClient::LibraryStuck());
}

TEST_F(JackRestartTest, ACloseThatDoesNotReturnIsStuckUntilItDoes)
{
  ASSERT_TRUE(mServer.Start()) << "the JACK server did not start";
  std::unique_ptr<JackClient> client = Connected();
  ASSERT_TRUE(client) << "no connection";
  // A stalled server holds the close; the main thread is not held.
  mServer.Stall();
  const auto t0 = Clock::now();
  client.reset();
  // Its destructor waits 250 ms for the close; well under the 5 s after which it is stuck.
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
  EXPECT_FALSE(JackClient::LibraryStuck()) << "stuck at once";
  EXPECT_TRUE(JackClient::ThreadLeftBehind());
  ASSERT_TRUE(WaitFor([] { return JackClient::LibraryStuck(); }, 30000)) << "never stuck";
  // A new client waits for the library meanwhile, and connects once the close returns.
  JackClient next("Quavermill");
  EXPECT_FALSE(next.WaitConnected(500));
  EXPECT_FALSE(JackClient::WaitThreadsLeftBehind(100)) << "the wait for the close ended while the server stalls";
  mServer.Resume();
  EXPECT_TRUE(JackClient::WaitThreadsLeftBehind(kConnectMs)) << "the close never ended";
  EXPECT_FALSE(JackClient::LibraryStuck());
  EXPECT_TRUE(WaitFor([&] { return next.IsConnected(); }, kConnectMs)) << "no connection after the close returned";
}

}  // namespace jack_restart
