// Start-up and exit of the application, run for real against a private JACK server on the
// dummy driver (started by this program): the time from starting the process to its first
// audio callback, and from SIGTERM to the process's end.
//
// The first callback's time is taken on the audio thread (CLOCK_MONOTONIC) and printed by
// the application with the audio detail on ("first callback at S s (monotonic)"); the same
// clock is read here just before the process is started. Counters: startup_ms and exit_ms
// (means over the iterations) and their ratios to the goals, 100 ms and 60 ms (below 1
// meets the goal); startup_median_ms and exit_median_ms, which a busy machine moves less.
//
// The idle cost: the application running headless with its stream and MIDI ports open and
// the sequencer stopped; the CPU time of all its threads (/proc/PID/task/*/schedstat) over
// a few seconds of wall time, as per cent of one core and as the ratio to the goal, 1 %.
//
// With the editor: the application on a virtual display of its own (Xvfb, software GL as
// in the tests). Start-up to the first editor frame on screen: from starting the process
// to the first grab of its window (xwd) whose pixels at points over the whole panel match
// the main window's golden screenshot; grab_ms, the time one grab takes, is the figure's
// resolution (goal 300 ms). The CPU with the editor open, idle and while playing (play
// clicked through XTEST; the start-up bank plays 1/16 at 120 bpm), against the goals 1 %
// and 5 %; and the resident memory of its own (proportional share of private and
// file-backed pages, /proc/PID/smaps_rollup; shared memory, where JACK's segments and the
// X server's shared images live, is reported apart), against the goal 120 MB.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_timing.h"
#include "platform/Files.h"
#include "platform/Image.h"

extern char** environ;

namespace {

constexpr double kStartupGoalMs = 100.0;
constexpr double kExitGoalMs = 60.0;
// Bounds of the waits, not figures: a loaded machine may take many times the usual.
constexpr int kWaitMs = 30000;
constexpr int kEditorWaitMs = 60000;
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
  std::vector<double> startups, exits;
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
    startups.push_back(startup);
    exits.push_back(exitMs);
    ++runs;
    state.SetIterationTime((startup + exitMs) / 1000.0);
  }

  if (runs > 0)
  {
    state.counters["startup_ms"] = startupSum / runs;
    state.counters["startup_max_ms"] = startupMax;
    state.counters["exit_ms"] = exitSum / runs;
    state.counters["exit_max_ms"] = exitMax;
    state.counters["startup_median_ms"] = qmbench::Median(startups);
    state.counters["exit_median_ms"] = qmbench::Median(exits);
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

// ---- with the editor -------------------------------------------------------------------------

constexpr double kEditorStartupGoalMs = 300.0;
constexpr double kPlayingGoalPercent = 5.0;
constexpr double kMemoryGoalMb = 120.0;

// A virtual display of the program's own (Xvfb), with the environment the GUI tests use.
class VirtualDisplay
{
public:
  VirtualDisplay()
  {
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    mPid = Spawn("/usr/bin/Xvfb",
                 {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, -1);
    close(fds[1]);
    std::string number;
    const double end = NowMs() + kWaitMs;
    while (mPid > 0 && NowMs() < end && number.find('\n') == std::string::npos)
    {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      number += c;
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return;
    setenv("DISPLAY", (":" + number.substr(0, number.size() - 1)).c_str(), 1);
    for (const char* kv : {"GDK_BACKEND=x11", "GDK_SCALE=1", "GTK_THEME=Adwaita", "NO_AT_BRIDGE=1",
                           "LIBGL_ALWAYS_SOFTWARE=1", "LP_NUM_THREADS=0"})
      putenv(const_cast<char*>(kv));
    mReady = true;
  }
  ~VirtualDisplay() { Stop(mPid); }
  bool Ready() const { return mReady; }

private:
  pid_t mPid = -1;
  bool mReady = false;
};

// What a command line prints on its standard output (our own arguments only).
std::string Output(const std::string& command)
{
  std::string out;
  if (FILE* f = popen(command.c_str(), "r"))
  {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// The X window id of the process's shown main window, 0 while there is none.
unsigned long MainWindowOf(pid_t pid)
{
  const std::string out =
    Output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '^Quavermill$' 2>/dev/null");
  return strtoul(out.c_str(), nullptr, 10);
}

// A window's pixels as the X server shows them, read from an xwd dump (32 bits a pixel).
class Grab
{
public:
  explicit Grab(unsigned long xid) : mDump(Output("xwd -silent -id " + std::to_string(xid) + " 2>/dev/null"))
  {
    if (mDump.size() < 100) return;
    mStart = Word(0) + Word(76) * 12;
    mWidth = Word(16);
    mHeight = Word(20);
    mLittle = Word(28) == 0;
    mLine = Word(48);
    if (Word(44) != 32 || mDump.size() < mStart + (size_t)mLine * mHeight) mWidth = mHeight = 0;
  }
  uint32_t Width() const { return mWidth; }
  uint32_t Height() const { return mHeight; }
  // 0xRRGGBB; 0 outside.
  uint32_t At(uint32_t x, uint32_t y) const
  {
    if (x >= mWidth || y >= mHeight) return 0;
    const size_t at = mStart + (size_t)y * mLine + x * 4;
    const uint32_t v = mLittle ? (uint32_t)Byte(at) | Byte(at + 1) << 8 | Byte(at + 2) << 16 : Word(at) & 0xFFFFFF;
    return v & 0xFFFFFF;
  }

private:
  uint32_t Byte(size_t at) const { return (unsigned char)mDump[at]; }
  uint32_t Word(size_t at) const { return Byte(at) << 24 | Byte(at + 1) << 16 | Byte(at + 2) << 8 | Byte(at + 3); }
  std::string mDump;
  size_t mStart = 0;
  uint32_t mWidth = 0, mHeight = 0, mLine = 0;
  bool mLittle = false;
};

bool Near(uint32_t a, uint32_t b, int tolerance)
{
  for (int shift : {0, 8, 16})
    if (std::abs((int)(a >> shift & 255) - (int)(b >> shift & 255)) > tolerance) return false;
  return true;
}

// The main window's golden screenshot: the editor at its stored scale below the menu bar.
struct Golden
{
  platform::Ref<platform::Image> image = platform::Image::Load(QM_SOURCE_DIR "/tests/e2e/golden/main_window.png");
  uint32_t At(int x, int y) const { return image->PixelAt(x, y) & 0xFFFFFF; }
  // The grab shows the editor: the golden's size, and its pixels at points spread over the
  // panel's sections.
  bool Shown(const Grab& g) const
  {
    if (!image || g.Width() != (uint32_t)image->PixelWidth() || g.Height() != (uint32_t)image->PixelHeight())
      return false;
    for (int x : {30, 250, 470, 690, 870})
      for (int y : {40, 150, 390, 680})
        if (!Near(g.At(x, y), At(x, y), 24)) return false;
    return true;
  }
  // The playing-step LEDs (window points) differ from the golden's: the sequence moved on.
  bool LedsMoved(const Grab& g) const
  {
    for (int s = 0; s < 16; ++s)
      if (!Near(g.At(126 + 48 * s, 249), At(126 + 48 * s, 249), 40)) return true;
    return false;
  }
};

// The application with its editor on a display of the setup's own.
struct EditorSetup : Setup
{
  EditorSetup()
  {
    if (!error.empty()) return;
    if (!display.Ready())
      error = "the virtual display did not start";
    else if (!golden.image)
      error = "no golden screenshot of the main window";
  }
  VirtualDisplay display;
  Golden golden;
};

// Waits until the window shows the editor; the time the matching grab started (ms, or -1)
// and, in grabMs, the mean time of a grab.
double WaitEditorShown(const Golden& golden, pid_t pid, unsigned long* xid, double* grabMs)
{
  const double end = NowMs() + kEditorWaitMs;
  double grabSum = 0;
  int grabs = 0;
  while (NowMs() < end && !(*xid = MainWindowOf(pid))) usleep(1000);
  while (*xid && NowMs() < end)
  {
    const double t0 = NowMs();
    const Grab g(*xid);
    grabSum += NowMs() - t0;
    ++grabs;
    *grabMs = grabSum / grabs;
    if (golden.Shown(g)) return t0;
  }
  return -1;
}

// Starts the application and waits for its editor on screen: its pid, or -1 with the error
// reported to state.
pid_t StartWithEditor(benchmark::State& state, const EditorSetup& setup, double* shownMs, unsigned long* xid,
                      double* grabMs)
{
  const double started = NowMs();
  const pid_t pid = Spawn(setup.app, {}, -1);
  const double shown = pid > 0 ? WaitEditorShown(setup.golden, pid, xid, grabMs) : -1;
  if (shown < 0)
  {
    Stop(pid);
    state.SkipWithError(*xid ? "the main window never matched the golden screenshot within the time-out"
                             : "no main window was shown within the time-out");
    return -1;
  }
  *shownMs = shown - started;
  return pid;
}

void BM_StartupToEditorFrame(benchmark::State& state)
{
  const EditorSetup setup;
  if (!setup.error.empty())
  {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  double sum = 0, best = 1e9, grabSum = 0;
  int runs = 0;
  for (auto _ : state)
  {
    double shown = 0, grabMs = 0;
    unsigned long xid = 0;
    const pid_t pid = StartWithEditor(state, setup, &shown, &xid, &grabMs);
    if (pid < 0) break;
    Stop(pid);
    sum += shown;
    best = std::min(best, shown);
    grabSum += grabMs;
    ++runs;
    state.SetIterationTime(shown / 1000.0);
  }
  if (runs > 0)
  {
    state.counters["editor_shown_ms"] = sum / runs;
    state.counters["editor_shown_min_ms"] = best;
    state.counters["grab_ms"] = grabSum / runs;
    state.counters["shown_vs_goal"] = sum / runs / kEditorStartupGoalMs;
  }
}
BENCHMARK(BM_StartupToEditorFrame)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// Per cent of one core the process used over windows of kIdleWindowMs: the mean, or -1.
double CpuPercent(pid_t pid, int windows)
{
  double sum = 0;
  for (int i = 0; i < windows; ++i)
  {
    const double wall0 = NowMs(), cpu0 = ProcessCpuNs(pid);
    usleep(kIdleWindowMs * 1000);
    const double cpu1 = ProcessCpuNs(pid), wall = NowMs() - wall0;
    if (cpu0 < 0 || cpu1 < 0) return -1;
    sum += 100.0 * (cpu1 - cpu0) / 1e6 / wall;
  }
  return sum / windows;
}

// The process's proportional share of its resident pages by kind, in MB ("Pss_Anon",
// "Pss_File", "Pss_Shmem").
double PssMb(pid_t pid, const std::string& kind)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(kind + ":", 0) == 0) return strtod(line.c_str() + kind.size() + 1, nullptr) / 1024.0;
  return -1;
}

void BM_EditorOpen(benchmark::State& state)
{
  const EditorSetup setup;
  if (!setup.error.empty())
  {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  double shown = 0, grabMs = 0;
  unsigned long xid = 0;
  const pid_t pid = StartWithEditor(state, setup, &shown, &xid, &grabMs);
  if (pid < 0) return;
  usleep(500 * 1000);  // past start-up
  double idle = -1, playing = -1, own = -1, shmem = -1;
  for (auto _ : state)
  {
    const double t0 = NowMs();
    idle = CpuPercent(pid, 3);
    own = PssMb(pid, "Pss_Anon") + PssMb(pid, "Pss_File");
    shmem = PssMb(pid, "Pss_Shmem");
    // Play, clicked as a user does (the play button at canvas 548, 1232 below the menu bar).
    const int bar = (int)Grab(xid).Height() - 670;
    Output("xdotool mousemove --window " + std::to_string(xid) + " 274 " + std::to_string(bar + 616) + " click 1");
    const double end = NowMs() + kWaitMs;
    while (NowMs() < end && !setup.golden.LedsMoved(Grab(xid))) usleep(20 * 1000);
    if (NowMs() >= end)
    {
      state.SkipWithError("the sequence did not start on the click");
      break;
    }
    playing = CpuPercent(pid, 3);
    state.SetIterationTime((NowMs() - t0) / 1000.0);
  }
  Stop(pid);
  if (idle < 0 || playing < 0) return;
  state.counters["idle_cpu_percent"] = idle;
  state.counters["idle_vs_goal"] = idle / kIdleGoalPercent;
  state.counters["playing_cpu_percent"] = playing;
  state.counters["playing_vs_goal"] = playing / kPlayingGoalPercent;
  state.counters["own_pss_mb"] = own;
  state.counters["shmem_pss_mb"] = shmem;
  state.counters["own_pss_vs_goal"] = own / kMemoryGoalMb;
}
BENCHMARK(BM_EditorOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
