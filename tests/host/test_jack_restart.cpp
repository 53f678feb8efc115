// The host's JACK client across restarts of its server in one process: a client whose
// server went away is closed only once the JACK library's own threads of it have ended, so
// that the next client connects to the server started again; a close that does not return
// is seen as stuck, until it returns; and lookups in the server's tables while it dies,
// beside a client of two thousand ports, never meet a close that unmaps them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "IDeck/APP/IDeckAPP_jackclient.h"
#include "common/jack_server.h"
#include "jack_peer_process.h"

// Named: the host's test files are built as one unit.
namespace jack_restart {

using Clock = std::chrono::steady_clock;
using ideck::JackClient;

constexpr int kConnectMs = 60000;
// The ports of the client beside ours: a busy studio's hundreds, and then some.
constexpr int kPeerPorts = 2000;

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

using qmtest::Peer;

// Every lookup a main thread makes; the peer's ports that the device list held.
size_t LookUpEverything(const JackClient& client)
{
  size_t peerPorts = 0;
  for (const auto& device : client.ListDevices())
    if (device.name == "peer") peerPorts = device.inputChannels + device.outputChannels;
  client.DevicePorts("peer", true);
  client.DevicePorts("peer", false);
  client.ListMidiPorts(true);
  client.ListMidiPorts(false);
  client.HasDevices();
  client.SampleRate();
  client.BufferSize();
  return peerPorts;
}

int DeathsToRun()
{
  const char* deaths = std::getenv("QM_JACK_DEATHS");
  return deaths && std::atoi(deaths) > 0 ? std::atoi(deaths) : 3;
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

// The server dies (TERM and KILL in turn) at a random moment while the main thread reads its
// tables in a loop, beside a client of two thousand ports: the client's thread closes the
// client, which unmaps those tables, only once no lookup is inside the library, and lookups
// after that answer as for no server. Three deaths here; QM_JACK_DEATHS sets how many
// (tools/jack_lookup_deaths.sh runs dozens).
TEST_F(JackRestartTest, LookupsWhileTheServerDiesBesideABusyClient)
{
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> moment(0, 1999);
  const int deaths = DeathsToRun();
  size_t mostSeen = 0;
  for (int death = 1; death <= deaths; ++death)
  {
    const int ms = moment(random);
    const bool kill = death % 2 == 0;
    SCOPED_TRACE("death " + std::to_string(death) + (kill ? " (KILL)" : " (TERM)") + " after " + std::to_string(ms) +
                 " ms");
    ASSERT_TRUE(mServer.Start()) << "the JACK server did not start";
    Peer peer(kPeerPorts);
    ASSERT_TRUE(peer.Ready(kConnectMs)) << "the peer did not register its ports";
    auto client = std::make_unique<JackClient>("Quavermill");
    ASSERT_TRUE(client->WaitConnected(kConnectMs)) << "no connection";
    std::thread killer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      if (kill)
        mServer.Crash();
      else
        mServer.Terminate();
    });
    while (!client->IsDead()) mostSeen = std::max(mostSeen, LookUpEverything(*client));
    killer.join();
    EXPECT_TRUE(client->ListDevices().empty() && client->SampleRate() == 0) << "a gone server still answers";
    client.reset();
    ASSERT_TRUE(JackClient::WaitThreadsLeftBehind(kConnectMs)) << "the close never ended";
    printf("death %d (%s after %d ms): lived through\n", death, kill ? "KILL" : "TERM", ms);
  }
  printf("%d deaths, no crash; the most of the peer's ports listed: %zu\n", deaths, mostSeen);
  EXPECT_FALSE(JackClient::LibraryStuck());
}

}  // namespace jack_restart
