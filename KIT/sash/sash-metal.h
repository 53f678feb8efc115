// GPU presentation of window views: a view switched to GPU drawing paints through WM_PAINT
// into a GPU texture (pixel fills and pixel blocks written by the device-context calls) and
// is shown by presenting that texture, either straight from a fresh drawable each paint
// (direct mode, 1) or from a texture of its own that keeps its pixels between paints and is
// copied into a drawable (full mode, 2). Invalidated views wait on a redraw list that a
// 1 ms timer pass draws and presents.
//
// Presented pixels are read back (only what the paint changed) into the view's presenter and
// copied from there into the view's rectangle of its window's backing store, so a GPU view
// shows what ordinary drawing would have shown.
//
// Main thread only.
#pragma once

#include "KIT/sash/sash-types.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Presenter.h"

#include <memory>

class Sash_vQuavermill_hwnd;

// A view's GPU presentation state.
struct SashMetalView
{
  signed char m_use_metal = 0;  // 0 ordinary, negative layer-backed, 1 direct, 2 full
  unsigned char m_metal_dc_dirty = 0;  // 1 once the texture is prepared for this paint
  unsigned char m_metal_gravity = 0;  // bit 0: anchored right; bit 1: anchored to the moving edge
  unsigned char m_metal_retina = 0;  // the texture of this paint is at twice the point size
  unsigned char m_metal_in_needref_list = 0;
  RECT m_metal_in_needref_rect = {};  // waiting to be redrawn, view coordinates
  double m_metal_lastframe[4] = {};  // x, y, w, h at the last full-mode paint
  std::shared_ptr<platform::gpu::Texture> m_metal_texture;
  std::shared_ptr<platform::gpu::Drawable> m_metal_drawable;
  std::shared_ptr<platform::gpu::Device> m_metal_device;
  int m_metal_devicelist_updcnt = 0;
  std::shared_ptr<platform::gpu::Layer> layer;  // made when the view turns to GPU drawing
  // Full mode: the texture's pixels written since the last present (all of a new texture).
  // Then the presented frame as the window shows it.
  static constexpr platform::gpu::Region kAll = {0, 0, 1 << 30, 1 << 30};
  platform::gpu::Region m_metal_changed = kAll;
  platform::gpu::Presenter presenter;
};

// Switches a layer window view still in ordinary mode: negative modes make it layer-backed,
// positive ones (limited to 2) turn on GPU drawing when a GPU device exists. Returns the
// view's mode afterwards; 0 for NULL and other objects.
int SASH_EnableMetal(HWND view, int mode);
// While non-zero, SASH_EnableMetal changes nothing.
extern int g_sash_nomiddleman_cocoa_override;

// The redraw list: adds the rectangle (view coordinates) to the view's pending area, or the
// whole view without one (listOnly: list the view without growing the area; an empty
// rectangle does nothing); removes a view; draws and presents every listed view whose
// window is visible.
void sash_addMetalDirty(Sash_vQuavermill_hwnd* view, const RECT* rect, bool listOnly);
void sash_removeMetalDirty(Sash_vQuavermill_hwnd* view);
void sash_updateAllMetalDirty();
// A change of the screens (a window moved to another screen, screens added, removed or
// re-arranged): each GPU view chooses its device again at its next paint.
void SASH_Metal_HandleDisplayChanges();
// How many views wait on the redraw list.
int SASH_Internal_MetalDirtyCount();

// Pixel writes into the texture of the paint in progress (0xAARRGGBB words). Both prepare
// the texture on their first write of a paint, at retina scale when the write is one.
void SASH_Metal_FillRect(Sash_vQuavermill_hwnd* view, int x, int y, int w, int h, unsigned pixel);
void SASH_Metal_Blit(Sash_vQuavermill_hwnd* view, const unsigned* pixels, int x, int y, int w, int h, int span,
                     bool retina, bool blend);
// Source s over destination d: colour channels weighted by s's alpha in 1/256 steps; the
// result's alpha byte is 0. Alpha 0 keeps d, alpha 255 gives s.
unsigned SASH_Metal_BlendPixel(unsigned s, unsigned d);
// Each input pixel becomes a 2 x 2 block of the output.
void SASH_fastDoubleUpImage(unsigned* out, const unsigned* in, int w, int h, int inSpan, int outSpan);
// A device context whose drawing goes into the view's GPU texture.
HDC SASH_CreateMetalDC(Sash_vQuavermill_hwnd* view);
// Logs (standard error) "text" with the layer's prefix.
void SASH_MetalLog(const char* format, ...);
