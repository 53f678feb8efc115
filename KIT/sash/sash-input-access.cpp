// What assistive technology is told about a window view: the window procedure may supply
// an element (WM_GETOBJECT with 0x1001 and a slot to fill), which then answers the hit
// test and the focus, joins the view's children, and stands in for a view without
// subviews. Views are named by their window text; controls by their text and kind.
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-wnd.h"

#include <cstring>

using platform::AccessibleElement;
using platform::AccessibleObject;
using platform::AccessibleRole;
using platform::Point;

AccessibleElement* Sash_vQuavermill_hwnd::SashAccessibleElement()
{
  if (m_hashaddestroy || !m_wndproc) return nullptr;
  void* slot = nullptr;
  SendMessage(SASH_HandleOf(this), WM_GETOBJECT, 0x1001, (LPARAM)&slot);
  return static_cast<AccessibleElement*>(slot);
}

AccessibleObject Sash_vQuavermill_hwnd::AccessibilityHitTest(Point screen)
{
  if (AccessibleElement* el = SashAccessibleElement())
  {
    const AccessibleObject hit = el->AccessibilityHitTest(screen);
    if (hit && !(hit.element == el && el->AccessibilityIsIgnored())) return hit;
  }
  return View::AccessibilityHitTest(screen);
}

AccessibleObject Sash_vQuavermill_hwnd::AccessibilityFocusedElement()
{
  if (AccessibleElement* el = SashAccessibleElement())
  {
    const AccessibleObject focused = el->AccessibilityFocusedElement();
    if (focused && focused.element != el) return focused;
  }
  return View::AccessibilityFocusedElement();
}

std::vector<AccessibleObject> Sash_vQuavermill_hwnd::AccessibilityChildren()
{
  std::vector<AccessibleObject> out = View::AccessibilityChildren();
  if (AccessibleElement* el = SashAccessibleElement(); el && !el->AccessibilityIsIgnored())
    out.push_back({nullptr, el});
  return out;
}

bool Sash_vQuavermill_hwnd::AccessibilityIsIgnored() const
{
  auto* self = const_cast<Sash_vQuavermill_hwnd*>(this);
  if (Subviews().empty() && self->SashAccessibleElement()) return true;
  return View::AccessibilityIsIgnored();
}

std::string Sash_vQuavermill_hwnd::AccessibilityLabel() const { return m_titlestr; }

AccessibleRole SashControl::AccessibilityRole() const
{
  struct ByClass
  {
    const char* cls;
    AccessibleRole role;
  };
  static const ByClass kRoles[] = {
    {"Static", AccessibleRole::Label},
    {"Edit", AccessibleRole::TextField},
    {"combobox", AccessibleRole::ComboBox},
    {"msctls_trackbar32", AccessibleRole::Slider},
    {"SysTabControl32", AccessibleRole::TabList},
    {"msctls_progress32", AccessibleRole::ProgressBar},
    {"SysListView32", AccessibleRole::List},
    {"SysListView32_LB", AccessibleRole::List},
    {"SysTreeView32", AccessibleRole::Tree},
  };
  const char* cls = GetSashClass();
  if (auto* b = dynamic_cast<const Sash_vQuavermill_button*>(this))
  {
    switch (b->ButtonKind())
    {
      case Sash_vQuavermill_button::Kind::Check: return AccessibleRole::CheckBox;
      case Sash_vQuavermill_button::Kind::Radio: return AccessibleRole::RadioButton;
      default: return AccessibleRole::Button;
    }
  }
  for (const ByClass& r : kRoles)
    if (strcmp(cls, r.cls) == 0) return r.role;
  return AccessibleRole::Group;
}
