// The Quavermill application.
#include "IDeck/APP/IDeckAPP_main.h"

int main(int argc, char** argv)
{
  return ideck::RunApplication(argc, argv);
}
