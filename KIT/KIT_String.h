// KIT_String: growable NUL-terminated byte string.
#pragma once

#include "KIT/KIT_HeapBuf.h"

#if defined(__GNUC__) || defined(__clang__)
#define KIT_PRINTF_LIKE(fmtpos, argpos) __attribute__((format(printf, fmtpos, argpos)))
#else
#define KIT_PRINTF_LIKE(fmtpos, argpos)
#endif

// The storage is a KIT_HeapBuf of granularity 128 whose used size counts the terminating
// NUL (a text of n characters has size n + 1; a string never given storage has size 0).
// Never throws; failed allocations keep the old text.
class KIT_String
{
public:
  // An empty string (size 0); with initial, Set(initial, initial_len).
  KIT_String(const char* initial = nullptr, int initial_len = 0);
  // A fresh buffer of granularity 128, then __doSet(0, other's text, its length, 0).
  KIT_String(const KIT_String& other);
  // Assignment takes a copy of the other's text (Set).
  KIT_String& operator=(const KIT_String& other);
  ~KIT_String();

  // Replaces the text: null str empties it; maxlen <= 0 takes all of str, else at most
  // maxlen characters (stopping early at a NUL).
  void Set(const char* str, int maxlen = 0);
  // Appends str with the same choice of length as Set.
  void Append(const char* str, int maxlen = 0);
  // Inserts all of str at position (clamped to 0 .. length); nothing for an empty str.
  void Insert(const char* str, int position);
  // Replaces the text with at most maxlen formatted characters (vsnprintf).
  void SetFormatted(int maxlen, const char* format, ...) KIT_PRINTF_LIKE(3, 4);
  // Appends at most maxlen formatted characters behind the current text.
  void AppendFormatted(int maxlen, const char* format, ...) KIT_PRINTF_LIKE(3, 4);

  // The text; never null ("" when the size is 0).
  char* Get() const;
  // Number of bytes before the first NUL (0 when the size is 0).
  int GetLength() const;
  // Bytes of storage in use, counting the terminating NUL (0 when never given storage).
  int GetBufferSize() const { return m_hb.GetSize(); }

  // The one edit every write goes through: writes len bytes of str at offs, keeps the
  // trailkeep bytes that followed offs behind them and ends the text with a NUL.
  void __doSet(int offs, const char* str, int len, int trailkeep);

private:
  KIT_HeapBuf m_hb;
};
