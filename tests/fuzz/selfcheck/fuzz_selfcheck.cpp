// A fuzz target with undefined behaviour on purpose, built like every other target: the fuzz
// stage runs it on the input "shift" and must see it fail, which shows that a sanitizer
// report stops a target (tools/fuzz.sh). Any other input does nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// Where the shift goes, so that no compiler drops it.
volatile unsigned sink = 0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static volatile int bits = 32;
  if (size == 5 && memcmp(data, "shift", 5) == 0) sink = 1u << bits;  // shift exponent 32
  return 0;
}
