// A pop-up menu and the pointer that opened it: where a menu that does not fit below its
// anchor opens instead, so that it opens under no item; and the release of the press that
// opened it, which chooses nothing unless the pointer has moved onto the item since the menu
// appeared. Used by Menu::PopUp for every pop-up of the platform and the window layer.
#include "platform/MenuNative.h"

#include <algorithm>

namespace platform {
namespace {

bool Contains(const GdkRectangle& r, int x, int y)
{
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool Inside(const GdkRectangle& r, const GdkRectangle& area)
{
  return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
         r.y + r.height <= area.y + area.height;
}

// The part of a menu at r where its items lie: inside its border and padding.
GdkRectangle ItemsArea(GtkWidget* gm, GdkRectangle r)
{
  GtkStyleContext* style = gtk_widget_get_style_context(gm);
  const GtkStateFlags state = gtk_style_context_get_state(style);
  GtkBorder border, padding;
  gtk_style_context_get_border(style, state, &border);
  gtk_style_context_get_padding(style, state, &padding);
  r.x += border.left + padding.left;
  r.y += border.top + padding.top;
  r.width -= border.left + padding.left + border.right + padding.right;
  r.height -= border.top + padding.top + border.bottom + padding.bottom;
  return r;
}

// The pointer device of the display a window is on.
GdkDevice* PointerOf(GdkWindow* w)
{
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(w)));
}

// The menu item a widget is part of (null when none).
GtkWidget* ItemOf(GtkWidget* w)
{
  while (w && !GTK_IS_MENU_ITEM(w)) w = gtk_widget_get_parent(w);
  return w;
}

}  // namespace

bool PlaceAwayFromPointer(GtkWidget* gm, GdkWindow* over, GdkRectangle* at)
{
  // A hidden widget asks for no room: the menu is shown (its window is not yet) to be measured.
  gtk_widget_show(gm);
  GtkRequisition size;
  gtk_widget_get_preferred_size(gm, nullptr, &size);
  int ox = 0, oy = 0, px = 0, py = 0;
  gdk_window_get_origin(over, &ox, &oy);
  gdk_device_get_position(PointerOf(over), nullptr, &px, &py);
  const int ax = ox + at->x, ay = oy + at->y;
  GdkRectangle screen;
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_point(gdk_window_get_display(over), ax, ay), &screen);
  const int w = size.width, h = size.height;
  // Below the anchor as asked, slid sideways onto the screen; then with its bottom at the
  // anchor, above the pointer, and beside the pointer, slid up or down onto the screen.
  const int x = std::max(screen.x, std::min(ax, screen.x + screen.width - w));
  const int y = std::max(screen.y, std::min(ay, screen.y + screen.height - h));
  const GdkRectangle places[] = {
    {x, ay, w, h}, {x, ay - h, w, h}, {x, py - h, w, h}, {px + 1, y, w, h}, {px - w, y, w, h},
  };
  for (const GdkRectangle& r : places)
  {
    if (!Inside(r, screen) || Contains(ItemsArea(gm, r), px, py)) continue;
    if (r.x == ax && r.y == ay) return false;  // where it opens anyway
    *at = {r.x - ox, r.y - oy, 1, 1};
    return true;
  }
  // Taller than the screen (it scrolls): beside the pointer, from the screen's top.
  const int side = px + 1 + w <= screen.x + screen.width ? px + 1 : px - w;
  if (side < screen.x) return false;
  *at = {side - ox, screen.y - oy, 1, 1};
  return true;
}

void PopUpPress::Begin(GtkWidget* topMenu)
{
  GdkWindow* menuWindow = gtk_widget_get_window(gtk_widget_get_toplevel(topMenu));
  if (!menuWindow) return;
  GdkWindow* root = gdk_screen_get_root_window(gdk_window_get_screen(menuWindow));
  int px = 0, py = 0;
  GdkModifierType mask = (GdkModifierType)0;
  gdk_window_get_device_position(root, PointerOf(menuWindow), &px, &py, &mask);
  mHeld = (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK)) != 0;
  mMoved = false;
  mStartItem = nullptr;
  GList* items = gtk_container_get_children(GTK_CONTAINER(topMenu));
  for (GList* l = items; l && !mStartItem; l = l->next)
  {
    GdkRectangle r;
    if (WidgetOnScreen(GTK_WIDGET(l->data), &r.x, &r.y, &r.width, &r.height) && Contains(r, px, py))
      mStartItem = GTK_WIDGET(l->data);
  }
  g_list_free(items);
}

void PopUpPress::Watch(GtkWidget* menu)
{
  g_signal_connect(menu, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(menu, "button-release-event", G_CALLBACK(OnRelease), this);
}

gboolean PopUpPress::OnMotion(GtkWidget*, GdkEventMotion* e, gpointer p)
{
  auto* self = static_cast<PopUpPress*>(p);
  if (ItemOf(gtk_get_event_widget(reinterpret_cast<GdkEvent*>(e))) != self->mStartItem) self->mMoved = true;
  return FALSE;
}

// The menu stays open, as after a click, and takes the next click.
gboolean PopUpPress::OnRelease(GtkWidget*, GdkEventButton*, gpointer p)
{
  auto* self = static_cast<PopUpPress*>(p);
  const bool keep = self->mHeld && !self->mMoved;
  self->mHeld = false;
  return keep;
}

}  // namespace platform
