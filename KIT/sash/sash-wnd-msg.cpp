// Message dispatch: SendMessage, the default window procedure and broadcasts.
#include "KIT/KIT_ThreadRole.h"
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-wnd.h"
#include "KIT/sash/sash.h"
#include "platform/Window.h"

using platform::Ref;
using platform::View;
using platform::Window;

namespace {

// Optional handler for views that do not take messages themselves. SendMessage tries it after the
// target lookup; returning false passes the message on.
SASH_ControlMessageProc g_controlMessages = nullptr;

// Walks up from h to the nearest ancestor below the content view that takes messages.
LRESULT BubbleUp(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
  View* v = SASH_ViewOf(h);
  while (v && !SASH_IsContentView(v))
  {
    View* parent = v->Superview();
    if (!parent) return 0;
    // Sent through SendMessage, so the ancestor's own procedure decides. If that falls back to
    // DefWindowProc, the climb goes on from there.
    if (dynamic_cast<SashMessageTarget*>(parent)) return SendMessage(SASH_HandleOf(parent), msg, wParam, lParam);
    v = parent;
  }
  return 0;
}

LRESULT HitTest(HWND h, LPARAM lParam)
{
  RECT r;
  GetWindowRect(h, &r);
  const int x = SASH_PointParamX(lParam);
  int y = SASH_PointParamY(lParam);
  // GetWindowRect may give top above bottom. The edges are swapped and y is mirrored to match, so
  // a point keeps its distance from the top: with top 500, bottom 300 and y 480, y becomes 320 in
  // a rectangle from 300 to 500.
  if (r.top > r.bottom)
  {
    y = r.top + r.bottom - y;
    std::swap(r.top, r.bottom);
  }
  NCCALCSIZE_PARAMS nc = {};
  nc.rgrc[0] = r;
  // The procedure may shrink the rectangle, so a point in the non-client border answers 0 and one
  // in the client area 1.
  SendMessage(h, WM_NCCALCSIZE, 0, (LPARAM)&nc);
  return SASH_PtInRect(&nc.rgrc[0], POINT{x, y}) ? 1 : 0;
}

// A right-button release becomes WM_CONTEXTMENU with the window under the pointer.
void ContextMenuFromRelease(HWND h, UINT msg, LPARAM lParam)
{
  POINT p{SASH_PointParamX(lParam), SASH_PointParamY(lParam)};
  HWND target = h;
  if (msg == WM_RBUTTONUP)
  {
    // WM_RBUTTONUP carries client coordinates and is converted; the non-client release is already
    // in screen coordinates.
    if (SASH_ViewOrContentOf(h)) ClientToScreen(h, &p);
    HWND t = WindowFromPoint(p);
    View* tv = SASH_ViewOf(t);
    if (t && h && t != h && tv)
    {
      Window* hw = SASH_WindowOf(h);
      View* hv = SASH_ViewOf(h);
      // The window under the pointer is named only if it lies in the same window or beneath h.
      // Otherwise h names itself. The message goes to h in either case.
      if ((hw && tv->GetWindow() == hw) || (hv && tv->IsDescendantOf(hv) && tv != hv)) target = t;
    }
  }
  SendMessage(h, WM_CONTEXTMENU, (WPARAM)target, SASH_MakePointParam(p.x, p.y));
}

LRESULT KeyAnswer(HWND h, WPARAM wParam, LPARAM lParam)
{
  if (lParam & 0x38) return SASH_PASS_KEY_ON;
  if (wParam == 9 && (lParam & 1)) return SASH_PASS_KEY_ON;
  // Tables, outlines and buttons arrive with the standard controls; until then every
  // other key is handed on.
  (void)h;
  return SASH_PASS_KEY_ON;
}

LRESULT DisplayChange(HWND h, WPARAM wParam, LPARAM lParam)
{
  View* v = SASH_ViewOf(h);
  if (!v) return 0;
  Ref<View> keep(v);
  const bool hadChildren = !v->Subviews().empty();
  // Size and entry are read afresh on each turn, because a child's handler may add or remove
  // views; the reference keeps the current child alive during its call.
  for (size_t i = 0; i < v->Subviews().size(); i++)
  {
    Ref<View> c = v->Subviews()[i];
    if (auto* t = dynamic_cast<SashMessageTarget*>(c.get())) t->OnSashMessage(WM_DISPLAYCHANGE, wParam, lParam);
  }
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
  if (hadChildren && lv && lv->GetSashDialogProc()) SASH_DoDialogColorUpdates(h, lv->GetSashDialogProc(), true);
  InvalidateRect(h, nullptr, 0);
  return 0;
}

HBRUSH StaticBrush()
{
  // Made once on first use and shared by every caller, so nobody may delete it.
  static HBRUSH brush = [] {
    HBRUSH b = CreateSolidBrush(0);
    SASH_SetBrushColor(b, 0x252525);  // the dark window background
    return b;
  }();
  return brush;
}

}  // namespace

void SASH_Internal_SetControlMessageProc(SASH_ControlMessageProc proc) { g_controlMessages = proc; }

LRESULT SendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "messages are sent on the main thread: PostMessage from other threads");
  if (!h) return 0;
  // Three receivers are tried in order: the handle's own message target, the control handler, and
  // the content view of a window. If none takes the message the result is 0.
  if (SashMessageTarget* t = SASH_MessageTargetOf(h))
  {
    // The handler may destroy its own view; this reference keeps it alive until the call returns.
    Ref<View> keep(SASH_ViewOf(h));
    return t->OnSashMessage(msg, wParam, lParam);
  }
  LRESULT result = 0;
  if (g_controlMessages && SASH_ViewOf(h) && g_controlMessages(h, msg, wParam, lParam, &result)) return result;
  if (Window* w = SASH_WindowOf(h))
    if (auto* t = dynamic_cast<SashMessageTarget*>(w->ContentView()))
    {
      Ref<View> keep(w->ContentView());
      return t->OnSashMessage(msg, wParam, lParam);
    }
  return 0;
}

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg)
  {
    case WM_CONTEXTMENU:
    case WM_GESTURE:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: return BubbleUp(h, msg, wParam, lParam);
    case WM_NCHITTEST: return HitTest(h, lParam);
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: ContextMenuFromRelease(h, msg, lParam); return 1;
    case WM_KEYDOWN:
    case WM_KEYUP: return KeyAnswer(h, wParam, lParam);
    case WM_DISPLAYCHANGE: return DisplayChange(h, wParam, lParam);
    case WM_CTLCOLORSTATIC:
      // wParam is the device context of the control. In dark mode the text turns white and the
      // returned brush paints the background; 0 leaves the colours to the caller.
      if (wParam && SASH_osx_is_dark_mode(0))
      {
        SetTextColor((HDC)wParam, 0xFFFFFF);
        return (LRESULT)StaticBrush();
      }
      return 0;
    default: return 0;
  }
}

void SASH_BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
  // References to all windows are gathered first, since a handler may open or close windows while
  // the message goes round. Windows opened meanwhile do not get it.
  std::vector<Ref<Window>> windows;
  for (Window* w : Window::Windows()) windows.push_back(w);
  for (auto& w : windows)
    if (auto* t = dynamic_cast<SashMessageTarget*>(w->ContentView()))
    {
      Ref<View> keep(w->ContentView());
      t->OnSashMessage(msg, wParam, lParam);
    }
}
