// GTK menu items and menu bars made from the menu model: item titles, states and the key
// equivalents shown beside them; a bar's submenus refill from the model each time they open,
// and a chosen item's command runs once GTK has closed the menu, whether it was clicked or
// its window's key equivalent was pressed while the menu was open.
#include "KIT/KIT_Utf8.h"
#include "platform/Event.h"
#include "platform/Keys.h"
#include "platform/Menu.h"
#include "platform/MenuNative.h"
#include "platform/Testing.h"
#include "platform/Window.h"

#include <gdk/gdkx.h>

#include <map>
#include <utility>

namespace platform {
namespace {

// The first code point of a UTF-8 string (0 for an empty one).
unsigned FirstCodePoint(const std::string& s)
{
  if (s.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (p[0] < 0x80 || s.size() < 2) return p[0];
  if (p[0] < 0xE0) return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
  if (s.size() < 3) return 0;
  return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
}

// The GDK key for a key equivalent's character: the private-use function keys, the control
// characters, else the character itself.
guint KeyvalOf(unsigned c)
{
  struct Pair
  {
    unsigned key;
    guint keyval;
  };
  static const Pair special[] = {
    {0xF700, GDK_KEY_Up},      {0xF701, GDK_KEY_Down},      {0xF702, GDK_KEY_Left}, {0xF703, GDK_KEY_Right},
    {0xF727, GDK_KEY_Insert},  {0xF728, GDK_KEY_Delete},    {0xF729, GDK_KEY_Home}, {0xF72B, GDK_KEY_End},
    {0xF72C, GDK_KEY_Page_Up}, {0xF72D, GDK_KEY_Page_Down}, {8, GDK_KEY_BackSpace}, {9, GDK_KEY_Tab},
    {13, GDK_KEY_Return},      {27, GDK_KEY_Escape},        {127, GDK_KEY_Delete},
  };
  for (const Pair& p : special)
    if (p.key == c) return p.keyval;
  if (c >= 0xF704 && c <= 0xF71B) return GDK_KEY_F1 + (c - 0xF704);
  return gdk_unicode_to_keyval(c);
}

// Shows the item's key equivalent in its label, as the desktop writes shortcuts.
void ShowKeyEquivalent(GtkWidget* w, const MenuItem& item)
{
  const unsigned c = FirstCodePoint(item.keyEquivalent);
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(w));
  if (!c || !GTK_IS_ACCEL_LABEL(label)) return;
  guint mods = 0;
  if (item.keyModifiers & Event::kCommand) mods |= GDK_CONTROL_MASK;
  if (item.keyModifiers & Event::kOption) mods |= GDK_MOD1_MASK;
  if (item.keyModifiers & Event::kControl) mods |= GDK_SUPER_MASK;
  if (item.keyModifiers & Event::kShift) mods |= GDK_SHIFT_MASK;
  // An upper-case letter carries Shift in its case.
  if (c < 0x80 && g_ascii_isupper((gchar)c)) mods |= GDK_SHIFT_MASK;
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), gdk_keyval_to_lower(KeyvalOf(c)), (GdkModifierType)mods);
}

// The widgets that show model items now (in bars and pop-ups), for tests that find them.
std::map<std::pair<const Menu*, int>, GtkWidget*>& Shown()
{
  static std::map<std::pair<const Menu*, int>, GtkWidget*> shown;
  return shown;
}

// A reference to the model that a GTK object holds while it lives.
void HoldMenu(gpointer object, Menu* menu)
{
  menu->Retain();
  g_object_set_data_full(G_OBJECT(object), "qm-menu", menu, [](gpointer m) { static_cast<Menu*>(m)->Release(); });
}

struct Chosen
{
  Ref<Menu> menu;
  int index;
};

gboolean RunChosen(gpointer p)
{
  auto* c = static_cast<Chosen*>(p);
  Menu::Activate(c->menu.get(), c->index);
  return G_SOURCE_REMOVE;
}

void OnItemActivate(GtkMenuItem* item, gpointer)
{
  auto* menu = static_cast<Menu*>(g_object_get_data(G_OBJECT(item), "qm-menu"));
  if (menu) RunWhenClosed(menu, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "qm-index")));
}

// The keys an open menu keeps for itself when typed without Control, Alt or Super: its
// navigation keys and typed characters.
bool IsMenuOwnKey(const GdkEventKey* e)
{
  if (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) return false;
  static const guint navigation[] = {
    GDK_KEY_Up,           GDK_KEY_Down,         GDK_KEY_Left,     GDK_KEY_Right,     GDK_KEY_KP_Up,
    GDK_KEY_KP_Down,      GDK_KEY_KP_Left,      GDK_KEY_KP_Right, GDK_KEY_Home,      GDK_KEY_End,
    GDK_KEY_Page_Up,      GDK_KEY_Page_Down,    GDK_KEY_KP_Home,  GDK_KEY_KP_End,    GDK_KEY_KP_Page_Up,
    GDK_KEY_KP_Page_Down, GDK_KEY_Return,       GDK_KEY_KP_Enter, GDK_KEY_ISO_Enter, GDK_KEY_Escape,
    GDK_KEY_Tab,          GDK_KEY_ISO_Left_Tab, GDK_KEY_KP_Tab,   GDK_KEY_space,     GDK_KEY_KP_Space,
  };
  for (guint k : navigation)
    if (e->keyval == k) return true;
  const gunichar c = gdk_keyval_to_unicode(e->keyval);
  return c >= 0x20 && c != 0x7F;
}

}  // namespace

void RunWhenClosed(Menu* menu, int index)
{
  g_idle_add_full(G_PRIORITY_DEFAULT, RunChosen, new Chosen{Ref<Menu>(menu), index},
                  [](gpointer p) { delete static_cast<Chosen*>(p); });
}

Menu::Choice OpenMenuKeyItem(Window* window, const GdkEventKey* e)
{
  if (e->is_modifier || IsMenuOwnKey(e) || !Window::IsLive(window)) return {};
  Ref<Window> keep(window);
  return window->KeyEquivalentItem(KeyEventFromGdk(true, e->keyval, e->hardware_keycode, e->state));
}

namespace {

// A key pressed while a menu of a window's bar is open (the bar or any menu below it has
// GTK's grab): a key equivalent of the window closes the open menus and runs its item as a
// click on it would, from any menu of the bar; any other key is GTK's.
gboolean OnOpenMenuKey(GtkWidget*, GdkEventKey* e, gpointer data)
{
  auto* bar = static_cast<GtkMenuShell*>(data);
  const Menu::Choice item = OpenMenuKeyItem(static_cast<Window*>(g_object_get_data(G_OBJECT(bar), "qm-window")), e);
  if (!item.menu) return FALSE;
  gtk_menu_shell_deactivate(bar);
  RunWhenClosed(item.menu, item.index);
  return TRUE;
}

void Fill(GtkWidget* shell, Menu* menu, GtkWidget* bar);

void OnSubmenuShow(GtkWidget* gm, gpointer bar)
{
  auto* menu = static_cast<Menu*>(g_object_get_data(G_OBJECT(gm), "qm-menu"));
  if (!menu) return;
  Ref<Menu> keep(menu);
  Menu::NoteOpening(menu);
  Fill(gm, menu, static_cast<GtkWidget*>(bar));
}

// A submenu somewhere below the bar (which outlives it: destroying the bar destroys it).
GtkWidget* NewSubmenu(Menu* menu, GtkWidget* bar)
{
  GtkWidget* gm = gtk_menu_new();
  HoldMenu(gm, menu);
  Fill(gm, menu, bar);
  g_signal_connect(gm, "show", G_CALLBACK(OnSubmenuShow), bar);
  g_signal_connect(gm, "key-press-event", G_CALLBACK(OnOpenMenuKey), bar);
  return gm;
}

void Fill(GtkWidget* shell, Menu* menu, GtkWidget* bar)
{
  FillGtkMenu(shell, menu, [bar](GtkWidget* w, Menu* m, int i) {
    if (Menu* sub = m->Item(i).submenu.get()) return gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), NewSubmenu(sub, bar));
    HoldMenu(w, m);
    g_object_set_data(G_OBJECT(w), "qm-index", GINT_TO_POINTER(i));
    g_signal_connect(w, "activate", G_CALLBACK(OnItemActivate), nullptr);
  });
}

}  // namespace

void FillGtkMenu(GtkWidget* shell, Menu* menu, const std::function<void(GtkWidget*, Menu*, int)>& hook)
{
  GList* old = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* l = old; l; l = l->next) gtk_widget_destroy(GTK_WIDGET(l->data));
  g_list_free(old);
  for (int i = 0; i < menu->Count(); i++)
  {
    const MenuItem& item = menu->Item(i);
    if (item.separator)
    {
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* w = NewGtkMenuItem(item);
    NoteShownItem(w, menu, i);
    hook(w, menu, i);
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
  }
  gtk_widget_show_all(shell);
}

void NoteShownItem(GtkWidget* w, const Menu* menu, int index)
{
  Shown()[{menu, index}] = w;
  g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer) {
                     for (auto it = Shown().begin(); it != Shown().end(); ++it)
                       if (it->second == gone)
                       {
                         Shown().erase(it);
                         return;
                       }
                   }),
                   nullptr);
}

GtkWidget* NewGtkMenuItem(const MenuItem& item)
{
  const std::string title = KIT_Utf8Shown(item.title);
  GtkWidget* w =
    item.checked ? gtk_check_menu_item_new_with_label(title.c_str()) : gtk_menu_item_new_with_label(title.c_str());
  if (item.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), TRUE);
  gtk_widget_set_sensitive(w, item.enabled);
  ShowKeyEquivalent(w, item);
  return w;
}

GtkWidget* NewGtkMenuBar(Menu* menu, Window* window)
{
  GtkWidget* bar = gtk_menu_bar_new();
  HoldMenu(bar, menu);
  g_object_set_data(G_OBJECT(bar), "qm-window", window);
  Fill(bar, menu, bar);
  g_signal_connect(bar, "key-press-event", G_CALLBACK(OnOpenMenuKey), bar);
  return bar;
}

namespace {

// A shown item of the menu, mapped on the screen; null when none is.
GtkWidget* MappedItem(const Menu* menu, int index)
{
  auto it = Shown().find({menu, index});
  return it != Shown().end() && gtk_widget_get_mapped(it->second) ? it->second : nullptr;
}

}  // namespace

bool WidgetOnScreen(GtkWidget* w, int* x, int* y, int* width, int* height)
{
  GtkWidget* top = gtk_widget_get_toplevel(w);
  GdkWindow* gw = gtk_widget_get_window(top);
  int wx = 0, wy = 0, ox = 0, oy = 0;
  if (!gw || !gtk_widget_translate_coordinates(w, top, 0, 0, &wx, &wy)) return false;
  gdk_window_get_origin(gw, &ox, &oy);
  *x = ox + wx;
  *y = oy + wy;
  *width = gtk_widget_get_allocated_width(w);
  *height = gtk_widget_get_allocated_height(w);
  return true;
}

bool testing::MenuItemOnScreen(const Menu* menu, int index, int* x, int* y)
{
  GtkWidget* w = MappedItem(menu, index);
  int left = 0, top = 0, width = 0, height = 0;
  if (!w || !WidgetOnScreen(w, &left, &top, &width, &height)) return false;
  *x = left + width / 2;
  *y = top + height / 2;
  return true;
}

bool testing::MenuOnScreen(const Menu* menu, int* x, int* y, int* width, int* height)
{
  for (int i = 0; i < menu->Count(); i++)
    if (GtkWidget* w = MappedItem(menu, i)) return WidgetOnScreen(gtk_widget_get_toplevel(w), x, y, width, height);
  return false;
}

std::string testing::MenuItemShortcutShown(const Menu* menu, int index)
{
  GtkWidget* w = MappedItem(menu, index);
  GtkWidget* label = w ? gtk_bin_get_child(GTK_BIN(w)) : nullptr;
  if (!label || !GTK_IS_ACCEL_LABEL(label)) return {};
  guint key = 0;
  GdkModifierType mods = (GdkModifierType)0;
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &mods);
  if (!key) return {};
  gchar* text = gtk_accelerator_get_label(key, mods);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

bool testing::MenuItemTextSize(const Menu* menu, int index, double* width, double* height)
{
  GtkWidget* w = MappedItem(menu, index);
  GtkWidget* label = w ? gtk_bin_get_child(GTK_BIN(w)) : nullptr;
  if (!label || !GTK_IS_LABEL(label)) return false;
  PangoRectangle logical;
  pango_layout_get_extents(gtk_label_get_layout(GTK_LABEL(label)), nullptr, &logical);
  *width = (double)logical.width / PANGO_SCALE;
  *height = (double)logical.height / PANGO_SCALE;
  return true;
}

unsigned long testing::MenuWindowOnScreen(const Menu* menu)
{
  for (int i = 0; i < menu->Count(); i++)
    if (GtkWidget* w = MappedItem(menu, i))
    {
      GdkWindow* gw = gtk_widget_get_window(gtk_widget_get_toplevel(w));
      return gw && GDK_IS_X11_WINDOW(gw) ? (unsigned long)gdk_x11_window_get_xid(gw) : 0;
    }
  return 0;
}

}  // namespace platform
