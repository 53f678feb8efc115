// What assistive technology is told about views: a view answers for itself, or supplies an
// element that stands for it or for parts of it (the window layer asks its window
// procedure for one). An answer is a view or an element; the questions are the ones a
// screen reader asks: the object at a point, the focused object, the children, whether
// an object is left out, and what it is called and is. A realised window hands these
// answers to the desktop's accessibility toolkit (ATK, AccessibleAtk.cpp). Main thread
// only.
#pragma once

#include "platform/Geometry.h"

#include <string>

namespace platform {

class View;
class AccessibleElement;

struct AccessibleObject
{
  View* view = nullptr;
  AccessibleElement* element = nullptr;
  explicit operator bool() const { return view || element; }
  bool operator==(const AccessibleObject&) const = default;
};

// What an object is, as a screen reader names it.
enum class AccessibleRole
{
  Group,
  Button,
  CheckBox,
  RadioButton,
  Label,
  TextField,
  ComboBox,
  Slider,
  ProgressBar,
  TabList,
  List,
  Tree,
};

// An element supplied by application code, which keeps it alive while its view asks it.
class AccessibleElement
{
public:
  virtual ~AccessibleElement() = default;
  // The object at a screen point (y upward): the element, a part of it, or none.
  virtual AccessibleObject AccessibilityHitTest(Point screen)
  {
    (void)screen;
    return {nullptr, this};
  }
  virtual AccessibleObject AccessibilityFocusedElement() { return {nullptr, this}; }
  virtual bool AccessibilityIsIgnored() const { return false; }
  // What the element is called and is, and where it lies (screen, y upward).
  virtual std::string AccessibilityLabel() const { return {}; }
  virtual AccessibleRole AccessibilityRole() const { return AccessibleRole::Group; }
  virtual Rect AccessibilityFrame() const { return {}; }
};

// Whether a view or an element is left out.
bool AccessibilityIsIgnored(const AccessibleObject& o);

}  // namespace platform
