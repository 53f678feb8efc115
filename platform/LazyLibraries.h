// Shared libraries loaded on their first use: the lookup behind the stubs that
// tools/lazy_stubs.py writes for a program (the application links the desktop libraries
// that way, so that running without a display never loads them).
#pragma once

namespace platform::lazy {

// The stubs' data: one slot per function, the function's name and the index of its library
// (a name the loader searches for).
struct Table
{
  void** slots;
  const char* const* symbols;
  const unsigned char* libraryOf;
  const char* const* libraries;
  unsigned symbolCount;
  unsigned libraryCount;
};

// Loads the library of function index (once, its symbols global as if linked), looks the
// function up and stores it in its slot; returns it. A library or function that cannot be
// had ends the process with the loader's message, as a missing one at start would.
void* Resolve(const Table& table, unsigned index);

}  // namespace platform::lazy
