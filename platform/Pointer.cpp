// The pointer on a display: GDK's client pointer device, read and warped in root (X)
// coordinates and converted to the screen's y-up coordinates. Without a display: the state
// that the events sent to windows and the warps leave behind.
#include "platform/Pointer.h"

#include "platform/Display.h"
#include "platform/Event.h"
#include "platform/Screen.h"
#include "platform/Window.h"

#include <gdk/gdk.h>

#include <cmath>

namespace platform::pointer {
namespace {

struct Model
{
  Point location;
  unsigned buttons = 0;
  unsigned modifiers = 0;
};
Model g_model;

bool g_relative = false;
Point g_anchorRoot;  // where relative mode holds the pointer (root coordinates)
bool g_haveLast = false;
Point g_lastRoot;

double PrimaryHeight()
{
  auto s = Screens();
  return s.empty() ? 0 : s[0].frame.h;
}

GdkDevice* PointerDevice()
{
  if (!IsDisplayOpen()) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

GdkModifierType DeviceState()
{
  GdkModifierType mask = (GdkModifierType)0;
  if (GdkDevice* d = PointerDevice()) gdk_device_get_state(d, gdk_get_default_root_window(), nullptr, &mask);
  return mask;
}

Point RootLocation()
{
  int x = 0, y = 0;
  if (GdkDevice* d = PointerDevice()) gdk_device_get_position(d, nullptr, &x, &y);
  return {(double)x, (double)y};
}

bool WarpRoot(Point root)
{
  GdkDevice* d = PointerDevice();
  if (!d) return false;
  GdkDisplay* display = gdk_display_get_default();
  gdk_device_warp(d, gdk_display_get_default_screen(display), (int)std::lround(root.x), (int)std::lround(root.y));
  // Sent now, so that other clients of the server see the pointer where it was put.
  gdk_display_flush(display);
  return true;
}

unsigned ButtonBit(Event::Type t)
{
  switch (t)
  {
    case Event::Type::MouseDown:
    case Event::Type::MouseUp: return 1;
    case Event::Type::RightMouseDown:
    case Event::Type::RightMouseUp: return 2;
    case Event::Type::OtherMouseDown:
    case Event::Type::OtherMouseUp: return 4;
    default: return 0;
  }
}

}  // namespace

Point Location()
{
  if (!IsDisplayOpen()) return g_model.location;
  const Point r = RootLocation();
  return {r.x, PrimaryHeight() - r.y};
}

bool Warp(Point screen)
{
  if (!IsDisplayOpen())
  {
    g_model.location = screen;
    return true;
  }
  return WarpRoot({screen.x, PrimaryHeight() - screen.y});
}

unsigned Buttons()
{
  if (!IsDisplayOpen()) return g_model.buttons;
  const GdkModifierType m = DeviceState();
  return ((m & GDK_BUTTON1_MASK) ? 1u : 0u) | ((m & GDK_BUTTON3_MASK) ? 2u : 0u) | ((m & GDK_BUTTON2_MASK) ? 4u : 0u);
}

unsigned Modifiers()
{
  if (!IsDisplayOpen()) return g_model.modifiers;
  const GdkModifierType m = DeviceState();
  unsigned out = 0;
  if (m & GDK_SHIFT_MASK) out |= Event::kShift;
  if (m & GDK_CONTROL_MASK) out |= Event::kCommand;
  if (m & GDK_MOD1_MASK) out |= Event::kOption;
  if (m & (GDK_SUPER_MASK | GDK_MOD4_MASK)) out |= Event::kControl;
  return out;
}

void SetRelativeMode(bool on)
{
  if (on == g_relative) return;
  g_relative = on;
  g_haveLast = false;
  if (on && IsDisplayOpen())
  {
    // Motion counts from where the pointer is held.
    g_anchorRoot = g_lastRoot = RootLocation();
    g_haveLast = true;
  }
}

bool IsRelativeMode() { return g_relative; }

void NoteEvent(const Event& e, const Window* w)
{
  g_model.modifiers = e.modifiers;
  if (!e.IsMouse() && e.type != Event::Type::ScrollWheel) return;
  if (w && !g_relative) g_model.location = w->ConvertBaseToScreen(e.location);
  const unsigned bit = ButtonBit(e.type);
  const bool down =
    e.type == Event::Type::MouseDown || e.type == Event::Type::RightMouseDown || e.type == Event::Type::OtherMouseDown;
  if (down)
    g_model.buttons |= bit;
  else
    g_model.buttons &= ~bit;
}

bool FilterMotion(double x, double y, double* dx, double* dy)
{
  *dx = *dy = 0;
  if (g_relative && x == g_anchorRoot.x && y == g_anchorRoot.y)
  {
    g_lastRoot = g_anchorRoot;
    g_haveLast = true;
    return false;  // the pointer put back
  }
  if (g_haveLast)
  {
    *dx = x - g_lastRoot.x;
    *dy = y - g_lastRoot.y;
  }
  g_lastRoot = {x, y};
  g_haveLast = true;
  if (g_relative) WarpRoot(g_anchorRoot);
  return true;
}

}  // namespace platform::pointer
