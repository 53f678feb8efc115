// The pointer and the keyboard's held keys as the whole application sees them: the mouse
// position in screen coordinates (origin at the bottom left of the primary screen, y
// upward), warping it, the held buttons and modifiers, and a relative mode in which the
// pointer stays put while moves still report their motion.
//
// On a display these are the X server's; without one they follow the events the windows
// were sent (Window::SendEvent) and the warps, so tests drive them through the same entry
// points. Main thread only.
#pragma once

#include "platform/Geometry.h"

namespace platform {

class Event;
class Window;

namespace pointer {

Point Location();
// Moves the pointer to a screen point; false when it cannot.
bool Warp(Point screen);
// Held buttons: bit 0 left, bit 1 right, bit 2 middle.
unsigned Buttons();
// Held modifiers as Event::kShift, kControl, kOption, kCommand bits.
unsigned Modifiers();

// While on, the pointer is held where it was when the mode began: each move reports its
// motion (Event::deltaX, deltaY) and the pointer is put back.
void SetRelativeMode(bool on);
bool IsRelativeMode();

// The window event path: records an event sent to w (the state without a display).
void NoteEvent(const Event& e, const Window* w);
// A motion at root (X) position (x, y): fills the motion since the last one and answers
// false for the move that putting the pointer back caused, which is to be dropped.
bool FilterMotion(double x, double y, double* dx, double* dy);

}  // namespace pointer
}  // namespace platform
