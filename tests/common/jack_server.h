// A JACK server of a test's own: the dummy driver under a private name, with a client
// time-out long enough that a client of a slow or busy machine is waited for instead of
// skipped (a skipped client loses that period's MIDI). Used by the tests that open real
// JACK ports; the process environment then points every JACK client at this server.
//
// Each server has a name of its own (the test process's id): JACK keeps files per server
// and client name, and a server that died under a reused name left files that broke the
// next server's clients. A server that ends cleanly leaves nothing behind.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qmtest {

// How long the server waits for a client to finish its period (jackd -t, in ms).
constexpr int kJackClientTimeoutMs = 20000;
// How long a test waits for the server to accept clients (jack_wait -t, in s).
constexpr int kJackStartTimeoutS = 120;

class JackServer
{
public:
  JackServer() = default;
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  // Starts the server and waits until it accepts clients. False when it did not. Options
  // go to the server before its driver's (-v: it and its clients' library say more); the
  // dummy driver runs at rate.
  bool Start(const std::vector<std::string>& options = {}, int rate = 48000)
  {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    mName = "quavermill-test-" + std::to_string(getpid());
    mLogPath = dir + "/" + mName + ".log";
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", mName.c_str(), 1);
    const std::string timeout = std::to_string(kJackClientTimeoutMs);
    // The server ends with the test process, even when a test crashes or is killed.
    std::vector<std::string> args = {"setpriv", "--pdeathsig", "TERM", "jackd", "-n", mName, "-r", "-S", "-t", timeout};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-d", "dummy", "-r", std::to_string(rate), "-p", "256"});
    mPid = Spawn(mLogPath, args);
    if (mPid <= 0) return false;
    return WaitUntilServing();
  }

  const std::string& Name() const { return mName; }

  // Kills the server at once, as a crash would, and reaps it; Start() then starts a new
  // one under the same name.
  void Crash() { End(SIGKILL); }
  // Stops the server as a user does (SIGTERM: it tells its clients, then ends) and reaps it.
  void Terminate() { End(SIGTERM); }

  // Stops the server with SIGSTOP, as a hung server looks, and lets it go on again.
  void Stall()
  {
    if (mPid > 0) kill(mPid, SIGSTOP);
  }
  void Resume()
  {
    if (mPid > 0) kill(mPid, SIGCONT);
  }

  ~JackServer()
  {
    if (mPid > 0)
    {
      kill(mPid, SIGTERM);
      kill(mPid, SIGCONT);
      int status = 0;
      waitpid(mPid, &status, 0);
    }
    if (!mLogPath.empty()) unlink(mLogPath.c_str());
  }

  // The server's own account so far, for a failed test's output.
  void PrintLog() const
  {
    if (mLogPath.empty()) return;
    std::ifstream in(mLogPath);
    std::cerr << "--- the JACK server's output (" << mName << "):\n" << in.rdbuf() << "---\n";
  }

private:
  void End(int signal)
  {
    if (mPid <= 0) return;
    kill(mPid, signal);
    int status = 0;
    waitpid(mPid, &status, 0);
    mPid = -1;
  }

  // A busy server can refuse a client while it is still starting ("Cannot notify add client"),
  // and jack_wait gives up on the first refusal: it is asked again for as long as the server
  // runs, until the start-up deadline.
  bool WaitUntilServing()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kJackStartTimeoutS);
    for (;;)
    {
      const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() < 1) return false;
      const pid_t waiter = Spawn("/dev/null", {"jack_wait", "-w", "-s", mName, "-t", std::to_string(left.count())});
      int status = 0;
      if (waiter <= 0 || waitpid(waiter, &status, 0) != waiter) return false;
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      if (waitpid(mPid, &status, WNOHANG) == mPid)
      {
        mPid = -1;  // the server ended: nothing to wait for
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the server's pace, not the test's
    }
  }

  // Runs a program from PATH with its output going to a file; its process id or -1.
  static pid_t Spawn(const std::string& output, std::vector<std::string> args)
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }

  pid_t mPid = -1;
  std::string mName;
  std::string mLogPath;
};

// A test suite whose tests share one server: started before its first test, ended after its
// last. Each test's SetUp asserts ServerStarted() first.
class JackServerSuite : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sServer = std::make_unique<JackServer>();
    sStarted = sServer->Start();
  }
  static void TearDownTestSuite()
  {
    sServer.reset();
    sStarted = false;
  }
  static bool ServerStarted() { return sStarted; }
  // A failed test shows what the server said. Fixtures with a TearDown of their own call it.
  void TearDown() override
  {
    if (HasFailure() && sServer) sServer->PrintLog();
  }

private:
  inline static std::unique_ptr<JackServer> sServer;
  inline static bool sStarted = false;
};

}  // namespace qmtest
