// The instrument's state from untrusted bytes: a state chunk is applied whole or refused
// without any change; an applied one is written back at its exact size and reads back the
// same. The same bytes also go in as a program file, a bank file and a bank image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/IDeckByteChunk.h"
#include "sources/quavermill.h"

namespace {

void Check(bool ok)
{
  if (!ok) abort();
}

// The live state, the version last read and the current program.
std::vector<uint8_t> Snapshot(const Quavermill& plug)
{
  ideck::IByteChunk chunk;
  plug.SerializeState(chunk);
  std::vector<uint8_t> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());
  const int extra[2] = {plug.getStateVersion(), plug.GetCurrentPresetIdx()};
  const uint8_t* e = reinterpret_cast<const uint8_t*>(extra);
  bytes.insert(bytes.end(), e, e + sizeof(extra));
  return bytes;
}

Quavermill& Plug()
{
  static Quavermill* plug = [] {
    // The instrument reads and writes its settings file: keep it away from the user's.
    std::string folder = "/tmp/qm-fuzz-state-XXXXXX";
    if (mkdtemp(folder.data())) setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ideck::InstanceInfo info;
    return new Quavermill(info);
  }();
  return *plug;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20)) return 0;
  Quavermill& plug = Plug();

  ideck::IByteChunk chunk;
  if (size > 0) chunk.PutBytes(data, (int)size);
  std::vector<uint8_t> before = Snapshot(plug);
  const int end = plug.UnserializeState(chunk, 0);
  if (end < 0)
  {
    Check(Snapshot(plug) == before);
  }
  else
  {
    Check(end <= (int)size);
    Check(end == Quavermill::kStateChunkSize || end == Quavermill::kStateChunkSize - 1);
    ideck::IByteChunk again;
    Check(plug.SerializeState(again));
    Check(again.Size() == Quavermill::kStateChunkSize);
    // Read back, it gives the same chunk (an older chunk comes back as today's version).
    Check(plug.UnserializeState(again, 0) == Quavermill::kStateChunkSize);
    ideck::IByteChunk third;
    Check(plug.SerializeState(third));
    Check(third.Size() == again.Size() && memcmp(third.GetData(), again.GetData(), (size_t)again.Size()) == 0);
  }

  before = Snapshot(plug);
  if (!plug.LoadPresetFromFXPData(data, (int)size)) Check(Snapshot(plug) == before);
  before = Snapshot(plug);
  if (!plug.LoadBankFromFXBData(data, (int)size)) Check(Snapshot(plug) == before);
  before = Snapshot(plug);
  if (!plug.loadFXBfromBlob(data, (int)size)) Check(Snapshot(plug) == before);
  return 0;
}
