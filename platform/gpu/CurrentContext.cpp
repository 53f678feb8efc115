// The EGL context current on each thread, as the GPU layer set it. Every change of the
// current context in the process goes through here (only this layer talks to EGL), so the
// answer needs no question to EGL, whose dispatch library makes a system call at every entry
// point to check for a fork; the device asks at every GL entry of the layer, several times a
// frame.
#include "platform/gpu/GpuInternal.h"

namespace platform::gpu {

namespace {
// Unknown until this layer first sets or asks it on the thread, and again after a failed
// change, which may or may not have left the old context current.
thread_local bool t_known = false;
thread_local EGLContext t_current = EGL_NO_CONTEXT;
}  // namespace

EGLContext CurrentContext()
{
  if (!t_known)
  {
    t_current = eglGetCurrentContext();
    t_known = true;
  }
  return t_current;
}

bool MakeCurrent(EGLDisplay display, EGLContext context)
{
  const bool made = eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
  t_current = context;
  t_known = made;
  return made;
}

void ReleaseThread()
{
  eglReleaseThread();
  t_current = EGL_NO_CONTEXT;
  t_known = true;
}

}  // namespace platform::gpu
