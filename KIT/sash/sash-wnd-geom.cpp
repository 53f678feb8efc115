// Window geometry: window and client rectangles, point conversion between windows and the
// screen, placing and stacking, the window under a point, screens and metrics, and the
// invalidate, update and paint calls.
//
// Sections: rectangles and points - placing - screens - invalidation and painting.
#include "KIT/KIT_ThreadRole.h"
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-wnd.h"
#include "KIT/sash/sash.h"
#include "platform/Screen.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::Point;
using platform::Rect;
using platform::Ref;
using platform::View;
using platform::Window;

// Nonzero makes SASH_IsRetinaHWND answer FALSE, except for a view that has a GL context.
int g_sash_disable_retina = 0;

namespace {

RECT RectFromFrame(const Rect& f)
{
  // Edges are rounded, not the size, so two frames that meet at the same coordinate still meet
  // after rounding. The width can therefore differ from the rounded f.w.
  return {SASH_Round(f.x), SASH_Round(f.y), SASH_Round(f.x + f.w), SASH_Round(f.y + f.h)};
}

// A point of the view in screen coordinates (not rounded).
Point ViewToScreen(const View* v, Point p)
{
  // Goes through the window's base coordinates. For a view in no window the base point is returned
  // unchanged, and ScreenToView mirrors that.
  const Point base = v->ConvertPointToView(p, nullptr);
  Window* w = v->GetWindow();
  return w ? w->ConvertBaseToScreen(base) : base;
}

Point ScreenToView(const View* v, Point p)
{
  Window* w = v->GetWindow();
  const Point base = w ? w->ConvertScreenToBase(p) : p;
  return v->ConvertPointFromView(base, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Rectangles and points

BOOL GetWindowRect(HWND h, RECT* r)
{
  if (!r) return FALSE;
  *r = {};
  View* v = SASH_ViewOf(h);
  Window* w = SASH_WindowOf(h);
  // A content view stands for its window, so its handle gives the whole frame including any title
  // bar.
  if (v && SASH_IsContentView(v)) w = v->GetWindow();
  if (w)
  {
    *r = RectFromFrame(w->Frame());
    return TRUE;
  }
  // A view wrapped in scroll or clip views is measured by the outermost wrapper, the part that
  // takes up room in the parent.
  v = SASH_ViewOf(SASH_NavigateUpScrollClipViews(h));
  if (!v) return FALSE;
  const Rect b = v->Bounds();
  // The two corners are converted separately, so top can come out larger than bottom when the view
  // and the screen count y in opposite directions. Callers must accept either order.
  const Point a = ViewToScreen(v, {b.x, b.y});
  const Point c = ViewToScreen(v, {b.MaxX(), b.MaxY()});
  *r = {SASH_Round(a.x), SASH_Round(a.y), SASH_Round(c.x), SASH_Round(c.y)};
  return TRUE;
}

void GetClientRect(HWND h, RECT* r)
{
  if (!r) return;
  *r = {};
  View* v = SASH_ViewOrContentOf(h);
  if (!v) return;
  const RECT b = RectFromFrame(v->Bounds());
  // The window procedure may shrink the rectangle through WM_NCCALCSIZE. Only the resulting size
  // is used, the origin stays that of the bounds: if 0,0,200,100 is answered with 2,2,198,98, the
  // client rectangle is 0,0,196,96.
  NCCALCSIZE_PARAMS nc = {};
  nc.rgrc[0] = b;
  SendMessage(h, WM_NCCALCSIZE, 0, (LPARAM)&nc);
  *r = b;
  r->right = b.left + (nc.rgrc[0].right - nc.rgrc[0].left);
  r->bottom = b.top + (nc.rgrc[0].bottom - nc.rgrc[0].top);
}

void ClientToScreen(HWND h, POINT* p)
{
  View* v = SASH_ViewOrContentOf(h);
  if (!v || !p) return;
  // The point is changed only on success; with no view behind h it keeps its client coordinates.
  const Point s = ViewToScreen(v, {(double)p->x, (double)p->y});
  *p = {SASH_Round(s.x), SASH_Round(s.y)};
}

void ScreenToClient(HWND h, POINT* p)
{
  View* v = SASH_ViewOrContentOf(h);
  if (!v || !p) return;
  const Point c = ScreenToView(v, {(double)p->x, (double)p->y});
  *p = {SASH_Round(c.x), SASH_Round(c.y)};
}

void GetWindowContentViewRect(HWND h, RECT* r)
{
  if (!r) return;
  *r = {};
  View* v = SASH_ViewOf(h);
  Window* w = SASH_WindowOf(h);
  if (v && SASH_IsContentView(v)) w = v->GetWindow();
  if (!w)
  {
    GetWindowRect(h, r);
    return;
  }
  View* c = w->ContentView();
  if (!c) return;
  // The corners are taken in the content view's own coordinates and converted one by one, so here
  // too top may exceed bottom.
  POINT a{0, 0}, b{SASH_Round(c->Bounds().w), SASH_Round(c->Bounds().h)};
  ClientToScreen(SASH_HandleOf(c), &a);
  ClientToScreen(SASH_HandleOf(c), &b);
  *r = {a.x, a.y, b.x, b.y};
}

// ---------------------------------------------------------------------------------------
// Placing

namespace {

void Restack(View* v, HWND insertAfter)
{
  // Subviews run from the bottom (index 0) to the top (last). HWND_BOTTOM and HWND_TOP go to the
  // ends; any other handle must be a sibling, and v lands directly above it. Requests that would
  // change nothing return early, which avoids a needless removal and re-insertion.
  View* parent = v->Superview();
  if (!parent) return;
  const auto& s = parent->Subviews();
  const long n = (long)s.size();
  long i = 0;
  while (i < n && s[i].get() != v) i++;
  if (n < 2 || insertAfter == SASH_HandleOf(v) || insertAfter == (HWND)-1 || insertAfter == (HWND)-2) return;
  View* relative = nullptr;
  bool above = true;
  if (insertAfter == HWND_BOTTOM)
  {
    if (i == 0) return;
    relative = s[0].get();
    above = false;
  }
  else if (insertAfter == HWND_TOP)
  {
    if (i == n - 1) return;
    relative = s[n - 1].get();
  }
  else
  {
    View* a = SASH_ViewOf(insertAfter);
    long j = 0;
    while (j < n && s[j].get() != a) j++;
    // j == i - 1 means v already sits directly above that sibling.
    if (!a || j == n || j == i - 1) return;
    relative = a;
  }
  // Restacking takes the view out of its parent for a moment. While the view or a descendant holds
  // the mouse capture this is skipped, so a drag in progress is not disturbed.
  HWND cap = GetCapture();
  if (View* c = SASH_ViewOf(cap); c && c->IsDescendantOf(v)) return;
  // The parent's reference goes away with the removal; this one keeps the view alive until it is
  // added again.
  Ref<View> keep(v);
  Window* w = v->GetWindow();
  // Focus inside the view can be lost when it leaves the window, so it is remembered and given
  // back once the view is in the same window again.
  View* focus = w && w->FirstResponder() && w->FirstResponder()->IsDescendantOf(v) ? w->FirstResponder() : nullptr;
  v->RemoveFromSuperviewWithoutNeedingDisplay();
  parent->AddSubviewPositioned(v, above, relative);
  if (focus && focus->GetWindow() == w) w->MakeFirstResponder(focus);
}

}  // namespace

void SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, int flags)
{
  View* v = SASH_ViewOf(h);
  Window* w = SASH_WindowOf(h);
  if (v && SASH_IsContentView(v))
  {
    w = v->GetWindow();
    // From here on exactly one path applies: with v null the call works on the window, and the
    // stacking step is skipped.
    v = nullptr;
  }
  else if (v)
    v = SASH_ViewOf(SASH_NavigateUpScrollClipViews(h));
  if (!v && !w) return;
  if (v && !(flags & SWP_NOZORDER)) Restack(v, insertAfter);
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE)) return;
  Rect f = w ? w->Frame() : v->Frame();
  if (!(flags & SWP_NOMOVE)) f.x = (float)x, f.y = (float)y;
  // A negative width becomes 0, but a negative height counts by its size: cy = -30 gives 30.
  if (!(flags & SWP_NOSIZE)) f.w = (float)std::max(0, cx), f.h = (float)std::abs((long)cy);
  if (w)
  {
    Ref<Window> keep(w);
    // The maximum is applied first and the minimum last, so the minimum wins if the two conflict:
    // with 180 asked, maximum 150 and minimum 200, the result is 200.
    f.w = std::max(std::min(f.w, w->MaxSize().w), w->MinSize().w);
    f.h = std::max(std::min(f.h, w->MaxSize().h), w->MinSize().h);
    // A window that keeps its place keeps its top-left corner, as a desktop user expects
    // (the frame's origin is its bottom-left one); a new size keeps it inside the work area,
    // except while the user drags in the window to resize it: it stays under the pointer.
    if (flags & SWP_NOMOVE) f.y = w->Frame().MaxY() - f.h;
    if ((f.w != w->Frame().w || f.h != w->Frame().h) && !w->InLiveResize()) f = w->KeptInsideWorkArea(f);
    w->SetFrame(f, false);
    w->Display();
    return;
  }
  Ref<View> keep(v);
  v->SetFrame(f);
}

HWND WindowFromPoint(POINT p)
{
  const Point sp{(double)p.x, (double)p.y};
  for (Window* w : Window::OrderedWindows())
  {
    if (!w->IsVisible()) continue;
    // An answer of -1 means the window lets the mouse through, so the search goes on with the next
    // one.
    if (SendMessage(SASH_HandleOf(w), WM_NCHITTEST, 0, SASH_MakePointParam(p.x, p.y)) == -1) continue;
    const Rect f = w->Frame();
    if (!(sp.x >= f.x && sp.x < f.x + f.w && sp.y >= f.y && sp.y < f.y + f.h)) continue;
    View* c = w->ContentView();
    if (!c) return SASH_HandleOf(w);
    // HitTest gets the point in window base coordinates. Where no view claims it, the content view
    // answers for the window.
    View* hit = c->HitTest(w->ConvertScreenToBase(sp));
    return SASH_HandleOf(hit ? hit : c);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Screens

void SASH_GetViewPort(RECT* out, const RECT* source, bool workArea)
{
  if (!out) return;
  const auto screens = platform::Screens();
  auto rectOf = [workArea](const platform::Screen& s) { return RectFromFrame(workArea ? s.visibleFrame : s.frame); };
  // With no screen known, a fixed rectangle keeps callers from placing windows in an empty one.
  if (screens.empty())
  {
    *out = {0, 0, 1600, 1200};
    return;
  }
  if (screens.size() < 2 || !source)
  {
    *out = rectOf(screens[0]);
    return;
  }
  RECT s = *source;
  // WinIntersectRect treats a rectangle with swapped edges as empty, so the copy is put in order
  // first.
  if (s.bottom < s.top) std::swap(s.top, s.bottom);
  if (s.right < s.left) std::swap(s.left, s.right);
  double best = -1e20;
  for (const auto& scr : screens)
  {
    const RECT r = rectOf(scr);
    RECT i;
    // Overlap scores its area and a miss scores minus the squared distance, so any overlap beats
    // every miss. A source 300 wide and 100 high, with 100 of its width on one screen and 200 on
    // the next, scores 10000 and 20000 and picks the second. On a tie the earlier screen stays.
    double score;
    if (WinIntersectRect(&i, &s, &r))
      score = (double)(i.right - i.left) * (i.bottom - i.top);
    else
    {
      // The gap along one axis, or 0 where the ranges meet: a source starting at 1100 beside a
      // screen ending at 1000 gives 100.
      const double dx = std::max({0, r.left - s.right, s.left - r.right});
      const double dy = std::max({0, r.top - s.bottom, s.top - r.bottom});
      score = -(dx * dx + dy * dy);
    }
    if (score > best)
    {
      best = score;
      *out = r;
    }
  }
}

int GetSystemMetrics(int index)
{
  const auto screens = platform::Screens();
  switch (index)
  {
    case SM_CXSCREEN: return screens.empty() ? 1024 : (int)screens[0].frame.w;
    case SM_CYSCREEN: return screens.empty() ? 1024 : (int)screens[0].frame.h;
    case 2:
    case 3:
    case 20:
    case 21: return 16;
    // Adding 0.5 before the cast rounds to the nearest whole unit: 22.6 gives 23.
    case SM_CYMENU: return (int)(platform::MenuBarHeight() + 0.5);
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------
// Invalidation and painting

BOOL ScrollWindow(HWND h, int dx, int dy, const RECT*, const RECT*)
{
  View* v = SASH_ViewOrContentOf(h);
  if (!v || (dx == 0 && dy == 0)) return FALSE;
  Ref<View> keep(v);
  // A copy with references, because SetFrame may run code that changes the list of subviews.
  const std::vector<Ref<View>> subs = v->Subviews();
  for (auto& s : subs)
  {
    Rect f = s->Frame();
    f.x += dx;
    // Positive dy moves children down in both cases: y grows downwards in a flipped view and
    // upwards in one that is not.
    f.y += v->IsFlipped() ? dy : -dy;
    s->SetFrame(f);
  }
  v->SetNeedsDisplay(true);
  return TRUE;
}

BOOL InvalidateRect(HWND h, const RECT* r, int erase)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain,
                 "windows are invalidated on the main thread: PostMessage a message that does it");
  (void)erase;
  if (!h) return FALSE;
  View* v = SASH_ViewOrContentOf(h);
  // A handle that names a window without a content view still counts as valid, though there is
  // nothing to mark.
  if (!v) return SASH_WindowOf(h) || SASH_ViewOf(h) ? TRUE : FALSE;
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
  if (lv && lv->SashWantsMetal())
  {
    // Metal views collect their dirty area separately and do not use the bits below. A hidden one
    // is not queued, yet the call succeeds.
    if (!lv->IsHiddenOrHasHiddenAncestor()) sash_addMetalDirty(lv, r, false);
    return TRUE;
  }
  bool walk = true;
  if (lv)
  {
    // Bit 1 marks the view itself dirty, bit 2 an ancestor with something dirty beneath it. If bit
    // 1 was already set, the ancestors were marked then and the climb is skipped. Code that clears
    // these bits must keep this true, or later changes go unnoticed.
    walk = !(lv->DirtyBits() & 1);
    lv->SetDirtyBits(lv->DirtyBits() | 1);
  }
  for (View* a = walk ? v->Superview() : nullptr; a; a = a->Superview())
  {
    auto* la = dynamic_cast<Sash_vQuavermill_hwnd*>(a);
    if (!la) continue;
    // An ancestor that already has bit 2 has its own ancestors marked too, so the climb can stop.
    if (la->DirtyBits() & 2) break;
    la->SetDirtyBits(la->DirtyBits() | 2);
  }
  if (r)
    v->SetNeedsDisplayInRect({(double)r->left, (double)std::min(r->top, r->bottom), (double)(r->right - r->left),
                              (double)std::abs(r->bottom - r->top)});
  else
    v->SetNeedsDisplay(true);
  return TRUE;
}

void UpdateWindow(HWND h)
{
  View* v = SASH_ViewOf(h);
  if (!v || !v->NeedsDisplay() || !v->GetWindow()) return;
  if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v); lv && lv->SashWantsMetal()) return;
  // Displays all that is pending in the window, not just this view.
  v->GetWindow()->DisplayIfNeeded();
}

void SASH_FlushWindow(HWND h)
{
  Window* w = SASH_WindowOf(h);
  if (View* v = SASH_ViewOf(h))
  {
    auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
    if (v->NeedsDisplay() || (lv && lv->SashWantsMetal())) return;
    w = v->GetWindow();
  }
  // Flushes only when no view waits to be drawn, so a half-updated window is not pushed out.
  if (w && !w->ViewsNeedDisplay()) w->FlushWindow();
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "windows paint on the main thread, in their WM_PAINT");
  if (!ps) return nullptr;
  // Cleared first, so a handle without a layer view leaves a null hdc as well as returning null.
  memset(ps, 0, sizeof *ps);
  Sash_vQuavermill_hwnd* lv = SASH_LayerViewOf(h);
  if (!lv) return nullptr;
  lv->GetSashPaintInfo(ps);
  return ps->hdc;
}

BOOL EndPaint(HWND, PAINTSTRUCT*) { return TRUE; }

// slot belongs to the caller and carries the overlay's handle from call to call. The first call
// creates the overlay, later ones move it, and a null rect closes it and clears slot.
void SASH_DrawFocusRect(HWND h, RECT* rect, void** slot)
{
  if (!slot) return;
  auto dropOverlay = [slot] {
    if (Window* old = SASH_WindowOf((HWND)*slot))
    {
      // Detached before closing, so the parent does not keep a closed child.
      if (old->ParentWindow()) old->ParentWindow()->RemoveChildWindow(old);
      old->Close();
    }
    *slot = nullptr;
  };
  if (!rect)
  {
    dropOverlay();
    return;
  }
  RECT r = *rect;
  Window* parent = nullptr;
  if (h)
  {
    View* v = SASH_ViewOrContentOf(h);
    if (!v) return;
    parent = SASH_WindowOf(h) ? SASH_WindowOf(h) : v->GetWindow();
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ClientToScreen(h, &a);
    ClientToScreen(h, &b);
    r = {a.x, a.y, b.x, b.y};
  }
  // After conversion to the screen top may exceed bottom, so the lower value and the absolute
  // height are used.
  const Rect frame{(double)r.left, (double)std::min(r.top, r.bottom), (double)(r.right - r.left),
                   (double)std::abs(r.bottom - r.top)};
  Window* overlay = SASH_WindowOf((HWND)*slot);
  // An overlay attached to a different parent cannot be reused, so it is closed and built anew.
  if (!overlay || overlay->ParentWindow() != parent)
  {
    dropOverlay();
    Ref<Window> w(new Window(frame, 0));
    // A grey, half-transparent frame that ignores the mouse.
    struct Grey : View
    {
      using View::View;
      bool IsOpaque() const override { return true; }
      void Draw(platform::Graphics& g, const Rect& dirty) override
      {
        g.SetFillColor({0.5, 0.5, 0.5, 1});
        g.FillRect(dirty);
      }
    };
    w->SetContentView(platform::MakeRef<Grey>(Rect{}).get());
    if (parent)
      parent->AddChildWindow(w.get());
    else
      w->SetLevel(101);
    w->OrderFront();
    *slot = SASH_HandleOf(w.get());
    overlay = w.get();
  }
  overlay->SetFrame(frame, true);
}

BOOL SASH_IsRetinaHWND(HWND h)
{
  Window* w = SASH_WindowOf(h);
  if (View* v = SASH_ViewOf(h))
  {
    auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
    if (g_sash_disable_retina && !(lv && lv->SashGetGLContext())) return FALSE;
    w = v->GetWindow();
  }
  else if (w && g_sash_disable_retina)
    return FALSE;
  // One unit is converted to backing pixels: a scale of 2 gives 2 and counts as Retina, 1.5 does
  // not. The 1.9 leaves room for rounding.
  return w && w->ConvertRectToBacking({0, 0, 1, 1}).w > 1.9 ? TRUE : FALSE;
}

void SetAllowNoMiddleManRendering(HWND h, bool allow)
{
  if (Sash_vQuavermill_hwnd* lv = SASH_LayerViewOf(h)) lv->SetAllowNoMiddleMan(allow);
}
