// The vector knob and slider, driven through the graphics context's input entry points on
// the recording canvas: their geometry, the arc, pointer, track and handle they draw, and
// the values and notifications that drags, fine drags, the wheel and double clicks send.
#include "ICanvas/Controls/IVKnobControl.h"
#include "ICanvas/Controls/IVSliderControl.h"
#include "controls/vector_fixture.h"

namespace qmtest {
namespace {

class VKnobs : public VectorControlTest
{
protected:
  // The line drawn after the last "move": the pointer.
  std::string Pointer() const
  {
    for (auto it = g->log.rbegin(); it != g->log.rend(); ++it)
      if (it->rfind("move ", 0) == 0) return *it + " " + *(it + -1);
    return "";
  }
};

TEST_F(VKnobs, KnobDrawsItsArcFromTheAnchorAndItsPointerAtTheValue)
{
  // Widget 60 by 60 at (0, 0): centre (30, 30), radius 29 with track size 2, handle side 50.
  const struct
  {
    float anchor, trackSize;
    double value;
    const char* arc;  // empty: none
    const char* pointer;
  } cases[] = {
    {-135.f, 2.f, 0.5, "arc 30,30 r29 -135-0", "move 30,27.5 line 30,5"},
    {0.f, 2.f, 0., "arc 30,30 r29 -135-0", ""},
    {0.f, 2.f, 1., "arc 30,30 r29 0-135", ""},
    {-135.f, 0.f, 0.5, "", "move 30,27.4 line 30,4"},  // radius 30, handle side 52
  };
  for (const auto& c : cases)
  {
    auto* knob = static_cast<IVKnobControl*>(g->AttachControl(new IVKnobControl(
      {0, 0, 60, 60}, nullptr, "", Bare(), false, false, -135.f, 135.f, c.anchor, kVertical, 4., c.trackSize)));
    knob->SetValue(c.value);
    DrawOnly(knob);
    SCOPED_TRACE("anchor " + Fmt(c.anchor) + " value " + Fmt((float)c.value) + " track " + Fmt(c.trackSize));
    EXPECT_TRUE(*c.arc ? Logged(c.arc) : Count("arc") == 1) << "the value arc, or the handle's ellipse only";
    EXPECT_TRUE(!*c.pointer || Pointer() == c.pointer) << Pointer();
    g->RemoveControl(knob);
  }
  auto* knob = static_cast<IVKnobControl*>(g->AttachControl(new IVKnobControl({0, 0, 60, 60}, nullptr, "", Bare())));
  EXPECT_EQ(knob->GetRadius(), 29.f);
  EXPECT_EQ(knob->GetTrackBounds(), IRECT(-1, -1, 61, 61));
  EXPECT_EQ(knob->GetKnobDragBounds(), IRECT(0, 15, 60, 45));
}

TEST_F(VKnobs, KnobDragsFineDragsWheelsAndResetsToTheDefault)
{
  // Parameter 2: "Cutoff", 0..1, default 0.5. Gearing 4 over a drag span of 30 points.
  auto* knob = static_cast<IVKnobControl*>(g->AttachControl(new IVKnobControl({0, 0, 60, 60}, 2, "", Bare())));
  knob->SetValueFromDelegate(0.2);
  plug.log.clear();
  Down(30, 30);
  Drag(30, 18, 0, -12);
  EXPECT_NEAR(knob->GetValue(), 0.3, 1e-6) << "12 points up of a 30-point span at gearing 4";
  IMouseMod fine(true);
  fine.S = true;
  g->OnMouseDrag({At(30, 6, 0, -12, fine)});
  EXPECT_NEAR(knob->GetValue(), 0.31, 1e-6) << "ten times finer with shift";
  Up(30, 6);
  EXPECT_NEAR(plug.GetParam(2)->Value(), 0.31, 1e-6);
  ASSERT_GE(plug.log.size(), 4u);
  EXPECT_EQ(plug.log.front(), "begin 2");
  EXPECT_EQ(plug.log.back(), "end 2");
  EXPECT_EQ(std::count(plug.log.begin(), plug.log.end(), "value 2 0.31"), 2) << "sent again at the release";

  g->OnMouseWheel(30, 30, IMouseMod(), 2.f);
  EXPECT_NEAR(knob->GetValue(), 0.33, 1e-6);
  g->OnMouseWheel(30, 30, fine, -10.f);
  EXPECT_NEAR(knob->GetValue(), 0.32, 1e-6);

  g->OnMouseDblClick(50, 50, IMouseMod(true));
  EXPECT_EQ(knob->GetValue(), 0.5) << "the parameter's default";
  EXPECT_EQ(plug.GetParam(2)->Value(), 0.5);
}

TEST_F(VKnobs, KnobValueTextFollowsTheParameterAndOpensEntryOnlyWhenEditable)
{
  IVStyle style;
  for (bool editable : {false, true})
  {
    auto* knob =
      static_cast<IVKnobControl*>(g->AttachControl(new IVKnobControl({0, 0, 80, 100}, 1, "", style, editable)));
    EXPECT_STREQ(knob->GetLabelStr(), "Level");
    EXPECT_STREQ(knob->GetValueStr(), "5.0 dB");
    const IRECT v = knob->GetValueBounds();
    ASSERT_FALSE(v.Empty());
    EXPECT_EQ(knob->IsHit(v.MW(), v.MH()), editable) << "the value text is a hit only when editable";
    g->log.clear();
    if (editable)
    {
      Down(v.MW(), v.MH());
      EXPECT_FALSE(knob->IsDragging()) << "a click on the value text starts no drag";
      EXPECT_EQ(Count("textentry 1"), 1) << "the text field opens over the value";
      Up(v.MW(), v.MH());
    }
    g->RemoveControl(knob);
  }
  // With the value inside the widget and prompting off, a press prompts (nothing opens) and
  // does not drag.
  auto* inside =
    static_cast<IVKnobControl*>(g->AttachControl(new IVKnobControl({0, 0, 80, 80}, 1, "", style, false, true)));
  g->log.clear();
  Down(40, 40);
  EXPECT_FALSE(inside->IsDragging());
  EXPECT_EQ(Count("textentry"), 0);
  Up(40, 40);
  plug.GetParam(1)->Set(7.5);
  plug.SendParameterValueFromDelegate(1, 7.5, false);
  EXPECT_STREQ(inside->GetValueStr(), "7.5 dB");
}

TEST_F(VKnobs, SliderFillsItsTrackToTheValueAndCarriesItsHandleThere)
{
  const struct
  {
    EDirection dir;
    bool shadows;
    EVShape shape;
    double value;
    IRECT filled, handle;
  } cases[] = {
    // Widget 40 by 200, handle size 8, track size 2: track x 18..22, y 8..192.
    {kVertical, false, kShapeEllipse, 0., {18, 192, 22, 192}, {12, 184, 28, 200}},
    {kVertical, false, kShapeEllipse, 0.5, {18, 100, 22, 192}, {12, 92, 28, 108}},
    // Widget 200 by 40: track x 8..192, y 18..22; shadows on a rectangle handle: 1.5 lower.
    {kHorizontal, true, kShapeRectangle, 1., {8, 18, 192, 22}, {184, 13.5f, 200, 29.5f}},
    {kHorizontal, true, kShapeEllipse, 1., {8, 18, 192, 22}, {184, 12, 200, 28}},
  };
  for (const auto& c : cases)
  {
    const IRECT r = c.dir == kVertical ? IRECT(0, 0, 40, 200) : IRECT(0, 0, 200, 40);
    auto* s = new IVSliderControl(r, nullptr, "", Bare(c.shadows), false, c.dir);
    s->SetShape(c.shape);
    g->AttachControl(s);
    s->SetValue(c.value);
    EXPECT_EQ(s->GetFilledBounds(), c.filled) << c.dir << " " << c.value;
    EXPECT_EQ(s->GetHandleBounds(), c.handle) << c.dir << " " << c.value << " shape " << c.shape;
    g->RemoveControl(s);
  }
}

TEST_F(VKnobs, SliderJumpsToThePressDragsAndResetsToTheDefault)
{
  auto* s = static_cast<IVSliderControl*>(g->AttachControl(new IVSliderControl({0, 0, 40, 200}, 2, "", Bare())));
  plug.log.clear();
  Down(20, 146);  // a quarter of the way up the track (8..192)
  EXPECT_NEAR(s->GetValue(), 0.25, 1e-6);
  Drag(20, 100, 0, -46);
  EXPECT_NEAR(s->GetValue(), 0.25 + 46. / 184 / 4, 1e-6) << "relative while the pointer is hidden";
  Up(20, 100);
  EXPECT_EQ(plug.log.front(), "begin 2");
  EXPECT_EQ(plug.log.back(), "end 2");
  EXPECT_NEAR(plug.GetParam(2)->Value(), s->GetValue(), 1e-9);
  g->OnMouseWheel(20, 100, IMouseMod(), -1.f);
  EXPECT_NEAR(s->GetValue(), 0.25 + 46. / 184 / 4 - 0.01, 1e-6);
  g->OnMouseDblClick(20, 20, IMouseMod(true));
  EXPECT_EQ(s->GetValue(), 0.5);
}

}  // namespace
}  // namespace qmtest
