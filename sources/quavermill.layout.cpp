// The editor's layout: the graphics factory, the list of its image files (decoded ahead
// while the application starts), the function that installs the editor each
// time its window opens (resources, every control with its place, parameter and tag, the
// state the editor opens in) and the 16 step columns. The places are units of the 1768 x
// 1340 canvas. The graphics context owns every control; nothing here keeps a pointer.
#include <array>
#include <iterator>
#include <string>

#include "ICanvas/Controls/ITextControl.h"
#include "ICanvas/ICanvas.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "IDeck/APP/IDeckAPP_main.h"
#include "IDeck/IDeckPaths.h"
#include "sources/IHMControls.h"
#include "sources/IHMSelectors.h"
#include "sources/quavermill.h"
#include "sources/quavermill.menus.h"
#include "sources/quavermill.tags.h"

using namespace ideck::icanvas;
using namespace qmeditor;

namespace {

// The bitmaps, each with its frame count; frames are stacked vertically.
struct BitmapFile
{
  const char* name;
  int frames;
};
// layoutEditor loads these with their frame counts and EditorImageFiles lists their names, so one
// entry here serves both. Bitmap looks the frame count up by name, so a multi-frame picture needs
// its entry here; without one it would be loaded as a single frame.
constexpr BitmapFile kBitmaps[] = {
  {"prev.png", 2},          {"next.png", 2},         {"digits.png", 11},       {"led.png", 1},
  {"led_blue.png", 1},      {"button_play.png", 2},  {"button_reset.png", 2},  {"button_record.png", 2},
  {"button.png", 2},        {"button_big.png", 2},   {"button_chain.png", 2},  {"button_mute.png", 2},
  {"switch2orange.png", 2}, {"switch2horiz.png", 2}, {"switch3orange.png", 3}, {"knob.png", 65},
  {"knob_big.png", 65},     {"learn.png", 2},        {"unlearn.png", 2},
};

// The six step tool buttons, rows Skip, Pitch, Octave, Velocity, Gate and Mute.
constexpr float kToolButtonTops[6] = {392, 488, 592, 696, 800, 1096};

// Not in kBitmaps because AttachBackground takes it by name alone; EditorImageFiles therefore adds
// it by hand after the bitmaps.
constexpr const char* kBackground = "back.jpg";

// Each file name is also the identifier the font is loaded under, so an IText names its font by
// the file name, as the version text in layoutEditor does.
constexpr const char* kFonts[] = {"Roboto-Regular.ttf", "RobotoCondensed-Light.ttf"};

// The synth and sequencer section: knobs and switches bound to the plug-in's parameters.
struct Placed
{
  enum Kind
  {
    kKnob,
    kSwitch
  } kind;
  float x, y;
  // An index of a plug-in parameter. Controls without a parameter of their own take a kId...
  // identifier instead and are attached one by one elsewhere.
  int param;
  const char* bitmap;
};
// The order of the entries sets only the order of attaching; x and y alone decide the place, so
// the entries need not follow the parameter numbers.
constexpr Placed kSynthRow[] = {
  {Placed::kSwitch, 792, 40, Quavermill::kSynthOnOff, "switch2horiz.png"},
  {Placed::kKnob, 536, 128, Quavermill::kSynthMasterTune, "knob.png"},
  {Placed::kKnob, 624, 128, Quavermill::kSynthPortamento, "knob.png"},
  {Placed::kSwitch, 708, 140, Quavermill::kSynthPortaLegato, "switch2orange.png"},
  {Placed::kSwitch, 760, 128, Quavermill::kSynthOctave, "switch3orange.png"},
  {Placed::kSwitch, 816, 128, Quavermill::kSynthWaveform, "switch3orange.png"},
  {Placed::kKnob, 896, 128, Quavermill::kSynthCutoff, "knob.png"},
  {Placed::kKnob, 995, 128, Quavermill::kSynthResonance, "knob.png"},
  {Placed::kKnob, 1088, 128, Quavermill::kSynthFilterEnv, "knob.png"},
  {Placed::kKnob, 1184, 128, Quavermill::kSynthFilterTrack, "knob.png"},
  {Placed::kKnob, 1280, 128, Quavermill::kSynthFilterVelo, "knob.png"},
  {Placed::kSwitch, 1376, 140, Quavermill::kSynthEnvTrigger, "switch2orange.png"},
  {Placed::kKnob, 1424, 128, Quavermill::kSynthEnvDecay, "knob.png"},
  {Placed::kSwitch, 1520, 140, Quavermill::kSynthAmpMode, "switch2orange.png"},
  {Placed::kKnob, 1568, 128, Quavermill::kSynthAmpVelocity, "knob.png"},
  {Placed::kKnob, 1664, 128, Quavermill::kSynthVolume, "knob.png"},
};

// Finds the frame count in kBitmaps so that callers give only the name: "digits.png" is loaded
// with 11 frames, "led.png" with 1.
IBitmap Bitmap(ICanvas* g, const char* name)
{
  // The std::string makes == compare the characters; two const char pointers would be compared by
  // address.
  for (const BitmapFile& b : kBitmaps)
    if (std::string(b.name) == name) return g->LoadBitmap(name, b.frames);
  return g->LoadBitmap(name, 1);
}

void AttachSynthRow(ICanvas* g)
{
  for (const Placed& p : kSynthRow)
  {
    const IBitmap b = Bitmap(g, p.bitmap);
    // Whatever is not a knob becomes a switch, so a new Kind needs its own branch here.
    if (p.kind == Placed::kKnob)
      g->AttachControl(new IHMKnobControl(p.x, p.y, p.param, b));
    else
      g->AttachControl(new IHMSwitchControl(p.x, p.y, p.param, b));
  }
}

// Per bank: its select button, its chain switch and its two LEDs (hidden).
void AttachBankRow(ICanvas* g)
{
  const IBitmap button = Bitmap(g, "button.png"), chain = Bitmap(g, "button_chain.png");
  const IBitmap led = Bitmap(g, "led.png"), ledBlue = Bitmap(g, "led_blue.png");
  for (int k = 0; k < Quavermill::kNumBanks; ++k)
  {
    // The left edge of the bank's LEDs, 60 units per bank: bank 1 has its LEDs at 792, its button
    // at 768 and its chain switch at 774; bank 16 has its LEDs at 1692.
    const float x = 792.f + 60.f * (float)k;
    const std::string label = std::to_string(k + 1);
    // Identifiers count down while tags count up: bank 3 (k = 2) has identifier kIdBankSelect0 - 2
    // and tag kTagBankSelect0 + 2. The chain switch below is bound to a real parameter, so its
    // index counts up.
    g->AttachControl(new IHMSwitchControl(x - 24.f, 260.f, kIdBankSelect0 - k, button, label.c_str()),
                     kTagBankSelect0 + k);
    g->AttachControl(new IHMSwitchControl(x - 18.f, 300.f, Quavermill::kBank1 + k, chain), kTagChain0 + k);
    // Both LEDs lie on the same spot, so which of them is shown decides the picture seen there.
    g->AttachControl(new IBitmapControl(x, 340.f, led), kTagBankLed0 + k)->Hide(true);
    g->AttachControl(new IBitmapControl(x, 340.f, ledBlue), kTagBankLedBlue0 + k)->Hide(true);
  }
}

void AttachTransport(ICanvas* g)
{
  const IBitmap big = Bitmap(g, "button_big.png");
  g->AttachControl(
    new IHMTempoControl(40, 1192, Quavermill::kTempo, Bitmap(g, "knob_big.png"), Bitmap(g, "digits.png")));
  g->AttachControl(new IHMKnobControl(396, 1200, Quavermill::kSwing, Bitmap(g, "knob.png")));
  g->AttachControl(new IHMSwitchControl(508, 1196, kIdPlay, Bitmap(g, "button_play.png")), kTagPlay);
  g->AttachControl(new IHMUtilityKick(620, 1196, kIdReset, Bitmap(g, "button_reset.png")), kTagReset);
  g->AttachControl(new IHMSwitchControl(744, 1196, kIdRecord, Bitmap(g, "button_record.png")), kTagRecord);
  g->AttachControl(new IHMSwitchControl(836, 1202, Quavermill::kResetOnPlay, big));
  g->AttachControl(new IHMSwitchControl(900, 1202, Quavermill::kLoop, big));
  // The run mode is the single parameter kMode, but each mode has a button of its own. The buttons
  // therefore carry identifiers counting down from kIdRunMode0, not the parameter's index. Mode 2
  // stands at 988 + 128 = 1116.
  for (int m = 0; m < kNumRunModes; ++m)
    g->AttachControl(new IHMSwitchControl(988.f + 64.f * (float)m, 1202, kIdRunMode0 - m, big), kTagRunMode0 + m);
  g->AttachControl(new IHMSwitchControl(1332, 1202, Quavermill::kNotePlay, big));
  g->AttachControl(new IHMSwitchControl(1396, 1202, Quavermill::kNoteStop, big));
  g->AttachControl(new IHMSwitchControl(1460, 1202, Quavermill::kNoteTranspose, big));
  g->AttachControl(new IHMMidiNoteControl(IRECT(1564, 1216, 1628, 1248), Quavermill::kPivotKey), kTagPivotKey);
  g->AttachControl(new IHMMidiChannelControl(IRECT(1660, 1216, 1724, 1248), Quavermill::kMidiChannel));
}

}  // namespace

// ---------------------------------------------------------------------------------------

const char* const* ideck::EditorImageFiles()
{
  // The bitmaps, then the background, as layoutEditor loads them.
  static const std::array<const char*, std::size(kBitmaps) + 2> names = [] {
    // Two places more than there are bitmaps: one for the background and one that stays null from
    // the {} and ends the list, since the caller gets only a pointer and no count. With 19 bitmaps
    // the background is entry 19 and the null entry 20.
    std::array<const char*, std::size(kBitmaps) + 2> n{};
    size_t i = 0;
    for (const BitmapFile& b : kBitmaps) n[i++] = b.name;
    n[i] = kBackground;
    return n;
  }();
  // The array is static and filled once, on the first call, so the pointer stays valid after the
  // return.
  return names.data();
}

// The context is created here and handed to the caller; nothing in this file deletes it. Its
// bundle, app group and shared resource folder are set before the caller gets it, thus before
// layoutEditor loads anything through it.
ideck::icanvas::ICanvas* MakeGraphics(ICEditorDelegate& delegate, int width, int height, int fps, float drawScale)
{
  auto* g = new ICanvasLinux(delegate, width, height, fps, drawScale);
  g->SetBundleID(ideck::kAppBundleID);
  g->SetAppGroupID(Quavermill::MakeConfig().appGroupId);
  g->SetSharedResourcesSubPath("Quavermill");
  return g;
}

// Only registers the layout function; no control is made here. The lambda holds this, so the
// instrument must still exist whenever the function is called.
void Quavermill::createGraphics()
{
  SetLayoutFunc([this](ICanvas* g) { layoutEditor(g); });
}

// The order matters: pictures and fonts are loaded before the controls that use them, and a
// control must be attached before it is looked up by its tag.
void Quavermill::layoutEditor(ICanvas* g)
{
  if (!g) return;
  for (const BitmapFile& b : kBitmaps) g->LoadBitmap(b.name, b.frames);
  for (const char* font : kFonts) g->LoadFont(font, font);
  g->EnableMouseOver(true);
  g->EnableTooltips(true);
  g->EnableMultiTouch(g->PlatformSupportsMultiTouch());
  g->AttachBackground(kBackground);
  // First of the controls, it gets only the presses no other control takes.
  g->AttachControl(new IHMSizeContextControl(IRECT(0, 0, kCanvasWidth, kCanvasHeight), kIdSizeMenu));
  // The limits are in place before Resize applies the stored scale. They let the 1768 x 1340
  // canvas range from 442 x 335 to 3536 x 2680.
  g->SetScaleConstraints(0.25f, 2.0f);
  g->Resize(kCanvasWidth, kCanvasHeight, getEditorScale(), true);
  // Built from the context's width and height, so it has to follow Resize.
  g->AttachCornerResizer(new IHMCornerResizer(IRECT(0, 0, (float)g->Width(), (float)g->Height()), 32.f),
                         kResizeModeScale, false);

  // The colour's first number is its alpha: white at about half opacity.
  const IText version(20.f, IColor(128, 255, 255, 255), "Roboto-Regular.ttf", kAlignNear, kVAlignMiddle, 0.f);
  g->AttachControl(new ITextControl(IRECT(188, 120, 268, 144), "v.1.2.1", version, DEFAULT_BGCOLOR, false));
  g->AttachControl(new IHMPresetMenu(IRECT(80, 116, 128, 148), IRECT(32, 196, 480, 228)));
  g->AttachControl(new IHMUtilityKick(32, 110, kIdPrevProgram, Bitmap(g, "prev.png")));
  g->AttachControl(new IHMUtilityKick(132, 110, kIdNextProgram, Bitmap(g, "next.png")));
  g->AttachControl(new IHMOptionMenu(IRECT(272, 110, 368, 150), kIdOptions));
  g->AttachControl(new IHMSwitchMidiLearn(382, 108, Bitmap(g, "learn.png")), kTagLearn);
  AttachSynthRow(g);
  g->AttachControl(new IHMPopUpMenuControl(IRECT(448, 262, 618, 290), kIdBankMode));
  AttachBankRow(g);
  g->AttachControl(new IHMMidiCCControl(IRECT(32, 904, 188, 936), kControlA));
  g->AttachControl(new IHMMidiCCControl(IRECT(32, 1008, 188, 1040), kControlB));
  AttachTransport(g);
  updateRunMode();
  if (IControl* pivot = g->GetControlWithTag(kTagPivotKey)) pivot->SetDisabled(mNoteTranspose);
  for (int i = 0; i < 6; ++i)
    g->AttachControl(new IHMOptionMenu(IRECT(32, kToolButtonTops[i], 188, kToolButtonTops[i] + 32), kIdToolSkip - i));

  // The editor opens on the first bank each time, whichever was shown before. This must agree with
  // the select button lit below and with createStepGraphics, which binds its controls to the first
  // bank's parameters.
  mShownBank = 0;
  mLedsStep = mLedsBank = -1;  // every LED is hidden until the first refresh
  showSynth();
  for (int k = 0; k < kNumBanks; ++k)
    if (IControl* c = g->GetControlWithTag(kTagBankSelect0 + k)) c->SetValueFromDelegate(k == 0 ? 1.0 : 0.0, 0);
  createStepGraphics();
  showStepGraphics();
}

// Attaches one column per step of a bank. It does not look for columns already there, so a second
// call in the same context would attach a second set under the same tags.
void Quavermill::createStepGraphics()
{
  ICanvas* g = GetUI();
  if (!g) return;
  const IBitmap digits = Bitmap(g, "digits.png"), led = Bitmap(g, "led.png"), ledBlue = Bitmap(g, "led_blue.png");
  const IBitmap knob = Bitmap(g, "knob.png"), mute = Bitmap(g, "button_mute.png");
  static const float kKnobTops[6] = {472, 576, 680, 784, 888, 992};
  for (int s = 0; s < kStepsPerBank; ++s)
  {
    // The columns are 96 units apart: step 1 has x = 268, its number from 228 to 268 and its knobs
    // at 220; step 16 has x = 1708.
    const float x = 268.f + 96.f * (float)s;
    auto* number = new IHMStepControl(IRECT(x - 40.f, 392.f, x, 420.f), digits, kTagStepNumber0 + s);
    number->setNumber(s + 1);
    number->SetDirty(false);
    g->AttachControl(number, kTagStepNumber0 + s);
    // Knob tags run row by row, 16 to a row, so the 16 must equal kStepsPerBank. Step 5 (s = 4) of
    // row 2 has tag kTagStepKnob0 + 36 and parameter rowIndex(2) + 4.
    for (int row = 0; row < 6; ++row)
      g->AttachControl(new IHMKnobControl(x - 48.f, kKnobTops[row], rowIndex(row) + s, knob),
                       kTagStepKnob0 + 16 * row + s);
    g->AttachControl(new IHMSwitchControl(x - 42.f, 1094.f, rowIndex(kRowMute) + s, mute), kTagMute0 + s);
  }
  // A second pass, so that the LEDs are attached after the knobs and switches of all columns. Here
  // x is the LED's own left edge, 24 units left of the column's x above.
  for (int s = 0; s < kStepsPerBank; ++s)
  {
    const float x = 244.f + 96.f * (float)s;
    g->AttachControl(new IBitmapControl(x, 440.f, led), kTagStepLed0 + s)->Hide(true);
    g->AttachControl(new IBitmapControl(x, 440.f, ledBlue), kTagStepLedBlue0 + s)->Hide(true);
  }
}
