// Start-up and exit of the application, run for real against a private JACK server on the
// dummy driver (started by this program): the time from starting the process to its first
// audio callback, and from SIGTERM to the process's end.
//
// The first callback's time is taken on the audio thread (CLOCK_MONOTONIC) and printed by
// the application with the audio detail on ("first callback at S s (monotonic)"); the same
// clock is read here just before the process is started. Counters: startup_ms and exit_ms
// (means over the iterations) and their ratios to the goals, 100 ms and 60 ms (below 1
// meets the goal).
//
// The idle cost: the application running headless with its stream and MIDI ports open and
// the sequencer stopped; the CPU time of all its threads (/proc/PID/task/*/schedstat) over
// a few seconds of wall time, as per cent of one core and as the ratio to the goal, 1 %.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/Files.h"

extern char** environ;

namespace {

constexpr double kStartupGoalMs = 100.0;
constexpr double kExitGoalMs = 60.0;
constexpr int kWaitMs = 10000;
constexpr double kIdleGoalPercent = 1.0;
constexpr int kIdleWindowMs = 3000;

double NowMs()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Starts path with args; its standard output and error go to outFd (or /dev/null when -1).
// Returns the process id, or -1.
pid_t Spawn(const std::string& path, const std::vector<std::string>& args, int outFd)
{
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (outFd >= 0)
  {
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    posix_spawn_file_actions_adddup2(&fa, outFd, 2);
  }
  else
  {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// Waits for the process to end, at most ms; its exit status, or -1 when it still runs.
int WaitFor(pid_t pid, int ms)
{
  const double end = NowMs() + ms;
  for (;;)
  {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 || NowMs() > end) return -1;
    usleep(500);
  }
}

void Stop(pid_t pid)
{
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitFor(pid, 5000) == -1)
  {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

class JackServer
{
public:
  JackServer()
  {
    char name[64];
    snprintf(name, sizeof(name), "qm-bench-%d", (int)getpid());
    setenv("JACK_DEFAULT_SERVER", name, 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    mPid = Spawn("/usr/bin/jackd", {"-r", "-d", "dummy", "-r", "48000", "-p", "256"}, -1);
    if (mPid < 0) return;
    const pid_t waiter = Spawn("/usr/bin/jack_wait", {"-w", "-t", "10"}, -1);
    mReady = waiter > 0 && WaitFor(waiter, 12000) == 0;
    if (waiter > 0 && !mReady) Stop(waiter);
  }
  ~JackServer() { Stop(mPid); }
  bool Ready() const { return mReady; }

private:
  pid_t mPid = -1;
  bool mReady = false;
};

// A home of its own with settings for JACK, its first device and virtual MIDI ports.
std::string MakeHome()
{
  char tmpl[] = "/tmp/qm-bench-startup-XXXXXX";
  if (!mkdtemp(tmpl)) return "";
  const std::string home = tmpl;
  const std::string config = home + "/.config";
  platform::CreateFolders(config + "/Quavermill");
  platform::CreateFolders(config + "/TinderholmRavir");
  std::ofstream(config + "/Quavermill/settings.ini")
    << "[audio]\ndriver=1\nindev=system\noutdev=system\nin1=1\nin2=2\nout1=1\nout2=2\nbuffer=256\nsr=48000\n"
       "[midi]\nindev=virtual input\noutdev=virtual output\ninchan=0\noutchan=0\n";
  setenv("HOME", home.c_str(), 1);
  // The first callback's time is part of the audio detail.
  setenv("QUAVERMILL_AUDIO_DEBUG", "1", 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  return home;
}

std::string AppPath() { return platform::ParentFolder(platform::ExecutablePath()) + "/quavermill"; }

// Reads the application's output until the first-callback line; its time in ms, or -1.
double ReadFirstCallback(int fd)
{
  std::string text;
  const double end = NowMs() + kWaitMs;
  while (NowMs() < end)
  {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0) return -1;
    text.append(buf, (size_t)n);
    const size_t at = text.find("first callback at ");
    if (at != std::string::npos && text.find(" s (monotonic)", at) != std::string::npos)
      return strtod(text.c_str() + at + strlen("first callback at "), nullptr) * 1000.0;
  }
  return -1;
}

// The application, a JACK server of its own and a home with the settings; error says
// what is missing ("" when nothing is).
struct Setup
{
  Setup()
  {
    if (access(app.c_str(), X_OK) != 0)
      error = "the application is not built";
    else if (!server.Ready())
      error = "the JACK server did not start";
    else
      home = MakeHome();
  }
  ~Setup()
  {
    if (!home.empty()) system(("rm -rf '" + home + "'").c_str());
  }

  const std::string app = AppPath();
  JackServer server;
  std::string home;
  std::string error;
};

void BM_StartupAndExit(benchmark::State& state)
{
  const Setup setup;
  if (!setup.error.empty())
  {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  const std::string& app = setup.app;

  double startupSum = 0, exitSum = 0, startupMax = 0, exitMax = 0;
  int runs = 0;
  for (auto _ : state)
  {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
      state.SkipWithError("no pipe");
      break;
    }
    const double started = NowMs();
    const pid_t pid = Spawn(app, {}, fds[1]);
    close(fds[1]);
    const double firstCallback = pid > 0 ? ReadFirstCallback(fds[0]) : -1;
    if (firstCallback < 0)
    {
      close(fds[0]);
      Stop(pid);
      state.SkipWithError("no first audio callback within the time-out");
      break;
    }
    const double signalled = NowMs();
    kill(pid, SIGTERM);
    const int status = WaitFor(pid, kWaitMs);
    const double ended = NowMs();
    close(fds[0]);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
      Stop(pid);
      state.SkipWithError("the application did not end cleanly on SIGTERM");
      break;
    }
    const double startup = firstCallback - started;
    const double exitMs = ended - signalled;
    startupSum += startup;
    exitSum += exitMs;
    startupMax = std::max(startupMax, startup);
    exitMax = std::max(exitMax, exitMs);
    ++runs;
    state.SetIterationTime((startup + exitMs) / 1000.0);
  }

  if (runs > 0)
  {
    state.counters["startup_ms"] = startupSum / runs;
    state.counters["startup_max_ms"] = startupMax;
    state.counters["exit_ms"] = exitSum / runs;
    state.counters["exit_max_ms"] = exitMax;
    state.counters["startup_vs_goal"] = startupSum / runs / kStartupGoalMs;
    state.counters["exit_vs_goal"] = exitSum / runs / kExitGoalMs;
  }
}
BENCHMARK(BM_StartupAndExit)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// The CPU time every thread of the process has run so far, in ns; -1 when it cannot be read.
double ProcessCpuNs(pid_t pid)
{
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  double sum = 0;
  while (dirent* e = readdir(dir))
  {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    double ns = 0;
    if (in >> ns) sum += ns;
  }
  closedir(dir);
  return sum;
}

void BM_IdleCpu(benchmark::State& state)
{
  const Setup setup;
  if (!setup.error.empty())
  {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  const std::string& app = setup.app;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
  {
    state.SkipWithError("no pipe");
    return;
  }
  const pid_t pid = Spawn(app, {}, fds[1]);
  close(fds[1]);
  if (pid <= 0 || ReadFirstCallback(fds[0]) < 0)
  {
    close(fds[0]);
    Stop(pid);
    state.SkipWithError("no first audio callback within the time-out");
    return;
  }
  // Past start-up: the timers and the stream run as they do for as long as it idles.
  usleep(500 * 1000);
  double percentSum = 0, percentMax = 0;
  int runs = 0;
  for (auto _ : state)
  {
    const double wall0 = NowMs();
    const double cpu0 = ProcessCpuNs(pid);
    usleep(kIdleWindowMs * 1000);
    const double cpu1 = ProcessCpuNs(pid);
    const double wall = NowMs() - wall0;
    if (cpu0 < 0 || cpu1 < 0)
    {
      state.SkipWithError("the application's threads cannot be read");
      break;
    }
    const double percent = 100.0 * (cpu1 - cpu0) / 1e6 / wall;
    percentSum += percent;
    percentMax = std::max(percentMax, percent);
    ++runs;
    state.SetIterationTime(wall / 1000.0);
  }
  close(fds[0]);
  Stop(pid);
  if (runs > 0)
  {
    state.counters["idle_cpu_percent"] = percentSum / runs;
    state.counters["idle_cpu_max_percent"] = percentMax;
    state.counters["idle_vs_goal"] = percentSum / runs / kIdleGoalPercent;
  }
}
BENCHMARK(BM_IdleCpu)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
