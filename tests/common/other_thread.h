// Runs a piece of a test on a thread of its own, as the audio or MIDI input thread would,
// and waits for it. The thread is named with its role, so role checks see it as that thread.
#pragma once

#include <thread>
#include <utility>

#include "KIT/KIT_ThreadRole.h"

namespace qmtest {

template <class F>
void RunOnThread(kit::ThreadRole role, F&& f)
{
  std::thread t([&] {
    kit::SetThreadRole(role);
    std::forward<F>(f)();
  });
  t.join();
}

}  // namespace qmtest
