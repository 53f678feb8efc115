// The synth base's errors as the user hears of them: on the terminal at once, and in a box
// over the editor. What goes wrong at start-up (a startup bank that does not load, a settings
// file that cannot be made) or away from a command (a learned controller that cannot be
// stored) waits for the open editor and is shown from the main loop.
#include <string>

#include "ICanvas/ICanvas.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "sources/synth.h"

void Synth::tellError(const std::string& text)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "errors are told on the main thread");
  platform::Application::PrintMessage(text.c_str(), "Error");
  mPendingErrors.push_back(text);
  if (EditorWindowIsOpen()) scheduleErrorBoxes();
}

void Synth::OnUIOpen()
{
  ideck::IDeckAPP::OnUIOpen();
  // The window is shown after the editor opens: the boxes come once the loop runs.
  if (!mPendingErrors.empty()) scheduleErrorBoxes();
}

void Synth::scheduleErrorBoxes()
{
  // A box on screen takes the texts that come meanwhile, one after another.
  if (mShowingErrors || platform::RunLoop::HasTimer(mErrorTimer)) return;
  // Fires as soon as the loop runs; its callback removes it before it could repeat.
  const auto show = [this] { showPendingErrors(); };
  mErrorTimer = platform::RunLoop::AddTimer(1000, show, 0);
}

void Synth::showPendingErrors()
{
  platform::RunLoop::RemoveTimer(mErrorTimer);
  mErrorTimer = 0;
  mShowingErrors = true;
  while (!mPendingErrors.empty() && EditorWindowIsOpen())
  {
    const std::string text = mPendingErrors.front();
    mPendingErrors.erase(mPendingErrors.begin());
    GetUI()->ShowMessageBox(text.c_str(), "Error", ideck::icanvas::kMB_OK);
  }
  mShowingErrors = false;
}
