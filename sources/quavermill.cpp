// The instrument object: its configuration and construction, how parameter changes reach
// the engine, block processing, the state chunk and the engine's calls into the editor.
#include "sources/quavermill.h"

#include <cmath>
#include <cstring>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "IDeck/IDeckPaths.h"
#include "KIT/KIT_Mutex.h"

using ideck::IParam;
using ideck::icanvas::GetGraphicsBridge;
using ideck::icanvas::IControl;
using ideck::icanvas::IGraphicsBridge;

namespace {

// Editor control tags the engine sets.
constexpr int kTagBank1 = 2100;
constexpr int kTagRunMode0 = 2183;

}  // namespace

const double Quavermill::ppqScaler[kNumDivisions] = {
  16.0, 12.0, 8.0, 6.0, 4.0, 3.0, 2.0, 1.5, 1.3333333333333333, 1.0,
  0.75, 0.6666666666666666, 0.5, 0.375, 0.3333333333333333, 0.25, 0.1875, 0.16666666666666666, 0.125, 0.0625,
};

namespace ideck {

IDeckAPP* MakePlug(const InstanceInfo& info)
{
  static KIT_Mutex sMutex;
  KIT_MutexLock lock(&sMutex);
  return new Quavermill(info);
}

}  // namespace ideck

ideck::Config Quavermill::MakeConfig()
{
  ideck::Config c;
  c.nParams = kNumParams;
  c.nPresets = kNumPrograms;
  c.channelIOStr = "0-2";
  c.pluginName = "Quavermill";
  c.productName = "Quavermill";
  c.makerName = "Tinderholm Ravir";
  c.version = 0x00010201;
  c.uniqueId = ideck::FourCC("thQm");
  c.makerId = ideck::FourCC("TiHo");
  c.latency = 0;
  c.midiIn = true;
  c.midiOut = true;
  c.mpe = true;
  c.stateChunks = true;
  c.plugType = ideck::kPlugTypeInstrument;
  c.hasUI = true;
  c.editorWidth = 884;
  c.editorHeight = 670;
  c.minWidth = 294;
  c.maxWidth = 2652;
  c.minHeight = 223;
  c.maxHeight = 2010;
  c.hostResize = false;
  c.bundleId = ideck::kAppBundleID;
  c.appGroupId = "group.com.tinderholmravir.quavermill";
  return c;
}

Quavermill::Quavermill(const ideck::InstanceInfo& info)
  : Synth(info, MakeConfig())
{
  mStateVersion = kStateVersion;
  mTickLength = 0;

  initParameters();
  createGraphics();

  if (!LoadBankFromFXB(mStartupFxb.Get()))
  {
    mStartupFxb.Set("");
    initAllPrograms();
  }
}

Quavermill::~Quavermill() = default;

// ---------------------------------------------------------------------------------------
// Parameters

ideck::IParam* Quavermill::getParameter(int index)
{
  if (index < 0 || index > kLastParam) return nullptr;
  if (index < kFirstStepParam) return GetParam(index);
  const int i = index - kFirstStepParam;
  return &mSteps[i / kNumSteps][i % kNumSteps];
}

const ideck::IParam* Quavermill::getParameter(int index) const
{
  return const_cast<Quavermill*>(this)->getParameter(index);
}

ideck::IParam* Quavermill::getStepParam(int row, int step)
{
  if (row < 0 || row >= kNumRows || step < 0 || step >= kNumSteps) return nullptr;
  return &mSteps[row][step];
}

void Quavermill::OnParamChange(int index)
{
  Synth::OnParamChange(index);
  if (index < 0 || index >= kNumParams) return;  // step parameters are read when needed
  const IParam* param = GetParam(index);
  if (!param) return;
  const double v = param->Value();

  switch (index)
  {
    case kSynthOnOff: showSynth(); break;
    case kTempo:
      if (!mSync) mTempo = std::round(v * 1000.0) * 0.001;
      setClockPeriods();
      break;
    case kSync:
    {
      mSync = v >= 0.5;
      const double t = mSync ? GetTransportInfo().mTempo : GetParam(kTempo)->Value();
      mTempo = std::round(t * 1000.0) * 0.001;
      setClockPeriods();
      break;
    }
    case kDivision:
      mDivision = (int)std::floor(v);
      setClockPeriods();
      break;
    case kSwing:
      mSwing = v * 0.01;
      setClockPeriods();
      break;
    case kResetOnPlay: mResetOnPlay = v >= 0.5; break;
    case kLoop: mLoop = v >= 0.5; break;
    case kMode:
      mRunMode = (int)std::floor(v);
      updateRunMode();
      break;
    case kNotePlay: mNotePlay = v >= 0.5; break;
    case kNoteStop: mNoteStop = v >= 0.5; break;
    case kNoteTranspose:
      mNoteTranspose = v >= 0.5;
      updateTransposeMode();
      break;
    case kPivotKey: mPivotKey = (int)std::floor(v); break;
    case kMidiChannel: mMidiChannel = (int)std::floor(v) - 1; break;
    case kControlA: mControlATarget = (int)std::floor(v); break;
    case kControlB: mControlBTarget = (int)std::floor(v); break;
    default:
      if (index >= kSynthVolume && index <= kSynthAmpVelocity) mVoice.setParam(index, v);
      // The bank switches are read directly by the sequencer.
      break;
  }
}

void Quavermill::SendParameterValueFromUI(int index, double normalized)
{
  if (index < 0 || index > kLastParam) return;
  if (index < kFirstStepParam)
  {
    Synth::SendParameterValueFromUI(index, normalized);
    return;
  }
  // Step parameters are the instrument's own: no host and no editor are told.
  getParameter(index)->SetNormalized(normalized);
  OnParamChange(index);
}

// ---------------------------------------------------------------------------------------
// Processing

void Quavermill::setClockPeriods()
{
  if (mTempo <= 0.0) mTempo = 120.0;
  int division = mDivision;
  if (division < 0) division = 0;
  if (division >= kNumDivisions) division = kNumDivisions - 1;
  const double samplesPerBeat = 60.0 / mTempo * GetSampleRate();
  const double stepLength = samplesPerBeat * ppqScaler[division];
  const double pairLength = 2.0 * stepLength;
  const double period0 = mSwing * pairLength;
  mSamplesPerBeat = samplesPerBeat;
  mStepLength = stepLength;
  mPairLength = pairLength;
  mStepPeriods[0] = period0;
  mStepPeriods[1] = pairLength - period0;
}

void Quavermill::OnReset()
{
  Synth::OnReset();

  const double sampleRate = GetSampleRate();
  if (sampleRate != mSampleRateLastSeen)
  {
    mSampleRateLastSeen = sampleRate;
    mIdleInterval = (int)(sampleRate / 50.0);
    mIdleCounter = 0;
    mVoice.setSampleRate(sampleRate);
  }

  mFirstStepPending = true;
  // The tempo starts at 120 whatever the Tempo parameter holds, until it or Sync changes.
  mTempo = 120.0;
  setClockPeriods();
  mPanGains[0] = mPanGains[1] = kCenterPan;
}

bool Quavermill::voiceEnabled() const
{
  return !mSynthAlwaysDisabled && GetParam(kSynthOnOff)->Value() >= 0.5;
}

void Quavermill::ProcessBlock(double** inputs, double** outputs, int frames)
{
  (void)inputs;
  double* out0 = outputs ? outputs[0] : nullptr;
  double* out1 = outputs ? outputs[1] : nullptr;
  if (frames <= 0) return;
  if (out0) memset(out0, 0, sizeof(double) * (size_t)frames);
  if (out1) memset(out1, 0, sizeof(double) * (size_t)frames);

  // The editor's refresh, about 50 times a second of audio.
  mIdleCounter -= frames;
  if (mIdleCounter <= 0)
  {
    OnIdle();
    mIdleCounter = mIdleInterval;
  }

  // Without a control tick (no reset yet) the block cannot be cut into ticks.
  if (mTickLength <= 0) return;

  // The block in pieces that end at control ticks and at the block's end.
  int offset = 0;
  int remaining = frames;
  while (remaining > 0)
  {
    int piece;
    if (mTickCounter > 0)
    {
      if (mTickCounter >= remaining)
      {
        mTickCounter -= remaining;
        piece = remaining;
      }
      else
      {
        piece = mTickCounter;
        mTickCounter = 0;
      }
    }
    else
    {
      mVoice.update(false);
      if (mTickLength <= remaining)
      {
        piece = mTickLength;
      }
      else
      {
        piece = remaining;
        mTickCounter = mTickLength - remaining;
      }
    }

    handleMidiEvents(piece);

    // The step clock and the note slots run here, sample by sample, once the sequencer
    // is part of the engine.

    if (voiceEnabled() && out0 && out1)
      mVoice.render(out0 + offset, out1 + offset, piece, mPanGains[0], mPanGains[1]);

    offset += piece;
    remaining -= piece;
  }
}

// The state chunk and the program operations are in quavermill.state.cpp.

// ---------------------------------------------------------------------------------------
// The engine's calls into the editor. Each does nothing while the editor window is closed.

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
  if (!EditorWindowIsOpen()) return;
  if (mBankFollow && mPlaying)
  {
    const int bank = mCurrentStep / kStepsPerBank;
    if (bank != mShownBank) setBank(bank);
  }
  if (mPlaying)
  {
    // The synth parameters that Control A and B drive show their current values.
    const int targets[2] = {mControlATarget, mControlBTarget};
    for (int t : targets)
      if (t >= 0 && t <= kSynthAmpVelocity) updateControl(t, GetParam(t)->GetNormalized());
  }
}

void Quavermill::showSynth()
{
  if (!EditorWindowIsOpen()) return;
  // The synth controls are drawn by the editor according to voiceEnabled().
}

void Quavermill::updateRunMode()
{
  if (!EditorWindowIsOpen()) return;
  IGraphicsBridge* bridge = GetGraphicsBridge();
  for (int m = 0; m < 5; ++m)
  {
    IControl* c = bridge->GetControlWithTag(GetUI(), kTagRunMode0 + m);
    if (c) bridge->SetValueFromDelegate(c, m == mRunMode ? 1.0 : 0.0, 0);
  }
}

void Quavermill::updateTransposeMode()
{
  if (!EditorWindowIsOpen()) return;
  // The control tagged 42 would follow Note->Transpose; no control of the editor carries
  // that tag, so nothing changes on screen.
}

void Quavermill::updateControl(int index, double normalized)
{
  if (!EditorWindowIsOpen()) return;
  IGraphicsBridge* bridge = GetGraphicsBridge();
  ideck::icanvas::ICanvas* ui = GetUI();
  const int n = bridge->NControls(ui);
  for (int i = 0; i < n; ++i)
  {
    IControl* c = bridge->GetControl(ui, i);
    if (!c) continue;
    const int vals = bridge->NVals(c);
    for (int j = 0; j < vals; ++j)
      if (bridge->GetParamIdx(c, j) == index) bridge->SetValueFromDelegate(c, normalized, j);
  }
}

void Quavermill::setBank(int bank)
{
  if (bank < 0 || bank >= kNumBanks) return;
  mShownBank = bank;
  if (EditorWindowIsOpen())
  {
    IGraphicsBridge* bridge = GetGraphicsBridge();
    for (int b = 0; b < kNumBanks; ++b)
    {
      IControl* c = bridge->GetControlWithTag(GetUI(), kTagBank1 + b);
      if (c) bridge->SetValueFromDelegate(c, b == bank ? 1.0 : 0.0, 0);
    }
  }
  showStepGraphics();
}

void Quavermill::showStepGraphics()
{
  if (!EditorWindowIsOpen()) return;
  // The step columns follow the shown bank: the editor binds them to its step parameters.
}

void Quavermill::redrawParamControls()
{
  if (!EditorWindowIsOpen()) return;
  setBank(mShownBank);
  updateRunMode();
  updateTransposeMode();
}
