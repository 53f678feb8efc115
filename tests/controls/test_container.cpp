// Containers: children built when attached, laid out on resize, hidden and disabled with
// the container, and owned by the graphics context.
#include "ICanvas/IControlBases.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

class ContainerTest : public CanvasTest
{
protected:
  // A container of two probes side by side, laid out in halves of its rectangle.
  IContainerBase* MakeRow(const IRECT& r)
  {
    auto attach = [this](IContainerBase* c, const IRECT& b) {
      c->AddChildControl(new Probe("left", b.SubRect(kHorizontal, 2, 0), events));
      c->AddChildControl(new Probe("right", b.SubRect(kHorizontal, 2, 1), events));
    };
    auto resize = [this](IContainerBase* c, const IRECT& b) {
      ++layouts;
      for (int i = 0; i < c->NChildren(); ++i) c->GetChild(i)->SetTargetAndDrawRECTs(b.SubRect(kHorizontal, 2, i));
    };
    return static_cast<IContainerBase*>(g->AttachControl(new Row(r, attach, resize)));
  }
  struct Row : IContainerBase
  {
    using IContainerBase::IContainerBase;
  };
  int layouts = 0;
};

TEST_F(ContainerTest, BuildsAndLaysOutItsChildren)
{
  IContainerBase* row = MakeRow(IRECT(0, 0, 100, 20));
  ASSERT_EQ(row->NChildren(), 2);
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(g->NControls(), 3);
  EXPECT_EQ(row->GetChild(0)->GetParent(), row);
  EXPECT_TRUE(row->GetIgnoreMouse());

  g->SetControlBounds(row, IRECT(0, 0, 200, 40));
  EXPECT_EQ(layouts, 2);
  EXPECT_EQ(row->GetChild(1)->GetRECT(), IRECT(100, 0, 200, 40));

  // The container ignores the mouse: a press reaches the child.
  Down(150, 10);
  EXPECT_EQ(events.back(), "right down 150,10");
}

TEST_F(ContainerTest, HidingAndDisablingReachEveryChild)
{
  IContainerBase* row = MakeRow(IRECT(0, 0, 100, 20));
  IControl* left = row->GetChild(0);
  IControl* right = row->GetChild(1);
  right->Hide(true);
  row->Hide(true);
  EXPECT_TRUE(left->IsHidden() && right->IsHidden() && row->IsHidden());
  // Showing shows every child, whatever it was before.
  row->Hide(false);
  EXPECT_FALSE(left->IsHidden() || right->IsHidden() || row->IsHidden());

  row->SetDisabled(true);
  EXPECT_TRUE(left->IsDisabled() && right->IsDisabled() && row->IsDisabled());
  EXPECT_FLOAT_EQ(right->GetBlend().mWeight, 0.25f);
  row->SetDisabled(false);
  EXPECT_FALSE(left->IsDisabled());
}

TEST_F(ContainerTest, RemovingTheContainerOrAChildLeavesNoDanglingLink)
{
  IContainerBase* row = MakeRow(IRECT(0, 0, 100, 20));
  IControl* left = row->GetChild(0);
  g->RemoveControl(row->GetChild(1));
  EXPECT_EQ(row->NChildren(), 1);
  row->Hide(true);  // reaches only the child still there
  EXPECT_TRUE(left->IsHidden());
  row->Hide(false);

  g->RemoveControl(row);
  EXPECT_EQ(g->NControls(), 1);
  EXPECT_EQ(left->GetParent(), nullptr);
  IRECTList rects;
  EXPECT_TRUE(Frame(rects));  // the child draws without its container
  EXPECT_EQ(events, std::vector<std::string>{"left draw"});
  // Closing the editor deletes the child once (the sanitizer build checks).
}

TEST_F(ContainerTest, WithoutChildrenTheLayoutIsNotCalled)
{
  IContainerBase* empty = static_cast<IContainerBase*>(
    g->AttachControl(new Row(IRECT(0, 0, 10, 10), nullptr, [this](IContainerBase*, const IRECT&) { ++layouts; })));
  EXPECT_EQ(empty->NChildren(), 0);
  EXPECT_EQ(layouts, 0);
}

}  // namespace
}  // namespace qmtest
