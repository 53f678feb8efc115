// Sorted keyed arrays: KIT_AssocArrayImpl, KIT_AssocArray, KIT_StringKeyedArray and
// KIT_PtrKeyedArray.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <type_traits>

#include "KIT/KIT_HeapBuf.h"

// Key/value pairs kept in one contiguous array (a KIT_HeapBuf of granularity 4096, each
// entry the key followed by the value), sorted by the key compare function and searched
// by binary search. KEY and VAL must be trivially copyable (pointer-sized in every use).
template <class KEY, class VAL>
class KIT_AssocArrayImpl
{
public:
  // keycmp: like strcmp on pointers to two keys. keydup: makes the stored copy of a key
  // (null: the caller's key is stored unchanged). keydispose, valdispose: release a stored
  // key or value (null: nothing). granul: the storage's granularity in bytes (a small one
  // for arrays of which there are many and most hold few pairs).
  explicit KIT_AssocArrayImpl(int (*keycmp)(KEY* k1, KEY* k2), KEY (*keydup)(KEY) = nullptr,
                              void (*keydispose)(KEY) = nullptr, void (*valdispose)(VAL) = nullptr, int granul = 4096)
      : m_data(granul), m_keycmp(keycmp), m_keydup(keydup), m_keydispose(keydispose), m_valdispose(valdispose)
  {}
  // Disposes every pair and frees the storage.
  ~KIT_AssocArrayImpl() { DeleteAll(true); }

  KIT_AssocArrayImpl(const KIT_AssocArrayImpl&) = delete;
  KIT_AssocArrayImpl& operator=(const KIT_AssocArrayImpl&) = delete;

  // A pointer to the value stored under key (and the stored key in *keyPtrOut), or null.
  VAL* GetPtr(KEY key, KEY* keyPtrOut = nullptr) const
  {
    bool hit = false;
    const int i = LowerBound(key, &hit);
    if (!hit) return nullptr;
    KeyVal* kv = m_data.Get() + i;
    if (keyPtrOut) *keyPtrOut = kv->key;
    return &kv->val;
  }
  bool Exists(KEY key) const
  {
    bool hit = false;
    LowerBound(key, &hit);
    return hit;
  }
  // The index of key, or -1.
  int GetIndex(KEY key) const
  {
    bool hit = false;
    const int i = LowerBound(key, &hit);
    return hit ? i : -1;
  }

  // Puts a pair in sorted position and returns its index. An existing key keeps its stored
  // key and index; its old value goes to the value dispose function. -1 when the storage
  // could not grow (nothing changed).
  int Insert(KEY key, VAL val, KEY* keyPtrOut = nullptr)
  {
    bool hit = false;
    const int i = LowerBound(key, &hit);
    if (hit)
    {
      KeyVal* kv = m_data.Get() + i;
      if (m_valdispose) m_valdispose(kv->val);
      kv->val = val;
      if (keyPtrOut) *keyPtrOut = kv->key;
      return i;
    }
    const int n = m_data.GetSize();
    KeyVal* p = m_data.Resize(n + 1, false);
    if (!p || m_data.GetSize() != n + 1) return -1;
    if (i < n) memmove((void*)(p + i + 1), (const void*)(p + i), (size_t)(n - i) * sizeof(KeyVal));
    p[i].key = m_keydup ? m_keydup(key) : key;
    p[i].val = val;
    if (keyPtrOut) *keyPtrOut = p[i].key;
    return i;
  }

  // Removes the pair of key (disposing key and value); a missing key changes nothing.
  void Delete(KEY key)
  {
    bool hit = false;
    const int i = LowerBound(key, &hit);
    if (hit) DeleteByIndex(i);
  }
  // Removes the pair at idx (ignored when out of range).
  void DeleteByIndex(int idx)
  {
    const int n = m_data.GetSize();
    if (idx < 0 || idx >= n) return;
    KeyVal* p = m_data.Get();
    KEY k = p[idx].key;
    VAL v = p[idx].val;
    if (idx < n - 1) memmove((void*)(p + idx), (const void*)(p + idx + 1), (size_t)(n - 1 - idx) * sizeof(KeyVal));
    m_data.Resize(n - 1, false);
    if (m_keydispose) m_keydispose(k);
    if (m_valdispose) m_valdispose(v);
  }
  // Disposes every pair in index order and empties the array (resizedown frees storage).
  void DeleteAll(bool resizedown = false)
  {
    if (m_keydispose || m_valdispose)
    {
      const int n = m_data.GetSize();
      KeyVal* p = m_data.Get();
      for (int i = 0; i < n; ++i)
      {
        if (m_keydispose) m_keydispose(p[i].key);
        if (m_valdispose) m_valdispose(p[i].val);
      }
    }
    m_data.Resize(0, resizedown);
  }

  // The count of pairs.
  int GetSize() const { return m_data.GetSize(); }

  // A pointer to the i-th value in sorted order (its key in *key), or null when i is out
  // of range.
  VAL* EnumeratePtr(int i, KEY* key = nullptr) const
  {
    if (i < 0 || i >= m_data.GetSize()) return nullptr;
    KeyVal* kv = m_data.Get() + i;
    if (key) *key = kv->key;
    return &kv->val;
  }

  // Adds a pair at the end without searching (key duplicated as by Insert); Resort
  // restores the order. Nothing happens when the storage could not grow.
  void AddUnsorted(KEY key, VAL val)
  {
    const int n = m_data.GetSize();
    KeyVal* p = m_data.Resize(n + 1, false);
    if (!p || m_data.GetSize() != n + 1) return;
    p[n].key = m_keydup ? m_keydup(key) : key;
    p[n].val = val;
  }

  // Sorts the array (qsort, not stable). A given compare function replaces the stored one
  // and no duplicates are removed; without one, keys that compare equal to the one kept
  // before them are disposed of with their values.
  void Resort(int (*new_keycmp)(KEY* k1, KEY* k2) = nullptr)
  {
    if (new_keycmp) m_keycmp = new_keycmp;
    const int n = m_data.GetSize();
    if (n < 2 || !m_keycmp) return;
    {
      SortScope scope(m_keycmp);
      qsort((void*)m_data.Get(), (size_t)n, sizeof(KeyVal), &SortScope::Compare);
    }
    if (!new_keycmp) RemoveDuplicateKeys();
  }

  // The insertion point of key (lo of the binary search); *ismatch tells a hit.
  int LowerBound(KEY key, bool* ismatch) const
  {
    int lo = 0, hi = m_data.GetSize();
    if (m_keycmp)
    {
      const KeyVal* p = m_data.Get();
      while (lo < hi)
      {
        const int mid = (lo + hi) / 2;
        KEY k = p[mid].key;
        const int c = m_keycmp(&key, &k);
        if (c > 0)
          lo = mid + 1;
        else if (c < 0)
          hi = mid;
        else
        {
          if (ismatch) *ismatch = true;
          return mid;
        }
      }
    }
    if (ismatch) *ismatch = false;
    return lo;
  }

protected:
  struct KeyVal
  {
    KEY key;
    VAL val;
  };
  static_assert(std::is_trivially_copyable<KEY>::value && std::is_trivially_copyable<VAL>::value,
                "keys and values are moved as bytes");

  void RemoveDuplicateKeys()
  {
    const int n = m_data.GetSize();
    KeyVal* p = m_data.Get();
    if (n < 2 || !p) return;
    int kept = 1;
    for (int i = 1; i < n; ++i)
    {
      KEY a = p[kept - 1].key;
      KEY b = p[i].key;
      if (m_keycmp(&a, &b) != 0)
      {
        if (i != kept) p[kept] = p[i];
        ++kept;
      }
      else
      {
        if (m_keydispose) m_keydispose(p[i].key);
        if (m_valdispose) m_valdispose(p[i].val);
      }
    }
    m_data.Resize(kept, false);
  }

  // Hands the typed compare function to qsort's untyped callback (the key is the first
  // member of an entry). Nested sorts on one thread restore the outer function.
  struct SortScope
  {
    explicit SortScope(int (*cmp)(KEY*, KEY*)) : m_prev(s_cmp) { s_cmp = cmp; }
    ~SortScope() { s_cmp = m_prev; }
    static int Compare(const void* a, const void* b)
    {
      KEY ka = ((const KeyVal*)a)->key;
      KEY kb = ((const KeyVal*)b)->key;
      return s_cmp(&ka, &kb);
    }
    int (*m_prev)(KEY*, KEY*);
    static inline thread_local int (*s_cmp)(KEY*, KEY*) = nullptr;
  };

  KIT_TypedBuf<KeyVal> m_data;  // entries, granularity 4096
  int (*m_keycmp)(KEY* k1, KEY* k2);
  KEY (*m_keydup)(KEY);
  void (*m_keydispose)(KEY);
  void (*m_valdispose)(VAL);
};

// Thin wrapper with value-returning lookup and enumeration.
template <class KEY, class VAL>
class KIT_AssocArray : public KIT_AssocArrayImpl<KEY, VAL>
{
public:
  explicit KIT_AssocArray(int (*keycmp)(KEY* k1, KEY* k2), KEY (*keydup)(KEY) = nullptr,
                          void (*keydispose)(KEY) = nullptr, void (*valdispose)(VAL) = nullptr, int granul = 4096)
      : KIT_AssocArrayImpl<KEY, VAL>(keycmp, keydup, keydispose, valdispose, granul)
  {}

  // The value stored under key, or notfound (NULL) when the key is missing.
  VAL Get(KEY key, VAL notfound = 0) const
  {
    VAL* p = this->GetPtr(key);
    return p ? *p : notfound;
  }
  // The i-th value in sorted order and its key in *key; notfound when out of range.
  VAL Enumerate(int i, KEY* key = nullptr, VAL notfound = 0) const
  {
    VAL* p = this->EnumeratePtr(i, key);
    return p ? *p : notfound;
  }
};

// Keys are C strings, duplicated on insert and freed on removal; compared with strcmp
// (caseSensitive) or strcasecmp.
template <class VAL>
class KIT_StringKeyedArray : public KIT_AssocArray<const char*, VAL>
{
public:
  explicit KIT_StringKeyedArray(bool caseSensitive = true, void (*valdispose)(VAL) = nullptr, int granul = 4096)
      : KIT_AssocArray<const char*, VAL>(caseSensitive ? cmpstr : cmpistr, dupstr, freestr, valdispose, granul)
  {}

  static const char* dupstr(const char* s) { return strdup(s); }
  static int cmpstr(const char** s1, const char** s2) { return strcmp(*s1, *s2); }
  static int cmpistr(const char** s1, const char** s2) { return strcasecmp(*s1, *s2); }
  static void freestr(const char* s) { free((void*)s); }
  // Value dispose function for char* values (plain free).
  static void freecharptr(char* p) { free(p); }
};

// Keys are pointer-sized signed integers, stored as given.
template <class VAL>
class KIT_PtrKeyedArray : public KIT_AssocArray<intptr_t, VAL>
{
public:
  explicit KIT_PtrKeyedArray(void (*valdispose)(VAL) = nullptr)
      : KIT_AssocArray<intptr_t, VAL>(keycmp_ptr, nullptr, nullptr, valdispose)
  {}

  // Signed comparison of the two integers: -1, 0 or 1.
  static int keycmp_ptr(intptr_t* a, intptr_t* b) { return *a < *b ? -1 : (*a > *b ? 1 : 0); }
};
