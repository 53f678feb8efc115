#include "IDeck/IDeckByteChunk.h"

#include <climits>
#include <cmath>

#include "IDeck/IDeckParameter.h"

namespace ideck {

namespace {

// Where p points inside [base, base + size), its offset; otherwise -1. The sources of an
// append may lie in the chunk's own storage, which can move when the chunk grows.
long long OffsetInside(const void* p, const uint8_t* base, int size)
{
  if (!p || !base) return -1;
  const uintptr_t a = (uintptr_t)p;
  const uintptr_t b = (uintptr_t)base;
  return (a >= b && a < b + (uintptr_t)size) ? (long long)(a - b) : -1;
}

// Appends na bytes of a and then nb bytes of b as one growth, so that either both pieces are
// written or, when the chunk cannot grow, neither: a chunk never holds half a value.
int AppendPieces(KIT_TypedBuf<uint8_t>& bytes, const void* a, int na, const void* b, int nb)
{
  const int oldSize = bytes.GetSize();
  if (na < 0 || nb < 0 || (na > 0 && !a) || (nb > 0 && !b)) return oldSize;
  if ((long long)oldSize + na + nb > (long long)INT_MAX) return oldSize;
  if (na + nb == 0) return oldSize;

  const uint8_t* oldBase = bytes.Get();
  const long long offA = OffsetInside(a, oldBase, oldSize);
  const long long offB = OffsetInside(b, oldBase, oldSize);

  uint8_t* p = bytes.Resize(oldSize + na + nb, false);
  if (!p || bytes.GetSize() != oldSize + na + nb) return bytes.GetSize();

  if (na) memmove(p + oldSize, offA >= 0 ? p + offA : a, (size_t)na);
  if (nb) memmove(p + oldSize + na, offB >= 0 ? p + offB : b, (size_t)nb);
  return bytes.GetSize();
}

}  // namespace

bool IByteChunk::MayHold(long long size)
{
  if (!mFixed || size <= (long long)Capacity()) return true;
  mOverflowed = true;
  return false;
}

int IByteChunk::PutBytes(const void* pSrc, int n)
{
  if (!MayHold((long long)Size() + n)) return Size();
  return AppendPieces(mBytes, pSrc, n, nullptr, 0);
}

int IByteChunk::GetBytes(void* pDst, int n, int pos) const
{
  // pos <= Size() - n instead of pos + n <= Size(): no overflow for any pos and n.
  if (pos < 0 || n < 0 || pos > Size() - n) return -1;
  if (n == 0) return pos;
  if (!pDst) return -1;
  memcpy(pDst, GetData() + pos, (size_t)n);
  return pos + n;
}

int IByteChunk::PutStr(const char* str)
{
  if (!str) str = "";
  const size_t len = strlen(str);
  if (len > (size_t)INT_MAX) return Size();
  const int32_t n = (int32_t)len;
  if (!MayHold((long long)Size() + (long long)sizeof(n) + n)) return Size();
  return AppendPieces(mBytes, &n, (int)sizeof(n), str, n);
}

int IByteChunk::GetStr(KIT_String& str, int pos) const
{
  int32_t n = 0;
  const int start = Get(&n, pos);
  // A negative length would move the reader backwards, and one past the end names bytes
  // that are not there: both are refused.
  if (start < 0 || n < 0 || n > Size() - start) return -1;
  if (n == 0)
    str.Set("");
  else
    str.Set((const char*)GetData() + start, n);
  return start + n;
}

int IByteChunk::PutChunk(const IByteChunk* pRHS)
{
  if (!pRHS) return Size();
  return PutBytes(pRHS->GetData(), pRHS->Size());
}

int IByteChunk::PutVersionHeader()
{
  const int32_t magic = kVersionMagic;
  const int32_t version = kFrameworkVersion;
  if (!MayHold((long long)Size() + kVersionHeaderSize)) return Size();
  return AppendPieces(mBytes, &magic, (int)sizeof(magic), &version, (int)sizeof(version));
}

uint8_t* IByteChunk::Resize(int size)
{
  if (size < 0 || !MayHold(size)) return nullptr;
  mBytes.Resize(size, false);
  return Size() == size ? GetData() : nullptr;
}

void IByteChunk::Clear() { mBytes.Resize(0, !mFixed); }

bool IByteChunk::Reserve(int size)
{
  if (size <= Capacity()) return true;
  const int used = Size();
  mBytes.Resize(size, false);
  const bool made = Capacity() >= size;
  mBytes.Resize(used, false);
  return made;
}

void IByteChunk::SetFixed(bool fixed)
{
  mFixed = fixed;
  mOverflowed = false;
}

// ---- default parameter state ----

bool SerializeParams(const KIT_PtrList<IParam>& params, IByteChunk& chunk)
{
  const int n = params.GetSize();
  for (int i = 0; i < n; ++i)
  {
    const IParam* param = params.Get(i);
    const double v = param ? param->Value() : 0.0;
    chunk.Put(&v);
  }
  return n == 0 || chunk.Size() > 0;
}

int UnserializeParams(const KIT_PtrList<IParam>& params, const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  const int n = params.GetSize();
  for (int i = 0; i < n && pos >= 0; ++i)
  {
    IParam* param = params.Get(i);
    double v = 0.0;
    pos = chunk.Get(&v, pos);
    // A missing value counts as 0; the parameters after it keep theirs.
    if (param) param->Set(pos >= 0 ? v : 0.0);
  }
  return pos < 0 ? -1 : pos;
}

bool CompareState(const KIT_PtrList<IParam>& params, const uint8_t* data, int startPos)
{
  const int n = params.GetSize();
  if (n == 0) return true;
  if (!data || startPos < 0) return false;
  for (int i = 0; i < n; ++i)
  {
    const IParam* param = params.Get(i);
    double stored;
    // memcpy: the bytes need not be aligned for a double.
    memcpy(&stored, data + ((size_t)startPos + (size_t)i) * sizeof(double), sizeof(stored));
    const double mine = param ? param->Value() : 0.0;
    // Values beyond float's range become infinities of their sign instead of an undefined
    // conversion; equal infinities match.
    auto toFloat = [](double d) -> float {
      if (std::isnan(d)) return NAN;
      if (d > 3.4028234663852886e38) return INFINITY;
      if (d < -3.4028234663852886e38) return -INFINITY;
      return (float)d;
    };
    const float a = toFloat(mine);
    const float b = toFloat(stored);
    if (!(a == b || std::fabs(a - b) < 1e-05f)) return false;
  }
  return true;
}

}  // namespace ideck
