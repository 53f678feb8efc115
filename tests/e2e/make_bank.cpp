// Writes the bank file the end-to-end test loads at start-up: the voice switched on and
// every step of the first bank a major sixth above the pivot key (MIDI note 69, 440 Hz),
// at the given tempo and note division (the division list's index; 15 is 1/16). With a
// second pitch, the second program is the same but for its steps at that pitch. Each
// --name gives program N a name of those bytes, as they are (an older tool's Latin-1, say).
// With --tied the first bank's steps are tied (gate at its top), their pitches 9 and 4 in
// turn, so that a note is held at every moment and the next starts before it ends.
// Usage: qm_e2e_make_bank [--tied] [--name N BYTES]... OUT.fxb [TEMPO DIVISION [SECOND_PITCH]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "IDeck/APP/IDeckAPP.h"
#include "sources/quavermill.h"

int main(int argc, char** argv)
{
  std::vector<std::pair<int, const char*>> names;
  int first = 1;
  const bool tied = argc > 1 && strcmp(argv[1], "--tied") == 0;
  if (tied) ++first;
  while (first + 2 < argc && strcmp(argv[first], "--name") == 0)
  {
    names.emplace_back(atoi(argv[first + 1]), argv[first + 2]);
    first += 3;
  }
  const int args = argc - first;
  if (args != 1 && args != 3 && args != 4)
  {
    fprintf(stderr, "usage: %s [--tied] [--name N BYTES]... OUT.fxb [TEMPO DIVISION [SECOND_PITCH]]\n", argv[0]);
    return 2;
  }
  char** arg = argv + first;
  ideck::InstanceInfo info;
  std::unique_ptr<ideck::IDeckAPP> plug(ideck::MakePlug(info));
  Quavermill* q = static_cast<Quavermill*>(plug.get());
  q->GetParam(Quavermill::kSynthOnOff)->Set(1.0);
  if (args >= 3)
  {
    q->GetParam(Quavermill::kTempo)->Set(atof(arg[1]));
    q->GetParam(Quavermill::kDivision)->Set(atof(arg[2]));
  }
  for (int step = 0; step < Quavermill::kStepsPerBank; ++step)
  {
    q->getStepParam(Quavermill::kRowPitch, step)->Set(tied && step % 2 ? 4.0 : 9.0);
    if (tied) q->getStepParam(Quavermill::kRowGate, step)->Set(1.0);
  }
  q->ModifyCurrentPreset();
  if (args == 4)
  {
    q->RestorePreset(1);
    for (int step = 0; step < Quavermill::kStepsPerBank; ++step)
      q->getStepParam(Quavermill::kRowPitch, step)->Set(atof(arg[3]));
    q->ModifyCurrentPreset();
  }
  for (const auto& [program, name] : names)
  {
    q->RestorePreset(program);
    q->ModifyCurrentPreset(name);
  }
  q->RestorePreset(0);
  if (!q->SaveBankAsFXB(arg[0]))
  {
    fprintf(stderr, "cannot write %s\n", arg[0]);
    return 1;
  }
  return 0;
}
