// KIT_HeapBuf and KIT_TypedBuf: growable byte buffer and a typed view over one.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>

// A growable byte buffer with a growth granularity. Storage comes from the system allocator
// (malloc/realloc/free) and is owned. Sizes are 32-bit signed ints. Never throws.
class KIT_HeapBuf
{
public:
  // granul: growth granularity in bytes, fixed for the life of the buffer (4096 by default).
  explicit KIT_HeapBuf(int granul = 4096);
  ~KIT_HeapBuf();

  // Copies are deep (same granularity, same used bytes); moves take the storage over.
  KIT_HeapBuf(const KIT_HeapBuf& other);
  KIT_HeapBuf& operator=(const KIT_HeapBuf& other);
  KIT_HeapBuf(KIT_HeapBuf&& other) noexcept;
  KIT_HeapBuf& operator=(KIT_HeapBuf&& other) noexcept;

  // Sets the used size to newsize (negative is taken as 0). Growth is geometric (at least
  // half the new size again, at least the granularity; from 4096 up, whole pages less 96
  // bytes); with resizedown a shrink below min(alloc - 4 granules, alloc / 2) reallocates,
  // and a shrink to 0 frees. Returns the storage, or null when the resulting size is 0.
  // After a failed allocation the buffer is unchanged and the old storage is returned
  // (null when the old size was 0): compare GetSize() with the request.
  void* Resize(int newsize, bool resizedown = true);

  // The storage, or null when the used size is 0.
  void* Get() const { return m_size ? m_buf : nullptr; }
  // Bytes in use.
  int GetSize() const { return m_size; }

  // Bytes allocated, and the growth granularity.
  int GetAlloc() const { return m_alloc; }
  int GetGranul() const { return m_granul; }

  // Exchanges storage, sizes and granularities with another buffer; allocates and frees nothing.
  void Swap(KIT_HeapBuf& other) noexcept;

private:
  void* m_buf;  // storage (null when nothing is allocated)
  int m_alloc;  // bytes allocated
  int m_size;  // bytes in use, 0 .. m_alloc
  int m_granul;  // growth granularity in bytes
};

// A typed view over one KIT_HeapBuf, counted in elements of T. T must be trivially
// copyable (elements are moved with memcpy/realloc).
template <class T>
class KIT_TypedBuf
{
public:
  explicit KIT_TypedBuf(int granul = 4096) : m_hb(granul) {}

  // Resizes the buffer to count elements (count * sizeof(T) bytes) with the same
  // resizedown; returns the typed data (null when the size is 0). A count whose byte size
  // does not fit in an int is a failed allocation: nothing changes.
  T* Resize(int count, bool resizedown = true)
  {
    if (count < 0) count = 0;
    if ((long long)count * (long long)sizeof(T) > (long long)INT_MAX) return Get();
    return (T*)m_hb.Resize(count * (int)sizeof(T), resizedown);
  }

  // The data, or null when the size is 0.
  T* Get() const { return (T*)m_hb.Get(); }
  // The element count.
  int GetSize() const { return m_hb.GetSize() / (int)sizeof(T); }

  // Appends one element (a copy of val, which may live inside this buffer); returns a
  // pointer to the stored element, or null when the buffer could not grow.
  T* Add(const T& val)
  {
    const T tmp = val;
    const int n = GetSize();
    T* p = Resize(n + 1, false);
    if (!p || GetSize() != n + 1) return nullptr;
    memcpy((void*)(p + n), (const void*)&tmp, sizeof(T));
    return p + n;
  }

  int GetGranul() const { return m_hb.GetGranul(); }
  // The elements the storage holds without growing.
  int GetAlloc() const { return m_hb.GetAlloc() / (int)sizeof(T); }
  // Exchanges the contents with another buffer; allocates and frees nothing.
  void Swap(KIT_TypedBuf& other) noexcept { m_hb.Swap(other.m_hb); }

private:
  KIT_HeapBuf m_hb;
};
