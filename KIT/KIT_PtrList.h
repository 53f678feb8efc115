// KIT_PtrList: a list of pointers that may own its elements.
#pragma once

#include <climits>
#include <cstring>

#include "KIT/KIT_HeapBuf.h"

// An array of T* held in one KIT_HeapBuf. Destroying the list frees the array only, never
// the elements; ownership is chosen by the caller at each Empty or Delete.
template <class T>
class KIT_PtrList
{
public:
  explicit KIT_PtrList(int granul = 4096) : m_hb(granul) {}
  ~KIT_PtrList() {}

  // The element at index, or null when the index is outside 0 .. count - 1.
  T* Get(int index) const
  {
    T** list = GetList();
    if (list && index >= 0 && index < GetSize()) return list[index];
    return nullptr;
  }
  // The element count.
  int GetSize() const { return m_hb.GetSize() / (int)sizeof(T*); }

  // The array of elements (null when empty), and the last element (null when empty).
  T** GetList() const { return (T**)m_hb.Get(); }
  T* GetLast() const { return Get(GetSize() - 1); }
  // The index of the first element equal to p, or -1.
  int Find(const T* p) const
  {
    T** list = GetList();
    const int n = GetSize();
    for (int i = 0; i < n; ++i)
      if (list[i] == p) return i;
    return -1;
  }

  // Appends item; returns it, or null (list unchanged) when the array could not grow.
  T* Add(T* item)
  {
    const int n = GetSize();
    if (!Grow(n)) return nullptr;
    GetList()[n] = item;
    return item;
  }

  // Inserts item at index (clamped below at 0; at or beyond the count it appends);
  // returns it, or null (list unchanged) when the array could not grow.
  T* Insert(int index, T* item)
  {
    const int n = GetSize();
    if (!Grow(n)) return nullptr;
    T** list = GetList();
    if (index < 0) index = 0;
    if (index < n)
      memmove((void*)(list + index + 1), (const void*)(list + index), (size_t)(n - index) * sizeof(T*));
    else
      index = n;
    list[index] = item;
    return item;
  }

  // Removes the element at index (ignored when out of range). With wantDelete it is first
  // disposed of: delfunc(element) when given (also for a null element), else delete.
  void Delete(int index, bool wantDelete = false, void (*delfunc)(void*) = nullptr)
  {
    T** list = GetList();
    const int n = GetSize();
    if (!list || n < 1 || index < 0 || index >= n) return;
    if (wantDelete)
    {
      T* p = list[index];
      if (delfunc)
        delfunc((void*)p);
      else if (p)
        delete p;
      list = GetList();  // a destructor cannot shrink the storage, but stay safe
    }
    if (index < n - 1)
      memmove((void*)(list + index), (const void*)(list + index + 1), (size_t)(n - 1 - index) * sizeof(T*));
    m_hb.Resize((n - 1) * (int)sizeof(T*), false);
  }

  // Empties the list, keeping the storage for reuse. With wantDelete, the elements are
  // disposed of from the last to the first (non-null ones only: delfunc when given, else
  // delete); each element is taken off the list before it is disposed of, so a destructor
  // that looks at the list sees only the elements before it.
  void Empty(bool wantDelete = false, void (*delfunc)(void*) = nullptr)
  {
    if (wantDelete)
    {
      for (int i = GetSize() - 1; i >= 0; --i)
      {
        T* p = Get(i);
        m_hb.Resize(i * (int)sizeof(T*), false);
        if (p)
        {
          if (delfunc)
            delfunc((void*)p);
          else
            delete p;
        }
        if (i > GetSize()) i = GetSize();  // a destructor removed elements itself
      }
    }
    m_hb.Resize(0, false);
  }

private:
  // Grows the array by one pointer (Resize(count*8 + 8, false)); true when it did.
  bool Grow(int n)
  {
    const long long want = ((long long)n + 1) * (long long)sizeof(T*);
    if (want > (long long)INT_MAX) return false;
    void* p = m_hb.Resize((int)want, false);
    return p && m_hb.GetSize() == (int)want;
  }

  KIT_HeapBuf m_hb;
};
