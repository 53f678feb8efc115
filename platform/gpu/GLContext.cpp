// Contexts of their own for callers that draw with GL themselves, on the shared device's EGL
// display.
#include "platform/gpu/GpuInternal.h"

namespace platform::gpu {

// Makes an ES 3.0 context on the shared device's display without making it current, so the caller
// runs MakeCurrent before its own GL calls, and again once the device has taken the thread back.
std::unique_ptr<GLContext> GLContext::Create()
{
  std::shared_ptr<Device> device = Device::CreateSystemDefault();
  if (!device || !device->impl_->OnMainThread() || !eglBindAPI(EGL_OPENGL_ES_API)) return nullptr;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(device->impl_->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return nullptr;
  return std::unique_ptr<GLContext>(new GLContext(device->impl_, context));
}

GLContext::~GLContext()
{
  // EGL puts off destroying a context that is still current, so it is released first.
  if (IsCurrent()) ClearCurrent();
  eglDestroyContext(device_->display, context_);
}

bool GLContext::MakeCurrent() { return gpu::MakeCurrent(device_->display, context_); }

bool GLContext::IsCurrent() const { return CurrentContext() == context_; }

void GLContext::ClearCurrent()
{
  // With no context current on this thread EGL answers no display, and nothing is done.
  EGLDisplay display = eglGetCurrentDisplay();
  if (display != EGL_NO_DISPLAY) gpu::MakeCurrent(display, EGL_NO_CONTEXT);
}

}  // namespace platform::gpu
