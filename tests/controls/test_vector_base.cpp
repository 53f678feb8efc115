// The vector controls' style and base: the colour set, the layout of widget, label and value
// rectangles, restyling every vector control, the pressable shapes' fills in each state,
// and the click splash.
#include <chrono>

#include "ICanvas/Controls/IFPSDisplayControl.h"
#include "ICanvas/IControlBases.h"
#include "ICanvas/IVectorBase.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

// A vector control that draws nothing by itself; tests call the base's operations.
class VControl : public IControl, public IVectorBase
{
public:
  // Both bases exist before the body runs, so the label can be attached to a complete IControl.
  // The text flags pass straight to IVectorBase, which lets the layout table choose them per row.
  VControl(const IRECT& r, const IVStyle& style = DEFAULT_STYLE, const char* label = "", bool labelInWidget = false,
           bool valueInWidget = false)
      : IControl(r), IVectorBase(style, labelInWidget, valueInWidget)
  {
    AttachIControl(this, label);
  }
  void Draw(ICanvas&) override {}
  void SetStyle(const IVStyle& style) override
  {
    // Counts the call, then forwards it. Without the forward the count would still rise, but the
    // colour read back after a restyle would be the old one.
    ++restyles;
    IVectorBase::SetStyle(style);
  }
  // Set to zero after both bases are constructed, so the count covers calls made on the built
  // control.
  int restyles = 0;
};

// Spells a colour as the recording canvas logs it: alpha first, no spaces, so opaque red is
// "(255,255,0,0)". The missing spaces matter to Shapes::Drawn, which cuts a log line at the first
// space after the colour.
std::string Colour(const IColor& c)
{
  return "(" + std::to_string(c.A) + "," + std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B) +
         ")";
}

TEST(VectorStyle, ColourSetFillsFromTheFirstRoleAndDefaultsTheRest)
{
  const IVColorSpec none;
  const IVColorSpec two{COLOR_RED, COLOR_BLUE};
  // Nine reds and a blue tenth: the blue would show up if a surplus colour overwrote a role
  // instead of being dropped.
  const IVColorSpec ten{COLOR_RED, COLOR_RED, COLOR_RED, COLOR_RED, COLOR_RED,
                        COLOR_RED, COLOR_RED, COLOR_RED, COLOR_RED, COLOR_BLUE};
  for (int i = 0; i < kNumVColors; ++i)
  {
    EXPECT_EQ(none.GetColor((EVColor)i), GetDefaultIVColor((EVColor)i)) << i;
    EXPECT_EQ(DEFAULT_COLOR_SPEC.GetColor((EVColor)i), GetDefaultIVColor((EVColor)i)) << i;
    EXPECT_EQ(two.GetColor((EVColor)i), i == 0 ? COLOR_RED : i == 1 ? COLOR_BLUE : GetDefaultIVColor((EVColor)i));
    EXPECT_EQ(ten.GetColor((EVColor)i), COLOR_RED) << "colours past the ninth are ignored";
  }
  EXPECT_EQ(DEFAULT_STYLE.GetColor(kSH), DEFAULT_SHCOLOR);
  EXPECT_TRUE(DEFAULT_STYLE.labelText == DEFAULT_LABEL_TEXT);
  EXPECT_EQ(DEFAULT_STYLE.shadowOffset, 3.f);
}

// Each row lays out a 100 x 100 control and compares four rectangles. In the first row the
// 19-point label strip leaves 19..100 clickable, the 14-point value strip then cuts the widget to
// 19..86, and the label is centred at 50 ± 9.5. The value counts as clickable although it lies
// outside the widget.
TEST_F(CanvasTest, VectorLayoutTable)
{
  // The recording canvas measures a character as half the font size wide and the font
  // size high: the default label (19 points) "ab" is 19 x 19, the value (14 points)
  // "abc" 21 x 14.
  IVStyle noTexts;
  noTexts.showLabel = noTexts.showValue = false;
  // Copied after the texts are switched off, so the inset is measured from the whole control. Half
  // the frame (1) comes off every side and the shadow offset (3) off left, right and bottom: 0+1+3
  // = 4, 0+1 = 1, 100-1-3 = 96.
  IVStyle handle = noTexts;
  handle.frameThickness = 2.f;
  IVStyle leftLabel;
  leftLabel.labelPosition = kLabelLeft;
  leftLabel.showValue = false;
  IVStyle middleValue;
  middleValue.showLabel = false;
  // A middle value reserves no strip: its 14-point height is centred on 50, giving 43..57, and the
  // widget keeps the full height.
  middleValue.valueText.mVAlign = kVAlignMiddle;
  IVStyle zeroHeightLabel;
  zeroHeightLabel.labelText.mSize = 0.f;
  zeroHeightLabel.showValue = false;
  IVStyle half = noTexts;
  // Scales the widget alone: 100 x 0.5 leaves 25..75 on both axes, while the clickable area stays
  // 0..100.
  half.widgetFraction = 0.5f;
  const struct
  {
    const char* name;
    IVStyle style;
    const char* labelStr;
    const char* value;
    bool hasHandle;
    bool labelInWidget;
    IRECT clickable, widget, label, valueRect;
  } cases[] = {
    {"label on top, value at the bottom",
     DEFAULT_STYLE,
     "ab",
     "abc",
     false,
     false,
     {0, 19, 100, 100},
     {0, 19, 100, 86},
     {40.5f, 0, 59.5f, 19},
     {36.14f, 86, 63.86f, 100}},
    {"empty label and value",
     DEFAULT_STYLE,
     "",
     "",
     false,
     false,
     {0, 0, 100, 100},
     {0, 0, 100, 100},
     {},
     {50, 100, 50, 100}},
    {"nothing shown", noTexts, "ab", "abc", false, false, {0, 0, 100, 100}, {0, 0, 100, 100}, {}, {}},
    {"handle inset for frame and shadow", handle, "", "", true, false, {0, 0, 100, 100}, {4, 1, 96, 96}, {}, {}},
    {"label on the left",
     leftLabel,
     "ab",
     "",
     false,
     false,
     {19, 0, 100, 100},
     {19, 0, 100, 100},
     {0, 40.5f, 19, 59.5f},
     {}},
    {"value in the middle overlaps the widget",
     middleValue,
     "",
     "abc",
     false,
     false,
     {0, 0, 100, 100},
     {0, 0, 100, 100},
     {},
     {36.14f, 43, 63.86f, 57}},
    // Centred on the top strip, which has no height: half of it lies above the control.
    {"a label of no height is square",
     zeroHeightLabel,
     "ab",
     "",
     false,
     false,
     {0, 1, 100, 100},
     {0, 1, 100, 100},
     {49.5f, -0.5f, 50.5f, 0.5f},
     {}},
    {"widget fraction scales about the centre", half, "", "", false, false, {0, 0, 100, 100}, {25, 25, 75, 75}, {}, {}},
    {"label in the widget",
     DEFAULT_STYLE,
     "ab",
     "",
     false,
     true,
     {0, 0, 100, 100},
     {0, 0, 100, 100},
     {0, 0, 100, 100},
     {50, 100, 50, 100}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto* v = new VControl(IRECT(0, 0, 100, 100), c.style, c.labelStr, c.labelInWidget);
    g->AttachControl(v);
    // Must come before MakeRects, which sizes the value's strip from the string; an empty string
    // gives a rectangle of no size at the bottom centre, a hidden value gives an empty IRECT.
    v->SetValueStr(c.value);
    const IRECT clickable = v->MakeRects(v->GetRECT(), c.hasHandle);
    // The table rounds to two decimals, as in 36.14, so exact comparison of floats would fail.
    auto near = [](const IRECT& a, const IRECT& b) {
      return std::abs(a.L - b.L) < 0.01f && std::abs(a.T - b.T) < 0.01f && std::abs(a.R - b.R) < 0.01f &&
             std::abs(a.B - b.B) < 0.01f;
    };
    EXPECT_PRED2(near, clickable, c.clickable) << Fmt(clickable);
    EXPECT_PRED2(near, v->GetWidgetBounds(), c.widget) << Fmt(v->GetWidgetBounds());
    EXPECT_PRED2(near, v->GetLabelBounds(), c.label) << Fmt(v->GetLabelBounds());
    EXPECT_PRED2(near, v->GetValueBounds(), c.valueRect) << Fmt(v->GetValueBounds());
  }
}

TEST_F(CanvasTest, LabelAndValueDrawOnlyWhenTheyHaveRoom)
{
  auto* v = static_cast<VControl*>(g->AttachControl(new VControl(IRECT(0, 0, 100, 100), DEFAULT_STYLE, "")));
  v->MakeRects(v->GetRECT());
  g->log.clear();
  v->DrawLabel(*g);
  EXPECT_TRUE(g->log.empty()) << "an empty label draws nothing";
  v->SetLabelStr("ab");
  v->SetValueStr("abc");
  // The first layout was made for an empty label, which got no room. The rectangles have to be
  // made again after the strings change, or DrawLabel would still work with the old ones.
  v->MakeRects(v->GetRECT());
  v->DrawLabel(*g);
  v->DrawValue(*g, true);
  EXPECT_EQ(g->Lines("text"), (std::vector<std::string>{"text 'ab' 40.5,0,59.5,19", "text 'abc' 36.14,86,63.86,100"}));
  EXPECT_EQ(g->Lines("fill"), std::vector<std::string>{"fill (10,0,0,0) rule0"}) << "the hover veil under the value";
}

TEST_F(CanvasTest, StyleAllVectorControlsReachesOnlyVectorControlsOfTheList)
{
  auto* a = static_cast<VControl*>(g->AttachControl(new VControl(IRECT(0, 0, 10, 10))));
  auto* b = static_cast<VControl*>(g->AttachControl(new VControl(IRECT(0, 0, 10, 10))));
  // A control in the list without the vector base, which the restyling has to pass over.
  Add("plain", IRECT(0, 0, 10, 10));
  // Shown before the restyle so that the display exists when StyleAllVectorControls runs; it is a
  // vector control kept outside the list.
  g->ShowFPSDisplay(true);
  EXPECT_EQ(a->restyles, 0) << "the constructor's SetStyle never reaches the override";
  IVStyle red;
  red.colorSpec.SetColor(kFG, COLOR_RED);
  g->StyleAllVectorControls(red);
  EXPECT_EQ(a->restyles, 1);
  EXPECT_EQ(b->restyles, 1);
  EXPECT_EQ(b->GetColor(kFG), COLOR_RED);
  EXPECT_EQ(g->GetFPSDisplay()->GetColor(kFG), DEFAULT_FGCOLOR) << "the frame-rate display is left alone";
}

// The fills and frames a pressable shape draws, as "fill <colour>" and "frame <colour>".
class Shapes : public CanvasTest
{
protected:
  // Keeps the drawing order, so expected lists also check what lies on top. "fill (255,255,0,0)
  // rule0" becomes "fill (255,255,0,0)"; a stroke keeps its colour alone, under the word "frame".
  std::vector<std::string> Drawn(VControl& v, EVShape shape, bool pressed, bool over, bool disabled)
  {
    g->log.clear();
    v.DrawPressableShape(*g, shape, IRECT(0, 0, 40, 40), pressed, over, disabled);
    std::vector<std::string> out;
    for (const std::string& l : g->log)
      if (l.rfind("fill", 0) == 0)
        out.push_back(l.substr(0, l.find(' ', 5)));
      else if (l.rfind("stroke", 0) == 0)
        out.push_back("frame " + l.substr(7, l.find(' ', 7) - 7));
    return out;
  }
  const std::string fg = Colour(DEFAULT_FGCOLOR), pr = Colour(DEFAULT_PRCOLOR), fr = Colour(DEFAULT_FRCOLOR),
                    hl = Colour(DEFAULT_HLCOLOR), sh = Colour(DEFAULT_SHCOLOR);
  // Disabling dims the face colour alone; the shadow and frame in the disabled rows keep their
  // normal colours.
  const std::string fgDim = Colour(DEFAULT_FGCOLOR.WithContrast(-0.25f)),
                    prDim = Colour(DEFAULT_PRCOLOR.WithContrast(-0.25f));
};

// The order is shadow, face, hover highlight, frame. Pressing a plain shape swaps the face colour
// and drops both shadow and highlight. Both controls live on the stack and are never attached, so
// the result rests on their style and the flags passed in.
TEST_F(Shapes, FillsInEachState)
{
  VControl v(IRECT(0, 0, 40, 40));
  IVStyle emboss;
  emboss.emboss = true;
  VControl e(IRECT(0, 0, 40, 40), emboss);
  const struct
  {
    const char* name;
    VControl* control;
    EVShape shape;
    bool pressed, over, disabled;
    std::vector<std::string> fills;
  } cases[] = {
    {"rectangle", &v, kShapeRectangle, false, false, false, {"fill " + sh, "fill " + fg, "frame " + fr}},
    {"rectangle hovered",
     &v,
     kShapeRectangle,
     false,
     true,
     false,
     {"fill " + sh, "fill " + fg, "fill " + hl, "frame " + fr}},
    {"rectangle pressed never hovers", &v, kShapeRectangle, true, true, false, {"fill " + pr, "frame " + fr}},
    {"rectangle disabled keeps its shadow",
     &v,
     kShapeRectangle,
     false,
     false,
     true,
     {"fill " + sh, "fill " + fgDim, "frame " + fr}},
    {"rectangle pressed disabled", &v, kShapeRectangle, true, false, true, {"fill " + prDim, "frame " + fr}},
    {"ellipse disabled casts no shadow", &v, kShapeEllipse, false, false, true, {"fill " + fgDim, "frame " + fr}},
    {"ellipse", &v, kShapeEllipse, false, false, false, {"fill " + sh, "fill " + fg, "frame " + fr}},
    {"triangle pressed", &v, kShapeTriangle, true, false, false, {"fill " + pr, "frame " + fr}},
    {"embossed rectangle pressed",
     &e,
     kShapeRectangle,
     true,
     false,
     false,
     {"fill " + pr, "fill " + sh, "fill " + fg, "fill " + pr, "frame " + fr}},
    {"embossed rectangle hovered",
     &e,
     kShapeRectangle,
     false,
     true,
     false,
     {"fill " + sh, "fill " + pr, "fill " + sh, "fill " + fg, "fill " + hl, "frame " + fr}},
    {"no such shape", &v, (EVShape)5, false, false, false, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Drawn(*c.control, c.shape, c.pressed, c.over, c.disabled), c.fills) << c.name;
}

TEST_F(Shapes, RoundnessAndCorners)
{
  const struct
  {
    const char* name;
    float roundness;
    EVShape shape;
    int arcs;
    const char* firstArc;
  } cases[] = {
    {"square corners whatever the flags", 0.f, kShapeAllRounded, 0, ""},
    // The handle of a 40-point square is 35.5 wide (frame and shadow taken off): radius 17.25.
    {"all rounded", 1.f, kShapeAllRounded, 4, "arc 20,20 r20 270"},
    {"ends rounded: the top corners only", 1.f, kShapeEndsRounded, 2, "arc 20,20 r20 270"},
    {"half round", 0.5f, kShapeRectangle, 4, "arc 10,10 r10 270"},
  };
  for (const auto& c : cases)
  {
    IVStyle style;
    style.roundness = c.roundness;
    // With shadow and frame off, the shape fills the whole 40-point square: roundness 1 gives a
    // radius of 20 and 0.5 gives 10. The first arc is the top-left corner, its centre one radius
    // in from both edges.
    style.drawShadows = false;
    style.drawFrame = false;
    VControl v(IRECT(0, 0, 40, 40), style);
    g->log.clear();
    v.DrawPressableShape(*g, c.shape, IRECT(0, 0, 40, 40), false, false, false);
    std::vector<std::string> arcs;  // the corners with a radius
    // Square corners may be logged as arcs of radius 0. The space after "r0" keeps a fractional
    // radius such as r0.5 from being dropped with them.
    for (const std::string& a : g->Lines("arc"))
      if (a.find(" r0 ") == std::string::npos) arcs.push_back(a);
    EXPECT_EQ((int)arcs.size(), c.arcs) << c.name;
    // A failed EXPECT does not stop the test, so arcs[0] needs its own guard. The comparison
    // covers just the prefix, up to the starting angle.
    if (!arcs.empty())
    {
      EXPECT_EQ(arcs[0].substr(0, strlen(c.firstArc)), c.firstArc) << c.name;
    }
  }
}

// The bottom-left corner (3, 37) is (-17, 18.5) from the centre; a quarter turn clockwise makes
// that (-18.5, -17), hence (1.5, 1.5). The shadow adds (3, 3) after the turn. Added before it, the
// offset would turn too and the shadow would start at (-1.5, 4.5).
TEST_F(Shapes, TrianglePointsByItsAngleAndItsShadowFallsDownRight)
{
  IVStyle style;
  style.drawFrame = false;
  style.shadowOffset = 3.f;
  style.angle = 90.f;
  VControl v(IRECT(0, 0, 40, 40), style);
  g->log.clear();
  v.DrawPressableShape(*g, kShapeTriangle, IRECT(0, 0, 40, 40), false, false, false);
  // Handle (3, 0, 37, 37), centre (20, 18.5); pointing right, the tip is at (38.5, 18.5).
  const auto moves = g->Lines("move");
  // The shadow is drawn first, so moves[0] is its start and moves[1] the face's. The shadow also
  // takes the first two "line" entries, which puts the face's tip at index 2.
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1], "move 1.5,1.5") << "bottom-left turned to the top-left";
  EXPECT_EQ(g->Lines("line").at(2), "line 38.5,18.5") << "the tip of the face";
  EXPECT_EQ(moves[0], "move 4.5,4.5") << "the shadow moved right and down, not turned";
}

// A vector button that draws its splash (clipped to its top-left quarter) while pressed.
class VButton : public IButtonControlBase, public IVectorBase
{
public:
  // SplashClickActionFunc runs as the button's action, so a press is enough to start the animation
  // that DrawSplash depends on.
  explicit VButton(const IRECT& r) : IButtonControlBase(r, SplashClickActionFunc), IVectorBase(DEFAULT_STYLE)
  {
    AttachIControl(this);
  }
  void Draw(ICanvas& g) override
  {
    if (GetValue() > 0.5) DrawSplash(g, IRECT(0, 0, 50, 50));
  }
};

TEST_F(CanvasTest, SplashGrowsFromThePressPointUntilItsAnimationEnds)
{
  auto* v = static_cast<VButton*>(g->AttachControl(new VButton(IRECT(0, 0, 100, 100))));
  Down(30, 40);
  Up(30, 40);
  ASSERT_TRUE(v->GetAnimationFunction());
  IRECTList rects;
  // The mouse is already up here, yet the splash is drawn, which needs a value above 0.5: the
  // release of the button waits for the animation, not for Up.
  ASSERT_TRUE(Frame(rects));
  // Entry 0 is the clip to the redrawn region, entry 1 the splash's own clip.
  EXPECT_EQ(g->Lines("clip").at(1), "clip 0,0,50,50");
  // Ten characters cover the centre and stop before the radius, which depends on the time elapsed.
  EXPECT_EQ(g->Lines("arc").at(0).substr(0, 10), "arc 30,40 ");
  EXPECT_EQ(g->Lines("clip").back(), g->Lines("clip").front()) << "the whole region again";

  float largest = 0.f;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The animation runs on real time, and polling IsDirty moves it on. The deadline keeps a splash
  // that never ends from hanging the test; the check after the loop then fails.
  while (v->GetAnimationFunction() && std::chrono::steady_clock::now() < deadline)
  {
    rects.Clear();
    g->IsDirty(rects);
    // Equality is allowed because two polls can fall so close together that the radius has not
    // changed.
    EXPECT_GE(v->GetSplashRadius(), largest) << "the splash only grows";
    largest = v->GetSplashRadius();
  }
  EXPECT_FALSE(v->GetAnimationFunction());
  EXPECT_GT(largest, 0.f);
  EXPECT_LE(largest, 50.f);
  EXPECT_EQ(v->GetValue(), 0.) << "the button is released when the splash ends";
}

}  // namespace
}  // namespace qmtest
