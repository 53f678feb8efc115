// The editor is the main thread's. When processing changes what the editor shows (a bank
// chosen by a controller, a run mode, a parameter driven by MIDI, a recorded step), the
// editor functions do not touch the controls from the audio thread: they mark what needs
// showing, and the main thread's next idle tick shows the engine's state as it is then.
// Marks are atomic bits, so marking neither allocates nor locks, and a burst of changes
// costs one refresh.
#include "sources/quavermill.h"

bool Quavermill::deferEditorRefresh(uint32_t what)
{
  if (!mThreads.MustPostToMain()) return false;
  mEditorRefresh.fetch_or(what, std::memory_order_acq_rel);
  OnMainWorkQueued();
  return true;
}

bool Quavermill::deferParamToEditor(int index)
{
  if (!mThreads.MustPostToMain()) return false;
  if (index >= 0 && index <= kLastParam)
    mParamsToShow[index / 64].fetch_or(uint64_t(1) << (index % 64), std::memory_order_acq_rel);
  OnMainWorkQueued();
  return true;
}

void Quavermill::runEditorRefresh()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "the editor is refreshed by the main thread's timer");
  if (!OnMainThread()) return;

  // Parameters first: a bank shown afterwards rebinds its step columns to current values.
  for (int w = 0; w < kParamsToShowWords; ++w)
  {
    uint64_t bits = mParamsToShow[w].exchange(0, std::memory_order_acq_rel);
    while (bits)
    {
      const int b = __builtin_ctzll(bits);
      bits &= bits - 1;
      const int index = w * 64 + b;
      if (const ideck::IParam* p = getParameter(index)) updateControl(index, p->GetNormalized());
    }
  }

  const uint32_t what = mEditorRefresh.exchange(0, std::memory_order_acq_rel);
  if (what & kRefreshParamControls)
  {
    // Bank buttons, step columns, run-mode buttons and the transpose control at once.
    redrawParamControls();
  }
  else
  {
    if (what & kRefreshBank) showBank();
    if ((what & kRefreshStepGraphics) && !(what & kRefreshBank)) showStepGraphics();
    if (what & kRefreshRunMode) updateRunMode();
    if (what & kRefreshTransposeMode) updateTransposeMode();
  }
  if (what & kRefreshSynth) showSynth();
}
