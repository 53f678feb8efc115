// A JACK server of a test's own: the dummy driver under a private name, with a client
// time-out long enough that a client of a slow or busy machine is waited for instead of
// skipped (a skipped client loses that period's MIDI). Used by the tests that open real
// JACK ports; the process environment then points every JACK client at this server.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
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

  // Starts the server and waits until it accepts clients. False when it did not.
  bool Start(const std::string& tag)
  {
    mName = "quavermill-" + tag + "-" + std::to_string(getpid());
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", mName.c_str(), 1);
    const std::string timeout = std::to_string(kJackClientTimeoutMs);
    // The server ends with the test process, even when a test crashes or is killed.
    mPid = Spawn({"setpriv", "--pdeathsig", "TERM", "jackd", "-n", mName, "-r", "-S", "-t", timeout, "-d", "dummy",
                  "-r", "48000", "-p", "256"});
    if (mPid <= 0) return false;
    const pid_t waiter = Spawn({"jack_wait", "-w", "-s", mName, "-t", std::to_string(kJackStartTimeoutS)});
    int status = 0;
    return waiter > 0 && waitpid(waiter, &status, 0) == waiter && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  const std::string& Name() const { return mName; }

  ~JackServer()
  {
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    int status = 0;
    waitpid(mPid, &status, 0);
  }

private:
  // Runs a program from PATH with its output discarded; its process id or -1.
  static pid_t Spawn(std::vector<std::string> args)
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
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
};

}  // namespace qmtest
