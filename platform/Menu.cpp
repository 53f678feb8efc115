// The menu model and its pop-ups: GtkMenu on a display, placed over the view's content where
// it is shown, or where no item lies under the pointer when it does not fit there (a nested
// main loop until the menu is deactivated; the chosen item is recorded on activation, the
// release of the press that opened it chooses only after the pointer moved onto the item,
// and a key equivalent of the window dismisses it and runs its item after), the test's
// answer without.
#include "platform/Menu.h"

#include "platform/Display.h"
#include "platform/MenuNative.h"
#include "platform/RunLoop.h"
#include "platform/RunLoopNative.h"
#include "platform/Testing.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/WindowNative.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <set>
#include <vector>

namespace platform {

namespace {

std::set<const void*>& LiveMenus()
{
  static std::set<const void*> live;
  return live;
}

std::function<void(Menu*, int)>& Handler()
{
  static std::function<void(Menu*, int)> h;
  return h;
}

std::function<void(Menu*)>& OpeningHandler()
{
  static std::function<void(Menu*)> h;
  return h;
}

struct PopUpRun
{
  Menu* top = nullptr;
  Menu::Choice choice;
  GMainLoop* loop = nullptr;
  const std::function<void(Menu*)>* opening = nullptr;
  Window* window = nullptr;  // the window it shows over
  GtkWidget* shell = nullptr;  // the top GtkMenu
  // The window's item whose key equivalent dismissed it.
  Ref<Menu> keyMenu;
  int keyIndex = -1;
  PopUpPress press;  // the opening press's release
};

// The pop-ups running now, innermost last.
std::vector<PopUpRun*> g_popUps;

struct ItemRef
{
  PopUpRun* run;
  Menu* menu;
  int index;
};

void OnPopUpItemActivate(GtkMenuItem*, gpointer p)
{
  auto* r = static_cast<ItemRef*>(p);
  r->run->choice = {r->menu, r->index};
}

void FreeItemRef(gpointer p, GClosure*) { delete static_cast<ItemRef*>(p); }

// A key equivalent of the window pressed in the pop-up or one of its submenus dismisses it
// (no choice); its item runs once the pop-up has returned.
gboolean OnPopUpKey(GtkWidget*, GdkEventKey* e, gpointer p)
{
  auto* run = static_cast<PopUpRun*>(p);
  const Menu::Choice item = OpenMenuKeyItem(run->window, e);
  if (!item.menu) return FALSE;
  run->keyMenu = item.menu;
  run->keyIndex = item.index;
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(run->shell));
  return TRUE;
}

// Activation runs after deactivation, in the same dispatch: the loop ends at the next turn
// of the main loop, before any other work. An idle of the default idle priority waited while
// other work kept coming (wake-ups from processing on a loaded machine): the choice's command
// waited with it, and a click meanwhile opened the menu again without it.
void OnDeactivate(GtkMenuShell*, gpointer loop) { g_idle_add_full(G_PRIORITY_HIGH, QuitMainLoop, loop, nullptr); }

void FillPopUp(GtkWidget* gm, Menu* menu, PopUpRun* run);

// The item's text in the label font at size points (a point is a pixel at scale 1); 0
// leaves the desktop's font.
void SetLabelSize(GtkWidget* item, double size)
{
  GtkWidget* label = size > 0 ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
  if (!label || !GTK_IS_LABEL(label)) return;
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_family_new("Sans"));
  pango_attr_list_insert(attrs, pango_attr_size_new_absolute((int)(size * PANGO_SCALE)));
  gtk_label_set_attributes(GTK_LABEL(label), attrs);
  pango_attr_list_unref(attrs);
}

// A submenu about to open: its window may change it first (opening), then it shows the
// model as it is now.
void OnPopUpSubmenuShow(GtkWidget* gm, gpointer p)
{
  auto* r = static_cast<ItemRef*>(p);
  Ref<Menu> keep(r->menu);
  if (r->run->opening && *r->run->opening) (*r->run->opening)(r->menu);
  FillPopUp(gm, r->menu, r->run);
}

GtkWidget* NewPopUpSubmenu(Menu* menu, PopUpRun* run)
{
  GtkWidget* gm = gtk_menu_new();
  FillPopUp(gm, menu, run);
  g_signal_connect_data(gm, "show", G_CALLBACK(OnPopUpSubmenuShow), new ItemRef{run, menu, -1}, FreeItemRef,
                        GConnectFlags(0));
  g_signal_connect(gm, "key-press-event", G_CALLBACK(OnPopUpKey), run);
  run->press.Watch(gm);
  return gm;
}

void FillPopUp(GtkWidget* gm, Menu* menu, PopUpRun* run)
{
  FillGtkMenu(gm, menu, [run](GtkWidget* w, Menu* m, int i) {
    SetLabelSize(w, m->FontSize());
    if (Menu* sub = m->Item(i).submenu.get())
      return gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), NewPopUpSubmenu(sub, run));
    g_signal_connect_data(w, "activate", G_CALLBACK(OnPopUpItemActivate), new ItemRef{run, m, i}, FreeItemRef,
                          GConnectFlags(0));
  });
}

// The GDK window that shows a window's content: its drawing area, also while a desktop
// dialog shows that content in place of the window (Window::Native::Embed). Null while it
// is not on the screen.
GdkWindow* ContentOnScreen(Window* w)
{
  Window::Native* n = w && w->IsRealised() ? Window::Native::Of(w) : nullptr;
  GtkWidget* area = n ? static_cast<GtkWidget*>(n->area) : nullptr;
  return area && gtk_widget_get_mapped(area) ? gtk_widget_get_window(area) : nullptr;
}

// GTK takes the pointer device, the button and the time of the event that opens a menu:
// the event being handled, or, when the menu opens outside any event (a timer, a posted
// message), a stand-in of the pointer at the server's present time.
GdkEvent* TriggerEvent(GdkWindow* gw)
{
  if (GdkEvent* e = gtk_get_current_event()) return e;
  GdkEvent* e = gdk_event_new(GDK_BUTTON_PRESS);
  e->button.window = GDK_WINDOW(g_object_ref(gw));
  e->button.send_event = TRUE;
  e->button.time = gdk_x11_get_server_time(gw);
  gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gw))));
  return e;
}

Menu::Choice HeadlessChoice(Menu* menu, const std::function<void(Menu*)>& opening)
{
  if (opening) opening(menu);
  const int answer = TakeMenuAnswer();
  if (answer < 0 || answer >= menu->Count()) return {};
  const MenuItem& item = menu->Item(answer);
  if (item.separator || !item.enabled || item.submenu) return {};
  return {menu, answer};
}

}  // namespace

Menu::Menu(const std::string& title) : mTitle(title) { LiveMenus().insert(this); }

bool Menu::IsLive(const void* p) { return p && LiveMenus().count(p) != 0; }

Menu::~Menu()
{
  LiveMenus().erase(this);
  for (MenuItem& item : mItems)
    if (item.submenu && item.submenu->mParent == this) item.submenu->mParent = nullptr;
}

void Menu::Insert(int index, MenuItem item)
{
  if (index < 0 || index > Count()) index = Count();
  if (item.submenu) item.submenu->mParent = this;
  mItems.insert(mItems.begin() + index, std::move(item));
}

void Menu::Remove(int index)
{
  if (index < 0 || index >= Count()) return;
  if (Menu* sub = mItems[(size_t)index].submenu.get(); sub && sub->mParent == this) sub->mParent = nullptr;
  mItems.erase(mItems.begin() + index);
}

void Menu::RemoveAll()
{
  while (Count()) Remove(Count() - 1);
}

Ref<Menu> Menu::Copy() const
{
  Ref<Menu> copy(new Menu(mTitle));
  copy->mAutoEnable = mAutoEnable;
  for (const MenuItem& item : mItems)
  {
    MenuItem c = item;
    if (item.submenu) c.submenu = item.submenu->Copy();
    copy->Insert(copy->Count(), std::move(c));
  }
  return copy;
}

Menu::Choice Menu::PopUp(View* over, Point p, const std::function<void(Menu*)>& opening)
{
  Ref<Menu> keep(this);
  Window* w = over ? over->GetWindow() : nullptr;
  GdkWindow* gw = IsDisplayOpen() ? ContentOnScreen(w) : nullptr;
  if (!gw) return HeadlessChoice(this, opening);
  // The content's own coordinates, top-down.
  const Point base = over->ConvertPointToView(p, nullptr);
  GdkRectangle at{(int)std::floor(base.x + 0.5), (int)std::floor(w->ContentSize().h - base.y + 0.5), 1, 1};
  PopUpRun run;
  run.top = this;
  run.opening = &opening;
  run.window = w;
  if (opening) opening(this);
  GtkWidget* gm = gtk_menu_new();
  g_object_ref_sink(gm);
  run.shell = gm;
  FillPopUp(gm, this, &run);
  run.loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect(gm, "deactivate", G_CALLBACK(OnDeactivate), run.loop);
  g_signal_connect(gm, "key-press-event", G_CALLBACK(OnPopUpKey), &run);
  run.press.Watch(gm);
  // A place of our own is kept as it is, slid onto the screen at most.
  if (PlaceAwayFromPointer(gm, gw, &at))
    g_object_set(gm, "anchor-hints", GdkAnchorHints(GDK_ANCHOR_SLIDE | GDK_ANCHOR_RESIZE), nullptr);
  GdkEvent* trigger = TriggerEvent(gw);
  gtk_menu_popup_at_rect(GTK_MENU(gm), gw, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  run.press.Begin(gm);
  g_popUps.push_back(&run);
  {
    // A quit closes the pop-up with no choice (its deactivation ends the loop).
    RunLoop::LoopEnder ender([gm] { gtk_menu_popdown(GTK_MENU(gm)); });
    if (gtk_widget_get_visible(gm) && !RunLoop::EndingAllNested()) g_main_loop_run(run.loop);
  }
  g_popUps.pop_back();
  // The clicks that chose went to the menu: the window's next press is a first click.
  Window::Native::ForgetClicks();
  g_main_loop_unref(run.loop);
  gtk_widget_destroy(gm);
  g_object_unref(gm);
  if (run.keyMenu) RunWhenClosed(run.keyMenu.get(), run.keyIndex);
  return run.choice;
}

void Menu::SetActivationHandler(std::function<void(Menu*, int)> handler) { Handler() = std::move(handler); }

void Menu::Activate(Menu* menu, int index)
{
  if (Handler() && IsLive(menu)) Handler()(menu, index);
}

void Menu::SetOpeningHandler(std::function<void(Menu*)> handler) { OpeningHandler() = std::move(handler); }

void Menu::NoteOpening(Menu* menu)
{
  if (OpeningHandler() && IsLive(menu)) OpeningHandler()(menu);
}

const Menu* testing::PopUpShown() { return g_popUps.empty() ? nullptr : g_popUps.back()->top; }

}  // namespace platform
