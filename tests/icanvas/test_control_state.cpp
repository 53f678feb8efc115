// A control's shown state (hidden, disabled, blend, highlight dot) set through its setters:
// a change is drawn at the next frame without anything else asking for it, and setting the
// state a control already has draws nothing.
#include <functional>

#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

TEST_F(CanvasTest, StateSettersRedrawExactlyWhenTheStateChanges)
{
  struct Case
  {
    const char* name;
    std::function<void(IControl&)> set;
  };
  const Case cases[] = {
    {"hide", [](IControl& c) { c.Hide(true); }},
    {"disable", [](IControl& c) { c.SetDisabled(true); }},
    {"dim", [](IControl& c) { c.SetBlend(IBlend(kBlendAdd, 0.3f)); }},
    {"highlight", [](IControl& c) { c.SetPTParameterHighlight(true, 1); }},
  };
  IRECTList rects;
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.name);
    Add("bg", IRECT(0, 0, 400, 300));
    Probe* c = Add("c", IRECT(10, 10, 20, 20));
    Frame(rects);
    EXPECT_FALSE(Frame(rects)) << "nothing left to draw";
    k.set(*c);
    ASSERT_TRUE(Frame(rects)) << "the change is drawn at the next frame";
    EXPECT_TRUE(rects.Bounds().Contains(c->GetRECT()));
    k.set(*c);
    EXPECT_FALSE(Frame(rects)) << "the same state again draws nothing";
    g->RemoveControls(0);
    Frame(rects);
  }
}

TEST_F(CanvasTest, StateSettersRedrawWhenTheStateGoesBack)
{
  Probe* c = Add("c", IRECT(10, 10, 20, 20));
  IRECTList rects;
  c->SetBlend(IBlend(kBlendAdd, 0.3f));
  c->SetDisabled(true);
  c->SetPTParameterHighlight(true, 0);
  Frame(rects);
  c->SetBlend(IBlend(kBlendDefault, 0.25f));  // the method alone changes
  EXPECT_TRUE(Frame(rects));
  c->SetDisabled(false);
  EXPECT_TRUE(Frame(rects));
  EXPECT_EQ(c->GetBlend(), IBlend(kBlendDefault, 1.f));
  c->SetPTParameterHighlight(true, 2);  // another colour
  EXPECT_TRUE(Frame(rects));
  c->SetPTParameterHighlight(true, 7);  // an index outside the colours keeps the colour
  EXPECT_FALSE(Frame(rects));
  c->SetPTParameterHighlight(false, 2);
  EXPECT_TRUE(Frame(rects));
}

}  // namespace
}  // namespace qmtest
