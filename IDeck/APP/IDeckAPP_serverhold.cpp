#include "IDeck/APP/IDeckAPP_serverhold.h"

#include <cstdio>
#include <system_error>

#include <jack/jack.h>

namespace ideck {

namespace {

void SilentJackMessage(const char*) {}

}  // namespace

AudioServerHold::~AudioServerHold() { Release(); }

void AudioServerHold::Start(const char* clientName)
{
  Release();
  snprintf(mName, sizeof(mName), "%s", clientName && clientName[0] ? clientName : "probe");
  jack_set_error_function(&SilentJackMessage);
  try
  {
    mThread = std::thread([this] {
      jack_client_t* client = jack_client_open(mName, JackNoStartServer, nullptr);
      if (!client) return;
      // The first lookup walks the port table; later ones, of any client of this
      // process, are quick while the connection stays.
      const char** ports = jack_get_ports(client, nullptr, nullptr, 0);
      if (ports) jack_free(ports);
      mClient = client;
    });
  }
  catch (const std::system_error&)
  {
    // No thread: start-up goes on without the hold.
  }
}

bool AudioServerHold::Wait()
{
  if (mThread.joinable()) mThread.join();
  return mClient != nullptr;
}

void AudioServerHold::Release()
{
  Wait();
  if (mClient) jack_client_close((jack_client_t*)mClient);
  mClient = nullptr;
}

}  // namespace ideck
