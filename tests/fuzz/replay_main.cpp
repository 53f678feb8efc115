// A fuzz target's program without libFuzzer: each file named on the command line is read
// and handed to the target once, in order. Built where the fuzzer is not (QM_ALL_SOURCES),
// so that the targets compile with the rest of the tree and can replay a corpus or a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
  for (int i = 1; i < argc; i++)
  {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in)
    {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  return 0;
}
