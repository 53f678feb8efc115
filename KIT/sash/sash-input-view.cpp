// The window view's input: platform mouse, wheel, key, focus and gesture events handed to
// the window procedure as messages, with the capture redirect, the hit test and the cursor
// negotiation; Control-click as a right click while right-click emulation is on.
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/Event.h"

#include <cmath>

using platform::Event;
using platform::Ref;
using platform::View;

// The button messages from here to WM_MBUTTONDBLCLK run on from WM_MOUSEMOVE (0x0200), so
// SASH_SendMouseMessage can test for them as one range and shift any of them to its non-client
// counterpart with one subtraction.
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define HTCLIENT 1

namespace {

Sash_vQuavermill_hwnd* LayerView(View* v) { return dynamic_cast<Sash_vQuavermill_hwnd*>(v); }

// Asked again after a message has been sent, since a window procedure may destroy its own view. A
// null view gives false.
bool CanTake(Sash_vQuavermill_hwnd* v)
{
  return v && View::IsLive(v) && !v->SashHasBeenDestroyed() && v->GetSashWindowProc();
}

bool IsWheel(UINT msg) { return msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL; }

bool SetsCursorAfter(UINT msg)
{
  return msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
}

// The capture holder when it is another layer view of the same window.
Sash_vQuavermill_hwnd* CaptureRedirect(View* v)
{
  // Returns null when the holder is v itself, which ends the recursion in SASH_SendMouseMessage
  // after one step. A holder in another window, or one that is not a layer view, also gives null,
  // and the event then stays with v.
  View* holder = SASH_ViewOf(GetCapture());
  if (!holder || holder == v || !holder->GetWindow() || holder->GetWindow() != v->GetWindow()) return nullptr;
  return LayerView(holder);
}

void ArrowUnlessCurrent()
{
  HCURSOR arrow = SASH_LoadCursor((const char*)(intptr_t)IDC_ARROW);
  if (SASH_GetCursor() != arrow) SASH_SetCursor(arrow);
}

void Negotiate(Sash_vQuavermill_hwnd* v, UINT msg, LRESULT hit)
{
  if (CanTake(v))
  {
    HWND h = SASH_HandleOf(v);
    // The low word carries the hit code and the high word the mouse message: a move (0x0200) over
    // the client area (1) gives 0x02000001. A nonzero answer means the window has dealt with the
    // cursor; otherwise the arrow is set.
    if (SendMessage(h, WM_SETCURSOR, (WPARAM)h, (LPARAM)(((msg & 0xFFFF) << 16) | (hit & 0xFFFF)))) return;
  }
  ArrowUnlessCurrent();
}

LPARAM ScreenParam()
{
  POINT p;
  GetCursorPos(&p);
  return SASH_MakePointParam(p.x, p.y);
}

}  // namespace

// Returns the window procedure's answer, 0 for a null view, or -1 when the view cannot take
// messages or is destroyed during the hit test.
LRESULT SASH_SendMouseMessage(View* view, UINT msg, const Event& e)
{
  if (!view) return 0;
  if (Sash_vQuavermill_hwnd* holder = CaptureRedirect(view)) return SASH_SendMouseMessage(holder, msg, e);
  // The reference keeps the object valid through the sends below, any of which may destroy the
  // window.
  Ref<Sash_vQuavermill_hwnd> v(LayerView(view));
  if (!CanTake(v.get())) return -1;
  HWND h = SASH_HandleOf(v.get());
  double fx, fy;
  sashProcessMouseEvent(msg, v.get(), e, &fx, &fy);
  const int x = SASH_Round(fx), y = SASH_Round(fy);

  LRESULT hit = HTCLIENT;
  const bool captured = GetCapture() != nullptr;
  // With a capture held, or for a wheel message, no hit test is made and hit stays HTCLIENT.
  if (!captured && !IsWheel(msg))
  {
    hit = SendMessage(h, WM_NCHITTEST, 0, (LPARAM)(int)GetMessagePos());
    if (!CanTake(v.get())) return -1;
    // Outside the client area the message becomes its non-client form, with the hit code in wParam
    // and the message position in lParam: WM_LBUTTONDOWN, 0x0201 - 0x160, gives 0x00A1. No cursor
    // negotiation follows.
    if (hit != HTCLIENT && msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK)
      return SendMessage(h, msg - 0x160, (WPARAM)hit, (LPARAM)(int)GetMessagePos());
  }
  if (IsWheel(msg))
  {
    const float delta = (float)(msg == WM_MOUSEWHEEL ? e.deltaY : e.deltaX);
    // The signed amount goes in the high word: a delta of 2 gives 120, one standard wheel notch,
    // and -1 gives -60, or 0xFFC4. Shifting as unsigned avoids shifting a negative value, and the
    // casts back through int extend the sign to a 64-bit WPARAM.
    const WPARAM wp = (WPARAM)(INT_PTR)(int)((unsigned)(int)(delta * 60.0) << 16);
    return SendMessage(h, msg, wp, ScreenParam());
  }
  const LRESULT result = SendMessage(h, msg, 0, SASH_MakePointParam(x, y));
  // The capture is read afresh, because the handler may have taken or released it during the send.
  if (SetsCursorAfter(msg) && !GetCapture()) Negotiate(v.get(), msg, hit);
  return result;
}

// --- buttons ------------------------------------------------------------------------------

void Sash_vQuavermill_hwnd::MouseDown(const Event& e)
{
  SASH_FinishDragDrop();
  if (!m_enabled) return;
  m_isfakerightmouse = 0;
  if ((e.modifiers & Event::kControl) && IsRightClickEmulateEnabled())
  {
    RightMouseDown(e);
    // Set after the call, since RightMouseDown clears the field.
    if (e.clickCount <= 1) m_isfakerightmouse = 1;
    return;
  }
  SASH_SendMouseMessage(this, e.clickCount < 2 ? WM_LBUTTONDOWN : WM_LBUTTONDBLCLK, e);
}

void Sash_vQuavermill_hwnd::MouseUp(const Event& e)
{
  if (!m_enabled) return;
  // The release follows how the press was sent, even if Control has been let go in between.
  if (m_isfakerightmouse)
  {
    RightMouseUp(e);
    return;
  }
  SASH_SendMouseMessage(this, WM_LBUTTONUP, e);
}

void Sash_vQuavermill_hwnd::RightMouseDown(const Event& e)
{
  m_isfakerightmouse = 0;
  platform::Window* w = GetWindow();
  if (w && !w->IsKey()) w->MakeKeyAndOrderFront();
  SASH_SendMouseMessage(this, e.clickCount < 2 ? WM_RBUTTONDOWN : WM_RBUTTONDBLCLK, e);
}

void Sash_vQuavermill_hwnd::RightMouseUp(const Event& e)
{
  if (!m_enabled) return;
  m_isfakerightmouse = 0;
  SASH_SendMouseMessage(this, WM_RBUTTONUP, e);
}

void Sash_vQuavermill_hwnd::OtherMouseDown(const Event& e)
{
  platform::Window* w = GetWindow();
  if (w && !w->IsKey()) w->MakeKeyAndOrderFront();
  SASH_SendMouseMessage(this, e.clickCount < 2 ? WM_MBUTTONDOWN : WM_MBUTTONDBLCLK, e);
}

void Sash_vQuavermill_hwnd::OtherMouseUp(const Event& e)
{
  if (!m_enabled) return;
  SASH_SendMouseMessage(this, WM_MBUTTONUP, e);
}

void Sash_vQuavermill_hwnd::MouseDragged(const Event& e)
{
  if (!m_enabled) return;
  SASH_SendMouseMessage(this, WM_MOUSEMOVE, e);
  HCURSOR last = SASH_GetLastSetCursor();
  if (last && last != SASH_GetCursor()) SASH_SetCursor(last);
}

void Sash_vQuavermill_hwnd::RightMouseDragged(const Event& e) { MouseDragged(e); }

void Sash_vQuavermill_hwnd::OtherMouseDragged(const Event& e) { MouseDragged(e); }

void Sash_vQuavermill_hwnd::MouseMoved(const Event& e)
{
  if (!m_enabled) return;
  HWND capture = GetCapture();
  // While another window holds the capture the move is dropped here; SASH_SendMouseMessage could
  // otherwise redirect it to the holder.
  if (!capture || capture == SASH_HandleOf(this)) SASH_SendMouseMessage(this, WM_MOUSEMOVE, e);
}

void Sash_vQuavermill_hwnd::ScrollWheel(const Event& e)
{
  if (!m_enabled) return;
  // Both messages may be sent for one event, and the handler of the first may destroy the view.
  Ref<View> keep(this);
  if (e.deltaY != 0) SASH_SendMouseMessage(this, WM_MOUSEWHEEL, e);
  if (e.deltaX != 0) SASH_SendMouseMessage(this, WM_MOUSEHWHEEL, e);
}

// --- keys and focus -----------------------------------------------------------------------

void Sash_vQuavermill_hwnd::SendKey(UINT msg, const Event& e)
{
  Ref<View> keep(this);
  int flags = 0;
  const int vk = SASH_MacKeyToWindowsKey(&e, &flags);
  // The previous event is put back after the send, so a key event handled inside another leaves
  // the outer one current.
  const Event* outer = SASH_CurrentKeyEvent();
  SASH_Internal_SetCurrentKeyEvent(&e);
  const bool alive = !m_hashaddestroy && m_wndproc;
  // A destroyed view, or one without a window procedure, counts as having declined the key, so the
  // parent still gets it.
  const LRESULT r = alive ? SendMessage(SASH_HandleOf(this), msg, (WPARAM)vk, (LPARAM)flags) : SASH_PASS_KEY_ON;
  SASH_Internal_SetCurrentKeyEvent(outer);
  if (r != SASH_PASS_KEY_ON) return;
  // Not taken: the platform's default, which hands the key up the view tree.
  if (View* up = Superview(); up && View::IsLive(up))
  {
    // A parent that is a layer view goes through SendKey in its turn, so the key climbs until some
    // view takes it.
    if (msg == WM_KEYDOWN)
      up->KeyDown(e);
    else
      up->KeyUp(e);
  }
}

void Sash_vQuavermill_hwnd::KeyDown(const Event& e) { SendKey(WM_KEYDOWN, e); }

void Sash_vQuavermill_hwnd::KeyUp(const Event& e) { SendKey(WM_KEYUP, e); }

bool Sash_vQuavermill_hwnd::AcceptsFirstMouse(const Event&)
{
  if (!m_enabled) return false;
  Ref<View> keep(this);
  // The answers to both messages are ignored: an enabled view accepts the click whatever they are.
  SendMessage(SASH_HandleOf(this), WM_MOUSEACTIVATE, 0, 0);
  if (View* up = Superview()) SendMessage(SASH_HandleOf(up), WM_MOUSEACTIVATE, 0, 0);
  return true;
}

bool Sash_vQuavermill_hwnd::BecomeFirstResponder()
{
  if (!AcceptsFirstResponder()) return false;
  Ref<View> keep(this);
  HWND h = SASH_HandleOf(this);
  SendMessage(h, WM_SETFOCUS, 0, 0);
  SendMessage(h, WM_MOUSEACTIVATE, 0, 0);
  return true;
}

bool Sash_vQuavermill_hwnd::ResignFirstResponder()
{
  Ref<View> keep(this);
  SendMessage(SASH_HandleOf(this), WM_KILLFOCUS, 0, 0);
  return true;
}

// --- gestures -----------------------------------------------------------------------------

void Sash_vQuavermill_hwnd::SendGesture(const Event& e, unsigned id, unsigned long long beginArguments,
                                        unsigned long long endArguments, int dx, int dy)
{
  Ref<View> keep(this);
  HWND h = SASH_HandleOf(this);
  const platform::Window* w = GetWindow();
  const platform::Point at = w ? w->ConvertBaseToScreen(e.location) : e.location;
  tagGESTUREINFO g = {};
  g.cbSize = sizeof g;
  g.dwFlags = GF_BEGIN;
  g.dwID = id;
  g.hwndTarget = h;
  g.x = (short)(int)at.x;
  g.y = (short)(int)at.y;
  g.ullArguments = beginArguments;
  SendMessage(h, WM_GESTURE, 0, (LPARAM)&g);
  // One structure serves both messages; the end differs in its flag, its argument and a position
  // moved by dx and dy. The end argument also travels in wParam.
  g.dwFlags = GF_END;
  g.ullArguments = endArguments;
  g.x = (short)((int)at.x + dx);
  g.y = (short)((int)at.y + dy);
  SendMessage(h, WM_GESTURE, (WPARAM)endArguments, (LPARAM)&g);
}

void Sash_vQuavermill_hwnd::MagnifyWithEvent(const Event& e)
{
  int f = (int)((float)e.magnification * 1024.0 + 0.5);
  // A change too small to count becomes one step, so the end argument always differs from the
  // starting 1024.
  if (f == 0) f = e.magnification < 0 ? -1 : 1;
  // The result is a scale on a base of 1024, held between 512 (half) and 2048 (double): a
  // magnification of 0.25 gives f = 256 and an argument of 1280.
  const unsigned long long args = f < -512 ? 512 : (unsigned long long)(std::min(f, 1024) + 1024);
  SendGesture(e, GID_ZOOM, 1024, args, 0, 0);
}

void Sash_vQuavermill_hwnd::SwipeWithEvent(const Event& e)
{
  const int wd = (int)Frame().w, ht = (int)Frame().h;
  int dx = 0, dy = 0;
  // Horizontal movement wins over vertical. The pan covers the view's whole width or height, and
  // the vertical sign is reversed: a negative deltaY moves the end point down by the height.
  if (e.deltaX < 0)
    dx = -wd;
  else if (e.deltaX > 0)
    dx = wd;
  else if (e.deltaY < 0)
    dy = ht;
  else if (e.deltaY > 0)
    dy = -ht;
  SendGesture(e, GID_PAN, 0, 0, dx, dy);
}

void Sash_vQuavermill_hwnd::RotateWithEvent(const Event& e)
{
  int f = (int)(32767.0 * (float)e.rotation / 60.0);
  if (f == 0) f = e.rotation < 0 ? -1 : 1;
  // The offset of 32767 makes the signed turn fit 0 to 65535, with 32767 as the middle: a rotation
  // of 30 gives f = 16383 and an argument of 49150.
  const unsigned long long args = f < -32767 ? 0 : (unsigned long long)(std::min(f, 32768) + 32767);
  SendGesture(e, GID_ROTATE, 0, args, 0, 0);
}
