// The Quavermill application: the standalone host running the instrument.
#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_main.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
  const int rc = ideck::RunApplication(argc, argv, &ideck::MakePlug, "Quavermill");
  // A JACK client's thread that still runs may be inside the libraries' teardown.
  if (ideck::AwaitJackClosesAtExit())
  {
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  return rc;
}
