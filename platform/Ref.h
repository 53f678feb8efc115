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

  void Retain() { ++m_refs; }
  // Deletes the object when the last reference goes.
  void Release()
  {
    if (--m_refs == 0) delete this;
  }
  int RefCount() const { return m_refs; }

protected:
  virtual ~RefCounted() = default;

private:
  int m_refs = 0;
};

// Holds one reference. Made from a raw pointer it takes a reference of its own, so a new
// object starts at one reference once the first Ref holds it.
template <class T>
class Ref
{
public:
  Ref() = default;
  Ref(T* p) : m_p(p)  // NOLINT: implicit on purpose, like a raw pointer
  {
    if (m_p) m_p->Retain();
  }
  Ref(const Ref& o) : Ref(o.m_p) {}
  Ref(Ref&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(o.get())
  {}
  ~Ref()
  {
    if (m_p) m_p->Release();
  }
  Ref& operator=(Ref o) noexcept
  {
    std::swap(m_p, o.m_p);
    return *this;
  }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  bool operator==(const Ref& o) const { return m_p == o.m_p; }
  bool operator==(const T* p) const { return m_p == p; }

private:
  T* m_p = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args)
{
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace platform
