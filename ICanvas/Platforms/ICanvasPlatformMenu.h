// The platform menu that shows a popup-menu model, and the way back from the item chosen in
// it to the model menu (the root or a sub-menu) that holds that item. ICanvasLinux shows
// every menu of the editor through these when no drawn menu is attached. Main thread only.
#pragma once

#include "ICanvas/IPopupMenu.h"
#include "platform/Menu.h"

namespace ideck::icanvas {

// One platform item per model item, in order: the text with the model's numbering prefix,
// title items indented, separators, disabled and checked items as flagged, and sub-menus
// built the same way. Each item's tag is its model item's index.
platform::Ref<platform::Menu> PlatformMenuOf(const IPopupMenu& menu);

// The model menu that holds the item chosen in shown (a menu PlatformMenuOf built from
// model), with that item's index written as its chosen item; null when nothing was chosen or
// the choice names no item of the model.
IPopupMenu* ModelMenuOfChoice(IPopupMenu& model, const platform::Menu& shown, const platform::Menu::Choice& choice);

}  // namespace ideck::icanvas
