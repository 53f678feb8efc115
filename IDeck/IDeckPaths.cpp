// Folders and resource lookup, mapped onto the Linux places of the platform layer.
#include "IDeck/IDeckPaths.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "platform/Files.h"

namespace ideck {
namespace {

bool IsAppBundle(const char* bundleID) { return bundleID && strcmp(bundleID, kAppBundleID) == 0; }

// The extension of a name: the text after the last '.' of its last component; the whole
// name when that component has no '.'.
std::string Extension(const std::string& name)
{
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(dot + 1);
}

// The name without its extension (folder part kept); the name itself when it has none.
std::string WithoutExtension(const std::string& name)
{
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

std::string LastComponent(const std::string& name)
{
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Joins two path parts with exactly one '/' between them.
std::string Join(const std::string& a, const std::string& b)
{
  if (a.empty()) return b;
  if (b.empty()) return a;
  std::string left = a;
  while (left.size() > 1 && left.back() == '/') left.pop_back();
  size_t start = b.find_first_not_of('/');
  if (start == std::string::npos) return left;
  return (left == "/" ? left : left + "/") + b.substr(start);
}

// The bundle's file for base + "." + searchExt. Linux file names are case-sensitive, so
// when that spelling does not exist the name's own spelling of the extension is tried.
bool FindWithExtension(const std::string& base, const char* searchExt, const std::string& ownExt, std::string& found)
{
  std::string candidate = base + "." + searchExt;
  if (platform::FileExists(candidate))
  {
    found = candidate;
    return true;
  }
  if (ownExt != searchExt)
  {
    candidate = base + "." + ownExt;
    if (platform::FileExists(candidate))
    {
      found = candidate;
      return true;
    }
  }
  return false;
}

// The folder the resources of the application's bundle live in, with a trailing '/'.
// (Linux has no app extensions, whose resources would lie two levels further up.)
std::string BundleResourceFolder() { return platform::ResourceFolder() + "/"; }

}  // namespace

bool LocateResource(const char* name, const char* type, KIT_String& result, const char* bundleID, void* /*instance*/,
                    const char* sharedResourcesSubPath)
{
  if (!name || !name[0]) return false;
  if (GetResourcePathFromBundle(name, type, result, bundleID)) return true;
  if (GetResourcePathFromSharedLocation(name, type, result, sharedResourcesSubPath)) return true;
  if (platform::FileExists(name))
  {
    result.Set(name);
    return true;
  }
  return false;
}

bool GetResourcePathFromBundle(const char* name, const char* searchExt, KIT_String& result, const char* bundleID)
{
  result.Set("");
  if (!name || !searchExt || !IsAppBundle(bundleID)) return false;
  std::string n = name;
  std::string ext = Extension(n);
  if (strcasecmp(ext.c_str(), searchExt) != 0) return false;
  std::string found;
  if (!FindWithExtension(BundleResourceFolder() + WithoutExtension(n), searchExt, ext, found)) return false;
  result.Set(found.c_str());
  return true;
}

bool GetResourcePathFromSharedLocation(const char* name, const char* searchExt, KIT_String& result,
                                       const char* sharedResourcesSubPath)
{
  result.Set("");
  if (!name || !searchExt || !sharedResourcesSubPath) return false;
  std::string n = name;
  std::string ext = Extension(n);
  if (strcasecmp(ext.c_str(), searchExt) != 0) return false;
  std::string folder = Join(Join(platform::SharedMakerFolder(), sharedResourcesSubPath), "Resources");
  std::string base = Join(folder, WithoutExtension(LastComponent(n)));
  std::string found;
  if (!FindWithExtension(base, searchExt, ext, found)) return false;
  result.Set(found.c_str());
  return true;
}

void PluginPath(KIT_String& path, const char* bundleID)
{
  if (!IsAppBundle(bundleID)) return;
  path.Set((platform::ResourceFolder() + "/").c_str());
}

bool AppIsSandboxed() { return platform::HomeFolder().find("Library/Containers/") != std::string::npos; }

void HostPath(KIT_String& path, const char* bundleID)
{
  if (!IsAppBundle(bundleID)) return;
  path.Set(platform::ExecutablePath().c_str());
}

void BundleResourcePath(KIT_String& path, const char* bundleID)
{
  path.Set(IsAppBundle(bundleID) ? platform::ResourceFolder().c_str() : "");
}

void DesktopPath(KIT_String& path) { path.Set(platform::DesktopFolder().c_str()); }

void UserHomePath(KIT_String& path) { path.Set(platform::HomeFolder().c_str()); }

void VST3PresetsPath(KIT_String& path, const char* makerName, const char* pluginName, bool isSystem)
{
  std::string base = isSystem ? platform::SystemDataFolder() : platform::DataFolder();
  path.SetFormatted(1024, "%s/Audio/Presets/%s/%s/", base.c_str(), makerName ? makerName : "",
                    pluginName ? pluginName : "");
}

void INIPath(KIT_String& path, const char* pluginName)
{
  path.Set(platform::ConfigFolder().c_str());
  path.AppendFormatted(1024, "/%s", pluginName ? pluginName : "");
}

void AppSupportPath(KIT_String& path, bool isSystem)
{
  path.Set((isSystem ? platform::SystemConfigFolder() : platform::ConfigFolder()).c_str());
}

void AppGroupContainerPath(KIT_String& path, const char* appGroupID)
{
  if (!appGroupID || !appGroupID[0])
  {
    path.Set("");
    return;
  }
  path.Set(Join(platform::DataFolder(), appGroupID).c_str());
}

void SharedRavirPath(KIT_String& path) { path.Set(platform::SharedMakerFolder().c_str()); }

bool IsOOPAuv3AppExtension() { return strstr(kAppBundleID, "AUv3") != nullptr; }

bool IsXPCAuHost() { return platform::ProcessName().find("XPC") != std::string::npos; }

}  // namespace ideck
