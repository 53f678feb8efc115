// Run-time loading of shared objects.
#include "platform/Module.h"

#include <dlfcn.h>

namespace platform {

void* OpenModule(const char* path, bool globalSymbols, std::string* error)
{
  // dlopen would answer a null path with a handle for the main program.
  if (!path || !*path)
  {
    if (error) *error = "no path";
    return nullptr;
  }
  void* h = dlopen(path, RTLD_NOW | (globalSymbols ? RTLD_GLOBAL : RTLD_LOCAL));
  if (!h && error)
  {
    // dlerror clears its message once read, so one call is kept and tested.
    const char* msg = dlerror();
    *error = msg ? msg : path;
  }
  return h;
}

void* ModuleSymbol(void* module, const char* name)
{
  // glibc's dlsym takes a null handle as RTLD_DEFAULT and would search the global scope.
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

bool CloseModule(void* module) { return module && dlclose(module) == 0; }

std::string ModuleFileContaining(const void* address)
{
  Dl_info info;
  // Unlike dlclose, dladdr answers 0 on failure.
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return std::string();
  return info.dli_fname;
}

}  // namespace platform
