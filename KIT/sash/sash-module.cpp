// Run-time modules of the window layer: loading a shared object once per path with its
// reference count, calling its entry points on attach and detach, its symbols and the
// file it was loaded from. Called by the host when it loads plug-ins and by the tests.
#include "KIT/sash/sash.h"

#include "KIT/KIT_AssocArray.h"
#include "KIT/KIT_Mutex.h"
#include "platform/Files.h"
#include "platform/Module.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

KIT_Mutex& LibraryMutex()
{
  static KIT_Mutex s_libraryMutex;
  return s_libraryMutex;
}

// Loaded modules by their loader handle.
KIT_PtrKeyedArray<SASH_HINSTANCE*>& LoadedLibs()
{
  static KIT_PtrKeyedArray<SASH_HINSTANCE*> s_loadedLibs;
  return s_loadedLibs;
}

void* ModuleKey(const SASH_HINSTANCE* m) { return m->instance ? m->instance : m->bundle; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Modules

HINSTANCE LoadLibrary(const char* path) { return LoadLibraryGlobals(path, false); }

HINSTANCE LoadLibraryGlobals(const char* path, bool globalSymbols)
{
  if (!path || !*path) return nullptr;

  // Bundles (folders carrying an executable) do not exist on this system: only shared
  // objects load, and a folder fails like a missing file.
  std::string error;
  void* instance = platform::OpenModule(path, globalSymbols, &error);
  if (!instance)
  {
    if (path[0] == '/' && platform::PathExists(path) && !platform::FolderExists(path))
      fprintf(stderr, "sash: dlopen() failed: %s\n", error.empty() ? path : error.c_str());
    return nullptr;
  }

  KIT_MutexLock lock(&LibraryMutex());
  const intptr_t key = (intptr_t)instance;
  if (SASH_HINSTANCE* existing = LoadedLibs().Get(key))
  {
    // The loader's reference taken above stays with this load; FreeLibrary returns it.
    existing->refcnt++;
    return existing;
  }

  SASH_HINSTANCE* rec = new (std::nothrow) SASH_HINSTANCE;
  if (!rec)
  {
    platform::CloseModule(instance);
    return nullptr;
  }
  rec->instance = instance;
  rec->bundle = nullptr;
  rec->refcnt = 1;
  rec->SASH_dllMain = nullptr;
  rec->dllMain = nullptr;
  rec->lastSymbolRequested = nullptr;
  LoadedLibs().Insert(key, rec);

  SASH_DllMainProc sashMain = (SASH_DllMainProc)GetProcAddress(rec, "SASH_dllMain");
  SASH_DllMainProc dllMain = nullptr;
  if (sashMain)
  {
    if (!sashMain(rec, DLL_PROCESS_ATTACH, nullptr))
    {
      FreeLibrary(rec);
      return nullptr;
    }
    dllMain = (SASH_DllMainProc)GetProcAddress(rec, "DllMain");
    if (dllMain && !dllMain(rec, DLL_PROCESS_ATTACH, nullptr))
    {
      sashMain(rec, DLL_PROCESS_DETACH, nullptr);
      FreeLibrary(rec);
      return nullptr;
    }
  }
  // Stored only once attached, so that a failed attach is never detached again.
  rec->SASH_dllMain = sashMain;
  rec->dllMain = dllMain;
  return rec;
}

void* GetProcAddress(HINSTANCE module, const char* name)
{
  if (!module || !name) return nullptr;
  void* p = module->instance ? platform::ModuleSymbol(module->instance, name) : nullptr;
  if (p)
  {
    KIT_MutexLock lock(&LibraryMutex());
    module->lastSymbolRequested = p;
  }
  return p;
}

BOOL FreeLibrary(HINSTANCE module)
{
  if (!module) return FALSE;
  KIT_MutexLock lock(&LibraryMutex());
  const bool last = --module->refcnt <= 0;
  if (last)
  {
    LoadedLibs().Delete((intptr_t)ModuleKey(module));
    if (module->SASH_dllMain)
    {
      module->SASH_dllMain(module, DLL_PROCESS_DETACH, nullptr);
      if (module->dllMain) module->dllMain(module, DLL_PROCESS_DETACH, nullptr);
    }
  }
  if (module->instance) platform::CloseModule(module->instance);
  if (last) delete module;
  return TRUE;
}

void* SASH_GetBundle(HINSTANCE module) { return module ? module->bundle : nullptr; }

DWORD GetModuleFileName(HINSTANCE module, char* buffer, DWORD size)
{
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  std::string path;
  if (module && module->instance && !module->bundle)
  {
    void* sym;
    {
      KIT_MutexLock lock(&LibraryMutex());
      sym = module->lastSymbolRequested;
    }
    if (!sym) return 0;
    path = platform::ModuleFileContaining(sym);
  }
  else
  {
    // No module: the program itself.
    path = platform::ExecutablePath();
  }
  lstrcpyn(buffer, path.c_str(), (int)(size > (DWORD)INT_MAX ? INT_MAX : size));
  return (DWORD)strlen(buffer);
}
