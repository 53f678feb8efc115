// Popup-menu models as platform menus and the chosen item mapped back (ICanvasPlatformMenu.h).
#include "ICanvas/Platforms/ICanvasPlatformMenu.h"

namespace ideck::icanvas {

namespace {
// Title items are indented by one level.
const char* const kIndent = "    ";

// The model menu shown as the platform menu chosen, found along the same sub-menu path.
IPopupMenu* ModelMenuOf(IPopupMenu& model, const platform::Menu& shown, const platform::Menu* chosen)
{
  if (&shown == chosen) return &model;
  for (int i = 0; i < shown.Count() && i < model.NItems(); ++i)
    if (const platform::Menu* sub = shown.Item(i).submenu.get())
      if (IPopupMenu* subModel = model.GetItem(i)->GetSubmenu())
        if (IPopupMenu* found = ModelMenuOf(*subModel, *sub, chosen)) return found;
  return nullptr;
}
}  // namespace

platform::Ref<platform::Menu> PlatformMenuOf(const IPopupMenu& menu)
{
  auto m = platform::MakeRef<platform::Menu>(menu.GetRootTitle());
  m->SetAutoEnables(false);
  for (int i = 0; i < menu.NItems(); ++i)
  {
    const IPopupMenu::Item* item = menu.GetItem(i);
    platform::MenuItem mi;
    mi.separator = item->GetIsSeparator();
    mi.title = (item->GetIsTitle() ? kIndent : "") + menu.GetItemDisplayText(i);
    mi.enabled = item->GetEnabled();
    mi.checked = item->GetChecked();
    mi.tag = i;
    if (const IPopupMenu* sub = item->GetSubmenu()) mi.submenu = PlatformMenuOf(*sub);
    m->Insert(m->Count(), std::move(mi));
  }
  return m;
}

IPopupMenu* ModelMenuOfChoice(IPopupMenu& model, const platform::Menu& shown, const platform::Menu::Choice& choice)
{
  IPopupMenu* chosen = choice.menu ? ModelMenuOf(model, shown, choice.menu) : nullptr;
  if (!chosen || !chosen->GetItem(choice.index)) return nullptr;
  chosen->SetChosenItemIdx(choice.index);
  return chosen;
}

}  // namespace ideck::icanvas
