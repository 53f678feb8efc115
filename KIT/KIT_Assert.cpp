// The report of a failed QM_ASSERT.
#include "KIT/KIT_Assert.h"

#include <cstdio>
#include <cstdlib>

namespace kit {

void AssertFailed(const char* condition, const char* fix, const char* file, int line)
{
  fprintf(stderr, "Quavermill internal error at %s:%d: %s\n  (%s)\n", file, line, fix, condition);
  fflush(stderr);
  abort();
}

}  // namespace kit
