// KIT_HeapBuf: growth and shrink rules of the byte buffer.
#include "KIT/KIT_HeapBuf.h"

#include <cstdlib>
#include <utility>

KIT_HeapBuf::KIT_HeapBuf(int granul) : m_buf(nullptr), m_alloc(0), m_size(0), m_granul(granul > 0 ? granul : 4096) {}

KIT_HeapBuf::~KIT_HeapBuf() { free(m_buf); }

KIT_HeapBuf::KIT_HeapBuf(const KIT_HeapBuf& other) : m_buf(nullptr), m_alloc(0), m_size(0), m_granul(other.m_granul)
{
  const int n = other.m_size;
  if (n > 0 && Resize(n, false) && m_size == n) memcpy(m_buf, other.m_buf, (size_t)n);
}

KIT_HeapBuf& KIT_HeapBuf::operator=(const KIT_HeapBuf& other)
{
  if (this != &other)
  {
    const int n = other.m_size;
    if (Resize(n, false) && m_size == n) memcpy(m_buf, other.m_buf, (size_t)n);
  }
  return *this;
}

KIT_HeapBuf::KIT_HeapBuf(KIT_HeapBuf&& other) noexcept
    : m_buf(other.m_buf), m_alloc(other.m_alloc), m_size(other.m_size), m_granul(other.m_granul)
{
  other.m_buf = nullptr;
  other.m_alloc = 0;
  other.m_size = 0;
}

KIT_HeapBuf& KIT_HeapBuf::operator=(KIT_HeapBuf&& other) noexcept
{
  if (this != &other)
  {
    free(m_buf);
    m_buf = other.m_buf;
    m_alloc = other.m_alloc;
    m_size = other.m_size;
    m_granul = other.m_granul;
    other.m_buf = nullptr;
    other.m_alloc = 0;
    other.m_size = 0;
  }
  return *this;
}

void KIT_HeapBuf::Swap(KIT_HeapBuf& other) noexcept
{
  std::swap(m_buf, other.m_buf);
  std::swap(m_alloc, other.m_alloc);
  std::swap(m_size, other.m_size);
  std::swap(m_granul, other.m_granul);
}

void* KIT_HeapBuf::Resize(int newsize, bool resizedown)
{
  // 1. Negative sizes are 0.
  if (newsize < 0) newsize = 0;

  // 2. Same size: nothing changes.
  if (newsize == m_size) return m_size ? m_buf : nullptr;

  // 3. Shrink threshold (only for a real shrink with resizedown).
  int threshold = 0;
  if (resizedown && newsize < m_size)
  {
    const long long a = (long long)m_alloc - 4LL * (long long)m_granul;
    const long long b = m_alloc / 2;
    long long t = a < b ? a : b;
    if (t < 1) t = 1;
    threshold = (int)t;
  }

  // 4. The common case: only the used size changes.
  if (newsize <= m_alloc && newsize >= threshold)
  {
    m_size = newsize;
    return m_size ? m_buf : nullptr;
  }

  // 5. A shrink to nothing frees the storage.
  if (newsize == 0)
  {
    free(m_buf);
    m_buf = nullptr;
    m_alloc = 0;
    m_size = 0;
    return nullptr;
  }

  // 6. The new allocation.
  long long g = newsize / 2;
  if (g < m_granul) g = m_granul;
  long long newalloc;
  if (m_granul < 4096)
  {
    newalloc = (long long)newsize + g;
  }
  else
  {
    g &= ~4095LL;
    if (g < 4096) g = 4096;
    if (g > 4 * 1024 * 1024) g = 4 * 1024 * 1024;
    newalloc = (((long long)newsize + g + 96) & ~4095LL) - 96;
  }

  if (newalloc == m_alloc)
  {
    m_size = newsize;
    return m_buf;
  }

  // An allocation size that is not a positive 32-bit int is a failed allocation: nothing
  // changes, so an oversized request never loses the data already held.
  if (newalloc <= 0 || newalloc > (long long)INT_MAX) return m_size ? m_buf : nullptr;

  // 7. Reallocate, else allocate, copy and free; when both fail nothing changes.
  void* nbuf = realloc(m_buf, (size_t)newalloc);
  if (!nbuf)
  {
    nbuf = malloc((size_t)newalloc);
    if (!nbuf) return m_size ? m_buf : nullptr;
    if (m_buf)
    {
      const int keep = m_size < newsize ? m_size : newsize;
      if (keep > 0) memcpy(nbuf, m_buf, (size_t)keep);
      free(m_buf);
    }
  }

  // 8. Success.
  m_buf = nbuf;
  m_alloc = (int)newalloc;
  m_size = newsize;
  return m_buf;
}
