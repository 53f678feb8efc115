// IPopupMenu: building (positional and sorted insertion, sub-menus that inherit the
// completion function), checking one item in a tree, pruning empty sub-menus, numbering.
#include "ICanvas/IPopupMenu.h"

#include <strings.h>

#include <cstdio>

namespace ideck::icanvas {

// The shared set-up for both constructors. Each text goes through AddItem with its default index
// of -1, so the items keep the order of the list.
IPopupMenu::IPopupMenu(const char* rootTitle, int prefix, bool multiCheck, std::initializer_list<const char*> items)
    : mPrefix(prefix), mCanMultiCheck(multiCheck), mRootTitle(rootTitle ? rootTitle : "")
{
  for (const char* text : items) AddItem(text);
}

IPopupMenu::IPopupMenu(const char* rootTitle, std::initializer_list<const char*> items, CompletionFunc completion)
    : IPopupMenu(rootTitle, 0, false, items)
{
  // The function is set after the items are added. That is harmless here because the list holds
  // only plain texts, and AddItem copies the function only into sub-menus.
  mCompletion = std::move(completion);
}

IPopupMenu::~IPopupMenu()
{
  while (!mItems.empty()) mItems.pop_back();
}

int IPopupMenu::SortedPosition(const char* text) const
{
  // Binary search, so the items must already be in case-blind order. With "Alpha" and "Gamma"
  // present, "beta" compares below index 1, then above index 0, and the answer is 1.
  int lo = 0, hi = NItems();
  while (lo < hi)
  {
    const int mid = (lo + hi) / 2;
    const int c = strcasecmp(text, mItems[(size_t)mid]->GetText());
    if (c > 0)
      lo = mid + 1;
    else if (c < 0)
      hi = mid;
    else
      return mid;
  }
  return lo;
}

IPopupMenu::Item* IPopupMenu::AddItem(Item* item, int index)
{
  if (!item) return nullptr;
  if (index == -2)
    index = SortedPosition(item->GetText());
  else if (index == -1 || index > NItems())
    index = NItems();
  else if (index < 0)
    index = 0;
  // The vector holds pointers, so later insertions may move its slots but the returned Item stays
  // at its address until it is removed.
  mItems.emplace(mItems.begin() + index, item);
  return item;
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int index, int flags)
{
  return AddItem(new Item(text, flags), index);
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int index, IPopupMenu* submenu)
{
  // The function is copied at this moment: a later SetFunction on this menu does not reach
  // sub-menus already added.
  if (submenu && mCompletion) submenu->mCompletion = mCompletion;
  return AddItem(new Item(text, submenu), index);
}

int IPopupMenu::GetItemIdx(const Item* item) const
{
  for (int i = 0; i < NItems(); ++i)
    if (mItems[(size_t)i].get() == item) return i;
  return -1;
}

void IPopupMenu::CheckItemAlone(const Item* item)
{
  // Items are matched by address, not text, so a second item with the same text stays unchecked.
  for (auto& it : mItems)
  {
    it->SetChecked(false);
    if (it->GetSubmenu())
      it->GetSubmenu()->CheckItemAlone(item);
    else if (it.get() == item)
      it->SetChecked(true);
  }
}

void IPopupMenu::RemoveEmptySubmenus()
{
  std::erase_if(mItems,
                [](const std::unique_ptr<Item>& it) { return it->GetSubmenu() && it->GetSubmenu()->NItems() == 0; });
}

void IPopupMenu::Clear()
{
  mPrefix = 0;
  mChosenItemIdx = -1;
  mCanMultiCheck = false;
  while (!mItems.empty()) mItems.pop_back();
}

std::string IPopupMenu::GetItemDisplayText(int i) const
{
  static const char* const formats[] = {"", "%1d: ", "%02d: ", "%03d: "};
  const Item* item = GetItem(i);
  if (!item) return "";
  char prefix[16] = "";
  // Any other style leaves the prefix empty. The number is the position counted from 1: style 2
  // and index 4 give "05: ".
  if (mPrefix >= 1 && mPrefix <= 3) snprintf(prefix, sizeof(prefix), formats[mPrefix], i + 1);
  return std::string(prefix) + item->GetText();
}

}  // namespace ideck::icanvas
