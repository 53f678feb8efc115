// The vector track base and the range slider on the recording canvas: track and step-cell
// layout, what each track draws at its value, the range slider's fill and arrows, and its
// handles dragged through the graphics context's input (neighbours stop them, a miss changes
// nothing, a double click resets, values reach the plug-in object).
#include "ICanvas/Controls/IVRangeSliderControl.h"
#include "ICanvas/Controls/IVTrackControlBase.h"
#include "controls/vector_fixture.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

// The base with a plain Draw; keeps what each track was asked to draw.
class Tracks : public IVTrackControlBase
{
public:
  using IVTrackControlBase::IVTrackControlBase;
  void Draw(ICanvas& g) override
  {
    handles.clear();
    peaks.clear();
    named.clear();
    DrawWidget(g);
  }
  void DrawTrackName(ICanvas& g, const IRECT& r, int i) override
  {
    named.push_back(i);
    IVTrackControlBase::DrawTrackName(g, r, i);
  }
  void DrawTrackHandle(ICanvas& g, const IRECT& r, int i, bool above) override
  {
    handles.push_back(r);
    IVTrackControlBase::DrawTrackHandle(g, r, i, above);
  }
  void DrawPeak(ICanvas& g, const IRECT& r, int i, bool above) override
  {
    peaks.push_back(r);
    IVTrackControlBase::DrawPeak(g, r, i, above);
  }
  std::vector<IRECT> handles, peaks;
  std::vector<int> named;
};

class VTracks : public CanvasTest
{
protected:
  Tracks* AddTracks(const IRECT& r, int slots, int steps, EDirection dir, std::vector<const char*> names = {})
  {
    return static_cast<Tracks*>(
      g->AttachControl(new Tracks(r, "", BareStyle(), std::vector<int>((size_t)slots, -1), steps, dir, names)));
  }
  void DrawOnly(IControl* c)
  {
    g->log.clear();
    c->Draw(*g);
  }
};

TEST_F(VTracks, TracksShareTheWidgetAcrossTheirDirection)
{
  const struct
  {
    EDirection dir;
    int slots;
    IRECT r;
    std::vector<IRECT> want;
  } cases[] = {
    {kVertical, 3, {10, 20, 100, 80}, {{10, 20, 40, 80}, {40, 20, 70, 80}, {70, 20, 100, 80}}},
    {kHorizontal, 2, {0, 0, 50, 40}, {{0, 0, 50, 20}, {0, 20, 50, 40}}},
    {kVertical, 1, {5, 5, 25, 45}, {{5, 5, 25, 45}}},
  };
  for (const auto& c : cases)
  {
    Tracks* t = AddTracks(c.r, c.slots, 0, c.dir);
    EXPECT_EQ(t->GetWidgetBounds(), c.r);
    for (int i = 0; i < c.slots; ++i) EXPECT_EQ(t->GetTrackBounds(i), c.want[(size_t)i]) << i;
    EXPECT_TRUE(t->GetStepBounds().empty()) << "continuous: no cells";
  }
}

TEST_F(VTracks, ContinuousTrackFillsFromZeroWithAPeakAtTheValueEnd)
{
  Tracks* v = AddTracks({0, 0, 40, 100}, 2, 0, kVertical);
  v->SetValue(0.25, 0);
  v->SetValue(1., 1);
  DrawOnly(v);
  ASSERT_EQ(v->handles.size(), 2u);
  EXPECT_EQ(v->handles[0], IRECT(0, 75, 20, 100));
  EXPECT_EQ(v->handles[1], IRECT(20, 0, 40, 100));
  EXPECT_EQ(v->peaks[0], IRECT(0, 75, 20, 76)) << "one point thick at the top of the fill";
  // The fill in the foreground colour, the peak in the frame colour, each track framed.
  EXPECT_EQ(BoxesPainted(g->log, "fill", DEFAULT_FGCOLOR).size(), 2u);
  EXPECT_EQ(BoxesPainted(g->log, "stroke", DEFAULT_FRCOLOR), (std::vector<IRECT>{{0, 0, 20, 100}, {20, 0, 40, 100}}));

  Tracks* h = AddTracks({0, 0, 100, 20}, 1, 0, kHorizontal);
  h->SetValue(0.5, 0);
  DrawOnly(h);
  EXPECT_EQ(h->handles[0], IRECT(0, 0, 50, 20));
  EXPECT_EQ(h->peaks[0], IRECT(49, 0, 50, 20));
}

TEST_F(VTracks, SteppedTrackShowsTheOneCellAtItsValue)
{
  // Four steps make five cells; entry 0 is the bottom row (or the rightmost column).
  Tracks* v = AddTracks({0, 0, 10, 100}, 1, 4, kVertical);
  ASSERT_EQ(v->GetStepBounds().size(), 5u);
  EXPECT_EQ(v->GetStepBounds()[0], IRECT(0, 80, 10, 100));
  EXPECT_EQ(v->GetStepBounds()[4], IRECT(0, 0, 10, 20));
  const struct
  {
    double value;
    IRECT cell;
  } vertical[] = {
    {0., {0, 80, 10, 100}},  // zero still shows the lowest cell
    {0.25, {0, 60, 10, 80}},
    {0.5, {0, 40, 10, 60}},
    {1., {0, 0, 10, 20}},
  };
  for (const auto& c : vertical)
  {
    v->SetValue(c.value, 0);
    DrawOnly(v);
    ASSERT_EQ(v->handles.size(), 1u);
    EXPECT_EQ(v->handles[0], c.cell) << c.value;
    EXPECT_TRUE(v->peaks.empty()) << "no peak line on a stepped track";
  }

  Tracks* h = AddTracks({0, 0, 100, 10}, 1, 4, kHorizontal);
  EXPECT_EQ(h->GetStepBounds()[0], IRECT(80, 0, 100, 10));
  const struct
  {
    double value;
    IRECT cell;
  } horizontal[] = {{0., {0, 0, 20, 10}}, {0.5, {40, 0, 60, 10}}, {1., {80, 0, 100, 10}}};
  for (const auto& c : horizontal)
  {
    h->SetValue(c.value, 0);
    DrawOnly(h);
    EXPECT_EQ(h->handles[0], c.cell) << c.value;
  }
}

TEST_F(VTracks, NamesAreDrawnOnlyWhenAnyWasGiven)
{
  const struct
  {
    std::vector<const char*> names;
    std::vector<int> named;
    std::vector<std::string> texts;
  } cases[] = {
    {{}, {}, {}},
    {{"A", nullptr}, {0, 1}, {"text 'A' 0,0,20,50"}},
    {{nullptr, "Hi"}, {0, 1}, {"text 'Hi' 20,0,40,50"}},
    {{"Lo"}, {0, 1}, {"text 'Lo' 0,0,20,50"}},  // a missing name is empty
  };
  for (const auto& c : cases)
  {
    Tracks* t = AddTracks({0, 0, 40, 50}, 2, 0, kVertical, c.names);
    DrawOnly(t);
    EXPECT_EQ(t->named, c.named) << c.names.size();
    EXPECT_EQ(g->Lines("text "), c.texts) << c.names.size();
  }
}

TEST_F(VTracks, HoverLightsTheTrackUnderTheMouse)
{
  g->EnableMouseOver(true);
  Add("background", {});  // the first control never gets hover
  Tracks* t = AddTracks({0, 0, 60, 50}, 3, 0, kVertical);
  g->OnMouseOver(45, 10, IMouseMod());
  EXPECT_EQ(t->GetMouseOverTrack(), 2);
  DrawOnly(t);
  EXPECT_EQ(BoxesPainted(g->log, "fill", DEFAULT_HLCOLOR).size(), 1u) << "only the track under the mouse";
  g->OnMouseOut();
  EXPECT_EQ(t->GetMouseOverTrack(), -1);
}

// ---- range slider ----

class VRange : public VTracks
{
protected:
  // Plug-in parameters 2 ("Cutoff", default 0.5) and 1 ("Level", default 5 of 0..10).
  IVRangeSliderControl* AddRange(EDirection dir, const IRECT& r = {0, 0, 216, 60})
  {
    auto* c = new IVRangeSliderControl(r, {2, 1}, "", BareStyle(), dir, 8.f, 2.f);
    c->SetActionFunction([this](IControl*) { ++actions; });
    return static_cast<IVRangeSliderControl*>(g->AttachControl(c));
  }
  int actions = 0;
};

TEST_F(VRange, FillsBetweenItsHandlesWithArrowsPointingAtTheTrack)
{
  IVRangeSliderControl* s = AddRange(kHorizontal);
  // The track: the widget inset by the handle size, narrowed to 2 × trackSize about its middle.
  const IRECT track(8, 28, 208, 32);
  EXPECT_EQ(s->GetTrackBounds(0), track);
  EXPECT_EQ(s->GetTrackBounds(1), track);
  s->SetValue(0.25, 0);
  s->SetValue(0.75, 1);
  DrawOnly(s);
  EXPECT_EQ(BoxesPainted(g->log, "fill", DEFAULT_X1COLOR), (std::vector<IRECT>{{58, 28, 158, 32}}))
    << "the middle half of the track";
  // Handle 0 below the track, its arrow pointing up; handle 1 above the middle line, down.
  EXPECT_EQ(s->GetHandleBounds(0), IRECT(50, 32, 66, 48));
  EXPECT_EQ(s->GetHandleBounds(1), IRECT(150, 14, 166, 30));
  // The arrows sit in the handles less half the frame; up: the apex on top, down: at the bottom.
  std::vector<PaintedPath> faces;
  for (const auto& p : PaintedPaths(g->log))
    if (p.op == "fill" && p.paint == PaintOf(DEFAULT_FGCOLOR)) faces.push_back(p);
  ASSERT_EQ(faces.size(), 2u);
  const IRECT boxes[] = {{50.5f, 32.5f, 65.5f, 47.5f}, {150.5f, 14.5f, 165.5f, 29.5f}};
  const std::pair<float, float> apexes[] = {{58.f, 32.5f}, {158.f, 29.5f}};
  for (int i = 0; i < 2; ++i)
  {
    EXPECT_NEAR(faces[i].box.L, boxes[i].L, 0.01f) << i;
    EXPECT_NEAR(faces[i].box.T, boxes[i].T, 0.01f) << i;
    EXPECT_NEAR(faces[i].box.R, boxes[i].R, 0.01f) << i;
    EXPECT_NEAR(faces[i].box.B, boxes[i].B, 0.01f) << i;
    EXPECT_NEAR(faces[i].points[1].first, apexes[i].first, 0.01f) << i;
    EXPECT_NEAR(faces[i].points[1].second, apexes[i].second, 0.01f) << i;
  }

  // Vertical: handle 0 left of the middle line pointing right, handle 1 right of the track.
  IVRangeSliderControl* v = AddRange(kVertical, {0, 0, 60, 216});
  v->SetValue(0.5, 0);
  v->SetValue(1., 1);
  EXPECT_EQ(v->GetTrackBounds(0), IRECT(28, 8, 32, 208));
  EXPECT_EQ(v->GetHandleBounds(0), IRECT(14, 100, 30, 116));
  EXPECT_EQ(v->GetHandleBounds(1), IRECT(32, 0, 48, 16));
}

TEST_F(VRange, HandlesAreDraggedBetweenTheirNeighbours)
{
  IVRangeSliderControl* s = AddRange(kHorizontal);
  s->SetValue(0.25, 0);
  s->SetValue(0.75, 1);
  plug.log.clear();
  // Press handle 0 (no hover event first) and drag it far past handle 1: it stops there.
  const IRECT h0 = s->GetHandleBounds(0);
  Down(h0.MW(), h0.MH());
  EXPECT_NEAR(s->GetValue(0), 0.269, 1e-9) << "the press snaps to the pointer across the widget";
  Drag(180, h0.MH(), 100, 0);
  EXPECT_DOUBLE_EQ(s->GetValue(0), 0.75);
  Drag(300, h0.MH(), 120, 0);
  EXPECT_DOUBLE_EQ(s->GetValue(0), 0.75);
  Up(300, h0.MH());
  EXPECT_DOUBLE_EQ(s->GetValue(1), 0.75) << "the upper handle stays";
  EXPECT_EQ(plug.log.front(), "begin 2");
  EXPECT_EQ(plug.log.back(), "end 1");
  EXPECT_NE(std::find(plug.log.begin(), plug.log.end(), "value 2 0.75"), plug.log.end());
  EXPECT_EQ(std::count_if(plug.log.begin(), plug.log.end(), [](auto& l) { return l.rfind("value 1", 0) == 0; }), 0)
    << "only the dragged slot is sent";
  EXPECT_EQ(actions, 3);

  // Handle 1 cannot go below handle 0.
  const IRECT h1 = s->GetHandleBounds(1);
  Down(h1.MW(), h1.MH());
  Drag(0, h1.MH(), -200, 0);
  Up(0, h1.MH());
  EXPECT_DOUBLE_EQ(s->GetValue(1), s->GetValue(0));
}

TEST_F(VRange, PressThatMissesEveryHandleChangesNothing)
{
  IVRangeSliderControl* s = AddRange(kHorizontal);
  s->SetValue(0.25, 0);
  s->SetValue(0.75, 1);
  plug.log.clear();
  for (auto [x, y] : {std::pair{108.f, 30.f}, {5.f, 5.f}, {210.f, 55.f}})
  {
    Down(x, y);
    Drag(x + 20, y, 20, 0);
    Up(x + 20, y);
  }
  EXPECT_DOUBLE_EQ(s->GetValue(0), 0.25);
  EXPECT_DOUBLE_EQ(s->GetValue(1), 0.75);
  EXPECT_EQ(actions, 0);
  for (const std::string& l : plug.log) EXPECT_EQ(l.rfind("value", 0), std::string::npos) << l;
}

TEST_F(VRange, HoverAndPressLightTheHandle)
{
  g->EnableMouseOver(true);
  Add("background", {});  // the first control never gets hover
  IVRangeSliderControl* s = AddRange(kHorizontal);
  s->SetValue(0.25, 0);
  s->SetValue(0.75, 1);
  const IRECT h1 = s->GetHandleBounds(1);
  g->OnMouseOver(h1.MW(), h1.MH(), IMouseMod());
  EXPECT_EQ(s->GetMouseOverHandle(), 1);
  DrawOnly(s);
  EXPECT_EQ(BoxesPainted(g->log, "fill", DEFAULT_HLCOLOR).size(), 1u);
  Down(h1.MW(), h1.MH());
  DrawOnly(s);
  EXPECT_EQ(BoxesPainted(g->log, "fill", DEFAULT_PRCOLOR).size(), 1u) << "pressed face";
  Up(h1.MW(), h1.MH());
  DrawOnly(s);
  EXPECT_TRUE(BoxesPainted(g->log, "fill", DEFAULT_PRCOLOR).empty());
  g->OnMouseOut();
  EXPECT_EQ(s->GetMouseOverHandle(), -1);
}

TEST_F(VRange, DoubleClickResetsToTheParameterDefaults)
{
  IVRangeSliderControl* s = AddRange(kHorizontal);
  s->SetValue(0.1, 0);
  s->SetValue(0.9, 1);
  // On the track: its first slot; beside the track (on a handle): every slot.
  g->OnMouseDblClick(30, 30, IMouseMod(true));
  Up(30, 30);
  EXPECT_DOUBLE_EQ(s->GetValue(0), 0.5);
  EXPECT_DOUBLE_EQ(s->GetValue(1), 0.9);
  s->SetValue(0.1, 0);
  const IRECT h1 = s->GetHandleBounds(1);
  g->OnMouseDblClick(h1.MW(), h1.MH(), IMouseMod(true));
  EXPECT_DOUBLE_EQ(s->GetValue(0), 0.5);
  EXPECT_DOUBLE_EQ(s->GetValue(1), 0.5);
}

}  // namespace
}  // namespace qmtest
