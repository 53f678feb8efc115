// The state chunk of the instrument and its program operations: initialising, copying and
// pasting a program, the editor's program change and loading a bank image from memory; the
// bank's changes that a quit asks about.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ICanvas/ICanvas.h"
#include "sources/quavermill.h"
#include "sources/quavermill.menus.h"

namespace {

// The first state version that carries the bank-follow flag.
constexpr int32_t kFirstVersionWithFollow = 1008;

}  // namespace

// ---------------------------------------------------------------------------------------
// State chunk

bool Quavermill::SerializeState(ideck::IByteChunk& chunk) const
{
  const int32_t version = kStateVersion;
  chunk.Put(&version);
  const bool paramsOk = SerializeParams(chunk);
  for (int r = 0; r < kNumRows; ++r)
  {
    for (int s = 0; s < kNumSteps; ++s)
    {
      const double v = mSteps[r][s].Value();
      chunk.Put(&v);
    }
  }
  const uint8_t follow = mBankFollow ? 1 : 0;
  chunk.Put(&follow);
  return paramsOk && chunk.Size() > 0;
}

int Quavermill::checkStateChunk(const ideck::IByteChunk& chunk, int startPos, int32_t* version) const
{
  // A state of any version is read. Only a chunk too short for its values or holding a
  // number that is not finite is refused.
  if (startPos < 0 || chunk.Get(version, startPos) < 0) return -1;
  const int size = kStateChunkSize - (*version >= kFirstVersionWithFollow ? 0 : 1);
  if (chunk.Size() - startPos < size || NParams() != kNumParams) return -1;
  const uint8_t* values = chunk.GetData() + startPos + sizeof(int32_t);
  for (int i = 0; i < kNumParams + kNumStepParams; ++i)
  {
    double v;
    memcpy(&v, values + sizeof(double) * i, sizeof(v));
    if (!std::isfinite(v)) return -1;
  }
  return size;
}

int Quavermill::UnserializeState(const ideck::IByteChunk& chunk, int startPos)
{
  // Every value is rounded and clamped into its parameter's range. A refused chunk changes
  // nothing: neither the values nor the version nor the flag.
  int32_t version = 0;
  const int size = checkStateChunk(chunk, startPos, &version);
  if (size < 0) return -1;
  const bool hasFollow = size == kStateChunkSize;
  const int valuesPos = startPos + (int)sizeof(int32_t);
  uint8_t follow = 0;
  if (hasFollow) chunk.Get(&follow, startPos + size - 1);

  mStateVersion = version;
  // The 46 parameters, each set and announced to the engine (OnParamChange).
  int pos = UnserializeParams(chunk, valuesPos);
  for (int r = 0; r < kNumRows; ++r)
  {
    for (int s = 0; s < kNumSteps; ++s)
    {
      double v = 0.0;
      pos = chunk.Get(&v, pos);
      mSteps[r][s].Set(v);
    }
  }
  mBankFollow = follow != 0;
  return startPos + size;
}

int Quavermill::CaptureChunkState(const ideck::IByteChunk& chunk, int startPos, ideck::IByteChunk& out)
{
  // What SerializeState writes once UnserializeState has applied the chunk: this version,
  // each value as its parameter stores it, the flag as 0 or 1.
  int32_t version = 0;
  const int size = checkStateChunk(chunk, startPos, &version);
  if (size < 0) return -1;
  const int at = out.Size();
  uint8_t* p = out.Resize(at + kStateChunkSize);
  if (!p) return -1;
  p += at;
  const int32_t ours = kStateVersion;
  memcpy(p, &ours, sizeof(ours));
  p += sizeof(ours);
  const uint8_t* in = chunk.GetData() + startPos + sizeof(int32_t);
  // Parameter indices run in the chunk's order: the 46, then the steps row by row.
  for (int i = 0; i < kNumParams + kNumStepParams; ++i)
  {
    double v;
    memcpy(&v, in + sizeof(double) * i, sizeof(v));
    v = getParameter(i)->Constrain(v);
    memcpy(p + sizeof(double) * i, &v, sizeof(v));
  }
  p[sizeof(double) * (kNumParams + kNumStepParams)] =
    size == kStateChunkSize && in[sizeof(double) * (kNumParams + kNumStepParams)] != 0 ? 1 : 0;
  return startPos + size;
}

// ---------------------------------------------------------------------------------------
// The bank at quit

bool Quavermill::HasUnsavedBankChanges() { return BankChangedSinceNoted(); }

bool Quavermill::SaveBankInteractively()
{
  ideck::icanvas::ICanvas* ui = EditorWindowIsOpen() ? GetUI() : nullptr;
  return ui && File::saveBank(this, ui);
}

// ---------------------------------------------------------------------------------------
// Programs

void Quavermill::initProgram()
{
  const auto held = HoldPrograms();
  for (auto& row : mSteps)
    for (ideck::IParam& step : row) step.SetToDefault();
  showStepGraphics();
  Synth::initProgram();
  calculateStepStates();
}

void Quavermill::pastePreset()
{
  if (mCopyBuffer.Size() == 0) return;
  const auto held = HoldPrograms();
  Synth::pastePreset();
  calculateStepStates();
  redrawParamControls();
}

void Quavermill::changePreset(int index)
{
  const auto held = HoldPrograms();
  allNotesOff(true);
  // The pan gains are processing's: set there when it runs on another thread.
  if (!deferToProcessing(kSeqCmdCenterPan)) mPanGains[0] = mPanGains[1] = kCenterPan;
  Synth::changePreset(index);
  calculateStepStates();
  redrawParamControls();
}

bool Synth::loadFXBfromBlob(const void* data, int size)
{
  if (!data || size < kFXBHeaderSize) return false;
  ideck::IByteChunk chunk;
  if (chunk.PutBytes(data, size) != size) return false;
  // A bank chunk may start with the framework's version header.
  int pos = kFXBHeaderSize;
  int32_t magic = 0;
  if (size > kFXBHeaderSize + 3 && chunk.Get(&magic, kFXBHeaderSize) >= 0 && magic == ideck::IByteChunk::kVersionMagic)
  {
    pos = kFXBHeaderSize + ideck::IByteChunk::kVersionHeaderSize;
    if (size < pos) return false;
  }
  if (UnserializeWholeBank(chunk, pos) < 0) return false;
  InformHostOfPresetChange();
  NoteBankUnchanged();
  return true;
}
