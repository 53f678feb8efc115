// Loading of the libraries behind lazy stubs (see LazyLibraries.h). Any thread may make the
// first call of a function: one lock covers the loading and the lookups.
#include "platform/LazyLibraries.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/Module.h"

namespace platform::lazy {

namespace {

constexpr unsigned kMaxLazyLibraries = 64;

[[noreturn]] void FailToLoad(const char* what, const char* name, const std::string& detail)
{
  fprintf(stderr, "Cannot load %s %s: %s\n", what, name, detail.c_str());
  fflush(stderr);
  abort();
}

}  // namespace

void* Resolve(const Table& table, unsigned index)
{
  static std::mutex mutex;
  static void* handles[kMaxLazyLibraries] = {};
  std::lock_guard<std::mutex> lock(mutex);
  if (index >= table.symbolCount || table.libraryCount > kMaxLazyLibraries) FailToLoad("function", "?", "no such stub");
  const unsigned lib = table.libraryOf[index];
  const char* library = table.libraries[lib];
  std::string error;
  if (!handles[lib] && !(handles[lib] = OpenModule(library, true, &error))) FailToLoad("library", library, error);
  void* fn = ModuleSymbol(handles[lib], table.symbols[index]);
  if (!fn) FailToLoad("function", table.symbols[index], library);
  __atomic_store_n(&table.slots[index], fn, __ATOMIC_RELEASE);
  return fn;
}

}  // namespace platform::lazy
