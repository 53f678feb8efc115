// Opens a JACK client of a test's own, asking again while a busy server refuses it. A server
// whose period stalls (a client late on a loaded machine, waited for up to jackd -t) refuses
// every new client after 5 s ("Driver is not running") and takes them again once its periods
// run. Used by the tests' patchbays and peers; header-only, so that the peer program, which
// has no test framework, shares it.
#pragma once

#include <jack/jack.h>

#include <chrono>
#include <thread>

namespace qmtest {

// How long a test's client is asked for before the server counts as gone (s).
constexpr int kJackOpenTimeoutS = 120;

// The client NAME on the server the environment names; null when the server refused it for
// kJackOpenTimeoutS.
inline jack_client_t* OpenJackClient(const char* name)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kJackOpenTimeoutS);
  for (;;)
  {
    if (jack_client_t* client = jack_client_open(name, JackNoStartServer, nullptr)) return client;
    if (std::chrono::steady_clock::now() > deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server's pace
  }
}

}  // namespace qmtest
