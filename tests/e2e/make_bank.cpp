// Writes the bank file the end-to-end test loads at start-up: the voice switched on and
// every step of the first bank a major sixth above the pivot key (MIDI note 69, 440 Hz),
// at the given tempo and note division (the division list's index; 15 is 1/16). With a
// second pitch, the second program is the same but for its steps at that pitch.
// Usage: qm_e2e_make_bank OUT.fxb [TEMPO DIVISION [SECOND_PITCH]]
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "IDeck/APP/IDeckAPP.h"
#include "sources/quavermill.h"

int main(int argc, char** argv)
{
  if (argc != 2 && argc != 4 && argc != 5)
  {
    fprintf(stderr, "usage: %s OUT.fxb [TEMPO DIVISION [SECOND_PITCH]]\n", argv[0]);
    return 2;
  }
  ideck::InstanceInfo info;
  std::unique_ptr<ideck::IDeckAPP> plug(ideck::MakePlug(info));
  Quavermill* q = static_cast<Quavermill*>(plug.get());
  q->GetParam(Quavermill::kSynthOnOff)->Set(1.0);
  if (argc >= 4)
  {
    q->GetParam(Quavermill::kTempo)->Set(atof(argv[2]));
    q->GetParam(Quavermill::kDivision)->Set(atof(argv[3]));
  }
  for (int step = 0; step < Quavermill::kStepsPerBank; ++step) q->getStepParam(Quavermill::kRowPitch, step)->Set(9.0);
  q->ModifyCurrentPreset();
  if (argc == 5)
  {
    q->RestorePreset(1);
    for (int step = 0; step < Quavermill::kStepsPerBank; ++step)
      q->getStepParam(Quavermill::kRowPitch, step)->Set(atof(argv[4]));
    q->ModifyCurrentPreset();
    q->RestorePreset(0);
  }
  if (!q->SaveBankAsFXB(argv[1]))
  {
    fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
