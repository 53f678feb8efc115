// Shared objects loaded at run time (dlopen and dlsym).
#pragma once

#include <string>

namespace platform {

// Loads the shared object at path (a name without '/' is searched as the loader does),
// resolving every symbol at once. With globalSymbols its symbols become available to
// modules loaded later. Each successful call takes one reference, released by CloseModule.
// Null on failure; *error (when given) then receives the loader's message.
void* OpenModule(const char* path, bool globalSymbols, std::string* error = nullptr);

// The address of a symbol of a loaded module, or null.
void* ModuleSymbol(void* module, const char* name);

// Releases one reference taken by OpenModule. False for null or on the loader's failure.
bool CloseModule(void* module);

// The file of the loaded object that contains address; "" when none does.
std::string ModuleFileContaining(const void* address);

}  // namespace platform
