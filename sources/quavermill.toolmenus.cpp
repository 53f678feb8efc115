// The step row tool menus of IHMOptionMenu: six buttons left of the step grid (Skip, Pitch,
// Octave, Velocity, Gate, Mute), each with a menu built once that runs one of the engine's
// row tools on the shown bank.
#include <cstdio>

#include "sources/quavermill.h"
#include "sources/quavermill.menus.h"

using ideck::icanvas::IPopupMenu;

namespace {

constexpr int kPitchRow = Quavermill::rowIndex(Quavermill::kRowPitch);
constexpr int kOctaveRow = Quavermill::rowIndex(Quavermill::kRowOctave);
constexpr int kVelocityRow = Quavermill::rowIndex(Quavermill::kRowVelocity);
constexpr int kGateRow = Quavermill::rowIndex(Quavermill::kRowGate);

void AddItems(IPopupMenu& menu, std::initializer_list<const char*> items)
{
  // An empty text is a separator.
  for (const char* text : items)
  {
    if (*text)
      menu.AddItem(text);
    else
      menu.AddSeparator();
  }
}

// The Skip and Mute menus differ in their verbs only.
void AddFlagItems(IPopupMenu& menu, const char* on, const char* off)
{
  const char* groups[5] = {"all steps", "all odd steps", "all even steps", "steps 1 - 8", "steps 9 - 16"};
  for (const char* verb : {on, off})
  {
    for (const char* group : groups)
    {
      char text[40];
      snprintf(text, sizeof(text), "%s %s", verb, group);
      menu.AddItem(text);
    }
    menu.AddSeparator();
  }
  AddItems(menu, {"Invert", "Randomize"});
}

void AddTransposeItems(IPopupMenu& menu)
{
  AddItems(menu, {"Set to 0", "Randomize", ""});
  char text[16];
  for (int n = 11; n >= 1; --n)
  {
    snprintf(text, sizeof(text), "Transpose -%i", n);
    menu.AddItem(text);
  }
  menu.AddSeparator();
  for (int n = 1; n <= 11; ++n)
  {
    snprintf(text, sizeof(text), "Transpose +%i", n);
    menu.AddItem(text);
  }
}

// Items 0 and 1 of the Pitch and Octave menus: the row to its default, or random. False for
// the other items.
bool ResetOrRandomize(Quavermill& q, int item, int row)
{
  if (item == 0)
    q.setToDefault(row);
  else if (item == 1)
    q.randomize(row);
  return item <= 1;
}

}  // namespace

void IHMOptionMenu::fillToolMenu()
{
  switch (mIdentifier)
  {
    case kSkipTools: AddFlagItems(mMenu, "Enable", "Disable"); break;
    case kPitchTools: AddTransposeItems(mMenu); break;
    case kOctaveTools:
      AddItems(mMenu, {"Set to 0", "Randomize", "", "Transpose -2 Octaves", "Transpose -1 Octaves", "",
                       "Transpose +1 Octaves", "Transpose +2 Octaves"});
      break;
    case kVelocityTools:
      AddItems(mMenu,
               {"Set to 100", "Randomize", "", "Minus 50", "Minus 10", "Minus 1", "", "Plus 1", "Plus 10", "Plus 50"});
      break;
    case kGateTools:
      AddItems(mMenu, {"Set to 0.10", "Set to 0.50", "Set to 0.99", "Set to Tie", "Randomize", "", "Minus 0.50",
                       "Minus 0.10", "Minus 0.01", "", "Plus 0.01", "Plus 0.10", "Plus 0.50"});
      break;
    case kMuteTools: AddFlagItems(mMenu, "Mute", "Unmute"); break;
    default: break;
  }
}

void IHMOptionMenu::runTool(int item)
{
  if (!mPlug || item < 0 || item >= mMenu.NItems() || mMenu.GetItem(item)->GetIsSeparator()) return;
  Quavermill& q = *mPlug;
  switch (mIdentifier)
  {
    case kSkipTools: q.setSkip(item); break;
    case kMuteTools: q.setMute(item); break;
    case kPitchTools:
      if (!ResetOrRandomize(q, item, kPitchRow)) q.transposePitch(item - 14);
      break;
    case kOctaveTools:
      if (!ResetOrRandomize(q, item, kOctaveRow)) q.transposeOctave(item - 5);
      break;
    case kVelocityTools:
    {
      static const int kAdd[10] = {0, 0, 0, -50, -10, -1, 0, 1, 10, 50};
      if (item == 0)
        q.setToValue(kVelocityRow, 100.0);
      else if (item == 1)
        q.randomize(kVelocityRow);
      else
        q.addVelocity(kAdd[item]);
      break;
    }
    case kGateTools:
    {
      static const double kSet[4] = {0.1, 0.5, 0.99, 1.0};
      static const double kAdd[13] = {0, 0, 0, 0, 0, 0, -0.5, -0.1, -0.01, 0, 0.01, 0.1, 0.5};
      if (item < 4)
        q.setToValue(kGateRow, kSet[item]);
      else if (item == 4)
        q.randomize(kGateRow);
      else
        q.addGate(kAdd[item]);
      break;
    }
    default: break;
  }
}
