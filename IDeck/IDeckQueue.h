// ideck::IRingQueue: a lock-free single-producer single-consumer ring of fixed capacity,
// and ideck::ParamTuple, the parameter value it carries towards the editor.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "KIT/KIT_HeapBuf.h"

namespace ideck {

// A parameter index with a plain value.
struct ParamTuple
{
  int32_t idx = 0;
  double value = 0.0;

  ParamTuple() = default;
  ParamTuple(int32_t i, double v) : idx(i), value(v) {}
};

// Capacity N elements of T, stored in N + 1 slots (one stays free to tell full from empty).
// One thread pushes and one thread pops. The storage is allocated by the constructor and
// never again, so Push and Pop neither allocate nor lock nor block: a push into a full
// queue is dropped. The producer copies the element before it publishes the new write
// index, and the consumer copies it out before it publishes the new read index.
template <class T, int N>
class IRingQueue
{
  static_assert(N > 0, "a queue holds at least one element");
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied as bytes");

public:
  IRingQueue() { mStorage.Resize(N + 1, false); }

  IRingQueue(const IRingQueue&) = delete;
  IRingQueue& operator=(const IRingQueue&) = delete;

  // Copies item into the queue; false (item dropped) when the queue is full.
  bool Push(const T& item)
  {
    T* slots = Slots();
    if (!slots) return false;
    const uint64_t w = mWrite.load(std::memory_order_relaxed);
    const uint64_t next = (w + 1) % kSlots;
    if (next == mRead.load(std::memory_order_acquire)) return false;
    memcpy((void*)(slots + w), (const void*)&item, sizeof(T));
    mWrite.store(next, std::memory_order_release);
    return true;
  }

  // Copies the oldest element into item and removes it; false when the queue is empty.
  bool Pop(T& item)
  {
    T* slots = Slots();
    if (!slots) return false;
    const uint64_t r = mRead.load(std::memory_order_relaxed);
    if (r == mWrite.load(std::memory_order_acquire)) return false;
    memcpy((void*)&item, (const void*)(slots + r), sizeof(T));
    mRead.store((r + 1) % kSlots, std::memory_order_release);
    return true;
  }

  // The number of elements waiting (a snapshot when the other thread is active).
  size_t ElementsAvailable() const
  {
    const uint64_t w = mWrite.load(std::memory_order_acquire);
    const uint64_t r = mRead.load(std::memory_order_acquire);
    return (size_t)(w >= r ? w - r : w + kSlots - r);
  }

  static constexpr int Capacity() { return N; }

private:
  static constexpr uint64_t kSlots = (uint64_t)N + 1;

  // Null when the constructor's allocation failed: the queue then takes nothing.
  T* Slots() const { return mStorage.GetSize() == N + 1 ? mStorage.Get() : nullptr; }

  KIT_TypedBuf<T> mStorage;
  std::atomic<uint64_t> mWrite{0};
  std::atomic<uint64_t> mRead{0};
};

}  // namespace ideck
