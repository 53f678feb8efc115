// Device contexts, drawing objects and their pools, primitives, clipping, blits, system
// colours and the dialog background.
//
// Sections: pools - contexts - objects - state - lines and shapes - blits - colours.
#include "KIT/sash/sash-gdi.h"

#include "KIT/KIT_HeapBuf.h"
#include "KIT/KIT_Mutex.h"
#include "KIT/sash/sash-metal.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/Window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

using platform::Color;
using platform::Graphics;
using platform::Rect;

namespace {

// ---------------------------------------------------------------------------------------
// Pools

constexpr int kMaxPooledContexts = 100;
// Limits idle objects, not live ones: an object deleted while the pool is full goes back to the
// heap.
constexpr int kMaxPooledObjects = 200;

// Guards both free lists and their counts; a list head and its count must change under the same
// lock.
KIT_Mutex& PoolMutex()
{
  static KIT_Mutex m_ctxpool_mutex;
  return m_ctxpool_mutex;
}

// Head of a free list chained through _next. Everything on it has _infreelist set, which is how
// the validity checks recognise a released handle.
HDC__* m_ctxpool = nullptr;
int m_ctxpool_size = 0;
HGDIOBJ__* m_objpool = nullptr;
int m_objpool_size = 0;

// The width of -1 marks a brush that draws nothing, which Drawing turns into null. The initialiser
// is positional, so it must follow any change in the order of the fields of HGDIOBJ__.
HGDIOBJ__ g_nullBrush = {SASH_GDI_BRUSH, 0, {}, -1, 0, {}, 0, false, nullptr, {}};
HGDIOBJ__ g_nullPen = {SASH_GDI_PEN, 0, {}, -1, 0, {}, 0, false, nullptr, {}};

// Stock objects are static, so they must never reach the pool or delete.
bool IsStock(HGDIOBJ o) { return o == &g_nullBrush || o == &g_nullPen; }

bool NotAnObject(const void* p) { return (uintptr_t)p <= 4; }

// Takes 0xRRGGBB: 0xFF8000 gives red 1, green about 0.5 and blue 0.
Color ColorOf(int c, float alpha = 1)
{
  return {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, alpha};
}

void ResetContext(HDC__* dc)
{
  // The owned graphics context goes first, because it may draw into the buffer freed on the next
  // line. A borrowed ctx is merely forgotten.
  dc->ownedCtx.reset();
  free(dc->ownedBuffer);
  dc->ctx = nullptr;
  dc->ownedBuffer = nullptr;
  dc->bufferWidth = dc->bufferHeight = 0;
  dc->metalTarget = nullptr;
  dc->curpen = dc->curbrush = dc->curfont = nullptr;
  dc->curtextcol = dc->curbkcol = dc->curbkmode = 0;
  dc->lastpos_x = dc->lastpos_y = 0;
  dc->GLgfxctx = nullptr;
  dc->_infreelist = false;
  dc->_next = nullptr;
  dc->textColorSet = false;
  dc->curtextcolor = {};
  dc->savedStates = 0;
}

// Dropping the image and font references here means a pooled object keeps no resources alive.
void ResetObject(HGDIOBJ__* o)
{
  o->type = 0;
  o->additional_refcnt = 0;
  o->color = {};
  o->wid = 0;
  o->colorValue = 0;
  o->image = nullptr;
  o->rotation = 0;
  o->_infreelist = false;
  o->_next = nullptr;
  o->font = nullptr;
}

// A valid pen or brush that draws (width >= 0), or null.
HGDIOBJ__* Drawing(HGDIOBJ o, unsigned type) { return SASH_IsValidObject(o, type) && o->wid >= 0 ? o : nullptr; }

// The GPU view a context draws into, or null for a 2-D context.
Sash_vQuavermill_hwnd* MetalOf(HDC dc)
{
  // The view can be destroyed while a context still refers to it, so it is checked for being live
  // before the pointer is used.
  if (!SASH_IsValidDC(dc) || dc->ctx || !platform::View::IsLive(dc->metalTarget)) return nullptr;
  return static_cast<Sash_vQuavermill_hwnd*>(static_cast<platform::View*>(dc->metalTarget));
}

// A pen's or brush's colour as a texture pixel 0xAARRGGBB.
unsigned PixelOf(const HGDIOBJ__* o)
{
  // An alpha of 0.5 becomes 127.5 and rounds to 128, so half-transparent red is 0x80FF0000.
  const unsigned a = (unsigned)std::lround(std::clamp(o->color.a, 0.0, 1.0) * 255);
  return a << 24 | ((unsigned)o->colorValue & 0xFFFFFF);
}

}  // namespace

int SASH_Internal_ContextPoolSize()
{
  KIT_MutexLock lock(&PoolMutex());
  return m_ctxpool_size;
}

int SASH_Internal_ObjectPoolSize()
{
  KIT_MutexLock lock(&PoolMutex());
  return m_objpool_size;
}

// ---------------------------------------------------------------------------------------
// Contexts

bool SASH_IsValidDC(HDC dc) { return !NotAnObject(dc) && !dc->_infreelist; }

HDC SASH_GDP_CTX_NEW()
{
  {
    KIT_MutexLock lock(&PoolMutex());
    if (HDC__* dc = m_ctxpool)
    {
      m_ctxpool = dc->_next;
      m_ctxpool_size--;
      // Also clears _infreelist, without which SASH_IsValidDC would keep rejecting the reused
      // context.
      ResetContext(dc);
      return dc;
    }
  }
  HDC__* dc = new (std::nothrow) HDC__{};
  return dc;
}

// The graphics context is borrowed: deleting the returned context does not destroy g.
HDC SASH_CreateGfxContext(Graphics* g)
{
  HDC dc = SASH_GDP_CTX_NEW();
  if (dc) dc->ctx = g;
  return dc;
}

HDC SASH_CreateMemContext(HDC, int w, int h)
{
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
  // One spare row, plus 63 bytes so that the start can be moved up to a multiple of 64. For 100 by
  // 50 this is 51 * 100 * 4 + 63 = 20463 bytes.
  const size_t bytes = (size_t)(h + 1) * w * 4 + 63;
  void* raw = calloc(1, bytes);
  if (!raw) return nullptr;
  // Rounds up to a multiple of 64, for example 0x1010 to 0x1040. The raw address is kept as well,
  // since free needs it.
  void* pixels = reinterpret_cast<void*>(((uintptr_t)raw + 63) & ~(uintptr_t)63);
  auto g = Graphics::CreateForPixels(pixels, w, h, w * 4);
  if (!g)
  {
    free(raw);
    return nullptr;
  }
  HDC dc = SASH_GDP_CTX_NEW();
  if (!dc)
  {
    free(raw);
    return nullptr;
  }
  // Surfaces are top-down already: no flip.
  dc->ownedCtx = std::move(g);
  dc->ctx = dc->ownedCtx.get();
  dc->ownedBuffer = raw;
  dc->bufferWidth = w;
  dc->bufferHeight = h;
  // Marks the colour as set, so text is drawn in explicit black and not with the null colour
  // SASH_DrawText passes otherwise.
  SetTextColor(dc, 0);
  return dc;
}

void SASH_DeleteGfxContext(HDC dc)
{
  // A context already in the pool fails this test, so deleting it again while it rests there does
  // nothing.
  if (!SASH_IsValidDC(dc)) return;
  // Resources are released before the lock is taken, and before _infreelist is set, since the
  // reset clears that flag.
  ResetContext(dc);
  KIT_MutexLock lock(&PoolMutex());
  if (m_ctxpool_size >= kMaxPooledContexts)
  {
    delete dc;
    return;
  }
  dc->_infreelist = true;
  dc->_next = m_ctxpool;
  m_ctxpool = dc;
  m_ctxpool_size++;
}

platform::Graphics* SASH_GetCtxGC(HDC dc) { return SASH_IsValidDC(dc) ? dc->ctx : nullptr; }

void* SASH_GetCtxFrameBuffer(HDC dc)
{
  if (!SASH_IsValidDC(dc) || !dc->ownedBuffer) return nullptr;
  // Repeats the rounding in SASH_CreateMemContext; the two must agree or callers would address the
  // wrong pixels.
  return reinterpret_cast<void*>(((uintptr_t)dc->ownedBuffer + 63) & ~(uintptr_t)63);
}

int SASH_IsRetinaDC(HDC dc)
{
  // With a texture present its own retina flag counts; before that the window is asked.
  if (Sash_vQuavermill_hwnd* v = MetalOf(dc))
    return v->Metal().m_metal_texture ? v->Metal().m_metal_retina : SASH_IsRetinaHWND(SASH_HandleOf(v));
  return SASH_IsValidDC(dc) && dc->ctx && dc->ctx->DeviceScale() > 1.9 ? 1 : 0;
}

// Saves the whole graphics state, so clips set afterwards last until the matching
// SASH_PopClipRegion. Calls must be balanced.
void SASH_PushClipRegion(HDC dc)
{
  if (SASH_IsValidDC(dc) && dc->ctx) dc->ctx->SaveState();
}

void SASH_SetClipRegion(HDC dc, const RECT* r)
{
  if (SASH_IsValidDC(dc) && dc->ctx && r)
    dc->ctx->ClipToRect({(double)r->left, (double)r->top, (double)(r->right - r->left), (double)(r->bottom - r->top)});
}

void SASH_PopClipRegion(HDC dc)
{
  if (SASH_IsValidDC(dc) && dc->ctx) dc->ctx->RestoreState();
}

namespace {

// The paint context a window or its content view reports, or null.
HDC PaintContextOf(platform::View* v)
{
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
  if (!lv) return nullptr;
  // Zeroed, so hdc stays null unless the view fills it in.
  PAINTSTRUCT ps = {};
  lv->GetSashPaintInfo(&ps);
  return SASH_IsValidDC(ps.hdc) ? ps.hdc : nullptr;
}

}  // namespace

// Tries three sources in order: the context of a paint in progress, a GPU context, and a focus
// context on the view. Each result must go back through ReleaseDC, which undoes whichever was
// used.
HDC GetDC(HWND h)
{
  platform::View* v = SASH_ViewOrContentOf(h);
  if (!v) return nullptr;
  if (HDC paint = PaintContextOf(v))
  {
    if (paint->ctx)
    {
      // Changes made by the borrower must not leak into the paint in progress. The count tells
      // ReleaseDC that a state is waiting to be restored, also when calls are nested.
      paint->ctx->SaveState();
      paint->savedStates++;
    }
    return paint;
  }
  if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v); lv && lv->SashWantsMetal())
  {
    // Set before the context is handed out; ReleaseDC presents the surface only if it finds 1
    // here.
    lv->Metal().m_metal_dc_dirty = 2;
    return SASH_CreateMetalDC(lv);
  }
  auto g = v->LockFocus();
  if (!g) return nullptr;
  HDC dc = SASH_GDP_CTX_NEW();
  if (!dc) return nullptr;
  // The context owns the focus, so SASH_DeleteGfxContext gives it up.
  dc->ownedCtx = std::move(g);
  dc->ctx = dc->ownedCtx.get();
  return dc;
}

HDC GetWindowDC(HWND h)
{
  // Drawing starts at the view's frame corner, wherever its bounds begin.
  HDC dc = GetDC(h);
  platform::View* v = SASH_ViewOrContentOf(h);
  const platform::Point o = v ? v->BoundsOrigin() : platform::Point{};
  // On a paint context this shift is undone by the state that GetDC saved and ReleaseDC restores.
  if (dc && dc->ctx && (o.x != 0 || o.y != 0)) dc->ctx->Translate(o.x, o.y);
  return dc;
}

void ReleaseDC(HWND h, HDC dc)
{
  if (!SASH_IsValidDC(dc)) return;
  // Done before the paint context check below, because paint contexts are the ones GetDC saved a
  // state on.
  if (dc->savedStates > 0 && dc->ctx)
  {
    dc->ctx->RestoreState();
    dc->savedStates--;
  }
  platform::View* v = SASH_ViewOrContentOf(h);
  // GetDC only lent this context, so it must not go to the pool while painting goes on.
  if (v && PaintContextOf(v) == dc) return;  // the paint cycle's own context
  // The view has to be fetched before the context is deleted, because the reset clears
  // metalTarget.
  if (Sash_vQuavermill_hwnd* mv = MetalOf(dc))
  {
    SASH_DeleteGfxContext(dc);
    if (mv->Metal().m_metal_dc_dirty != 1) return;
    if (mv->Metal().m_use_metal == 1)
      SASH_MetalLog("sash-cocoa: metal(1) surface %p had write in GetDC()/ReleaseDC(), this is unsupported, use a "
                    "metal(2) surface\n",
                    (void*)mv);
    sash_addMetalDirty(mv, nullptr, true);
    return;
  }
  platform::Window* w = v ? v->GetWindow() : nullptr;
  // The context gives up its drawing focus before the window is flushed.
  SASH_DeleteGfxContext(dc);
  if (w) w->FlushWindow();
}

// ---------------------------------------------------------------------------------------
// Objects

bool SASH_IsValidObject(HGDIOBJ o, unsigned type) { return !NotAnObject(o) && !o->_infreelist && o->type == type; }

HGDIOBJ GDP_OBJECT_NEW()
{
  {
    KIT_MutexLock lock(&PoolMutex());
    if (HGDIOBJ__* o = m_objpool)
    {
      m_objpool = o->_next;
      m_objpool_size--;
      ResetObject(o);
      return o;
    }
  }
  return new (std::nothrow) HGDIOBJ__{};
}

namespace {
HGDIOBJ NewColorObject(unsigned type, int width, int color, float alpha)
{
  HGDIOBJ o = GDP_OBJECT_NEW();
  if (!o) return nullptr;
  o->type = type;
  // Keeps -1 reserved for the null pen and brush; a negative width becomes 0, which PenWidth draws
  // as 1.
  o->wid = std::max(width, 0);
  o->colorValue = color;
  o->color = ColorOf(color, alpha);
  return o;
}
}  // namespace

HPEN CreatePen(int, int width, int color) { return NewColorObject(SASH_GDI_PEN, width, color, 1); }
HPEN CreatePenAlpha(int, int width, int color, float alpha)
{
  return NewColorObject(SASH_GDI_PEN, width, color, alpha);
}
HBRUSH CreateSolidBrush(int color) { return NewColorObject(SASH_GDI_BRUSH, 0, color, 1); }
HBRUSH CreateSolidBrushAlpha(int color, float alpha) { return NewColorObject(SASH_GDI_BRUSH, 0, color, alpha); }

// Changes the object in place, keeping its alpha, so contexts that have it selected draw with the
// new colour.
void SASH_SetBrushColor(HGDIOBJ o, int color)
{
  if (!SASH_IsValidObject(o, SASH_GDI_PEN) && !SASH_IsValidObject(o, SASH_GDI_BRUSH)) return;
  o->colorValue = color;
  o->color = ColorOf(color, (float)o->color.a);
}

HGDIOBJ GetStockObject(int index)
{
  if (index == NULL_PEN) return &g_nullPen;
  if (index == NULL_BRUSH) return &g_nullBrush;
  return nullptr;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj)
{
  if (!SASH_IsValidDC(dc)) return nullptr;
  auto slotOf = [dc](unsigned type) -> HGDIOBJ__** {
    switch (type)
    {
      case SASH_GDI_PEN: return &dc->curpen;
      case SASH_GDI_BRUSH: return &dc->curbrush;
      case SASH_GDI_FONT: return &dc->curfont;
      default: return nullptr;
    }
  };
  const uintptr_t value = (uintptr_t)obj;
  // A type code stands for an empty slot. The first selection of a pen returns the pen code, and
  // selecting that code later empties the slot again and returns the pen. This needs the pen,
  // brush and font types to be numbered 1 to 3.
  if (value >= 1 && value <= 3)
  {
    HGDIOBJ__** slot = slotOf((unsigned)value);
    HGDIOBJ__* prev = *slot;
    *slot = nullptr;
    return SASH_IsValidObject(prev, (unsigned)value) ? prev : obj;
  }
  if (NotAnObject(obj) || obj->_infreelist) return nullptr;
  HGDIOBJ__** slot = slotOf(obj->type);
  if (!slot) return nullptr;  // bitmaps cannot be selected
  HGDIOBJ__* prev = *slot;
  // The previous object may have been deleted while selected; its type code is returned then, so
  // the caller never gets a pooled handle back.
  HGDIOBJ result = SASH_IsValidObject(prev, obj->type) ? prev : (HGDIOBJ)(uintptr_t)obj->type;
  *slot = obj;
  return result;
}

void DeleteObject(HGDIOBJ o)
{
  if (NotAnObject(o) || IsStock(o) || o->_infreelist) return;
  // Each SASH_CloneGDIObject call absorbs one delete: after one clone the first delete only lowers
  // the count and the second releases the object.
  if (o->additional_refcnt-- > 0) return;
  if ((o->type == SASH_GDI_PEN || o->type == SASH_GDI_BRUSH) && o->wid == -1) return;
  // The reset must come before _infreelist is set below, since it clears that flag. It also drops
  // the image and font outside the lock.
  ResetObject(o);
  KIT_MutexLock lock(&PoolMutex());
  if (m_objpool_size >= kMaxPooledObjects)
  {
    delete o;
    return;
  }
  o->_infreelist = true;
  o->_next = m_objpool;
  m_objpool = o;
  m_objpool_size++;
}

// Returns the same pointer with one more reference, not a separate object, so a colour change
// through either handle shows in both.
HGDIOBJ SASH_CloneGDIObject(HGDIOBJ o)
{
  if (NotAnObject(o) || o->_infreelist) return nullptr;
  o->additional_refcnt++;
  return o;
}

// ---------------------------------------------------------------------------------------
// State

void SetTextColor(HDC dc, int color)
{
  if (!SASH_IsValidDC(dc)) return;
  dc->curtextcol = color;
  dc->curtextcolor = ColorOf(color);
  // Tells a colour that was set to black from one that was never set.
  dc->textColorSet = true;
}

int GetTextColor(HDC dc) { return SASH_IsValidDC(dc) ? dc->curtextcol : -1; }

void SetBkColor(HDC dc, int color)
{
  if (SASH_IsValidDC(dc)) dc->curbkcol = color;
}

void SetBkMode(HDC dc, int mode)
{
  if (SASH_IsValidDC(dc)) dc->curbkmode = mode;
}

// ---------------------------------------------------------------------------------------
// Lines and shapes

namespace {

Graphics* Ctx(HDC dc) { return SASH_IsValidDC(dc) ? dc->ctx : nullptr; }

// Width 0 is a valid pen drawn one unit wide; only negative widths mean no pen.
double PenWidth(const HGDIOBJ__* pen) { return pen->wid > 0 ? pen->wid : 1; }

// Sets the stroke of the context from the selected pen; false when nothing strokes.
bool UsePen(HDC dc, Graphics* g)
{
  HGDIOBJ__* pen = Drawing(dc->curpen, SASH_GDI_PEN);
  if (!pen) return false;
  g->SetStrokeColor(pen->color);
  g->SetLineWidth(PenWidth(pen));
  return true;
}

bool UseBrush(HDC dc, Graphics* g)
{
  HGDIOBJ__* brush = Drawing(dc->curbrush, SASH_GDI_BRUSH);
  if (!brush) return false;
  g->SetFillColor(brush->color);
  return true;
}

Rect RectOf(int l, int t, int r, int b) { return {(double)l, (double)t, (double)(r - l), (double)(b - t)}; }

}  // namespace

void MoveToEx(HDC dc, int x, int y, POINT* previous)
{
  if (!SASH_IsValidDC(dc)) return;
  // Written before the update, so the caller receives the old position.
  if (previous) *previous = {(int)dc->lastpos_x, (int)dc->lastpos_y};
  dc->lastpos_x = (float)x;
  dc->lastpos_y = (float)y;
}

void SASH_LineTo(HDC dc, int x, int y)
{
  if (Sash_vQuavermill_hwnd* v = MetalOf(dc))
  {
    // Only axis-aligned lines, as one-point-wide rectangles that include both ends.
    const int x0 = (int)dc->lastpos_x, y0 = (int)dc->lastpos_y;
    // A vertical line from y 5 to y 9 becomes a rectangle of height 5. Slanted lines draw nothing,
    // yet the position still moves, as it does without a pen.
    if (HGDIOBJ__* pen = Drawing(dc->curpen, SASH_GDI_PEN))
    {
      if (x0 == x)
        SASH_Metal_FillRect(v, x, std::min(y0, y), 1, std::abs(y - y0) + 1, PixelOf(pen));
      else if (y0 == y)
        SASH_Metal_FillRect(v, std::min(x0, x), y, std::abs(x - x0) + 1, 1, PixelOf(pen));
    }
    dc->lastpos_x = (float)x;
    dc->lastpos_y = (float)y;
    return;
  }
  Graphics* g = Ctx(dc);
  if (!g) return;
  if (UsePen(dc, g))
  {
    // Shifts the stroke by half its width so that it covers whole pixels: a vertical line of width
    // 1 at x = 3 is centred on 3.5 and fills 3 to 4.
    const double half = g->LineWidth() / 2;
    g->BeginPath();
    g->MoveTo(dc->lastpos_x + half, dc->lastpos_y + half);
    g->LineTo(x + half, y + half);
    g->DrawPath(Graphics::PathMode::Stroke);
  }
  // The position moves even when no pen is selected, so a chain of calls stays in step.
  dc->lastpos_x = (float)x;
  dc->lastpos_y = (float)y;
}

void PolyPolyline(HDC dc, const POINT* points, const unsigned* counts, int ncounts)
{
  Graphics* g = Ctx(dc);
  if (!g || !points || !counts || ncounts <= 0 || !UsePen(dc, g)) return;
  const double half = g->LineWidth() / 2;
  // All runs are collected in one path and stroked once.
  g->BeginPath();
  for (int i = 0; i < ncounts; i++)
  {
    const unsigned c = counts[i];
    if (c == 0) continue;
    // A single point draws nothing but must still be consumed, or the following runs would start
    // at the wrong point.
    if (c == 1)
    {
      points++;
      continue;
    }
    g->MoveTo(points[0].x + half, points[0].y + half);
    for (unsigned k = 1; k < c; k++) g->LineTo(points[k].x + half, points[k].y + half);
    points += c;
  }
  g->DrawPath(Graphics::PathMode::Stroke);
}

void PolyBezierTo(HDC dc, const POINT* points, int count)
{
  Graphics* g = Ctx(dc);
  if (!g || !points || count < 3) return;
  const bool pen = UsePen(dc, g);
  g->BeginPath();
  g->MoveTo(dc->lastpos_x, dc->lastpos_y);
  // Uses complete groups of three points: with a count of 7, six are used and the last is ignored.
  for (int i = 0; i + 2 < count; i += 3)
  {
    g->CurveTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y);
    dc->lastpos_x = (float)points[i + 2].x;
    dc->lastpos_y = (float)points[i + 2].y;
  }
  // Without a pen the curves served only to advance the position, so a new path is begun in place
  // of the stroke.
  if (pen)
    g->DrawPath(Graphics::PathMode::Stroke);
  else
    g->BeginPath();
}

void Rectangle(HDC dc, int l, int t, int r, int b)
{
  if (Sash_vQuavermill_hwnd* v = MetalOf(dc))
  {
    if (HGDIOBJ__* brush = Drawing(dc->curbrush, SASH_GDI_BRUSH))
      SASH_Metal_FillRect(v, l, t, r - l, b - t, PixelOf(brush));
    if (HGDIOBJ__* pen = Drawing(dc->curpen, SASH_GDI_PEN))
    {
      // The left and right edges lie between the top and bottom ones, so a translucent pen does
      // not cover the corners twice. With t = 0, b = 10 and w = 2 the sides start at 2 and are 6
      // high.
      const int w = std::max(pen->wid, 1);
      const unsigned p = PixelOf(pen);
      SASH_Metal_FillRect(v, l, t, r - l, w, p);
      SASH_Metal_FillRect(v, l, b - w, r - l, w, p);
      SASH_Metal_FillRect(v, l, t + w, w, b - t - 2 * w, p);
      SASH_Metal_FillRect(v, r - w, t + w, w, b - t - 2 * w, p);
    }
    return;
  }
  Graphics* g = Ctx(dc);
  if (!g) return;
  const Rect rc = RectOf(l, t, r, b);
  // The fill comes first so that the outline lies on top of it.
  if (UseBrush(dc, g)) g->FillRect(rc);
  if (UsePen(dc, g))
  {
    g->SetLineWidth(std::max(PenWidth(dc->curpen), 1.0));
    g->StrokeRect(rc);
  }
}

void Ellipse(HDC dc, int l, int t, int r, int b)
{
  Graphics* g = Ctx(dc);
  if (!g) return;
  const Rect rc = RectOf(l, t, r, b);
  if (UseBrush(dc, g)) g->FillEllipseInRect(rc);
  if (HGDIOBJ__* pen = Drawing(dc->curpen, SASH_GDI_PEN))
  {
    g->SetStrokeColor(pen->color);  // at the context's current line width
    g->StrokeEllipseInRect(rc);
  }
}

void SASH_Polygon(HDC dc, const POINT* points, int count)
{
  Graphics* g = Ctx(dc);
  if (!g || !points || count < 2) return;
  const bool brush = UseBrush(dc, g);
  const bool pen = UsePen(dc, g);
  // Without a brush or pen there is nothing to draw; past this point at least one of the two is
  // set, which the choice of path mode relies on.
  if (!brush && !pen) return;
  g->BeginPath();
  g->MoveTo(points[0].x, points[0].y);
  for (int i = 1; i < count; i++) g->LineTo(points[i].x, points[i].y);
  g->DrawPath(brush && pen ? Graphics::PathMode::FillStroke
                           : (brush ? Graphics::PathMode::Fill : Graphics::PathMode::Stroke));
}

void RoundRect(HDC dc, int l, int t, int r, int b, int cornerw, int cornerh)
{
  // Corners are cut straight, a third of the given size: a corner width of 9 cuts 3 off each side.
  // The last two points repeat the first two, so the outline closes and its starting corner is
  // joined like the others.
  const int a = cornerw / 3, c = cornerh / 3;
  const POINT pts[10] = {{l, t + c}, {l + a, t}, {r - a, t}, {r, t + c}, {r, b - c},
                         {r - a, b}, {l + a, b}, {l, b - c}, {l, t + c}, {l + a, t}};
  SASH_Polygon(dc, pts, 10);
}

void SASH_FillRect(HDC dc, const RECT* r, HBRUSH brush)
{
  // Uses the brush passed in, not the selected one; the null brush comes back as null and fills
  // nothing.
  HGDIOBJ__* b = Drawing(brush, SASH_GDI_BRUSH);
  if (Sash_vQuavermill_hwnd* v = MetalOf(dc))
  {
    if (r && b) SASH_Metal_FillRect(v, r->left, r->top, r->right - r->left, r->bottom - r->top, PixelOf(b));
    return;
  }
  Graphics* g = Ctx(dc);
  if (!g || !r || !b) return;
  g->SetFillColor(b->color);
  g->FillRect(RectOf(r->left, r->top, r->right, r->bottom));
}

void SASH_SetPixel(HDC dc, int x, int y, int color)
{
  if (Sash_vQuavermill_hwnd* v = MetalOf(dc))
  {
    // The top byte forces full opacity, whatever color holds there.
    SASH_Metal_FillRect(v, x, y, 1, 1, 0xFF000000u | ((unsigned)color & 0xFFFFFF));
    return;
  }
  Graphics* g = Ctx(dc);
  if (!g) return;
  // The pixel itself: a corner-to-corner stroke would smear over four pixels.
  g->SetFillColor(ColorOf(color));
  g->FillRect({(double)x, (double)y, 1, 1});
}

// ---------------------------------------------------------------------------------------
// Blits

namespace {

// Kept between calls to reuse its allocation; each resampled blit overwrites it.
KIT_TypedBuf<unsigned> g_stretchScratch;

// A blit onto a GPU view: equal sizes and exact halves go straight to the texture, any
// other size is resampled by nearest neighbour first.
void MetalStretch(Sash_vQuavermill_hwnd* v, HDC dst, const unsigned* src, int uw, int uh, int span, int x, int y, int w,
                  int h, bool blend)
{
  if (uw == w && uh == h)
  {
    SASH_Metal_Blit(v, src, x, y, w, h, span, false, blend);
    return;
  }
  // At exactly half size the source pixels are passed on untouched, with the position doubled to
  // match: x = 10 becomes 20, and the retina argument is true.
  if (uw == 2 * w && uh == 2 * h)
  {
    SASH_Metal_Blit(v, src, 2 * x, 2 * y, uw, uh, span, true, blend);
    return;
  }
  bool retina = false;
  // A source with at least twice the pixels is resampled at double size on a retina target, so
  // less detail is lost.
  if (uw >= 2 * w && uh >= 2 * h && SASH_IsRetinaDC(dst))
  {
    x *= 2;
    y *= 2;
    w *= 2;
    h *= 2;
    retina = true;
  }
  // Rows are padded to a multiple of four pixels: a width of 50 gets a span of 52.
  const int outSpan = (w + 3) & ~3;
  // Computed in 64 bits so that the size can be compared with INT_MAX before it is narrowed.
  const long long need = (long long)outSpan * h;
  unsigned* out = need <= INT_MAX ? g_stretchScratch.Resize((int)need, false) : nullptr;
  if (!out || g_stretchScratch.GetSize() < need) return;
  // Steps are 16.16 fixed point. From 100 to 40 pixels the step is 163840, or 2.5, so column 3
  // reads source column 7. Rounding the step down keeps the last index inside the source.
  const long long stepX = (long long)uw * 65536 / w, stepY = (long long)uh * 65536 / h;
  for (int r = 0; r < h; r++)
  {
    const unsigned* row = src + (size_t)((r * stepY) >> 16) * span;
    for (int c = 0; c < w; c++) out[(size_t)r * outSpan + c] = row[(c * stepX) >> 16];
  }
  SASH_Metal_Blit(v, out, x, y, w, h, outSpan, retina, blend);
}

}  // namespace

void StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, int mode)
{
  // The source must be a memory context, because its pixels are read directly from the owned
  // buffer.
  if (!SASH_IsValidDC(src) || !src->ownedBuffer || !src->ctx || sw <= 0 || sh <= 0 || !SASH_IsValidDC(dst)) return;
  // Kept from before the clipping below, so that an unscaled copy is still recognised afterwards.
  const int askedW = sw, askedH = sh;
  if (sx < 0)
  {
    // Moves the target by the part that lies left of the source, and must run before sw shrinks.
    // With sx = -10 and w and sw both 100, x grows by 10 and 90 columns remain.
    x -= (int)((long long)sx * w / sw);
    sw += sx;
    sx = 0;
  }
  if (sy < 0)
  {
    y -= (int)((long long)sy * h / sh);
    sh += sy;
    sy = 0;
  }
  const int uw = std::min(sw, src->bufferWidth - sx);
  const int uh = std::min(sh, src->bufferHeight - sy);
  if (uw <= 0 || uh <= 0) return;
  // An unscaled copy takes the clipped size itself, so it stays one to one: if 90 of 100 columns
  // remain, 90 are drawn.
  const int ow = w == askedW ? uw : (uw == sw ? w : (int)((long long)w * uw / sw));
  const int oh = h == askedH ? uh : (uh == sh ? h : (int)((long long)h * uh / sh));
  if (ow <= 0 || oh <= 0) return;
  const int stride = src->bufferWidth * 4;
  const auto* base = static_cast<const unsigned char*>(SASH_GetCtxFrameBuffer(src)) + (size_t)sy * stride + sx * 4;
  if (Sash_vQuavermill_hwnd* v = MetalOf(dst))
  {
    // The span is counted in pixels here, while DrawPixels below takes a stride in bytes.
    MetalStretch(v, dst, reinterpret_cast<const unsigned*>(base), uw, uh, src->bufferWidth, x, y, ow, oh,
                 mode == SASH_BLT_ALPHA);
    return;
  }
  if (!dst->ctx) return;
  dst->ctx->DrawPixels(base, uw, uh, stride, mode == SASH_BLT_ALPHA, {(double)x, (double)y, (double)ow, (double)oh});
}

void BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int mode)
{
  // Passing the same size twice makes StretchBlt treat the copy as unscaled.
  StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, mode);
}

// ---------------------------------------------------------------------------------------
// Colours

namespace {
// Changed only through SASH_SetDarkAppearance; the colours below read it on each call, so a change
// affects later drawing and not what is already on screen.
bool g_dark = false;
}

void SASH_SetDarkAppearance(bool dark) { g_dark = dark; }

bool SASH_osx_is_dark_mode(int query)
{
  if (query == 1) return true;  // both appearances are supported
  return g_dark;
}

int GetSysColor(int index)
{
  const bool dark = SASH_osx_is_dark_mode(0);
  switch (index)
  {
    case 0: return 0x606060;
    case 1: return 0xE0E0E0;
    // These share one background colour, which has to match the levels in
    // SASH_FillDialogBackground.
    case 2:
    case 4:
    case 7: return dark ? 0x252525 : 0xE8E8E8;
    case 3: return dark ? 0xFFFFFF : 0x000000;
    case 5: return 0x202020;
    case 6: return 0x303030;
    case 8: return 0xFFF0C8;
    // Unknown indexes give black, which cannot be told apart from index 3 in light mode.
    default: return 0;
  }
}

void SASH_FillDialogBackground(HDC dc, const RECT* r, int)
{
  // 37 is 0x25 and 232 is 0xE8, the greys GetSysColor returns for 2, 4 and 7. Multiplying by
  // 0x010101 repeats the level in all three channels, so 37 becomes 0x252525.
  const int level = SASH_osx_is_dark_mode(0) ? 37 : 232;
  if (Sash_vQuavermill_hwnd* v = MetalOf(dc))
  {
    // The same background on a GPU view as on a drawn one.
    if (r)
      SASH_Metal_FillRect(v, r->left, r->top, r->right - r->left, r->bottom - r->top,
                          0xFF000000u | (unsigned)level * 0x010101u);
    return;
  }
  Graphics* g = Ctx(dc);
  if (!g || !r) return;
  const double grey = level / 255.0;
  g->SetFillColor({grey, grey, grey, 1});
  g->FillRect(RectOf(r->left, r->top, r->right, r->bottom));
}
