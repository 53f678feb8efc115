// An input event as the view tree receives it: made from a GdkEvent on a display, or by a
// test. Locations are in the window's base coordinates (origin bottom left, y upward).
#pragma once

#include "platform/Geometry.h"

#include <string>

namespace platform {

class Event
{
public:
  enum class Type
  {
    MouseDown,
    MouseUp,
    MouseDragged,
    MouseMoved,
    RightMouseDown,
    RightMouseUp,
    ScrollWheel,
    KeyDown,
    KeyUp,
    OtherMouseDown,  // the middle button
    OtherMouseUp,
    OtherMouseDragged,
    RightMouseDragged,
    Magnify,  // gestures: magnification, rotation (degrees), swipe deltaX/deltaY
    Swipe,
    Rotate,
    MouseEntered,  // the pointer came into a view (or, sent to a window, into its content)
    MouseExited,  // the pointer left a view (or the window)
  };
  enum : unsigned
  {
    kShift = 1,
    kControl = 2,  // the Super key
    kOption = 4,  // Alt
    kCommand = 8,  // Control
  };

  Type type = Type::MouseMoved;
  Point location;
  unsigned modifiers = 0;
  int clickCount = 1;
  double deltaX = 0, deltaY = 0;  // wheel: up is positive; moves: pointer motion, y downward
  double magnification = 0, rotation = 0;
  int keyCode = 0;  // the layer's virtual key code
  unsigned systemKeyCode = 0;  // the hardware key code (X keycode) of a key event
  std::string characters;
  std::string charactersIgnoringModifiers;
  // What the keyboard layout types for the key without modifiers, as the key was pressed (a
  // dead key: its accent); empty when it types nothing.
  std::string layoutCharacter;
  double timestamp = 0;  // seconds

  bool IsMouse() const
  {
    return type <= Type::RightMouseUp || (type >= Type::OtherMouseDown && type <= Type::RightMouseDragged);
  }
  bool IsGesture() const { return type >= Type::Magnify && type <= Type::Rotate; }
};

}  // namespace platform
