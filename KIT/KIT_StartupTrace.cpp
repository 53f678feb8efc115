// The start-up marks (KIT_StartupTrace.h).
#include "KIT/KIT_StartupTrace.h"

#include "KIT/KIT_Clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kit {

namespace {

// Reads the environment variable and the clock once, at the first mark, into a function-local
// static, so marks from any thread share one flag and one zero point.
struct Trace
{
  bool on = false;
  double first = 0;
};

const Trace& TheTrace()
{
  static const Trace trace = [] {
    const char* v = getenv(kStartupDebugVariable);
    // Unset, empty and "0" leave it off; "00" turns it on.
    return Trace{v && *v && strcmp(v, "0") != 0, kit::MonotonicSeconds()};
  }();
  return trace;
}

}  // namespace

void StartupMark(const char* what)
{
  const Trace& trace = TheTrace();
  if (!trace.on) return;
  const double now = kit::MonotonicSeconds();
  fprintf(stderr, "startup: %s at %.6f s (monotonic), +%.1f ms\n", what, now, (now - trace.first) * 1000.0);
}

}  // namespace kit
