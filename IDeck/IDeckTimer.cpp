#include "IDeck/IDeckTimer.h"

namespace ideck {

Timer* Timer::Create(ITimerFunction func, unsigned intervalMs)
{
  if (!func) return nullptr;
  return new Timer_impl(std::move(func), intervalMs);
}

Timer_impl::Timer_impl(ITimerFunction func, unsigned intervalMs)
    : mTimerFunc(std::make_shared<ITimerFunction>(std::move(func))), mIntervalMs(intervalMs)
{
  // This object removes the run-loop timer before it goes away, so the callback never
  // sees a deleted timer unless the function deletes it itself.
  std::shared_ptr<ITimerFunction> fn = mTimerFunc;
  mTimerId = platform::RunLoop::AddTimer(
    intervalMs, [this, fn]() { (*fn)(*this); }, 0);
}

Timer_impl::~Timer_impl() { Stop(); }

void Timer_impl::Stop()
{
  if (mTimerId == 0) return;
  platform::RunLoop::RemoveTimer(mTimerId);
  mTimerId = 0;
}

bool Timer_impl::IsRunning() const { return mTimerId != 0; }

}  // namespace ideck
