// IDirBrowseControlBase: the base of file pickers. It scans one or more folders (through
// KIT_DirScan) into a popup menu of the files with one extension, folders becoming sorted
// sub-menus, and keeps the full name of every listed file and which one is selected. A
// derived control shows the menu and the selection.
#pragma once

#include <sys/types.h>

#include <utility>
#include <vector>

#include "ICanvas/IControlBases.h"
#include "ICanvas/IPopupMenu.h"
#include "KIT/KIT_PtrList.h"
#include "KIT/KIT_String.h"

namespace ideck::icanvas {

class IDirBrowseControlBase : public IContainerBase
{
public:
  ~IDirBrowseControlBase() override;

  int NItems() const { return mItems.GetSize(); }
  void AddPath(const char* path, const char* label);
  void ClearPathList();
  // Scans every path again into the main menu; nothing is selected afterwards.
  void SetupMenu();
  // Selects the item of the first listed file with exactly this name (none when unlisted).
  void SetSelectedFile(const char* filePath);
  // The selected file's full name, or "" when nothing is selected.
  void GetSelectedFile(KIT_String& path) const;
  // Checks the selected item alone in the menu.
  void CheckSelectedItem();

  IPopupMenu& GetMainMenu() { return mMainMenu; }
  int GetSelectedItemIdx() const { return mSelectedItemIndex; }
  IPopupMenu::Item* GetItem(int i) const { return mItems.Get(i); }
  const char* GetFile(int i) const { return mFiles.Get(i) ? mFiles.Get(i)->Get() : nullptr; }

protected:
  IDirBrowseControlBase(const IRECT& bounds, const char* extension, bool showFileExtensions = true,
                        bool scanRecursively = true, bool showEmptySubmenus = false);

  // Lists the folder's matching files into menu and (when scanning sub-folders) its folders
  // as sub-menus. A folder that cannot be opened adds nothing; a folder already being
  // scanned further up (a link back up the tree) is not entered again.
  void ScanDirectory(const char* path, IPopupMenu& menu);
  void CollectSortedItems(IPopupMenu* menu);

  bool mScanRecursively;
  bool mShowFileExtensions;
  bool mShowEmptySubmenus;
  int mSelectedItemIndex = -1;
  IPopupMenu mMainMenu;
  KIT_PtrList<KIT_String> mPaths;
  KIT_PtrList<KIT_String> mPathLabels;
  KIT_PtrList<KIT_String> mFiles;
  KIT_PtrList<IPopupMenu::Item> mItems;
  KIT_String mExtension;

private:
  // Device and inode of each folder on the way down the current scan.
  std::vector<std::pair<dev_t, ino_t>> mScanStack;
};

}  // namespace ideck::icanvas
