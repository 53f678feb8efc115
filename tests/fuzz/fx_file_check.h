// The check that the FXP and FXB fuzz targets share: a load from untrusted bytes either
// succeeds, or fails and leaves the plug-in exactly as it was (every slot, the current
// program and the live state); a file that loaded can be saved and loaded again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/ideck/test_preset_plugin.h"

namespace qmtest {

// load(plug, bytes, size) loads a file's bytes; save(plug, chunk) writes the file.
template <class Load, class Save>
void CheckFileLoad(TestPlug& p, const uint8_t* data, size_t size, Load load, Save save)
{
  const std::string before = p.Snapshot();
  if (!load(p, data, (int)size))
  {
    if (p.Snapshot() != before) abort();
    return;
  }
  ideck::IByteChunk again;
  if (!save(p, again) || !load(p, again.GetData(), again.Size())) abort();
}

}  // namespace qmtest
