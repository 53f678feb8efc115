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
  double deltaX = 0, deltaY = 0;  // wheel: up is positive
  int keyCode = 0;  // the layer's virtual key code
  std::string characters;
  std::string charactersIgnoringModifiers;

  bool IsMouse() const { return type <= Type::RightMouseUp; }
};

}  // namespace platform
