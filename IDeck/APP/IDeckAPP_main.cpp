// The application entry and the application delegate that drives it: the host is made when
// the application is loaded, and deleted the way closing the main window deletes it.
#include "IDeck/APP/IDeckAPP_main.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/IDeckPaths.h"
#include "KIT/KIT_ThreadRole.h"
#include "KIT/sash/sash-app.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"

HWND gHWND = nullptr;

namespace ideck {

std::unique_ptr<IDeckAPPHost> IDeckAPPHost::sInstance;

IDeckAPPHost* IDeckAPPHost::Create(PlugFactory factory, bool holdAudioServer)
{
  // The earlier host goes first: it holds the devices the new one is about to open.
  sInstance.reset();
  std::unique_ptr<AudioServerHold> hold;
  if (holdAudioServer)
  {
    hold = std::make_unique<AudioServerHold>();
    const std::string exe = platform::ExecutablePath();
    const size_t slash = exe.rfind('/');
    hold->Start(((slash == std::string::npos ? exe : exe.substr(slash + 1)) + " probe").c_str());
  }
  sInstance = std::make_unique<IDeckAPPHost>(factory);
  sInstance->mServerHold = std::move(hold);
  return sInstance.get();
}

void IDeckAPPHost::ReleaseAudioServerHold() { mServerHold.reset(); }

namespace {

using platform::RunLoop;

constexpr unsigned kFirstCallbackPollMs = 5;
constexpr unsigned kStreamWatchMs = 250;
constexpr unsigned kRestartFirstMs = 1000;
constexpr unsigned kRestartMaxMs = 5000;

// The plug-in the application runs, as main() names it.
IDeckAPPHost::PlugFactory gPlugFactory = nullptr;
RunLoop::TimerId gFirstCallbackTimer = 0;
RunLoop::TimerId gStreamWatchTimer = 0;
RunLoop::TimerId gRestartTimer = 0;
unsigned gRestartDelayMs = kRestartFirstMs;

void StopTimer(RunLoop::TimerId& id)
{
  if (id) RunLoop::RemoveTimer(id);
  id = 0;
}

// Reports the running stream once its first callback has come, with the callback's
// CLOCK_MONOTONIC time (taken on the audio thread).
void WatchFirstCallback()
{
  StopTimer(gFirstCallbackTimer);
  gFirstCallbackTimer = RunLoop::AddTimer(kFirstCallbackPollMs, [] {
    IDeckAPPHost* host = IDeckAPPHost::sInstance.get();
    if (!host)
    {
      StopTimer(gFirstCallbackTimer);
      return;
    }
    const int64_t ns = host->GetFirstCallbackTime();
    if (!ns) return;
    const IDeckAPPHost::AppState& s = host->GetActiveState();
    printf("Audio running: %s, \"%s\", %d Hz, %u frames%s; first callback at %lld.%09lld s (monotonic)\n",
           host->GetAudioApiName(), s.mAudioOutDev.Get(), (int)host->GetSampleRate(), host->GetBufferSize(),
           host->IsStaged() ? " (staged)" : "", (long long)(ns / 1000000000), (long long)(ns % 1000000000));
    fflush(stdout);
    StopTimer(gFirstCallbackTimer);
  });
}

void WatchStream();

// Reports a started stream and watches it from then on.
void StreamStarted()
{
  WatchFirstCallback();
  WatchStream();
}

// Without a window nobody can pick another device, so a stream that could not start is
// tried again, less and less often, until a device answers (a sound server started later).
void ScheduleRestart()
{
  StopTimer(gRestartTimer);
  gRestartTimer = RunLoop::AddTimer(gRestartDelayMs, [] {
    StopTimer(gRestartTimer);
    IDeckAPPHost* host = IDeckAPPHost::sInstance.get();
    if (!host) return;
    if (host->RestartAudio())
    {
      printf("Audio started\n");
      fflush(stdout);
      StreamStarted();
      return;
    }
    gRestartDelayMs = std::min(gRestartDelayMs * 2, kRestartMaxMs);
    ScheduleRestart();
  });
}

// A stream whose server or device goes away is said so once and then tried again the way
// a stream that could not start is, until it answers; audio and the MIDI ports come back
// by themselves.
void WatchStream()
{
  StopTimer(gStreamWatchTimer);
  gStreamWatchTimer = RunLoop::AddTimer(kStreamWatchMs, [] {
    IDeckAPPHost* host = IDeckAPPHost::sInstance.get();
    if (host && !host->CheckAudioLost()) return;
    StopTimer(gStreamWatchTimer);
    if (!host) return;
    printf("Audio stopped: the %s server or device went away; trying again until it answers\n",
           host->GetAudioApiName());
    fflush(stdout);
    gRestartDelayMs = kRestartFirstMs;
    ScheduleRestart();
  });
}

void StopAllTimers()
{
  StopTimer(gFirstCallbackTimer);
  StopTimer(gStreamWatchTimer);
  StopTimer(gRestartTimer);
}

// Builds the menu bar and the main window. Only with a display; the window side comes
// later, and until then the application runs on without a window.
void CreateMainWindow() {}

// The window layer's delegate, with the host's terminate path and quit signals.
class AppDelegate : public SASHAppController
{
public:
  AppDelegate() : SASHAppController(SASHAppMain) {}
  void AwakeFromNib() override
  {
    SASH_Internal_SetTerminateHandler([](void*) { platform::Application::Terminate(); });
    SASHAppController::AwakeFromNib();
  }
  // A quit signal takes the path of closing the main window.
  void QuitRequested(int signo) override
  {
    printf("Quitting on signal %d\n", signo);
    fflush(stdout);
    EndApplication();
  }
};

}  // namespace

void EndApplication()
{
  StopAllTimers();
  gHWND = nullptr;
  IDeckAPPHost::sInstance.reset();
  SASH_PostQuitMessage(nullptr);
}

int RunApplication(int argc, char** argv, IDeckAPPHost::PlugFactory factory)
{
  kit::SetThreadRole(kit::ThreadRole::kMain);
  gPlugFactory = factory;
  AppIsSandboxed();
  // Status lines reach a log or a pipe as they are printed.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  AppDelegate delegate;
  const int rc = platform::Application::Main(argc, argv, &delegate);
  StopAllTimers();
  IDeckAPPHost::sInstance.reset();
  return rc;
}

}  // namespace ideck

using ideck::IDeckAPPHost;

INT_PTR SASHAppMain(int code, INT_PTR parm1, INT_PTR parm2)
{
  (void)parm2;
  switch (code)
  {
    case 1:
    {
      // Reaching the sound server takes a while: it is begun while the plug-in is built.
      IDeckAPPHost* host = IDeckAPPHost::Create(ideck::gPlugFactory, true);
      host->Init();
      const bool running = host->TryToChangeAudio();
      host->ReleaseAudioServerHold();
      if (running)
      {
        ideck::StreamStarted();
      }
      else if (platform::Application::IsHeadless())
      {
        printf("Audio could not be started; trying again until a device answers\n");
        fflush(stdout);
        ideck::gRestartDelayMs = ideck::kRestartFirstMs;
        ideck::ScheduleRestart();
      }
      return 0;
    }
    case 2:
      if (platform::Application::IsHeadless())
      {
        printf("No display: running without a window\n");
        fflush(stdout);
      }
      else
      {
        ideck::CreateMainWindow();
      }
      return 0;
    case 3:
      // The main window is destroyed when one exists; there is none without a display.
      return 0;
    case 4: return 0;  // terminate now
    case 153:
      // Main-menu commands go to the main window, which does not exist yet.
      (void)parm1;
      return 0;
    case 256: return 0;  // key events come only with windows
    default: return 0;
  }
}
