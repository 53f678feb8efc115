// The instrument object: its configuration and construction, how parameter changes reach
// the engine, block processing, the state chunk and the engine's calls into the editor.
#include "sources/quavermill.h"

#include <cmath>
#include <cstring>

#include "ICanvas/ICanvas.h"
#include "IDeck/IDeckPaths.h"
#include "KIT/KIT_Mutex.h"
#include "qm_version.h"

using ideck::IParam;

const double Quavermill::ppqScaler[kNumDivisions] = {
  16.0,  12.0,   8.0,
  6.0,   4.0,    3.0,
  2.0,   1.5,    1.3333333333333333,
  1.0,   0.75,   0.6666666666666666,
  0.5,   0.375,  0.3333333333333333,
  0.25,  0.1875, 0.16666666666666666,
  0.125, 0.0625,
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
  c.version = QM_VERSION_HEX;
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
  // Up to the largest size of the size menu (800%: scale 2 of the 1768 x 1340 canvas).
  c.minWidth = 294;
  c.maxWidth = 3536;
  c.minHeight = 223;
  c.maxHeight = 2680;
  c.hostResize = false;
  c.bundleId = ideck::kAppBundleID;
  c.appGroupId = "group.com.tinderholmravir.quavermill";
  return c;
}

Quavermill::Quavermill(const ideck::InstanceInfo& info) : Synth(info, MakeConfig())
{
  mStateVersion = kStateVersion;
  mTickLength = 0;

  initParameters();
  SetMakeGraphicsFunc([this] { return MakeGraphics(*this, 884, 670, 60, 1.f); });
  createGraphics();

  // The startup bank, else the factory bank: tried once each.
  initAllPrograms();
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
      if (!mSync) mTempo = keptTempo(v);
      setClockPeriods();
      break;
    case kSync:
    {
      mSync = v >= 0.5;
      const double t = mSync ? GetTransportInfo().mTempo : GetParam(kTempo)->Value();
      mTempo = keptTempo(t);
      setClockPeriods();
      break;
    }
    case kDivision:
      mDivision = (int)std::floor(v);
      setClockPeriods();
      break;
    case kSwing:
      mSwingPercent = v;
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
  // The clock follows the Tempo parameter, or the host's tempo under Sync.
  const double tempo = mSync ? GetTransportInfo().mTempo : GetParam(kTempo)->Value();
  mTempo = keptTempo(tempo);
  setClockPeriods();
  mPanGains[0] = mPanGains[1] = kCenterPan;
}

bool Quavermill::voiceEnabled() const { return !mSynthAlwaysDisabled && GetParam(kSynthOnOff)->Value() >= 0.5; }

// The state chunk and the program operations are in quavermill.state.cpp.

// The editor's layout is in quavermill.layout.cpp, its refresh in quavermill.editor.cpp.
