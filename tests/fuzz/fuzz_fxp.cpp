// FXP program files from untrusted bytes (fx_file_check.h), with chunks and with parameters.
#include "tests/fuzz/fx_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static qmtest::TestPlug* chunks = new qmtest::TestPlug(true);
  static qmtest::TestPlug* params = new qmtest::TestPlug(false);
  for (qmtest::TestPlug* p : {chunks, params})
    qmtest::CheckFileLoad(
      *p, data, size, [](qmtest::TestPlug& q, const uint8_t* d, int n) { return q.LoadPresetFromFXPData(d, n); },
      [](qmtest::TestPlug& q, ideck::IByteChunk& out) { return q.MakeFXP(out); });
  return 0;
}
