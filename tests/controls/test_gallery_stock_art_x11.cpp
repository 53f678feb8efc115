// The gallery's bitmap extras and SVG controls in a real window, driven by real input through
// XTEST: drags (fine with Shift), double clicks back to the default, the wheel and clicks,
// with the values and notifications the plug-in side receives; the knob's level reaching the
// meters and the text as messages; and the sections as the server shows them, at rest and in
// a turned or hovered state, at scale 1 and 2.
#include <cmath>

#include "ICanvas/Controls/IBitmapControls.h"
#include "ICanvas/Controls/ISVGControl.h"
#include "controls/gallery_fixture.h"

namespace qmtest {
namespace {

using qmgallery::GalleryEvent;

class GalleryStockArtX11 : public GalleryWindow
{
protected:
  // The nth attached control of type T.
  template <class T>
  T* Find(int nth = 0)
  {
    for (int i = 0; i < G()->NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(G()->GetControl(i)); c && nth-- == 0) return c;
    return nullptr;
  }
  // The plug-in side's events for a parameter since the last clear.
  std::vector<GalleryEvent> EventsOf(int param) const
  {
    std::vector<GalleryEvent> out;
    for (const GalleryEvent& e : plug->events)
      if (e.param == param) out.push_back(e);
    return out;
  }
  // Waits until a gesture on the parameter has ended, and answers the last value it sent.
  double GestureValue(int param)
  {
    double v = -1.;
    WaitFor([&] {
      const auto e = EventsOf(param);
      if (e.empty() || e.back().kind != GalleryEvent::kEnd) return false;
      for (const GalleryEvent& x : e)
        if (x.kind == GalleryEvent::kValue) v = x.value;
      return true;
    });
    return v;
  }
  // A real press at the control's centre moved by (fromX, fromY), a move by (dx, dy) points
  // and the release; Shift is held throughout when fine. Presses one after another start
  // apart, so that they never count as a double click.
  bool DragBy(const IControl* c, float dx, float dy, bool fine = false, float fromX = 0.f, float fromY = 0.f)
  {
    const float x = c->GetRECT().MW() + fromX, y = c->GetRECT().MH() + fromY;
    return XTest(Move(x, y) + (fine ? " keydown shift" : "") + " mousedown 1 " + Move(x + dx, y + dy) + " mouseup 1" +
                 (fine ? " keyup shift" : ""));
  }
  // A move to a point of the window in points. Without waiting for the pointer to arrive: a
  // wait would last until xdotool gives up when the pointer is there already, and the server
  // takes the requests that follow in order anyway.
  std::string Move(float x, float y, float scale = 1.f)
  {
    return "mousemove --window " + Xid() + " " + std::to_string((int)(x * scale)) + " " +
           std::to_string((int)(y * scale));
  }
  bool ClickOn(const IControl* c, int button = 1, int times = 1)
  {
    const IRECT r = c->GetRECT();
    return XTest(Move(r.MW(), r.MH()) + " click --repeat " + std::to_string(times) + " " + std::to_string(button));
  }
  // Waits until the control's change has been drawn.
  bool Drawn(IControl* c)
  {
    return WaitFor([&] { return !c->IsDirty(); });
  }
  // The pointer off the window, so that nothing shows hovered.
  void Away() { XTest("mousemove 1900 1070"); }
  // The knob gestures every knob here takes: drag up, a finer drag with Shift, a double click
  // back to the default, one wheel step up. dragArea is the knob's height.
  void CheckKnobGestures(IControl* knob, int param, double dragArea, double defaultValue)
  {
    const double start = knob->GetValue();
    plug->events.clear();
    ASSERT_TRUE(DragBy(knob, 0, -20, false, -10.f, 6.f));
    EXPECT_NEAR(GestureValue(param), start + 20. / dragArea / 4., 1e-6) << "20 points up at gearing 4";
    EXPECT_EQ(EventsOf(param).front().kind, GalleryEvent::kBegin);
    const double coarse = knob->GetValue();
    plug->events.clear();
    ASSERT_TRUE(DragBy(knob, 0, -20, true, 10.f, 6.f));
    EXPECT_NEAR(GestureValue(param), coarse + 20. / dragArea / 40., 1e-6) << "ten times finer with Shift";
    {
      LongDoubleClickTime slowClicks;
      ASSERT_TRUE(ClickOn(knob, 1, 2));
      EXPECT_TRUE(WaitFor([&] { return knob->GetValue() == defaultValue; })) << "a double click resets";
    }
    plug->events.clear();
    ASSERT_TRUE(ClickOn(knob, 4));
    EXPECT_TRUE(WaitFor([&] { return !EventsOf(param).empty(); }));
    EXPECT_NEAR(knob->GetValue(), defaultValue + 0.01, 1e-6) << "one wheel step up";
  }
};

TEST_F(GalleryStockArtX11, BitmapKnobDrivesTheMetersAndTheText)
{
  QM_REQUIRE_DISPLAY();
  Open("Bitmap extras");
  auto* knob = Find<IBKnobRotaterControl>();
  auto* linear = Find<IBMeterControl>(0);
  auto* log = Find<IBMeterControl>(1);
  auto* text = Find<IBTextControl>();
  ASSERT_TRUE(knob && linear && log && text);
  EXPECT_STREQ(text->GetStr(), "Level -30.0 dB");
  CheckKnobGestures(knob, qmgallery::kParamLevel, knob->GetRECT().H(), 0.5);

  // The last gesture's level reached the meters and the text: the linear meter shows the
  // amplitude, the logarithmic one its decibels over -60..0.
  const double v = knob->GetValue();
  const double db = -60. + 60. * v;
  EXPECT_NEAR(linear->GetValue(), std::pow(10., db / 20.), 1e-5);
  EXPECT_NEAR(log->GetValue(), v, 1e-5);
  char want[32];
  snprintf(want, sizeof(want), "Level %+.1f dB", db);
  EXPECT_STREQ(text->GetStr(), want);
}

TEST_F(GalleryStockArtX11, SVGControlsAnswerClicksDragsAndTheWheel)
{
  QM_REQUIRE_DISPLAY();
  Open("SVG controls");
  auto* button = Find<ISVGButtonControl>();
  auto* lamp = Find<ISVGToggleControl>();
  auto* knob = Find<ISVGKnobControl>();
  auto* shape = Find<ISVGSwitchControl>();
  auto* mix = Find<ISVGSliderControl>();
  ASSERT_TRUE(button && lamp && knob && shape && mix);

  // The button runs its action once and springs back when the splash ends.
  ASSERT_TRUE(ClickOn(button));
  ASSERT_TRUE(WaitFor([&] { return !plug->events.empty(); }));
  EXPECT_EQ(plug->events[0].kind, GalleryEvent::kAction);
  EXPECT_EQ(plug->events[0].control, "svg button");
  EXPECT_EQ(plug->events[0].value, 1.);
  EXPECT_TRUE(WaitFor([&] { return button->GetValue() == 0.; }));

  // The lamp and the shape switch step through their states, one gesture per click.
  for (double want : {1., 0.})
  {
    plug->events.clear();
    ASSERT_TRUE(ClickOn(lamp));
    EXPECT_EQ(GestureValue(qmgallery::kParamLamp), want);
  }
  for (double want : {0.5, 1., 0.})
  {
    plug->events.clear();
    ASSERT_TRUE(ClickOn(shape));
    EXPECT_EQ(GestureValue(qmgallery::kParamShape), want);
    EXPECT_EQ(shape->GetImageIndex(), (int)(want * 2));
  }

  CheckKnobGestures(knob, qmgallery::kParamTone, knob->GetRECT().H(), 0.5);

  // The slider: a press jumps to the pointer over the track that the handle's width shortens;
  // a drag then moves it relatively; a double click resets it; the wheel steps it.
  const IRECT track = mix->GetTrackBounds();
  plug->events.clear();
  ASSERT_TRUE(XTest(Move(track.L + track.W() * 0.25f, track.MH()) + " click 1"));
  EXPECT_NEAR(GestureValue(qmgallery::kParamMix), 0.25, 0.01);
  plug->events.clear();
  // Pressed 20 points on, the value jumps there first; the drag then adds to it.
  const float from = track.L + track.W() * 0.25f + 20.f;
  ASSERT_TRUE(XTest(Move(from, track.MH()) + " mousedown 1 " + Move(from + 40.f, track.MH()) + " mouseup 1"));
  EXPECT_NEAR(GestureValue(qmgallery::kParamMix), (from - track.L) / track.W() + 40. / track.W() / 4., 2e-3);
  const IRECT handle = mix->GetHandleBounds();
  {
    LongDoubleClickTime slowClicks;
    ASSERT_TRUE(XTest(Move(handle.MW(), handle.MH() + 6.f) + " click --repeat 2 1"));
    EXPECT_TRUE(WaitFor([&] { return std::fabs(mix->GetValue() - 0.3) < 1e-9; })) << "the parameter's default";
  }
  plug->events.clear();
  ASSERT_TRUE(XTest(Move(handle.MW(), handle.MH()) + " click 5"));
  EXPECT_TRUE(WaitFor([&] { return !EventsOf(qmgallery::kParamMix).empty(); }));
  EXPECT_NEAR(mix->GetValue(), 0.29, 1e-6) << "one wheel step down";
}

class GalleryStockArtShotsX11 : public GalleryStockArtX11, public ::testing::WithParamInterface<float>
{
protected:
  std::string Name(const char* base) const { return std::string(base) + (GetParam() == 1.f ? "" : "@2x"); }
};

TEST_P(GalleryStockArtShotsX11, BitmapExtrasAtRestAndTurned)
{
  QM_REQUIRE_DISPLAY();
  const float s = GetParam();
  Away();
  Open("Bitmap extras", s);
  auto shot = Shot();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(MatchesGolden(*shot, "controls", Name("gallery_bitmap_extras"), 8, 60));

  // Turned up by a drag: the cap, both meters and the text follow.
  auto* knob = Find<IBKnobRotaterControl>();
  ASSERT_TRUE(knob);
  plug->events.clear();
  const IRECT r = knob->GetRECT();
  ASSERT_TRUE(XTest(Move(r.MW(), r.MH(), s) + " mousedown 1 " + Move(r.MW(), r.MH() - 30.f, s) + " mouseup 1"));
  GestureValue(qmgallery::kParamLevel);
  Away();
  ASSERT_TRUE(Drawn(knob) && Drawn(Find<IBTextControl>()));
  shot = Shot();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(MatchesGolden(*shot, "controls", Name("gallery_bitmap_extras_turned"), 8, 60));
}

TEST_P(GalleryStockArtShotsX11, SVGControlsAtRestAndHovered)
{
  QM_REQUIRE_DISPLAY();
  const float s = GetParam();
  Away();
  Open("SVG controls", s);
  auto shot = Shot();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(MatchesGolden(*shot, "controls", Name("gallery_svg"), 8, 60));

  // The lamp switched on and the pointer left over it: the lighter green of the hovered state.
  auto* lamp = Find<ISVGToggleControl>();
  ASSERT_TRUE(lamp);
  plug->events.clear();
  ASSERT_TRUE(XTest(Move(lamp->GetRECT().MW(), lamp->GetRECT().MH(), s) + " click 1"));
  GestureValue(qmgallery::kParamLamp);
  ASSERT_TRUE(WaitFor([&] { return lamp->GetMouseIsOver(); }));
  ASSERT_TRUE(Drawn(lamp));
  shot = Shot();
  ASSERT_TRUE(shot);
  const uint32_t centre = shot->PixelAt((int)(lamp->GetRECT().MW() * s), (int)(lamp->GetRECT().MH() * s));
  EXPECT_NEAR((int)(centre >> 8 & 255), 230, 6) << "the hovered on colour";
  EXPECT_TRUE(MatchesGolden(*shot, "controls", Name("gallery_svg_lamp_hovered"), 8, 60));
}

INSTANTIATE_TEST_SUITE_P(Scales, GalleryStockArtShotsX11, ::testing::Values(1.f, 2.f));

}  // namespace
}  // namespace qmtest
