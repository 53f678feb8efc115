// The gallery's track and pad sections in a real window, driven by real input through XTEST:
// range slider handles dragged (with Shift too), stopped by their neighbours, reset by a
// double click and left alone by the wheel; the track bank, the XY pad, and the colour
// swatch through the desktop's colour picker; each section as the server shows it at rest
// at scale 1 and 2, and with a control held pressed.
#include <cmath>

#include "ICanvas/Controls/IVColorSwatchControl.h"
#include "ICanvas/Controls/IVRangeSliderControl.h"
#include "ICanvas/Controls/IVTrackControlBase.h"
#include "ICanvas/Controls/IVXYPadControl.h"
#include "controls/gallery_fixture.h"
#include "platform/Testing.h"
#include "sash/input_script.h"

namespace qmtest {
namespace {

using qmgallery::GalleryEvent;

class GalleryTracksPadsX11 : public GalleryWindow
{
protected:
  template <class T>
  std::vector<T*> All()
  {
    std::vector<T*> out;
    for (int i = 0; i < G()->NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(G()->GetControl(i))) out.push_back(c);
    return out;
  }
  // The pads section open, and its colour swatch (null when it is not the only one).
  IVColorSwatchControl* OpenSwatch()
  {
    Open("Pads");
    auto swatches = All<IVColorSwatchControl>();
    return swatches.size() == 1 ? swatches[0] : nullptr;
  }
  static std::string Px(float v) { return std::to_string((int)std::lround(v)); }
  std::string At(float x, float y) { return "mousemove --window " + Xid() + " --sync " + Px(x) + " " + Px(y); }
  // A real drag from one point to the others, with keys held down meanwhile (e.g. "shift").
  void DragThrough(const std::vector<std::pair<float, float>>& points, const std::string& held = "")
  {
    ASSERT_TRUE(
      XTest(At(points[0].first, points[0].second) + (held.empty() ? "" : " keydown " + held) + " mousedown 1"));
    ASSERT_TRUE(WaitFor([&] { return G()->ControlIsCaptured(); })) << "the press did not reach a control";
    for (size_t i = 1; i < points.size(); ++i) ASSERT_TRUE(XTest(At(points[i].first, points[i].second)));
    ASSERT_TRUE(XTest(std::string("mouseup 1") + (held.empty() ? "" : " keyup " + held)));
    ASSERT_TRUE(WaitFor([&] { return !G()->ControlIsCaptured(); })) << "the release did not end the drag";
  }
  // The last value the plug-in object was sent for a parameter; NAN when none.
  double LastSent(int param) const
  {
    for (auto it = plug->events.rbegin(); it != plug->events.rend(); ++it)
      if (it->kind == GalleryEvent::kValue && it->param == param) return it->value;
    return NAN;
  }
  int CountOf(GalleryEvent::Kind kind, int param) const
  {
    int n = 0;
    for (const GalleryEvent& e : plug->events) n += e.kind == kind && e.param == param;
    return n;
  }
  // SnapToMouse's answer for a pointer at x across a widget.
  static double Snap(float x, const IRECT& w, double lo = 0., double hi = 1.)
  {
    const double v = std::clamp((double)(std::clamp(x, w.L, w.R) - w.L) / w.W(), 0., 1.);
    return std::clamp(std::round(v / 0.001) * 0.001, lo, hi);
  }
  // The window as shown once the pointer is outside it.
  platform::Ref<platform::Image> ShotAtRest()
  {
    EXPECT_TRUE(XTest("mousemove --sync 1500 900"));
    return Shot();
  }
};

// ---- tracks ----

TEST_F(GalleryTracksPadsX11, RangeSliderHandlesFollowRealDrags)
{
  QM_REQUIRE_DISPLAY();
  Open("Tracks");
  IVRangeSliderControl* range = nullptr;
  for (auto* r : All<IVRangeSliderControl>())
    if (r->GetDirection() == kHorizontal) range = r;
  ASSERT_TRUE(range);
  const IRECT w = range->GetWidgetBounds();
  const int lo = qmgallery::kParamRangeLo, hi = qmgallery::kParamRangeHi;
  ASSERT_DOUBLE_EQ(range->GetValue(0), 0.25) << "the parameters' defaults are shown";

  // The low handle, pressed where it shows and dragged right; with Shift the same (the
  // handles follow the pointer, there is no finer drag). Presses land apart, so that no two
  // make a double click.
  for (const std::string held : {"", "shift"})
  {
    SCOPED_TRACE(held);
    plug->events.clear();
    const IRECT h = range->GetHandleBounds(0);
    const float x1 = std::round(w.L + w.W() * 0.4f), dx = held.empty() ? -5.f : 5.f;
    DragThrough({{h.MW() + dx, h.MH()}, {x1, h.MH() + 3}}, held);
    EXPECT_DOUBLE_EQ(range->GetValue(0), Snap(x1, w));
    EXPECT_DOUBLE_EQ(LastSent(lo), range->GetValue(0));
    EXPECT_EQ(CountOf(GalleryEvent::kBegin, lo), 1);
    EXPECT_EQ(CountOf(GalleryEvent::kEnd, lo), 1);
    EXPECT_EQ(CountOf(GalleryEvent::kValue, hi), 0) << "only the dragged handle's parameter";
    // Back to 0.25 for the next round.
    range->SetValueFromUserInput(0.25, 0);
  }

  // Past the high handle it stops there; the high handle cannot go below the low one.
  const IRECT h0 = range->GetHandleBounds(0);
  DragThrough({{h0.MW(), h0.MH() - 6}, {w.R - 5, h0.MH()}});
  EXPECT_DOUBLE_EQ(range->GetValue(0), 0.75);
  const IRECT h1 = range->GetHandleBounds(1);
  DragThrough({{h1.MW(), h1.MH()}, {w.L + 2, h1.MH()}});
  EXPECT_DOUBLE_EQ(range->GetValue(1), 0.75);

  // The wheel does nothing; a double click on the track puts the first slot back to its
  // default (the events come in order: nothing before the double click's).
  const IRECT track = range->GetTrackBounds(0);
  plug->events.clear();
  ASSERT_TRUE(XTest(At(track.L + 60, track.MH()) + " click 4 click 5"));
  {
    LongDoubleClickTime slowDoubleClicks;
    ASSERT_TRUE(XTest(At(track.L + 30, track.MH()) + " click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(WaitFor([&] { return range->GetValue(0) == 0.25; })) << "the double click did not reset it";
  }
  EXPECT_DOUBLE_EQ(LastSent(lo), 0.25);
  ASSERT_FALSE(plug->events.empty());
  EXPECT_EQ(plug->events.front().kind, GalleryEvent::kBegin) << "the wheel changed nothing";
  EXPECT_EQ(CountOf(GalleryEvent::kValue, hi), 0);
}

TEST_F(GalleryTracksPadsX11, TrackBankSetsTheTrackUnderThePointer)
{
  QM_REQUIRE_DISPLAY();
  Open("Tracks");
  IVTrackControlBase* bank = nullptr;
  for (auto* t : All<IVTrackControlBase>())
    if (!dynamic_cast<IVRangeSliderControl*>(t) && t->NVals() == 4) bank = t;
  ASSERT_TRUE(bank);
  G()->EnableMouseOver(true);
  const IRECT t2 = bank->GetTrackBounds(2);
  ASSERT_TRUE(XTest(At(t2.MW(), t2.MH())));
  ASSERT_TRUE(WaitFor([&] { return bank->GetMouseOverTrack() == 2; })) << "hover lights the track";

  // Pressed low on track 2 and dragged up past its top: the track follows, the others stay.
  const int p2 = qmgallery::kParamTrack3;
  DragThrough({{t2.MW(), t2.B - 10}, {t2.MW() + 2, t2.T + t2.H() * 0.3f}, {t2.MW() + 4, t2.T - 30}}, "shift");
  EXPECT_DOUBLE_EQ(bank->GetValue(2), 1.);
  EXPECT_DOUBLE_EQ(LastSent(p2), 1.);
  EXPECT_DOUBLE_EQ(bank->GetValue(1), 0.4);
  const struct
  {
    float pressX;
    double value;
  } drags[] = {{-8.f, 0.5}, {8.f, 0.2}};
  for (const auto& d : drags)
  {
    const float y = std::round(t2.B - t2.H() * (float)d.value);
    DragThrough({{t2.MW() + d.pressX, t2.MH()}, {t2.MW(), y}});
    EXPECT_DOUBLE_EQ(bank->GetValue(2), Snap(t2.B - y, IRECT(0, 0, t2.H(), 1)));
    EXPECT_DOUBLE_EQ(LastSent(p2), bank->GetValue(2));
  }
  LongDoubleClickTime slowDoubleClicks;
  ASSERT_TRUE(XTest(At(t2.MW() - 3, t2.MH() - 20) + " click --repeat 2 --delay 60 1"));
  ASSERT_TRUE(WaitFor([&] { return std::abs(bank->GetValue(2) - 0.6) < 1e-9; })) << "back to the default";
  EXPECT_DOUBLE_EQ(LastSent(p2), bank->GetValue(2));
}

// ---- pads ----

TEST_F(GalleryTracksPadsX11, XYPadTakesBothValuesFromTheWholeControl)
{
  QM_REQUIRE_DISPLAY();
  Open("Pads");
  auto pads = All<IVXYPadControl>();
  ASSERT_EQ(pads.size(), 1u);
  IVXYPadControl* pad = pads[0];
  const IRECT r = pad->GetRECT(), w = pad->GetWidgetBounds();
  const int px = qmgallery::kParamPadX, py = qmgallery::kParamPadY;
  const struct
  {
    float pressX;  // presses land apart: none makes a double click
    float x, y;  // where the drag ends
    const char* held;
  } cases[] = {
    {-10.f, r.L + r.W() * 0.25f, r.T + r.H() * 0.25f, ""},
    {0.f, r.L + r.W() * 0.8f, r.T + r.H() * 0.9f, "shift"},
    {10.f, r.L - 12, r.T - 12, ""},  // beyond the top-left corner: (0, 1)
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.held);
    plug->events.clear();
    ASSERT_TRUE(
      XTest(At(w.MW() + c.pressX, w.MH()) + (*c.held ? std::string(" keydown ") + c.held : "") + " mousedown 1"));
    ASSERT_TRUE(WaitFor([&] { return G()->IsCursorHidden(); })) << "the cursor hides while dragging";
    ASSERT_TRUE(XTest(At(c.x, c.y)));
    ASSERT_TRUE(XTest(std::string("mouseup 1") + (*c.held ? std::string(" keyup ") + c.held : "")));
    ASSERT_TRUE(WaitFor([&] { return !G()->ControlIsCaptured() && !G()->IsCursorHidden(); }));
    const float x = std::clamp((float)std::lround(c.x), r.L, r.R), y = std::clamp((float)std::lround(c.y), r.T, r.B);
    EXPECT_NEAR(pad->GetValue(0), (x - r.L) / r.W(), 1e-6);
    EXPECT_NEAR(pad->GetValue(1), 1. - (y - r.T) / r.H(), 1e-6);
    EXPECT_DOUBLE_EQ(LastSent(px), pad->GetValue(0));
    EXPECT_DOUBLE_EQ(LastSent(py), pad->GetValue(1));
    EXPECT_EQ(CountOf(GalleryEvent::kBegin, px), 1);
    EXPECT_EQ(CountOf(GalleryEvent::kEnd, py), 1);
  }
  // The wheel does nothing; a double click puts both values back to their defaults.
  plug->events.clear();
  ASSERT_TRUE(XTest(At(w.MW() + 5, w.MH()) + " click 4"));
  LongDoubleClickTime slowDoubleClicks;
  ASSERT_TRUE(XTest(At(w.MW() - 25, w.MH() + 10) + " click --repeat 2 --delay 60 1"));
  ASSERT_TRUE(WaitFor([&] { return pad->GetValue(0) == 0.5 && pad->GetValue(1) == 0.5; }));
  EXPECT_DOUBLE_EQ(LastSent(px), 0.5);
  EXPECT_DOUBLE_EQ(LastSent(py), 0.5);
  EXPECT_EQ(plug->events.front().kind, GalleryEvent::kBegin) << "the wheel changed nothing before";
}

TEST_F(GalleryTracksPadsX11, SwatchAsksTheDesktopColourPicker)
{
  REQUIRE_DIALOG_DISPLAY();
  IVColorSwatchControl* swatch = OpenSwatch();
  ASSERT_TRUE(swatch);
  const IColor start = swatch->GetColor(kX1);
  // Cell 3 is the X1 role: the picker opens with its colour; Cancel reports nothing. (A colour
  // chosen with Select: the next test, with a picker of its own.)
  for (const char* button : {"Cancel"})
  {
    SCOPED_TRACE(button);
    plug->events.clear();
    const IRECT cell = swatch->GetCellRect(3);
    unsigned long parent = 0;
    sashtest::Script script({{[] { return platform::testing::DialogOnScreen() != 0; },
                              [&] { parent = platform::testing::DialogParentOnScreen(); }},
                             sashtest::Click(button)},
                            false);
    ASSERT_TRUE(XTest(At(cell.R - 4, cell.MH() + (button[0] == 'C' ? 0 : 1)) + " click 1"));
    ASSERT_TRUE(WaitFor([&] { return script.Done() && !platform::testing::DialogOnScreen(); }));
    EXPECT_EQ(parent, window->NativeId()) << "modal over the gallery";
    EXPECT_FALSE(G()->ControlIsCaptured()) << "nothing stays captured after the picker";
    if (button[0] == 'C')
      EXPECT_TRUE(plug->events.empty());
    else
    {
      ASSERT_EQ(plug->events.size(), 1u);
      EXPECT_EQ(plug->events[0].value, 3.) << "the cell, not the role";
      char name[32];
      snprintf(name, sizeof(name), "colour #%02X%02X%02X", start.R, start.G, start.B);
      EXPECT_EQ(plug->events[0].control, name);
      EXPECT_EQ(swatch->GetColor(kX1), start);
    }
  }
}

// A new colour chosen in the picker: a palette swatch clicked, then Select. Each step waits
// for what the one before did (the picker shown, then the colour it holds changed), never for
// a time. The cell takes the colour, the action reports it with the cell, and the server
// shows it.
TEST_F(GalleryTracksPadsX11, SwatchTakesAColourChosenInTheDesktopPicker)
{
  REQUIRE_DIALOG_DISPLAY();
  IVColorSwatchControl* swatch = OpenSwatch();
  ASSERT_TRUE(swatch);
  const IColor start = swatch->GetColor(kX1);
  const int startRgb = start.R << 16 | start.G << 8 | start.B;
  int chosen = startRgb;
  sashtest::Script::Step select = sashtest::Click("Select");
  select.ready = [&, found = select.ready] {
    return platform::testing::DialogColourNow(&chosen) && chosen != startRgb && found();
  };
  sashtest::Script script(
    {sashtest::ClickAt([](int* x, int* y) { return platform::testing::DialogSwatchOnScreen(2, x, y); }), select},
    false);
  plug->events.clear();
  const IRECT cell = swatch->GetCellRect(3);
  ASSERT_TRUE(XTest(At(cell.R - 4, cell.MH()) + " click 1"));
  ASSERT_TRUE(WaitFor([&] { return script.Done() && !platform::testing::DialogOnScreen(); }));
  ASSERT_NE(chosen, startRgb);
  const IColor now = swatch->GetColor(kX1);
  EXPECT_EQ(now.R << 16 | now.G << 8 | now.B, chosen);
  ASSERT_EQ(plug->events.size(), 1u);
  EXPECT_EQ(plug->events[0].value, 3.) << "the cell, not the role";
  char name[32];
  snprintf(name, sizeof(name), "colour #%06X", chosen);
  EXPECT_EQ(plug->events[0].control, name);
  EXPECT_FALSE(G()->ControlIsCaptured());
  auto shot = Shot(true);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->PixelAt((int)cell.R - 4, (int)cell.MH()) & 0xFFFFFF, (uint32_t)chosen) << "the cell on screen";
}

// ---- pictures ----

TEST_F(GalleryTracksPadsX11, SectionsAtRestAndPressed)
{
  QM_REQUIRE_DISPLAY();
  for (const char* section : {"Tracks", "Pads"})
    for (float scale : {1.f, 2.f})
    {
      SCOPED_TRACE(std::string(section) + " at " + std::to_string(scale));
      Open(section, scale);
      auto shot = ShotAtRest();
      ASSERT_TRUE(shot);
      const std::string name = std::string("gallery_") + (section[0] == 'T' ? "tracks" : "pads");
      EXPECT_TRUE(MatchesGolden(*shot, "controls", scale == 1.f ? name : name + "@2x", 8, 60));
      if (scale == 1.f)
      {
        // Held pressed: a range slider's high handle, the XY pad's handle.
        IRECT press;
        if (section[0] == 'T')
          for (auto* r : All<IVRangeSliderControl>())
            press = r->GetDirection() == kHorizontal ? r->GetHandleBounds(1) : press;
        else
          press = All<IVXYPadControl>()[0]->GetHandleBounds();
        // Nothing is drawn at rest: the next frame is the pressed one.
        const int framesBefore = View()->FramesDrawn();
        ASSERT_TRUE(XTest(At(press.MW(), press.MH()) + " mousedown 1"));
        ASSERT_TRUE(WaitFor([&] { return G()->ControlIsCaptured() && View()->FramesDrawn() > framesBefore; }));
        auto held = Shot();
        ASSERT_TRUE(XTest("mouseup 1"));
        ASSERT_TRUE(WaitFor([&] { return !G()->ControlIsCaptured(); }));
        ASSERT_TRUE(held);
        EXPECT_TRUE(MatchesGolden(*held, "controls", name + "_pressed", 8, 60));
      }
      plug->CloseWindow();
      window->Close();
      plug.reset();
      window = nullptr;
    }
}

}  // namespace
}  // namespace qmtest
