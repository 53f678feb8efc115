// The drawing cycle through the recording back end: which controls draw, in which order,
// clipped to which region, and how the dirty rectangles are reduced.
#include "canvas_fixture.h"

namespace {

using namespace qmtest;

// The rectangles of a list, as text.
std::vector<std::string> Rects(const IRECTList& l)
{
  std::vector<std::string> out;
  for (int i = 0; i < l.Size(); ++i) out.push_back(Fmt(l.Get(i)));
  return out;
}

TEST_F(CanvasTest, OnlyDirtyControlsDrawEachClippedToItsPass)
{
  Probe* a = Add("a", IRECT(10, 10, 20, 20));
  Add("b", IRECT(100, 10, 120, 20));
  IRECTList rects;
  ASSERT_TRUE(Frame(rects));  // the first frame draws everything
  ASSERT_FALSE(Frame(rects)) << "a clean frame draws nothing";
  EXPECT_TRUE(g->log.empty());

  a->SetDirty(false);
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(Rects(rects), std::vector<std::string>{"9,9,21,21"});
  EXPECT_EQ(events, std::vector<std::string>{"a draw"});
  EXPECT_EQ(g->Lines("clip"), std::vector<std::string>{"clip 9,9,21,21"});
  EXPECT_EQ(g->log.front(), "begin");
  EXPECT_EQ(g->log.back(), "end");
}

TEST_F(CanvasTest, DirtyRectangleIsPaddedAndDrawnPixelAligned)
{
  g->SetScreenScale(2.f);
  Probe* a = Add("a", IRECT(10, 10, 20, 20));
  IRECTList rects;
  ASSERT_TRUE(g->IsDirty(rects));
  EXPECT_EQ(Rects(rects), std::vector<std::string>{"9.25,9.25,20.75,20.75"});
  g->SetAllControlsClean();
  g->log.clear();
  g->Draw(rects);
  EXPECT_EQ(g->Lines("clip"), std::vector<std::string>{"clip 9,9,21,21"});
  EXPECT_FALSE(a->IsDirty());
}

TEST_F(CanvasTest, ChildIsKeptInsideItsParent)
{
  Probe* parent = Add("parent", IRECT(0, 0, 100, 100));
  Probe* child = Add("child", IRECT(95, 10, 105, 20));
  Probe* outside = Add("outside", IRECT(200, 10, 210, 20));
  child->SetParent(parent);
  outside->SetParent(parent);
  IRECTList rects;
  Frame(rects);
  child->SetDirty(false);
  rects.Clear();
  ASSERT_TRUE(g->IsDirty(rects));
  EXPECT_EQ(Rects(rects), std::vector<std::string>{"88.25,9.25,99.75,20.75"});

  // A child wholly outside its parent never draws.
  outside->SetDirty(false);
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(std::count(events.begin(), events.end(), "outside draw"), 0);
}

TEST_F(CanvasTest, HiddenControlsLeaveTheirAreaToTheControlsBelow)
{
  Probe* bg = Add("bg", IRECT(0, 0, 400, 300));
  Probe* knob = Add("knob", IRECT(10, 10, 20, 20));
  IRECTList rects;
  Frame(rects);
  knob->Hide(true);
  ASSERT_TRUE(Frame(rects));  // hidden but dirty: its area is redrawn
  EXPECT_EQ(events, std::vector<std::string>{"bg draw"});

  // The background at index 0 draws even when hidden; no other hidden control does.
  bg->Hide(true);
  knob->SetDirty(false);
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(events, std::vector<std::string>{"bg draw"});
}

TEST_F(CanvasTest, DisabledControlsStillDraw)
{
  Probe* a = Add("a", IRECT(10, 10, 20, 20));
  IRECTList rects;
  Frame(rects);
  a->SetDisabled(true);
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(events, std::vector<std::string>{"a draw"});
  EXPECT_EQ(a->GetBlend().mWeight, 0.25f);
}

TEST_F(CanvasTest, ControlsAddedAndRemovedWhileDrawing)
{
  Probe* a = Add("a", IRECT(0, 0, 50, 50));
  Add("b", IRECT(0, 0, 50, 50));
  IRECTList rects;
  Frame(rects);
  // While drawing, a attaches a control above everything and removes b.
  a->onDraw = [&] {
    a->onDraw = nullptr;
    g->RemoveControl(1);
    g->AttachControl(new Probe("c", IRECT(0, 0, 50, 50), events));
  };
  a->SetDirty(false);
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(events, (std::vector<std::string>{"a draw", "c draw"}));
  EXPECT_EQ(g->NControls(), 2);
  // Removal marked everything dirty: the next frame draws again, without b.
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(events, (std::vector<std::string>{"a draw", "c draw"}));
}

TEST_F(CanvasTest, DisplayTickAndAnimationsRunEvenWithNothingToDraw)
{
  Probe* a = Add("a", IRECT(0, 0, 10, 10));
  IRECTList rects;
  Frame(rects);
  int ticks = 0;
  g->SetDisplayTickFunc([&] { ++ticks; });
  EXPECT_FALSE(Frame(rects));
  EXPECT_EQ(ticks, 1);
  // An animating control is dirty on every tick until its animation ends.
  a->SetAnimation([](IControl* c) { c->OnEndAnimation(); });
  EXPECT_TRUE(Frame(rects)) << "an animation that ends redraws its control once";
  EXPECT_FALSE(Frame(rects));
  a->SetAnimation([](IControl*) {});
  EXPECT_TRUE(Frame(rects));
  EXPECT_TRUE(Frame(rects));
}

TEST_F(CanvasTest, StrictDrawingIsOnePassOverTheUnion)
{
  Probe* a = Add("a", IRECT(0, 0, 10, 10));
  Probe* b = Add("b", IRECT(100, 100, 110, 110));
  IRECTList rects;
  Frame(rects);
  g->SetStrictDrawing(true);
  a->SetDirty(false);
  b->SetDirty(false);
  ASSERT_TRUE(Frame(rects));
  EXPECT_EQ(g->Lines("clip"), (std::vector<std::string>{"clip -1,-1,11,11", "clip 99,99,111,111"}));
  EXPECT_EQ(std::count(g->log.begin(), g->log.end(), "begin"), 1);
  EXPECT_EQ(Rects(rects).size(), 2u);  // the list itself is left as it was

  g->SetStrictDrawing(false);
  a->SetDirty(false);
  b->SetDirty(false);
  ASSERT_TRUE(Frame(rects));
  // One pass per rectangle, each control clipped to its own.
  EXPECT_EQ(g->Lines("clip"), (std::vector<std::string>{"clip -1,-1,11,11", "clip 99,99,111,111"}));
}

TEST(RectList, OptimizeTable)
{
  const struct
  {
    std::vector<IRECT> in;
    std::vector<std::string> out;
  } cases[] = {
    {{{0, 0, 10, 10}, {0, 0, 10, 10}}, {"0,0,10,10"}},  // identical: one
    {{{0, 0, 10, 10}, {10, 0, 20, 10}}, {"0,0,20,10"}},  // touching: merged
    {{{0, 0, 10, 10}, {5, 0, 15, 10}}, {"0,0,15,10"}},  // overlap shrunk, merged
    {{{0, 0, 10, 10}, {2, 2, 4, 4}}, {"0,0,10,10"}},  // contained: dropped
    {{{2, 2, 4, 4}, {0, 0, 10, 10}}, {"0,0,10,10"}},
    {{{0, 0, 10, 10}, {20, 20, 30, 30}}, {"0,0,10,10", "20,20,30,30"}},  // apart: both stay
  };
  for (const auto& c : cases)
  {
    IRECTList l;
    for (const IRECT& r : c.in) l.Add(r);
    l.Optimize();
    EXPECT_EQ(Rects(l), c.out);
  }
}

// Overlapping rectangles that cannot be shrunk are split; whatever the order, the result
// covers exactly the input's area with no overlap.
TEST(RectList, OptimizeCoversTheSameAreaWithoutOverlap)
{
  const std::vector<std::vector<IRECT>> inputs = {
    {{0, 0, 10, 10}, {5, 5, 15, 15}},
    {{5, 5, 15, 15}, {0, 0, 10, 10}},
    {{0, 0, 10, 10}, {5, -5, 15, 5}},
    {{0, 0, 20, 4}, {8, 0, 12, 20}, {0, 16, 20, 20}},
    {{0, 0, 10, 10}, {3, 3, 20, 6}, {6, -5, 8, 30}},
  };
  // And sets of two to five rectangles on a whole-point grid, from a fixed seed.
  std::vector<std::vector<IRECT>> all = inputs;
  unsigned seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 16) % (unsigned)n);
  };
  for (int set = 0; set < 200; ++set)
  {
    std::vector<IRECT> in;
    for (int k = 2 + next(4); k > 0; --k)
    {
      const float l = (float)next(16), t = (float)next(16);
      in.push_back({l, t, l + 1.f + (float)next(12), t + 1.f + (float)next(12)});
    }
    all.push_back(in);
  }
  for (const auto& in : all)
  {
    IRECTList l;
    for (const IRECT& r : in) l.Add(r);
    l.Optimize();
    // Sample the plane on a half-point grid.
    for (float y = -6.f; y < 31.f; y += 0.5f)
      for (float x = -1.f; x < 31.f; x += 0.5f)
      {
        int inInput = 0, inOutput = 0;
        for (const IRECT& r : in) inInput |= r.Contains(x, y);
        for (int i = 0; i < l.Size(); ++i) inOutput += l.Get(i).Contains(x, y);
        ASSERT_EQ(inOutput, inInput) << "at " << x << "," << y << " with " << in.size()
                                     << " rectangles: " << ::testing::PrintToString(Rects(l));
      }
  }
}

}  // namespace
