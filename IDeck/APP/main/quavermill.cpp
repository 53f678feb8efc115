// The Quavermill application: the standalone host running the instrument.
#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_jackclient.h"
#include "IDeck/APP/IDeckAPP_main.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
  const int rc = ideck::RunApplication(argc, argv, &ideck::MakePlug, "Quavermill");
  // A JACK client thread left to a stalled server may still be inside the JACK library, whose
  // teardown at exit would pull it from under that thread.
  if (ideck::JackClient::ThreadLeftBehind())
  {
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  return rc;
}
