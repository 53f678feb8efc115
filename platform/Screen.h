// The screens, in the window layer's screen coordinates: origin at the bottom left of the
// primary monitor, y upward. On a display they come from GDK's monitors; without one the
// list is empty unless a test sets it.
#pragma once

#include "platform/Geometry.h"

#include <functional>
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
// The display id of the screen that holds the centre of the frame (screen coordinates): the
// first screen's when none does, -1 without screens.
int ScreenIdOf(const Rect& frame);

// The work area (visible frame) of the screen that holds the largest part of the frame, else
// of the screen nearest to it; empty without screens.
Rect WorkAreaFor(const Rect& frame);
// The frame moved as little as it takes to lie inside the area. Where it is larger than the
// area, its top edge and then its left edge stay inside (a window's title and menu bar stay
// reachable). An empty area leaves the frame as it is.
Rect KeepInside(const Rect& frame, const Rect& area);

// Calls the handler, on the main thread, after each change of the screens (one added,
// removed or re-arranged) and each time a window's centre moves onto another screen.
// Handlers stay for the process.
void AddScreenChangeHandler(std::function<void()> handler);
// Tells the handlers when the window frame's screen differs from the one it had before.
void NoteWindowFrameChange(const Rect& before, const Rect& after);

namespace testing {
// Replaces the screen list (an empty list restores the real one), a change of the screens.
void SetScreens(const std::vector<Screen>& screens);
}  // namespace testing

}  // namespace platform
