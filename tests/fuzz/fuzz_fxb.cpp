// FXB bank files from untrusted bytes (fx_file_check.h), with chunks and with parameters.
#include "tests/fuzz/fx_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Small banks keep the iterations fast; the slot count is the plug-in's own.
  static qmtest::TestPlug* chunks = new qmtest::TestPlug(true, 4, 8);
  static qmtest::TestPlug* params = new qmtest::TestPlug(false, 4, 8);
  for (qmtest::TestPlug* p : {chunks, params})
    qmtest::CheckFileLoad(
      *p, data, size, [](qmtest::TestPlug& q, const uint8_t* d, int n) { return q.LoadBankFromFXBData(d, n); },
      [](qmtest::TestPlug& q, ideck::IByteChunk& out) { return q.MakeFXB(out); });
  return 0;
}
