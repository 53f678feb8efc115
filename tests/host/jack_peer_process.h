// The peer program (tests/host/peer) as a process of the test's own on the test's server: a
// client of many ports, or one named as a device with MIDI ports too (whose later ports may
// come once it runs, and whose first audio port may go and come back), which ends with its
// server or with this object. The JACK tests of the host run it.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace qmtest {

class Peer
{
public:
  // How long the peer's close may take before it is killed (s).
  static constexpr int kCloseWaitS = 30;

  // PORTS audio ports (every other one an input); a name other than "peer", and with midi
  // a MIDI input "midi in" and output "midi out". With late, the audio ports after the first
  // two come once it runs, when AddLatePorts asks for them.
  explicit Peer(int ports, const std::string& name = "peer", bool midi = false, bool late = false)
  {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {QM_JACK_PEER, std::to_string(ports), name};
    if (midi) args.push_back("midi");
    if (late) args.push_back("late");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The peer ends on SIGTERM whatever the test's threads block or catch.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, term;
    sigemptyset(&none);
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &term);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (posix_spawn(&mPid, QM_JACK_PEER, &actions, &attr, argv.data(), environ) != 0) mPid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    mOutput = fds[0];
  }
  // Ends the peer as a program that quits (its client closed); one whose close a stalled
  // server holds is killed after a while.
  ~Peer()
  {
    if (mPid > 0)
    {
      kill(mPid, SIGTERM);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kCloseWaitS);
      while (waitpid(mPid, nullptr, WNOHANG) == 0)
      {
        if (std::chrono::steady_clock::now() > until)
        {
          kill(mPid, SIGKILL);
          waitpid(mPid, nullptr, 0);
          break;
        }
        poll(nullptr, 0, 10);  // the peer's pace
      }
    }
    if (mOutput >= 0) close(mOutput);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Waits at most timeoutMs until every port is registered.
  bool Ready(int timeoutMs) { return Said("ready", timeoutMs); }
  // A late peer: waits at most timeoutMs until it runs with its first ports.
  bool Active(int timeoutMs) { return Said("active", timeoutMs); }
  // A late peer: registers its other ports now.
  void AddLatePorts()
  {
    if (mPid > 0) kill(mPid, SIGUSR1);
  }
  // Takes the audio port 0 away, or registers it again once it is away; waits at most
  // timeoutMs until that is done.
  bool TogglePortZero(int timeoutMs)
  {
    if (mPid <= 0) return false;
    kill(mPid, SIGUSR2);
    ++mToggles;
    return Said(mToggles % 2 ? "port 0 away" : "port 0 back", timeoutMs, (mToggles + 1) / 2);
  }

private:
  // Waits at most timeoutMs until the peer has said word (times times).
  bool Said(const std::string& word, int timeoutMs, int times = 1)
  {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto count = [&] {
      int n = 0;
      for (size_t at = mSaid.find(word); at != std::string::npos; at = mSaid.find(word, at + word.size())) ++n;
      return n;
    };
    while (count() < times)
    {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd p = {mOutput, POLLIN, 0};
      char buffer[64];
      if (left <= 0 || poll(&p, 1, (int)left) <= 0) return false;
      const ssize_t n = read(mOutput, buffer, sizeof buffer);
      if (n <= 0) return false;
      mSaid.append(buffer, (size_t)n);
    }
    return true;
  }

  pid_t mPid = -1;
  int mOutput = -1;
  std::string mSaid;
  int mToggles = 0;  // of the audio port 0
};

}  // namespace qmtest
