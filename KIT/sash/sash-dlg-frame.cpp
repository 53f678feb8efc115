// The top-level window classes' platform events as messages to their content view: size
// and zoom (WM_SIZE), moves (WM_MOVE), size limits (WM_GETMINMAXINFO), key status
// (WM_ACTIVATE, WM_MOUSEACTIVATE and the menu bar), the close button (WM_CLOSE, then
// IDCANCEL) and the full-screen toggle.
#include "KIT/sash/sash-dlg.h"

#include "KIT/sash/sash-misc.h"

#include <algorithm>

using platform::Ref;
using platform::Size;
using platform::View;
using platform::Window;

namespace {

struct MINMAXINFO
{
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

// Answers 0 when there is no content view, the same as a procedure that did not handle the
// message, so callers take their default path.
LRESULT ToContent(Window* w, UINT msg, WPARAM wParam, LPARAM lParam)
{
  View* c = w->ContentView();
  return c ? SendMessage(SASH_HandleOf(c), msg, wParam, lParam) : 0;
}

}  // namespace

void Sash_vQuavermill_modelesswindow::DidResize()
{
  const Size s{Frame().w, Frame().h};
  const bool zoom = IsZoomed();
  // Sizes are compared as whole numbers: a change from 300.2 to 300.9 sends nothing, while a
  // change of zoom state alone still does.
  if ((int)s.w == (int)m_lastFrameSize.w && (int)s.h == (int)m_lastFrameSize.h && zoom == m_lastZoom) return;
  // The WM_SIZE handler may destroy the window, and members are still written after it returns.
  Ref<Window> keep(this);
  // wParam is 2 only on the step into the zoomed state; later resizes while zoomed send 0. lParam
  // carries no size, so a handler has to query it.
  ToContent(this, WM_SIZE, zoom && !m_lastZoom ? 2 : 0, 0);
  m_lastZoom = zoom;
  if (View* c = ContentView(); c && c->IsOpaque()) InvalidateRect(SASH_HandleOf(c), nullptr, 0);
  m_lastFrameSize = s;
}

void Sash_vQuavermill_modelesswindow::DidMove()
{
  ToContent(this, WM_MOVE, 0, SASH_MakePointParam(SASH_Round(Frame().x), SASH_Round(Frame().y)));
}

Size Sash_vQuavermill_modelesswindow::SashMinSize()
{
  MINMAXINFO mm = {};
  // Filled in beforehand, so a handler that leaves the field alone keeps the platform's minimum.
  mm.ptMinTrackSize = {(int)MinSize().w, (int)MinSize().h};
  ToContent(this, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
  return {(double)mm.ptMinTrackSize.x, (double)mm.ptMinTrackSize.y};
}

Size Sash_vQuavermill_modelesswindow::SashMaxSize()
{
  const Size platformMax = MaxSize();
  // Keeps the conversion to int in range for a huge platform limit. A limit of 5000000 goes out as
  // 1000000 and, if untouched, comes back as 5000000; an answer of 800 is returned as 800.
  auto clamp = [](double v) { return (int)std::clamp(v, 1.0, 1000000.0); };
  MINMAXINFO mm = {};
  mm.ptMaxTrackSize = {clamp(platformMax.w), clamp(platformMax.h)};
  ToContent(this, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
  // An answer above 999999 leaves the platform's own limit for that coordinate.
  return {mm.ptMaxTrackSize.x > 999999 ? platformMax.w : (double)mm.ptMaxTrackSize.x,
          mm.ptMaxTrackSize.y > 999999 ? platformMax.h : (double)mm.ptMaxTrackSize.y};
}

void Sash_vQuavermill_modelesswindow::DidResignKey()
{
  if (g_sash_terminating) return;
  ToContent(this, WM_ACTIVATE, 0, 0);
  // DidBecomeKey reads this to name the previously active view in its WM_ACTIVATE.
  last_key_window = this;
}

void Sash_vQuavermill_modelesswindow::DidBecomeKey()
{
  if (g_sash_terminating) return;
  Ref<Window> keep(this);
  // Stays null when the last key window is gone or its content is not a live layer view.
  HWND previous = nullptr;
  if (last_key_window && IsWindow(SASH_HandleOf(last_key_window)))
  {
    auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(last_key_window->ContentView());
    if (lv && !lv->SashHasBeenDestroyed()) previous = SASH_HandleOf(lv);
  }
  auto* content = dynamic_cast<Sash_vQuavermill_hwnd*>(ContentView());
  if (!content || content->SashHasBeenDestroyed()) return;
  // The menu bar is switched before WM_ACTIVATE, so the handler already finds this window's menu
  // in place.
  if (HMENU m = SashMenuWhenKey(); m && m != SASH_Internal_GetApplicationMenu()) SASH_Internal_SetApplicationMenu(m);
  ToContent(this, WM_ACTIVATE, 1, (LPARAM)previous);
  ToContent(this, WM_MOUSEACTIVATE, 0, 0);
}

bool Sash_vQuavermill_modelesswindow::ShouldClose()
{
  Ref<Window> keep(this);
  // A nonzero answer to WM_CLOSE stops here. On 0 the content gets IDCANCEL, unless the WM_CLOSE
  // handler has already closed the window; the reference above keeps IsClosed callable.
  if (ToContent(this, WM_CLOSE, 0, 0) == 0 && !IsClosed()) ToContent(this, WM_COMMAND, IDCANCEL, 0);
  // A window closes only through DestroyWindow or EndDialog.
  return false;
}

void Sash_vQuavermill_modelesswindow::SashToggleFullScreen(void* sender)
{
  static const char kText[] = "toggleFullScreen";
  // A nonzero answer means the content took over the toggle; otherwise the window just zooms.
  if (ToContent(this, 0x399, (WPARAM)kText, (LPARAM)sender)) return;
  Zoom();
}
