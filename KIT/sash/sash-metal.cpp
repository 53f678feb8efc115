// GPU presentation of window views: switching a view to GPU drawing, the redraw list and its
// timer pass, drawing and presenting a view, showing presented pixels in the window, and the
// texture writes behind the view's device contexts.
//
// Sections: state - enabling - redraw list - drawing a view - showing pixels - texture
// writes - pixel helpers.
#include "KIT/sash/sash-metal.h"

#include "KIT/KIT_AssocArray.h"
#include "KIT/KIT_HeapBuf.h"
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/Graphics.h"
#include "platform/Screen.h"
#include "platform/Window.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gpu = platform::gpu;
using platform::Rect;
using platform::Ref;
using platform::View;
using platform::Window;

int g_sash_nomiddleman_cocoa_override = 0;

namespace {

// ---------------------------------------------------------------------------------------
// State

constexpr int kMaxSide = 16384;
constexpr int kStackFillPixels = 4096;

// The work of one device: its queue and the command buffer that presents the drawables of
// the update pass in progress.
struct sash_metal_device_ctx
{
  std::shared_ptr<gpu::Device> device;  // keeps the key's address valid
  std::shared_ptr<gpu::CommandQueue> queue;
  std::shared_ptr<gpu::CommandBuffer> pending;

  void present()
  {
    if (!pending) return;
    pending->Commit();
    pending->WaitUntilCompleted();
    pending.reset();
  }
};

void DisposeDeviceCtx(sash_metal_device_ctx* c) { delete c; }

KIT_PtrKeyedArray<sash_metal_device_ctx*>& s_metal_devices()
{
  static KIT_PtrKeyedArray<sash_metal_device_ctx*> devices(DisposeDeviceCtx);
  return devices;
}

std::vector<Sash_vQuavermill_hwnd*> s_mtl_dirty_list;
int s_metal_devicelist_updcnt = 0;  // screen changes seen
bool s_mtl_in_update = false;
int s_mtl_state = 0;  // 0 not tried, -1 unavailable, 1 available
KIT_TypedBuf<unsigned> s_metal_tmp, s_metal_tmp2;

// The shared device, made again once it is lost.
std::shared_ptr<gpu::Device> SharedDevice()
{
  static std::shared_ptr<gpu::Device> device = gpu::Device::CreateSystemDefault();
  if (device && device->IsLost()) device = gpu::Device::CreateSystemDefault();
  return device;
}

void metalUpdateProc(HWND, UINT, UINT_PTR, DWORD) { sash_updateAllMetalDirty(); }

bool mtl_init()
{
  if (s_mtl_state == 0)
  {
    s_mtl_state = -1;
    if (SharedDevice())
    {
      s_mtl_state = 1;
      SetTimer(nullptr, 0, 1, metalUpdateProc);
    }
  }
  return s_mtl_state == 1;
}

sash_metal_device_ctx* DeviceCtx(const std::shared_ptr<gpu::Device>& d)
{
  auto& devices = s_metal_devices();
  if (sash_metal_device_ctx** c = devices.GetPtr((intptr_t)d.get())) return *c;
  auto* c = new sash_metal_device_ctx{d, nullptr, nullptr};
  devices.Insert((intptr_t)d.get(), c);
  return c;
}

// A lost device is never drawn with again: its entry goes, and with it the last hold on the
// device that no view uses any more.
void ForgetIfLost(const std::shared_ptr<gpu::Device>& d)
{
  if (d && d->IsLost()) s_metal_devices().Delete((intptr_t)d.get());
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

void ShowPresented(Sash_vQuavermill_hwnd* view, const std::shared_ptr<gpu::Texture>& texture);

}  // namespace

void SASH_MetalLog(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}

// ---------------------------------------------------------------------------------------
// Enabling

int SASH_EnableMetal(HWND h, int mode)
{
  Sash_vQuavermill_hwnd* v = SASH_LayerViewOf(h);
  if (!v) return 0;
  SashMetalView& m = v->Metal();
  if (g_sash_nomiddleman_cocoa_override || m.m_use_metal != 0) return m.m_use_metal;
  if (mode < 0)
    m.m_use_metal = (signed char)std::max(mode, -128);  // layer-backed: nothing else to do here
  else if (mode > 0 && mtl_init())
  {
    m.m_use_metal = (signed char)std::min(mode, 2);
    m.layer = gpu::Layer::Create();
    m.layer->SetPixelFormat(gpu::PixelFormat::BGRA8Unorm);
    Sash_vQuavermill_hwnd* self = v;  // the layer lives no longer than the view
    m.layer->SetPresentHandler([self](const std::shared_ptr<gpu::Texture>& t) { ShowPresented(self, t); });
    // Nothing of the frame could be shown: all of the view is painted again, on another device.
    m.presenter.SetLostHandler([self] { sash_addMetalDirty(self, nullptr, false); });
    InvalidateRect(h, nullptr, 0);
  }
  return m.m_use_metal;
}

// ---------------------------------------------------------------------------------------
// Redraw list

int SASH_Internal_MetalDirtyCount() { return (int)s_mtl_dirty_list.size(); }

void sash_addMetalDirty(Sash_vQuavermill_hwnd* v, const RECT* r, bool listOnly)
{
  if (!v) return;
  SashMetalView& m = v->Metal();
  if (!listOnly)
  {
    RECT& p = m.m_metal_in_needref_rect;
    if (!r)
      p = {0, 0, 0x10000000, 0x10000000};
    else if (IsEmpty(*r))
      return;
    else if (p.left == p.right && p.top == p.bottom)
      p = *r;
    else
      p = {std::min(p.left, r->left), std::min(p.top, r->top), std::max(p.right, r->right),
           std::max(p.bottom, r->bottom)};
  }
  if (m.m_metal_in_needref_list) return;
  s_mtl_dirty_list.push_back(v);
  m.m_metal_in_needref_list = 1;
}

void sash_removeMetalDirty(Sash_vQuavermill_hwnd* v)
{
  if (!v || !v->Metal().m_metal_in_needref_list) return;
  SashMetalView& m = v->Metal();
  m.m_metal_in_needref_list = 0;
  m.m_metal_in_needref_rect = {};
  std::erase(s_mtl_dirty_list, v);
}

namespace {
// Whether the views of a window are shown now (a view in no window always is).
bool WindowShows(const Window* w) { return !w || (w->IsVisible() && !w->IsMiniaturized()); }
}  // namespace

void sash_updateAllMetalDirty()
{
  if (s_mtl_in_update || s_mtl_dirty_list.empty()) return;
  s_mtl_in_update = true;
  const Window* prevWindow = nullptr;
  bool prevDraw = false, havePrev = false;
  std::vector<Ref<Sash_vQuavermill_hwnd>> drawn;  // kept alive to the end of the pass
  // Last entry first; drawing may take entries off the list.
  for (int i = (int)s_mtl_dirty_list.size(); i-- > 0;)
  {
    if (i >= (int)s_mtl_dirty_list.size())
    {
      i = (int)s_mtl_dirty_list.size();
      continue;
    }
    Sash_vQuavermill_hwnd* v = s_mtl_dirty_list[i];
    const Window* w = v->GetWindow();
    const bool draw = havePrev && w == prevWindow ? prevDraw : WindowShows(w);
    havePrev = true;
    prevWindow = w;
    prevDraw = draw;
    if (!draw) continue;
    drawn.emplace_back(v);
    const RECT area = v->Metal().m_metal_in_needref_rect;
    sash_removeMetalDirty(v);
    v->SashDrawMetal(&area);
  }
  auto& devices = s_metal_devices();
  for (int i = 0; i < devices.GetSize(); i++)
  {
    sash_metal_device_ctx** c = devices.EnumeratePtr(i);
    if (!c || !*c) break;
    (*c)->present();
    if ((*c)->device->IsLost()) devices.DeleteByIndex(i--);
  }
  // The views drawn before their device was found lost in this pass were not shown either.
  for (const Ref<Sash_vQuavermill_hwnd>& v : drawn) v->SashRepaintIfDeviceLost();
  s_mtl_in_update = false;
}

// ---------------------------------------------------------------------------------------
// Drawing a view

namespace {

// The drawable and texture size of the view: its bounds, doubled at retina scale, each side
// at most kMaxSide. False when a side is below one pixel.
bool PixelSize(const View* v, bool retina, double* w, double* h)
{
  const Rect b = v->Bounds();
  if (b.w < 1 || b.h < 1) return false;
  const double scale = retina ? 2 : 1;
  *w = std::min(b.w * scale, (double)kMaxSide);
  *h = std::min(b.h * scale, (double)kMaxSide);
  return true;
}

void SizeLayer(gpu::Layer& layer, double w, double h, bool retina)
{
  const int iw = (int)w, ih = (int)h;
  if (layer.DrawableWidth() != iw || layer.DrawableHeight() != ih) layer.SetDrawableSize(iw, ih);
  if (layer.ContentsScale() != (retina ? 2 : 1)) layer.SetContentsScale(retina ? 2 : 1);
}

// The view's frame in its window's content-view coordinates (a content view: its own frame).
Rect FrameInContent(const View* v)
{
  const Window* w = v->GetWindow();
  const View* content = w ? w->ContentView() : nullptr;
  if (!content || content == v || !v->Superview()) return v->Frame();
  return v->Superview()->ConvertRectToView(v->Frame(), content);
}

// The layer's gravity from the view's bits: "top" when the flipped state (2 flipped, 0 not)
// equals bit 1, else "bottom"; "Right" with bit 0, else "Left". On screen, bit 1 anchors the
// contents to the view's bottom edge whether the view is flipped or not.
gpu::Gravity GravityOf(const Sash_vQuavermill_hwnd* v)
{
  const unsigned char g = v->Metal().m_metal_gravity;
  const bool top = (v->IsFlipped() ? 2 : 0) == (g & 2), right = (g & 1) != 0;
  if (top) return right ? gpu::Gravity::TopRight : gpu::Gravity::TopLeft;
  return right ? gpu::Gravity::BottomRight : gpu::Gravity::BottomLeft;
}

}  // namespace

void Sash_vQuavermill_hwnd::SashUpdateMetalGravity()
{
  SashMetalView& m = m_metal;
  const Rect f = FrameInContent(this);
  double* last = m.m_metal_lastframe;
  unsigned char g = m.m_metal_gravity;
  // The first paint has no earlier frame to compare with: no edge has moved yet.
  const bool first = last[2] == 0 && last[3] == 0;
  if (!first && f.w != last[2]) g = (unsigned char)((g & ~1) | (f.x != last[0] ? 1 : 0));
  if (!first && f.h != last[3]) g = (unsigned char)((g & ~2) | (f.y != last[1] ? 2 : 0));
  last[0] = f.x;
  last[1] = f.y;
  last[2] = f.w;
  last[3] = f.h;
  if (g == m.m_metal_gravity) return;
  m.m_metal_gravity = g;
  m.layer->SetContentsGravity(GravityOf(this));
}

void SASH_Metal_HandleDisplayChanges() { s_metal_devicelist_updcnt++; }

namespace {

// Screen changes count from the first GPU paint of the process on.
void WatchDisplayChanges()
{
  static bool watching = false;
  if (watching) return;
  watching = true;
  platform::AddScreenChangeHandler(SASH_Metal_HandleDisplayChanges);
}

// The device that draws the screen of the view's window; the shared one when none is set.
std::shared_ptr<gpu::Device> ScreenDevice(const View* v)
{
  const Window* w = v->GetWindow();
  std::shared_ptr<gpu::Device> d = gpu::Device::ForScreen(w ? platform::ScreenIdOf(w->Frame()) : -1);
  return d ? d : SharedDevice();
}

}  // namespace

bool Sash_vQuavermill_hwnd::SashChooseMetalDevice()
{
  SashMetalView& m = m_metal;
  std::shared_ptr<gpu::Device> d = m.m_metal_device;
  if (!d || d->IsLost() || m.m_metal_devicelist_updcnt != s_metal_devicelist_updcnt)
  {
    m.m_metal_devicelist_updcnt = s_metal_devicelist_updcnt;
    d = ScreenDevice(this);
  }
  if (d == m.m_metal_device) return false;
  if (m.m_metal_device)
    SASH_MetalLog("sash-cocoa: switching metal devices from %p %s to %p %s\n", (void*)m.m_metal_device.get(),
                  m.m_metal_device->Name().c_str(), (void*)d.get(), d ? d->Name().c_str() : "");
  m.layer->SetDevice(d);
  m.layer->SetContentsGravity(GravityOf(this));
  m.layer->SetFramebufferOnly(false);
  m.layer->SetPixelFormat(gpu::PixelFormat::BGRA8Unorm);
  m.m_metal_texture.reset();
  m.m_metal_drawable.reset();
  m.m_metal_device = d;
  return true;
}

void Sash_vQuavermill_hwnd::SashDrawMetal(const RECT* area)
{
  SashMetalView& m = m_metal;
  if ((m.m_use_metal != 1 && m.m_use_metal != 2) || !m.layer || m_hashaddestroy) return;
  Ref<View> keep(this);
  WatchDisplayChanges();
  // A new device starts with an empty texture: all of the view is painted into it.
  if (SashChooseMetalDevice()) area = nullptr;
  if (!m.m_metal_device)
  {
    SASH_MetalLog("sash-cocoa: no metal device\n");
    return;
  }
  sash_metal_device_ctx* c = DeviceCtx(m.m_metal_device);
  const bool full = m.m_use_metal == 2;
  RECT p;
  GetClientRect(SASH_HandleOf(this), &p);
  if (full && area)
    p = {std::max(p.left, area->left), std::max(p.top, area->top), std::min(p.right, area->right),
         std::min(p.bottom, area->bottom)};
  if (!full)
  {
    m.m_metal_texture.reset();
    m.m_metal_drawable.reset();
  }
  if (!IsEmpty(p))
  {
    if (full) SashUpdateMetalGravity();
    HDC dc = SASH_CreateMetalDC(this);
    m.m_metal_dc_dirty = 0;
    DrawSashViewRectImpl({(double)p.left, (double)p.top, (double)(p.right - p.left), (double)(p.bottom - p.top)}, dc,
                         true);
    SASH_DeleteGfxContext(dc);
  }
  m.m_metal_dc_dirty = 0;
  if (!full)
  {
    if (m.m_metal_drawable) m.m_metal_drawable->Present();
    m.m_metal_drawable.reset();
    m.m_metal_texture.reset();
    SashRepaintIfDeviceLost();
    return;
  }
  if (m.m_metal_texture) SashPresentMetalTexture(c);
}

void Sash_vQuavermill_hwnd::SashPresentMetalTexture(void* deviceCtx)
{
  SashMetalView& m = m_metal;
  auto* c = static_cast<sash_metal_device_ctx*>(deviceCtx);
  double sw, sh;
  if (!PixelSize(this, m.m_metal_retina == 1, &sw, &sh))
  {
    SASH_MetalLog("sash-cocoa: metal with empty bounds\n");
    return;
  }
  SizeLayer(*m.layer, sw, sh, m.m_metal_retina == 1);
  std::shared_ptr<gpu::Drawable> drawable = m.layer->NextDrawable();
  if (!drawable)
  {
    SASH_MetalLog("sash-cocoa: metal surface got nul drawable\n");
    return;
  }
  if (!c->queue) c->queue = c->device->NewCommandQueue();
  if (!c->pending) c->pending = c->queue->NewCommandBuffer();
  std::shared_ptr<gpu::CommandBuffer> b = c->queue->NewCommandBuffer();
  if (!b) b = c->pending;
  if (auto blit = b->NewBlitCommandEncoder())
  {
    // The texture may lag behind a view that grew since its paint: copy what it has.
    const gpu::Texture& t = *m.m_metal_texture;
    const gpu::Region r = {0, 0, std::min((int)sw, t.Width()), std::min((int)sh, t.Height())};
    blit->CopyFromTexture(m.m_metal_texture, r, drawable->GetTexture(), 0, 0);
    blit->EndEncoding();
  }
  else
    SASH_MetalLog("sash-cocoa: metal blitCommandEncoder failure\n");
  if (b != c->pending) b->Commit();
  c->pending->PresentDrawable(drawable);
  if (!s_mtl_in_update) c->present();
  SashRepaintIfDeviceLost();
}

void Sash_vQuavermill_hwnd::SashRepaintIfDeviceLost()
{
  if (m_hashaddestroy || !m_metal.m_metal_device || !m_metal.m_metal_device->IsLost()) return;
  // Nothing of this paint was shown: all of the view is painted again on another device.
  ForgetIfLost(m_metal.m_metal_device);
  sash_addMetalDirty(this, nullptr, false);
}

// ---------------------------------------------------------------------------------------
// Showing pixels

namespace {

// Where presented contents of w x h points sit in the view's bounds b, in coordinates whose
// y grows downward on screen: at the corner the layer's gravity names (top and bottom
// swapped for a flipped view). The caller clips to b.
Rect PlaceContents(const Rect& b, double w, double h, gpu::Gravity gravity, bool flipped)
{
  const bool right = gravity == gpu::Gravity::TopRight || gravity == gpu::Gravity::BottomRight;
  const bool top = gravity == gpu::Gravity::TopLeft || gravity == gpu::Gravity::TopRight;
  const bool onScreenTop = top != flipped;
  return {right ? b.x + b.w - w : b.x, onScreenTop ? b.y : b.y + b.h - h, w, h};
}

// Sets g, a context in the view's coordinates, to paint the presented frame: clipped to the
// view, y growing downward on screen. Answers where the frame goes: at its own size (the
// layer's contents scale), anchored by the layer's gravity.
Rect BeginFrame(const View* v, platform::Graphics& g, const gpu::Presenter& frame, const gpu::Layer& layer)
{
  const Rect b = v->Bounds();
  const double scale = layer.ContentsScale() > 0 ? layer.ContentsScale() : 1;
  g.SaveState();
  g.ClipToRect(b);
  if (!v->IsFlipped())
  {
    g.Translate(0, b.y * 2 + b.h);
    g.Scale(1, -1);
  }
  return PlaceContents(b, frame.Width() / scale, frame.Height() / scale, layer.ContentsGravity(), v->IsFlipped());
}

// Paints the pixel regions of the kept frame that the last present read back.
void PaintRegions(const View* v, platform::Graphics& g, const gpu::Presenter& frame, const gpu::Layer& layer,
                  const std::vector<gpu::Region>& regions)
{
  const double scale = layer.ContentsScale() > 0 ? layer.ContentsScale() : 1;
  for (const gpu::Region& r : regions)
  {
    const Rect at = BeginFrame(v, g, frame, layer);
    g.ClipToRect({at.x + r.x / scale, at.y + r.y / scale, r.width / scale, r.height / scale});
    frame.Paint(g, at);
    g.RestoreState();
  }
}

void ShowPresented(Sash_vQuavermill_hwnd* view, const std::shared_ptr<gpu::Texture>& texture)
{
  SashMetalView& m = view->Metal();
  if (!texture || !m.layer) return;
  // A direct-mode drawable is painted whole; a full-mode one is a copy of the view's texture,
  // of which only what was written since the last present is new.
  const gpu::Region changed[] = {m.m_use_metal == 1 ? SashMetalView::kAll : m.m_metal_changed};
  m.m_metal_changed = {};
  const std::vector<gpu::Region>& read = m.presenter.Update(*texture, changed);
  if (read.empty()) return;
  auto g = view->LockFocus();
  if (!g) return;
  PaintRegions(view, *g, m.presenter, *m.layer, read);
  g.reset();
  if (Window* w = view->GetWindow()) w->FlushWindow();
}

}  // namespace

void Sash_vQuavermill_hwnd::SashShowMetal(platform::Graphics& g)
{
  SashMetalView& m = m_metal;
  const std::shared_ptr<gpu::Texture> front = m.layer ? m.layer->FrontTexture() : nullptr;
  // The frame last presented, as kept: its pixels are not read from the GPU again.
  if (!front || !m.presenter.Check(*front))
  {
    sash_addMetalDirty(this, nullptr, false);
    return;
  }
  const Rect at = BeginFrame(this, g, m.presenter, *m.layer);
  m.presenter.Paint(g, at);
  g.RestoreState();
}

void Sash_vQuavermill_hwnd::SashLeaveMetal()
{
  sash_removeMetalDirty(this);
  m_metal.presenter.Clear();
  m_metal.m_metal_texture.reset();
  m_metal.m_metal_drawable.reset();
}

// ---------------------------------------------------------------------------------------
// Texture writes

HDC SASH_CreateMetalDC(Sash_vQuavermill_hwnd* v)
{
  HDC dc = SASH_GDP_CTX_NEW();
  if (dc) dc->metalTarget = v;
  return dc;
}

namespace {

int RoundUp4(int v) { return (v + 3) & ~3; }

// A full-mode texture's pixels written since the last present grow by r.
void NoteWritten(SashMetalView& m, const gpu::Region& r)
{
  gpu::Region& c = m.m_metal_changed;
  if (c.width <= 0 || c.height <= 0)
  {
    c = r;
    return;
  }
  const int l = std::min(c.x, r.x), t = std::min(c.y, r.y);
  c = {l, t, std::max(c.x + c.width, r.x + r.width) - l, std::max(c.y + c.height, r.y + r.height) - t};
}

// Makes the texture of the paint in progress ready on the first write; false when the view
// has no area.
bool PrepareTexture(Sash_vQuavermill_hwnd* v, bool retina)
{
  SashMetalView& m = v->Metal();
  if (m.m_metal_dc_dirty == 1) return true;
  double bw, bh;
  if (!PixelSize(v, retina, &bw, &bh)) return false;
  m.m_metal_retina = retina ? 1 : 0;
  v->SashChooseMetalDevice();
  if (m.m_use_metal == 1)
  {
    SizeLayer(*m.layer, bw, bh, retina);
    m.m_metal_drawable = m.layer->NextDrawable();
    m.m_metal_texture = m.m_metal_drawable ? m.m_metal_drawable->GetTexture() : nullptr;
    if (!m.m_metal_texture) SASH_MetalLog("sash-cocoa: error creating metal texture for direct mode\n");
  }
  else
  {
    const int nw = RoundUp4((int)bw), nh = RoundUp4((int)bh);
    std::shared_ptr<gpu::Texture>& t = m.m_metal_texture;
    const bool fits = t && t->Width() >= nw && t->Width() <= 2 * nw && t->Height() >= nh && t->Height() <= 2 * nh;
    if (!fits)
    {
      t.reset();
      gpu::TextureDescriptor desc;
      desc.pixelFormat = gpu::PixelFormat::BGRA8Unorm;
      desc.width = nw;
      desc.height = nh;
      desc.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
      if (m.m_metal_device) t = m.m_metal_device->NewTexture(desc);
      m.m_metal_changed = SashMetalView::kAll;  // a new texture is new all over
      if (!t) SASH_MetalLog("sash-cocoa: error creating metal texture for full mode\n");
    }
  }
  m.m_metal_dc_dirty = 1;
  return true;
}

// A block clipped to a texture of tw x th: the visible part's position and size, and where
// it starts in the block.
struct Clip
{
  int x, y, w, h, skipX, skipY;
};

Clip ClipBlock(int x, int y, int w, int h, int tw, int th)
{
  Clip c;
  c.x = std::max(x, 0);
  c.w = std::min(w + std::min(x, 0), tw - c.x);
  c.y = std::max(y, 0);
  c.h = std::min(h + std::min(y, 0), th - c.y);
  c.skipX = c.x - x;
  c.skipY = c.y - y;
  return c;
}

void WriteTex(Sash_vQuavermill_hwnd* v, const unsigned* pixels, int x, int y, int w, int h, int span, bool retina)
{
  if (!PrepareTexture(v, retina)) return;
  const std::shared_ptr<gpu::Texture>& t = v->Metal().m_metal_texture;
  if (!t) return;
  const Clip c = ClipBlock(x, y, w, h, t->Width(), t->Height());
  if (c.w <= 0 || c.h <= 0) return;
  t->ReplaceRegion({c.x, c.y, c.w, c.h}, 0, pixels + (size_t)c.skipY * span + c.skipX, (size_t)span * 4);
  NoteWritten(v->Metal(), {c.x, c.y, c.w, c.h});
}

bool InBuffer(const unsigned* p, const KIT_TypedBuf<unsigned>& b)
{
  return b.Get() && p >= b.Get() && p < b.Get() + b.GetSize();
}

// Blends the block onto the texture of the paint in progress.
void BlendTex(Sash_vQuavermill_hwnd* v, const unsigned* pixels, int x, int y, int w, int h, int span, bool retina)
{
  const std::shared_ptr<gpu::Texture>& t = v->Metal().m_metal_texture;
  if (!t)
  {
    WriteTex(v, pixels, x, y, w, h, span, retina);
    return;
  }
  const Clip c = ClipBlock(x, y, w, h, t->Width(), t->Height());
  if (c.w < 0 || c.h < 0) return;
  const int rowSpan = RoundUp4(c.w);
  KIT_TypedBuf<unsigned>& scratch = InBuffer(pixels, s_metal_tmp) ? s_metal_tmp2 : s_metal_tmp;
  const long long need = (long long)rowSpan * c.h;
  unsigned* d = need > 0 && need <= INT_MAX ? scratch.Resize((int)need, false) : nullptr;
  if (!d || scratch.GetSize() < need || !t->GetBytes(d, (size_t)rowSpan * 4, {c.x, c.y, c.w, c.h}, 0))
  {
    WriteTex(v, pixels, x, y, w, h, span, retina);
    return;
  }
  for (int r = 0; r < c.h; r++)
  {
    const unsigned* s = pixels + (size_t)(c.skipY + r) * span + c.skipX;
    unsigned* o = d + (size_t)r * rowSpan;
    for (int k = 0; k < c.w; k++) o[k] = SASH_Metal_BlendPixel(s[k], o[k]);
  }
  t->ReplaceRegion({c.x, c.y, c.w, c.h}, 0, d, (size_t)rowSpan * 4);
  NoteWritten(v->Metal(), {c.x, c.y, c.w, c.h});
}

// Full mode, a retina block after 1x drawing: the texture's content is doubled and the block
// put into it, and the whole becomes the paint's retina texture.
void UpgradeToRetina(Sash_vQuavermill_hwnd* v, const unsigned* pixels, int x, int y, int w, int h, int span, bool blend)
{
  SashMetalView& m = v->Metal();
  const std::shared_ptr<gpu::Texture> t = m.m_metal_texture;
  if (!t) return;
  const int tw = t->Width(), th = t->Height(), span1 = RoundUp4(tw), w2 = tw * 2, h2 = th * 2;
  std::vector<unsigned> old((size_t)span1 * th), big((size_t)w2 * h2);
  if (t->GetBytes(old.data(), (size_t)span1 * 4, {0, 0, tw, th}, 0))
    SASH_fastDoubleUpImage(big.data(), old.data(), tw, th, span1, w2);
  const Clip c = ClipBlock(x, y, w, h, w2, h2);
  for (int r = 0; r < c.h; r++)
  {
    const unsigned* s = pixels + (size_t)(c.skipY + r) * span + c.skipX;
    unsigned* o = big.data() + (size_t)(c.y + r) * w2 + c.x;
    for (int k = 0; k < c.w; k++) o[k] = blend ? SASH_Metal_BlendPixel(s[k], o[k]) : s[k];
  }
  m.m_metal_dc_dirty = 0;
  WriteTex(v, big.data(), 0, 0, w2, h2, w2, true);
}

}  // namespace

void SASH_Metal_FillRect(Sash_vQuavermill_hwnd* v, int x, int y, int w, int h, unsigned pixel)
{
  if (!v || w < 1 || h < 1) return;
  const SashMetalView& m = v->Metal();
  const bool retina = m.m_metal_dc_dirty == 1 && m.m_metal_retina == 1;
  if (retina)
  {
    x *= 2;
    y *= 2;
    w *= 2;
    h *= 2;
  }
  if (!PrepareTexture(v, retina) || !m.m_metal_texture) return;
  // Only the part inside the texture is ever written: the block need not be larger.
  const Clip c = ClipBlock(x, y, w, h, m.m_metal_texture->Width(), m.m_metal_texture->Height());
  if (c.w <= 0 || c.h <= 0) return;
  const size_t n = (size_t)c.w * c.h;
  unsigned onStack[kStackFillPixels];
  unsigned* block = onStack;
  if (n > (size_t)kStackFillPixels)
  {
    block = s_metal_tmp.Resize((int)n, false);
    if (!block || (size_t)s_metal_tmp.GetSize() < n) return;
  }
  std::fill(block, block + n, pixel);
  WriteTex(v, block, c.x, c.y, c.w, c.h, c.w, retina);
}

void SASH_Metal_Blit(Sash_vQuavermill_hwnd* v, const unsigned* pixels, int x, int y, int w, int h, int span,
                     bool retina, bool blend)
{
  if (!v || !pixels || w < 1 || h < 1) return;
  SashMetalView& m = v->Metal();
  if (m.m_metal_dc_dirty != 1)
  {
    WriteTex(v, pixels, x, y, w, h, span, retina);
    return;
  }
  if (!retina && m.m_metal_retina == 1)
  {
    const int outSpan = RoundUp4(2 * w);
    const long long need = (long long)outSpan * 2 * h + 8;  // + room to start on 32 bytes
    unsigned* raw = need <= INT_MAX ? s_metal_tmp.Resize((int)need, false) : nullptr;
    if (!raw || s_metal_tmp.GetSize() < need) return;
    auto* out = reinterpret_cast<unsigned*>(((uintptr_t)raw + 31) & ~(uintptr_t)31);
    SASH_fastDoubleUpImage(out, pixels, w, h, span, outSpan);
    pixels = out;
    span = outSpan;
    x *= 2;
    y *= 2;
    w *= 2;
    h *= 2;
    retina = true;
  }
  else if (retina && m.m_metal_retina != 1)
  {
    if (m.m_use_metal == 1)
      SASH_MetalLog("sash-cocoa: DRAWING UNSUPPORTED: metal direct-mode non-retina drawing followed by retina "
                    "drawing, will cause incorrect display.\n");
    else
    {
      SASH_MetalLog("sash-cocoa: PERFORMANCE WARNING: metal non-retina drawing followed by retina drawing, calling "
                    "code should be fixed.\n");
      UpgradeToRetina(v, pixels, x, y, w, h, span, blend);
      return;
    }
  }
  if (blend)
    BlendTex(v, pixels, x, y, w, h, span, retina);
  else
    WriteTex(v, pixels, x, y, w, h, span, retina);
}

// ---------------------------------------------------------------------------------------
// Pixel helpers

unsigned SASH_Metal_BlendPixel(unsigned s, unsigned d)
{
  const unsigned a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  unsigned out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
  {
    const unsigned dc = (d >> shift) & 255, sc = (s >> shift) & 255;
    out |= (((dc * (256 - a) + sc * a) >> 8) & 255) << shift;
  }
  return out;
}

void SASH_fastDoubleUpImage(unsigned* out, const unsigned* in, int w, int h, int inSpan, int outSpan)
{
  if (!out || !in || w < 1 || h < 1) return;
  for (int r = 0; r < h; r++)
  {
    const unsigned* s = in + (size_t)r * inSpan;
    unsigned* o = out + (size_t)2 * r * outSpan;
    for (int c = 0; c < w; c++) o[2 * c] = o[2 * c + 1] = s[c];
    memcpy(o + outSpan, o, (size_t)w * 2 * sizeof(unsigned));
  }
}
