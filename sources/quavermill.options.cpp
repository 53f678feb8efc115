// IHMOptionMenu: the options button's menu, rebuilt from the instrument's state at every
// press, and the way from a chosen item to its command. The same class serves the step row
// tool buttons, whose menus are in quavermill.toolmenus.cpp.
#include <string>

#include "ICanvas/ICanvas.h"
#include "sources/http.h"
#include "sources/quavermill.h"
#include "sources/quavermill.menus.h"

using ideck::icanvas::IMouseMod;
using ideck::icanvas::IPopupMenu;
using ideck::icanvas::IRECT;

namespace {

// The options menu's sub-menus, by the position of their item.
IPopupMenu* SubmenuAt(IPopupMenu& menu, int position)
{
  // Positions count separators too, as File::Command does. The result is null when there is no
  // such item or it has no sub-menu; runOption compares it with a menu that is not null, so null
  // matches nothing.
  IPopupMenu::Item* item = menu.GetItem(position);
  return item ? item->GetSubmenu() : nullptr;
}

// An entry's place in the list is the index runOption later gets and adds to the sub-menu's first
// command.
IPopupMenu* MakeSubmenu(std::initializer_list<const char*> items)
{
  auto* menu = new IPopupMenu();
  for (const char* text : items) menu->AddItem(text);
  return menu;
}

}  // namespace

IHMOptionMenu::IHMOptionMenu(const IRECT& bounds, int identifier)
    : IControl(bounds, identifier), mIdentifier(identifier)
{
  // Tool menus are filled once, here. The options menu has to wait for a press, because it shows
  // the instrument's state and mPlug is not set before OnInit.
  if (isToolMenu()) fillToolMenu();
}

IHMOptionMenu::~IHMOptionMenu() = default;

// Null when the delegate is not a Quavermill; the options menu then stays empty and runOption does
// nothing.
void IHMOptionMenu::OnInit() { mPlug = dynamic_cast<Quavermill*>(GetDelegate()); }

void IHMOptionMenu::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  if (GetUI()) GetUI()->SetMouseCursor(ideck::icanvas::kHand);
}

void IHMOptionMenu::OnMouseOut()
{
  IControl::OnMouseOut();
  if (GetUI()) GetUI()->SetMouseCursor(ideck::icanvas::kArrow);
}

void IHMOptionMenu::OnMouseDown(float x, float y, const IMouseMod&)
{
  if (!GetUI()) return;
  if (mIdentifier == kOptions)
    buildOptionsMenu();
  else if (!isToolMenu())
    return;  // an identifier of no menu: the button does nothing
  // mMenu is a member because the choice comes back through OnPopupMenuSelection, which recognises
  // the menu by its address.
  GetUI()->CreatePopupMenu(*this, mMenu, IRECT(x, y, x, y));
  // The menu hid part of the editor while it was open.
  GetUI()->SetAllControlsDirty();
}

// The items, separators included, must stand at the positions in File::Command, because runOption
// uses the chosen index as the command. "Window Size", for example, is item 20 only because five
// separators come before it. An item added in the middle shifts all later numbers.
void IHMOptionMenu::buildOptionsMenu()
{
  mMenu.Clear();
  if (!mPlug) return;
  const bool hasStartupBank = mPlug->getStartupFxb()[0] != '\0';
  // Indexed by a bool: false picks no flag, true the flag. With nothing copied, !hasCopiedPreset()
  // is true and picks kDisabled for "Paste Program".
  const int kDisabledIf[2] = {IPopupMenu::kNoFlags, IPopupMenu::kDisabled};
  const int kCheckedIf[2] = {IPopupMenu::kNoFlags, IPopupMenu::kChecked};

  mMenu.AddItem("Copy Program");
  mMenu.AddItem("Paste Program", -1, kDisabledIf[!mPlug->hasCopiedPreset()]);
  mMenu.AddItem("Init Program");
  mMenu.AddSeparator();
  mMenu.AddItem("Load Program");
  mMenu.AddItem("Save Program");
  mMenu.AddItem("Load Bank");
  mMenu.AddItem("Save Bank");
  mMenu.AddSeparator();
  mMenu.AddItem("Select Startup Bank");
  mMenu.AddItem("Load Startup Bank", -1, kDisabledIf[!hasStartupBank]);
  mMenu.AddItem("Unselect Startup Bank", -1, kDisabledIf[!hasStartupBank]);
  mMenu.AddSeparator();
  mMenu.AddItem("Default Path for Program Files...");
  IPopupMenu* midi = MakeSubmenu({"MIDI Thru", "Ignore Program Change"});
  midi->SetItemFlag(0, IPopupMenu::kChecked, mPlug->getMidiThru());
  midi->SetItemFlag(1, IPopupMenu::kChecked, mPlug->getIgnoreProgramChange());
  mMenu.AddItem("Global MIDI Settings...", -1, midi);
  mMenu.AddItem("Reload Configuration");
  mMenu.AddItem("Save Configuration");
  mMenu.AddSeparator();
  mMenu.AddItem("Synth Is Always Disabled", -1, kCheckedIf[mPlug->getSynthAlwaysDisabled()]);
  mMenu.AddSeparator();
  mMenu.AddItem("Window Size", -1, MakeSubmenu({"50%", "75%", "100%", "200%", "400%", "800%"}));
  mMenu.AddItem("Save Window Size");
  mMenu.AddSeparator();
  // The address without its scheme.
  const std::string visit = std::string("Visit ") + (versioncheck::kMakerWebAddress + sizeof("https://") - 1);
  mMenu.AddItem("Go Online...", -1, MakeSubmenu({"Check Online for Update", visit.c_str()}));
}

// The menu passed in may be a sub-menu, and the index is read from it, not from the second
// argument.
void IHMOptionMenu::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  if (!menu) return;
  if (isToolMenu())
  {
    if (menu == &mMenu) runTool(menu->GetChosenItemIdx());
    return;
  }
  if (mIdentifier == kOptions) runOption(menu);
}

void IHMOptionMenu::runOption(IPopupMenu* menu)
{
  if (!mPlug) return;
  const int item = menu->GetChosenItemIdx();
  // A negative index means that no item was chosen.
  if (item < 0) return;
  if (menu == SubmenuAt(mMenu, File::kWindowSize))
  {
    if (item <= GUI::kSizeDouble) mPlug->resizeUI((GUI::GUISize)item);
    return;
  }
  // For the main menu the index is the command itself, at most 23. Sub-menu items start again at 0
  // and are moved up: item 1 of the MIDI settings becomes 24 + 1 = kIgnoreProgramChange, item 1 of
  // "Go Online..." becomes 26 + 1 = kVisitHomePage.
  int command = item;
  if (menu == SubmenuAt(mMenu, File::kGlobalMidiSettings))
    command = File::kMidiThru + item;
  else if (menu == SubmenuAt(mMenu, File::kGoOnline))
    command = File::kCheckForUpdate + item;
  else if (menu != &mMenu)
    return;  // a menu of nobody's

  if (command == File::kVisitHomePage)
  {
    if (GetUI()) GetUI()->OpenURL(versioncheck::kMakerWebAddress);
    return;
  }
  File::runCommand(mPlug, this, command);
}
