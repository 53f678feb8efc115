// IDirBrowseControlBase: scanning folders into the menu, the sorted item list and the
// selection by file name.
#include "ICanvas/Controls/IDirBrowseControlBase.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "KIT/KIT_DirScan.h"

namespace ideck::icanvas {

namespace {

// Builds a popup menu of the files with a given extension under the added folders and tracks which
// one is selected. AddPath comes first, then SetupMenu scans the folders and flattens the menu
// into mItems. mFiles owns the full paths in scan order, and an item's tag is its path's index
// there; mItems merely points at items held by the menus, in menu order. Selection is an index
// into mItems, so it holds only until the next scan.
void DeleteStrings(KIT_PtrList<KIT_String>& list) { list.Empty(true); }

}  // namespace

IDirBrowseControlBase::IDirBrowseControlBase(const IRECT& bounds, const char* extension, bool showFileExtensions,
                                             bool scanRecursively, bool showEmptySubmenus)
    : IContainerBase(bounds),
      mScanRecursively(scanRecursively),
      mShowFileExtensions(showFileExtensions),
      mShowEmptySubmenus(showEmptySubmenus),
      mExtension(extension)
{}

IDirBrowseControlBase::~IDirBrowseControlBase() { ClearPathList(); }

// The two lists run in parallel: label i names path i.
void IDirBrowseControlBase::AddPath(const char* path, const char* label)
{
  mPaths.Add(new KIT_String(path));
  mPathLabels.Add(new KIT_String(label));
}

void IDirBrowseControlBase::ClearPathList()
{
  DeleteStrings(mPaths);
  DeleteStrings(mPathLabels);
  DeleteStrings(mFiles);
  mItems.Empty();
}

void IDirBrowseControlBase::SetupMenu()
{
  DeleteStrings(mFiles);
  // Emptied before the menu is cleared, so that no pointers to its old items remain.
  mItems.Empty();
  mMainMenu.Clear();
  mSelectedItemIndex = -1;
  const int n = mPaths.GetSize();
  // A single folder fills the main menu directly; several get a labelled submenu each.
  if (n == 1)
    ScanDirectory(mPaths.Get(0)->Get(), mMainMenu);
  else
    for (int i = 0; i < n; ++i)
    {
      auto* sub = new IPopupMenu();
      mMainMenu.AddItem(mPathLabels.Get(i)->Get(), i, sub);
      ScanDirectory(mPaths.Get(i)->Get(), *sub);
    }
  CollectSortedItems(&mMainMenu);
}

void IDirBrowseControlBase::ScanDirectory(const char* path, IPopupMenu& menu)
{
  struct stat st;
  if (!path || stat(path, &st) != 0) return;
  const std::pair<dev_t, ino_t> id(st.st_dev, st.st_ino);
  // Device and inode identify a folder whatever path led to it, so a link back to a folder still
  // being scanned ends here. The stack holds only the current branch, so the same folder may still
  // appear in two separate branches.
  if (std::find(mScanStack.begin(), mScanStack.end(), id) != mScanStack.end()) return;
  mScanStack.push_back(id);

  KIT_DirScan d;
  const char* ext = mExtension.Get();
  const size_t extLen = strlen(ext);
  for (int rc = d.First(path); rc == 0; rc = d.Next())
  {
    const char* name = d.GetCurrentFN();
    // Leaves out the "." and ".." entries along with hidden names.
    if (!name || name[0] == '.') continue;
    KIT_String full;
    d.GetCurrentFullFN(&full);
    const int isDir = mScanRecursively ? d.GetCurrentIsDirectory() : 0;
    if (isDir == 4) continue;  // leads back up: entering it would never end
    if (isDir)
    {
      auto* sub = new IPopupMenu();
      // Labels keep the names' bytes: menus and drawn text show bytes that are not UTF-8 whole.
      menu.AddItem(name, -2, sub);
      ScanDirectory(full.Get(), *sub);
      continue;
    }
    const size_t nameLen = strlen(name);
    if (extLen == 0 || nameLen == 0) continue;
    const char* found = nullptr;
    // Finds the last occurrence, which must end the name: in "a.wav.wav" the first "wav" would
    // fail the test below. The match is case-sensitive.
    for (const char* p = strstr(name, ext); p; p = strstr(p + 1, ext)) found = p;
    if (!found || found == name || found + extLen != name + nameLen) continue;
    // The extra 1 drops the dot, so mExtension is expected without it: "kick.wav" with "wav" is
    // found at 5 and gives the 4 letters "kick".
    const size_t labelLen = mShowFileExtensions ? nameLen : (size_t)(found - 1 - name);
    // The tag is the index the path gets on the next line, so the item must be made before mFiles
    // grows.
    menu.AddItem(new IPopupMenu::Item(std::string(name, labelLen).c_str(), IPopupMenu::kNoFlags, mFiles.GetSize()), -2);
    mFiles.Add(new KIT_String(full.Get()));
  }
  // Subfolders were pruned during their own scan, so a folder left with nothing but empty ones
  // counts as empty when its parent is pruned.
  if (!mShowEmptySubmenus) menu.RemoveEmptySubmenus();
  mScanStack.pop_back();
}

void IDirBrowseControlBase::CollectSortedItems(IPopupMenu* menu)
{
  for (int i = 0; i < menu->NItems(); ++i)
  {
    IPopupMenu::Item* item = menu->GetItem(i);
    if (item->GetSubmenu())
      CollectSortedItems(item->GetSubmenu());
    else
      mItems.Add(item);
  }
}

// Goes from path to index in mFiles and from there to the item with that tag, as the two lists
// differ in order. The path must match byte for byte; null or an unknown path leaves nothing
// selected.
void IDirBrowseControlBase::SetSelectedFile(const char* filePath)
{
  mSelectedItemIndex = -1;
  if (!filePath) return;
  int file = -1;
  for (int i = 0; i < mFiles.GetSize() && file < 0; ++i)
    if (strcmp(mFiles.Get(i)->Get(), filePath) == 0) file = i;
  if (file < 0) return;
  for (int i = 0; i < mItems.GetSize(); ++i)
    if (mItems.Get(i)->GetTag() == file)
    {
      mSelectedItemIndex = i;
      return;
    }
}

// Gives an empty path when there is no selected item or no file for its tag.
void IDirBrowseControlBase::GetSelectedFile(KIT_String& path) const
{
  const IPopupMenu::Item* item = mItems.Get(mSelectedItemIndex);
  const KIT_String* file = item ? mFiles.Get(item->GetTag()) : nullptr;
  path.Set(file ? file->Get() : "");
}

void IDirBrowseControlBase::CheckSelectedItem()
{
  // Without a selection the menu's check marks stay as they are.
  if (mSelectedItemIndex > -1) mMainMenu.CheckItemAlone(mItems.Get(mSelectedItemIndex));
}

}  // namespace ideck::icanvas
