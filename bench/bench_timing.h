// Timing of one piece of work inside a benchmark iteration, for benchmarks that time their
// subject and a reference in the same run and report the ratio.
#pragma once

#include <chrono>

namespace qmbench {

// The wall time f takes, in nanoseconds.
template <class F>
double TimeNs(F&& f)
{
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace qmbench
