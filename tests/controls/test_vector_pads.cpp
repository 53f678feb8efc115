// The vector XY pad, plot, group and colour swatch on the recording canvas (and the swatch on
// the Linux platform class without a display, its colour picker answered through
// platform::testing): where the pad's handle sits and what a drag sends, the plot's graph
// area and its cached layer, the group's bounds and the gap in its frame, the swatch's cells
// and what choosing a colour changes and reports.
#include "ICanvas/Controls/IVColorSwatchControl.h"
#include "ICanvas/Controls/IVGroupControl.h"
#include "ICanvas/Controls/IVPlotControl.h"
#include "ICanvas/Controls/IVXYPadControl.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "controls/vector_fixture.h"
#include "icanvas/canvas_fixture.h"
#include "platform/Display.h"
#include "platform/Window.h"

namespace qmtest {
namespace {

class VPads : public CanvasTest
{
protected:
  void DrawOnly(IControl* c)
  {
    g->log.clear();
    c->Draw(*g);
  }
  int actions = 0;
};

// ---- XY pad ----

TEST_F(VPads, PadHandleSitsAtItsValuesInTheTravelArea)
{
  const struct
  {
    bool clips;
    double x, y;
    float cx, cy;
  } cases[] = {
    {true, 0., 0., 0.f, 120.f},  // the corners of the widget itself
    {true, 1., 1., 120.f, 0.f},   {false, 0., 0., 10.f, 110.f},  // inset by the handle radius
    {false, 1., 1., 110.f, 10.f}, {false, 0.5, 0.25, 60.f, 85.f},
  };
  for (const auto& c : cases)
  {
    auto* pad = static_cast<IVXYPadControl*>(
      g->AttachControl(new IVXYPadControl({0, 0, 120, 120}, {-1, -1}, "", BareStyle(), 10.f, c.clips, true)));
    pad->SetValue(c.x, 0);
    pad->SetValue(c.y, 1);
    EXPECT_EQ(pad->GetHandleBounds(), IRECT(c.cx - 10.f, c.cy - 10.f, c.cx + 10.f, c.cy + 10.f))
      << c.clips << " " << c.x << "," << c.y;
  }
}

TEST_F(VPads, PadDrawsFrameCrossAndAClippedRoundHandle)
{
  g->AttachControl(new IVXYPadControl({0, 0, 120, 120}, {-1, -1}, "", BareStyle(), 10.f, true, true));
  IRECTList rects;
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(BoxesPainted(g->log, "stroke", DEFAULT_FRCOLOR).front(), IRECT(0, 0, 120, 120));
  EXPECT_EQ(BoxesPainted(g->log, "stroke", DEFAULT_SHCOLOR), (std::vector<IRECT>{{60, 0, 60, 120}, {0, 60, 120, 60}}))
    << "the cross through the middle";
  EXPECT_EQ(g->Lines("clip ").back(), "clip 0.5,0.5,119.5,119.5") << "the handle is clipped inside the frame";

  // Without the cross and the clip.
  auto* loose = static_cast<IVXYPadControl*>(
    g->AttachControl(new IVXYPadControl({200, 0, 320, 120}, {-1, -1}, "", BareStyle(), 10.f, false, false)));
  DrawOnly(loose);
  EXPECT_TRUE(BoxesPainted(g->log, "stroke", DEFAULT_SHCOLOR).empty());
  EXPECT_TRUE(g->Lines("clip ").empty());
}

TEST_F(VPads, PadDragTakesBothValuesFromTheWholeControl)
{
  // Parameters 2 (default 0.5) and 1 (default 5 of 0..10); the label takes the top 19 points.
  auto* pad = static_cast<IVXYPadControl*>(
    g->AttachControl(new IVXYPadControl({20, 10, 120, 129}, {2, 1}, "XY", DEFAULT_STYLE, 8.f), -1));
  pad->SetActionFunction([this](IControl*) { ++actions; });
  EXPECT_EQ(pad->GetWidgetBounds().T, 29.f);
  // Pressed in the widget (the label does not take clicks), dragged to a point.
  const struct
  {
    float x, y;
    IMouseMod mod;
    double vx, vy;
  } cases[] = {
    {20, 10, IMouseMod(true), 0., 1.},  // top-left of the whole rectangle, label included
    {120, 129, IMouseMod(true), 1., 0.},
    {70, 69.5f, IMouseMod(true), 0.5, 0.5},
    {70, 69.5f, IMouseMod(true, false, true), 0.5, 0.5},  // shift changes nothing: the pad is absolute
  };
  for (const auto& c : cases)
  {
    plug.log.clear();
    actions = 0;
    Down(40, 100, c.mod);
    EXPECT_TRUE(g->IsCursorHidden()) << "hidden while dragging";
    g->OnMouseDrag({At(c.x, c.y, c.x - 40, c.y - 100, c.mod)});
    EXPECT_DOUBLE_EQ(pad->GetValue(0), c.vx) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(pad->GetValue(1), c.vy) << c.x << "," << c.y;
    Up(c.x, c.y);
    EXPECT_FALSE(g->IsCursorHidden());
    // Press, drag and release each send both values and run the action.
    const std::vector<std::string> sent = {"value 2 " + Fmt((float)c.vx), "value 1 " + Fmt((float)c.vy)};
    ASSERT_EQ(plug.log.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(plug.log.begin() + 4, plug.log.begin() + 6), sent);
    EXPECT_EQ(std::vector<std::string>(plug.log.begin() + 6, plug.log.begin() + 8), sent);
    EXPECT_EQ(plug.log.back(), "end 1");
    EXPECT_EQ(actions, 3);
  }
  // A drag far outside stays on the edges; the wheel does nothing.
  Down(70, 60);
  Drag(-500, 900, -570, 840);
  Up(-500, 900);
  EXPECT_DOUBLE_EQ(pad->GetValue(0), 0.);
  EXPECT_DOUBLE_EQ(pad->GetValue(1), 0.);
  g->OnMouseWheel(70, 60, IMouseMod(), 1.f);
  EXPECT_DOUBLE_EQ(pad->GetValue(0), 0.);
  // A double click puts both back to their defaults.
  g->OnMouseDblClick(70, 60, IMouseMod(true));
  Up(70, 60);
  EXPECT_DOUBLE_EQ(pad->GetValue(0), 0.5);
  EXPECT_DOUBLE_EQ(pad->GetValue(1), 0.5);
}

TEST_F(VPads, PressedPadHandleShowsThePressedFace)
{
  auto* pad = static_cast<IVXYPadControl*>(
    g->AttachControl(new IVXYPadControl({0, 0, 120, 120}, {-1, -1}, "", BareStyle(), 10.f)));
  Down(60, 60);
  DrawOnly(pad);
  EXPECT_FALSE(BoxesPainted(g->log, "fill", DEFAULT_PRCOLOR).empty());
  Up(60, 60);
  DrawOnly(pad);
  EXPECT_TRUE(BoxesPainted(g->log, "fill", DEFAULT_PRCOLOR).empty());
}

// ---- plot ----

TEST_F(VPads, PlotOfXIsADiagonalAcrossThePlotArea)
{
  const IColor red(255, 255, 0, 0);
  auto* plot = static_cast<IVPlotControl*>(g->AttachControl(
    new IVPlotControl({0, 0, 100, 120}, {{red, [](double x) { return x; }}}, 11, "", BareStyle(), 0.f, 1.f)));
  // One twelfth of the widget's height short of its top and bottom.
  EXPECT_EQ(plot->GetPlotBounds(), IRECT(0, 10, 100, 110));
  DrawOnly(plot);
  std::vector<PaintedPath> graphs;
  for (const auto& p : PaintedPaths(g->log))
    if (p.op == "stroke" && p.paint == PaintOf(red)) graphs.push_back(p);
  ASSERT_EQ(graphs.size(), 1u);
  ASSERT_EQ(graphs[0].points.size(), 11u);
  for (size_t j = 0; j < 11; ++j)
  {
    EXPECT_NEAR(graphs[0].points[j].first, 10.f * (float)j, 1e-3f) << j;
    EXPECT_NEAR(graphs[0].points[j].second, 110.f - 10.f * (float)j, 1e-3f) << j;
  }
  EXPECT_EQ(g->Lines("stroke (255,255,0,0)").front(), "stroke (255,255,0,0) w2") << "the track size";
  // The grid: 9 inner columns every 10 points and 11 inner rows every 10 points.
  std::vector<PaintedPath> strokes;
  for (const auto& p : PaintedPaths(g->log))
    if (p.op == "stroke") strokes.push_back(p);
  ASSERT_EQ(strokes.size(), 3u) << "grid, graph, frame";
  EXPECT_EQ(strokes[0].paint, PaintOf(DEFAULT_SHCOLOR));
  EXPECT_EQ(strokes[0].points.size(), 2u * (9 + 11));
  EXPECT_EQ(strokes[2].box, IRECT(0, 0, 100, 120));
}

TEST_F(VPads, PlotRangeScalesAndClampsNothing)
{
  const IColor blue(255, 0, 0, 255);
  const struct
  {
    float min, max;
    double value;
    float y;  // in the plot area 10..110
  } cases[] = {
    {-1.f, 1.f, 0., 60.f},
    {-1.f, 1.f, 1., 10.f},
    {0.f, 2.f, 3., -40.f},  // past the maximum the graph leaves the area, as the data says
    {1.f, 1.f, 5., 60.f},  // an empty range runs along the middle
  };
  for (const auto& c : cases)
  {
    auto* plot = static_cast<IVPlotControl*>(g->AttachControl(new IVPlotControl(
      {0, 0, 100, 120}, {{blue, [&](double) { return c.value; }}}, 1, "", BareStyle(), c.min, c.max)));
    DrawOnly(plot);
    std::vector<PaintedPath> graphs;
    for (const auto& p : PaintedPaths(g->log))
      if (p.op == "stroke" && p.paint == PaintOf(blue)) graphs.push_back(p);
    ASSERT_EQ(graphs.size(), 1u);
    ASSERT_EQ(graphs[0].points.size(), 2u) << "one sample point is taken as two";
    EXPECT_NEAR(graphs[0].points[0].second, c.y, 1e-3f) << c.min << ".." << c.max;
    EXPECT_NEAR(graphs[0].points[1].first, 100.f, 1e-3f);
  }
}

TEST_F(VPads, PlotInALayerDrawsItsContentOnceUntilAPlotIsAdded)
{
  const IColor red(255, 255, 0, 0), green(255, 0, 255, 0);
  auto* plot = static_cast<IVPlotControl*>(g->AttachControl(
    new IVPlotControl({0, 0, 100, 120}, {{red, [](double x) { return x * x; }}}, 20, "", BareStyle(), 0.f, 1.f, true)));
  IRECTList rects;
  auto graphsDrawn = [&] { return g->Lines("stroke (255,255,0,0)").size() + g->Lines("stroke (255,0,255,0)").size(); };
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(graphsDrawn(), 1u);
  EXPECT_EQ(g->Lines("bitmap ").size(), 1u) << "the layer is composited";
  plot->SetDirty(false);
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(graphsDrawn(), 0u) << "the cached layer is reused";
  EXPECT_EQ(g->Lines("bitmap ").size(), 1u);
  plot->AddPlotFunc(green, [](double x) { return 1. - x; });
  ASSERT_TRUE(Frame(rects)) << "adding a plot marks the control dirty";
  EXPECT_EQ(graphsDrawn(), 2u) << "both graphs drawn into a new layer";
  plot->SetTargetAndDrawRECTs({0, 0, 100, 100});
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(graphsDrawn(), 2u) << "a new size draws again";
}

// ---- group ----

TEST_F(VPads, GroupFromANameEnclosesItsControlsWithAGapForTheCaption)
{
  g->AttachControl(new Probe("a", {10, 50, 60, 80}, events), -1, "knobs");
  g->AttachControl(new Probe("b", {70, 40, 120, 90}, events), -1, "knobs");
  g->AttachControl(new Probe("c", {200, 200, 220, 220}, events), -1, "other");
  g->AttachControl(new Probe("none", {}, events), -1, "knobs");  // an all-zero rectangle is skipped
  auto* group = static_cast<IVGroupControl*>(g->AttachControl(new IVGroupControl("Knobs", "knobs", 5, 25, 5, 5)));
  EXPECT_EQ(group->GetRECT(), IRECT(5, 15, 125, 95));
  // The caption (5 letters of 9.5 points, 19 high) sits left, widened by 10 on each side; the
  // frame's top edge runs through its middle.
  EXPECT_EQ(group->GetLabelBounds(), IRECT(16, 15, 83.5f, 34));
  EXPECT_EQ(group->GetWidgetBounds(), IRECT(5, 24, 125, 95));
  DrawOnly(group);
  EXPECT_EQ(g->Lines("text "), (std::vector<std::string>{"text 'Knobs' 16,15,83.5,34"}));
  const auto frame = PaintedPaths(g->log);
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].op, "stroke");
  EXPECT_EQ(frame[0].paint, PaintOf(DEFAULT_SHCOLOR)) << "the shadow colour while shadows are on";
  EXPECT_EQ(g->Lines("move "), (std::vector<std::string>{"move 83.5,24.5"})) << "from the caption's right end";
  EXPECT_EQ(g->Lines("line ").back(), "line 16,24.5") << "around to its left end";
  EXPECT_EQ(g->Lines("arc ").size(), 4u);
  // It never takes the mouse: a click on its frame finds nothing.
  EXPECT_EQ(g->GetMouseControlIdx(6, 60), -1);
}

TEST_F(VPads, RoundedGroupFrameTurnsItsCornersByArcs)
{
  IVStyle s;
  s.roundness = 0.5f;
  s.drawShadows = false;
  auto* group = static_cast<IVGroupControl*>(g->AttachControl(new IVGroupControl({0, 0, 200, 100}, "", 10.f, s)));
  // No caption: the widget's top moves up by half the frame; the gap closes at the middle.
  const IRECT w = group->GetWidgetBounds();
  EXPECT_EQ(w, IRECT(0, -0.5f, 200, 100));
  DrawOnly(group);
  const float cr = 100.5f * 0.25f, h = 0.5f;
  EXPECT_EQ(g->Lines("arc "),
            (std::vector<std::string>{"arc " + Fmt(200 - cr - h) + "," + Fmt(w.T + cr + h) + " r" + Fmt(cr) + " 0-90",
                                      "arc " + Fmt(200 - cr - h) + "," + Fmt(100 - cr - h) + " r" + Fmt(cr) + " 90-180",
                                      "arc " + Fmt(cr + h) + "," + Fmt(100 - cr - h) + " r" + Fmt(cr) + " 180-270",
                                      "arc " + Fmt(cr + h) + "," + Fmt(w.T + cr + h) + " r" + Fmt(cr) + " 270-360"}));
  EXPECT_EQ(g->Lines("move ").front(), "move 100," + Fmt(w.T + h));
  EXPECT_EQ(g->Lines("stroke ").front(), "stroke " + PaintOf(DEFAULT_FRCOLOR) + " w1");
}

TEST_F(VPads, GroupWithFunctionsBuildsLaysOutAndHidesItsChildren)
{
  int resizes = 0;
  auto* group = static_cast<IVGroupControl*>(g->AttachControl(new IVGroupControl(
    {0, 0, 200, 100}, "Box", 10.f, DEFAULT_STYLE,
    [this](IContainerBase* c, const IRECT&) {
      c->AddChildControl(new Probe("x", {}, events));
      c->AddChildControl(new Probe("y", {}, events));
    },
    [&](IContainerBase* c, const IRECT& r) {
      ++resizes;
      c->GetChild(0)->SetTargetAndDrawRECTs(r.GetPadded(-20).GetFromLeft(60));
      c->GetChild(1)->SetTargetAndDrawRECTs(r.GetPadded(-20).GetFromRight(60));
    })));
  ASSERT_EQ(group->NChildren(), 2);
  EXPECT_EQ(group->GetChild(1)->GetRECT(), IRECT(120, 20, 180, 80));
  g->SetControlBounds(group, {0, 0, 300, 100});
  EXPECT_EQ(group->GetChild(1)->GetRECT(), IRECT(220, 20, 280, 80)) << "laid out again on a resize";
  EXPECT_GE(resizes, 2);
  group->Hide(true);
  EXPECT_TRUE(group->GetChild(0)->IsHidden() && group->GetChild(1)->IsHidden());
  // A group of a name that no control carries keeps its rectangle.
  group->SetBoundsBasedOnGroup("nobody", 1, 1, 1, 1);
  EXPECT_EQ(group->GetRECT(), IRECT(0, 0, 300, 100));
}

// ---- colour swatch ----

TEST_F(VPads, SwatchCellsFollowTheLayout)
{
  using L = IVColorSwatchControl::ECellLayout;
  const struct
  {
    L layout;
    std::vector<IRECT> cells;
  } cases[] = {
    {L::kHorizontal, {{2, 2, 98, 48}, {102, 2, 198, 48}, {202, 2, 298, 48}}},
    {L::kVertical, {{2, 2, 298, 14.6667f}, {2, 18.6667f, 298, 31.3333f}, {2, 35.3333f, 298, 48}}},
    {L::kGrid, {{2, 2, 98, 14.6667f}, {102, 2, 198, 14.6667f}, {202, 2, 298, 14.6667f}}},
  };
  for (const auto& c : cases)
  {
    auto* sw = static_cast<IVColorSwatchControl*>(g->AttachControl(
      new IVColorSwatchControl({0, 0, 300, 50}, "", nullptr, BareStyle(false), c.layout, {kX1, kFG, kBG})));
    ASSERT_EQ(sw->NCells(), 3);
    for (int k = 0; k < 3; ++k)
    {
      const IRECT r = sw->GetCellRect(k), w = c.cells[(size_t)k];
      EXPECT_NEAR(r.L, w.L, 1e-3f);
      EXPECT_NEAR(r.T, w.T, 1e-3f);
      EXPECT_NEAR(r.R, w.R, 1e-3f);
      EXPECT_NEAR(r.B, w.B, 1e-3f) << (int)c.layout << " cell " << k;
    }
  }
  // A tenth role in a grid covers the whole widget.
  auto* ten = static_cast<IVColorSwatchControl*>(g->AttachControl(new IVColorSwatchControl(
    {0, 0, 300, 300}, "", nullptr, BareStyle(false), L::kGrid, {kBG, kFG, kPR, kFR, kHL, kSH, kX1, kX2, kX3, kFG})));
  EXPECT_EQ(ten->GetCellRect(9), IRECT(2, 2, 298, 298));
  EXPECT_EQ(ten->GetCellRect(4), IRECT(102, 102, 198, 198));
}

TEST_F(VPads, SwatchDrawsLabelledCellsAndLightsTheOneUnderTheMouse)
{
  g->EnableMouseOver(true);
  Add("background", {});  // the first control never gets hover
  IVStyle s = BareStyle(false);
  s.colorSpec.SetColor(kX1, IColor(255, 10, 20, 30));
  auto* sw = static_cast<IVColorSwatchControl*>(g->AttachControl(new IVColorSwatchControl(
    {0, 0, 300, 40}, "", nullptr, s, IVColorSwatchControl::ECellLayout::kHorizontal, {kX1, kFG}, {"Ink"})));
  EXPECT_EQ(sw->GetStyle().valueText.mAlign, kAlignFar);
  EXPECT_EQ(sw->GetText().mAlign, kAlignFar);
  g->OnMouseOver(200, 20, IMouseMod());
  EXPECT_EQ(sw->GetCellUnderMouse(), 1);
  DrawOnly(sw);
  // Cell 0 (2..148) is labelled: its swatch is the right quarter; cell 1 is all swatch.
  EXPECT_EQ(BoxesPainted(g->log, "fill", IColor(255, 10, 20, 30)), (std::vector<IRECT>{{111.5f, 2, 148, 38}}));
  EXPECT_EQ(BoxesPainted(g->log, "fill", DEFAULT_FGCOLOR), (std::vector<IRECT>{{152, 2, 298, 38}}));
  EXPECT_EQ(BoxesPainted(g->log, "stroke", COLOR_DARK_GRAY), (std::vector<IRECT>{{111, 1.5f, 148.5f, 38.5f}}));
  EXPECT_EQ(BoxesPainted(g->log, "stroke", COLOR_GRAY), (std::vector<IRECT>{{151.5f, 1.5f, 298.5f, 38.5f}}));
  EXPECT_EQ(g->Lines("text "), (std::vector<std::string>{"text 'Ink' 2,2,104.2,38"}));
  g->OnMouseOut();
  EXPECT_EQ(sw->GetCellUnderMouse(), -1);
}

// The swatch on the Linux platform class without a display: the colour picker takes the
// answer a test sets through platform::testing.
class VSwatchPicker : public ::testing::Test
{
protected:
  VSwatchPicker()
  {
    plug.SetMakeGraphicsFunc([this] { return new ICanvasLinux(plug, 320, 60, 60, 1.f); });
    plug.SetLayoutFunc([this](ICanvas* g) {
      swatch = static_cast<IVColorSwatchControl*>(g->AttachControl(
        new IVColorSwatchControl({0, 0, 300, 50}, "", [this](int k, IColor c) { chosen.emplace_back(k, c); },
                                 BareStyle(false), IVColorSwatchControl::ECellLayout::kHorizontal, {kX3, kFG, kX1})));
    });
    window = platform::MakeRef<platform::Window>(platform::Rect{0, 0, 320, 60}, platform::Window::kTitled);
  }
  void SetUp() override
  {
    if (platform::IsDisplayOpen()) GTEST_SKIP() << "a display is open in this process: the picker would wait";
    plug.OpenWindow(window->ContentView());
    g = static_cast<ICanvasLinux*>(plug.GetUI());
  }
  ~VSwatchPicker() override
  {
    plug.CloseWindow();
    window->Close();
    platform::testing::ClearAnswers();
  }
  void Click(float x, float y)
  {
    IMouseInfo i;
    i.x = x, i.y = y, i.ms = IMouseMod(true);
    g->OnMouseDown({i});
  }

  NullPlug plug;
  platform::Ref<platform::Window> window;
  ICanvasLinux* g = nullptr;
  IVColorSwatchControl* swatch = nullptr;
  std::vector<std::pair<int, IColor>> chosen;
};

TEST_F(VSwatchPicker, ChosenColourChangesTheRoleAndReportsTheCell)
{
  g->SetAllControlsClean();
  platform::testing::SetColorAnswer(0x336699);
  Click(250, 25);  // cell 2, the role kX1
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].first, 2) << "the cell, not the role";
  EXPECT_EQ(chosen[0].second, IColor(255, 0x33, 0x66, 0x99));
  EXPECT_EQ(swatch->GetColor(kX1), IColor(255, 0x33, 0x66, 0x99));
  EXPECT_EQ(swatch->GetColor(kX3), DEFAULT_X3COLOR) << "other roles keep theirs";
  EXPECT_EQ(DEFAULT_STYLE.GetColor(kX1), DEFAULT_X1COLOR) << "only the swatch's own style changes";
  EXPECT_FALSE(g->ControlIsCaptured()) << "the picker's loop took the release: nothing stays captured";
  IRECTList rects;
  EXPECT_TRUE(g->IsDirty(rects));

  // Cancelled, or a press between the cells: nothing changes, nothing is reported.
  Click(50, 25);
  Click(100, 25);
  EXPECT_EQ(chosen.size(), 1u);
  EXPECT_EQ(swatch->GetColor(kX3), DEFAULT_X3COLOR);
  platform::testing::SetColorAnswer(0x102030);
  Click(100, 25);
  EXPECT_EQ(chosen.size(), 1u) << "between cells: no picker";
  Click(150, 25);
  ASSERT_EQ(chosen.size(), 2u) << "the answer was still there for the next cell";
  EXPECT_EQ(chosen[1].first, 1);
  EXPECT_EQ(swatch->GetColor(kFG), IColor(DEFAULT_FGCOLOR.A, 0x10, 0x20, 0x30)) << "opacity kept";
}

}  // namespace
}  // namespace qmtest
