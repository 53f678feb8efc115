// The monotonic clock (CLOCK_MONOTONIC) in the units its callers count in. Any thread,
// the audio thread included: one system call, no lock, no allocation.
#pragma once

#include <cstdint>
#include <ctime>

namespace kit {

inline int64_t MonotonicNs()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

inline double MonotonicMs() { return (double)MonotonicNs() / 1e6; }

inline double MonotonicSeconds() { return (double)MonotonicNs() / 1e9; }

}  // namespace kit
