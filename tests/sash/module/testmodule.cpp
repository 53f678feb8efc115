// A module for the loading tests. It counts the calls of its entry points; the answers of
// the entry points are chosen when it is built. The entry points have the loader's type
// exactly: a call through a pointer of another function type is undefined.
#include "KIT/sash/sash-types.h"

extern "C" {

static int g_calls[4];  // attach and detach of SASH_dllMain, then of DllMain
static void* g_lastInstance;

__attribute__((visibility("default"))) int qm_testmod_answer() { return 42; }

__attribute__((visibility("default"))) void qm_testmod_calls(int out[4], void** lastInstance)
{
  for (int i = 0; i < 4; ++i) out[i] = g_calls[i];
  if (lastInstance) *lastInstance = g_lastInstance;
}

#ifndef TESTMOD_NO_ENTRY
__attribute__((visibility("default"))) BOOL SASH_dllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  g_lastInstance = instance;
  g_calls[reason ? 0 : 1]++;
  return reason ? TESTMOD_SASH_RESULT : 1;
}

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  g_lastInstance = instance;
  g_calls[reason ? 2 : 3]++;
  return reason ? TESTMOD_DLL_RESULT : 1;
}
#endif
}
