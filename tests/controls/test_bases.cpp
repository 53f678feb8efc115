// The behaviour bases driven through the graphics context's input entry points: knob drags
// and wheel steps, sliders jumping to the pointer, momentary buttons, n-state switches,
// containers, gestures towards the plug-in object, and disabled controls.
#include <algorithm>
#include <chrono>

#include "ICanvas/IControlBases.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

// A behaviour base with an empty drawing.
template <class Base>
class Plain : public Base
{
public:
  using Base::Base;
  // The tests read values, flags and the plug-in's log and look at no picture, so an empty drawing
  // is enough for them.
  void Draw(ICanvas&) override {}
};

using Knob = Plain<IKnobControlBase>;
using Slider = Plain<ISliderControlBase>;
using Switch = Plain<ISwitchControlBase>;
using Button = Plain<IButtonControlBase>;

// Parameter indices, and the numbers that appear in the log: "value 1 0.5" is kLevel. The cases
// below rely on kMode having three states, kLevel moving in steps and kCutoff being continuous.
constexpr int kMode = 0, kLevel = 1, kCutoff = 2;

class Bases : public CanvasTest
{
protected:
  template <class C>
  C* Attach(C* c)
  {
    // The cast relies on AttachControl answering the very control it was given; that lets a test
    // keep the concrete type.
    return static_cast<C*>(g->AttachControl(c));
  }
  // Compares whole lines, so the caller must give the exact text, such as "begin 2".
  int Count(const std::string& line) const { return (int)std::count(plug.log.begin(), plug.log.end(), line); }
  std::vector<std::string> Sent() const
  {
    // Keeps the order of the log and picks lines by their prefix: "begin 2", "value 2 0.75", "end
    // 2" gives just "value 2 0.75".
    std::vector<std::string> out;
    for (const std::string& l : plug.log)
      if (l.rfind("value", 0) == 0) out.push_back(l);
    return out;
  }
  // The pointer position stays at (10, 50) whatever the deltas, so this suits only controls that
  // read dx and dy. A slider that follows the pointer needs a drag event with a real position, as
  // the slider test builds for itself.
  void DragBy(float dx, float dy, IMouseMod mod = IMouseMod(true)) { g->OnMouseDrag({At(10.f, 50.f, dx, dy, mod)}); }
};

TEST_F(Bases, KnobDragIsRelativeGearedAndFinerWithShiftOrControl)
{
  struct Case
  {
    const char* name;
    IMouseMod mod;
    float dy;
    double expected;
  };
  // 10 points at 0.0025 each move 0.5 by 0.025, to 0.525; with shift or control the move is a
  // tenth of that, to 0.5025. The 1000-point drags would move the value by 2.5 and so must stop at
  // the end of the range.
  const Case cases[] = {
    {"up raises", IMouseMod(true), -10.f, 0.5 + 10 * 0.0025},
    {"down lowers", IMouseMod(true), 10.f, 0.5 - 10 * 0.0025},
    {"shift is finer", IMouseMod(true, false, true), -10.f, 0.5 + 10 * 0.00025},
    {"control is finer", IMouseMod(true, false, false, true), -10.f, 0.5 + 10 * 0.00025},
    {"clamped at the top", IMouseMod(true), -1000.f, 1.0},
    {"clamped at the bottom", IMouseMod(true), 1000.f, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The knobs of all cases share one rectangle, so the previous one has to go before the next is
    // attached.
    g->RemoveAllControls();
    // A 100-point-high drag area at gearing 4: 0.0025 per point.
    Knob* knob = Attach(new Knob(IRECT(0, 0, 20, 100), kCutoff, kVertical, 4.));
    knob->SetValue(0.5);
    Down(10, 50);
    // The cursor is hidden from the press on, before any drag, and must come back with the
    // release.
    EXPECT_TRUE(g->IsCursorHidden());
    DragBy(0, c.dy, c.mod);
    EXPECT_NEAR(knob->GetValue(), c.expected, 1e-9);
    Up(10, 50);
    EXPECT_FALSE(g->IsCursorHidden());
  }
}

TEST_F(Bases, KnobDragOnASteppedParameterCrossesStepsBySlowMoves)
{
  // Level runs 0..10 in steps of 0.5: 20 steps, 0.05 each. A drag of 1 point is 0.0025.
  Knob* knob = Attach(new Knob(IRECT(0, 0, 20, 100), kLevel, kVertical, 4.));
  knob->SetValue(0.5);
  Down(10, 50);
  // The small moves have to add up unrounded. If each started again from the rounded value, 0.5 +
  // 0.0025 would round back to 0.5 every time and a slow drag would never leave its step. The
  // border is half a step, 0.025: nine moves stay below it, eleven pass it.
  for (int i = 0; i < 9; ++i) DragBy(0, -1);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);  // 0.0225 rounds back to the same step
  for (int i = 0; i < 2; ++i) DragBy(0, -1);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.55);  // 0.0275 reaches the next step
  Up(10, 50);
}

TEST_F(Bases, WheelStepsContinuousAndSteppedValues)
{
  struct Case
  {
    const char* name;
    int param;
    double start;
    float delta;
    bool fine;
    double expected;
  };
  // A continuous value moves 0.01 per unit of delta, or 0.001 when fine: -2 fine gives 0.5 - 0.002
  // = 0.498. A stepped value uses only the sign of the delta, so -7 still goes down a single 0.05
  // step, and 0 has no direction.
  const Case cases[] = {
    {"continuous up", kCutoff, 0.5, 1.f, false, 0.51},
    {"continuous fine down", kCutoff, 0.5, -2.f, true, 0.498},
    {"continuous clamped at the top", kCutoff, 0.995, 1.f, false, 1.0},
    {"stepped up one step", kLevel, 0.5, 1.f, false, 0.55},
    {"stepped down one step whatever the delta", kLevel, 0.5, -7.f, false, 0.45},
    {"stepped stays at the top", kLevel, 1.0, 1.f, false, 1.0},
    {"stepped stays at the bottom", kLevel, 0.0, -1.f, false, 0.0},
    {"stepped delta 0 keeps the value", kLevel, 0.5, 0.f, false, 0.5},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Knob and slider run the same table, so a change to the wheel handling of one must be matched
    // in the other.
    for (int kind = 0; kind < 2; ++kind)
    {
      g->RemoveAllControls();
      // Without this, Sent would also return the values of the case before.
      plug.log.clear();
      IControl* ctl = kind == 0 ? (IControl*)Attach(new Knob(IRECT(0, 0, 20, 100), c.param))
                                : (IControl*)Attach(new Slider(IRECT(0, 0, 20, 100), c.param));
      ctl->SetValue(c.start);
      g->OnMouseWheel(10, 50, IMouseMod(false, false, c.fine), c.delta);
      EXPECT_NEAR(ctl->GetValue(), c.expected, 1e-9);
      // Every wheel event sends the value, also an unchanged one.
      EXPECT_EQ(Sent(), std::vector<std::string>{"value " + std::to_string(c.param) + " " + Fmt((float)c.expected)});
    }
  }
}

TEST_F(Bases, DoubleClickResetsToTheDefault)
{
  Knob* knob = Attach(new Knob(IRECT(0, 0, 20, 100), kLevel));
  knob->SetValue(0.9);
  EXPECT_TRUE(g->OnMouseDblClick(10, 50, IMouseMod(true)));
  // The 0.9 set above is absent from the log: SetValue alone tells the plug-in nothing, while the
  // reset by double click does.
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);  // Level's default 5 of 0..10
  EXPECT_EQ(Sent(), std::vector<std::string>{"value 1 0.5"});
  // A double click must not leave the knob captured, or later input would still go to it.
  EXPECT_FALSE(g->ControlIsCaptured());
}

TEST_F(Bases, SliderJumpsToThePointerThenDragsRelatively)
{
  Slider* s = Attach(new Slider(IRECT(0, 0, 20, 100), kCutoff, kVertical, 4.));
  Down(10, 25);
  // The top of the 100-point track is 1, so a press at y = 25 gives 1 - 25/100 = 0.75. The drag
  // that follows is geared: 10 points / (100 x 4) adds 0.025.
  EXPECT_DOUBLE_EQ(s->GetValue(), 0.75);
  DragBy(0, -10);
  EXPECT_NEAR(s->GetValue(), 0.775, 1e-9);
  Up(10, 15);
  // The release at y = 15 adds no value of its own; a jump to the pointer there would have sent
  // 0.85.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"value 2 0.75", "value 2 0.775"}));

  // Without cursor hiding a mouse drag follows the pointer.
  s->SetHideCursorOnDrag(false);
  // The press sets 0.1 and the drag ends at y = 40, which is 0.6. A relative drag at gearing 4
  // would have reached only 0.1 + 50/400 = 0.225, so the result tells the two modes apart.
  Down(10, 90);
  g->OnMouseDrag({At(10, 40, 0, -50)});
  EXPECT_DOUBLE_EQ(s->GetValue(), 0.6);
  Up(10, 40);

  // A horizontal slider: left is 0, right is 1.
  g->RemoveAllControls();
  Slider* h = Attach(new Slider(IRECT(0, 0, 200, 20), kCutoff, kHorizontal));
  Down(150, 10);
  EXPECT_DOUBLE_EQ(h->GetValue(), 0.75);
  Up(150, 10);
}

TEST_F(Bases, SliderOnASteppedParameterMovesOnlyByDragging)
{
  Slider* s = Attach(new Slider(IRECT(0, 0, 20, 100), kLevel, kVertical, 1.));
  s->SetValue(0.5);
  // On a continuous parameter this press would jump to 0.95. Here it must neither change the value
  // nor send one.
  Down(10, 5);
  EXPECT_DOUBLE_EQ(s->GetValue(), 0.5);
  EXPECT_TRUE(Sent().empty());
  DragBy(0, -10);  // 0.1 up at gearing 1
  EXPECT_NEAR(s->GetValue(), 0.6, 1e-9);
  Up(10, 5);
}

TEST_F(Bases, ButtonHoldsOneUntilItsClickAnimationEnds)
{
  int actions = 0;
  // The action replaces the button's own, so it calls DefaultClickActionFunc itself to start the
  // click animation; the counter shows that a press and release run it once.
  Button* b = Attach(new Button(IRECT(0, 0, 50, 20), [&](IControl* c) {
    ++actions;
    DefaultClickActionFunc(c);
  }));
  Down(10, 10);
  Up(10, 10);
  EXPECT_EQ(actions, 1);
  EXPECT_DOUBLE_EQ(b->GetValue(), 1.0);
  EXPECT_TRUE(b->IsDirty());  // animating
  // The animation function is cleared when the animation is over, which makes it the sign to wait
  // for; the value has to be back at 0 by then.
  ASSERT_TRUE(TickUntil(*g, [&] { return !b->GetAnimationFunction(); }));
  EXPECT_DOUBLE_EQ(b->GetValue(), 0.0);

  // Without an animation the value stays at 1.
  b->SetActionFunction(EmptyClickActionFunc);
  Down(10, 10);
  Up(10, 10);
  EXPECT_DOUBLE_EQ(b->GetValue(), 1.0);
  // A double click is a second press.
  b->SetValue(0.);
  g->OnMouseDblClick(10, 10, IMouseMod(true));
  EXPECT_DOUBLE_EQ(b->GetValue(), 1.0);
}

TEST_F(Bases, SwitchesCycleThroughTheirStates)
{
  struct Case
  {
    const char* name;
    int param;
    int states;
    double start;
    std::vector<double> clicks;
  };
  // With n states a click moves by 1 / (n - 1) and wraps to 0 after the last: three states give
  // 0.5, 1, 0. From 0.3 with two states the step of 1 passes the end, so the result is 0. A single
  // state has nowhere to go. kMode has three states and overrides the count of 2, hence its 0.5.
  const Case cases[] = {
    {"three states", -1, 3, 0.0, {0.5, 1.0, 0.0}},
    {"two states", -1, 2, 0.0, {1.0, 0.0}},
    {"two states from between", -1, 2, 0.3, {0.0}},
    {"one state", -1, 1, 0.0, {0.0, 0.0}},
    {"the parameter's range wins over the count", kMode, 2, 0.0, {0.5, 1.0, 0.0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    g->RemoveAllControls();
    Switch* s = Attach(new Switch(IRECT(0, 0, 20, 20), c.param, nullptr, c.states));
    s->SetValue(c.start);
    for (double expected : c.clicks)
    {
      Down(5, 5);
      EXPECT_TRUE(s->IsPressed());
      // Read before the release: the switch changes on the press, and the release only ends the
      // pressed state.
      EXPECT_NEAR(s->GetValue(), expected, 1e-12);
      Up(5, 5);
      EXPECT_FALSE(s->IsPressed());
    }
  }
}

TEST_F(Bases, SwitchStateFlagsStayInsideTheStates)
{
  Switch* s = Attach(new Switch(IRECT(0, 0, 20, 20), kMode));
  // kMode has states 0 to 2. Setting a flag for 3 or -1 must do nothing, and asking for state 3
  // answers false.
  s->SetStateDisabled(1, true);
  s->SetStateDisabled(3, true);  // no such state
  s->SetStateDisabled(-1, true);
  EXPECT_FALSE(s->GetStateDisabled(0));
  EXPECT_TRUE(s->GetStateDisabled(1));
  EXPECT_FALSE(s->GetStateDisabled(3));
  s->SetAllStatesDisabled(true);
  EXPECT_TRUE(s->GetStateDisabled(2));
  // The flags do not change the cycling.
  Down(5, 5);
  Up(5, 5);
  // The click lands on state 1 even though that state is marked disabled.
  EXPECT_DOUBLE_EQ(s->GetValue(), 0.5);
}

TEST_F(Bases, GestureBeginAndEndReachThePluginOncePerGesture)
{
  Attach(new Knob(IRECT(0, 0, 20, 100), kCutoff));
  Attach(new Switch(IRECT(100, 0, 120, 20), kMode));
  Attach(new Slider(IRECT(200, 0, 220, 100), kLevel));

  Down(10, 50);
  // Five drag events within one press still belong to a single gesture.
  for (int i = 0; i < 5; ++i) DragBy(0, -2);
  Up(10, 40);
  Down(110, 10);
  Up(110, 10);
  g->OnMouseDblClick(110, 10, IMouseMod(true));  // double click as a second press
  Up(110, 10);
  // A press without a drag leaves this stepped slider's value alone, yet it must still give one
  // begin and one end.
  Down(210, 50);
  Up(210, 50);

  for (int p : {kMode, kLevel, kCutoff})
  {
    SCOPED_TRACE(p);
    const int gestures = p == kMode ? 2 : 1;
    EXPECT_EQ(Count("begin " + std::to_string(p)), gestures);
    EXPECT_EQ(Count("end " + std::to_string(p)), gestures);
  }
  // Every value lies inside its gesture.
  bool open = false;
  // One flag serves all parameters because each press is released before the next, so gestures
  // never overlap here.
  for (const std::string& l : plug.log)
  {
    if (l.rfind("begin", 0) == 0) open = true;
    if (l.rfind("end", 0) == 0) open = false;
    if (l.rfind("value", 0) == 0)
    {
      EXPECT_TRUE(open) << l;
    }
  }
}

TEST_F(Bases, DisabledControlsIgnoreInputUnlessAllowed)
{
  Knob* knob = Attach(new Knob(IRECT(0, 0, 20, 100), kCutoff));
  knob->SetValue(0.5);
  knob->SetDisabled(true);
  EXPECT_FLOAT_EQ(knob->GetBlend().mWeight, 0.25f);
  Down(10, 50);
  DragBy(0, -20);
  Up(10, 50);
  g->OnMouseWheel(10, 50, IMouseMod(), 1.f);
  g->OnMouseDblClick(10, 50, IMouseMod(true));
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
  // An empty log means that not even a begin or end was sent for the ignored input.
  EXPECT_TRUE(plug.log.empty());

  // The knob is still disabled here; only its mouse input is let through, and one wheel step adds
  // 0.01.
  knob->SetMouseEventsWhenDisabled(true);
  g->OnMouseWheel(10, 50, IMouseMod(), 1.f);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.51);

  knob->SetDisabled(false);
  EXPECT_FLOAT_EQ(knob->GetBlend().mWeight, 1.f);
}

TEST_F(Bases, ValueSlotsBoundToSeveralParametersReachPeersAndThePlugin)
{
  Probe* peerLevel = Add("peerLevel", IRECT(100, 0, 120, 20), kLevel);
  Probe* peerCutoff = Add("peerCutoff", IRECT(130, 0, 150, 20), kCutoff);
  std::vector<std::string> order;
  // The list gives the slots their order: slot 0 is kLevel, slot 1 is kCutoff.
  IControl* multi = g->AttachControl(new Probe("multi", IRECT(0, 0, 50, 50), events, {kLevel, kCutoff}));
  // Notes how long the log was when the action ran. "action after 2" therefore proves that both
  // values had gone out first and that the action ran once, not once per slot.
  multi->SetActionFunction([&](IControl*) { order.push_back("action after " + std::to_string(plug.log.size())); });
  multi->SetValue(0.25, 0);
  multi->SetValue(1.5, 1);
  // Slot -1 stands for all slots. The 1.5 put into slot 1 arrives as 1, clamped to the range.
  multi->SetDirty(true, -1);
  EXPECT_EQ(plug.log, (std::vector<std::string>{"value 1 0.25", "value 2 1"}));
  EXPECT_EQ(order, std::vector<std::string>{"action after 2"});
  EXPECT_DOUBLE_EQ(peerLevel->GetValue(), 0.25);
  EXPECT_DOUBLE_EQ(peerCutoff->GetValue(), 1.0);
  EXPECT_EQ(multi->LinkedToParam(kCutoff), 1);

  // One slot only: the other parameter and its peer are left alone.
  plug.log.clear();
  multi->SetValue(0.75, 0);
  multi->SetValue(0.0, 1);
  // Only slot 1 is sent. The 0.75 waiting in slot 0 reaches neither the log nor the peer, which
  // keeps 0.25.
  multi->SetDirty(true, 1);
  EXPECT_EQ(plug.log, std::vector<std::string>{"value 2 0"});
  EXPECT_DOUBLE_EQ(peerLevel->GetValue(), 0.25);
  EXPECT_DOUBLE_EQ(peerCutoff->GetValue(), 0.0);
}

TEST_F(Bases, ValuesFromThePluginWaitWhileTheUserDrags)
{
  Knob* knob = Attach(new Knob(IRECT(0, 0, 20, 100), kCutoff));
  knob->SetValue(0.5);
  // Starts clean, so that a dirty flag seen later can only come from the delegate's value.
  knob->SetClean();
  Down(10, 50);
  knob->SetValueFromDelegate(0.9);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
  EXPECT_FALSE(knob->IsDirty());
  Up(10, 50);
  // The value is delivered again after the release, when it is taken and asks for a redraw.
  knob->SetValueFromDelegate(0.9);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.9);
  EXPECT_TRUE(knob->IsDirty());
}

TEST_F(Bases, AnimationRunsEachTickUntilItEndsThenTheEndAction)
{
  Knob* knob = Attach(new Knob(IRECT(0, 0, 20, 100), kCutoff));
  int ticks = 0, ends = 0;
  knob->SetAnimationEndActionFunction([&](IControl*) { ++ends; });
  knob->SetAnimation(
    [&](IControl* c) {
      // The wrapper only counts; bringing the animation to its end is left to
      // DefaultAnimationFunc.
      ++ticks;
      DefaultAnimationFunc(c);
    },
    30);
  EXPECT_FALSE(knob->GetWantsGestures());
  ASSERT_TRUE(TickUntil(*g, [&] { return ends > 0; }));
  EXPECT_GE(ticks, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(knob->GetAnimationProgress(), 0.);
  // A running animation keeps its control dirty, so a knob that stays clean shows that nothing is
  // animating any more.
  knob->SetClean();
  EXPECT_FALSE(knob->IsDirty());
}

}  // namespace
}  // namespace qmtest
