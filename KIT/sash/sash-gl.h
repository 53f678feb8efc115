// OpenGL contexts of layer window views: a view may own an OpenGL ES context of its own,
// which the paint path makes current around WM_PAINT so that the window procedure can draw
// with GL (into framebuffers it makes). Reached through the exported function table.
// Main thread only.
#pragma once

#include "KIT/sash/sash-types.h"

// Gives a layer window view a context (want nonzero) or takes it away (want 0); nothing when
// the view already is in the wanted state or is not a layer window view.
void SASH_SetViewGL(HWND view, char want);
// True when the view has a context.
bool SASH_GetViewGL(HWND view);
// Makes the view's context current; NULL makes no context current. False unless a context
// was made current.
bool SASH_SetGLContextToView(HWND view);
