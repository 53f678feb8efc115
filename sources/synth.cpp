// The synth base: construction, reset, held keys, programs and tuning.
#include "sources/synth.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ICanvas/ICanvas.h"
#include "IDeck/IDeckParameter.h"
#include "IDeck/IDeckPaths.h"
#include "KIT/sash/sash-ini.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "sources/mts-esp/libMTSClient.h"

// ---------------------------------------------------------------------------------------
// Held keys

void HeldKeys::Add(int key, int velocity)
{
  if (key < 0 || key >= kNumKeys) return;
  if (velocity <= 0)
  {
    Remove(key);
    return;
  }
  if (mVelocity[key] == 0) ++mCount;
  mVelocity[key] = velocity;
}

void HeldKeys::Remove(int key)
{
  if (key < 0 || key >= kNumKeys || mVelocity[key] == 0) return;
  mVelocity[key] = 0;
  --mCount;
}

void HeldKeys::Clear()
{
  for (int& v : mVelocity) v = 0;
  mCount = 0;
}

// ---------------------------------------------------------------------------------------
// Construction

Synth::Synth(const ideck::InstanceInfo& info, const ideck::Config& config)
    : ideck::IDeckAPP(info, config), mMidiQueue(kMidiQueueSize, kMidiQueueSize)
{
  for (std::atomic<int>& target : mControllerMap) target = -1;

  // Where the instrument's files are: the application's resources, the user's home, the
  // settings file in the maker's settings folder.
  ideck::PluginPath(mPluginPath, ideck::kAppBundleID);
  const char* home = getenv("HOME");
  mHomePath.Set(home ? home : "");
  const std::string iniPath = platform::ConfigFolder() + "/TinderholmRavir/quavermill.ini";
  mIniPath.Set(iniPath.c_str());
  mProgramPath.Set(mHomePath.Get());
  // A settings file saved without what could not be read of it (this one, or the host's) is
  // told as the startup bank that does not load is.
  mIniNoticeHandler = SASH_Ini_AddNoticeHandler([this](const std::string& text) { tellError(text); });
  prepareSettingsFile();

  mVoice.setHost(this);
  mMTSClient = MTS_RegisterClient();
}

Synth::~Synth()
{
  SASH_Ini_RemoveNoticeHandler(mIniNoticeHandler);
  platform::RunLoop::RemoveTimer(mErrorTimer);
  MTS_DeregisterClient(mMTSClient);
  mMTSClient = nullptr;
}

// ---------------------------------------------------------------------------------------
// Operations the instrument overrides

void Synth::createGraphics() {}

void Synth::resizeUI(GUI::GUISize size) { (void)size; }

void Synth::ProcessBlock(double** inputs, double** outputs, int frames)
{
  (void)inputs;
  (void)outputs;
  (void)frames;
}

void Synth::OnReset()
{
  mMidiQueue.Resize(GetBlockSize());
  clearKeyBuffer();
  mLearnActive = false;
  mTickLength = (int)GetSampleRate() / 1000;
  mTickCounter = 0;
}

void Synth::allNotesOff() {}

void Synth::initParameters() {}

bool Synth::loadStartupBank()
{
  if (mStartupFxb.GetLength() == 0) return false;
  if (LoadBankFromFXB(mStartupFxb.Get())) return true;
  // Kept as the settings file keeps it, so that the options menu can load or unselect it.
  tellError(std::string("The startup bank \"") + mStartupFxb.Get() + "\" cannot be loaded: " + LastLoadError() +
            ". The factory bank is used instead.");
  return false;
}

void Synth::initAllPrograms()
{
  if (loadStartupBank()) return;
  // The factory bank among the application's resources.
  const std::string resources = mPluginPath.Get();
  const std::string factory = resources + "init.fxb";
  if (LoadBankFromFXB(factory.c_str())) return;
  const std::string text =
    resources.empty() || !platform::FolderExists(resources)
      ? "The resources folder \"" + resources + "\" is missing, so the factory bank cannot be loaded."
      : "The factory bank \"" + factory + "\" cannot be loaded: " + LastLoadError() + ".";
  platform::Application::PrintMessage((text + " The programs start empty.").c_str(), "Error");
  // No bank at all: the programs stay unset, but the current one is what plays and what
  // the program commands store into. An unset program is saved without a state, so it
  // becomes a program of its own holding the state the instrument starts with; otherwise
  // a bank saved now would lose the edits made to it.
  RestorePreset(GetCurrentPresetIdx());
  NoteBankUnchanged();
}

void Synth::OnActivate(bool active)
{
  if (active) OnParamReset(ideck::kHost);
}

void Synth::changePreset(int index)
{
  const auto held = HoldPrograms();
  ModifyCurrentPreset(nullptr);
  RestorePreset(index);
  InformHostOfPresetChange();
  sendAllParamsToEditor();
}

void Synth::initProgram()
{
  const auto held = HoldPrograms();
  for (int i = 0; i < NParams(); ++i)
  {
    ideck::IParam* param = GetParam(i);
    double n = param->ToNormalized(param->GetDefault());
    if (n > 1.0) n = 1.0;
    SetParameterValue(i, n);
  }
  ModifyCurrentPreset("Init");
  sendAllParamsToEditor();
}

void Synth::pastePreset()
{
  if (mCopyBuffer.Size() == 0) return;
  const auto held = HoldPrograms();
  if (UnserializeState(mCopyBuffer, 0) < 0) return;
  // The name is copied first: pasting into the program it came from must not read the name
  // from the slot that is being renamed.
  char name[ideck::IPreset::kMaxNameLen];
  snprintf(name, sizeof(name), "%s", GetPresetName(mCopiedPreset));
  ModifyCurrentPreset(name);
  sendAllParamsToEditor();
}

void Synth::copyPreset()
{
  // Which program and its state, with no program change between them.
  const auto held = HoldPrograms();
  mCopiedPreset = GetCurrentPresetIdx();
  mCopyBuffer.Clear();
  SerializeState(mCopyBuffer);
}

void Synth::sendAllParamsToEditor()
{
  for (int i = 0; i < NParams(); ++i) SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
}

void Synth::OnParamChange(int index)
{
  if (index >= 0 && index <= kLastParamIndex && mLearnActive) setMidiLearnParam(index);
}

void Synth::OnPresetsModified()
{
  if (!EditorWindowIsOpen()) return;
  // Every control is already marked dirty; the controls bound to parameters also need the
  // new values. Also after a program change from MIDI, shown by the main thread.
  sendAllParamsToEditor();
}

void Synth::OnIdle() { drainLearnEvents(); }

void Synth::resizeUI(float scale)
{
  if (scale <= 0.0f) return;
  mEditorScale = scale;
  if (EditorWindowIsOpen()) GetUI()->Resize(kScaledEditorWidth, kScaledEditorHeight, scale, true);
}

// ---------------------------------------------------------------------------------------
// Tuning

double Synth::convert2Hz(int pitch) { return Voice::convert2Hz(pitch); }

int Synth::getFrequency(int note) { return Voice::tunedPitch(mMTSClient, note); }

bool Synth::hasMTSMaster() { return MTS_HasMaster(mMTSClient); }

const char* Synth::getTuningName()
{
  if (hasMTSMaster())
    snprintf(mTuningName, sizeof(mTuningName), "Micro Tuning: %s", MTS_GetScaleName(mMTSClient));
  else
    mTuningName[0] = 0;
  return mTuningName;
}

bool Synth::noteShouldBeSkipped(int note)
{
  return hasMTSMaster() && MTS_ShouldFilterNote(mMTSClient, (char)note, (char)-1);
}

// ---------------------------------------------------------------------------------------
// Held keys

void Synth::addPressedKey(int key, int velocity) { mHeldKeys.Add(key, velocity); }

void Synth::removePressedKey(int key) { mHeldKeys.Remove(key); }

void Synth::clearKeyBuffer() { mHeldKeys.Clear(); }
