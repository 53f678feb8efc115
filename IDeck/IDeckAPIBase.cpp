/*
 * Moves parameter values, MIDI and SysEx between processing and the editor, and gives the
 * host-facing hooks their default behaviour. Data for the editor waits in ring queues that OnTimer
 * empties on the main thread; MIDI and SysEx from the editor go into queues of their own. OnTimer
 * is driven by the periodic timer or, after SetTickOnDemand, by a MainWake that RequestTick
 * signals. Parameter edits from the editor skip the queues: they set the parameter at once, then
 * inform the host and the plug-in. CreateTimer has to run before on-demand ticks can work, because
 * the wake callback does nothing while mTimer is null.
 */
#include "IDeck/IDeckAPIBase.h"

#include <cctype>
#include <cstring>

namespace ideck {

namespace {

struct HostEntry
{
  // Must be lower case: LookUpHost folds only the host's name, so an entry with a capital letter
  // could never match.
  const char* text;
  int code;
};

// Tested in this order: "wavelab elements" before "wavelab", "standalone" and "www" last.
const HostEntry kHosts[] = {
  {"reaper", 1},         {"protools", 2},
  {"cubase", 3},         {"nuendo", 4},
  {"cakewalk", 5},       {"vegas", 6},
  {"fruity", 7},         {"samplitude", 8},
  {"live", 9},           {"tracktion", 10},
  {"ntracks", 11},       {"melodyne", 12},
  {"vstmanlib", 13},     {"aulab", 14},
  {"forte", 15},         {"chainer", 16},
  {"audition", 17},      {"orion", 18},
  {"bias", 19},          {"sawstudio", 20},
  {"logic", 21},         {"garageband", 22},
  {"digital", 23},       {"audiomulch", 25},
  {"presonus", 26},      {"vst3plugintesthost", 27},
  {"ardour", 28},        {"renoise", 29},
  {"openmpt", 30},       {"wavelab elements", 32},
  {"wavelab", 31},       {"twistedwave", 33},
  {"bitwig studio", 34}, {"reason", 36},
  {"gwvst", 37},         {"waveform", 38},
  {"audacity", 39},      {"acoustica", 40},
  {"plugindoctor", 41},  {"izotope rx", 42},
  {"savihost", 43},      {"blue cat's vst host", 44},
  {"mixbus", 45},        {"standalone", 24},
  {"www", 35},
};

}  // namespace

IDeckAPIBase::IDeckAPIBase(const Config& config, EAPI api) : IPluginBase(config.nParams, config.nPresets)
{
  mPluginName.Set(config.pluginName);
  mProductName.Set(config.productName);
  mMfrName.Set(config.makerName);
  mUniqueID = config.uniqueId;
  mMfrID = config.makerId;
  mVersion = config.version;
  mStateChunks = config.stateChunks;
  mBundleID.Set(config.bundleId);
  mAppGroupID.Set(config.appGroupId);
  mHasUI = config.hasUI;
  mHostResize = config.hostResize;
  mAPI = api;
  SetEditorSize(config.editorWidth, config.editorHeight);
  SetSizeConstraints(config.minWidth, config.maxWidth, config.minHeight, config.maxHeight);
}

IDeckAPIBase::~IDeckAPIBase()
{
  // RequestTick has to find null before the wake object goes, and the wake goes before the timer
  // because its callback dereferences mTimer.
  mWakeSignal.store(nullptr);
  mWake.reset();
  if (mTimer)
  {
    mTimer->Stop();
    delete mTimer;
    mTimer = nullptr;
  }
}

void IDeckAPIBase::CreateTimer()
{
  delete mTimer;
  mTimer = Timer::Create([this](Timer& t) { OnTimer(t); }, kTimerIntervalMs);
}

// The timer is stopped but kept, because OnTimer needs a Timer to be called with. A second call
// returns early, as mWake is already set.
void IDeckAPIBase::SetTickOnDemand()
{
  if (mWake) return;
  if (mTimer) mTimer->Stop();
  mWake = std::make_unique<MainWake>([this] {
    if (mTimer) OnTimer(*mTimer);
  });
  // Published only once the object is built: the release store pairs with the acquire load in
  // RequestTick, so a thread that sees the pointer also sees the finished MainWake.
  mWakeSignal.store(mWake.get(), std::memory_order_release);
  // What was handed over before the switch.
  mWake->Signal();
}

void IDeckAPIBase::RequestTick()
{
  if (MainWake* wake = mWakeSignal.load(std::memory_order_acquire)) wake->Signal();
}

void IDeckAPIBase::OnTimer(Timer&)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "the editor timer runs on the main thread");
  // A program change that arrived on another thread is applied here, on the main thread.
  ApplyDeferredPresetChange();
  // Without an editor the queues towards it are left alone, while deferred program changes and
  // OnIdle still run on the tick.
  if (mHasUI)
  {
    // The false marks the value as plain, since SendParameterValueFromAPI converted it before
    // queuing.
    ParamTuple p;
    while (mParamChangeFromProcessor.Pop(p)) SendParameterValueFromDelegate(p.idx, p.value, false);
    IMidiMsg msg;
    while (mMidiMsgsFromProcessor.Pop(msg)) SendMidiMsgFromDelegate(msg);
    SysExData data;
    while (mSysExDataFromProcessor.Pop(data)) SendSysexMsgFromDelegate(data.View());
  }
  OnIdle();
}

// Returns the code of the first table entry found inside the lower-cased name, of which at most
// 255 characters are looked at. "WaveLab Elements" gives 32; were "wavelab" tested first, it would
// give 31. A null name becomes an empty string, which contains no entry, so the result is 0.
int IDeckAPIBase::LookUpHost(const char* name)
{
  char lower[256];
  size_t n = 0;
  // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
  // behaviour is undefined.
  if (name)
    for (; name[n] && n < sizeof(lower) - 1; ++n) lower[n] = (char)tolower((unsigned char)name[n]);
  lower[n] = 0;
  for (const HostEntry& e : kHosts)
    if (strstr(lower, e.text)) return e.code;
  return 0;
}

void IDeckAPIBase::SetHost(const char* name, int version)
{
  // Code and version are stored before the two hooks run, so that an override of either can
  // already read them.
  mHost = LookUpHost(name);
  mHostVersion = version;
  HostSpecificInit();
  OnHostIdentified();
}

void IDeckAPIBase::SetParameterValue(int paramIdx, double normalizedValue)
{
  IParam* p = GetParam(paramIdx);
  if (!p) return;
  // Set before the calls below, so that code they reach reads the new value from the parameter.
  p->SetNormalized(normalizedValue);
  InformHostOfParamChange(paramIdx, normalizedValue);
  OnParamChange(paramIdx, kUI, -1);
}

void IDeckAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IParam* p = GetParam(paramIdx);
  if (!p) return;
  SetParameterValue(paramIdx, normalizedValue);
  p->SetNormalized(normalizedValue);
  OnParamChangeUI(paramIdx, kUI);
}

// Reports the current values to the host without changing them and without calling OnParamChange.
void IDeckAPIBase::DirtyParametersFromUI()
{
  const int n = NParams();
  for (int i = 0; i < n; ++i) InformHostOfParamChange(i, GetParam(i)->GetNormalized());
}

void IDeckAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx) { BeginInformHostOfParamChange(paramIdx); }

void IDeckAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx) { EndInformHostOfParamChange(paramIdx); }

bool IDeckAPIBase::EditorResizeFromUI(int width, int height, bool needsPlatformResize)
{
  return needsPlatformResize ? EditorResize(width, height) : true;
}

void IDeckAPIBase::SendMidiMsgFromUI(const IMidiMsg& msg) { DeferMidiMsg(msg); }

void IDeckAPIBase::SendSysexMsgFromUI(const ISysEx& msg) { DeferSysexMsg(msg); }

// Runs OnMessage directly on the calling thread, before returning, unlike MIDI and SysEx from the
// editor, which are queued.
void IDeckAPIBase::SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data)
{
  OnMessage(msgTag, ctrlTag, dataSize, data);
}

void IDeckAPIBase::DeferMidiMsg(const IMidiMsg& msg) { mMidiMsgsFromEditor.Push(msg); }

void IDeckAPIBase::DeferSysexMsg(const ISysEx& msg)
{
  SysExData data;
  if (data.Set(msg)) mSysExDataFromEditor.Push(data);
}

bool IDeckAPIBase::CompareState(const uint8_t* data, int startPos) const
{
  return ideck::CompareState(mParams, data, startPos);
}

bool IDeckAPIBase::OnHostRequestingAboutBox() { return false; }

bool IDeckAPIBase::OnHostRequestingProductHelp() { return false; }

void IDeckAPIBase::OnHostIdentified() {}

void IDeckAPIBase::OnHostRequestingImportantParameters(int count, KIT_TypedBuf<int>& results)
{
  // Asking for all parameters adds nothing: with 10 parameters, a count of 3 gives 0, 1, 2 and a
  // count of 10 gives none.
  if (count <= 0 || count >= NParams()) return;
  for (int i = 0; i < count; ++i) results.Add(i);
}

bool IDeckAPIBase::OnHostRequestingSupportedViewConfiguration(int width, int height) { return height == -width; }

void IDeckAPIBase::OnHostSelectedViewConfiguration(int, int) {}

bool IDeckAPIBase::GetMidiNoteText(int, char* text) const
{
  if (text) text[0] = 0;
  return false;
}

void* IDeckAPIBase::GetAAXViewInterface() { return mAAXViewInterface; }

void IDeckAPIBase::OnIdle() {}

void IDeckAPIBase::GetTrackColor(int& r, int& g, int& b) { r = g = b = 0; }

void IDeckAPIBase::GetTrackName(KIT_String&) {}

int IDeckAPIBase::GetTrackIndex() { return 0; }

void IDeckAPIBase::GetTrackNamespace(KIT_String&) {}

int IDeckAPIBase::GetTrackNamespaceIndex() { return 0; }

void IDeckAPIBase::SendParameterValueFromAPI(int paramIdx, double value, bool normalized)
{
  const IParam* p = GetParam(paramIdx);
  if (!p) return;
  mParamChangeFromProcessor.Push(ParamTuple(paramIdx, normalized ? p->FromNormalized(value) : value));
}

void IDeckAPIBase::HostSpecificInit() {}

bool IDeckAPIBase::EditorResize(int, int) { return false; }

void IDeckAPIBase::BeginInformHostOfParamChange(int) {}

void IDeckAPIBase::EndInformHostOfParamChange(int) {}

void IDeckAPIBase::InformHostOfParamChange(int, double) {}

void IDeckAPIBase::TransmitMidiMsgFromProcessor(const IMidiMsg&) {}

void IDeckAPIBase::TransmitSysExDataFromProcessor(const SysExData&) {}

}  // namespace ideck
