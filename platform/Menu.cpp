// The menu model and its pop-ups: GtkMenu on a display (a nested main loop until the menu
// is deactivated; the chosen item is recorded on activation), the test's answer without.
#include "platform/Menu.h"

#include "platform/Display.h"
#include "platform/MenuNative.h"
#include "platform/Testing.h"
#include "platform/View.h"
#include "platform/Window.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <set>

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
  Menu::Choice choice;
  GMainLoop* loop = nullptr;
  const std::function<void(Menu*)>* opening = nullptr;
};

struct ItemRef
{
  PopUpRun* run;
  Menu* menu;
  int index;
};

void OnItemActivate(GtkMenuItem*, gpointer p)
{
  auto* r = static_cast<ItemRef*>(p);
  r->run->choice = {r->menu, r->index};
}

void FreeItemRef(gpointer p, GClosure*) { delete static_cast<ItemRef*>(p); }

gboolean QuitLoop(gpointer loop)
{
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// Activation runs after deactivation: the loop ends once the main loop is idle again.
void OnDeactivate(GtkMenuShell*, gpointer loop) { g_idle_add(QuitLoop, loop); }

GtkWidget* BuildGtkMenu(Menu* menu, PopUpRun* run)
{
  if (run->opening && *run->opening) (*run->opening)(menu);
  GtkWidget* gm = gtk_menu_new();
  for (int i = 0; i < menu->Count(); i++)
  {
    const MenuItem& item = menu->Item(i);
    if (item.separator)
    {
      gtk_menu_shell_append(GTK_MENU_SHELL(gm), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* w = NewGtkMenuItem(item);
    if (item.submenu)
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), BuildGtkMenu(item.submenu.get(), run));
    else
    {
      auto* ref = new ItemRef{run, menu, i};
      g_signal_connect_data(w, "activate", G_CALLBACK(OnItemActivate), ref, FreeItemRef, GConnectFlags(0));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(gm), w);
  }
  gtk_widget_show_all(gm);
  return gm;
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
  if (!IsDisplayOpen() || !w || !w->IsRealised()) return HeadlessChoice(this, opening);
  GdkWindow* gw = gdk_x11_window_lookup_for_display(gdk_display_get_default(), (::Window)w->NativeId());
  if (!gw) return HeadlessChoice(this, opening);
  const Point base = over->ConvertPointToView(p, nullptr);
  // The toplevel's coordinates: the menu bar, when there is one, lies above the content.
  const GdkRectangle at{(int)base.x, (int)(w->Frame().h - base.y), 1, 1};
  PopUpRun run;
  run.opening = &opening;
  GtkWidget* gm = BuildGtkMenu(this, &run);
  g_object_ref_sink(gm);
  run.loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect(gm, "deactivate", G_CALLBACK(OnDeactivate), run.loop);
  gtk_menu_popup_at_rect(GTK_MENU(gm), gw, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  if (gtk_widget_get_visible(gm)) g_main_loop_run(run.loop);
  g_main_loop_unref(run.loop);
  gtk_widget_destroy(gm);
  g_object_unref(gm);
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

}  // namespace platform
