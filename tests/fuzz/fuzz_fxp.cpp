// FXP program files from untrusted bytes: a load either succeeds, or fails and leaves the
// plug-in exactly as it was. A program that loaded can be saved and loaded again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/ideck/test_preset_plugin.h"

namespace {

void Check(bool ok)
{
  if (!ok) abort();
}

void Exercise(qmtest::TestPlug& p, const uint8_t* data, size_t size)
{
  const std::string before = p.Snapshot();
  if (!p.LoadPresetFromFXPData(data, (int)size))
  {
    Check(p.Snapshot() == before);
    return;
  }
  ideck::IByteChunk again;
  Check(p.MakeFXP(again));
  Check(p.LoadPresetFromFXPData(again.GetData(), again.Size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static qmtest::TestPlug* chunks = new qmtest::TestPlug(true);
  static qmtest::TestPlug* params = new qmtest::TestPlug(false);
  Exercise(*chunks, data, size);
  Exercise(*params, data, size);
  return 0;
}
