// Menus: a model of items (title, key equivalent, tag, enabled and checked states, item
// data, a submenu, a target view) that the window layer's menu handles point at. On a
// display a pop-up is realised as a GtkMenu and a window's menu as a GtkMenuBar; without
// one a pop-up takes the answer a test set (platform::testing) and does not block.
//
// Main thread only.
#pragma once

#include "platform/Geometry.h"
#include "platform/Ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class View;
class Window;
class Menu;

struct MenuItem
{
  std::string title;
  // The key equivalent: one character as UTF-8 (function keys as their private-use
  // characters), empty for none; modifiers as in Event (kShift, kControl, kOption, kCommand).
  std::string keyEquivalent;
  unsigned keyModifiers = 0;
  long tag = 0;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  bool hasData = false;
  intptr_t data = 0;
  Ref<Menu> submenu;
  // Where the item's command goes (weak: checked with View::IsLive), and whether it has an
  // action there.
  View* target = nullptr;
  bool hasAction = false;
  bool hasImage = false;
};

class Menu : public RefCounted
{
public:
  explicit Menu(const std::string& title = {});
  static bool IsLive(const void* p);

  const std::string& Title() const { return mTitle; }
  void SetTitle(const std::string& t) { mTitle = t; }
  bool AutoEnables() const { return mAutoEnable; }
  void SetAutoEnables(bool on) { mAutoEnable = on; }
  // The size of the text of a pop-up of this menu, in points (0: the desktop's), so that a
  // control's list shows its items in the control's own font.
  double FontSize() const { return mFontSize; }
  void SetFontSize(double points) { mFontSize = points; }
  int Count() const { return (int)mItems.size(); }
  MenuItem& Item(int i) { return mItems[(size_t)i]; }
  const MenuItem& Item(int i) const { return mItems[(size_t)i]; }
  // Inserts at index (clamped to 0..count); the item's submenu, if any, gets this menu as
  // its parent.
  void Insert(int index, MenuItem item);
  void Remove(int index);
  void RemoveAll();
  Menu* Parent() const { return mParent; }
  // The view told when the menu is about to open (weak).
  View* Delegate() const { return mDelegate; }
  void SetDelegate(View* v) { mDelegate = v; }
  Ref<Menu> Copy() const;

  // Shows the menu as a pop-up at p (the view's coordinates) and blocks until it closes;
  // answers the chosen item as (menu, index), or a null menu when dismissed. opening is
  // called for each menu (the top one and submenus) before it shows.
  struct Choice
  {
    Menu* menu = nullptr;
    int index = -1;
  };
  Choice PopUp(View* over, Point p, const std::function<void(Menu*)>& opening = {});

  // Called with the item when a menu bar's item is activated.
  static void SetActivationHandler(std::function<void(Menu*, int)> handler);
  static void Activate(Menu* menu, int index);
  // Called with a menu bar's submenu just before it opens (the model may still change).
  static void SetOpeningHandler(std::function<void(Menu*)> handler);
  static void NoteOpening(Menu* menu);

protected:
  ~Menu() override;

private:
  std::string mTitle;
  std::vector<MenuItem> mItems;
  Menu* mParent = nullptr;
  View* mDelegate = nullptr;
  bool mAutoEnable = true;
  double mFontSize = 0;
};

}  // namespace platform
