// qmtest::BusyMainLoop: keeps the main loop's default priority busy for a while, as input
// events or wake-ups from processing do when they come faster than the main thread takes
// them (a MIDI program change every period on a loaded machine): each posted call posts the
// next, until the object goes or the time runs out. For the tests of what must, or must not,
// wait for such work.
#pragma once

#include <chrono>
#include <memory>

#include "platform/RunLoop.h"

namespace qmtest {

class BusyMainLoop
{
public:
  explicit BusyMainLoop(std::chrono::milliseconds limit) : mState(std::make_shared<State>())
  {
    mState->until = std::chrono::steady_clock::now() + limit;
    Step(mState);
  }
  ~BusyMainLoop() { mState->on = false; }
  BusyMainLoop(const BusyMainLoop&) = delete;
  BusyMainLoop& operator=(const BusyMainLoop&) = delete;
  // Whether its calls still come.
  bool Running() const { return mState->on; }

private:
  struct State
  {
    bool on = true;
    std::chrono::steady_clock::time_point until;
  };
  static void Step(const std::shared_ptr<State>& s)
  {
    if (!s->on) return;
    if (std::chrono::steady_clock::now() >= s->until)
    {
      s->on = false;
      return;
    }
    platform::RunLoop::Post([s] { Step(s); });
  }
  std::shared_ptr<State> mState;
};

}  // namespace qmtest
