// Any bytes through the MIDI input splitter: every message it delivers must be whole and
// well-formed, and it must never read or write outside what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "IDeck/APP/IDeckAPP_midiin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  int shorts = 0, sysex = 0;
  const int n = ideck::SplitMidiInput(
    data, size,
    [&](const ideck::IMidiMsg& m) {
      if (m.mStatus < 0x80 || m.mStatus == 0xF0 || m.mStatus == 0xF7) abort();
      const int count = ideck::MidiDataBytes(m.mStatus);
      if (count < 0 || m.mData1 >= 0x80 || m.mData2 >= 0x80) abort();
      if (count < 2 && m.mData2 != 0) abort();
      if (count < 1 && m.mData1 != 0) abort();
      ++shorts;
    },
    [&](const ideck::SysExData& d) {
      if (d.mOffset != 0 || d.mSize < 2 || d.mSize > ideck::SysExData::kMaxSize) abort();
      if (d.mData[0] != 0xF0 || d.mData[d.mSize - 1] != 0xF7) abort();
      for (int i = 1; i + 1 < d.mSize; ++i)
        if (d.mData[i] >= 0x80) abort();
      ++sysex;
    });
  // It counts what it delivers, and no message comes from nothing.
  if (n != shorts + sysex || (size_t)n > size) abort();
  return 0;
}
