// What a screen reader reads of a real window through ATK, asked in this process of the
// accessible of the area that shows the window (what GTK's bridge hands on over AT-SPI):
// the views by their text and kind, the element a window procedure supplies standing in for
// its view, the object at a point with its extents, and the focused view with its moves.
// Skipped without a display.
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-shell.h"
#include "KIT/sash/sash.h"
#include "common/x11_window.h"
#include "platform/Screen.h"
#include "platform/Testing.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace sashtest;
using platform::AccessibleElement;
using platform::AccessibleObject;
using platform::AccessibleRole;
using platform::Point;
using platform::Rect;

namespace {

// A part of a view that the view's window procedure supplies: a named button.
struct StepElement : AccessibleElement
{
  Rect frame;  // screen, y upward
  AccessibleObject AccessibilityHitTest(Point p) override
  {
    const bool inside = p.x >= frame.x && p.x < frame.x + frame.w && p.y >= frame.y && p.y < frame.y + frame.h;
    return inside ? AccessibleObject{nullptr, this} : AccessibleObject{};
  }
  std::string AccessibilityLabel() const override { return "Step 1"; }
  AccessibleRole AccessibilityRole() const override { return AccessibleRole::Button; }
  Rect AccessibilityFrame() const override { return frame; }
};

// " at X,Y WxH" of a view's rectangle on the X screen, from two of its corners.
std::string ExtentsOf(const platform::View* v)
{
  int x0, y0, x1, y1;
  if (!platform::testing::ViewPointOnScreen(v, {0, 0}, &x0, &y0) ||
      !platform::testing::ViewPointOnScreen(v, {v->Frame().w, v->Frame().h}, &x1, &y1))
    return "?";
  return " at " + std::to_string(std::min(x0, x1)) + "," + std::to_string(std::min(y0, y1)) + " " +
         std::to_string(std::abs(x1 - x0)) + "x" + std::to_string(std::abs(y1 - y0));
}

}  // namespace

TEST(SashAccessX11, ScreenReadersSeeTheViewTreeThroughAtk)
{
  QM_REQUIRE_DISPLAY();
  Recorder rec;
  auto content = MakeView(nullptr);
  const int screenH = (int)platform::Screens()[0].frame.h;
  SetWindowPos(H(content), nullptr, 300, screenH - 200 - 220, 320, 220, 0);
  platform::Window* w = SASH_WindowOf(SASH_CreateModelessFrameForWindow(H(content), nullptr, 0));
  ASSERT_NE(w, nullptr);
  SetDlgItemText(H(content), 0, "Sequencer");
  auto tempo = MakeView(H(content), 10, 10, 100, 40);
  SetDlgItemText(H(tempo), 0, "Tempo");
  auto steps = MakeView(H(content), 10, 70, 200, 100);
  SetDlgItemText(H(steps), 0, "Steps");
  platform::Ref<Sash_vQuavermill_button> loop(
    new Sash_vQuavermill_button({220, 10, 80, 24}, Sash_vQuavermill_button::Kind::Check));
  loop->SetSashText("Loop");
  content->AddSubview(loop.get());
  for (HWND h : {H(tempo), H(steps), H(content)}) ShowWindow(h, SW_SHOW);
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0; }));

  // The steps view supplies an element for its left half.
  StepElement step;
  const Rect half = steps->ConvertRectToView({0, 0, 100, 100}, nullptr);
  const Point corner = w->ConvertBaseToScreen({half.x, half.y});
  step.frame = {corner.x, corner.y, half.w, half.h};
  rec.answer = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_GETOBJECT && wp == 0x1001 && h == H(steps)) *reinterpret_cast<void**>(lp) = &step;
    return DefWindowProc(h, msg, wp, lp);
  };
  SetFocus(H(tempo));
  ASSERT_EQ(GetFocus(), H(tempo));

  // The steps view has no subviews: its element stands in for it.
  EXPECT_EQ(platform::testing::AccessibleTree(w), "panel Sequencer\n"
                                                  "  panel Tempo [focused]\n"
                                                  "  push button Step 1\n"
                                                  "  check box Loop\n");

  // The object at a point, with where it lies.
  int x, y;
  ASSERT_TRUE(platform::testing::ViewPointOnScreen(tempo.get(), {50, 20}, &x, &y));
  EXPECT_EQ(platform::testing::AccessibleAt(w, x, y), "panel Tempo [focused]" + ExtentsOf(tempo.get()));
  const int stepTop = screenH - (int)(step.frame.y + step.frame.h);
  const std::string stepAt = " at " + std::to_string((int)step.frame.x) + "," + std::to_string(stepTop) + " 100x100";
  EXPECT_EQ(platform::testing::AccessibleAt(w, (int)step.frame.x + 50, stepTop + 50), "push button Step 1" + stepAt);
  // Beside the element, in the view left out: its parent answers.
  ASSERT_TRUE(platform::testing::ViewPointOnScreen(steps.get(), {150, 50}, &x, &y));
  EXPECT_EQ(platform::testing::AccessibleAt(w, x, y), "panel Sequencer" + ExtentsOf(content.get()));

  // The focus moves: the state follows the first responder, and the move is told.
  platform::testing::RecordAccessibleFocusChanges();
  platform::testing::TakeAccessibleFocusChanges();
  SetFocus(H(content));
  EXPECT_EQ(platform::testing::TakeAccessibleFocusChanges(),
            (std::vector<std::string>{"panel Tempo: not focused", "panel Sequencer: focused"}));
  EXPECT_EQ(platform::testing::AccessibleTree(w), "panel Sequencer [focused]\n"
                                                  "  panel Tempo\n"
                                                  "  push button Step 1\n"
                                                  "  check box Loop\n");
  // The window stops being key: nothing has the focus.
  w->OrderOut();
  EXPECT_EQ(platform::testing::TakeAccessibleFocusChanges(), std::vector<std::string>{"panel Sequencer: not focused"});
  rec.answer = nullptr;
  DestroyWindow(H(content));
}
