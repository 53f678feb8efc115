// The gallery's switches, knobs and sliders under real input through XTEST: clicks step and
// select states, drags (finer with Shift) and the wheel turn knobs and move sliders, double
// clicks reset the defaults; the parameters' values and what the plug-in was told are
// checked, and the sections are compared with pictures at rest and while pressed, hovered
// and open, at scale 1 and 2.
#include "ICanvas/Controls/IVKnobControl.h"
#include "ICanvas/Controls/IVSliderControl.h"
#include "ICanvas/Controls/IVSwitchControl.h"
#include "ICanvas/Controls/IVTabSwitchControl.h"
#include "IDeck/IDeckParameter.h"
#include "controls/gallery_fixture.h"
#include "platform/Pointer.h"

namespace qmtest {
namespace {

using namespace qmgallery;

std::pair<double, double> XY(platform::Point p) { return {p.x, p.y}; }

class GalleryVectorX11 : public GalleryWindow
{
protected:
  double Value(int param) { return plug->GetParam(param)->Value(); }
  bool ValueBecomes(int param, double want)
  {
    return WaitFor([&] { return std::abs(Value(param) - want) < 1e-9; });
  }
  bool Click(const IRECT& r, const char* button = "1") { return XTest(MoveTo(r.MW(), r.MH()) + " click " + button); }
};

TEST_F(GalleryVectorX11, ClicksStepSwitchesAndSelectTabsAndRadioButtons)
{
  QM_REQUIRE_DISPLAY();
  Open();
  // The switch steps through its three states and wraps; one begin, value, end per click.
  for (double want : {1., 2., 0.})
  {
    ASSERT_TRUE(Click(Widget(kParamSwitch)));
    ASSERT_TRUE(ValueBecomes(kParamSwitch, want)) << "the switch shows " << Value(kParamSwitch);
  }
  ASSERT_TRUE(WaitFor([&] {
    return Told(kParamSwitch) == "bveb"
                                 "vebve";
  }))
    << Told(kParamSwitch);
  EXPECT_STREQ(dynamic_cast<IVSwitchControl*>(Bound(kParamSwitch))->GetValueStr(), "Sine");

  ASSERT_TRUE(Click(Widget(kParamToggle)));
  ASSERT_TRUE(ValueBecomes(kParamToggle, 1.));

  // The slide switch: the handle slides to the right half, then the value text returns.
  auto* slide = dynamic_cast<IVSlideSwitchControl*>(Bound(kParamSlideSwitch));
  const IRECT track = slide->GetWidgetBounds();
  ASSERT_TRUE(Click(track));
  ASSERT_TRUE(ValueBecomes(kParamSlideSwitch, 1.));
  ASSERT_TRUE(WaitFor([&] { return !slide->GetAnimationFunction(); }));
  EXPECT_GE(slide->GetHandleBounds().L, track.MW() - 0.5f);

  // A tab, then a radio button's text.
  auto* tabs = dynamic_cast<IVTabSwitchControl*>(Bound(kParamTabs));
  ASSERT_TRUE(Click(tabs->GetButtons()[3]));
  ASSERT_TRUE(ValueBecomes(kParamTabs, 3.));
  EXPECT_STREQ(tabs->GetSelectedLabelStr(), "1/32");
  const IRECT random = dynamic_cast<IVRadioButtonControl*>(Bound(kParamRadio))->GetButtons()[2];
  ASSERT_TRUE(XTest(MoveTo(random.R - 20, random.MH()) + " click 1"));
  ASSERT_TRUE(ValueBecomes(kParamRadio, 2.));

  // A double click on a switch is two clicks: two steps.
  LongDoubleClickTime longer;
  ASSERT_TRUE(XTest(MoveTo(Widget(kParamSwitch).MW(), Widget(kParamSwitch).MH()) + " click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(ValueBecomes(kParamSwitch, 2.));
  EXPECT_EQ(Value(kParamToggle), 1.) << "nothing else changed";
  EXPECT_EQ(Value(kParamKnob), 50.);
}

TEST_F(GalleryVectorX11, DragsFineDragsWheelAndDoubleClickTurnTheKnob)
{
  QM_REQUIRE_DISPLAY();
  Open();
  auto* knob = dynamic_cast<IVKnobControl*>(Bound(kParamKnob));
  const IRECT w = knob->GetWidgetBounds();
  const double span = knob->GetKnobDragBounds().H();
  const double v0 = knob->GetValue();
  // A drag of 20 points up at gearing 4; the pointer is hidden and held where it was pressed.
  ASSERT_TRUE(XTest(MoveTo(w.MW(), w.MH()) + " mousedown 1"));
  ASSERT_TRUE(WaitFor([&] { return G()->IsCursorHidden(); })) << "the press did not start a drag";
  const std::pair<double, double> press = XY(platform::pointer::Location());
  ASSERT_TRUE(XTest("mousemove_relative -- 0 -20"));
  ASSERT_TRUE(WaitFor([&] { return knob->GetValue() >= v0 + 20. / span / 4. - 1e-6; })) << knob->GetValue();
  ASSERT_TRUE(WaitFor([&] { return XY(platform::pointer::Location()) == press; })) << "the pointer is held";
  ASSERT_TRUE(XTest("mouseup 1"));
  ASSERT_TRUE(WaitFor([&] { return !G()->IsCursorHidden(); }));
  const double v1 = knob->GetValue();
  EXPECT_NEAR(v1 - v0, 20. / span / 4., 1e-6);
  // The same drag with Shift held: ten times finer. It starts away from the first press,
  // which a second press there would make a double click.
  ASSERT_TRUE(XTest(MoveTo(w.MW() - 15, w.MH() + 15) + " keydown shift mousedown 1 mousemove_relative -- 0 -20"));
  ASSERT_TRUE(WaitFor([&] { return knob->GetValue() > v1; }));
  ASSERT_TRUE(XTest("mouseup 1 keyup shift"));
  ASSERT_TRUE(WaitFor([&] { return !G()->IsCursorHidden(); }));
  EXPECT_NEAR(knob->GetValue() - v1, 20. / span / 40., 1e-6) << "the fine drag";
  EXPECT_NEAR(plug->GetParam(kParamKnob)->GetNormalized(), knob->GetValue(), 1e-9);
  // Each drag: a begin, values, an end.
  const std::string told = Told(kParamKnob);
  const size_t second = told.find('b', 1);
  ASSERT_NE(second, std::string::npos) << told;
  for (const std::string& drag : {told.substr(0, second), told.substr(second)})
    EXPECT_TRUE(drag.size() >= 3 && drag.front() == 'b' && drag.back() == 'e' &&
                drag.find_first_not_of('v', 1) == drag.size() - 1)
      << told;

  // The wheel: up and down a step of 0.01 each.
  const double v2 = knob->GetValue();
  ASSERT_TRUE(XTest(MoveTo(w.MW(), w.MH()) + " click 4"));
  ASSERT_TRUE(WaitFor([&] { return knob->GetValue() > v2; }));
  EXPECT_NEAR(knob->GetValue() - v2, 0.01, 1e-6);
  ASSERT_TRUE(XTest("click 5"));
  ASSERT_TRUE(WaitFor([&] { return knob->GetValue() < v2 + 0.005; }));
  EXPECT_NEAR(knob->GetValue(), v2, 1e-6);

  // A double click returns to the default, and the value text says so.
  LongDoubleClickTime longer;
  ASSERT_TRUE(XTest("click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(ValueBecomes(kParamKnob, 50.));
  EXPECT_STREQ(knob->GetValueStr(), "50.0 %");
}

TEST_F(GalleryVectorX11, SlidersJumpDragAndResetWithRealInput)
{
  QM_REQUIRE_DISPLAY();
  Open();
  auto* level = dynamic_cast<IVSliderControl*>(Bound(kParamSlider));
  const IRECT track = level->GetTrackBounds();
  // A press a quarter of the way up jumps there.
  ASSERT_TRUE(XTest(MoveTo(track.MW(), track.B - track.H() / 4.f) + " mousedown 1"));
  ASSERT_TRUE(WaitFor([&] { return std::abs(level->GetValue() - 0.25) < 0.01; })) << level->GetValue();
  const double v0 = level->GetValue();
  ASSERT_TRUE(XTest("keydown shift mousemove_relative -- 0 -40 keyup shift"));
  ASSERT_TRUE(WaitFor([&] { return level->GetValue() > v0; }));
  ASSERT_TRUE(XTest("mouseup 1"));
  ASSERT_TRUE(WaitFor([&] { return !G()->IsCursorHidden(); }));
  EXPECT_NEAR(level->GetValue() - v0, 40. / track.H() / 40., 1e-6) << "a fine drag: a tenth of the gearing's";
  EXPECT_EQ(Told(kParamSlider).front(), 'b');
  EXPECT_EQ(Told(kParamSlider).back(), 'e');

  auto* glide = dynamic_cast<IVSliderControl*>(Bound(kParamHSlider));
  const IRECT h = glide->GetHandleBounds();
  ASSERT_TRUE(XTest(MoveTo(h.MW(), h.MH()) + " click 4 click 4"));
  ASSERT_TRUE(WaitFor([&] { return std::abs(glide->GetValue() - 0.12) < 1e-6; })) << glide->GetValue();
  LongDoubleClickTime longer;
  ASSERT_TRUE(XTest("click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(ValueBecomes(kParamHSlider, 100.));
  ASSERT_TRUE(XTest(MoveTo(track.MW(), track.MH()) + " click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(ValueBecomes(kParamSlider, 0.8));
}

// One section alone, at rest and in the states a user sees, at scale 1 and 2.
class GalleryVectorPicturesX11 : public GalleryVectorX11, public ::testing::WithParamInterface<float>
{};

TEST_P(GalleryVectorPicturesX11, SectionsAtRestPressedHoveredAndOpen)
{
  QM_REQUIRE_DISPLAY();
  const float s = GetParam();
  const std::string suffix = s == 1.f ? "" : "@2x";
  {
    SCOPED_TRACE("switches");
    Open("Switches", s);
    platform::Ref<platform::Image> shot = Shot(true);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "controls", "gallery_switches" + suffix, 8, 60));
    // The pointer over a tab marks it; then the switch is held down (and hovered).
    const IRECT sw = Widget(kParamSwitch);
    const IRECT tab = dynamic_cast<IVTabSwitchControl*>(Bound(kParamTabs))->GetButtons()[2];
    ASSERT_TRUE(XTest(MoveTo(tab.MW(), tab.MH(), s)));
    ASSERT_TRUE(
      WaitFor([&] { return dynamic_cast<IVTabSwitchControl*>(Bound(kParamTabs))->GetMouseOverButton() == 2; }));
    ASSERT_TRUE(XTest(MoveTo(sw.MW(), sw.MH(), s) + " mousedown 1"));
    ASSERT_TRUE(WaitFor([&] { return dynamic_cast<IVSwitchControl*>(Bound(kParamSwitch))->IsPressed(); }));
    ASSERT_TRUE(WaitFor([&] { return !Bound(kParamSwitch)->GetAnimationFunction(); }));
    shot = Shot(true);
    ASSERT_TRUE(XTest("mouseup 1"));
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "controls", "gallery_switches_pressed" + suffix, 8, 60));
    plug->CloseWindow();
    window->Close();
    window = nullptr;
  }
  SCOPED_TRACE("knobs");
  Open("Knobs and sliders", s);
  platform::Ref<platform::Image> shot = Shot(true);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(MatchesGolden(*shot, "controls", "gallery_knobs" + suffix, 8, 60));
  // The knob's value text opened for typing, with the pointer over it.
  const IRECT v = dynamic_cast<IVKnobControl*>(Bound(kParamKnob))->GetValueBounds();
  ASSERT_TRUE(XTest(MoveTo(v.MW(), v.MH(), s) + " click 1"));
  ASSERT_TRUE(WaitFor([&] { return G()->GetControlInTextEntry() == Bound(kParamKnob); }));
  // The field redraws all the time: two more frames and it is drawn.
  const int frames = View()->FramesDrawn();
  ASSERT_TRUE(WaitFor([&] { return View()->FramesDrawn() > frames + 1; }));
  shot = Shot();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(MatchesGolden(*shot, "controls", "gallery_knobs_entry" + suffix, 8, 60));
}

INSTANTIATE_TEST_SUITE_P(Scales, GalleryVectorPicturesX11, ::testing::Values(1.f, 2.f));

}  // namespace
}  // namespace qmtest
