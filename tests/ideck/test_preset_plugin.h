// A small plug-in on the API base for the program, bank, file, queue and timer tests. With
// state chunks its state is laid out like an instrument's: a version int, the parameter
// values, then values of its own that are not parameters ("steps") and a flag, so a state
// has no length in front and a reader must consume exactly one. Without state chunks it
// keeps the default state (the parameter values only).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "IDeck/IDeckAPIBase.h"

namespace qmtest {

using namespace ideck;

inline Config TestConfig(bool stateChunks, int nParams = 4, int nPresets = 64)
{
  Config c;
  c.nParams = nParams;
  c.nPresets = nPresets;
  c.channelIOStr = "0-2";
  c.pluginName = "Testplug";
  c.productName = "Testplug";
  c.makerName = "Tinderholm Ravir";
  c.version = 0x00010201;
  c.uniqueId = FourCC("thQm");
  c.makerId = FourCC("TiHo");
  c.midiIn = c.midiOut = true;
  c.stateChunks = stateChunks;
  c.plugType = kPlugTypeInstrument;
  c.hasUI = true;
  c.editorWidth = 884;
  c.editorHeight = 670;
  c.minWidth = 294;
  c.maxWidth = 2652;
  c.minHeight = 223;
  c.maxHeight = 2010;
  c.bundleId = "org.example.testplug";
  c.appGroupId = "group.org.example.testplug";
  return c;
}

class TestPlug : public IDeckAPIBase
{
public:
  static constexpr int kSteps = 8;
  static constexpr int32_t kStateVersion = 1201;

  explicit TestPlug(bool stateChunks = true, int nParams = 4, int nPresets = 64)
      : IDeckAPIBase(TestConfig(stateChunks, nParams, nPresets), kAPIApp)
  {
    if (nParams > 0) GetParam(0)->InitDouble("Gain", 0.5, 0.0, 1.0, 0.01);
    if (nParams > 1) GetParam(1)->InitEnum("Mode", 0, {"Saw", "Square", "Noise"});
    if (nParams > 2) GetParam(2)->InitInt("Length", 16, 1, 16);
    if (nParams > 3) GetParam(3)->InitDouble("Cutoff", 1.0, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapePowCurve(0.5));
    for (int i = 4; i < nParams; ++i) GetParam(i)->InitDouble("Extra", 0.0, -1.0, 1.0, 0.01);
  }

  // ---- state: version, parameters, steps, flag
  bool SerializeState(IByteChunk& chunk) const override
  {
    if (failSerialize) return false;
    if (!DoesStateChunks()) return IDeckAPIBase::SerializeState(chunk);
    const int32_t v = kStateVersion;
    chunk.Put(&v);
    if (!SerializeParams(chunk)) return false;
    // What happens on another thread while the state is half read (called once).
    if (auto hook = std::exchange(whileSerializing, nullptr)) hook();
    for (double s : steps) chunk.Put(&s);
    chunk.Put(&follow);
    return chunk.Size() > 0;
  }

  int UnserializeState(const IByteChunk& chunk, int pos) override
  {
    ++unserializeCalls;
    if (!DoesStateChunks()) return IDeckAPIBase::UnserializeState(chunk, pos);
    int32_t v = 0;
    pos = chunk.Get(&v, pos);
    pos = UnserializeParams(chunk, pos);
    for (double& s : steps)
    {
      double d = 0.0;
      const int next = pos >= 0 ? chunk.Get(&d, pos) : -1;
      s = next >= 0 ? d : 0.0;
      pos = next;
    }
    bool f = false;
    const int next = pos >= 0 ? chunk.Get(&f, pos) : -1;
    if (next >= 0) follow = f;
    if (next >= 0 && readerMovesBack) return 1;
    return next;
  }

  // Size of one state as SerializeState writes it.
  int StateSize() const { return DoesStateChunks() ? 4 + 8 * NParams() + 8 * kSteps + 1 : 8 * NParams(); }
  // Where parameter k's double lies in a state.
  int ParamOffset(int k) const { return (DoesStateChunks() ? 4 : 0) + 8 * k; }

  // ---- hooks that the tests watch
  void OnParamChange(int idx) override { paramChanges.push_back(idx); }
  void OnParamChangeUI(int idx, EParamSource source) override { uiChanges.push_back({idx, source}); }
  void OnPresetsModified() override { ++presetsModified; }
  void InformHostOfPresetChange() override { ++presetChanges; }
  void OnRestoreState() override
  {
    ++restoreStates;
    IDeckAPIBase::OnRestoreState();
  }
  void OnIdle() override { ++idles; }
  void OnMidiMsgUI(const IMidiMsg& msg) override { midiToEditor.push_back(msg); }
  void OnSysexMsgUI(const ISysEx& msg) override
  {
    sysexToEditor.push_back(std::vector<uint8_t>(msg.mData, msg.mData + msg.mSize));
  }
  void InformHostOfParamChange(int idx, double value) override { hostInforms.push_back({idx, value}); }
  void HostSpecificInit() override { ++hostInits; }
  void OnHostIdentified() override { ++hostIdentified; }

  // ---- access for the tests
  IPreset* Slot(int i) { return mPresets.Get(i); }
  auto& ParamQueue() { return mParamChangeFromProcessor; }
  auto& MidiFromEditor() { return mMidiMsgsFromEditor; }
  auto& MidiFromProcessor() { return mMidiMsgsFromProcessor; }
  auto& SysExFromEditor() { return mSysExDataFromEditor; }
  auto& SysExFromProcessor() { return mSysExDataFromProcessor; }
  void SetCurrentPresetIdx(int i) { mCurrentPresetIdx = i; }
  void SetHasUI(bool b) { mHasUI = b; }

  // Sets every value from a seed, parameters through their normalised values.
  void Scramble(int seed)
  {
    for (int i = 0; i < NParams(); ++i) GetParam(i)->SetNormalized(((seed * 7 + i * 3) % 11) / 10.0);
    for (int i = 0; i < kSteps; ++i) steps[i] = seed * 100 + i;
    follow = seed % 2 == 1;
  }

  // The whole observable state as bytes: the live state, the bank and the current index.
  std::string Snapshot() const
  {
    IByteChunk c;
    SerializeState(c);
    SerializePresets(c);
    const int32_t cur = GetCurrentPresetIdx();
    c.Put(&cur);
    for (int i = 0; i < NPresets(); ++i)
    {
      const IPreset* p = GetPreset(i);
      const int32_t n = p->mChunk.Size();
      c.Put(&n);
      c.PutChunk(p->mChunk);
    }
    return std::string((const char*)c.GetData(), (size_t)c.Size());
  }

  mutable std::function<void()> whileSerializing;
  double steps[kSteps] = {};
  bool follow = false;
  bool failSerialize = false;
  bool readerMovesBack = false;
  int unserializeCalls = 0;
  int presetsModified = 0;
  int presetChanges = 0;
  int restoreStates = 0;
  int idles = 0;
  int hostInits = 0;
  int hostIdentified = 0;
  std::vector<int> paramChanges;
  std::vector<std::pair<int, EParamSource>> uiChanges;
  std::vector<IMidiMsg> midiToEditor;
  std::vector<std::vector<uint8_t>> sysexToEditor;
  std::vector<std::pair<int, double>> hostInforms;
};

// Big-endian int32 at pos of a byte image.
inline int32_t BE32(const uint8_t* p, size_t pos)
{
  return (int32_t)(((uint32_t)p[pos] << 24) | ((uint32_t)p[pos + 1] << 16) | ((uint32_t)p[pos + 2] << 8) |
                   (uint32_t)p[pos + 3]);
}

inline void SetBE32(std::vector<uint8_t>& b, size_t pos, int32_t v)
{
  const uint32_t u = (uint32_t)v;
  b[pos] = (uint8_t)(u >> 24);
  b[pos + 1] = (uint8_t)(u >> 16);
  b[pos + 2] = (uint8_t)(u >> 8);
  b[pos + 3] = (uint8_t)u;
}

inline float BEFloat(const uint8_t* p, size_t pos)
{
  const int32_t v = BE32(p, pos);
  float f;
  memcpy(&f, &v, 4);
  return f;
}

inline std::vector<uint8_t> Bytes(const IByteChunk& c)
{
  return std::vector<uint8_t>(c.GetData(), c.GetData() + c.Size());
}

// Every slot initialised with values and a name ("Program i") of its own, slot 0 current.
// With firstIsLive, slot 0's values are also the live state.
inline void FillBank(TestPlug& p, bool firstIsLive = false)
{
  for (int i = 0; i < p.NPresets(); ++i)
  {
    p.Scramble(i + 1);
    p.SetCurrentPresetIdx(i);
    const std::string name = "Program " + std::to_string(i);
    p.ModifyCurrentPreset(name.c_str());
    p.Slot(i)->mInitialized = true;
  }
  p.SetCurrentPresetIdx(0);
  if (firstIsLive) p.RestorePreset(0);
}

}  // namespace qmtest
