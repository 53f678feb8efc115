// The screens, in the window layer's screen coordinates: origin at the bottom left of the
// primary monitor, y upward. On a display they come from GDK's monitors; without one the
// list is empty unless a test sets it.
#pragma once

#include "platform/Geometry.h"

#include <string>
#include <vector>

namespace platform {

struct Screen
{
  Rect frame;
  Rect visibleFrame;  // without panels and docks
  int displayId = 0;
  std::string name;
  double scale = 1;
};

// Every screen, the primary one first.
std::vector<Screen> Screens();
// The height of the application's menu bar (0: menus sit in the windows).
double MenuBarHeight();

namespace testing {
// Replaces the screen list (an empty list restores the real one).
void SetScreens(const std::vector<Screen>& screens);
}  // namespace testing

}  // namespace platform
