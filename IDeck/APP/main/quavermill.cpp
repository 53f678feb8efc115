// The Quavermill application: the standalone host running the instrument.
#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_jackclient.h"
#include "IDeck/APP/IDeckAPP_main.h"

#include <cstdio>
#include <cstdlib>

namespace {

// How long the process waits at exit for a JACK client's close that a slow server holds.
constexpr int kJackCloseAtExitMs = 5000;

// A JACK client thread left to a slow server gets a few seconds to finish its close: cut
// short, the close leaves the server holding all its clients until it finds the dead one.
// The process then ends without the libraries' teardown, which that thread may still be
// inside.
[[noreturn]] void EndAfterJackThreads(int rc)
{
  if (!ideck::JackClient::WaitThreadsLeftBehind(kJackCloseAtExitMs))
    std::printf("The JACK server did not close Quavermill's client within %d s; it removes the client "
                "by itself once it answers again.\n",
                kJackCloseAtExitMs / 1000);
  std::fflush(nullptr);
  std::_Exit(rc);
}

}  // namespace

int main(int argc, char** argv)
{
  const int rc = ideck::RunApplication(argc, argv, &ideck::MakePlug, "Quavermill");
  if (ideck::JackClient::ThreadLeftBehind()) EndAfterJackThreads(rc);
  return rc;
}
