// The vector label, push button and menu button, driven through the graphics context's
// input entry points on the recording canvas: what they draw, where they take clicks, the
// values and notifications a click sends, and the menu button's value menu.
#include "ICanvas/Controls/IVButtonControl.h"
#include "ICanvas/Controls/IVLabelControl.h"
#include "ICanvas/Controls/IVMenuButtonControl.h"
#include "controls/vector_fixture.h"
#include "platform/Testing.h"

namespace qmtest {
namespace {

using VButtons = VectorControlTest;

// Each case draws the same label once, so the number of text draws shows which layers were
// painted: shadow plus text gives 2, a disabled label loses its shadow and gives 1, and an empty
// string gives 0.
TEST_F(VButtons, LabelDrawsShadowTextAndFrameAsItsStateAllows)
{
  auto* label = static_cast<IVLabelControl*>(g->AttachControl(new IVLabelControl({10, 10, 110, 40}, "Hello")));
  EXPECT_TRUE(label->GetText() == DEFAULT_STYLE.valueText) << "its text is the style's value text";
  const struct
  {
    const char* str;
    bool disabled;
    int texts;
  } cases[] = {{"Hello", false, 2}, {"Hello", true, 1}, {"", false, 0}};
  for (const auto& c : cases)
  {
    label->SetStr(c.str);
    label->SetDisabled(c.disabled);
    DrawOnly(label);
    EXPECT_EQ(Count("text '"), c.texts) << c.str << " disabled " << c.disabled;
    EXPECT_EQ(Count("stroke"), 1) << "the frame is always drawn";
  }
  // The last case left the label empty and disabled, and either state would suppress the shadow
  // looked for below.
  label->SetStr("Hello");
  label->SetDisabled(false);
  DrawOnly(label);
  // The label's rectangle 10,10,110,40 moved by 3 on both axes gives 13,13,113,43.
  EXPECT_NE(std::find(g->log.begin(), g->log.end(), "text 'Hello' " + Fmt(IRECT{13, 13, 113, 43})), g->log.end())
    << "the shadow falls the shadow offset right and down";
}

TEST_F(VButtons, ButtonTakesClicksOnItsShapeOnlyAndReleasesWhenTheSplashEnds)
{
  // Attached first, so it lies under the button and receives whatever press the button refuses.
  Probe* below = Add("below", {0, 0, 200, 200});
  int actions = 0;
  auto* button = static_cast<IVButtonControl*>(g->AttachControl(new IVButtonControl(
    {20, 20, 120, 100},
    [&](IControl* c) {
      ++actions;
      // The button's own action has to start the splash itself; without this call no animation
      // would run and the value would not return to 0 below.
      SplashClickActionFunc(c);
    },
    "Go", DEFAULT_STYLE, false, false)));
  const IRECT w = button->GetWidgetBounds();
  ASSERT_GT(w.T, button->GetLabelBounds().T) << "the label sits above the shape";
  EXPECT_FALSE(button->IsHit(button->GetLabelBounds().MW(), button->GetLabelBounds().MH()));

  // A press on the label falls through to the control below.
  Down(button->GetLabelBounds().MW(), button->GetLabelBounds().MH());
  EXPECT_EQ(events.front(),
            "below down " + Fmt(button->GetLabelBounds().MW()) + "," + Fmt(button->GetLabelBounds().MH()));
  EXPECT_EQ(actions, 0);
  // Ends the press that the probe took, so that the next one starts afresh on the button.
  Up(0, 0);

  Down(w.MW(), w.MH());
  EXPECT_EQ(button->GetValue(), 1.);
  EXPECT_EQ(actions, 1);
  EXPECT_TRUE(button->GetAnimationFunction()) << "the splash runs";
  Up(w.MW(), w.MH());
  // The value goes to 1 at the press, and its return to 0 is awaited by ticking the animation, not
  // expected straight after the mouse release.
  EXPECT_TRUE(TickUntil(*g, [&] { return button->GetValue() == 0.; })) << "released when the splash ends";
  EXPECT_FALSE(button->GetAnimationFunction());
  (void)below;
}

TEST_F(VButtons, ButtonIsDrawnPressedForAnyNonZeroValue)
{
  IVStyle style;
  style.drawShadows = false;
  auto* button = static_cast<IVButtonControl*>(
    g->AttachControl(new IVButtonControl({0, 0, 80, 40}, nullptr, "", style, false, false)));
  // The log writes colours as alpha, red, green, blue, so the expected text is built in that
  // order.
  const std::string pressedFill = "fill (" + std::to_string(DEFAULT_PRCOLOR.A) + "," +
                                  std::to_string(DEFAULT_PRCOLOR.R) + "," + std::to_string(DEFAULT_PRCOLOR.G) + "," +
                                  std::to_string(DEFAULT_PRCOLOR.B) + ")";
  // 0.3 lies below one half and must still look pressed, which rules out a threshold; the closing
  // 0 checks that the pressed face goes away again.
  for (double v : {0., 0.3, 0.5, 1., 0.})
  {
    button->SetValue(v);
    DrawOnly(button);
    EXPECT_EQ(Count(pressedFill), v != 0. ? 1 : 0) << v;
  }
}

TEST_F(VButtons, MenuButtonShowsItsParameterAndSetsItFromTheValueMenu)
{
  auto* menuButton =
    static_cast<IVMenuButtonControl*>(g->AttachControl(new IVMenuButtonControl({10, 10, 110, 50}, 0, "Wave")));
  IVButtonControl* button = menuButton->GetButton();
  ASSERT_TRUE(button);
  EXPECT_STREQ(button->GetValueStr(), "Saw");
  EXPECT_EQ(button->GetRECT(), menuButton->GetRECT());
  EXPECT_EQ(button->GetValueBounds(), button->GetWidgetBounds()) << "the text sits in the button";
  EXPECT_EQ(button->GetStyle().valueText.mVAlign, kVAlignMiddle);
  EXPECT_STREQ(menuButton->GetLabelStr(), "");

  // A click: the splash, then the value menu at the button; the answer sets the parameter.
  for (int answer : {2, 2, 0})
  {
    // Cleared on each pass, so after the loop the log holds only what the last answer, 0, sent.
    plug.log.clear();
    const IRECT w = button->GetWidgetBounds();
    Down(w.MW(), w.MH());
    Up(w.MW(), w.MH());
    // Set before ticking, because the menu opens once the splash has ended and takes its answer
    // then.
    platform::testing::SetMenuAnswer(answer);
    ASSERT_TRUE(TickUntil(*g, [&] { return !button->GetAnimationFunction(); }));
    ASSERT_TRUE(g->WaitForCompletion());
    EXPECT_EQ(g->log.back().substr(0, 4), "menu");
    EXPECT_NE(g->log.back().find(" at " + Fmt(w)), std::string::npos) << g->log.back();
    const char* names[] = {"Saw", "Square", "Noise"};
    EXPECT_STREQ(button->GetValueStr(), names[answer]);
    // Three entries spread over 0 to 1: index 0 gives 0, index 1 gives 0.5 and index 2 gives 1.
    EXPECT_EQ(menuButton->GetValue(), answer / 2.);
  }
  EXPECT_NE(std::find(plug.log.begin(), plug.log.end(), "value 0 0"), plug.log.end()) << "sent to the parameter";

  // The host's value follows onto the button.
  plug.GetParam(0)->SetNormalized(0.5);
  // The true flag marks 0.5 as normalized; times 2 that is index 1, "Square".
  plug.SendParameterValueFromDelegate(0, 0.5, true);
  EXPECT_STREQ(button->GetValueStr(), "Square");
}

}  // namespace
}  // namespace qmtest
