// The step editing tools of the editor's row menus and bank buttons. Each works on the 16
// steps of the shown bank (copyBank on the two banks it names), stores every value
// atomically through its parameter (rounded when the row is stepped, clamped to its range)
// and redraws the step controls once at the end. Main thread, with the programs held
// throughout each tool (Quavermill::editSteps).
#include <cstdlib>

#include "sources/quavermill.h"

using ideck::IParam;

namespace {

// Skip and mute commands: the steps each pattern names, within the bank.
bool InPattern(int pattern, int m)
{
  switch (pattern)
  {
    case 0: return true;  // all steps
    case 1: return m % 2 == 0;  // odd steps, counted from 1
    case 2: return m % 2 == 1;  // even steps
    case 3: return m < 8;  // steps 1 - 8
    case 4: return m >= 8;  // steps 9 - 16
    default: return false;
  }
}

constexpr int kCmdInvert = 12;
constexpr int kCmdRandomize = 13;

// The row whose first step parameter has the index first, or -1.
int rowOfFirstIndex(int first)
{
  for (int r = 0; r < Quavermill::kNumRows; ++r)
    if (first == Quavermill::rowIndex(r)) return r;
  return -1;
}

using StepEdit = Quavermill::StepEdit;

// Calls f(param) for each of the shown bank's steps in a row.
template <class F>
void forShownSteps(StepEdit& steps, int row, F&& f)
{
  for (int m = 0; m < Quavermill::kStepsPerBank; ++m) f(steps.shown(row, m));
}

// Adds amount to the whole-number value of the shown bank's steps in a row.
void addToRow(StepEdit& steps, int row, int amount)
{
  if (amount != 0) forShownSteps(steps, row, [amount](IParam& p) { p.Set(p.Int() + amount); });
}

// Each step of the shown bank in a row to a random value of its range.
void randomizeRow(StepEdit& steps, int row)
{
  forShownSteps(steps, row, [](IParam& p) {
    const double lo = p.GetMin(), hi = p.GetMax();
    p.Set((double)rand() / 2147483647.0 * (hi - lo) + lo);
  });
}

// Commands 0 - 4 set the pattern's steps to on (on true) or off, 6 - 10 to the opposite,
// 12 inverts every step and 13 randomises the row.
void applyPattern(StepEdit& steps, int row, int command, bool on)
{
  if (command == kCmdRandomize)
  {
    randomizeRow(steps, row);
    return;
  }
  for (int m = 0; m < Quavermill::kStepsPerBank; ++m)
  {
    IParam& p = steps.shown(row, m);
    if (command == kCmdInvert)
      p.Set(p.FromNormalized(1.0 - p.ToNormalized(p.Value())));
    else if (command >= 0 && command <= 4 && InPattern(command, m))
      p.Set(p.FromNormalized(on ? 1.0 : 0.0));
    else if (command >= 6 && command <= 10 && InPattern(command - 6, m))
      p.Set(p.FromNormalized(on ? 0.0 : 1.0));
  }
}

// The pitch of one step moved by semitones, folded into its range by whole octaves that
// move the step's octave.
void transposeStep(IParam& pitch, IParam& octave, int semitones)
{
  const int old = pitch.Int();
  const int lo = (int)pitch.GetMin(), hi = (int)pitch.GetMax();
  int p = old + semitones;
  int k = 0;
  while (p < lo)
  {
    p += 12;
    --k;
  }
  while (p > hi)
  {
    p -= 12;
    ++k;
  }
  // The pitch keeps its folded value even where the octave is already at its limit.
  if (k != 0) octave.Set(octave.Int() + k);
  if (p != old) pitch.Set(p);
}

}  // namespace

void Quavermill::copyBank(int from, int to, bool redraw)
{
  if (from < 0 || from >= kNumBanks || to < 0 || to >= kNumBanks) return;
  editSteps(
    [&](StepEdit& steps) {
      for (int r = 0; r < kNumRows; ++r)
      {
        for (int m = 0; m < kStepsPerBank; ++m)
        {
          const IParam& src = steps.at(r, from * kStepsPerBank + m);
          IParam& dst = steps.at(r, to * kStepsPerBank + m);
          dst.Set(dst.FromNormalized(src.ToNormalized(src.Value())));
        }
      }
    },
    redraw);
}

void Quavermill::setSkip(int command)
{
  // "Enable ..." first, then "Disable ...".
  editSteps([&](StepEdit& steps) { applyPattern(steps, kRowSkip, command, false); });
}

void Quavermill::setMute(int command)
{
  // "Mute ..." first, then "Unmute ...".
  editSteps([&](StepEdit& steps) { applyPattern(steps, kRowMute, command, true); });
}

void Quavermill::randomize(int row)
{
  const int r = rowOfFirstIndex(row);
  if (r < 0) return;
  editSteps([&](StepEdit& steps) { randomizeRow(steps, r); });
}

void Quavermill::setToValue(int row, double value)
{
  const int r = rowOfFirstIndex(row);
  if (r < 0) return;
  editSteps([&](StepEdit& steps) { forShownSteps(steps, r, [value](IParam& p) { p.Set(value); }); });
}

void Quavermill::setToDefault(int row)
{
  const int r = rowOfFirstIndex(row);
  if (r < 0) return;
  editSteps([&](StepEdit& steps) { forShownSteps(steps, r, [](IParam& p) { p.SetToDefault(); }); });
}

void Quavermill::transposePitch(int semitones)
{
  editSteps([&](StepEdit& steps) {
    for (int m = 0; m < kStepsPerBank; ++m)
      transposeStep(steps.shown(kRowPitch, m), steps.shown(kRowOctave, m), semitones);
  });
}

void Quavermill::transposeOctave(int octaves)
{
  editSteps([&](StepEdit& steps) { addToRow(steps, kRowOctave, octaves); });
}

void Quavermill::addVelocity(int amount)
{
  editSteps([&](StepEdit& steps) { addToRow(steps, kRowVelocity, amount); });
}

void Quavermill::addMidiCC(int row, int amount)
{
  const int r = rowOfFirstIndex(row);
  if (r != kRowControlA && r != kRowControlB) return;
  editSteps([&](StepEdit& steps) { addToRow(steps, r, amount); });
}

void Quavermill::addGate(double amount)
{
  editSteps([&](StepEdit& steps) {
    forShownSteps(steps, kRowGate, [amount](IParam& gate) {
      const double v = gate.Value();
      if (v + amount != v) gate.Set(v + amount);
    });
  });
}
