// Standard folders as path texts, and the lookup of resource files by name.
//
// On Linux the application is the one loaded "bundle": its identifier is kAppBundleID,
// its resources are in <prefix>/share/quavermill (platform::ResourceFolder), the user's
// application-support folder is the XDG config folder and the shared maker folder is
// <XDG data folder>/Ravir. Paths have no trailing '/' unless stated.
#pragma once

#include "KIT/KIT_String.h"

namespace ideck {

// The application's reverse-domain identifier; the only bundle identifier that is found.
inline constexpr const char* kAppBundleID = "com.tinderholmravir.quavermill";

// Finds a resource file: in the bundle's resources, else in the shared maker folder under
// sharedResourcesSubPath, else name itself when it is an existing file. result receives
// the path ("" when nothing is found). instance is not used.
bool LocateResource(const char* name, const char* type, KIT_String& result, const char* bundleID, void* instance,
                    const char* sharedResourcesSubPath);

// The file <resources>/<name without extension>.<searchExt> of the bundle with bundleID.
// name's extension must equal searchExt (without regard to case).
bool GetResourcePathFromBundle(const char* name, const char* searchExt, KIT_String& result, const char* bundleID);

// The file <maker folder>/<sharedResourcesSubPath>/Resources/<last component of name
// without extension>.<searchExt>; fails at once for a null sub-path.
bool GetResourcePathFromSharedLocation(const char* name, const char* searchExt, KIT_String& result,
                                       const char* sharedResourcesSubPath);

// The folder that holds the application's files (its resources folder), followed by "/",
// when bundleID is the application's; otherwise path is unchanged.
void PluginPath(KIT_String& path, const char* bundleID);

// True when the user's home folder path contains "Library/Containers/".
bool AppIsSandboxed();

// The executable's path when bundleID is the application's; otherwise path is unchanged.
void HostPath(KIT_String& path, const char* bundleID);
// The resources folder of the bundle with bundleID ("" when there is none).
void BundleResourcePath(KIT_String& path, const char* bundleID);
// The user's Desktop folder.
void DesktopPath(KIT_String& path);
// The user's home folder.
void UserHomePath(KIT_String& path);
// "<data folder>/Audio/Presets/<maker>/<plugin>/" of the user's (or with isSystem the
// machine's) data folder; at most 1024 characters.
void VST3PresetsPath(KIT_String& path, const char* makerName, const char* pluginName, bool isSystem);
// The user's settings folder followed by "/<pluginName>".
void INIPath(KIT_String& path, const char* pluginName);
// The settings folder of the user, or of the machine with isSystem.
void AppSupportPath(KIT_String& path, bool isSystem = false);
// The folder the application group with that identifier shares ("" for no identifier).
void AppGroupContainerPath(KIT_String& path, const char* appGroupID);
// The user's shared maker folder.
void SharedRavirPath(KIT_String& path);
// True when the application's identifier contains "AUv3".
bool IsOOPAuv3AppExtension();
// True when the process name contains "XPC".
bool IsXPCAuHost();

}  // namespace ideck
