// The instrument's parameter definitions: the 46 framework parameters, the 2,048 step
// parameters and their display functions.
#include <cmath>
#include <cstdio>

#include "sources/quavermill.h"

using ideck::IParam;

namespace {

// Display texts are at most 8 characters.
constexpr int kDisplayLen = 8;

// Shows a gain factor in decibels: 1.0 gives "0.0", 2.0 gives "6.0" and 0.01 gives "-40.0". Zero
// has no finite logarithm and gets its own text.
void setDisplayTextForDB(double value, KIT_String& text)
{
  if (value <= 0.0)
    text.Set("-oo");
  else
    text.SetFormatted(kDisplayLen, "%.1f", 20.0 * std::log10(value));
}

// Master tune is in 1/128 semitone; shown in cents.
void setDisplayTextForTune(double value, KIT_String& text) { text.SetFormatted(kDisplayLen, "%.0f", value * 0.78125); }

// Scales the 0 .. 1 parameter to the pitch number that Synth::convert2Hz takes, rounded to the
// nearest whole one, and shows whole hertz: 0.5 becomes 8640.5 and then pitch 8641.
void setDisplayTextForFrequency(double value, KIT_String& text)
{
  const int pitch = (int)std::floor(value * 17281.0 + 0.5);
  text.SetFormatted(kDisplayLen, "%d", (int)Synth::convert2Hz(pitch));
}

// A gate of 1 ties the note to the next step.
void setDisplayTextForGate(double value, KIT_String& text)
{
  if (value < 1.0)
    text.SetFormatted(kDisplayLen, "%.2f", value);
  else
    text.Set("---");
}

// Used by position: initParameters names the synth parameters from it, and initControlTarget makes
// entry i the target number i. Moving an entry would change what a given value of "Control A" or
// "Control B" is called.
const char* const kSynthParamNames[16] = {
  "S: On/Off",       "S: Volume",     "S: Master Tune", "S: Portamento",   "S: Porta. Legato", "S: Octave",
  "S: Waveform",     "S: Cutoff",     "S: Resonance",   "S: Filter Env.",  "S: Filter Track",  "S: Filter Velo.",
  "S: Env. Trigger", "S: Env. Decay", "S: Amp Mode",    "S: Amp Velocity",
};

// The name of a MIDI controller 0 .. 119.
void controllerName(int c, KIT_String& name)
{
  static const struct
  {
    // Each entry carries its number because the list has gaps; 3 and 9, for instance, are missing
    // and end up as "Undefined".
    int number;
    const char* name;
  } kNamed[] = {
    {0, "Bank Select"},
    {1, "Modulation Wheel"},
    {2, "Breath Controller"},
    {4, "Foot Controller"},
    {5, "Portamento Time"},
    {6, "Data Entry MSB"},
    {7, "Channel Volume"},
    {8, "Balance"},
    {10, "Pan"},
    {11, "Expression Ctrl."},
    {12, "Effect Control 1"},
    {13, "Effect Control 2"},
    {64, "Sustain On/Off"},
    {65, "Portam. On/Off"},
    {66, "Sostenuto On/Off"},
    {67, "Soft Pedal On/Off"},
    {68, "Legato Footsw."},
    {69, "Hold 2"},
    {84, "Portamento Ctrl."},
    {88, "HiRes Velo Prefix"},
    {91, "Effects 1 Depth "},
    {92, "Effects 2 Depth"},
    {93, "Effects 3 Depth "},
    {94, "Effects 4 Depth"},
    {95, "Effects 5 Depth"},
    {96, "Data Increment"},
    {97, "Data Decrement"},
    {98, "NRPN - LSB"},
    {99, "NRPN - MSB"},
    {100, "RPN - LSB"},
    {101, "RPN - MSB"},
  };
  // Named controllers return from here, so the ranges below see only numbers that are not in the
  // table.
  for (const auto& n : kNamed)
  {
    if (n.number == c)
    {
      name.Set(n.name);
      return;
    }
  }
  // The general purpose controllers come in two groups numbered as one series: 16 .. 19 become 1
  // .. 4 here, and 80 .. 83 become 5 .. 8 further down. The LSB range keeps the number of the
  // controller it belongs to, so 33 reads "LSB for Ctrl. 1".
  if (c >= 16 && c <= 19)
    name.SetFormatted(31, "GP Controller %i", c - 15);
  else if (c >= 32 && c <= 63)
    name.SetFormatted(31, "LSB for Ctrl. %i", c - 32);
  else if (c >= 70 && c <= 79)
    name.SetFormatted(31, "Sound Ctrl. %i", c - 69);
  else if (c >= 80 && c <= 83)
    name.SetFormatted(31, "GP Controller %i", c - 75);
  else
    name.SetFormatted(31, "Undefined (%i)", c);
}

// The 137 targets of "Control A" and "Control B": the synth parameters, the MIDI
// controllers 0 .. 119 and "off".
void initControlTarget(IParam& param, const char* name, int defaultVal)
{
  // Only the number of values is given here, so the loop below has to supply a text for each of
  // them.
  param.InitEnum(name, defaultVal, Quavermill::kNumControlTargets);
  KIT_String controller, text;
  // Targets 0 .. 15 are synth parameters, 16 .. 135 the controllers 0 .. 119, and 136 is "off".
  // Target 90 is controller 74 and reads "074    Sound Ctrl. 5".
  for (int i = 0; i < Quavermill::kNumControlTargets; ++i)
  {
    if (i < 16)
    {
      param.SetDisplayText(i, kSynthParamNames[i]);
    }
    else if (i < Quavermill::kControlTargetOff)
    {
      controllerName(i - 16, controller);
      text.SetFormatted(31, "%03d    %s", i - 16, controller.Get());
      param.SetDisplayText(i, text.Get());
    }
    else
    {
      param.SetDisplayText(i, "off");
    }
  }
}

}  // namespace

// The ranges set here also decide what a learned controller does, since applyLearnedController
// takes its value as the normalised one: 127 on the tempo gives 960, and 0 gives 1.
void Quavermill::initParameters()
{
  // The default shape, spelled out only where a display function is passed, because that argument
  // comes after the shape.
  const IParam::ShapeLinear linear;

  GetParam(kSynthOnOff)->InitEnum(kSynthParamNames[0], 0, {"Off", "On"});
  GetParam(kSynthVolume)
    ->InitDouble(kSynthParamNames[1], 1.0, 0.0, 2.0, 0.01, "", 0, "", linear, IParam::kUnitCustom, setDisplayTextForDB);
  // InitInt makes it an integer parameter; it takes no display function, so InitDouble
  // adds one over the same range and step.
  GetParam(kSynthMasterTune)->InitInt(kSynthParamNames[2], 0, -127, 128);
  // Same limits as the InitInt above, and the two must stay alike. In cents they show as -99 (-127
  // x 0.78125, rounded) and 100.
  GetParam(kSynthMasterTune)
    ->InitDouble(kSynthParamNames[2], 0, -127, 128, 1, "", IParam::kFlagStepped, "", linear, IParam::kUnitCustom,
                 setDisplayTextForTune);
  GetParam(kSynthPortamento)
    ->InitDouble(kSynthParamNames[3], 0.0, 0.0, 5.0, 0.001, "", 0, "", IParam::ShapePowCurve(4.0));
  GetParam(kSynthPortaLegato)->InitEnum(kSynthParamNames[4], 0, {"On", "Legato"});
  GetParam(kSynthOctave)->InitEnum(kSynthParamNames[5], 1, {"16'", "8'", "4'"});
  GetParam(kSynthWaveform)->InitEnum(kSynthParamNames[6], 0, {"Saw", "Square", "Noise"});
  GetParam(kSynthCutoff)
    ->InitDouble(kSynthParamNames[7], 1.0, 0.0, 1.0, 0.001, "", 0, "", IParam::ShapePowCurve(0.5), IParam::kUnitCustom,
                 setDisplayTextForFrequency);
  GetParam(kSynthResonance)->InitDouble(kSynthParamNames[8], 0.0, 0.0, 1.0, 0.01);
  GetParam(kSynthFilterEnv)->InitDouble(kSynthParamNames[9], 0.0, -1.0, 1.0, 0.01);
  GetParam(kSynthFilterTrack)->InitDouble(kSynthParamNames[10], 0.0, -1.0, 1.0, 0.01);
  GetParam(kSynthFilterVelo)->InitDouble(kSynthParamNames[11], 0.0, -1.0, 1.0, 0.01);
  GetParam(kSynthEnvTrigger)->InitEnum(kSynthParamNames[12], 0, {"Single", "Multiple"});
  GetParam(kSynthEnvDecay)->InitDouble(kSynthParamNames[13], 0.5, 0.0, 1.0, 0.01);
  GetParam(kSynthAmpMode)->InitEnum(kSynthParamNames[14], 1, {"Env", "Gate"});
  GetParam(kSynthAmpVelocity)->InitDouble(kSynthParamNames[15], 0.0, -1.0, 1.0, 0.01);

  KIT_String name;
  // The bank parameters lie side by side from kBank1 on, in bank order; AttachBankRow relies on
  // this when it binds chain switch k to kBank1 + k. Names count from 1, indices from 0.
  for (int b = 0; b < kNumBanks; ++b)
  {
    name.SetFormatted(31, "Bank %i", b + 1);
    GetParam(kBank1 + b)->InitEnum(name.Get(), 0, {"Off", "On"});
  }

  GetParam(kTempo)->InitInt("Tempo", 120, 1, 960);
  GetParam(kSync)->InitEnum("Sync", 0, {"Off", "On"});
  // The default is a position in this list: 15 is "1/16". The lengths run from longest to
  // shortest, which is why dotted and triplet values stand between the plain ones; "1/2T" (a third
  // of a whole note) comes after "1/4." (three eighths).
  GetParam(kDivision)->InitEnum("Division", 15,
                                {"4/1",  "2/1.", "2/1", "1/1.",  "1/1",  "1/2.", "1/2",   "1/4.",  "1/2T", "1/4",
                                 "1/8.", "1/4T", "1/8", "1/16.", "1/8T", "1/16", "1/32.", "1/16T", "1/32", "1/64"});
  GetParam(kSwing)->InitDouble("Swing", 50.0, 25.0, 75.0, 1.0, "%");
  GetParam(kResetOnPlay)->InitEnum("Reset on Play", 1, {"Off", "On"});
  GetParam(kLoop)->InitEnum("Loop", 1, {"Off", "On"});
  // The positions are the run mode numbers: the layout's button m stands for entry m, and
  // applyLearnedController sets entry target - kTargetRunMode0.
  GetParam(kMode)->InitEnum("Mode", 0, {"Forward", "Reverse", "Forward/Reverse", "Reverse/Forward", "Random"});
  GetParam(kNotePlay)->InitEnum("Note->Play", 0, {"Off", "On"});
  GetParam(kNoteStop)->InitEnum("Note->Stop", 0, {"Off", "On"});
  GetParam(kNoteTranspose)->InitEnum("Note->Transpose", 0, {"Off", "On"});
  GetParam(kPivotKey)->InitInt("Pivot Key", 60, 0, 127);
  GetParam(kMidiChannel)->InitInt("MIDI Channel", 1, 1, 16);
  // The defaults are target numbers, not controller numbers: 26 - 16 is controller 10, "Pan", and
  // 17 - 16 below is controller 1, "Modulation Wheel".
  initControlTarget(*GetParam(kControlA), "Control A", 26);
  initControlTarget(*GetParam(kControlB), "Control B", 17);

  // The steps, each with its eight row parameters; named by the step number over all banks.
  for (int s = 0; s < kNumSteps; ++s)
  {
    // Counts on through the banks, 16 steps each: the fifth step of bank 3 is s = 2 x 16 + 4 = 36
    // and its parameters are called "Pitch 37", "Octave 37" and so on.
    const int n = s + 1;
    name.SetFormatted(31, "Pitch %i", n);
    // mSteps is indexed by row first and then by step over all banks. The buffer name is refilled
    // before each Init call, so every pair of lines has to stay together.
    mSteps[kRowPitch][s].InitInt(name.Get(), 0, -12, 12);
    name.SetFormatted(31, "Octave %i", n);
    mSteps[kRowOctave][s].InitInt(name.Get(), 0, -4, 4);
    name.SetFormatted(31, "Velocity %i", n);
    mSteps[kRowVelocity][s].InitInt(name.Get(), 100, 0, 127);
    name.SetFormatted(31, "Gate %i", n);
    // The upper limit of 1.0 is a value with its own meaning, the tie, which the display function
    // shows as "---"; the longest gate below it is 0.99.
    mSteps[kRowGate][s].InitDouble(name.Get(), 0.5, 0.0, 1.0, 0.01, "", 0, "", linear, IParam::kUnitCustom,
                                   setDisplayTextForGate);
    name.SetFormatted(31, "Control A %i", n);
    mSteps[kRowControlA][s].InitInt(name.Get(), 64, 0, 127);
    name.SetFormatted(31, "Control B %i", n);
    mSteps[kRowControlB][s].InitInt(name.Get(), 0, 0, 127);
    name.SetFormatted(31, "Skip %i", n);
    mSteps[kRowSkip][s].InitBool(name.Get(), false, "", 0, "", "off", "on");
    name.SetFormatted(31, "Mute %i", n);
    mSteps[kRowMute][s].InitBool(name.Get(), false, "", 0, "", "off", "on");
  }
}
