// OpenGL contexts of layer window views (the platform GPU layer's own contexts).
#include "KIT/sash/sash-gl.h"

#include "KIT/sash/sash-wnd.h"

void SASH_SetViewGL(HWND view, char want)
{
  Sash_vQuavermill_hwnd* v = SASH_LayerViewOf(view);
  if (!v || (want != 0) == (v->SashGetGLContext() != nullptr)) return;
  // A context released while current leaves none current.
  v->SashSetGLContext(want ? platform::gpu::GLContext::Create() : nullptr);
}

bool SASH_GetViewGL(HWND view)
{
  Sash_vQuavermill_hwnd* v = SASH_LayerViewOf(view);
  return v && v->SashGetGLContext();
}

bool SASH_SetGLContextToView(HWND view)
{
  if (!view)
  {
    platform::gpu::GLContext::ClearCurrent();
    return false;
  }
  Sash_vQuavermill_hwnd* v = SASH_LayerViewOf(view);
  return v && v->SashGetGLContext() && v->SashGetGLContext()->MakeCurrent();
}
