// The vector switch, toggle, slide switch, tab switch and radio buttons, driven through the
// graphics context's input entry points on the recording canvas: the states a click steps
// through, the values and actions it sends, where tabs and radio buttons lie and how each
// is drawn.
#include "ICanvas/Controls/IVSwitchControl.h"
#include "ICanvas/Controls/IVTabSwitchControl.h"
#include "controls/vector_fixture.h"

namespace qmtest {
namespace {

using VSwitches = VectorControlTest;

// With n states the expected values are multiples of 1/(n-1). For three states the clicks give
// 0.5, then 1, then 0 again, so the last click in each row checks the wrap.
TEST_F(VSwitches, SwitchStepsThroughItsStatesAndWrapsToTheFirst)
{
  const struct
  {
    int states;
    std::vector<double> values;  // after each click
  } cases[] = {{2, {1., 0.}}, {3, {0.5, 1., 0.}}, {4, {1. / 3, 2. / 3, 1., 0.}}};
  for (const auto& c : cases)
  {
    int actions = 0;
    auto* sw = static_cast<IVSwitchControl*>(g->AttachControl(new IVSwitchControl(
      {0, 0, 60, 40}, [&](IControl*) { ++actions; }, "", Bare(), c.states)));
    for (size_t i = 0; i < c.values.size(); ++i)
    {
      // Press and release are sent separately, not with Click, so that the pressed state can be
      // read between them.
      Down(30, 20);
      EXPECT_TRUE(sw->IsPressed()) << "held";
      Up(30, 20);
      EXPECT_FALSE(sw->IsPressed());
      EXPECT_NEAR(sw->GetValue(), c.values[i], 1e-9) << c.states << " states, click " << i;
    }
    EXPECT_EQ(actions, (int)c.values.size()) << "one action per click";
    // The action captures this pass's counter by reference, so the switch has to go before the
    // counter does. It would also lie under the next switch, which uses the same rectangle.
    g->RemoveControl(sw);
  }
}

TEST_F(VSwitches, SwitchOnAParameterShowsItsDisplayTextAndName)
{
  auto* sw = static_cast<IVSwitchControl*>(g->AttachControl(new IVSwitchControl({0, 0, 80, 60}, 0)));
  EXPECT_EQ(sw->GetNumStates(), 3) << "from the parameter";
  EXPECT_STREQ(sw->GetLabelStr(), "Mode");
  EXPECT_STREQ(sw->GetValueStr(), "Saw");
  EXPECT_EQ(sw->GetValueBounds(), sw->GetWidgetBounds()) << "the value sits in the button";
  EXPECT_EQ(sw->GetStyle().valueText.mVAlign, kVAlignMiddle);
  // Emptied here so that the search below can find only what the click sent.
  plug.log.clear();
  const IRECT w = sw->GetWidgetBounds();
  Click(w.MW(), w.MH());
  EXPECT_STREQ(sw->GetValueStr(), "Square");
  // The second of three states, 1/(3-1) = 0.5, sent for parameter 0.
  EXPECT_NE(std::find(plug.log.begin(), plug.log.end(), "value 0 0.5"), plug.log.end());
  // The x is one the button accepts, so only the height of the label can make this a miss.
  EXPECT_FALSE(sw->IsHit(w.MW(), sw->GetLabelBounds().MH())) << "the label takes no click";
}

TEST_F(VSwitches, ToggleShowsItsStateAndItsTexts)
{
  IVStyle style = Bare();
  style.showValue = true;
  // Starting from both states shows each text once as the initial one and once as the result of a
  // click.
  for (bool initial : {true, false})
  {
    auto* t = static_cast<IVToggleControl*>(
      g->AttachControl(new IVToggleControl({0, 0, 80, 40}, nullptr, "", style, "Off", "On", initial)));
    DrawOnly(t);
    EXPECT_EQ(Count(FillOf(DEFAULT_PRCOLOR)), initial ? 1 : 0) << "pressed face while on";
    EXPECT_TRUE(Logged(std::string("text '") + (initial ? "On" : "Off") + "' " + Fmt(t->GetValueBounds())));
    Click(40, 20);
    DrawOnly(t);
    EXPECT_TRUE(Logged(std::string("text '") + (initial ? "Off" : "On") + "' " + Fmt(t->GetValueBounds())));
    g->RemoveControl(t);
  }
}

TEST_F(VSwitches, SlideSwitchSlidesToTheNextSlotAndJumpsWhenSetFromOutside)
{
  IVStyle style = Bare();
  style.showValue = true;
  int ended = 0;
  auto* s = static_cast<IVSlideSwitchControl*>(g->AttachControl(new IVSlideSwitchControl(
    {0, 0, 100, 40}, [&](IControl*) { ++ended; }, "", style, true, kHorizontal, 2, 0)));
  // The control needs a text of its own: the counts below, 0 during the slide and 1 after it,
  // could not differ without one.
  s->SetValueStr("Slid");
  const IRECT w = s->GetWidgetBounds();
  EXPECT_LE(s->GetHandleBounds().R, w.MW()) << "state 0: the left half";
  // Before any click the end rectangle is already that of the next slot, index 1.
  EXPECT_EQ(s->GetEndRect(), w.SubRect(kHorizontal, 2, 1));

  Click(w.MW(), w.MH());
  // The value changes at once; the handle and the action lag behind until the slide is over.
  EXPECT_EQ(s->GetValue(), 1.);
  ASSERT_TRUE(s->GetAnimationFunction()) << "the slide runs";
  EXPECT_EQ(s->GetHandleBounds(), w.SubRect(kHorizontal, 2, 0)) << "it starts from the old slot";
  DrawOnly(s);
  EXPECT_EQ(Count("text '"), 0) << "no value text while sliding";
  EXPECT_EQ(ended, 0);
  float lastL = s->GetHandleBounds().L;
  bool moved = false;
  // The predicate compares with the previous position before storing the new one, and the |= keeps
  // one sighting of the handle on its way even if later ticks see none. Waiting ends when the
  // control has dropped its animation function.
  ASSERT_TRUE(TickUntil(*g, [&] {
    moved |= s->GetHandleBounds().L > lastL && s->GetHandleBounds().L < w.MW();
    lastL = s->GetHandleBounds().L;
    return !s->GetAnimationFunction();
  }));
  // A slow tick can carry the handle straight to its goal with no position seen in between. The
  // second operand accepts that: the middle of the widget is the left edge of slot 1.
  EXPECT_TRUE(moved || s->GetHandleBounds().L == w.MW()) << "between the slots on the way";
  EXPECT_EQ(s->GetHandleBounds(), w.SubRect(kHorizontal, 2, 1)) << "ends in the right half";
  EXPECT_EQ(ended, 1) << "the action runs when the slide has finished";
  DrawOnly(s);
  EXPECT_EQ(Count("text '"), 1) << "the value text is back";

  // From outside: no slide, the handle jumps.
  s->SetValueFromDelegate(0.);
  s->SetDirty(false);
  // No tick runs after the value is set, so a handle found in slot 0 cannot have slid there.
  EXPECT_FALSE(s->GetAnimationFunction());
  EXPECT_EQ(s->GetHandleBounds(), w.SubRect(kHorizontal, 2, 0));
  EXPECT_EQ(ended, 1);
}

TEST_F(VSwitches, TabsShareTheWidgetAndAClickSelectsTheTabUnderIt)
{
  Add("background", {300, 300, 310, 310});  // the first control never gets mouse-over
  int actions = 0;
  auto* tabs = static_cast<IVTabSwitchControl*>(g->AttachControl(new IVTabSwitchControl(
    {0, 0, 200, 30}, [&](IControl*) { ++actions; }, {"A", "B", "C", "D"}, "", Bare())));
  ASSERT_EQ(tabs->GetButtons().size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(tabs->GetButtons()[(size_t)i], IRECT(50.f * (float)i, 0, 50.f * (float)(i + 1), 30)) << i;
  // Four tabs share 200 units, 50 each, so x 125 falls in tab 2 (100 to 150), whose value is
  // 2/(4-1).
  Click(125, 15);
  EXPECT_NEAR(tabs->GetValue(), 2. / 3, 1e-9);
  EXPECT_STREQ(tabs->GetSelectedLabelStr(), "C");
  EXPECT_EQ(actions, 1);
  // Outside every button: the value stays and the action still runs.
  tabs->OnMouseDown(250, 15, IMouseMod(true));
  // The press at x 250 was handed to the control directly because it lies past the control's right
  // edge at 200.
  EXPECT_NEAR(tabs->GetValue(), 2. / 3, 1e-9);
  EXPECT_EQ(actions, 2);
  // Hover marks the tab under the pointer.
  g->EnableMouseOver(true);
  g->OnMouseOver(30, 15, IMouseMod());
  EXPECT_EQ(tabs->GetMouseOverButton(), 0);
  g->OnMouseOut();
  EXPECT_EQ(tabs->GetMouseOverButton(), -1);
}

// Records the segment and look each button is drawn with.
class SegmentTabs : public IVTabSwitchControl
{
public:
  using IVTabSwitchControl::IVTabSwitchControl;
  // The segment is recorded as its enum number, in drawing order, with "p" and "d" appended as
  // they apply.
  void DrawButton(ICanvas& g, const IRECT& r, bool pressed, bool over, ETabSegment segment, bool disabled) override
  {
    drawn.push_back(std::to_string(segment) + (pressed ? "p" : "") + (disabled ? "d" : ""));
    // Still drawn by the base, since the test also counts the label texts and greyed faces in the
    // canvas log.
    IVTabSwitchControl::DrawButton(g, r, pressed, over, segment, disabled);
  }
  // Never cleared, so a test that compares it whole must draw the control just once.
  std::vector<std::string> drawn;
};

TEST_F(VSwitches, TabsAreDrawnBySegmentWithTheSelectedPressedAndDisabledStatesGreyed)
{
  // A single tab is expected as segment 2. With four tabs the two inner ones are both 1, and
  // disabling state 2 marks the third.
  const struct
  {
    std::vector<const char*> options;
    int disabledState;
    std::vector<std::string> want;  // segment, p = pressed, d = disabled
  } cases[] = {
    {{"one"}, -1, {"2p"}},
    {{"a", "b"}, 1, {"0p", "2d"}},
    {{"a", "b", "c", "d"}, 2, {"0p", "1", "1d", "2"}},
  };
  for (const auto& c : cases)
  {
    auto* tabs = static_cast<SegmentTabs*>(
      g->AttachControl(new SegmentTabs({0, 0, 200, 30}, nullptr, c.options, "", Bare(), kShapeEndsRounded)));
    // The first case passes -1, which must leave its one tab enabled.
    tabs->SetStateDisabled(c.disabledState, true);
    DrawOnly(tabs);
    EXPECT_EQ(tabs->drawn, c.want) << c.options.size() << " tabs";
    EXPECT_EQ(Count("text '"), (int)c.options.size()) << "a label on each tab";
    EXPECT_EQ(Count(FillOf(DEFAULT_FGCOLOR.WithContrast(-0.25f))), c.disabledState >= 0 ? 1 : 0) << "greyed faces";
    g->RemoveControl(tabs);
  }
}

TEST_F(VSwitches, TabsOnAParameterTakeItsDisplayTextsAndName)
{
  auto* tabs = static_cast<IVTabSwitchControl*>(g->AttachControl(new IVTabSwitchControl({0, 0, 150, 60}, 0)));
  ASSERT_EQ(tabs->GetButtons().size(), 3u);
  EXPECT_STREQ(tabs->GetLabelStr(), "Mode");
  const IRECT b = tabs->GetButtons()[2];
  Click(b.MW(), b.MH());
  // The parameter holds the plain value 2 for the third of its three states, not a fraction of the
  // range.
  EXPECT_EQ(plug.GetParam(0)->Value(), 2.);
  EXPECT_STREQ(tabs->GetSelectedLabelStr(), "Noise");
  DrawOnly(tabs);
  // Checks a tab that is not selected, so the display texts must reach the other tabs too.
  EXPECT_TRUE(Logged("text 'Square' " + Fmt(tabs->GetButtons()[1])));
}

// Records where each radio button is drawn.
class PlacedRadio : public IVRadioButtonControl
{
public:
  using IVRadioButtonControl::IVRadioButtonControl;
  void DrawButton(ICanvas& g, const IRECT& r, bool pressed, bool over, ETabSegment segment, bool disabled) override
  {
    // The suffix appears only for a segment other than Mid, so the expected strings without it
    // also assert that each button is drawn as Mid.
    drawn.push_back(Fmt(r) + (pressed ? " p" : "") + (segment == Mid ? "" : " not mid"));
    IVRadioButtonControl::DrawButton(g, r, pressed, over, segment, disabled);
  }
  std::vector<std::string> drawn;
};

TEST_F(VSwitches, RadioButtonsSitLeftOfTheirTextsAndTheWholeCellTakesTheClick)
{
  auto* radio = static_cast<PlacedRadio*>(g->AttachControl(
    new PlacedRadio({10, 0, 110, 60}, nullptr, {"Low", "Mid", "High"}, "", Bare(), kShapeEllipse, kVertical, 10.f)));
  DrawOnly(radio);
  // Each button: a square of side 10 centred 15 right of the cell's left edge; the text from 30.
  const char* names[] = {"Low", "Mid", "High"};
  // Three cells of height 20 fill the 60 units. The first has its middle at y 10, giving 5 to 15,
  // and its button is centred at x 10 + 15 = 25, giving 20 to 30.
  const std::vector<std::string> want = {"20,5,30,15 p", "20,25,30,35", "20,45,30,55"};
  EXPECT_EQ(radio->drawn, want);
  for (int k = 0; k < 3; ++k)
  {
    const IRECT cell = radio->GetButtons()[(size_t)k];
    // The text starts 30 from the cell's left edge, at 10 + 30 = 40, and runs to its right edge at
    // 110.
    EXPECT_TRUE(Logged(std::string("text '") + names[k] + "' " + Fmt(IRECT(40, cell.T, 110, cell.B)))) << k;
  }
  EXPECT_EQ(radio->GetStyle().valueText.mAlign, kAlignNear);
  // A click on the text of the third selects it.
  Click(100, 50);
  // The point (100, 50) is in the third cell, y 40 to 60, but far right of its button, which ends
  // at x 30. The last of three states has the value 2/(3-1) = 1.
  EXPECT_EQ(radio->GetValue(), 1.);
}

}  // namespace
}  // namespace qmtest
