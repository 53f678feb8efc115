// The editor's layout: every control in attaching order with its kind, place, parameter or
// identifier and tag, against a table written from the editor's design; the state the editor
// opens in, and opens in again after closing.
#include <string>
#include <vector>

#include "ICanvas/Controls/ITextControl.h"
#include "editor_fixture.h"
#include "sources/IHMControls.h"
#include "sources/IHMSelectors.h"
#include "sources/quavermill.menus.h"

namespace editortest {
namespace {

using namespace ideck::icanvas;

// One row of the table that Design() builds. The order of the rows is tested as well as their
// fields: row i is compared with canvas control i + 1.
struct Expected
{
  std::string kind;
  float x, y;  // top-left of the hit rectangle
  int index;  // parameter index or identifier; kNone for none
  int tag;  // -1 for none
};
// Lies outside the indexes in the table, which run from -2194 to 1853, so it cannot be mistaken
// for a real parameter or identifier.
constexpr int kNone = -100000;

// The first cast that succeeds decides, so a class derived from another one listed here has to be
// tested above it, or it would be reported as its base. A class that is not listed gives "other",
// which matches no row.
std::string KindOf(IControl* c)
{
  if (dynamic_cast<IHMTempoControl*>(c)) return "tempo";
  if (dynamic_cast<IHMKnobControl*>(c)) return "knob";
  if (dynamic_cast<IHMSwitchControl*>(c)) return "switch";
  if (dynamic_cast<IHMSwitchMidiLearn*>(c)) return "learn";
  if (dynamic_cast<IHMUtilityKick*>(c)) return "kick";
  if (dynamic_cast<IHMStepControl*>(c)) return "step";
  if (dynamic_cast<IHMOptionMenu*>(c)) return "option";
  if (dynamic_cast<IHMSizeContextControl*>(c)) return "size";
  if (dynamic_cast<IHMPresetMenu*>(c)) return "preset";
  if (dynamic_cast<IHMPopUpMenuControl*>(c)) return "popup";
  if (dynamic_cast<IHMMidiChannelControl*>(c)) return "channel";
  if (dynamic_cast<IHMMidiNoteControl*>(c)) return "note";
  if (dynamic_cast<IHMMidiCCControl*>(c)) return "cc";
  if (dynamic_cast<ITextControl*>(c)) return "text";
  if (dynamic_cast<IBitmapControl*>(c)) return "bitmap";
  return "other";
}

// Brings the ways of binding down to one number: a kick button is asked for its identifier, the
// preset menu and texts count as unbound, and the other kinds give their parameter index, which
// may be negative, as -2100 for the first bank button.
int IndexOf(IControl* c)
{
  if (auto* k = dynamic_cast<IHMUtilityKick*>(c)) return k->GetIdentifier();
  if (dynamic_cast<IHMPresetMenu*>(c) || dynamic_cast<ITextControl*>(c)) return kNone;
  if (dynamic_cast<IBitmapControl*>(c)) return c->GetParamIdx(0) < 0 ? kNone : c->GetParamIdx(0);
  return c->GetParamIdx(0);
}

// The controls after the background, in the order the design attaches them, with the step
// controls bound to bank 1 as the editor opens.
std::vector<Expected> Design()
{
  // Rows follow attaching order, not parameter order: the knob of parameter 1 stands after that of
  // 15. The numbers are literals, so a parameter or tag renumbered in the sources shows as a
  // mismatch.
  std::vector<Expected> e = {
    {"size", 0, 0, -2094, -1},        {"text", 188, 120, kNone, -1}, {"preset", 32, 116, kNone, -1},
    {"kick", 32, 110, -2096, -1},     {"kick", 132, 110, -2097, -1}, {"option", 272, 110, -2098, -1},
    {"learn", 382, 108, -2099, 2099}, {"switch", 792, 40, 0, -1},    {"knob", 536, 128, 2, -1},
    {"knob", 624, 128, 3, -1},        {"switch", 708, 140, 4, -1},   {"switch", 760, 128, 5, -1},
    {"switch", 816, 128, 6, -1},      {"knob", 896, 128, 7, -1},     {"knob", 995, 128, 8, -1},
    {"knob", 1088, 128, 9, -1},       {"knob", 1184, 128, 10, -1},   {"knob", 1280, 128, 11, -1},
    {"switch", 1376, 140, 12, -1},    {"knob", 1424, 128, 13, -1},   {"switch", 1520, 140, 14, -1},
    {"knob", 1568, 128, 15, -1},      {"knob", 1664, 128, 1, -1},    {"popup", 448, 262, -2194, -1},
  };
  // Each bank adds four neighbouring rows. For k = 3, x is 972: the bank button sits at 948 with
  // identifier -2103 and tag 2103, the switch below it at 954 with 19 as both parameter and tag.
  for (int k = 0; k < 16; ++k)
  {
    const float x = 792.f + 60.f * (float)k;
    e.push_back({"switch", x - 24, 260, -2100 - k, 2100 + k});
    e.push_back({"switch", x - 18, 300, 16 + k, 16 + k});
    // The two LEDs of a bank lie on the same spot, so only their tags tell them apart.
    e.push_back({"bitmap", x, 340, kNone, 2116 + k});
    e.push_back({"bitmap", x, 340, kNone, 2132 + k});
  }
  const std::vector<Expected> rest = {
    {"cc", 32, 904, 44, -1},
    {"cc", 32, 1008, 45, -1},
    {"tempo", 40, 1192, 32, -1},
    {"knob", 396, 1200, 35, -1},
    {"switch", 508, 1196, -2180, 2180},
    {"kick", 620, 1196, -2181, 2181},
    {"switch", 744, 1196, -2182, 2182},
    {"switch", 836, 1202, 36, -1},
    {"switch", 900, 1202, 37, -1},
    {"switch", 988, 1202, -2183, 2183},
    {"switch", 1052, 1202, -2184, 2184},
    {"switch", 1116, 1202, -2185, 2185},
    {"switch", 1180, 1202, -2186, 2186},
    {"switch", 1244, 1202, -2187, 2187},
    {"switch", 1332, 1202, 39, -1},
    {"switch", 1396, 1202, 40, -1},
    {"switch", 1460, 1202, 41, -1},
    {"note", 1564, 1216, 42, 42},
    {"channel", 1660, 1216, 43, -1},
    {"option", 32, 392, -2188, -1},
    {"option", 32, 488, -2189, -1},
    {"option", 32, 592, -2190, -1},
    {"option", 32, 696, -2191, -1},
    {"option", 32, 800, -2192, -1},
    {"option", 32, 1096, -2193, -1},
  };
  e.insert(e.end(), rest.begin(), rest.end());
  // The step grid: per column its number (Skip), six knobs (Pitch .. Control B), its mute.
  const int rowFirst[6] = {46, 302, 558, 814, 1070, 1326};
  // Runs parallel to rowFirst. The first parameters of the rows are 256 apart, which is 16 banks
  // of 16 steps.
  const float knobTop[6] = {472, 576, 680, 784, 888, 992};
  for (int s = 0; s < 16; ++s)
  {
    const float x = 268.f + 96.f * (float)s;
    e.push_back({"step", x - 40, 392, 1582 + s, 2292 + s});
    // For row 2 and column 5 this gives a knob at 700, 680 with parameter 558 + 5 = 563 and tag
    // 2196 + 32 + 5 = 2233.
    for (int row = 0; row < 6; ++row)
      e.push_back({"knob", x - 48, knobTop[row], rowFirst[row] + s, 2196 + 16 * row + s});
    e.push_back({"switch", x - 42, 1094, 1838 + s, 2308 + s});
  }
  // The step LEDs need a loop of their own: they are attached after the whole grid, and adding
  // them column by column would shift the rows behind the first column.
  for (int s = 0; s < 16; ++s)
  {
    const float x = 244.f + 96.f * (float)s;
    e.push_back({"bitmap", x, 440, kNone, 2148 + s});
    e.push_back({"bitmap", x, 440, kNone, 2164 + s});
  }
  return e;
}

TEST_F(EditorTest, EveryControlHasItsKindPlaceBindingAndTagInOrder)
{
  Open();
  const std::vector<Expected> design = Design();
  // Fatal on a mismatch, since the loop below indexes the canvas by table row. The table has 24 +
  // 64 + 25 + 128 + 32 = 273 rows, so 274 controls are expected.
  ASSERT_EQ(canvas->NControls(), (int)design.size() + 1) << "the background and the designed controls";
  EXPECT_EQ(KindOf(canvas->GetControl(0)), "bitmap") << "the background comes first";
  for (size_t i = 0; i < design.size(); ++i)
  {
    const Expected& want = design[i];
    IControl* c = canvas->GetControl((int)i + 1);
    SCOPED_TRACE("control " + std::to_string(i + 1) + " (" + want.kind + ")");
    EXPECT_EQ(KindOf(c), want.kind);
    EXPECT_FLOAT_EQ(c->GetTargetRECT().L, want.x);
    EXPECT_FLOAT_EQ(c->GetTargetRECT().T, want.y);
    EXPECT_EQ(IndexOf(c), want.index);
    // Looking up the tag must lead back to this very control. Rows with -1 are not checked for
    // carrying a tag.
    if (want.tag >= 0)
    {
      EXPECT_EQ(Tag(want.tag), c) << "tag " << want.tag;
    }
  }
}

// The table test compares only the top left corner of the hit rectangle; here all four sides of
// GetRECT() count, for a selection of controls.
TEST_F(EditorTest, TheSelectorsButtonsAndCornerHaveTheirRectangles)
{
  Open();
  struct Rect
  {
    int param, l, t, r, b;
  };
  // Found by parameter index: rectangles of the design.
  for (const Rect& want : {Rect{-2194, 448, 262, 618, 290}, Rect{44, 32, 904, 188, 936}, Rect{45, 32, 1008, 188, 1040},
                           Rect{42, 1564, 1216, 1628, 1248}, Rect{43, 1660, 1216, 1724, 1248},
                           Rect{-2098, 272, 110, 368, 150}, Rect{-2193, 32, 1096, 188, 1128}})
  {
    const IControl* c = canvas->GetControlWithParamIdx(want.param);
    ASSERT_NE(c, nullptr) << want.param;
    EXPECT_EQ(qmtest::Fmt(c->GetRECT()), qmtest::Fmt(IRECT(want.l, want.t, want.r, want.b))) << want.param;
  }
  auto* resizer = dynamic_cast<IHMCornerResizer*>(canvas->GetCornerResizer());
  ASSERT_NE(resizer, nullptr);
  // The triangle is 54 wide and high and ends 9 short of the canvas's right and bottom edges at
  // 1768 and 1340.
  EXPECT_EQ(qmtest::Fmt(resizer->GetTriangleRect()), "1705,1277,1759,1331");
}

TEST_F(EditorTest, TheEditorIsTheCanvasAtTheStoredScale)
{
  // One scale inside the allowed range, one above it and one below: 0.5 is kept, 3 becomes 2 and
  // 0.1 becomes 0.25. The canvas keeps its own size throughout.
  for (float stored : {0.5f, 3.f, 0.1f})
  {
    SCOPED_TRACE(stored);
    plug().resizeUI(stored);
    Open();
    const float want = stored > 2.f ? 2.f : stored < 0.25f ? 0.25f : stored;
    EXPECT_EQ(canvas->Width(), 1768);
    EXPECT_EQ(canvas->Height(), 1340);
    EXPECT_FLOAT_EQ(canvas->GetDrawScale(), want);
    plug().CloseWindow();
  }
  // The loop ended with 0.1 stored, so the scale is set again. The window is the canvas times the
  // scale: 1768 and 1340 halved.
  plug().resizeUI(0.5f);
  Open();
  EXPECT_EQ(canvas->WindowWidth(), 884);
  EXPECT_EQ(canvas->WindowHeight(), 670);
}

// The parameters are set before Open(), so the controls have to pick the state up on opening
// rather than from a later change.
TEST_F(EditorTest, TheEditorOpensOnBankOneWithItsStateShown)
{
  SetParam(Quavermill::kMode, 3);
  SetParam(Quavermill::kNoteTranspose, 1);
  SetParam(Quavermill::kSynthCutoff, 40);
  Open();
  EXPECT_EQ(plug().getShownBank(), 0);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(Tag(2100 + k)->GetValue(0), k == 0 ? 1.0 : 0.0) << "bank button " << k;
  for (int m = 0; m < 5; ++m) EXPECT_EQ(Tag(2183 + m)->GetValue(0), m == 3 ? 1.0 : 0.0) << "run mode " << m;
  for (int tag = 2116; tag < 2180; ++tag) EXPECT_TRUE(Tag(tag)->IsHidden()) << "LED " << tag;
  EXPECT_EQ(Tag(2099)->GetValue(0), 0.0);
  EXPECT_TRUE(static_cast<IHMSwitchMidiLearn*>(Tag(2099))->IsLearn());
  EXPECT_TRUE(Tag(42)->IsDisabled()) << "Note->Transpose is on";
  EXPECT_DOUBLE_EQ(canvas->GetControlWithParamIdx(Quavermill::kSynthCutoff)->GetValue(0),
                   plug().GetParam(Quavermill::kSynthCutoff)->GetNormalized());
  for (int s = 0; s < 16; ++s)
  {
    auto* number = static_cast<IHMStepControl*>(Tag(2292 + s));
    EXPECT_EQ(number->getNumber(), s + 1);
    EXPECT_EQ(number->GetParamIdx(0), 1582 + s) << "bound to the Skip row of bank 1";
  }

  // Changed with the editor open this time, so the note selector must be enabled again without
  // reopening.
  SetParam(Quavermill::kNoteTranspose, 0);
  EXPECT_FALSE(Tag(42)->IsDisabled());
}

TEST_F(EditorTest, ReopeningShowsBankOneWhateverWasShown)
{
  plug().getStepParam(Quavermill::kRowPitch, 16 * 4 + 2)->Set(7);
  Open();
  plug().setBank(4);
  // Banks count from 0, so bank 4 starts 64 steps into the Pitch row: column 2 is bound to 46 + 64
  // + 2 = 112, and to 48 again after reopening.
  EXPECT_EQ(Tag(2196 + 2)->GetParamIdx(0), 46 + 16 * 4 + 2);
  EXPECT_EQ(Tag(2104)->GetValue(0), 1.0);
  plug().CloseWindow();
  Open();
  EXPECT_EQ(plug().getShownBank(), 0);
  EXPECT_EQ(Tag(2100)->GetValue(0), 1.0);
  EXPECT_EQ(Tag(2104)->GetValue(0), 0.0);
  EXPECT_EQ(Tag(2196 + 2)->GetParamIdx(0), 46 + 2);
}

TEST_F(EditorTest, SynthControlsDimWhileTheSynthIsOff)
{
  Open();
  // Dimmed and plain are separate comparisons rather than opposites, so a blend that is neither of
  // the two fails both.
  const auto dimmed = [&](int param) { return canvas->GetControlWithParamIdx(param)->GetBlend() == IBlend(8, 0.3f); };
  const auto plain = [&](int param) { return canvas->GetControlWithParamIdx(param)->GetBlend() == IBlend(0, 1.f); };
  SetParam(Quavermill::kSynthOnOff, 1);
  for (int p = 1; p <= 15; ++p) EXPECT_TRUE(plain(p)) << p;
  SetParam(Quavermill::kSynthOnOff, 0);
  for (int p = 1; p <= 15; ++p) EXPECT_TRUE(dimmed(p)) << p;
  EXPECT_TRUE(plain(0)) << "the On/Off switch itself is never dimmed";
  // Always disabled wins over On/Off.
  SetParam(Quavermill::kSynthOnOff, 1);
  // The synth was just switched on, so the dimming seen after showSynth() can only come from this
  // option.
  plug().setSynthAlwaysDisabled(true);
  plug().showSynth();
  for (int p = 1; p <= 15; ++p) EXPECT_TRUE(dimmed(p)) << p;
  EXPECT_TRUE(plain(0));
}

}  // namespace
}  // namespace editortest
