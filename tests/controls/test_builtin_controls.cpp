// The graphics context's own controls: the panel background, value bubbles, the frame-rate
// display and the corner resizer, driven headless through the context's entry points.
#include <chrono>

#include "ICanvas/Controls/IBubbleControl.h"
#include "ICanvas/Controls/ICornerResizerControl.h"
#include "ICanvas/Controls/IFPSDisplayControl.h"
#include "ICanvas/Controls/IPanelControl.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

using Clock = std::chrono::steady_clock;

class Builtin : public CanvasTest
{
protected:
  static double MsSince(Clock::time_point t)
  {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }
};

TEST_F(Builtin, PanelFillsItsPatternAndFramesOnlyWhenAsked)
{
  for (bool frame : {false, true})
  {
    IPanelControl panel(IRECT(10, 10, 50, 30), COLOR_BLUE, frame);
    g->log.clear();
    panel.Draw(*g);
    EXPECT_EQ(g->Lines("fill").at(0), "fill (255,0,0,255) rule0");
    EXPECT_EQ(g->Lines("stroke").size(), frame ? 1u : 0u);
    if (frame)
    {
      EXPECT_EQ(g->Lines("stroke")[0], "stroke (255,240,240,240) w1");
    }
  }
  Add("on top", IRECT(0, 0, 10, 10));
  g->AttachPanelBackground(COLOR_GRAY);
  ASSERT_NE(dynamic_cast<IPanelControl*>(g->GetControl(0)), nullptr);
  EXPECT_EQ(g->GetControl(0)->GetRECT(), g->GetBounds());
  EXPECT_TRUE(g->GetControl(0)->GetIgnoreMouse());
}

TEST_F(Builtin, BubbleFlipsAtTheEdgesAndDrawsItsArrowThere)
{
  g->AttachBubbleControl();
  IBubbleControl* b = g->GetBubbleControl(0);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsHidden());
  Probe* left = Add("left", IRECT(10, 100, 30, 120));
  Probe* right = Add("right", IRECT(360, 100, 380, 120));
  Probe* top = Add("top", IRECT(100, 5, 120, 25));
  const struct
  {
    IControl* caller;
    float x, y;
    EDirection dir;
    int arrow;
    IRECT bounds;
  } cases[] = {
    // "abc" at 14 points measures 21 x 14; with the 50 x 30 minimum, margins 5 and shadow 10.
    {left, 30, 110, kHorizontal, 3, {30, 85, 110, 135}},
    {right, 380, 110, kHorizontal, 1, {280, 85, 360, 135}},  // flipped to the caller's left
    {left, 20, 100, kVertical, 2, {-20, 50, 60, 100}},
    {top, 110, 5, kVertical, 0, {70, 25, 150, 75}},  // flipped below the caller
  };
  for (const auto& c : cases)
  {
    g->ShowBubbleControl(c.caller, c.x, c.y, "abc", c.dir, IRECT(0, 0, 50, 30));
    EXPECT_EQ(b->GetArrowDirection(), c.arrow);
    EXPECT_EQ(b->GetBubbleBounds(), c.bounds) << Fmt(b->GetBubbleBounds());
    EXPECT_FALSE(b->IsHidden());
    EXPECT_STREQ(b->GetStr(), "abc");
  }
  // The arrow on the right edge points at r.R + 10 on r's vertical middle.
  g->ShowBubbleControl(right, 380, 110, "abc", kHorizontal, IRECT(0, 0, 50, 30));
  g->log.clear();
  b->Draw(*g);
  const IRECT r = b->GetBubbleBounds().GetPadded(-10);
  EXPECT_NE(std::find(g->log.begin(), g->log.end(), "line " + Fmt(r.R + 10) + "," + Fmt(r.MH())), g->log.end());
  EXPECT_EQ(g->Lines("fill").at(0), "fill (255,255,255,255) rule0 preserve");
  EXPECT_EQ(g->Lines("stroke").at(0), "stroke (255,0,0,0) w2");
  EXPECT_EQ(g->Lines("text").at(0), "text 'abc' " + Fmt(r));
}

TEST_F(Builtin, BubbleFadesInHoldsAndFadesOutNeverPastItsOpacity)
{
  g->AttachBubbleControl();
  IBubbleControl* b = g->GetBubbleControl(0);
  Probe* caller = Add("caller", IRECT(10, 100, 30, 120));
  const auto start = Clock::now();
  g->ShowBubbleControl(caller, 30, 110, "v", kHorizontal);
  EXPECT_EQ(b->GetState(), IBubbleControl::kFadingIn);
  float highest = 0.f;
  bool sawShown = false, sawFadeOut = false;
  ASSERT_TRUE(TickUntil(
    *g, [&] { return b->IsHidden(); },
    [&] {
      highest = std::max(highest, b->GetOpacity());
      sawShown |= b->GetState() == IBubbleControl::kShown;
      sawFadeOut |= b->GetState() == IBubbleControl::kFadingOut;
    }));
  EXPECT_GE(MsSince(start), 200 + 1000 + 200);
  EXPECT_LE(highest, 0.95f);
  EXPECT_FLOAT_EQ(highest, 0.95f);
  EXPECT_TRUE(sawShown && sawFadeOut);
  EXPECT_EQ(b->GetState(), IBubbleControl::kHidden);
  EXPECT_EQ(b->GetOpacity(), 0.f);
}

TEST_F(Builtin, BubbleStaysWhileItsCallerIsPressed)
{
  g->AttachBubbleControl();
  IBubbleControl* b = g->GetBubbleControl(0);
  Probe* caller = Add("caller", IRECT(10, 100, 30, 120));
  Down(20, 110);
  const auto start = Clock::now();
  g->ShowBubbleControl(caller, 30, 110, "v", kHorizontal);
  // Well past fade-in and hold, the bubble still shows.
  ASSERT_TRUE(TickUntil(*g, [&] { return MsSince(start) > 1800; }));
  EXPECT_EQ(b->GetState(), IBubbleControl::kShown);
  Up(20, 110);
  ASSERT_TRUE(TickUntil(*g, [&] { return b->IsHidden(); }));
}

TEST_F(Builtin, FrameRateDisplayReadsItsSamplesAndCyclesOnClicks)
{
  IFPSDisplayControl fps(IRECT(10, 10, 210, 60));
  for (int i = 0; i < IFPSDisplayControl::kNumSamples; ++i) fps.Update(1.f / 60.f);
  std::string upper, lower;
  fps.GetReadings(upper, lower);
  EXPECT_EQ(upper, "60.00 FPS");
  EXPECT_EQ(lower, "16.67 ms");
  g->log.clear();
  fps.Draw(*g);
  // The graph runs level at about 60/80 of the inner height above its bottom (inner: 12..58).
  int levelPoints = 0;
  for (const std::string& l : g->Lines("line "))
    levelPoints += std::abs(std::stof(l.substr(l.find(',') + 1)) - (58.f - 0.75f * 46.f)) < 0.05f;
  EXPECT_EQ(levelPoints, 100);
  EXPECT_EQ(g->Lines("text '60.00 FPS'").size(), 1u);

  g->ShowFPSDisplay(true);
  IFPSDisplayControl* shown = g->GetFPSDisplay();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetRECT(), IRECT(10, 10, 210, 60));
  EXPECT_TRUE(shown->IsDirty()) << "redrawn every frame";
  const IFPSDisplayControl::EStyle expected[] = {IFPSDisplayControl::kFrameTime, IFPSDisplayControl::kPercentage,
                                                 IFPSDisplayControl::kFPS};
  for (auto style : expected)
  {
    Down(50, 30);
    Up(50, 30);
    EXPECT_EQ(shown->GetStyleKind(), style);
  }
  // Frames feed it one sample each.
  IRECTList rects;
  Frame(rects);
  EXPECT_FALSE(g->Lines("text 'Frame Time'").empty());
  g->EnableMouseOver(true);
  g->OnMouseOver(50, 30, IMouseMod());
  g->ShowFPSDisplay(false);
  EXPECT_EQ(g->GetMouseOverControl(), nullptr);
}

TEST_F(Builtin, CornerResizerSitsInTheCornerAndFollowsTheDrawScale)
{
  ICornerResizerControl r(IRECT(0, 0, 1768, 1340), 32);
  EXPECT_EQ(r.GetRECT(), IRECT(1737, 1309, 1767, 1339));

  g->AttachCornerResizer(kResizeModeScale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, 32);
  ICornerResizerControl* attached = g->GetCornerResizer();
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->GetRECT(), IRECT(368, 268, 400, 300));
  g->Resize(400, 300, 0.5f);
  EXPECT_EQ(attached->GetRECT(), IRECT(336, 236, 400, 300)) << "64 points show as 32 at draw scale 0.5";
  g->SetScreenScale(1.f);
  EXPECT_EQ(attached->GetRECT(), IRECT(336, 236, 400, 300));
  // A second resizer is refused.
  g->AttachCornerResizer(new ICornerResizerControl(g->GetBounds(), 10));
  EXPECT_EQ(g->GetCornerResizer(), attached);
}

TEST_F(Builtin, CornerResizerCursorColoursDragAndRestore)
{
  g->AttachCornerResizer(kResizeModeScale, false, COLOR_TRANSLUCENT, COLOR_RED, COLOR_GREEN, 20);
  ICornerResizerControl* r = g->GetCornerResizer();
  g->EnableMouseOver(true);
  g->SetMouseCursor(kHand);
  g->OnMouseOver(390, 290, IMouseMod());
  g->OnMouseOver(391, 291, IMouseMod());
  EXPECT_EQ(g->GetCursorKind(), kSizeNWSE);
  auto colour = [&] {
    g->log.clear();
    r->Draw(*g);
    return g->Lines("fill").at(0);
  };
  EXPECT_EQ(colour(), "fill (255,255,0,0) rule0");
  g->OnMouseOver(100, 100, IMouseMod());
  EXPECT_EQ(g->GetCursorKind(), kHand) << "the cursor saved by the first hover comes back";
  EXPECT_EQ(colour(), "fill (10,0,0,0) rule0");

  // A drag resizes the window by scale, its corner kept 10 beyond the pointer as at the
  // press; the double click restores size and scale 1.
  Down(390, 290);
  EXPECT_TRUE(g->IsDragResizing());
  EXPECT_EQ(colour(), "fill (255,0,255,0) rule0");
  g->OnMouseDrag({At(790, 590, 400, 300)});
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 2.f);
  Up(790, 590);
  EXPECT_FALSE(g->IsDragResizing());
  EXPECT_TRUE(g->OnMouseDblClick(395, 295, IMouseMod(true)));
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.f);
  EXPECT_EQ(g->Width(), 400);
}

// The handle stays in the window's bottom-right corner, at its full size on the screen,
// through a drag and a double click, whichever way the window is resized. By size the corner
// moves away from where the handle was made.
TEST_F(Builtin, CornerResizerStaysInTheCornerThroughDragAndRestore)
{
  const struct
  {
    EUIResizerMode mode;
    // Where the drag ends (400 x 300 at first, pressed at 390, 290: the corner follows 10
    // beyond the pointer).
    float toX, toY;
    int width, height;
    float scale;
  } cases[] = {{kResizeModeScale, 590, 440, 400, 300, 1.5f}, {kResizeModeSize, 490, 340, 500, 350, 1.f}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.mode);
    g->RemoveAllControls();
    g->Resize(400, 300, 1.f);
    g->AttachCornerResizer(c.mode, false, COLOR_TRANSLUCENT, COLOR_RED, COLOR_GREEN, 20);
    ICornerResizerControl* r = g->GetCornerResizer();
    // Pressed where the pointer hovers, as a user does.
    g->EnableMouseOver(true);
    g->OnMouseOver(390, 290, IMouseMod());
    Down(390, 290);
    g->OnMouseDrag({At(c.toX, c.toY, c.toX - 390, c.toY - 290)});
    // What the drag changed is drawn before the release: the release itself redraws the
    // handle, out of its drag colour.
    g->SetAllControlsClean();
    Up(c.toX, c.toY);
    EXPECT_TRUE(r->IsDirty()) << "the handle would keep its drag colour";
    ASSERT_EQ(g->Width(), c.width);
    ASSERT_EQ(g->Height(), c.height);
    ASSERT_FLOAT_EQ(g->GetDrawScale(), c.scale);
    EXPECT_EQ(r->GetRECT(), IRECT(c.width - 20 / c.scale, c.height - 20 / c.scale, c.width, c.height))
      << "after the drag: " << Fmt(r->GetRECT());
    EXPECT_TRUE(g->OnMouseDblClick(r->GetRECT().MW(), r->GetRECT().MH(), IMouseMod(true)));
    ASSERT_EQ(g->Width(), 400);
    ASSERT_EQ(g->GetDrawScale(), 1.f);
    EXPECT_EQ(r->GetRECT(), IRECT(380, 280, 400, 300)) << "after the restore: " << Fmt(r->GetRECT());
  }
}

// A drag stops where the window would leave the work area (the room the platform gives): by
// scale the axis that gives the smaller scale still leads, by size each axis stops by itself.
// A window already larger than the room on an axis keeps its size there unless the pointer
// asks for less. Pressed at (390, 290) of the 400 x 300 editor, the corner follows 10 beyond
// the pointer.
TEST_F(Builtin, CornerResizerStopsWhereTheWorkAreaEnds)
{
  const struct
  {
    const char* what;
    EUIResizerMode mode;
    float roomW, roomH;
    float toX, toY;
    int width, height;
    float scale;
  } cases[] = {
    {"inside the room, by scale", kResizeModeScale, 1000, 700, 590, 440, 400, 300, 1.5f},
    {"past the bottom, by scale: the height stops at 2", kResizeModeScale, 1200, 600, 990, 740, 400, 300, 2.f},
    {"past the right, by scale: the width stops at 1.5", kResizeModeScale, 600, 900, 990, 740, 400, 300, 1.5f},
    {"past both, by size", kResizeModeSize, 500, 350, 990, 740, 500, 350, 1.f},
    {"past the bottom, by size", kResizeModeSize, 1000, 350, 590, 740, 600, 350, 1.f},
    {"taller than the room: kept", kResizeModeSize, 1000, 200, 590, 390, 600, 300, 1.f},
    {"taller than the room: shorter by the pointer", kResizeModeSize, 1000, 200, 590, 240, 600, 250, 1.f},
    {"taller than the room, by scale: not rescaled for it", kResizeModeScale, 1000, 200, 990, 740, 400, 300, 1.f},
  };
  for (const auto& c : cases)
  {
    g->RemoveAllControls();
    g->Resize(400, 300, 1.f);
    g->AttachCornerResizer(c.mode, false, COLOR_TRANSLUCENT, COLOR_RED, COLOR_GREEN, 20);
    g->roomW = c.roomW;
    g->roomH = c.roomH;
    // The pointer in window pixels, given in points of the draw scale of the moment.
    auto dragTo = [&](float x, float y) { g->OnMouseDrag({At(x / g->GetDrawScale(), y / g->GetDrawScale())}); };
    Down(390, 290);
    // Half way first: the room holds at every step.
    dragTo((390 + c.toX) / 2, (290 + c.toY) / 2);
    dragTo(c.toX, c.toY);
    Up(c.toX / g->GetDrawScale(), c.toY / g->GetDrawScale());
    EXPECT_EQ(g->Width(), c.width) << c.what;
    EXPECT_EQ(g->Height(), c.height) << c.what;
    EXPECT_FLOAT_EQ(g->GetDrawScale(), c.scale) << c.what;
  }
}

TEST_F(Builtin, RemovingAllControlsDeletesTheSpecialOnes)
{
  g->AttachCornerResizer();
  g->AttachBubbleControl();
  g->AttachBubbleControl(new IBubbleControl());
  g->ShowFPSDisplay(true);
  int visited = 0;
  g->ForAllControlsFunc([&](IControl*) { ++visited; });
  EXPECT_EQ(visited, 4);
  g->RemoveAllControls();
  EXPECT_EQ(g->GetCornerResizer(), nullptr);
  EXPECT_EQ(g->NBubbleControls(), 0);
  EXPECT_FALSE(g->ShowingFPSDisplay());
}

}  // namespace
}  // namespace qmtest
