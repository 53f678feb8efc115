// The quits: one the user asks for (File > Quit, Ctrl+Q, the main window's close), which,
// while the plug-in's bank holds changes that were never saved, asks in a box over the
// main window whether to save them first; and one that does not ask (a quit signal). A
// lost display and a run without a window never ask either (IDeckAPP_main.cpp). Called by
// the main window's procedure and the application delegate; main thread.
#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/APP/IDeckAPP_main.h"
#include "KIT/sash/sash-msgbox.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/RunLoop.h"

namespace ideck {

namespace {

// Set from the moment a quit is to be asked about until the answer is carried out: a
// further quit meanwhile (Ctrl+Q in the box or in the save's chooser) is the same one.
bool gAsking = false;
// Set once a quit that does not ask is on its way: no question comes after it.
bool gQuitting = false;

// Whether the application may end now: nothing to save, Don't Save, or Save and the bank
// written. Cancel, Escape, closing the box, and a save that failed or was cancelled keep it
// running with nothing changed.
bool MayQuit()
{
  IDeckAPPHost* host = IDeckAPPHost::sInstance.get();
  IDeckAPP* plug = host ? host->GetPlug() : nullptr;
  if (!gHWND || !plug || !plug->HasUnsavedBankChanges()) return true;
  static const SASH_MessageBoxLabel kLabels[] = {{IDYES, "&Save"}, {IDNO, "&Don't Save"}, {IDCANCEL, "Cancel"}};
  const int answer =
    SASH_MessageBoxWithLabels(gHWND, "Save changes to the bank before quitting?", "Quit", MB_YESNOCANCEL, kLabels, 3);
  // A quit signal ends the box as Cancel would, and then goes on by itself.
  if (answer == IDNO) return true;
  return answer == IDYES && plug->SaveBankInteractively();
}

void AskThenQuit()
{
  // After a quit that does not ask, its EndApplication follows.
  const bool quit = !gQuitting && MayQuit();
  gAsking = false;
  if (!quit) return;
  if (gHWND)
    DestroyWindow(gHWND);
  else
    EndApplication();
}

}  // namespace

bool DialogsOpen()
{
  return platform::Application::ModalWindow() || platform::RunLoop::NestedDepth() > 0 ||
         platform::DesktopDialogRunning();
}

void QuitApplication()
{
  gQuitting = true;
  platform::Application::EndModalRuns([] {
    gQuitting = false;
    EndApplication();
  });
}

void RequestQuit()
{
  if (gAsking) return;
  gAsking = true;
  // Open dialogs end first, as Cancel would; the question comes from the main loop then.
  if (DialogsOpen())
    platform::Application::EndModalRuns([] { AskThenQuit(); });
  else
    AskThenQuit();
}

}  // namespace ideck
