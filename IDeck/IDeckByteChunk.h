// ideck::IByteChunk: the byte container (values appended, read back at positions) in which
// plug-in state travels, and the default parameter state (every parameter's plain value as
// a double, in index order).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "KIT/KIT_HeapBuf.h"
#include "KIT/KIT_PtrList.h"
#include "KIT/KIT_String.h"

namespace ideck {

class IParam;

// Values are appended at the end and read back at explicit positions, in machine byte order
// (little-endian), without padding or type tags. Strings are an int32 length followed by
// the bytes without NUL. Every read returns the position behind what it read, or -1 (and
// leaves its destination unchanged) when the value is not wholly inside the chunk, so a
// chain of reads stops at the first missing value. Reads never touch bytes outside the
// chunk, and no position arithmetic can overflow.
class IByteChunk
{
public:
  // The version header that starts a chunk written into a program or bank file.
  static constexpr int32_t kVersionMagic = 0x70666674;
  static constexpr int32_t kFrameworkVersion = 0x00010000;
  static constexpr int kVersionHeaderSize = 8;

  IByteChunk() : mBytes(4096) {}

  // Appends the bytes of *pVal; returns the new size.
  template <class T>
  int Put(const T* pVal)
  {
    static_assert(std::is_trivially_copyable_v<T>, "only plain values go into a chunk");
    return PutBytes(pVal, (int)sizeof(T));
  }

  // When pos >= 0 and the value lies within the chunk, copies it into *pVal and returns
  // pos + its size; otherwise leaves *pVal unchanged and returns -1.
  template <class T>
  int Get(T* pVal, int pos) const
  {
    static_assert(std::is_trivially_copyable_v<T>, "only plain values come out of a chunk");
    if constexpr (std::is_same_v<T, bool>)
    {
      // Any non-zero byte reads as true, so a damaged chunk never yields an invalid bool.
      uint8_t b = 0;
      const int end = pVal ? GetBytes(&b, 1, pos) : -1;
      if (end >= 0) *pVal = b != 0;
      return end;
    }
    else
    {
      return GetBytes(pVal, (int)sizeof(T), pos);
    }
  }

  // Appends n bytes from pSrc (which may point into this chunk); returns the new size.
  // Nothing is appended for n <= 0, a null pSrc, or when the chunk cannot grow (it stays
  // as it was).
  int PutBytes(const void* pSrc, int n);
  // Copies n bytes at pos into pDst and returns pos + n; -1 (nothing copied) when pos < 0,
  // n < 0, pDst is null while n > 0, or the bytes are not all inside the chunk.
  int GetBytes(void* pDst, int n, int pos) const;

  // Appends the int32 length of str (up to its NUL) and its bytes, both or neither; a null
  // str is written as "". Returns the new size.
  int PutStr(const char* str);
  // Reads an int32 length n at pos, then n bytes into str, cut at the first NUL among them
  // (n = 0 gives ""). Returns pos + 4 + n, or -1 with str unchanged when the length is
  // missing or negative or the n bytes are not all inside the chunk.
  int GetStr(KIT_String& str, int pos) const;

  // Appends all bytes of another chunk (or of this one); returns the new size.
  int PutChunk(const IByteChunk* pRHS);
  int PutChunk(const IByteChunk& rhs) { return PutChunk(&rhs); }

  // Appends the version header (kVersionMagic, kFrameworkVersion); returns the new size.
  int PutVersionHeader();

  // Sets the size to size bytes: cuts the chunk (keeping its storage), or grows it by bytes
  // that the caller fills (a file read straight into a chunk). Returns the data; null when
  // it cannot grow (the chunk then stays as it was) or when the size is 0.
  uint8_t* Resize(int size);
  // Empties the chunk and frees its storage (a fixed chunk keeps it).
  void Clear();
  // The number of bytes.
  int Size() const { return mBytes.GetSize(); }
  // The bytes (null when empty).
  uint8_t* GetData() { return mBytes.Get(); }
  const uint8_t* GetData() const { return mBytes.Get(); }

  // Room made beforehand, for a thread that must not allocate (the audio thread).
  // Reserve makes room for size bytes in all, allocating now when needed; false when that
  // failed. While the chunk is fixed it never allocates: an append or a resize that needs
  // more room than its storage has is refused (the chunk stays as it was) and marks it
  // overflowed. Fixing or unfixing it clears that mark.
  bool Reserve(int size);
  int Capacity() const { return mBytes.GetAlloc(); }
  void SetFixed(bool fixed);
  bool Overflowed() const { return mOverflowed; }
  // Exchanges the bytes, with their storage, with another chunk, allocating and freeing
  // nothing; whether each chunk is fixed stays with it.
  void SwapBytes(IByteChunk& other) noexcept { mBytes.Swap(other.mBytes); }

private:
  // Whether the chunk may take size bytes in all: always, unless it is fixed and its
  // storage is smaller (then it is marked overflowed).
  bool MayHold(long long size);

  KIT_TypedBuf<uint8_t> mBytes;
  bool mFixed = false;
  bool mOverflowed = false;
};

// The default parameter state. These are the plug-in base's SerializeParams,
// UnserializeParams and CompareState over its parameter list; the plug-in base's members of
// the same names call them (qualified with ideck::, since the members hide them). A null
// entry in the list counts as a parameter whose value is 0 and which cannot be set.

// Appends every parameter's plain value as a double, in index order; true when the chunk is
// not empty afterwards, and true for an empty list.
bool SerializeParams(const KIT_PtrList<IParam>& params, IByteChunk& chunk);

// Reads one double per parameter from startPos on and sets each with IParam::Set. When the
// eight bytes of a parameter are missing, that parameter gets Set(0), the position becomes -1
// and the parameters after it keep their values; with a negative startPos nothing is read.
// Returns the position after the last double read, or -1. The caller then tells the
// processing side and the editor (the plug-in base calls OnParamReset with the source preset
// recall).
int UnserializeParams(const KIT_PtrList<IParam>& params, const IByteChunk& chunk, int startPos);

// Compares every parameter i's value with data[startPos + i], data read as doubles
// (startPos counts doubles): both are taken to single precision and must differ by less than
// 1e-05. True when all match, and true for an empty list; false for null data or a negative
// startPos while there are parameters.
bool CompareState(const KIT_PtrList<IParam>& params, const uint8_t* data, int startPos);

}  // namespace ideck
