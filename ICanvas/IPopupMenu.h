// ideck::icanvas::IPopupMenu: a menu model with items (text, flags, owned sub-menu, tag),
// a numbering prefix style, the chosen item and a completion function. The graphics context
// keeps one for value and context menus; the platform shows it and writes the choice back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ideck::icanvas {

class IPopupMenu
{
public:
  enum EItemFlags : int
  {
    kNoFlags = 0,
    kDisabled = 1,
    kTitle = 2,  // shown indented in the native menu
    kChecked = 4,
    kSeparator = 8
  };

  class Item
  {
  public:
    Item(const char* text, int flags = kNoFlags, int tag = -1) : mText(text ? text : ""), mFlags(flags), mTag(tag) {}

    const char* GetText() const { return mText.c_str(); }
    int GetFlags() const { return mFlags; }
    int GetTag() const { return mTag; }
    bool GetChecked() const { return (mFlags & kChecked) != 0; }
    bool GetEnabled() const { return (mFlags & kDisabled) == 0; }
    bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }
    void SetChecked(bool on) { mFlags = on ? (mFlags | kChecked) : (mFlags & ~kChecked); }

  private:
    friend class IPopupMenu;
    std::string mText;
    std::unique_ptr<IPopupMenu> mSubmenu;
    int mFlags;
    int mTag;
  };

  using CompletionFunc = std::function<void(IPopupMenu*)>;

  explicit IPopupMenu(const char* rootTitle = "", int prefix = 0, bool multiCheck = false)
      : mPrefix(prefix), mCanMultiCheck(multiCheck), mRootTitle(rootTitle ? rootTitle : "")
  {}

  // Index -1 appends; any other index inserts before that item (appending past the end).
  Item* AddItem(const char* text, int index = -1, int flags = kNoFlags)
  {
    auto item = std::make_unique<Item>(text, flags);
    Item* p = item.get();
    if (index < 0 || index >= (int)mItems.size())
      mItems.push_back(std::move(item));
    else
      mItems.insert(mItems.begin() + index, std::move(item));
    return p;
  }
  // The menu takes the sub-menu; it inherits this menu's completion function.
  Item* AddItem(const char* text, IPopupMenu* submenu, int index = -1)
  {
    Item* item = AddItem(text, index);
    if (submenu && mCompletion) submenu->mCompletion = mCompletion;
    item->mSubmenu.reset(submenu);
    return item;
  }
  // Prefix style 0, nothing chosen, single check, no items; the title stays.
  void Clear()
  {
    mPrefix = 0;
    mChosenItemIdx = -1;
    mCanMultiCheck = false;
    mItems.clear();
  }

  int NItems() const { return (int)mItems.size(); }
  Item* GetItem(int i) const { return i >= 0 && i < NItems() ? mItems[(size_t)i].get() : nullptr; }
  const char* GetItemText(int i) const { return GetItem(i) ? GetItem(i)->GetText() : ""; }
  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int i) { mChosenItemIdx = i; }
  Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }
  const char* GetRootTitle() const { return mRootTitle.c_str(); }
  void SetRootTitle(const char* title) { mRootTitle = title ? title : ""; }
  int GetPrefix() const { return mPrefix; }
  bool GetCanMultiCheck() const { return mCanMultiCheck; }
  void SetFunction(CompletionFunc f) { mCompletion = std::move(f); }
  const CompletionFunc& GetFunction() const { return mCompletion; }

private:
  int mPrefix;
  int mChosenItemIdx = -1;
  bool mCanMultiCheck;
  std::vector<std::unique_ptr<Item>> mItems;
  CompletionFunc mCompletion;
  std::string mRootTitle;
};

}  // namespace ideck::icanvas
