// FXB bank files from untrusted bytes: a load either succeeds, or fails and leaves every
// slot, the current program and the live state exactly as they were. A bank that loaded
// can be saved and loaded again.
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
  if (!p.LoadBankFromFXBData(data, (int)size))
  {
    Check(p.Snapshot() == before);
    return;
  }
  ideck::IByteChunk again;
  Check(p.MakeFXB(again));
  Check(p.LoadBankFromFXBData(again.GetData(), again.Size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Small banks keep the iterations fast; the slot count is the plug-in's own.
  static qmtest::TestPlug* chunks = new qmtest::TestPlug(true, 4, 8);
  static qmtest::TestPlug* params = new qmtest::TestPlug(false, 4, 8);
  Exercise(*chunks, data, size);
  Exercise(*params, data, size);
  return 0;
}
