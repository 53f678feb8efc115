// KIT_DirScan: the folder walk and the folder tests of its entries.
#include "KIT/KIT_DirScan.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// Folder paths are cut to this many bytes when their entries are tested.
constexpr int kMaxTestPath = 2048;

bool OpensAsDirectory(const char* path)
{
  DIR* d = opendir(path);
  if (!d) return false;
  closedir(d);
  return true;
}

}  // namespace

int KIT_DirScan::First(const char* path)
{
  if (!path || !*path) return -1;
  int len = (int)strlen(path);
  if (path[len - 1] == '/' || path[len - 1] == '\\') --len;
  if (len > 0)
    m_path.Set(path, len);
  else
    m_path.Set("");
  Close();
  m_h = opendir(len > 0 ? m_path.Get() : "/");
  if (!m_h) return 1;
  return Next();
}

int KIT_DirScan::Next()
{
  m_ent = m_h ? readdir(m_h) : nullptr;
  return m_ent ? 0 : 1;
}

void KIT_DirScan::Close()
{
  if (m_h) closedir(m_h);
  m_h = nullptr;
  m_ent = nullptr;
}

void KIT_DirScan::GetCurrentFullFN(KIT_String* out) const
{
  if (!out) return;
  out->Set(m_path.Get());
  out->Append("/");
  if (m_ent) out->Append(m_ent->d_name);
}

int KIT_DirScan::GetCurrentIsDirectory() const
{
  if (!m_ent) return 0;
  char full[kMaxTestPath + 1];
  snprintf(full, sizeof(full), "%s/%s", m_path.Get(), m_ent->d_name);
  switch (m_ent->d_type)
  {
    case DT_DIR: return 1;
    case DT_UNKNOWN: return OpensAsDirectory(full) ? 1 : 0;
    case DT_LNK:
    {
      char resolved[PATH_MAX];
      struct stat st;
      if (!realpath(full, resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
      const size_t n = strlen(resolved);
      // The root resolves to "/", stored as "" with its entries below "/".
      const char* folder = m_path.Get();
      if (n == 1 && resolved[0] == '/') return 4;
      if (strncmp(folder, resolved, n) == 0 && (folder[n] == '/' || folder[n] == 0)) return 4;
      return 2;
    }
    default: return 0;
  }
}
