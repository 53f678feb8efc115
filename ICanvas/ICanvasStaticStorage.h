// ideck::icanvas::StaticStorage: a cache of owned objects shared by every graphics context
// of the process, keyed by name and scale, guarded by a recursive mutex and counted by its
// users; the last user to leave empties it. The bitmap and SVG caches are two instances.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KIT/KIT_Mutex.h"

namespace ideck::icanvas {

template <class T>
class StaticStorage
{
public:
  // Holds the cache's lock for its lifetime (the lock is recursive).
  class Accessor
  {
  public:
    explicit Accessor(StaticStorage& s) : mLock(&s.mMutex) {}

  private:
    KIT_MutexLock mLock;
  };

  StaticStorage() = default;
  ~StaticStorage() { Clear(); }
  StaticStorage(const StaticStorage&) = delete;
  StaticStorage& operator=(const StaticStorage&) = delete;

  // The first entry with exactly that name and scale, or null.
  T* Find(const char* name, double scale)
  {
    Accessor lock(*this);
    const std::string key = Key(name, scale);
    const size_t hash = std::hash<std::string>{}(key);
    for (const auto& e : mEntries)
      if (e->hash == hash && e->scale == scale && e->name == name) return e->object.get();
    return nullptr;
  }
  // Appends without looking for an existing entry of the same key.
  void Add(T* object, const char* name, double scale)
  {
    Accessor lock(*this);
    auto e = std::make_unique<Entry>();
    e->hash = std::hash<std::string>{}(Key(name, scale));
    e->name = name;
    e->scale = scale;
    e->object.reset(object);
    mEntries.push_back(std::move(e));
  }
  // Deletes the first entry owning object; nothing when none does.
  void Remove(T* object)
  {
    Accessor lock(*this);
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
      if ((*it)->object.get() == object)
      {
        mEntries.erase(it);
        return;
      }
  }
  // Deletes every entry, last first.
  void Clear()
  {
    Accessor lock(*this);
    while (!mEntries.empty()) mEntries.pop_back();
  }
  void Retain()
  {
    Accessor lock(*this);
    ++mCount;
  }
  // Empties the cache when the last user leaves.
  void Release()
  {
    Accessor lock(*this);
    if (--mCount == 0) Clear();
  }
  int Users()
  {
    Accessor lock(*this);
    return mCount;
  }
  int Size()
  {
    Accessor lock(*this);
    return (int)mEntries.size();
  }

  // The key text: the name followed by the scale as "-%.1fx".
  static std::string Key(const char* name, double scale)
  {
    char suffix[64];
    snprintf(suffix, sizeof(suffix), "-%.1fx", scale);
    return std::string(name ? name : "") + suffix;
  }

private:
  struct Entry
  {
    size_t hash = 0;
    std::string name;
    double scale = 0.;
    std::unique_ptr<T> object;
  };

  int mCount = 0;
  KIT_Mutex mMutex;
  std::vector<std::unique_ptr<Entry>> mEntries;
};

class APIBitmap;
class SVGHolder;
// The process-wide caches of loaded bitmaps and parsed SVG documents.
StaticStorage<APIBitmap>& BitmapCache();
StaticStorage<SVGHolder>& SVGCache();

}  // namespace ideck::icanvas
