// What the tests of files and folders share: whole-file reads and writes, a fresh folder
// under /tmp (made and removed by TempFolder), and environment variables set aside for a test and put back afterwards.
#pragma once

#include <limits.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qmtest {

// The variables that decide where the user's folders are.
inline const std::vector<const char*> kFolderVars = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS",
                                                     "XDG_DATA_DIRS"};

inline std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& data)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// A fresh folder /tmp/<prefix>XXXXXX; "" when none could be made.
inline std::string MakeTempFolder(const std::string& prefix)
{
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Removes the folders with everything in them; the shell's status, 0 when all went.
inline int RemoveFolders(const std::vector<std::string>& folders)
{
  std::string cmd = "rm -rf";
  for (const std::string& f : folders) cmd += " '" + f + "'";
  return system(cmd.c_str());
}

// A fresh folder for one test, removed with everything in it when the test is done.
class TempFolder
{
public:
  explicit TempFolder(const std::string& prefix) : mPath(MakeTempFolder(prefix)) {}
  ~TempFolder()
  {
    if (!mPath.empty()) RemoveFolders({mPath});
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // "" when no folder could be made.
  const std::string& Path() const { return mPath; }
  // The path with every link in it resolved ("" when none), for tests that compare paths
  // with resolved ones.
  std::string RealPath() const
  {
    char r[PATH_MAX];
    return !mPath.empty() && realpath(mPath.c_str(), r) ? std::string(r) : std::string();
  }
  std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
  std::string mPath;
};

// Environment variables as they were: Save takes them (and unsets them when asked),
// Restore sets them back, unsetting those that were not set.
class SavedEnvironment
{
public:
  void Save(const std::vector<const char*>& names, bool unset)
  {
    for (const char* name : names)
    {
      const char* v = getenv(name);
      mSaved.emplace_back(name, v ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string()));
      if (unset) unsetenv(name);
    }
  }
  void Restore()
  {
    for (const auto& [name, value] : mSaved)
    {
      if (value.first)
        setenv(name, value.second.c_str(), 1);
      else
        unsetenv(name);
    }
    mSaved.clear();
  }

private:
  std::vector<std::pair<const char*, std::pair<bool, std::string>>> mSaved;
};

}  // namespace qmtest
