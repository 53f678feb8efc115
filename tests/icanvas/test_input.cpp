// Input dispatch through a recording canvas: hit order, capture from press to release,
// hover, wheel, keys, double clicks, the gesture messages to the plug-in object, value
// prompts through the platform's (headless) menu and text field, and values flowing both
// ways between controls and the plug-in object.
#include "canvas_fixture.h"
#include "platform/Testing.h"

namespace {

using namespace qmtest;

// Both controls fill the same rectangle, so attach order and the state of the upper one decide who
// gets the press. Each pass of the loop opens with an ordinary press, which also shows that the
// previous way of stepping aside was fully undone.
TEST_F(CanvasTest, LaterControlsWinTheHitUnlessTheyStepAside)
{
  Probe* below = Add("below", IRECT(0, 0, 50, 50));
  Probe* above = Add("above", IRECT(0, 0, 50, 50));
  const struct
  {
    const char* what;
    std::function<void(bool)> set;
  } asides[] = {
    {"hidden", [&](bool on) { above->Hide(on); }},
    {"disabled", [&](bool on) { above->SetDisabled(on); }},
    {"ignoring the mouse", [&](bool on) { above->SetIgnoreMouse(on); }},
  };
  for (const auto& aside : asides)
  {
    events.clear();
    Down(5, 5);
    Up(5, 5);
    // The release may log as well, so only the first entry, the press, is compared.
    EXPECT_EQ(events.front(), "above down 5,5") << aside.what;
    aside.set(true);
    events.clear();
    Down(5, 5);
    Up(5, 5);
    EXPECT_EQ(events.front(), "below down 5,5") << aside.what;
    aside.set(false);
  }
  // A disabled control that takes mouse events while disabled still wins.
  above->SetDisabled(true);
  // In the loop, disabling alone sent the press to the control below; this flag overrides that
  // while the control stays disabled.
  above->SetMouseEventsWhenDisabled(true);
  events.clear();
  Down(5, 5);
  EXPECT_EQ(events.front(), "above down 5,5");
  (void)below;
}

// The control found at the press stays the target for later drags, wherever the pointer goes, and
// its parameter, 2 here, gets one begin and one end around the whole press.
TEST_F(CanvasTest, PressCapturesUntilReleaseAndTellsThePlugin)
{
  Add("knob", IRECT(0, 0, 20, 20), 2);
  Add("other", IRECT(100, 0, 120, 20));
  Down(10, 10);
  Drag(110, 10, 100, 0);  // over the other control: still the knob's
  Drag(110, 10, 0, 0);  // no movement: not passed on
  Up(110, 10);
  Drag(50, 50, 1, 1);  // released: nobody's
  EXPECT_EQ(events, (std::vector<std::string>{"knob down 10,10", "knob drag 110,10 d100,0", "knob up 110,10"}));
  EXPECT_EQ(plug.log, (std::vector<std::string>{"begin 2", "end 2"}));
  EXPECT_FALSE(g->ControlIsCaptured());
}

// A control may have several value slots. Slot value -1 means no parameter and is skipped, and all
// begins are sent at the press before any end is sent at the release.
TEST_F(CanvasTest, EveryBoundSlotBeginsAndEndsAGesture)
{
  g->AttachControl(new Probe("pair", IRECT(0, 0, 20, 20), events, std::vector<int>{1, -1, 3}));
  Down(1, 1);
  Up(1, 1);
  EXPECT_EQ(plug.log, (std::vector<std::string>{"begin 1", "begin 3", "end 1", "end 3"}));
}

TEST_F(CanvasTest, HoverMovesBetweenControlsAndLeaves)
{
  Add("bg", IRECT(0, 0, 400, 300));
  Add("a", IRECT(0, 0, 20, 20));
  Add("b", IRECT(30, 0, 50, 20));
  // This call must log nothing either: the list below holds a single "a over 5,5", which comes
  // from the same call made after enabling.
  EXPECT_FALSE(g->OnMouseOver(5, 5, IMouseMod())) << "mouse-over is off until the layout enables it";
  g->EnableMouseOver(true);
  EXPECT_TRUE(g->OnMouseOver(5, 5, IMouseMod()));
  EXPECT_TRUE(g->OnMouseOver(6, 5, IMouseMod()));
  // The control being left hears "out" before the new one hears "over", so no two controls are
  // hovered at once.
  EXPECT_TRUE(g->OnMouseOver(35, 5, IMouseMod()));
  // The result is false although b still gets its "out": it tells whether a control is hovered
  // now, not whether an event was sent.
  EXPECT_FALSE(g->OnMouseOver(100, 100, IMouseMod())) << "the background never hovers";
  EXPECT_EQ(events, (std::vector<std::string>{"a over 5,5", "a over 6,5", "a out", "b over 35,5", "b out"}));
  EXPECT_EQ(g->GetMouseOverIdx(), -1);

  events.clear();
  g->OnMouseOver(35, 5, IMouseMod());
  g->SetMouseCursor(kHand);
  g->OnMouseOut();
  EXPECT_EQ(events, (std::vector<std::string>{"b over 35,5", "b out"}));
  EXPECT_EQ(g->GetMouseOverControl(), nullptr);
  EXPECT_EQ(g->GetCursorKind(), kHand) << "the cursor shown before is kept for re-entry";

  // Removing the hovered control forgets it.
  g->OnMouseOver(5, 5, IMouseMod());
  // Index 1 is a, hovered by the line above. Both the index and the pointer must be dropped, since
  // neither may refer to a control that has left the list.
  g->RemoveControl(1);
  EXPECT_EQ(g->GetMouseOverIdx(), -1);
  EXPECT_EQ(g->GetMouseOverControl(), nullptr);
}

TEST_F(CanvasTest, WheelAndDropsGoToTheControlUnderThePointer)
{
  Add("a", IRECT(0, 0, 20, 20));
  g->OnMouseWheel(5, 5, IMouseMod(), 1.5f);
  g->OnMouseWheel(50, 50, IMouseMod(), 1.5f);
  EXPECT_EQ(events, std::vector<std::string>{"a wheel 5,5 1.5"});
}

TEST_F(CanvasTest, KeysGoToTheControlThenTheKeyHandler)
{
  // The background is set to accept keys on purpose: if it were asked, it would log an event and
  // keep the key from the handler.
  Add("bg", IRECT(0, 0, 400, 300))->handlesKeys = true;
  Probe* a = Add("a", IRECT(0, 0, 20, 20));
  std::vector<std::string> handled;
  g->SetKeyHandlerFunc([&](const IKeyPress& k, bool up) {
    handled.push_back(std::string(up ? "up " : "down ") + k.utf8);
    return true;
  });
  const IKeyPress q("q", 81);
  EXPECT_TRUE(g->OnKeyDown(5, 5, q));  // a declines: the handler takes it
  a->handlesKeys = true;
  EXPECT_TRUE(g->OnKeyDown(5, 5, q));
  EXPECT_TRUE(g->OnKeyDown(100, 100, q));  // over the background: never asked
  EXPECT_TRUE(g->OnKeyUp(100, 100, q));
  // Two entries from three key downs: a is asked, and logs, even when it declines. The handler's
  // three come from that declined key and the two calls over the background.
  EXPECT_EQ(events, (std::vector<std::string>{"a key q", "a key q"}));
  EXPECT_EQ(handled, (std::vector<std::string>{"down q", "down q", "up q"}));
  g->SetKeyHandlerFunc(nullptr);
  EXPECT_FALSE(g->OnKeyDown(100, 100, q));
}

TEST_F(CanvasTest, DoubleClicks)
{
  Probe* a = Add("a", IRECT(0, 0, 20, 20), 1);
  EXPECT_FALSE(g->OnMouseDblClick(50, 50, IMouseMod(true)));
  EXPECT_TRUE(g->OnMouseDblClick(5, 5, IMouseMod(true)));
  EXPECT_EQ(events, std::vector<std::string>{"a dbl 5,5"});
  EXPECT_FALSE(g->ControlIsCaptured());

  // As a single click: one press, one gesture, captured until the release.
  events.clear();
  a->SetMouseDblAsSingleClick(true);
  EXPECT_TRUE(g->OnMouseDblClick(5, 5, IMouseMod(true)));
  EXPECT_EQ(events, std::vector<std::string>{"a down 5,5"});
  // The log was not cleared after the first part, so a lone "begin 1" also proves that the plain
  // double click sent the plug-in object nothing.
  EXPECT_EQ(plug.log, std::vector<std::string>{"begin 1"});
  EXPECT_TRUE(g->IsCaptured(a));
  Up(5, 5);
  EXPECT_EQ(plug.log.back(), "end 1");
}

TEST_F(CanvasTest, ContextClickOpensTheControlsMenu)
{
  Probe* a = Add("a", IRECT(0, 0, 20, 20), 1);
  a->contextItems = {"Learn", "Forget"};
  // The answer is set up before the click because the headless menu takes it from here. Counting
  // from 0, 1 picks "Forget".
  platform::testing::SetMenuAnswer(1);
  Down(5, 5, IMouseMod(false, true));
  // The menu is anchored to an empty rectangle at the click point, not to the control's bounds.
  EXPECT_EQ(g->Lines("menu"), std::vector<std::string>{"menu '' Learn|Forget at 5,5,5,5"});
  EXPECT_FALSE(g->ControlIsCaptured());
  // The choice arrives later, not inside the click, so the control's event can be checked only
  // after this wait.
  ASSERT_TRUE(g->WaitForCompletion());
  EXPECT_EQ(events, std::vector<std::string>{"a context 1"});
  // A context click sends no begin, yet an end follows once the menu completes.
  EXPECT_EQ(plug.log, std::vector<std::string>{"end 1"});

  // Unbound under the pointer: an ordinary press.
  events.clear();
  // This control has menu items but no parameter, and without a parameter the items are not
  // offered.
  Probe* b = Add("b", IRECT(50, 0, 70, 20));
  b->contextItems = {"x"};
  Down(55, 5, IMouseMod(false, true));
  EXPECT_EQ(events, std::vector<std::string>{"b down 55,5"});
}

TEST_F(CanvasTest, EnumPromptIsAMenuOfItsTexts)
{
  Probe* a = Add("mode", IRECT(0, 0, 40, 20), 0);
  a->EnablePrompt();
  // The current value 1 is what puts the star on "Square" in the expected menu text.
  plug.GetParam(0)->Set(1);
  platform::testing::SetMenuAnswer(2);
  Down(5, 5, IMouseMod(false, true));  // bound: a context click, but no context items
  EXPECT_TRUE(g->Lines("menu").empty());
  a->PromptUserInput(0);
  EXPECT_EQ(g->Lines("menu"), std::vector<std::string>{"menu 'Mode' Saw|Square*|Noise at 0,0,40,20"});
  ASSERT_TRUE(g->WaitForCompletion());
  EXPECT_EQ(events.back(), "mode menu 2");
  // Entry 2 is the last of three, so it normalises to 2 / 2 = 1.0. The control and the log carry
  // this normalised value, while the parameter itself holds 2.0.
  EXPECT_DOUBLE_EQ(a->GetValue(), 1.0);
  EXPECT_EQ(plug.log, (std::vector<std::string>{"value 0 1", "end 0"}));
  EXPECT_EQ(plug.GetParam(0)->Value(), 2.0);

  // Dismissed: nothing changes.
  plug.log.clear();
  // The prepared answer was used up by the first prompt, so this menu closes without a choice. The
  // end is sent all the same.
  a->PromptUserInput(0);
  ASSERT_TRUE(g->WaitForCompletion());
  EXPECT_EQ(events.back(), "mode menu none");
  EXPECT_EQ(plug.log, std::vector<std::string>{"end 0"});
}

TEST_F(CanvasTest, TextPromptParsesRoundsAndClamps)
{
  Probe* a = Add("level", IRECT(100, 100, 200, 120), 1);
  a->EnablePrompt();
  a->SetPromptShowsParamLabel(true);
  const struct
  {
    const char* typed;
    // The results fit a range of 0 to 10 in steps of 0.5: 2.2 rounds to 2.0 and gives 0.2, 5.26
    // rounds to 5.5 and gives 0.55, while 12.34 and -3 stop at the ends.
    double normalised;
  } cases[] = {{"12.34", 1.0}, {"2.2", 0.2}, {"-3", 0.0}, {"5.26", 0.55}};
  for (const auto& c : cases)
  {
    g->log.clear();
    platform::testing::SetTextAnswer(c.typed);
    a->PromptUserInput(0);
    ASSERT_EQ(g->Lines("textentry").size(), 1u);
    // The control's centre is 150,110, so the field spans 150 ± 20 by 110 ± 8. The comparison
    // stops at the opening quote, as the text shown changes from case to case.
    EXPECT_EQ(g->Lines("textentry")[0].substr(0, 31), "textentry 1 130,102,170,118 7 '");  // 40 x 16, centred
    ASSERT_TRUE(g->WaitForCompletion());
    EXPECT_NEAR(a->GetValue(), c.normalised, 1e-9) << c.typed;
  }
  EXPECT_EQ(g->GetControlInTextEntry(), nullptr);
}

// With no parameter to parse for, the typed text reaches the control as it is.
TEST_F(CanvasTest, TextEntryOfAnUnboundControlGoesToTheControl)
{
  Probe* a = Add("name", IRECT(0, 0, 40, 20));
  platform::testing::SetTextAnswer("Pad 1");
  g->CreateTextEntry(*a, DEFAULT_TEXT, a->GetRECT(), "Init");
  ASSERT_TRUE(g->WaitForCompletion());
  EXPECT_EQ(events, std::vector<std::string>{"name text Pad 1"});
  // A completion with no field open is ignored.
  g->SetControlValueAfterTextEdit("late");
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(CanvasTest, ValuesFlowBothWaysThroughTheDelegate)
{
  Probe* knob = Add("knob", IRECT(0, 0, 20, 20), 2);
  Probe* peer = Add("peer", IRECT(30, 0, 50, 20), 2);
  Probe* other = Add("other", IRECT(60, 0, 80, 20), 1);
  IRECTList rects;
  // This first frame leaves every control clean, so the later draw list names just those the new
  // value touched.
  Frame(rects);

  // From the control: to the plug-in object once, then to every peer (which sends nothing).
  knob->SetValue(0.25);
  knob->SetDirty(true);
  // A peer that answered the update with a send of its own would add a second entry here.
  EXPECT_EQ(plug.log, std::vector<std::string>{"value 2 0.25"});
  EXPECT_EQ(plug.GetParam(2)->Value(), 0.25);
  EXPECT_EQ(peer->GetValue(), 0.25);
  EXPECT_EQ(other->GetValue(), 0.0);

  // From processing: every control bound to the parameter, nothing sent back.
  plug.log.clear();
  plug.SendParameterValueFromDelegate(2, 0.75, true);
  EXPECT_EQ(knob->GetValue(), 0.75);
  EXPECT_EQ(peer->GetValue(), 0.75);
  EXPECT_TRUE(plug.log.empty());
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(events, (std::vector<std::string>{"knob draw", "peer draw"}));

  // Except a control the user is dragging right now.
  Down(5, 5);
  // The knob is captured by the press, so it keeps 0.75 and does not jump under the user's hand,
  // while its peer follows to 0.1.
  plug.SendParameterValueFromDelegate(2, 0.1, true);
  EXPECT_EQ(knob->GetValue(), 0.75);
  EXPECT_EQ(peer->GetValue(), 0.1);
  Up(5, 5);
}

TEST_F(CanvasTest, AttachingByTagAndRemoving)
{
  Probe* first = Add("first", IRECT(0, 0, 10, 10), -1, 7);
  Probe* second = new Probe("second", IRECT(0, 0, 10, 10), events);
  // Tag 7 is taken, so the attach is refused with a null result and ownership does not pass to the
  // canvas.
  EXPECT_EQ(g->AttachControl(second, 7), nullptr);
  delete second;  // not attached: still the caller's
  EXPECT_EQ(g->NControls(), 1);
  EXPECT_EQ(g->GetControlWithTag(7), first);
  g->AttachPanelBackground(COLOR_WHITE);
  // The background goes in at index 0 and moves the others up by one, so an index kept from before
  // is stale, while the tag still finds its control.
  EXPECT_EQ(g->GetControl(1), first);
  g->RemoveControlWithTag(7);
  EXPECT_EQ(g->GetControlWithTag(7), nullptr);
  EXPECT_EQ(g->NControls(), 1);
  g->RemoveControl(5);  // outside the list: nothing
  EXPECT_EQ(g->NControls(), 1);
}

TEST_F(CanvasTest, ResizeClampsTheScaleAndSkipsNoChange)
{
  // The larger bound is given first and still acts as the upper limit: the requested 10 becomes 2.
  g->SetScaleConstraints(2.f, 0.25f);
  g->Resize(400, 300, 10.f);
  EXPECT_EQ(g->GetDrawScale(), 2.f);
  const int resizes = g->platformResizes;
  // This equals the size and the clamped scale already in force, so the platform must not be asked
  // to resize again.
  g->Resize(400, 300, 2.f);
  EXPECT_EQ(g->platformResizes, resizes);
}

}  // namespace
