// KIT_String: every edit goes through __doSet.
#include "KIT/KIT_String.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Length of str under the rule of Set and Append: null gives 0; maxlen <= 0 takes all of
// str; otherwise at most maxlen characters, stopping at a NUL.
int PieceLength(const char* str, int maxlen)
{
  if (!str) return 0;
  if (maxlen <= 0)
  {
    const size_t n = strlen(str);
    return n > (size_t)INT_MAX ? INT_MAX : (int)n;
  }
  int n = 0;
  while (n < maxlen && str[n]) ++n;
  return n;
}

}  // namespace

KIT_String::KIT_String(const char* initial, int initial_len) : m_hb(128)
{
  if (initial) Set(initial, initial_len);
}

KIT_String::KIT_String(const KIT_String& other) : m_hb(128) { __doSet(0, other.Get(), other.GetLength(), 0); }

KIT_String& KIT_String::operator=(const KIT_String& other)
{
  if (this != &other) Set(other.Get());
  return *this;
}

KIT_String::~KIT_String() {}

char* KIT_String::Get() const
{
  if (m_hb.GetSize()) return (char*)m_hb.Get();
  // Never null: a static character that is reset on every call, in case it was written to.
  static char s_empty;
  s_empty = 0;
  return &s_empty;
}

int KIT_String::GetLength() const
{
  if (!m_hb.GetSize()) return 0;
  const char* p = (const char*)m_hb.Get();
  const void* nul = memchr(p, 0, (size_t)m_hb.GetSize());
  return nul ? (int)((const char*)nul - p) : m_hb.GetSize();
}

void KIT_String::Set(const char* str, int maxlen) { __doSet(0, str, PieceLength(str, maxlen), 0); }

void KIT_String::Append(const char* str, int maxlen)
{
  const int n = PieceLength(str, maxlen);
  __doSet(GetLength(), str, n, 0);
}

void KIT_String::Insert(const char* str, int position)
{
  const int len = GetLength();
  if (position < 0) position = 0;
  if (position > len) position = len;
  const int n = PieceLength(str, 0);
  if (n < 1) return;
  __doSet(position, str, n, len - position);
}

void KIT_String::__doSet(int offs, const char* str, int len, int trailkeep)
{
  // 1. An empty text with one byte of storage.
  if (!len && !offs && !trailkeep)
  {
    char* p = (char*)m_hb.Resize(1, false);
    if (p && m_hb.GetSize() == 1) p[0] = 0;
    return;
  }

  // 2. Nothing to write.
  if (len <= 0 || offs < 0 || trailkeep < 0) return;

  // 3. Grow, following str when it points into the storage that moves.
  const long long want = (long long)offs + len + trailkeep + 1;
  if (want > (long long)INT_MAX) return;  // cannot be held: the old text stays
  const int newsize = (int)want;
  const int oldsize = m_hb.GetSize();
  if (newsize > oldsize)
  {
    const char* oldbuf = (const char*)m_hb.Get();
    const bool inside =
      str && oldbuf && (uintptr_t)str >= (uintptr_t)oldbuf && (uintptr_t)str < (uintptr_t)oldbuf + (uintptr_t)oldsize;
    const char* newbuf = (const char*)m_hb.Resize(newsize, false);
    if (inside && newbuf && newbuf != oldbuf && m_hb.GetSize() == newsize) str = newbuf + (str - oldbuf);
  }

  // 4. Growth failed: the old text stays.
  if (m_hb.GetSize() < newsize) return;

  // 5. Move the kept tail, copy the piece, terminate.
  char* buf = (char*)m_hb.Get();
  if (trailkeep > 0)
  {
    memmove(buf + offs + len, buf + offs, (size_t)trailkeep);
    if (str)
    {
      // A piece taken from this string's own kept tail has just moved up by len bytes:
      // copy the part before offs from where it was and the rest from where it went.
      const uintptr_t b = (uintptr_t)buf, s = (uintptr_t)str;
      if (s >= b && s < b + (uintptr_t)(offs + trailkeep) && s + (uintptr_t)len > b + (uintptr_t)offs &&
          s + (uintptr_t)len <= b + (uintptr_t)(offs + trailkeep))
      {
        const int p = (int)(s - b);
        const int before = p < offs ? offs - p : 0;  // bytes of the piece ahead of offs
        if (before > 0) memmove(buf + offs, buf + p, (size_t)before);
        const int from = (p < offs ? offs : p) + len;
        memmove(buf + offs + before, buf + from, (size_t)(len - before));
        str = nullptr;
      }
    }
  }
  if (str) memmove(buf + offs, str, (size_t)len);
  buf[newsize - 1] = 0;

  // 6. A shorter text cuts the used size (the storage is kept).
  if (newsize < oldsize) m_hb.Resize(newsize, false);
}

void KIT_String::SetFormatted(int maxlen, const char* format, ...)
{
  if (maxlen < 0) maxlen = 0;
  if (maxlen == INT_MAX) return;  // maxlen + 1 cannot be held
  char* buf = (char*)m_hb.Resize(maxlen + 1, false);
  if (!buf || m_hb.GetSize() != maxlen + 1) return;

  va_list ap;
  va_start(ap, format);
  buf[0] = 0;  // a null format writes nothing
  int r = format ? vsnprintf(buf, (size_t)maxlen + 1, format, ap) : 0;
  va_end(ap);
  if (r < 0)  // an encoding error leaves no defined text
  {
    r = 0;
    buf[0] = 0;
  }
  m_hb.Resize((r < maxlen ? r : maxlen) + 1, false);
}

void KIT_String::AppendFormatted(int maxlen, const char* format, ...)
{
  if (maxlen < 0) maxlen = 0;
  const int L = GetLength();
  if ((long long)L + maxlen + 1 > (long long)INT_MAX) return;
  char* buf = (char*)m_hb.Resize(L + maxlen + 1, false);
  if (!buf || m_hb.GetSize() != L + maxlen + 1) return;

  va_list ap;
  va_start(ap, format);
  buf[L] = 0;  // a null format appends nothing
  int r = format ? vsnprintf(buf + L, (size_t)maxlen + 1, format, ap) : 0;
  va_end(ap);
  if (r < 0)
  {
    r = 0;
    buf[L] = 0;
  }
  m_hb.Resize(L + (r < maxlen ? r : maxlen) + 1, false);
}
