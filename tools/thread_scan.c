// Preloaded by tools/thread_scan.sh: notes which shared object asked for each new thread
// (one line per thread, appended to $QM_THREAD_LOG), then starts it as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*CreateFn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
  static CreateFn real;
  if (!real) real = (CreateFn)dlsym(RTLD_NEXT, "pthread_create");
  Dl_info info;
  const char* who = "?";
  if (dladdr(__builtin_return_address(0), &info) && info.dli_fname) who = info.dli_fname;
  const char* log = getenv("QM_THREAD_LOG");
  FILE* f = log ? fopen(log, "a") : NULL;
  if (f)
  {
    fprintf(f, "%s\n", who);
    fclose(f);
  }
  return real(thread, attr, start, arg);
}
