// The Quavermill application: the standalone host running the instrument.
#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_main.h"

int main(int argc, char** argv) { return ideck::RunApplication(argc, argv, &ideck::MakePlug, "Quavermill"); }
