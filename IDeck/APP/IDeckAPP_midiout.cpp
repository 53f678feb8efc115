#include "IDeck/APP/IDeckAPP_midiout.h"

#include <time.h>

#include <cerrno>
#include <system_error>

#include "KIT/KIT_ThreadRole.h"

namespace ideck {

MidiOutputSender::MidiOutputSender() { mSemaphoreMade = sem_init(&mWake, 0, 0) == 0; }

MidiOutputSender::~MidiOutputSender()
{
  Stop();
  if (mSemaphoreMade) sem_destroy(&mWake);
}

bool MidiOutputSender::Start(Sink sink, void* user)
{
  if (IsRunning() || !sink || !mSemaphoreMade) return false;

  // With no thread running this thread is the ring's consumer: what an earlier run left
  // (queued as it stopped) was meant for a port that is gone.
  mQueue.Clear();
  while (sem_trywait(&mWake) == 0)
  {}

  mSink = sink;
  mUser = user;
  mStop.store(false, std::memory_order_release);
  try
  {
    mThread = std::thread(&MidiOutputSender::Run, this);
  }
  catch (const std::system_error&)
  {
    mSink = nullptr;
    mUser = nullptr;
    return false;
  }
  return true;
}

void MidiOutputSender::Stop()
{
  if (!IsRunning()) return;
  mStop.store(true, std::memory_order_release);
  sem_post(&mWake);
  mThread.join();
  mSink = nullptr;
  mUser = nullptr;
}

bool MidiOutputSender::Push(const unsigned char* bytes, size_t size)
{
  if (!bytes || size == 0 || size > (size_t)kMaxMessageSize) return false;

  if (!mQueue.Push(bytes, size))
  {
    mDropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  if (mSemaphoreMade) sem_post(&mWake);
  return true;
}

int MidiOutputSender::Drain(int limit)
{
  return mQueue.Drain(limit, [this](const unsigned char* bytes, size_t size) {
    mSink(mUser, bytes, size);
    return true;
  });
}

void MidiOutputSender::Run()
{
  kit::SetThreadRole(kit::ThreadRole::kMidiSender);
  for (;;)
  {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += (long)kIdleWaitMs * 1000000L;
    if (until.tv_nsec >= 1000000000L)
    {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
    while (sem_timedwait(&mWake, &until) != 0 && errno == EINTR)
    {}
    // One wake serves every post made so far: the ring is emptied below.
    while (sem_trywait(&mWake) == 0)
    {}
    if (mStop.load(std::memory_order_acquire))
    {
      // What was queued before the stop goes out; a producer that keeps queueing cannot
      // hold the thread beyond one ring's worth.
      Drain(kCapacity);
      break;
    }
    // Until the ring is empty, a ring's worth at a time so that a stop is seen.
    while (Drain(kCapacity) == kCapacity && !mStop.load(std::memory_order_acquire))
    {}
  }
}

}  // namespace ideck
