#include "IDeck/IDeckMainWake.h"

#include <semaphore.h>

#include <atomic>

#include "KIT/KIT_ThreadRole.h"
#include "platform/RunLoop.h"

namespace ideck {

struct MainWake::Shared
{
  sem_t sem;
  std::atomic<bool> signalled{false};
  std::atomic<bool> quit{false};
  // Main thread only: false once the owner is gone, so a call still queued does nothing.
  bool alive = true;
  std::function<void()> onMain;
};

MainWake::MainWake(std::function<void()> onMain) : mShared(std::make_shared<Shared>())
{
  sem_init(&mShared->sem, 0, 0);
  mShared->onMain = std::move(onMain);
  mThread = std::thread([shared = mShared] {
    kit::SetThreadRole(kit::ThreadRole::kWorker);
    for (;;)
    {
      while (sem_wait(&shared->sem) != 0)
      {}
      if (shared->quit.load(std::memory_order_acquire)) return;
      platform::RunLoop::Post([shared] {
        // Cleared before the call: a signal during it brings another.
        shared->signalled.store(false, std::memory_order_release);
        if (shared->alive && shared->onMain) shared->onMain();
      });
    }
  });
}

MainWake::~MainWake()
{
  mShared->quit.store(true, std::memory_order_release);
  sem_post(&mShared->sem);
  mThread.join();
  mShared->alive = false;
  sem_destroy(&mShared->sem);
}

void MainWake::Signal()
{
  if (!mShared->signalled.exchange(true, std::memory_order_acq_rel)) sem_post(&mShared->sem);
}

}  // namespace ideck
