// The screen arithmetic that places windows: the work area a frame belongs to, and a frame
// kept inside a work area, its top and left edges first (screen coordinates, y upward).
#include "platform/Screen.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Rect;
using platform::Screen;

namespace {

TEST(ScreenPlacement, KeepInsideMovesTheLeastTopAndLeftFirst)
{
  const Rect area{0, 40, 1920, 1000};  // a panel of 40 along the bottom: the top is at 1040
  const struct
  {
    const char* what;
    Rect frame, want;
  } cases[] = {
    {"inside: unchanged", {100, 300, 800, 600}, {100, 300, 800, 600}},
    {"touching every edge: unchanged", {0, 40, 1920, 1000}, {0, 40, 1920, 1000}},
    {"below the bottom: up", {100, 0, 800, 600}, {100, 40, 800, 600}},
    {"beyond the right: left", {1500, 300, 800, 600}, {1120, 300, 800, 600}},
    {"beyond right and bottom: both", {1500, -100, 800, 600}, {1120, 40, 800, 600}},
    {"above the top: down", {100, 600, 800, 600}, {100, 440, 800, 600}},
    {"left of the screen: right", {-50, 300, 800, 600}, {0, 300, 800, 600}},
    {"taller than the area: the top at its top", {100, -2000, 800, 2705}, {100, 1040 - 2705, 800, 2705}},
    {"wider than the area: the left at its left", {300, 300, 3536, 600}, {0, 300, 3536, 600}},
    {"larger both ways, above and left", {-10, 900, 3536, 2705}, {0, 1040 - 2705, 3536, 2705}},
    {"exactly the area's height from below", {10, -60, 800, 1000}, {10, 40, 800, 1000}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::KeepInside(c.frame, area), c.want) << c.what;
  // No area (no screens): as it was.
  EXPECT_EQ(platform::KeepInside({-5, -5, 10, 10}, Rect{}), (Rect{-5, -5, 10, 10}));
}

TEST(ScreenPlacement, TheWorkAreaIsThatOfTheScreenHoldingMostOfTheFrame)
{
  Screen a, b;
  a.frame = {0, 0, 1920, 1080};
  a.visibleFrame = {0, 40, 1920, 1040};
  b.frame = {1920, 0, 1280, 1024};
  b.visibleFrame = {1920, 0, 1280, 1000};
  b.displayId = 1;
  platform::testing::SetScreens({a, b});
  const struct
  {
    const char* what;
    Rect frame, want;
  } cases[] = {
    {"wholly on the first", {100, 100, 500, 500}, a.visibleFrame},
    {"mostly on the second", {1800, 100, 500, 500}, b.visibleFrame},
    {"mostly on the first", {1600, 100, 500, 500}, a.visibleFrame},
    {"off both, nearer the second", {3300, 100, 100, 100}, b.visibleFrame},
    {"off both, nearer the first", {-300, 100, 100, 100}, a.visibleFrame},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::WorkAreaFor(c.frame), c.want) << c.what;
  platform::testing::SetScreens({});
}

// The largest frame that keeps a window's top-left corner inside the work area (a model
// window: no decoration); smaller than the frame where the window already reaches past it.
TEST(ScreenPlacement, TheRoomOfAWindowReachesTheWorkAreaFromItsTopLeft)
{
  platform::Size room;
  const platform::Ref<platform::Window> w = platform::MakeRef<platform::Window>(Rect{100, 300, 800, 600}, 0);
  EXPECT_FALSE(w->RoomInWorkArea(&room)) << "no screens";
  Screen s;
  s.frame = {0, 0, 1920, 1080};
  s.visibleFrame = {0, 40, 1920, 1000};  // a panel of 40 along the bottom
  platform::testing::SetScreens({s});
  const struct
  {
    const char* what;
    Rect frame;
    double w, h;
  } cases[] = {
    {"inside", {100, 300, 800, 600}, 1820, 860},
    {"touching the bottom-right corner", {1120, 40, 800, 600}, 800, 600},
    {"past the bottom", {100, 0, 800, 600}, 1820, 560},
    {"past the right", {1500, 300, 800, 600}, 420, 860},
  };
  for (const auto& c : cases)
  {
    w->SetFrame(c.frame, false);
    ASSERT_TRUE(w->RoomInWorkArea(&room)) << c.what;
    EXPECT_EQ(room.w, c.w) << c.what;
    EXPECT_EQ(room.h, c.h) << c.what;
  }
  w->Close();
  platform::testing::SetScreens({});
}

}  // namespace
