// ideck::ProgramGate: gives the plug-in's programs (the slots, and which one is current) to one
// thread at a time. The main thread owns them and waits for the gate, which processing holds
// for one program change at most (IPluginBase::SwitchPreset); processing only tries it, and
// when the main thread has it or waits for it, leaves its program change to the main thread.
// Atomic flags: trying it takes no lock, allocates nothing and makes no system call. The
// plug-in's state is read and written only by the thread that has the gate (checked in the
// check build), so that a program change never lands in the middle of a save, a copy, a
// paste or a tool.
#pragma once

#include <atomic>
#include <thread>

namespace ideck {

class ProgramGate
{
public:
  // Waits until the gate is the calling thread's. A thread that has it already enters again
  // (each Enter is matched by a Leave).
  void Enter()
  {
    const std::thread::id self = std::this_thread::get_id();
    if (mOwner.load(std::memory_order_relaxed) == self)
    {
      ++mDepth;
      return;
    }
    // While a thread waits, tries fail: processing then leaves its program changes to the
    // waiting side, which gets the gate once the change in hand is done, however often
    // processing comes back for it.
    mWaiting.fetch_add(1, std::memory_order_seq_cst);
    while (mBusy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    mWaiting.fetch_sub(1, std::memory_order_relaxed);
    Own(self);
  }

  // Takes the gate when it is free and nobody waits for it; never waits. A thread that has
  // it already does not get it again.
  bool TryEnter()
  {
    if (mWaiting.load(std::memory_order_seq_cst) > 0) return false;
    if (mBusy.exchange(true, std::memory_order_acquire)) return false;
    Own(std::this_thread::get_id());
    return true;
  }

  // Whether the calling thread has the gate (for the checks of the check build).
  bool HeldHere() const { return mOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

  void Leave()
  {
    if (--mDepth > 0) return;
    mOwner.store(std::thread::id(), std::memory_order_relaxed);
    mBusy.store(false, std::memory_order_release);
  }

  // The gate for a scope: waited for (Held) or tried (Tried, which tells whether it got it).
  class Held
  {
  public:
    explicit Held(ProgramGate& gate) : mGate(gate) { mGate.Enter(); }
    ~Held() { mGate.Leave(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

  private:
    ProgramGate& mGate;
  };

  class Tried
  {
  public:
    explicit Tried(ProgramGate& gate) : mGate(gate), mGot(gate.TryEnter()) {}
    ~Tried()
    {
      if (mGot) mGate.Leave();
    }
    Tried(const Tried&) = delete;
    Tried& operator=(const Tried&) = delete;
    explicit operator bool() const { return mGot; }

  private:
    ProgramGate& mGate;
    const bool mGot;
  };

private:
  void Own(std::thread::id self)
  {
    mOwner.store(self, std::memory_order_relaxed);
    mDepth = 1;
  }

  std::atomic<bool> mBusy{false};
  std::atomic<int> mWaiting{0};  // threads in Enter, not yet owners
  std::atomic<std::thread::id> mOwner{};
  int mDepth = 0;  // the owner's
};

}  // namespace ideck
