// The SVG controls on the recording canvas, driven through the graphics context's input entry
// points: which image and which colour the button, toggle and switch draw in each state, the
// knob's angle, the slider's layout of track and handle and its pointer mapping, and the
// values and notifications that clicks, drags, double clicks and the wheel send.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ICanvas/Controls/ISVGControl.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

// Indexes into the fixture plug-in's parameters. The tests rely on 0 having three states, 2 a
// default of 0.5 and 3 two states; the digits in expected log lines such as "begin 2" are these
// same numbers.
constexpr int kSvgModeParam = 0, kSvgCutoffParam = 2, kSvgOnParam = 3;

// A 20 x 10 rectangle filled and outlined in the given colours (#rrggbb).
std::string RectDoc(const char* fill, const char* stroke = "none", int w = 20, int h = 10)
{
  // With two-digit sizes and two #rrggbb colours the document takes 143 characters. snprintf cuts
  // off anything past 255, so much longer arguments would need a larger buffer.
  char doc[256];
  snprintf(doc, sizeof(doc),
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\">"
           "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"%s\" stroke=\"%s\"/></svg>",
           w, h, w, h, fill, stroke);
  return doc;
}

class SVGControls : public CanvasTest
{
protected:
  SVGControls() { g->EnableMouseOver(true); }
  ISVG Load(const char* name, const std::string& doc)
  {
    return g->LoadSVG(name, (const void*)doc.data(), (int)doc.size());
  }
  // Clears the log first, so that Paints and MatricesAtFills see this one drawing. Draw is called
  // directly, which keeps other controls and the dirty state out of the result.
  void DrawOnly(IControl* c)
  {
    g->log.clear();
    c->Draw(*g);
  }
  // The paint lines ("fill (a,r,g,b)", "stroke (a,r,g,b)") the last drawing made, without options.
  std::vector<std::string> Paints() const
  {
    // A line counts when it starts with the word, and is cut after its first closing bracket:
    // "fill (255,255,255,255) rule0" becomes "fill (255,255,255,255)".
    std::vector<std::string> out;
    for (const std::string& l : g->log)
      if (l.rfind("fill ", 0) == 0 || l.rfind("stroke ", 0) == 0) out.push_back(l.substr(0, l.find(')') + 1));
    return out;
  }
  // The transform in force at each fill of the last drawing.
  std::vector<IMatrix> MatricesAtFills() const
  {
    // Replays the log in order: a line that yields all six numbers replaces the current matrix,
    // and each fill records the matrix in force at that point. Strokes add no entry.
    std::vector<IMatrix> out;
    IMatrix m;
    for (const std::string& line : g->log)
    {
      double v[6];
      if (sscanf(line.c_str(), "matrix %lf,%lf,%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6)
        m = IMatrix(v[0], v[1], v[2], v[3], v[4], v[5]);
      if (line.rfind("fill ", 0) == 0) out.push_back(m);
    }
    return out;
  }
  // Transform changes its arguments in place; x and y are copies here, so the caller's point is
  // untouched.
  static std::pair<float, float> Map(const IMatrix& m, float x, float y)
  {
    m.Transform(x, y);
    return {x, y};
  }
};

const IColor kDarkRed(255, 128, 0, 0), kDarkGreen(255, 0, 128, 0);
// The order is off, on, off under the pointer, on under the pointer. The darker pair lets a test
// tell from the colour alone that the pointer was noticed.
const ISVGStateColors kStateColors = {COLOR_RED, COLOR_GREEN, kDarkRed, kDarkGreen};

// Builds text in the form Paints returns, alpha first: kDarkRed as a fill gives "fill
// (255,128,0,0)".
std::string SvgPaint(const char* what, const IColor& c)
{
  return std::string(what) + " (" + std::to_string(c.A) + "," + std::to_string(c.R) + "," + std::to_string(c.G) + "," +
         std::to_string(c.B) + ")";
}

TEST_F(SVGControls, ButtonColoursFollowStateAndMouseOver)
{
  // Fill and stroke differ, so each row shows both the replaced colour and the one that must stay.
  const ISVG image = Load("button.svg", RectDoc("#0000ff", "#ffff00"));
  const std::string blue = "fill (255,0,0,255)", yellow = "stroke (255,255,255,0)";
  // The row with 9 is a replacement value outside the named ones and has to paint like
  // kColorReplaceNone.
  const struct
  {
    int replacement;
    // The pressed button is on and still under the pointer, hence the fourth state colour and not
    // the second.
    std::vector<std::string> rest, over, pressed;
  } cases[] = {
    {kColorReplaceFill,
     {SvgPaint("fill", COLOR_RED), yellow},
     {SvgPaint("fill", kDarkRed), yellow},
     {SvgPaint("fill", kDarkGreen), yellow}},
    {kColorReplaceStroke,
     {blue, SvgPaint("stroke", COLOR_RED)},
     {blue, SvgPaint("stroke", kDarkRed)},
     {blue, SvgPaint("stroke", kDarkGreen)}},
    {kColorReplaceNone, {blue, yellow}, {blue, yellow}, {blue, yellow}},
    {9, {blue, yellow}, {blue, yellow}, {blue, yellow}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.replacement);
    // Each row starts from no controls, so the background is the first control again and the
    // button the second.
    g->RemoveAllControls();
    Add("background", IRECT(0, 0, 400, 300));  // the first control never gets mouse-over
    int actions = 0;
    auto* b = g->AttachControl(new ISVGButtonControl(
      IRECT(0, 0, 40, 20), [&](IControl*) { ++actions; }, image, kStateColors, c.replacement));
    DrawOnly(b);
    EXPECT_EQ(Paints(), c.rest);
    g->OnMouseOver(10, 10, IMouseMod());
    DrawOnly(b);
    EXPECT_EQ(Paints(), c.over);
    Down(10, 10);
    EXPECT_EQ(b->GetValue(), 1.);
    // The action runs on the press; the release comes only further down.
    EXPECT_EQ(actions, 1);
    DrawOnly(b);
    EXPECT_EQ(Paints(), c.pressed);
    // Ends the press and the mouse-over before the next row removes the controls.
    Up(10, 10);
    g->OnMouseOut();
  }
}

TEST_F(SVGControls, ButtonAndToggleShowTheirOnImageAboveOneHalf)
{
  const ISVG off = Load("off.svg", RectDoc("#ff0000")), on = Load("on.svg", RectDoc("#0000ff"));
  auto* button = g->AttachControl(new ISVGButtonControl(IRECT(0, 0, 40, 20), nullptr, off, on));
  auto* toggle = g->AttachControl(new ISVGToggleControl(IRECT(0, 30, 40, 50), nullptr, off, on));
  // The limit itself still counts as off: 0.5 draws the first image, 0.51 the second.
  const struct
  {
    double value;
    const char* paint;
  } cases[] = {
    {0., "fill (255,255,0,0)"}, {0.5, "fill (255,255,0,0)"}, {0.51, "fill (255,0,0,255)"}, {1., "fill (255,0,0,255)"}};
  for (IControl* c : {button, toggle})
    for (const auto& k : cases)
    {
      c->SetValue(k.value);
      DrawOnly(c);
      EXPECT_EQ(Paints(), std::vector<std::string>{k.paint}) << k.value;
    }
}

TEST_F(SVGControls, BoundToggleFlipsItsParameterOnEachClick)
{
  const ISVG led = Load("led.svg", RectDoc("#808080"));
  Add("background", IRECT(0, 0, 400, 300));
  auto* t = static_cast<ISVGToggleControl*>(
    g->AttachControl(new ISVGToggleControl(IRECT(0, 0, 20, 20), kSvgOnParam, led, kStateColors, kColorReplaceFill)));
  // The count comes from the bound parameter, as the control was given only one image.
  EXPECT_EQ(t->GetNumStates(), 2);
  for (double expected : {1., 0., 1.})
  {
    // Cleared for each click, so the exact comparison below proves that one click sends one begin,
    // one value and one end.
    plug.log.clear();
    Down(5, 5);
    Up(5, 5);
    EXPECT_EQ(t->GetValue(), expected);
    EXPECT_EQ(plug.log, (std::vector<std::string>{"begin 3", "value 3 " + Fmt((float)expected), "end 3"}));
  }
  // A double click is two clicks: back where it was.
  g->OnMouseDblClick(5, 5, IMouseMod(true));
  Up(5, 5);
  // The loop's last click took the value from 0 to 1 and serves as the first half of the pair;
  // OnMouseDblClick flips it once more, to 0.
  EXPECT_EQ(t->GetValue(), 0.);
  DrawOnly(t);
  EXPECT_EQ(Paints(), std::vector<std::string>{SvgPaint("fill", kDarkRed)}) << "off, and the pointer is over it";
}

TEST_F(SVGControls, SwitchShowsTheNearestStatesImage)
{
  const ISVG images[3] = {Load("s0.svg", RectDoc("#ff0000")), Load("s1.svg", RectDoc("#00ff00")),
                          Load("s2.svg", RectDoc("#0000ff"))};
  const std::string paints[3] = {"fill (255,255,0,0)", "fill (255,0,255,0)", "fill (255,0,0,255)"};
  int actions = 0;
  auto* s = static_cast<ISVGSwitchControl*>(g->AttachControl(
    new ISVGSwitchControl(IRECT(0, 0, 40, 20), {images[0], images[1], images[2]}, -1, [&](IControl*) { ++actions; })));
  // With three images the index is the value times 2, rounded with halves going up: 0.2499 gives
  // 0.4998 and image 0, 0.25 gives 0.5 and image 1, 0.75 gives 1.5 and image 2.
  const struct
  {
    double value;
    int image;
  } cases[] = {{0., 0}, {0.2499, 0}, {0.25, 1}, {0.7499, 1}, {0.75, 2}, {1., 2}};
  for (const auto& c : cases)
  {
    s->SetValue(c.value);
    EXPECT_EQ(s->GetImageIndex(), c.image) << c.value;
    DrawOnly(s);
    EXPECT_EQ(Paints(), std::vector<std::string>{paints[c.image]}) << c.value;
  }
  // Clicks step through the states and wrap.
  s->SetValue(0.);
  // Three states lie 1 / (3 - 1) = 0.5 apart; a step from 1 would leave the range, so it returns
  // to 0.
  for (double expected : {0.5, 1., 0.})
  {
    Down(5, 5);
    Up(5, 5);
    EXPECT_DOUBLE_EQ(s->GetValue(), expected);
  }
  // Exactly the three clicks: the SetValue calls above did not run the action function.
  EXPECT_EQ(actions, 3);

  // Bound to a three-state parameter with two images: the last image stands for the third
  // state. Without images it draws nothing and clicks do no harm.
  auto* two = static_cast<ISVGSwitchControl*>(
    g->AttachControl(new ISVGSwitchControl(IRECT(50, 0, 90, 20), {images[0], images[1]}, kSvgModeParam)));
  // The parameter decides the number of states, not the two images. Value 1 is therefore state 2,
  // and its image index has to be held at 1.
  EXPECT_EQ(two->GetNumStates(), 3);
  two->SetValue(1.);
  DrawOnly(two);
  EXPECT_EQ(Paints(), std::vector<std::string>{paints[1]});
  auto* none = g->AttachControl(new ISVGSwitchControl(IRECT(100, 0, 140, 20), {}));
  Down(110, 5);
  Up(110, 5);
  DrawOnly(none);
  // DrawOnly emptied the log, so the control wrote nothing at all, not even a transform.
  EXPECT_TRUE(g->log.empty());
}

TEST_F(SVGControls, KnobTurnsItsImageAndTakesDragsDoubleClicksAndTheWheel)
{
  // A 20 x 20 image in a 40 x 40 knob: scale 2 about the centre (120, 20).
  auto* k = static_cast<ISVGKnobControl*>(g->AttachControl(new ISVGKnobControl(
    IRECT(100, 0, 140, 40), Load("knob.svg", RectDoc("#000000", "none", 20, 20)), kSvgCutoffParam)));
  // The image turns through 270 degrees over the value range, upright in the middle: degrees = 270
  // * value - 135.
  const struct
  {
    double value;
    double degrees;
  } cases[] = {{0., -135.}, {0.5, 0.}, {1., 135.}};
  for (const auto& c : cases)
  {
    k->SetValue(c.value);
    DrawOnly(k);
    const auto m = MatricesAtFills();
    ASSERT_EQ(m.size(), 1u);
    // The image's top middle turns about the centre.
    const auto [x, y] = Map(m[0], 10.f, 0.f);
    // The top middle lies 20 points above the centre once scaled, and y grows downwards. At value
    // 0 the angle is -135 degrees, which puts the point near (105.86, 34.14), at the lower left.
    const double a = c.degrees * M_PI / 180.;
    EXPECT_NEAR(x, 120. + 20. * std::sin(a), 1e-3) << c.value;
    EXPECT_NEAR(y, 20. - 20. * std::cos(a), 1e-3) << c.value;
  }
  EXPECT_TRUE(k->GetHideCursorOnDrag());

  // The loop left the knob at 1, the top of its range; the upward drags need room above the
  // starting value.
  k->SetValueFromDelegate(0.5);
  Down(120, 20);
  Drag(120, 10, 0, -10);  // 10 points up over 40 at gearing 4
  // 10 / 40 / 4 = 0.0625, added to 0.5.
  EXPECT_NEAR(k->GetValue(), 0.5625, 1e-9);
  g->OnMouseDrag({At(120, 0, 0, -10, IMouseMod(true, false, true))});  // shift: ten times finer
  // The same 10 points now add 0.00625 to the value reached so far, so pressing shift in mid-drag
  // causes no jump.
  EXPECT_NEAR(k->GetValue(), 0.56875, 1e-9);
  Up(120, 0);
  plug.log.clear();
  g->OnMouseDblClick(120, 20, IMouseMod(true));
  EXPECT_DOUBLE_EQ(k->GetValue(), 0.5) << "back to the parameter's default";
  // The value is the last message: a reset by double click sends no end after it.
  EXPECT_EQ(plug.log.back(), "value 2 0.5");
  g->OnMouseWheel(120, 20, IMouseMod(), 2.f);
  // A wheel distance of 2 adds 0.02.
  EXPECT_NEAR(k->GetValue(), 0.52, 1e-9);

  IRECTList rects;
  // Uses up the redraws still pending, so that the next Frame can only be caused by SetSVG.
  Frame(rects);
  k->SetSVG(Load("knob2.svg", RectDoc("#ffffff", "none", 20, 20)));
  EXPECT_TRUE(Frame(rects)) << "a new image redraws";
  EXPECT_EQ(Paints(), std::vector<std::string>{"fill (255,255,255,255)"});
}

TEST_F(SVGControls, SliderHandleTravelsExactlyOverTheTrackImage)
{
  const ISVG handle = Load("handle.svg", RectDoc("#ff0000", "none", 20, 20));
  const ISVG trackH = Load("track-h.svg", RectDoc("#000000", "none", 100, 10));
  const ISVG trackV = Load("track-v.svg", RectDoc("#000000", "none", 10, 100));
  const struct
  {
    const char* name;
    IRECT bounds;
    ISVG track;
    EDirection dir;
    // The 100 x 10 track is doubled and centred in its bounds, and the handle doubled to 40 x 40.
    // The base gives up those 40 points at its left or top end, leaving 160 points of travel, so
    // the handle stays inside the bounds at both ends. The vertical slider has its minimum at the
    // bottom.
    IRECT trackImage, base, atMin, atMax;
  } cases[] = {
    {"horizontal", IRECT(0, 0, 200, 40), trackH, kHorizontal, IRECT(0, 10, 200, 30), IRECT(40, 10, 200, 30),
     IRECT(0, 0, 40, 40), IRECT(160, 0, 200, 40)},
    {"vertical", IRECT(300, 0, 340, 200), trackV, kVertical, IRECT(310, 0, 330, 200), IRECT(310, 40, 330, 200),
     IRECT(300, 160, 340, 200), IRECT(300, 0, 340, 40)},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto* s = static_cast<ISVGSliderControl*>(
      g->AttachControl(new ISVGSliderControl(c.bounds, handle, c.track, kSvgCutoffParam, c.dir)));
    EXPECT_EQ(s->GetTrackSVGBounds(), c.trackImage);
    EXPECT_EQ(s->GetTrackBounds(), c.base);
    EXPECT_EQ(s->GetHandleBounds(0.), c.atMin);
    EXPECT_EQ(s->GetHandleBounds(1.), c.atMax);
    EXPECT_EQ(s->GetRECT(), c.bounds) << "the drawing rectangle stays";
    EXPECT_EQ(s->GetHandleSize(), 0.f);

    // The track, then the handle at the value, each scaled into its rectangle.
    s->SetValue(0.25);
    DrawOnly(s);
    const auto m = MatricesAtFills();
    ASSERT_EQ(m.size(), 2u);
    const IRECT at = s->GetHandleBounds();
    EXPECT_EQ(Map(m[0], 0, 0), std::make_pair(c.trackImage.L, c.trackImage.T));
    EXPECT_EQ(Map(m[1], 0, 0), std::make_pair(at.L, at.T));
    // The handle image's far corner; together with its origin this checks the scale as well as the
    // position.
    EXPECT_EQ(Map(m[1], 20, 20), std::make_pair(at.R, at.B));
  }
  // A press jumps to the pointer over the shortened track.
  plug.log.clear();
  Down(120, 20);
  Up(120, 20);
  // Control 0 is the horizontal slider from the first row. Its base runs from 40 to 200, so x =
  // 120 gives (120 - 40) / 160 = 0.5; over the full 200 points it would be 0.6.
  EXPECT_NEAR(g->GetControl(0)->GetValue(), 0.5, 1e-9);
  EXPECT_EQ(plug.log, (std::vector<std::string>{"begin 2", "value 2 0.5", "end 2"}));
}

TEST_F(SVGControls, SliderWithImagesWithoutAreaStaysUsable)
{
  // One image of zero size and one missing image: neither offers a size from which a scale could
  // be worked out by division.
  const ISVG empty = Load("empty.svg", RectDoc("#ff0000", "none", 0, 0));
  auto* s = static_cast<ISVGSliderControl*>(
    g->AttachControl(new ISVGSliderControl(IRECT(0, 0, 100, 20), empty, ISVG(), -1, kHorizontal)));
  // With no usable image the track is the whole rectangle and no handle length is taken off, so a
  // press at 75 of 100 gives 0.75.
  EXPECT_EQ(s->GetTrackBounds(), IRECT(0, 0, 100, 20));
  Down(75, 10);
  EXPECT_NEAR(s->GetValue(), 0.75, 1e-9);
  Up(75, 10);
  DrawOnly(s);
  EXPECT_TRUE(Paints().empty());
}

}  // namespace
}  // namespace qmtest
