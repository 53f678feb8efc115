// The engine's side of the open editor: the 20 ms idle refresh (bank following, LEDs, the
// Control A/B followers, the transport buttons, the tempo display), rebinding the step
// columns to the shown bank, dimming the synth section, the run-mode, bank-select and
// pivot-key controls, and the answers to the host's About and Help requests. Main thread:
// what processing asks for arrives through the marks of quavermill.refresh.cpp.
#include <cmath>
#include <string>

#include "ICanvas/ICanvas.h"
#include "IDeck/IDeckParameter.h"
#include "qm_version.h"
#include "sources/IHMControls.h"
#include "sources/http.h"
#include "sources/quavermill.h"
#include "sources/quavermill.tags.h"

using ideck::IParam;
using ideck::icanvas::IBlend;
using ideck::icanvas::IControl;
using namespace qmeditor;

namespace {

// Shows or hides a control, marking it dirty only when that changes anything.
void ShowControl(IControl* c, bool show)
{
  if (c && c->IsHidden() == show) c->Hide(!show);
}

// How many idle ticks a transport button may disagree with the engine before it is set
// right: a click lights the button at once, and the engine's status says so a few ticks
// later (the command runs at the next block, the status leaves processing every 20 ms).
constexpr int kTransportPatience = 10;

// Sets a transport button to the engine's flag when the flag changed since the last tick
// (a learned controller, the host) or the two have disagreed for long (a start refused).
void FollowFlag(IControl* button, bool on, bool changed, int& disagreeing)
{
  if (!button) return;
  const double v = button->GetValue(0);
  if ((v >= 0.5) == on)
  {
    disagreeing = 0;
    return;
  }
  if (!changed && ++disagreeing <= kTransportPatience) return;
  disagreeing = 0;
  button->SetValue(1.0 - v, 0);
  button->SetDirty(true, -1);
}

}  // namespace

IControl* Quavermill::getControlByTag(int tag)
{
  return EditorWindowIsOpen() ? GetUI()->GetControlWithTag(tag) : nullptr;
}

void Quavermill::resizeUI(GUI::GUISize size)
{
  static const float kScales[6] = {0.25f, 0.375f, 0.5f, 0.7071f, 1.0f, 2.0f};
  const int i = (int)size;
  Synth::resizeUI(i >= 0 && i < 6 ? kScales[i] : 0.0f);
}

void Quavermill::OnIdle()
{
  // The learn and editor work that processing handed over.
  Synth::OnIdle();
  runEditorRefresh();
  // The sequencer as processing last posted it: the audio thread never calls the editor.
  const SeqStatus& seq = pollSeqStatus();
  if (!EditorWindowIsOpen()) return;
  if (mBankFollow && seq.playing)
  {
    const int bank = seq.step / kStepsPerBank;
    if (bank != mShownBank) setBank(bank);
  }
  updateLEDs();
  if (seq.playing)
  {
    // The synth parameters that Control A and B drive show the values the sequencer sends.
    const int targets[2] = {mControlATarget, mControlBTarget};
    for (int t : targets)
      if (t >= 0 && t <= kSynthAmpVelocity)
        if (IControl* c = GetUI()->GetControlWithParamIdx(t)) c->SetValueFromDelegate(GetParam(t)->GetNormalized(), 0);
  }
  FollowFlag(getControlByTag(kTagPlay), seq.playing, seq.playing != mShownPlaying, mPlayDisagreeing);
  FollowFlag(getControlByTag(kTagRecord), seq.recording, seq.recording != mShownRecording, mRecordDisagreeing);
  mShownPlaying = seq.playing;
  mShownRecording = seq.recording;
  // The tempo display follows the running tempo; it is drawn again only when its digits change.
  const int tempo = shownTempo(mTempo);
  if (tempo != mShownTempo)
  {
    mShownTempo = tempo;
    if (IControl* c = GetUI()->GetControlWithParamIdx(kTempo)) c->SetDirty(false);
  }
}

void Quavermill::updateLEDs()
{
  if (!EditorWindowIsOpen()) return;
  const int c = mEditorSeqStatus.step;
  const int p = c / kStepsPerBank, b = mShownBank;
  // The LEDs show the playing step and the shown bank: nothing to do while both stay.
  if (c == mLedsStep && b == mLedsBank) return;
  mLedsStep = c;
  mLedsBank = b;
  for (int k = 0; k < kNumBanks; ++k)
  {
    ShowControl(getControlByTag(kTagBankLed0 + k), k == p);
    ShowControl(getControlByTag(kTagBankLedBlue0 + k), k == p && b != p);
  }
  for (int s = 0; s < kStepsPerBank; ++s)
  {
    ShowControl(getControlByTag(kTagStepLed0 + s), kStepsPerBank * b + s == c);
    ShowControl(getControlByTag(kTagStepLedBlue0 + s), b != p && s == c % kStepsPerBank);
  }
}

void Quavermill::showSynth()
{
  if (deferEditorRefresh(kRefreshSynth)) return;
  if (!EditorWindowIsOpen()) return;
  const bool active = !mSynthAlwaysDisabled && GetParam(kSynthOnOff)->Value() >= 0.5;
  const IBlend blend = active ? IBlend(ideck::icanvas::kBlendDefault, 1.f) : IBlend(ideck::icanvas::kBlendAdd, 0.3f);
  for (int i = kSynthVolume; i <= kSynthAmpVelocity; ++i)
    if (IControl* c = GetUI()->GetControlWithParamIdx(i)) c->SetBlend(blend);
}

void Quavermill::updateRunMode()
{
  if (deferEditorRefresh(kRefreshRunMode)) return;
  if (!EditorWindowIsOpen()) return;
  for (int m = 0; m < kNumRunModes; ++m)
    if (IControl* c = getControlByTag(kTagRunMode0 + m)) c->SetValueFromDelegate(m == mRunMode ? 1.0 : 0.0, 0);
}

void Quavermill::updateTransposeMode()
{
  if (deferEditorRefresh(kRefreshTransposeMode)) return;
  if (!EditorWindowIsOpen()) return;
  if (IControl* c = getControlByTag(kTagPivotKey))
    if (c->IsDisabled() != (bool)mNoteTranspose) c->SetDisabled(mNoteTranspose);
}

void Quavermill::updateControl(int index, double normalized)
{
  if (deferParamToEditor(index)) return;
  if (!EditorWindowIsOpen()) return;
  if (IControl* c = GetUI()->GetControlWithParamIdx(index)) c->SetValueFromDelegate(normalized, 0);
}

void Quavermill::setBank(int bank)
{
  if (bank < 0 || bank >= kNumBanks) return;
  mShownBank = bank;
  showBank();
}

void Quavermill::updateBankSelect()
{
  if (!EditorWindowIsOpen()) return;
  const int bank = mShownBank;
  for (int k = 0; k < kNumBanks; ++k)
    if (IControl* c = getControlByTag(kTagBankSelect0 + k)) c->SetValueFromDelegate(k == bank ? 1.0 : 0.0, 0);
}

void Quavermill::showBank()
{
  if (deferEditorRefresh(kRefreshBank)) return;
  updateBankSelect();
  showStepGraphics();
}

void Quavermill::showStepGraphics()
{
  if (deferEditorRefresh(kRefreshStepGraphics)) return;
  if (!EditorWindowIsOpen()) return;
  // Per column, in this order: Skip, Pitch, Octave, Velocity, Gate, Control A, Control B, Mute.
  static const int kColumnTags[8] = {kTagStepNumber0,    kTagStepKnob0,      kTagStepKnob0 + 16, kTagStepKnob0 + 32,
                                     kTagStepKnob0 + 48, kTagStepKnob0 + 64, kTagStepKnob0 + 80, kTagMute0};
  static const int kColumnRows[8] = {kRowSkip, kRowPitch,    kRowOctave,   kRowVelocity,
                                     kRowGate, kRowControlA, kRowControlB, kRowMute};
  const int first = kStepsPerBank * mShownBank;
  for (int s = 0; s < kStepsPerBank; ++s)
    for (int i = 0; i < 8; ++i)
      setSeqControl(getControlByTag(kColumnTags[i] + s), rowIndex(kColumnRows[i]) + first + s);
}

void Quavermill::setSeqControl(IControl* control, int index)
{
  if (!control) return;
  const IParam* p = getParameter(index);
  if (!p) return;
  control->SetValueFromDelegate(NormalisedValueOf(*p), 0);
  // Rebinding marks the control dirty: only a control whose binding changes is drawn again.
  if (control->GetParamIdx(0) != index) control->SetParamIdx(index, 0);
}

void Quavermill::redrawParamControls()
{
  if (deferEditorRefresh(kRefreshParamControls)) return;
  if (!EditorWindowIsOpen()) return;
  updateBankSelect();
  showStepGraphics();
  updateRunMode();
  updateTransposeMode();
}

void Quavermill::OnRestoreState()
{
  Synth::OnRestoreState();
  redrawParamControls();
}

bool Quavermill::OnHostRequestingAboutBox()
{
  if (!EditorWindowIsOpen()) return false;
  GetUI()->ShowMessageBox("Version " QM_VERSION_STRING
                          "\n\nA MIDI step sequencer with a synth voice, by Tinderholm Ravir.",
                          "Quavermill", ideck::icanvas::kMB_OK);
  return true;
}

bool Quavermill::OnHostRequestingProductHelp()
{
  if (!EditorWindowIsOpen()) return false;
  const std::string url = std::string(versioncheck::kMakerWebAddress) + "/ravir/dl.php?file=quavermill_manual_1_2";
  return GetUI()->OpenURL(url.c_str());
}
