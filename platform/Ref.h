// Reference counting for the platform's shared objects (views, windows, fonts, images) and
// the small intrusive pointer that holds them. Main thread only, like the objects.
#pragma once

#include <utility>

namespace platform {

class RefCounted
{
public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void Retain() { ++mRefs; }
  // Deletes the object when the last reference goes.
  void Release()
  {
    if (--mRefs == 0) delete this;
  }
  int RefCount() const { return mRefs; }

protected:
  virtual ~RefCounted() = default;

private:
  int mRefs = 0;
};

// Holds one reference. Made from a raw pointer it takes a reference of its own, so a new
// object starts at one reference once the first Ref holds it.
template <class T>
class Ref
{
public:
  Ref() = default;
  Ref(T* p) : mP(p)  // NOLINT: implicit on purpose, like a raw pointer
  {
    if (mP) mP->Retain();
  }
  Ref(const Ref& o) : Ref(o.mP) {}
  Ref(Ref&& o) noexcept : mP(std::exchange(o.mP, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(o.get())
  {}
  ~Ref()
  {
    if (mP) mP->Release();
  }
  Ref& operator=(Ref o) noexcept
  {
    std::swap(mP, o.mP);
    return *this;
  }
  T* get() const { return mP; }
  T* operator->() const { return mP; }
  T& operator*() const { return *mP; }
  explicit operator bool() const { return mP != nullptr; }
  bool operator==(const Ref& o) const { return mP == o.mP; }
  bool operator==(const T* p) const { return mP == p; }

private:
  T* mP = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args)
{
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace platform
