// Timing of one piece of work inside a benchmark iteration, for benchmarks that time their
// subject and a reference in the same run and report the ratio.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace qmbench {

// The wall time f takes, in nanoseconds.
template <class F>
double TimeNs(F&& f)
{
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// The same in seconds.
template <class F>
double Seconds(F&& f)
{
  return TimeNs(f) * 1e-9;
}

// The median of a run's timings (0 for none).
inline double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0. : v[v.size() / 2];
}

}  // namespace qmbench
