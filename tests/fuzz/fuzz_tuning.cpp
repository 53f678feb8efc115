// Feeds arbitrary bytes to the tuning client's SysEx reader and checks that every note
// still answers a finite, positive frequency afterwards.
#include <stdint.h>
#include <stdlib.h>

#include <cmath>

#include "sources/mts-esp/libMTSClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static MTSClient* client = MTS_RegisterClient();
  MTS_ParseMIDIDataU(client, data, static_cast<int>(size));
  for (int note = 0; note < 128; ++note)
  {
    const double hz = MTS_NoteToFrequency(client, static_cast<char>(note), 0);
    if (!std::isfinite(hz) || hz <= 0.0) abort();
  }
  (void)MTS_GetScaleName(client);
  return 0;
}
