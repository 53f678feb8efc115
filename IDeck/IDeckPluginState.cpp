// The plug-in base's state: the parameter and program chunks a host saves and restores,
// the backup that undoes a failed load, and the program (FXP) and bank (FXB) files. Loads
// are all or nothing: a file or chunk that does not fit changes nothing. Called by the
// host (state, files) and the editor (file menu).
//
// Sections: big-endian fields of the file formats; load backup; state; files.
#include "IDeck/IDeckPluginBase.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Files.h"

namespace ideck {

namespace {

// ---- big-endian fields of the file formats

void PutBE32(IByteChunk& c, int32_t v)
{
  const uint32_t u = (uint32_t)v;
  const uint8_t b[4] = {(uint8_t)(u >> 24), (uint8_t)(u >> 16), (uint8_t)(u >> 8), (uint8_t)u};
  c.PutBytes(b, 4);
}

void PutBEFloat(IByteChunk& c, float f)
{
  uint32_t u;
  memcpy(&u, &f, 4);
  PutBE32(c, (int32_t)u);
}

// The int32 at pos, when all four bytes lie inside the chunk.
bool GetBE32(const IByteChunk& c, int64_t pos, int32_t& v)
{
  if (pos < 0 || pos > (int64_t)c.Size() - 4) return false;
  const uint8_t* b = c.GetData() + pos;
  v = (int32_t)(((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | (uint32_t)b[3]);
  return true;
}

bool GetBEFloat(const IByteChunk& c, int64_t pos, float& f)
{
  int32_t v;
  if (!GetBE32(c, pos, v)) return false;
  memcpy(&f, &v, 4);
  return true;
}

// The name field of a program header: 28 bytes, up to the first NUL.
void GetFXName(const IByteChunk& c, int64_t pos, char (&name)[IPluginBase::kFXNameLen + 2])
{
  memset(name, 0, sizeof(name));
  if (pos < 0 || pos > (int64_t)c.Size() - 28) return;
  memcpy(name, c.GetData() + pos, 28);
}

void PutFXName(IByteChunk& c, const char* name)
{
  char buf[28] = {};
  if (name) memcpy(buf, name, strnlen(name, IPluginBase::kFXNameLen));
  c.PutBytes(buf, 28);
}

// Every float of a parameter block is a number (a damaged file may hold NaN or inf).
bool FloatsAreFinite(const IByteChunk& c, int64_t pos, int count)
{
  for (int i = 0; i < count; ++i)
  {
    float f;
    if (!GetBEFloat(c, pos + 4 * (int64_t)i, f) || !std::isfinite(f)) return false;
  }
  return true;
}

// Cuts a file image behind its payload of size bytes at pos (what follows is not read);
// false when the payload is not all there.
bool CutAfterPayload(IByteChunk& file, int64_t pos, int32_t size)
{
  if (size < 0 || pos < 0 || pos > (int64_t)file.Size() - size) return false;
  return file.Resize((int)(pos + size)) != nullptr;
}

// Where the state begins in a payload at pos: behind the version header when there is one,
// else at its first byte; -1 when a version header is cut short.
int PayloadStart(const IByteChunk& file, int pos)
{
  int32_t magic = 0;
  if (file.Get(&magic, pos) < 0 || magic != IByteChunk::kVersionMagic) return pos;
  return file.Size() - pos >= IByteChunk::kVersionHeaderSize ? pos + IByteChunk::kVersionHeaderSize : -1;
}

// A program or bank file, read whole straight into the chunk that is parsed. Larger files
// than any valid one are refused unread.
bool ReadWholeFile(const char* path, IByteChunk& out)
{
  out.Clear();
  if (!path || !*path) return false;
  const bool ok = platform::ReadFile(path, (size_t)IPluginBase::kMaxFileSize,
                                     [&out](size_t n) -> void* { return out.Resize((int)n); });
  if (!ok) out.Clear();
  return ok;
}

// Why a file could not be read, as a user reads it.
std::string ReadError(const char* path, int error)
{
  if (!path || !*path) return "no file is named";
  switch (error)
  {
    case EISDIR: return "it is a folder";
    case ENOTSUP: return "it is not a regular file";
    case EFBIG: return "it is larger than " + std::to_string(IPluginBase::kMaxFileSize >> 20) + " MB";
    case 0: return "it could not be read";
    default: return strerror(error);
  }
}

// Which program is current, in both bank forms the 32-bit field at 28: a change of the
// current program alone is not a change to the bank's programs.
void ClearCurrentProgramField(IByteChunk& bank)
{
  if (bank.Size() >= IPluginBase::kFXBProgramsStart) memset(bank.GetData() + 28, 0, 4);
}

bool WriteWholeFile(const char* path, const IByteChunk& data)
{
  if (!path || !*path) return false;
  return platform::SaveFile(path, data.GetData(), (size_t)data.Size());
}

}  // namespace

// ---- load backup

// A copy of every slot, the current index and the live state, for undoing a bank load.
// Restore swaps the copies back into the list, so undoing allocates nothing.
class IPluginBase::SlotBackup
{
public:
  ~SlotBackup() { mSlots.Empty(true); }

  bool Take(const IPluginBase& plug)
  {
    mCurrent = plug.mCurrentPresetIdx;
    const int n = plug.NPresets();
    for (int i = 0; i < n; ++i)
    {
      const IPreset* src = plug.Slot(i);
      IPreset* copy = new IPreset;
      copy->mInitialized = src->mInitialized;
      memcpy(copy->mName, src->mName, sizeof(copy->mName));
      copy->mChunk.PutChunk(src->mChunk);
      if (copy->mChunk.Size() != src->mChunk.Size() || !mSlots.Add(copy))
      {
        delete copy;
        return false;
      }
    }
    return plug.BackupState(mState);
  }

  void Restore(IPluginBase& plug)
  {
    IPreset** live = plug.mPresets.GetList();
    IPreset** saved = mSlots.GetList();
    const int n = plug.NPresets() < mSlots.GetSize() ? plug.NPresets() : mSlots.GetSize();
    for (int i = 0; i < n; ++i) std::swap(live[i], saved[i]);
    plug.mCurrentPresetIdx = mCurrent;
    plug.RevertState(mState);
    plug.PresetsModified();
  }

private:
  KIT_PtrList<IPreset> mSlots;
  IByteChunk mState;
  int mCurrent = 0;
};

// ---- state

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  QM_ASSERT(MayTouchPrograms(), "hold the programs (HoldPrograms) around a read of the whole state");
  return ideck::SerializeParams(mParams, chunk);
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  QM_ASSERT(MayTouchPrograms(), "hold the programs (HoldPrograms) around a write of the whole state");
  const int pos = ideck::UnserializeParams(mParams, chunk, startPos);
  OnParamReset(kPresetRecall);
  return pos;
}

void IPluginBase::InformHostOfParameterDetailsChange() {}

bool IPluginBase::SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }

int IPluginBase::UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

int IPluginBase::unserializeTinderholmState(const IByteChunk& chunk, int startPos)
{
  mUnserializing = true;
  const int pos = UnserializeState(chunk, startPos);
  mUnserializing = false;
  return pos;
}

bool IPluginBase::SerializeVST3CtrlrState(IByteChunk&) const { return true; }

int IPluginBase::UnserializeVST3CtrlrState(const IByteChunk&, int startPos) { return startPos; }

void IPluginBase::InformHostOfPresetChange() {}

void IPluginBase::OnPresetsModified() {}

bool IPluginBase::BackupState(IByteChunk& backup) const
{
  backup.Clear();
  return SerializeState(backup);
}

void IPluginBase::RevertState(const IByteChunk& backup)
{
  UnserializeState(backup, 0);
  OnRestoreState();
}

bool IPluginBase::CapturePreset(IPreset* preset) const
{
  IByteChunk state;
  if (!SerializeState(state)) return false;
  preset->mChunk = std::move(state);
  return true;
}

bool IPluginBase::CaptureChunkAsState(const IByteChunk& in, IByteChunk& out)
{
  IByteChunk backup;
  if (in.Size() == 0 || !BackupState(backup)) return false;
  const int end = UnserializeState(in, 0);
  IByteChunk state;
  const bool ok = end == in.Size() && SerializeState(state);
  RevertState(backup);
  if (ok) out = std::move(state);
  return ok;
}

int IPluginBase::CaptureChunkState(const IByteChunk& chunk, int startPos, IByteChunk& out)
{
  const int end = UnserializeState(chunk, startPos);
  if (end < 0) return -1;
  return SerializeState(out) ? end : -1;
}

bool IPluginBase::SerializePresets(IByteChunk& chunk) const
{
  const auto held = HoldPrograms();
  const int n = NPresets();
  for (int i = 0; i < n; ++i)
  {
    const IPreset* p = Slot(i);
    // A slot without a state is written as uninitialised, so that every flag set in the
    // bank is followed by exactly one state.
    const uint8_t initialized = (p->mInitialized && p->mChunk.Size() > 0) ? 1 : 0;
    chunk.PutStr(p->mName);
    chunk.Put(&initialized);
    if (initialized) chunk.PutChunk(p->mChunk);
    if (chunk.Size() == 0) return false;
  }
  return true;
}

int IPluginBase::UnserializePresets(const IByteChunk& chunk, int startPos)
{
  return ApplyBankChunk(chunk, startPos, false);
}

int IPluginBase::UnserializeWholeBank(const IByteChunk& chunk, int startPos)
{
  return ApplyBankChunk(chunk, startPos, true);
}

int IPluginBase::ApplyBankChunk(const IByteChunk& chunk, int startPos, bool toTheEnd)
{
  const auto held = HoldPrograms();
  if (NPresets() == 0) return toTheEnd && startPos != chunk.Size() ? -1 : startPos;
  if (startPos < 0 || startPos > chunk.Size()) return -1;
  SlotBackup backup;
  if (!backup.Take(*this)) return -1;
  const int pos = DoUnserializePresets(chunk, startPos);
  // Neither the programs nor their states carry lengths: a bank read with the wrong
  // framing runs on into bytes that may happen to parse, and ends elsewhere.
  const bool misread = toTheEnd && pos != chunk.Size();
  if (pos < 0 || misread || !DoRestorePreset(mCurrentPresetIdx))
  {
    backup.Restore(*this);
    return -1;
  }
  return pos;
}

int IPluginBase::DoUnserializePresets(const IByteChunk& chunk, int pos)
{
  KIT_String name;
  const int n = NPresets();
  for (int i = 0; i < n; ++i)
  {
    IPreset* p = Slot(i);
    // GetStr refuses negative lengths and lengths past the end.
    pos = chunk.GetStr(name, pos);
    if (pos < 0) return -1;
    uint8_t initialized = 0;
    pos = chunk.Get(&initialized, pos);
    if (pos < 0 || initialized > 1) return -1;
    p->SetName(name.Get());
    p->mInitialized = initialized != 0;
    p->mChunk.Clear();
    if (!initialized) continue;
    // The state carries no length: reading it finds its end. It must move forward and
    // stay inside the chunk.
    IByteChunk state;
    const int end = CaptureChunkState(chunk, pos, state);
    if (end <= pos || end > chunk.Size() || state.Size() == 0) return -1;
    p->mChunk = std::move(state);
    pos = end;
  }
  return pos;
}

// ---- files

void IPluginBase::PutFXHeader(IByteChunk& out, int32_t byteSize, int32_t formatMagic, int32_t formatVersion,
                              int32_t count) const
{
  PutBE32(out, kFXMagic);
  PutBE32(out, byteSize);
  PutBE32(out, formatMagic);
  PutBE32(out, formatVersion);
  PutBE32(out, mUniqueID);
  PutBE32(out, GetPluginVersion(true));
  PutBE32(out, count);
}

bool IPluginBase::MakeFXP(IByteChunk& out) const
{
  // The name and the state of one program: no program change between them.
  const auto held = HoldPrograms();
  out.Clear();
  const IPreset* cur = Slot(mCurrentPresetIdx);
  const char* name = cur ? cur->mName : "";
  const int nParams = NParams();
  int64_t expected;
  if (mStateChunks)
  {
    IByteChunk payload;
    payload.PutVersionHeader();
    if (!SerializeState(payload)) return false;
    const int size = payload.Size();
    if (size > kMaxFileSize) return false;
    PutFXHeader(out, size + kFXPHeaderSize, kFXPChunkMagic, 1, nParams);
    PutFXName(out, name);
    PutBE32(out, size);
    out.PutChunk(payload);
    expected = (int64_t)kFXPHeaderSize + size;
  }
  else
  {
    PutFXHeader(out, 0, kFXPParamMagic, 1, nParams);
    PutFXName(out, name);
    for (int i = 0; i < nParams; ++i) PutBEFloat(out, (float)GetParam(i)->GetNormalized());
    expected = (int64_t)kFXPParamsStart + 4 * (int64_t)nParams;
  }
  return out.Size() == expected;
}

bool IPluginBase::MakeFXB(IByteChunk& out) const
{
  const auto held = HoldPrograms();
  out.Clear();
  const int nPresets = NPresets();
  const int nParams = NParams();
  static const uint8_t kZeros[124] = {};
  int64_t expected;
  if (mStateChunks)
  {
    IByteChunk payload;
    payload.PutVersionHeader();
    if (!SerializePresets(payload)) return false;
    const int size = payload.Size();
    if (size > kMaxFileSize) return false;
    PutFXHeader(out, size + kFXBHeaderSize, kFXBChunkMagic, 2, nPresets);
    PutBE32(out, mCurrentPresetIdx);
    out.PutBytes(kZeros, 124);
    PutBE32(out, size);
    out.PutChunk(payload);
    expected = (int64_t)kFXBHeaderSize + size;
  }
  else
  {
    PutFXHeader(out, 0, kFXBParamMagic, 2, nPresets);
    PutBE32(out, mCurrentPresetIdx);
    out.PutBytes(kZeros, 124);
    for (int i = 0; i < nPresets; ++i)
    {
      const IPreset* p = Slot(i);
      PutFXHeader(out, 0, kFXPParamMagic, 1, nParams);
      PutFXName(out, p->mName);
      // The slot's values are read from its chunk as SerializeParams lays them out; a
      // value the chunk does not hold counts as 0.
      for (int k = 0; k < nParams; ++k)
      {
        double v = 0.0;
        p->mChunk.Get(&v, 8 * k);
        PutBEFloat(out, (float)GetParam(k)->ToNormalized(v));
      }
    }
    expected = (int64_t)kFXBProgramsStart + (int64_t)nPresets * (kFXPParamsStart + 4 * (int64_t)nParams);
  }
  return out.Size() == expected;
}

bool IPluginBase::SavePresetAsFXP(const char* path) const
{
  if (!path || !*path) return false;
  IByteChunk file;
  return MakeFXP(file) && WriteWholeFile(path, file);
}

bool IPluginBase::SaveBankAsFXB(const char* path)
{
  if (!path || !*path) return false;
  IByteChunk file;
  if (!MakeFXB(file) || !WriteWholeFile(path, file)) return false;
  ClearCurrentProgramField(file);
  mNotedBank = std::move(file);
  return true;
}

bool IPluginBase::LoadPresetFromFXP(const char* path) { return LoadFile(path, false); }

bool IPluginBase::LoadBankFromFXB(const char* path)
{
  if (!LoadFile(path, true)) return false;
  NoteBankUnchanged();
  return true;
}

bool IPluginBase::LoadFile(const char* path, bool bank)
{
  IByteChunk file;
  errno = 0;
  if (!ReadWholeFile(path, file))
  {
    mLoadError = ReadError(path, errno);
    return false;
  }
  if (bank ? LoadBankFromFXBChunk(file) : LoadPresetFromFXPChunk(file))
  {
    mLoadError.clear();
    return true;
  }
  int32_t type = 0, version = 0;
  if (file.Size() == 0)
    mLoadError = "it is empty";
  else if (!ReadFXHeader(file, type, version))
    mLoadError = bank ? "it is not a bank of this instrument" : "it is not a program of this instrument";
  else
    mLoadError = "it is damaged or cut short";
  return false;
}

bool IPluginBase::LoadPresetFromFXPData(const void* data, int size)
{
  IByteChunk file;
  return CopyFileImage(data, size, file) && LoadPresetFromFXPChunk(file);
}

bool IPluginBase::LoadBankFromFXBData(const void* data, int size)
{
  IByteChunk file;
  if (!CopyFileImage(data, size, file) || !LoadBankFromFXBChunk(file)) return false;
  NoteBankUnchanged();
  return true;
}

// ---- the bank as last loaded or saved

bool IPluginBase::MakeFXBOfLiveState(IByteChunk& out)
{
  const auto held = HoldPrograms();
  // The live state stands in the current slot while the file is made, as a save's
  // ModifyCurrentPreset would put it there (a state that cannot be captured leaves the
  // slot's, as there).
  IPreset* cur = Slot(mCurrentPresetIdx);
  IByteChunk live;
  const bool swapped = cur && SerializeState(live);
  if (swapped) std::swap(cur->mChunk, live);
  const bool ok = MakeFXB(out);
  if (swapped) std::swap(cur->mChunk, live);
  return ok;
}

void IPluginBase::NoteBankUnchanged()
{
  IByteChunk bank;
  if (!MakeFXBOfLiveState(bank)) bank.Clear();
  ClearCurrentProgramField(bank);
  mNotedBank = std::move(bank);
}

bool IPluginBase::BankChangedSinceNoted()
{
  if (mNotedBank.Size() == 0) return false;
  IByteChunk now;
  if (!MakeFXBOfLiveState(now)) return true;
  ClearCurrentProgramField(now);
  return now.Size() != mNotedBank.Size() || memcmp(now.GetData(), mNotedBank.GetData(), (size_t)now.Size()) != 0;
}

bool IPluginBase::CopyFileImage(const void* data, int size, IByteChunk& file)
{
  if (!data || size < 0 || size > kMaxFileSize) return false;
  file.PutBytes(data, size);
  return file.Size() == size;
}

bool IPluginBase::ReadFXHeader(const IByteChunk& file, int32_t& formatMagic, int32_t& formatVersion) const
{
  if (file.Size() < 20 || file.Size() > kMaxFileSize) return false;
  int32_t magic = 0, id = 0;
  GetBE32(file, 0, magic);
  GetBE32(file, 8, formatMagic);
  GetBE32(file, 12, formatVersion);
  GetBE32(file, 16, id);
  return magic == kFXMagic && id == mUniqueID;
}

bool IPluginBase::LoadPresetFromFXPChunk(IByteChunk& file)
{
  const auto held = HoldPrograms();
  int32_t type = 0, version = 0;
  if (!ReadFXHeader(file, type, version) || version != 1) return false;
  if (type == kFXPChunkMagic && mStateChunks) return ApplyFXPChunk(file);
  if (type == kFXPParamMagic) return ApplyFXPParams(file);
  return false;
}

bool IPluginBase::LoadBankFromFXBChunk(IByteChunk& file)
{
  const auto held = HoldPrograms();
  int32_t type = 0, version = 0;
  // Banks come in format versions 1 and 2; both lay out what is read here the same way.
  if (!ReadFXHeader(file, type, version) || (version != 1 && version != 2)) return false;
  if (type == kFXBChunkMagic && mStateChunks) return ApplyFXBChunk(file);
  if (type == kFXBParamMagic) return ApplyFXBParams(file);
  return false;
}

// The current slot as it was before a program load, to put back when the load fails late.
namespace {
struct SavedSlot
{
  bool initialized = false;
  char name[IPreset::kMaxNameLen] = {};
  IByteChunk chunk;

  void Take(IPreset& p)
  {
    initialized = p.mInitialized;
    memcpy(name, p.mName, sizeof(name));
    chunk = std::move(p.mChunk);
  }
  void Put(IPreset& p)
  {
    p.mInitialized = initialized;
    memcpy(p.mName, name, sizeof(name));
    p.mChunk = std::move(chunk);
  }
};
}  // namespace

bool IPluginBase::StoreLoadedProgram(const char* name)
{
  IPreset* cur = Slot(mCurrentPresetIdx);
  if (!cur)
  {
    OnRestoreState();
    return true;
  }
  SavedSlot saved;
  saved.Take(*cur);
  // A slot that was never initialised becomes an initialised one under the file's name,
  // holding the loaded state once.
  if (CapturePreset(cur))
  {
    cur->mInitialized = true;
    if (name && *name) cur->SetName(name);
    if (DoRestorePreset(mCurrentPresetIdx)) return true;
  }
  saved.Put(*cur);
  return false;
}

bool IPluginBase::ApplyFXPChunk(IByteChunk& file)
{
  int32_t payloadSize = 0;
  if (!GetBE32(file, kFXPParamsStart, payloadSize) || !CutAfterPayload(file, kFXPHeaderSize, payloadSize)) return false;
  const int start = PayloadStart(file, kFXPHeaderSize);
  if (start < 0) return false;
  char name[kFXNameLen + 2];
  GetFXName(file, 28, name);

  IByteChunk backup;
  if (!BackupState(backup)) return false;
  // The state carries no length: one that does not end where the payload ends was misread.
  const int end = UnserializeState(file, start);
  if (end != file.Size())
  {
    RevertState(backup);
    return false;
  }
  if (!StoreLoadedProgram(name))
  {
    RevertState(backup);
    return false;
  }
  InformHostOfPresetChange();
  return true;
}

bool IPluginBase::ApplyFXPParams(const IByteChunk& file)
{
  const int nParams = NParams();
  int32_t fileParams = -1;
  if (!GetBE32(file, 24, fileParams) || fileParams != nParams) return false;
  if ((int64_t)file.Size() < kFXPParamsStart + 4 * (int64_t)nParams) return false;
  if (!FloatsAreFinite(file, kFXPParamsStart, nParams)) return false;
  char name[kFXNameLen + 2];
  GetFXName(file, 28, name);

  IByteChunk backup;
  if (!BackupState(backup)) return false;
  for (int i = 0; i < nParams; ++i)
  {
    float f = 0.f;
    GetBEFloat(file, kFXPParamsStart + 4 * (int64_t)i, f);
    GetParam(i)->SetNormalized(f);
  }
  // Without a slot to apply through, the processing side is told directly.
  if (!Slot(mCurrentPresetIdx)) OnParamReset(kPresetRecall);
  if (!StoreLoadedProgram(name))
  {
    RevertState(backup);
    return false;
  }
  InformHostOfPresetChange();
  return true;
}

bool IPluginBase::ApplyFXBChunk(IByteChunk& file)
{
  // The bank holds one program for every slot, and its programs fill its payload.
  int32_t nPrograms = -1, payloadSize = 0;
  if (!GetBE32(file, 24, nPrograms) || nPrograms != NPresets()) return false;
  if (!GetBE32(file, kFXBProgramsStart, payloadSize) || !CutAfterPayload(file, kFXBHeaderSize, payloadSize))
    return false;
  const int start = PayloadStart(file, kFXBHeaderSize);
  if (start < 0) return false;
  if (UnserializeWholeBank(file, start) < 0) return false;
  InformHostOfPresetChange();
  return true;
}

bool IPluginBase::ApplyFXBParams(const IByteChunk& file)
{
  const int nPresets = NPresets();
  const int nParams = NParams();
  int32_t nPrograms = -1, current = -1;
  if (!GetBE32(file, 24, nPrograms) || !GetBE32(file, 28, current)) return false;
  // The bank must hold exactly one record for every slot, and name one of them current.
  if (nPrograms != nPresets) return false;
  if (nPresets == 0) return true;
  if (current < 0 || current >= nPrograms) return false;
  const int64_t recordSize = kFXPParamsStart + 4 * (int64_t)nParams;
  if ((int64_t)file.Size() < kFXBProgramsStart + (int64_t)nPrograms * recordSize) return false;
  for (int i = 0; i < nPrograms; ++i)
  {
    const int64_t rec = kFXBProgramsStart + i * recordSize;
    int32_t magic = 0, type = 0, version = 0, count = -1;
    GetBE32(file, rec, magic);
    GetBE32(file, rec + 8, type);
    GetBE32(file, rec + 12, version);
    GetBE32(file, rec + 24, count);
    if (magic != kFXMagic || type != kFXPParamMagic || version != 1 || count != nParams) return false;
    if (!FloatsAreFinite(file, rec + kFXPParamsStart, nParams)) return false;
  }

  SlotBackup backup;
  if (!backup.Take(*this)) return false;
  for (int i = 0; i < nPrograms; ++i)
  {
    const int64_t rec = kFXBProgramsStart + i * recordSize;
    // The slot's own state first, so that what the record does not cover keeps the
    // slot's values.
    if (!DoRestorePreset(i))
    {
      backup.Restore(*this);
      return false;
    }
    for (int k = 0; k < nParams; ++k)
    {
      float f = 0.f;
      GetBEFloat(file, rec + kFXPParamsStart + 4 * (int64_t)k, f);
      GetParam(k)->SetNormalized(f);
    }
    IPreset* p = Slot(i);
    if (!CapturePreset(p))
    {
      backup.Restore(*this);
      return false;
    }
    char name[kFXNameLen + 2];
    GetFXName(file, rec + 28, name);
    if (name[0]) p->SetName(name);
  }
  if (!DoRestorePreset(current))
  {
    backup.Restore(*this);
    return false;
  }
  InformHostOfPresetChange();
  return true;
}

}  // namespace ideck
