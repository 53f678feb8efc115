// qmtest::WaitOnRunLoop: waits for a condition while the main loop runs its timers and posted
// calls, for the tests that drive a host or a window from the test's own thread.
#pragma once

#include <chrono>
#include <functional>

#include "platform/RunLoop.h"

namespace qmtest {

// Polls done between short turns of the main loop; false when timeoutMs passed first.
inline bool WaitOnRunLoop(const std::function<bool()>& done, int timeoutMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done())
  {
    if (std::chrono::steady_clock::now() > end) return false;
    platform::RunLoop::RunFor(5);
  }
  return true;
}

}  // namespace qmtest
