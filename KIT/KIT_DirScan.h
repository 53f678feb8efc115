// KIT_DirScan: walks the entries of one folder (POSIX opendir/readdir), telling folders,
// folder links and links that lead back up the tree apart. The directory browser control
// scans with it.
#pragma once

#include <dirent.h>

#include "KIT/KIT_String.h"

class KIT_DirScan
{
public:
  KIT_DirScan() = default;
  ~KIT_DirScan() { Close(); }
  KIT_DirScan(const KIT_DirScan&) = delete;
  KIT_DirScan& operator=(const KIT_DirScan&) = delete;

  // Opens the folder (a trailing '/' or '\' dropped) and reads its first entry: 0 when there
  // is one, 1 when the folder cannot be opened or is empty, -1 for a null or empty path.
  int First(const char* path);
  // Moves to the next entry: 0 when there is one, 1 when the scan has ended.
  int Next();
  void Close();

  // The current entry's name, or null when there is none.
  const char* GetCurrentFN() const { return m_ent ? m_ent->d_name : nullptr; }
  // The scanned folder, then "/" and the current entry's name.
  void GetCurrentFullFN(KIT_String* out) const;
  // 0: no entry, or not a folder; 1: a folder; 2: a link to a folder elsewhere; 4: a link to
  // the scanned folder or one of its ancestors (descending into it would never end).
  int GetCurrentIsDirectory() const;
  // The scanned folder as stored ("" for the root).
  const char* GetPath() const { return m_path.Get(); }

private:
  DIR* m_h = nullptr;
  struct dirent* m_ent = nullptr;
  KIT_String m_path;
};
