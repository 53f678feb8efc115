// The host's own JACK server-loss notice (see IDeckAPP_jackloss.h).
#include "IDeck/APP/IDeckAPP_jackloss.h"

#include <jack/jack.h>

#include <string>

#include <RtAudio.h>

namespace ideck {

namespace {

// The driver's API object and its stream are protected members of the library's classes;
// these derived types only name them and are never made.
struct DriverAccess : RtAudio
{
  static RtApi* Api(RtAudio& dac) { return dac.*(&DriverAccess::rtapi_); }
};

struct StreamAccess : RtApi
{
  // The stream's API-specific handle: for JACK, a structure whose first member is the
  // stream's client (RtAudio 5's JackHandle).
  static void* Handle(RtApi& api) { return (api.*(&StreamAccess::stream_)).apiHandle; }
};

// Runs on a JACK thread that may be cancelled at any instruction: a store and nothing else.
void ServerGone(jack_status_t, const char*, void* arg)
{
  static_cast<std::atomic<bool>*>(arg)->store(true, std::memory_order_release);
}

bool KnownLibraryVersion() { return RtAudio::getVersion().rfind("5.", 0) == 0; }

}  // namespace

bool TakeJackLossNotice(RtAudio& dac, std::atomic<bool>& gone)
{
  if (!KnownLibraryVersion() || dac.getCurrentApi() != RtAudio::UNIX_JACK) return false;
  if (!dac.isStreamOpen() || dac.isStreamRunning()) return false;
  RtApi* api = DriverAccess::Api(dac);
  void* handle = api ? StreamAccess::Handle(*api) : nullptr;
  jack_client_t* client = handle ? *static_cast<jack_client_t**>(handle) : nullptr;
  if (!client) return false;
  // The info handler is the one the client calls when both are set; the library's plain
  // handler is cleared as well, so that nothing of it runs.
  jack_on_shutdown(client, nullptr, nullptr);
  jack_on_info_shutdown(client, &ServerGone, &gone);
  return true;
}

}  // namespace ideck
