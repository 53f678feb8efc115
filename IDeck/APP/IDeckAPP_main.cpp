// The application entry and the application delegate that drives it: the host is made when
// the application is loaded, and deleted the way closing the main window deletes it.
#include "IDeck/APP/IDeckAPP_main.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_diag.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/APP/IDeckAPP_soundhelp.h"
#include "IDeck/APP/IDeckAPP_soundnotice.h"
#include "IDeck/IDeckPaths.h"
#include "KIT/KIT_StartupTrace.h"
#include "KIT/KIT_ThreadRole.h"
#include "KIT/sash/sash-app.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-menu.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash.h"
#include "platform/Application.h"
#include "platform/Display.h"
#include "platform/Event.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/gpu/Gpu.h"

HWND gHWND = nullptr;

namespace ideck {

std::unique_ptr<IDeckAPPHost> IDeckAPPHost::sInstance;

IDeckAPPHost* IDeckAPPHost::Create(PlugFactory factory, const char* jackClientName)
{
  // The earlier host goes first: it holds the devices the new one is about to open.
  sInstance.reset();
  // Reaching the JACK server takes a while: it is begun while the plug-in is built.
  std::unique_ptr<JackClient> jack;
  if (jackClientName && *jackClientName) jack = std::make_unique<JackClient>(jackClientName);
  sInstance = std::make_unique<IDeckAPPHost>(factory);
  if (jack)
  {
    sInstance->mJack = std::move(jack);
    sInstance->mJack->SetHandler(sInstance.get());
  }
  return sInstance.get();
}

namespace {

using platform::RunLoop;

constexpr unsigned kFirstCallbackPollMs = 5;
constexpr unsigned kStreamWatchMs = 250;
// A stream that could not start is tried again after 1 s, then every 2 s: a server started
// later plays within a few seconds.
constexpr unsigned kRestartFirstMs = 1000;
constexpr unsigned kRestartMaxMs = 2000;
// How long the process waits at its end for a JACK client's close that a slow server holds.
constexpr int kJackCloseAtExitMs = 5000;

// The plug-in the application runs, and its product's name, as main() names them.
IDeckAPPHost::PlugFactory gPlugFactory = nullptr;
const char* gProductName = nullptr;
RunLoop::TimerId gFirstCallbackTimer = 0;
RunLoop::TimerId gStreamWatchTimer = 0;
RunLoop::TimerId gRestartTimer = 0;
unsigned gRestartDelayMs = kRestartFirstMs;
// A JACK client's close held by its server was said since the last stream.
bool gHeldCloseSaid = false;
// The stock main menu, made at launch with a display.
HMENU gStockMenu = nullptr;

void StopTimer(RunLoop::TimerId& id)
{
  if (id) RunLoop::RemoveTimer(id);
  id = 0;
}

// Reports the running stream once its first callback has come; with the audio detail on,
// also the callback's CLOCK_MONOTONIC time (taken on the audio thread).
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
    printf("Audio running on %s, \"%s\", %d Hz, %u frames%s\n", host->GetAudioApiName(), host->GetStreamOutputName(),
           (int)host->GetSampleRate(), host->GetBufferSize(), host->IsStaged() ? " (staged)" : "");
    fflush(stdout);
    AudioDetail("Audio: first callback at %lld.%09lld s (monotonic)", (long long)(ns / 1000000000),
                (long long)(ns % 1000000000));
    StopTimer(gFirstCallbackTimer);
  });
}

void WatchStream();

// Reports a started stream and watches it from then on; a message that there was no sound
// closes.
void StreamStarted()
{
  WatchFirstCallback();
  WatchStream();
  SoundIsBack();
  gHeldCloseSaid = false;
}

// A close that the JACK server holds lets no client of ours connect until it returns: said
// once, on the terminal and in the window, while the stream on JACK is tried again; the box
// closes once the sound runs.
void SayIfCloseIsHeld()
{
  IDeckAPPHost* host = IDeckAPPHost::sInstance.get();
  if (gHeldCloseSaid || !host || !host->AudioRunsOnJack() || !JackClient::LibraryStuck()) return;
  gHeldCloseSaid = true;
  const std::string text = SoundHeldByServerMessage();
  printf("%s\n", text.c_str());
  fflush(stdout);
  SaySound(text);
}

// A stream that could not start is tried again, less and less often, until a device
// answers (a sound server started later), with a window or without: the cause was said
// once, and sound then comes by itself. While Preferences is open the settings applied
// there are tried, when the dialog leaves the devices to the host.
void ScheduleRestart()
{
  SayIfCloseIsHeld();
  StopTimer(gRestartTimer);
  gRestartTimer = RunLoop::AddTimer(gRestartDelayMs, [] {
    StopTimer(gRestartTimer);
    IDeckAPPHost* host = IDeckAPPHost::sInstance.get();
    if (!host) return;
    // A stream that Preferences started meanwhile is the user's: only watched from now on.
    if (RestartAudioAsApplied(*host))
    {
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
    if (host && !host->CheckAudioLost())
    {
      // A chosen device missing after a restart and back now plays: reported as a new stream.
      if (WatchChosenDevices(*host) == IDeckAPPHost::Reconciled::kStreamRestarted) WatchFirstCallback();
      return;
    }
    StopTimer(gStreamWatchTimer);
    if (!host) return;
    printf("Audio stopped: the %s server or device went away; trying again\u2026\n", host->GetAudioApiName());
    fflush(stdout);
    SaySound(SoundLostMessage(host->GetSoundSystem()));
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
    QuitApplication();
  }
};

}  // namespace

void RetryAudioSoon()
{
  gRestartDelayMs = kRestartFirstMs;
  ScheduleRestart();
}

INT_PTR DialogKeyToEditor(INT_PTR keyMsg, INT_PTR event)
{
  const auto* msg = reinterpret_cast<const SASH_KeyMsg*>(keyMsg);
  const auto* e = reinterpret_cast<const platform::Event*>(event);
  if (!msg || !e || e->type != platform::Event::Type::KeyDown) return 0;
  platform::View* target = SASH_ViewOf(msg->hwnd);
  if (!target) return 0;
  // Text controls keep their keys.
  if (auto* control = dynamic_cast<SashControl*>(target); control && !strcmp(control->GetSashClass(), "Edit")) return 0;
  int flags = 0;
  const int key = SASH_MacKeyToWindowsKey(e, &flags);
  if (flags & ~(SASH_KEYFLAG_VIRTKEY | SASH_KEYFLAG_EXTENDED)) return 0;
  if (key != VK_ESCAPE && key != VK_RETURN) return 0;
  target->KeyDown(*e);
  return 1;
}

void EndApplication()
{
  // The window's WM_DESTROY calls back here once it has closed the editor.
  if (gHWND)
  {
    DestroyWindow(gHWND);
    return;
  }
  StopAllTimers();
  gHWND = nullptr;
  IDeckAPPHost::sInstance.reset();
  SASH_PostQuitMessage(nullptr);
}

bool AwaitJackClosesAtExit()
{
  if (!JackClient::ThreadLeftBehind()) return false;
  if (!JackClient::WaitClosesLeftBehind(kJackCloseAtExitMs))
    printf("The JACK server did not close %s's client within %d s; it removes the client by itself once it "
           "answers again.\n",
           gProductName ? gProductName : "the application", kJackCloseAtExitMs / 1000);
  fflush(stdout);
  return true;
}

namespace {

// The process's exit code when the display goes away under it.
constexpr int kDisplayLostExitCode = 3;

// The X server went away: audio and MIDI close as a quit closes them (the stream fades
// out, the ports go, a close that a slow server holds is waited for), while the windows,
// which can no longer be touched, are left. The process then ends without the libraries'
// teardown.
int DisplayLost()
{
  printf("The display went away: closing audio and MIDI, then quitting\n");
  fflush(stdout);
  if (IDeckAPPHost* host = IDeckAPPHost::sInstance.get()) host->CloseDevices();
  AwaitJackClosesAtExit();
  return kDisplayLostExitCode;
}

}  // namespace

int RunApplication(int argc, char** argv, IDeckAPPHost::PlugFactory factory, const char* productName)
{
  kit::SetThreadRole(kit::ThreadRole::kMain);
  kit::StartupMark("main");
  // Before any device is touched: the sound libraries print through our handlers.
  InitAudioDiagnostics();
  gPlugFactory = factory;
  gProductName = productName;
  AppIsSandboxed();
  // Status lines reach a log or a pipe as they are printed.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // The windows are made on the display when one opens; without one (none named, or the
  // one named does not answer) the application runs headless. The editor draws through the
  // GPU layer, whose driver starts on a thread of its own once GTK's libraries are in: the
  // loader takes one library at a time, and the driver's (its compiler's) is long, while
  // GTK's start, the instrument's build and the JACK connection need no loading.
  if (platform::Application::DisplayAvailable())
  {
    platform::PrepareDisplayEnvironment();
    // The editor's images decode while the display opens, the instrument is built and the
    // audio connects; the editor's layout takes them.
    IDeckAPP::PreloadImages(platform::ResourceFolder(), EditorImageFiles());
  }
  const auto waiting = [] { printf("Waiting for the display %s to answer\u2026\n", getenv("DISPLAY")); };
  if (platform::Application::DisplayAvailable() &&
      !platform::OpenDisplay(platform::gpu::Device::PrepareDriver, waiting))
  {
    if (const int signo = platform::DisplayWaitEndedBy())
    {
      // Nothing is open yet: a quit signal during the wait ends the application at once.
      printf("Quitting on signal %d\n", signo);
      IDeckAPP::EndImagePreload();
      return 0;
    }
    if (platform::DisplayTimedOut()) printf("The display %s does not answer; giving up on it\n", getenv("DISPLAY"));
    unsetenv("DISPLAY");
  }
  kit::StartupMark("display opened");
  platform::SetDisplayLostHandler(DisplayLost);
  AppDelegate delegate;
  const int rc = platform::Application::Main(argc, argv, &delegate);
  IDeckAPP::EndImagePreload();
  StopAllTimers();
  IDeckAPPHost::sInstance.reset();
  if (gStockMenu) DestroyMenu(gStockMenu);
  gStockMenu = nullptr;
  return rc;
}

}  // namespace ideck

using ideck::IDeckAPPHost;

INT_PTR SASHAppMain(int code, INT_PTR parm1, INT_PTR parm2)
{
  switch (code)
  {
    case 1:
    {
      IDeckAPPHost* host = IDeckAPPHost::Create(ideck::gPlugFactory, ideck::gProductName);
      kit::StartupMark("instrument made");
      host->Init();
      kit::StartupMark("host initialised");
      const bool running = host->TryToChangeAudio();
      kit::StartupMark("audio started");
      if (running)
      {
        ideck::StreamStarted();
      }
      else
      {
        // With a window the message says so; without one, this line.
        if (platform::Application::IsHeadless()) printf("Audio could not be started; trying again\u2026\n");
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
        // Without an editor the main thread ticks only when processing hands something over.
        if (IDeckAPPHost* host = IDeckAPPHost::sInstance.get())
          if (ideck::IDeckAPP* plug = host->GetPlug()) plug->SetTickOnDemand();
      }
      else
      {
        // The stock main menu stands in for the one the platform's interface file gives.
        if (!SASH_GetCurrentMenu())
        {
          ideck::gStockMenu = ideck::CreateStockMainMenu();
          SASH_SetCurrentMenu(ideck::gStockMenu);
        }
        ideck::CreateMainWindow();
        kit::StartupMark("main window made");
      }
      return 0;
    case 3:
      if (gHWND) DestroyWindow(gHWND);
      return 0;
    case 4: return 0;  // terminate now
    case 153:
      if (gHWND && (parm1 & 0xFFFF)) SendMessage(gHWND, WM_COMMAND, (WPARAM)(parm1 & 0xFFFF), 0);
      return 0;
    case 256: return ideck::DialogKeyToEditor(parm1, parm2);
    default: return 0;
  }
}
