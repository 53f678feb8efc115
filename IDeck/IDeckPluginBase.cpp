// The plug-in base: its description, parameter helpers and programs (making, naming,
// restoring them, and switching them from processing). Its state chunks and the program
// and bank files are in IDeckPluginState.cpp. The instrument derives from it; the host and
// the editor call it.
//
// Sections: description; parameter helpers; programs.
#include "IDeck/IDeckPluginBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "IDeck/IDeckBase64.h"

namespace ideck {

namespace {

const char* const kAPINames[] = {"VST2", "VST3", "AU", "AUv3", "AAX", "APP", "WAM", "WEB", "CLAP"};

}  // namespace

void IPreset::SetName(const char* name)
{
  // The name may come from this preset's own buffer: measure and copy before clearing.
  char copy[kMaxNameLen] = {};
  if (name) memcpy(copy, name, strnlen(name, kMaxNameLen - 1));
  memcpy(mName, copy, sizeof(mName));
}

IPluginBase::IPluginBase(int nParams, int nPresets) : icanvas::ICEditorDelegate(nParams)
{
  mSwitchStore.SetFixed(true);
  for (int i = 0; i < nPresets; ++i)
  {
    IPreset* p = new IPreset;
    if (!mPresets.Add(p))
    {
      delete p;
      break;
    }
  }
}

IPluginBase::~IPluginBase() { mPresets.Empty(true); }

// ---- description

int IPluginBase::GetPluginVersion(bool decimal) const
{
  if (!decimal) return mVersion;
  return ((mVersion >> 16) & 0xFFFF) * 10000 + ((mVersion >> 8) & 0xFF) * 100 + (mVersion & 0xFF);
}

int IPluginBase::GetHostVersion(bool decimal) const
{
  if (!decimal) return mHostVersion;
  return ((mHostVersion >> 16) & 0xFFFF) * 10000 + ((mHostVersion >> 8) & 0xFF) * 100 + (mHostVersion & 0xFF);
}

void IPluginBase::GetPluginVersionStr(KIT_String& str) const
{
  str.SetFormatted(32, "v%d.%d.%d", (mVersion >> 16) & 0xFFFF, (mVersion >> 8) & 0xFF, mVersion & 0xFF);
}

void IPluginBase::GetHostVersionStr(KIT_String& str) const
{
  str.SetFormatted(32, "v%d.%d.%d", (mHostVersion >> 16) & 0xFFFF, (mHostVersion >> 8) & 0xFF, mHostVersion & 0xFF);
}

const char* IPluginBase::GetAPIStr() const
{
  const int n = (int)(sizeof(kAPINames) / sizeof(kAPINames[0]));
  return (mAPI >= 0 && mAPI < n) ? kAPINames[mAPI] : "";
}

const char* IPluginBase::GetArchStr() const { return "x86-64"; }

void IPluginBase::GetBuildInfoStr(KIT_String& str, const char* date, const char* time) const
{
  KIT_String version;
  GetPluginVersionStr(version);
  str.SetFormatted(256, "%s %s (%s), built on %s at %.5s ", version.Get(), GetAPIStr(), GetArchStr(), date ? date : "",
                   time ? time : "");
}

// ---- parameter helpers

void IPluginBase::InitParamRange(int first, int last, int countStart, const char* nameFormat, double defaultVal,
                                 double minVal, double maxVal, double step, const char* label, int flags,
                                 const char* group, const IParam::Shape& shape, IParam::EParamUnit unit,
                                 IParam::DisplayFunc displayFunc)
{
  for (int i = first; i <= last; ++i)
  {
    IParam* p = GetParam(i);
    if (!p) continue;
    KIT_String name;
    name.SetFormatted(IParam::kMaxNameLen - 1, nameFormat ? nameFormat : "%d", countStart + (i - first));
    p->InitDouble(name.Get(), defaultVal, minVal, maxVal, step, label, flags, group, shape, unit, displayFunc);
  }
}

void IPluginBase::CloneParamRange(int cloneStart, int cloneEnd, int startParam, const char* searchStr,
                                  const char* replaceStr, const char* newGroup)
{
  for (int i = cloneStart; i <= cloneEnd; ++i)
  {
    IParam* src = GetParam(i);
    IParam* dst = GetParam(startParam + (i - cloneStart));
    if (!src || !dst || src == dst) continue;
    dst->Init(*src, searchStr, replaceStr, newGroup);
    dst->Set(src->Value());
  }
}

void IPluginBase::CopyParamValues(int startSrc, int startDest, int count)
{
  for (int i = 0; i < count; ++i)
  {
    IParam* src = GetParam(startSrc + i);
    IParam* dst = GetParam(startDest + i);
    if (src && dst) dst->Set(src->Value());
  }
}

void IPluginBase::CopyParamValues(const char* inGroup, const char* outGroup)
{
  if (!inGroup || !outGroup) return;
  const int n = NParams();
  int out = 0;
  for (int in = 0; in < n; ++in)
  {
    if (strcmp(GetParam(in)->GetGroup(), inGroup) != 0) continue;
    while (out < n && strcmp(GetParam(out)->GetGroup(), outGroup) != 0) ++out;
    if (out >= n) return;
    GetParam(out)->Set(GetParam(in)->Value());
    ++out;
  }
}

void IPluginBase::ForParamInRange(int first, int last, const std::function<void(int, IParam&)>& func)
{
  for (int i = first; i <= last; ++i)
    if (IParam* p = GetParam(i)) func(i, *p);
}

void IPluginBase::ForParamInGroup(const char* group, const std::function<void(int, IParam&)>& func)
{
  if (!group) return;
  const int n = NParams();
  for (int i = 0; i < n; ++i)
    if (strcmp(GetParam(i)->GetGroup(), group) == 0) func(i, *GetParam(i));
}

void IPluginBase::DefaultParamValues() { DefaultParamValues(0, NParams() - 1); }

void IPluginBase::DefaultParamValues(int first, int last)
{
  ForParamInRange(first, last, [](int, IParam& p) { p.SetToDefault(); });
}

void IPluginBase::DefaultParamValues(const char* group)
{
  ForParamInGroup(group, [](int, IParam& p) { p.SetToDefault(); });
}

void IPluginBase::RandomiseParamValues() { RandomiseParamValues(0, NParams() - 1); }

void IPluginBase::RandomiseParamValues(int first, int last)
{
  ForParamInRange(first, last, [](int, IParam& p) { p.SetNormalized((double)rand() / 2147483648.0); });
}

void IPluginBase::RandomiseParamValues(const char* group)
{
  ForParamInGroup(group, [](int, IParam& p) { p.SetNormalized((double)rand() / 2147483648.0); });
}

void IPluginBase::PrintParamValues()
{
  ForParamInRange(0, NParams() - 1, [](int, IParam& p) { p.PrintDetails(); });
}

// ---- programs

bool IPluginBase::RestorePreset(int idx)
{
  if (idx < 0 || idx >= NPresets()) return false;
  if (mThreads.MustPostToMain())
  {
    // Applying a slot on another thread would allocate: the next timer tick applies it.
    DeferPresetChange(idx, false);
    return true;
  }
  const auto held = HoldPrograms();
  return DoRestorePreset(idx);
}

bool IPluginBase::SwitchPreset(int idx)
{
  if (idx < 0 || idx >= NPresets()) return false;
  if (mThreads.MustPostToMain())
  {
    if (!SwitchPresetAtOnce(idx)) DeferPresetChange(idx, true);
    return true;
  }
  const auto held = HoldPrograms();
  ModifyCurrentPreset();
  if (!DoRestorePreset(idx)) return false;
  OnPresetSwitched();
  return true;
}

bool IPluginBase::SwitchPresetAtOnce(int idx)
{
  const ProgramGate::Tried held(mProgramGate);
  if (!held) return false;
  IPreset* cur = Slot(mCurrentPresetIdx);
  IPreset* next = Slot(idx);
  // A new slot takes the live state: no sound changes, so the main thread may name it.
  if (!cur || !next || !next->mInitialized) return false;
  // The store: the live state into room made beforehand, then exchanged with the current
  // slot's bytes, so that nothing is allocated or freed.
  mSwitchStore.SetFixed(true);
  mSwitchStore.Resize(0);
  if (!SerializeState(mSwitchStore) || mSwitchStore.Overflowed())
  {
    mSwitchStoreShort.store(true);
    return false;
  }
  cur->mChunk.SwapBytes(mSwitchStore);
  // A change still waiting for the main thread is overtaken by this one.
  mPendingPreset.store(-1);
  if (UnserializeState(next->mChunk, 0) < 1)
  {
    // The slot does not apply: the live state, just stored, is put back.
    UnserializeState(cur->mChunk, 0);
  }
  else
  {
    mCurrentPresetIdx = idx;
    OnPresetSwitched();
  }
  mPresetShownPending.store(true);
  OnMainWorkQueued();
  return true;
}

void IPluginBase::DeferPresetChange(int idx, bool store)
{
  int waiting = mPendingPreset.load();
  int next;
  do {
    const bool keepStore = waiting >= 0 && (waiting & kPendingStore);
    next = idx | (store || keepStore ? kPendingStore : 0);
  } while (!mPendingPreset.compare_exchange_weak(waiting, next));
  OnMainWorkQueued();
}

void IPluginBase::ApplyDeferredPresetChange()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "program changes are applied by the main thread's timer");
  // The programs only when there is work: a tick that held them for nothing would send a
  // program change of processing's that came meanwhile to the next tick.
  if (mPendingPreset.load() >= 0 || mSwitchStoreShort.load())
  {
    const auto held = HoldPrograms();
    const int pending = mPendingPreset.exchange(-1);
    if (pending >= 0)
    {
      const bool switched = pending & kPendingStore;
      if (switched) ModifyCurrentPreset();
      if (DoRestorePreset(pending & ~kPendingStore) && switched) OnPresetSwitched();
    }
    PrepareSwitchStore();
  }
  if (mPresetShownPending.exchange(false))
  {
    PresetsModified();
    OnRestoreState();
  }
}

void IPluginBase::PrepareSwitchStore()
{
  if (!mSwitchStoreShort.exchange(false)) return;
  IByteChunk live;
  if (!SerializeState(live) || !mSwitchStore.Reserve(live.Size())) mSwitchStoreShort.store(true);
}

bool IPluginBase::DoRestorePreset(int idx)
{
  IPreset* p = Slot(idx);
  if (!p) return false;
  PrepareSwitchStore();
  if (!p->mInitialized)
  {
    // The slot takes the current state. Its chunk is replaced, never appended to, so it
    // holds exactly one state.
    IByteChunk state;
    if (!SerializeState(state)) return false;
    p->mInitialized = true;
    int nUser = 0;
    const int n = NPresets();
    for (int i = 0; i < n; ++i)
      if (strstr(Slot(i)->mName, "user preset")) ++nUser;
    KIT_String name;
    name.SetFormatted(IPreset::kMaxNameLen - 1, "%s %d", "user preset", nUser + 1);
    p->SetName(name.Get());
    p->mChunk = std::move(state);
  }
  else
  {
    IByteChunk backup;
    if (!BackupState(backup)) return false;
    if (UnserializeState(p->mChunk, 0) < 1)
    {
      RevertState(backup);
      return false;
    }
  }
  mCurrentPresetIdx = idx;
  PresetsModified();
  OnRestoreState();
  return true;
}

bool IPluginBase::RestorePreset(const char* name)
{
  if (!name || !*name) return false;
  const auto held = HoldPrograms();
  const int n = NPresets();
  for (int i = 0; i < n; ++i)
    if (strcmp(Slot(i)->mName, name) == 0) return RestorePreset(i);
  return false;
}

const char* IPluginBase::GetPresetName(int idx) const
{
  // Names change on the main thread only: reading one needs no gate.
  const IPreset* p = mPresets.Get(idx);
  return p ? p->mName : "";
}

IPreset* IPluginBase::Slot(int idx) const
{
  QM_ASSERT(MayTouchPrograms(), "hold the programs (HoldPrograms) around whatever reads or writes a slot");
  return mPresets.Get(idx);
}

void IPluginBase::ModifyCurrentPreset(const char* name)
{
  const auto held = HoldPrograms();
  IPreset* p = Slot(mCurrentPresetIdx);
  if (!p) return;
  CapturePreset(p);
  if (!name || !*name) return;
  p->SetName(name);
  PresetsModified();
}

bool IPluginBase::NamePresetTypedFor(int idx, const char* name)
{
  const auto held = HoldPrograms();
  if (idx == mCurrentPresetIdx)
  {
    ModifyCurrentPreset(name);
    return true;
  }
  // Another program has been made current meanwhile; the one the name was typed for stored
  // its state when it was left, and takes the name alone.
  IPreset* p = Slot(idx);
  if (!p || !p->mInitialized) return false;
  if (!name || !*name) return true;
  p->SetName(name);
  PresetsModified();
  return true;
}

void IPluginBase::PresetsModified()
{
  // A change made on another thread reaches the editor through the main thread's timer
  // (ApplyDeferredPresetChange); the editor is never touched from here.
  if (OnMainThread()) SetAllControlsDirty();
  OnPresetsModified();
}

IPreset* IPluginBase::FirstUninitializedPreset() const
{
  const int n = NPresets();
  for (int i = 0; i < n; ++i)
    if (!Slot(i)->mInitialized) return Slot(i);
  return nullptr;
}

void IPluginBase::MakeDefaultPreset(const char* name, int count)
{
  const auto held = HoldPrograms();
  for (int i = 0; i < count; ++i)
  {
    IPreset* p = FirstUninitializedPreset();
    if (!p || !CapturePreset(p)) return;
    p->mInitialized = true;
    p->SetName(name && *name ? name : "Empty");
  }
}

void IPluginBase::MakePreset(const char* name, ...)
{
  const auto held = HoldPrograms();
  IPreset* p = FirstUninitializedPreset();
  if (!p) return;
  va_list args;
  va_start(args, name);
  const int n = NParams();
  for (int i = 0; i < n; ++i) GetParam(i)->Set(va_arg(args, double));
  va_end(args);
  if (!CapturePreset(p)) return;
  p->mInitialized = true;
  p->SetName(name);
}

void IPluginBase::MakePresetFromNamedParams(const char* name, int count, ...)
{
  const auto held = HoldPrograms();
  IPreset* p = FirstUninitializedPreset();
  if (!p) return;
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i)
  {
    const int idx = va_arg(args, int);
    const double value = va_arg(args, double);
    if (IParam* param = GetParam(idx)) param->Set(value);
  }
  va_end(args);
  if (!CapturePreset(p)) return;
  p->mInitialized = true;
  p->SetName(name);
}

bool IPluginBase::MakePresetFromChunk(const char* name, const IByteChunk& chunk)
{
  const auto held = HoldPrograms();
  IPreset* p = FirstUninitializedPreset();
  IByteChunk state;
  if (!p || !CaptureChunkAsState(chunk, state)) return false;
  p->mChunk = std::move(state);
  p->mInitialized = true;
  p->SetName(name);
  return true;
}

bool IPluginBase::MakePresetFromBlob(const char* name, const char* blob, int size)
{
  IByteChunk chunk;
  if (!blob || !DecodeBase64(blob, chunk) || chunk.Size() != size) return false;
  return MakePresetFromChunk(name, chunk);
}

void IPluginBase::EnsureDefaultPreset()
{
  const auto held = HoldPrograms();
  const int n = NPresets();
  for (int i = 0; i < n; ++i)
  {
    IPreset* p = Slot(i);
    if (p->mInitialized || !CapturePreset(p)) continue;
    p->mInitialized = true;
    p->SetName("Empty");
  }
}

void IPluginBase::PruneUninitializedPresets()
{
  const auto held = HoldPrograms();
  for (int i = NPresets() - 1; i >= 0; --i)
  {
    if (Slot(i)->mInitialized) continue;
    mPresets.Delete(i, true);
    // The current index follows its slot; when the slot itself goes, the first one is current.
    if (mCurrentPresetIdx == i)
      mCurrentPresetIdx = 0;
    else if (mCurrentPresetIdx > i)
      --mCurrentPresetIdx;
  }
}

void IPluginBase::DumpMakePresetSrc(const char* name) const
{
  printf("MakePreset(\"%s\"", name ? name : "");
  const int n = NParams();
  for (int i = 0; i < n; ++i) printf(", %.17g", GetParam(i)->Value());
  printf(");\n");
}

void IPluginBase::DumpMakePresetFromNamedParamsSrc(const char* name, int count) const
{
  const int n = (count < 0 || count > NParams()) ? NParams() : count;
  printf("MakePresetFromNamedParams(\"%s\", %d", name ? name : "", n);
  for (int i = 0; i < n; ++i) printf(",\n  %d, %.17g", i, GetParam(i)->Value());
  printf(");\n");
}

void IPluginBase::DumpPresetBlob(const char* name) const
{
  const auto held = HoldPrograms();
  IByteChunk state;
  SerializeState(state);
  KIT_String text;
  EncodeBase64(state.GetData(), state.Size(), text);
  printf("MakePresetFromBlob(\"%s\", \"%s\", %d);\n", name ? name : "", text.Get(), state.Size());
}

}  // namespace ideck
