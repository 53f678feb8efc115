// ideck::icanvas::IPopupMenu: a menu model with items (text, flags, owned sub-menu, tag),
// a numbering prefix style, the chosen item and a completion function. Controls and the
// graphics context build one; the platform (or a drawn menu) shows it and writes the choice
// back into the menu that holds the chosen item. A menu owns its items and sub-menus.
#pragma once

#include <functional>
#include <initializer_list>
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
    // Takes the sub-menu.
    Item(const char* text, IPopupMenu* submenu) : mText(text ? text : ""), mSubmenu(submenu), mFlags(kNoFlags), mTag(-1)
    {}

    const char* GetText() const { return mText.c_str(); }
    void SetText(const char* text) { mText = text ? text : ""; }
    int GetFlags() const { return mFlags; }
    void SetFlags(int flags) { mFlags = flags; }
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    bool GetChecked() const { return (mFlags & kChecked) != 0; }
    bool GetEnabled() const { return (mFlags & kDisabled) == 0; }
    bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
    bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }
    void SetChecked(bool on) { SetFlag(kChecked, on); }
    void SetEnabled(bool on) { SetFlag(kDisabled, !on); }
    void SetFlag(int flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

  private:
    friend class IPopupMenu;
    std::string mText;
    std::unique_ptr<IPopupMenu> mSubmenu;
    int mFlags;
    int mTag;
  };

  using CompletionFunc = std::function<void(IPopupMenu*)>;

  explicit IPopupMenu(const char* rootTitle = "", int prefix = 0, bool multiCheck = false,
                      std::initializer_list<const char*> items = {});
  IPopupMenu(const char* rootTitle, std::initializer_list<const char*> items, CompletionFunc completion);
  // Items go last first, each sub-menu before its item.
  virtual ~IPopupMenu();
  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  // Takes the item. Index -1 appends, -2 inserts in case-blind alphabetical position (before
  // an equal text), any other negative index inserts first, one past the end appends.
  Item* AddItem(Item* item, int index = -1);
  Item* AddItem(const char* text, int index = -1, int flags = kNoFlags);
  // Takes the sub-menu; it gets a copy of this menu's completion function when there is one.
  Item* AddItem(const char* text, int index, IPopupMenu* submenu);
  Item* AddItem(const char* text, IPopupMenu* submenu, int index = -1) { return AddItem(text, index, submenu); }
  Item* AddSeparator(int index = -1) { return AddItem("", index, kSeparator); }

  // Exactly this item checked in the whole tree (none when it is not in the tree).
  void CheckItemAlone(const Item* item);
  // Drops the items whose sub-menu has no items (one level deep).
  void RemoveEmptySubmenus();
  // Prefix style 0, nothing chosen, single check, no items; the title and function stay.
  void Clear();

  int NItems() const { return (int)mItems.size(); }
  Item* GetItem(int i) const { return i >= 0 && i < NItems() ? mItems[(size_t)i].get() : nullptr; }
  int GetItemIdx(const Item* item) const;
  const char* GetItemText(int i) const { return GetItem(i) ? GetItem(i)->GetText() : ""; }
  // The text as the native menu shows it: the numbering prefix of the style, then the text.
  std::string GetItemDisplayText(int i) const;
  void SetItemFlag(int i, int flag, bool on)
  {
    if (Item* item = GetItem(i)) item->SetFlag(flag, on);
  }
  bool GetItemFlag(int i, int flag) const { return GetItem(i) && (GetItem(i)->GetFlags() & flag) != 0; }
  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int i) { mChosenItemIdx = i; }
  Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }
  const char* GetRootTitle() const { return mRootTitle.c_str(); }
  void SetRootTitle(const char* title) { mRootTitle = title ? title : ""; }
  int GetPrefix() const { return mPrefix; }
  void SetPrefix(int prefix) { mPrefix = prefix; }
  bool GetCanMultiCheck() const { return mCanMultiCheck; }
  void SetMultiCheck(bool multi) { mCanMultiCheck = multi; }
  void SetFunction(CompletionFunc f) { mCompletion = std::move(f); }
  const CompletionFunc& GetFunction() const { return mCompletion; }
  void ExecFunction()
  {
    if (mCompletion) mCompletion(this);
  }

private:
  int SortedPosition(const char* text) const;

  int mPrefix;
  int mChosenItemIdx = -1;
  bool mCanMultiCheck;
  std::vector<std::unique_ptr<Item>> mItems;
  CompletionFunc mCompletion;
  std::string mRootTitle;
};

}  // namespace ideck::icanvas
