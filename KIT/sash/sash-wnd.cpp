// The window view: handles, fields and properties, creation with WM_CREATE or
// WM_INITDIALOG, the message entry with its destruction sequence, the default dialog
// window procedure, the paint routine and the timer hooks.
//
// Sections: handles - the view's fields and properties - creation - messages and
// destruction - painting - default dialog procedure.
#include "KIT/sash/sash-wnd.h"
#include "KIT/sash/sash-ctrl.h"

#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-misc.h"
#include "platform/Graphics.h"
#include "platform/Window.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using platform::Rect;
using platform::Ref;
using platform::View;
using platform::Window;

// ---------------------------------------------------------------------------------------
// Handles

View* SASH_ViewOf(HWND h)
{
  // The bare address is put to IsLive before it is cast to a View, so a stale or foreign handle
  // ends as nullptr and is not dereferenced here.
  const void* p = h;
  return View::IsLive(p) ? static_cast<View*>(const_cast<void*>(p)) : nullptr;
}

Window* SASH_WindowOf(HWND h)
{
  const void* p = h;
  return Window::IsLive(p) ? static_cast<Window*>(const_cast<void*>(p)) : nullptr;
}

// The result can be null even for a live window, if that has no content view.
View* SASH_ViewOrContentOf(HWND h)
{
  if (View* v = SASH_ViewOf(h)) return v;
  if (Window* w = SASH_WindowOf(h)) return w->ContentView();
  return nullptr;
}

// Does not resolve window handles: a window whose content view is a layer view still answers null
// here.
Sash_vQuavermill_hwnd* SASH_LayerViewOf(HWND h) { return dynamic_cast<Sash_vQuavermill_hwnd*>(SASH_ViewOf(h)); }

SashMessageTarget* SASH_MessageTargetOf(HWND h) { return dynamic_cast<SashMessageTarget*>(SASH_ViewOf(h)); }

// The address is that of the View part, because the argument is converted to View first.
// SASH_ViewOf casts back to the same type; a handle made straight from a derived pointer might not
// match.
HWND SASH_HandleOf(const View* v) { return (HWND) const_cast<void*>(static_cast<const void*>(v)); }

HWND SASH_HandleOf(const Window* w) { return (HWND) const_cast<void*>(static_cast<const void*>(w)); }

bool SASH_IsContentView(const View* v) { return v && v->GetWindow() && v->GetWindow()->ContentView() == v; }

// Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
int SASH_Round(double v) { return (int)std::floor(v + 0.5); }

namespace {

// What the timers and the posted-message queue need of windows.
HWND HookTimerTarget(HWND h)
{
  // Timers belong to layer views. A window handle is replaced by its content view, and null means
  // that nothing there can take a timer.
  if (SASH_LayerViewOf(h)) return h;
  if (Window* w = SASH_WindowOf(h))
    if (dynamic_cast<Sash_vQuavermill_hwnd*>(w->ContentView())) return SASH_HandleOf(w->ContentView());
  return nullptr;
}

void HookTimerTick(HWND h, UINT_PTR id)
{
  // The handle is resolved at the tick, so a view destroyed since the timer was set is skipped.
  if (Sash_vQuavermill_hwnd* v = SASH_LayerViewOf(h)) v->SashTimer(id);
}

bool HookCanPostMessage(HWND h)
{
  View* v = SASH_ViewOrContentOf(h);
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
  return lv && lv->SashCanPostMessage();
}

void InstallWindowHooks()
{
  // Static because the hook table is handed over by address and must outlast this call. Repeated
  // calls pass the same table.
  static const SASH_WindowHooks hooks = {HookTimerTarget, HookTimerTick, HookCanPostMessage, SendMessage};
  SASH_Internal_SetWindowHooks(&hooks);
}

// A property name may be a small integer in place of a string pointer. Values below 0x10000 are
// such atoms and must not be read, copied or freed.
bool IsAtom(const char* name) { return (uintptr_t)name < 0x10000; }

// Atoms are equal by value and strings by content, case included; an atom does not match a string.
bool SameName(const char* a, const char* b)
{
  if (IsAtom(a) || IsAtom(b)) return a == b;
  return strcmp(a, b) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The view's fields and properties

Sash_vQuavermill_hwnd::Sash_vQuavermill_hwnd(const Rect& frame) : View(frame), m_wndproc(SashDialogDefaultWindowProc) {}

Sash_vQuavermill_hwnd::~Sash_vQuavermill_hwnd()
{
  // The platform's release: timers end, WM_DESTROY unless it already ran, capture and
  // queued messages go.
  HWND self = SASH_HandleOf(this);
  KillTimer(self, (UINT_PTR)-1);
  // DestroyWindow normally ran the sequence already. This covers a view that is released without
  // it.
  if (m_hashaddestroy == 0)
  {
    Retain();  // the sequence holds references to itself; none may delete the view again
    OnSashMessage(WM_DESTROY, 0, 0);
  }
  if (GetCapture() == self) ReleaseCapture();
  SashLeaveMetal();
  SASH_MessageQueue_Clear(self);
  while (m_props)
  {
    WindowPropRec* p = m_props;
    m_props = p->next;
    // String names were copied by SashSetProp and are freed here, atoms were not. The property
    // values stay with whoever set them.
    if (!IsAtom(p->name)) free(p->name);
    delete p;
  }
}

bool Sash_vQuavermill_hwnd::RespondsTo(std::string_view selector) const
{
  return selector == "onSashMessage:p1:p2:" || selector == "getSashPaintInfo:" || selector == "sashCapChangeNotify" ||
         selector == "onSashGetText" || selector == "onSashSetText:" || selector == "getSashClass" ||
         selector == "sashCanPostMessage" || selector == "sashGetMenu";
}

// A view with m_enabled at -1 takes focus only while it is a window's content view; one at 0
// refuses it.
bool Sash_vQuavermill_hwnd::AcceptsFirstResponder() const
{
  return m_enabled == 1 || (m_enabled == -1 && SASH_IsContentView(this));
}

INT_PTR Sash_vQuavermill_hwnd::GetSashExtraData(int index) const
{
  // The index is a byte offset into slots of eight: 0 to 7 share slot 0, 8 is slot 1 and 255 is
  // slot 31.
  return index >= 0 && index < 256 ? m_extradata[index / 8] : 0;
}

void Sash_vQuavermill_hwnd::SetSashExtraData(int index, INT_PTR value)
{
  if (index >= 0 && index < 256) m_extradata[index / 8] = value;
}

// The reference held during the walk lets the callback destroy this window. A null callback
// answers 0, as if it had stopped at the first property.
int Sash_vQuavermill_hwnd::SashEnumProps(PROPENUMPROCEX callback, LPARAM lp)
{
  if (!m_props) return -1;
  Ref<View> keep(this);
  for (WindowPropRec* p = m_props; p;)
  {
    WindowPropRec* next = p->next;  // the callback may remove the one it is given
    if (!callback || !callback(SASH_HandleOf(this), p->name, p->value, lp)) return 0;
    p = next;
  }
  return 1;
}

void* Sash_vQuavermill_hwnd::SashGetProp(const char* name, bool wantRemove)
{
  // Walking the links and not the records lets the head and later records be unlinked by the same
  // assignment.
  for (WindowPropRec** link = &m_props; *link; link = &(*link)->next)
  {
    WindowPropRec* p = *link;
    if (!name || !SameName(p->name, name)) continue;
    void* value = p->value;
    if (wantRemove)
    {
      *link = p->next;
      if (!IsAtom(p->name)) free(p->name);
      delete p;
    }
    return value;
  }
  return nullptr;
}

// An existing name only gets the new value, which keeps names unique in the list. A new name is
// copied, so the caller may free its own, and goes to the front, so enumeration starts with the
// newest.
int Sash_vQuavermill_hwnd::SashSetProp(const char* name, void* value)
{
  if (!name) return 0;
  for (WindowPropRec* p = m_props; p; p = p->next)
    if (SameName(p->name, name))
    {
      p->value = value;
      return 1;
    }
  char* copy = IsAtom(name) ? const_cast<char*>(name) : strdup(name);
  if (!copy) return 0;
  m_props = new WindowPropRec{copy, value, m_props};
  return 1;
}

void Sash_vQuavermill_hwnd::OnSashSetText(const char* text)
{
  if (!text) text = "";
  // A longer text is cut to leave room for the NUL.
  const size_t n = strnlen(text, sizeof m_titlestr - 1);
  memcpy(m_titlestr, text, n);
  m_titlestr[n] = 0;
}

void Sash_vQuavermill_hwnd::SashSetExtendedStyle(int style)
{
  // Drags go to the views that set it (WantsDrags).
  m_supports_ddrop = (style & WS_EX_ACCEPTFILES) ? 1 : 0;
}

void Sash_vQuavermill_hwnd::DidAddSubview(View*)
{
  // Bit 1 up to the first enclosing layer view that already has it.
  for (View* v = this; v; v = v->Superview())
  {
    auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
    if (!lv) continue;
    // The walk ends at a layer view that is already marked, taking those above it as marked by the
    // earlier walk.
    if (lv->m_isdirty & 2) break;
    lv->m_isdirty |= 2;
  }
}

void Sash_vQuavermill_hwnd::WillRemoveSubview(View*)
{
  for (View* v = this; v; v = v->Superview())
  {
    // Done before the test for the marks, so that even the layer view at which the walk stops is
    // redrawn.
    v->SetNeedsDisplay(true);
    auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
    if (!lv) continue;
    if ((lv->m_isdirty & 3) == 3) break;
    lv->m_isdirty |= 3;
  }
}

// ---------------------------------------------------------------------------------------
// Creation

Ref<Sash_vQuavermill_hwnd> Sash_vQuavermill_hwnd::InitChild(const SASH_DialogResourceIndex* res, HWND parent,
                                                            SASH_DlgProc proc, LPARAM param)
{
  // Installed before the creation code runs, which may already set timers or post messages.
  InstallWindowHooks();
  // Negative sizes in the resource become 0. Without a resource the view starts at 300 by 200.
  const Rect frame =
    res ? Rect{0, 0, (double)std::max(0, res->width), (double)std::max(0, res->height)} : Rect{0, 0, 300, 200};
  Ref<Sash_vQuavermill_hwnd> v(new Sash_vQuavermill_hwnd(frame));
  if (res)
  {
    v->m_isopaque = (res->windowTypeFlags & 0x10) != 0;
    v->m_flip = (res->windowTypeFlags & 4) != 0;
    v->m_supports_ddrop = (res->windowTypeFlags & 0x20) ? 1 : 0;
  }
  // Starts hidden, before it is attached, so the half-built window does not appear; ShowWindow
  // reveals it.
  v->SetHidden(true);
  // A window parent takes the view as its content view, a view parent as a subview. With neither,
  // the view stays unattached and the returned reference is what holds it.
  if (Window* w = SASH_WindowOf(parent))
    w->SetContentView(v.get());
  else if (View* pv = SASH_ViewOf(parent))
    pv->AddSubview(v.get());
  v->RunDialogCreation(res, parent, proc, param);
  return v;
}

// Without a resource, proc replaces the window procedure and gets WM_CREATE. With one, the default
// window procedure stays, and proc becomes the dialog procedure that it consults.
void Sash_vQuavermill_hwnd::RunDialogCreation(const SASH_DialogResourceIndex* res, HWND parent, SASH_DlgProc proc,
                                              LPARAM param)
{
  HWND self = SASH_HandleOf(this);
  if (!res)
  {
    if (proc) m_wndproc = proc;
    CallWndProc(WM_CREATE, 0, param);
    return;
  }
  if (res->createFunc) res->createFunc(self, res->windowTypeFlags);
  // Set only after the controls were created, so messages sent during createFunc do not reach a
  // dialog procedure that has not yet seen WM_INITDIALOG.
  m_dlgproc = proc;
  if (!m_dlgproc) return;
  View* first = nullptr;
  for (auto& s : Subviews())
    if (s->AcceptsFirstResponder())
    {
      first = s.get();
      break;
    }
  const LRESULT r = m_dlgproc(self, WM_INITDIALOG, (WPARAM)SASH_HandleOf(first), param);
  if (m_hashaddestroy) return;  // destroyed by its own dialog procedure
  Window* w = GetWindow();
  // A nonzero answer asks for the focus to be set here: on the dialog for
  // SASH_FOCUS_DIALOG_ITSELF, otherwise on the first control that accepts it.
  if (r != 0)
  {
    View* target = r == SASH_FOCUS_DIALOG_ITSELF ? this : first;
    if (target && w && w->FirstResponder() != target) w->MakeFirstResponder(target);
    // A hidden top-level dialog that asked for focus becomes key when first shown.
    auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w);
    if (mw && SASH_WindowOf(parent) == w && !w->IsVisible()) mw->m_wantInitialKeyWindowOnShow = true;
  }
  else if (w && SASH_WindowOf(parent) == w && first)
  {
    // The procedure answered 0, so a focus it chose itself is respected. The first control gets it
    // only if nothing or just the dialog has it.
    View* f = w->FirstResponder();
    if (!f || f == this) w->MakeFirstResponder(first);
  }
  SASH_DoDialogColorUpdates(self, m_dlgproc, false);
}

// ---------------------------------------------------------------------------------------
// Messages and destruction

LRESULT Sash_vQuavermill_hwnd::CallWndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
  return m_wndproc ? m_wndproc(SASH_HandleOf(this), msg, wParam, lParam) : 0;
}

LRESULT Sash_vQuavermill_hwnd::OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
  // m_hashaddestroy is 0 in normal life, 1 while DestructionSequence runs and 2 afterwards. In
  // state 1 other messages still arrive, but a second WM_DESTROY is dropped, which makes repeated
  // destruction harmless.
  if (m_hashaddestroy == 2) return 0;
  if (m_hashaddestroy == 1 && (msg == WM_DESTROY || msg == WM_CAPTURECHANGED)) return 0;
  if (m_hashaddestroy == 0 && msg == WM_DESTROY) return DestructionSequence(wParam, lParam);
  Ref<View> keep(this);
  return CallWndProc(msg, wParam, lParam);
}

// The order is this view's WM_DESTROY, its owned windows, WM_NCDESTROY, then the children.
// Handlers thus still find their children in place when they save state.
LRESULT Sash_vQuavermill_hwnd::DestructionSequence(WPARAM wParam, LPARAM lParam)
{
  Ref<View> keep(this);
  HWND self = SASH_HandleOf(this);
  // Set before any handler runs, so a DestroyWindow call from within WM_DESTROY does not start the
  // sequence again.
  m_hashaddestroy = 1;
  auto dropCaptureAndQueue = [self] {
    if (GetCapture() == self) ReleaseCapture();
    SASH_MessageQueue_Clear(self);
  };
  dropCaptureAndQueue();
  const LRESULT result = CallWndProc(WM_DESTROY, wParam, lParam);
  if (SASH_IsContentView(this))
    if (auto* w = dynamic_cast<Sash_vQuavermill_modelesswindow*>(GetWindow())) w->SashDestroyAllOwnedWindows();
  CallWndProc(WM_NCDESTROY, 0, 0);
  // Repeated because the handlers may have taken the capture or posted messages since the first
  // time.
  dropCaptureAndQueue();
  m_menu = nullptr;  // the menu's binding to this window is undone by the menu code
  // A copy with references, as a child's handler may change the list of subviews.
  const std::vector<Ref<View>> children = Subviews();
  for (auto& c : children)
    if (auto* t = dynamic_cast<SashMessageTarget*>(c.get())) t->OnSashMessage(WM_DESTROY, 0, 0);
  KillTimer(self, (UINT_PTR)-1);
  sash_removeMetalDirty(this);
  // Set last; from here on OnSashMessage answers 0 to everything.
  m_hashaddestroy = 2;
  return result;
}

void Sash_vQuavermill_hwnd::SashTimer(UINT_PTR id)
{
  // When g_sash_only_timerhwnd is set, ticks for other windows are dropped.
  if (g_sash_only_timerhwnd && g_sash_only_timerhwnd != SASH_HandleOf(this)) return;
  if (m_hashaddestroy == 0 && m_wndproc) OnSashMessage(WM_TIMER, id, 0);
}

void Sash_vQuavermill_hwnd::SetFrame(const Rect& frame)
{
  View::SetFrame(frame);
  if (m_hashaddestroy || !m_wndproc) return;
  // The WM_SIZE handler may release this view, which is still needed for the parent lookup after
  // it. The message carries no size, so handlers must ask for it.
  Ref<View> keep(this);
  OnSashMessage(WM_SIZE, 0, 0);
  if (HWND parent = GetParent(SASH_HandleOf(this))) InvalidateRect(parent, nullptr, 0);
}

void Sash_vQuavermill_hwnd::ViewDidHide()
{
  if (m_hashaddestroy == 0) SendMessage(SASH_HandleOf(this), WM_SHOWWINDOW, 0, 0);
  sash_removeMetalDirty(this);
}

void Sash_vQuavermill_hwnd::ViewDidUnhide()
{
  if (m_hashaddestroy == 0) SendMessage(SASH_HandleOf(this), WM_SHOWWINDOW, 1, 0);
  if (!SashWantsMetal()) return;
  SashDrawMetal(nullptr);
  // The view has just been drawn, so a pending redraw is no longer needed.
  sash_removeMetalDirty(this);
}

void SASH_SetWindowFlip(HWND h, bool flip)
{
  if (Sash_vQuavermill_hwnd* v = SASH_LayerViewOf(h)) v->SetFlip(flip);
}

// ---------------------------------------------------------------------------------------
// Painting

void Sash_vQuavermill_hwnd::Draw(platform::Graphics& g, const Rect& dirty)
{
  if (SashWantsMetal())
  {
    SashShowMetal(g);  // the GPU path paints this view
    m_isdirty = 0;
    return;
  }
  HDC dc = SASH_CreateGfxContext(&g);
  DrawSashViewRectImpl(dirty, dc, false);
  SASH_DeleteGfxContext(dc);
  m_isdirty = 0;
}

// Sends the paint messages in order while m_paintctx_hdc and m_paintctx_rect are set, which
// GetSashPaintInfo reads. WM_NCCALCSIZE comes first, so the handler can shrink the window
// rectangle to the client area.
void Sash_vQuavermill_hwnd::DrawSashViewRectImpl(const Rect& rect, HDC dc, bool metal)
{
  if (m_hashaddestroy) return;
  Ref<View> keep(this);
  HWND self = SASH_HandleOf(this);
  m_paintctx_hdc = dc;
  m_paintctx_rect = rect;
  RECT w;
  GetWindowRect(self, &w);
  // The top can be the larger value where the vertical axis points up, so it is put in order
  // before use.
  if (w.top > w.bottom) std::swap(w.top, w.bottom);
  NCCALCSIZE_PARAMS nc = {};
  nc.rgrc[0] = w;
  CallWndProc(WM_NCCALCSIZE, 0, (LPARAM)&nc);
  const RECT c = nc.rgrc[0];
  if (!metal) CallWndProc(WM_NCPAINT, 1, 0);
  m_paintctx_rect.x += c.left - w.left;
  m_paintctx_rect.y += c.top - w.top;
  // The state is tested again because a handler above may have destroyed the window. Areas under
  // one pixel are not painted.
  if (m_paintctx_rect.w >= 1 && m_paintctx_rect.h >= 1 && !m_hashaddestroy)
  {
    // Clipping is needed only if the handler left a frame around the client area.
    const bool clip = !metal && memcmp(&c, &w, sizeof c) != 0;
    if (clip)
    {
      RECT client;
      GetClientRect(self, &client);
      SASH_PushClipRegion(dc);
      SASH_SetClipRegion(dc, &client);
    }
    // A view with its own OpenGL context paints with it current.
    const bool gl = m_glctx && m_glctx->MakeCurrent();
    CallWndProc(WM_PAINT, (WPARAM)dc, 0);
    if (gl) platform::gpu::GLContext::ClearCurrent();
    if (clip) SASH_PopClipRegion(dc);
  }
  // With metal the frame is painted after the content, otherwise before it.
  if (metal && !m_hashaddestroy) CallWndProc(WM_NCPAINT, 1, 0);
  // Ends the time in which GetSashPaintInfo answers; later calls leave the caller's structure as
  // it was.
  m_paintctx_hdc = nullptr;
  m_paintctx_used = 0;
}

void Sash_vQuavermill_hwnd::GetSashPaintInfo(PAINTSTRUCT* ps) const
{
  if (!ps || !m_paintctx_hdc) return;
  ps->hdc = m_paintctx_hdc;
  ps->fErase = 0;
  const Rect& q = m_paintctx_rect;
  // Edges are rounded, not the width: x = 0.4 with w = 10.2 gives left 0 and right 11.
  ps->rcPaint = {SASH_Round(q.x), SASH_Round(q.y), SASH_Round(q.x + q.w), SASH_Round(q.y + q.h)};
  RECT client;
  GetClientRect(SASH_HandleOf(this), &client);
  ps->rcPaint.right = std::min(ps->rcPaint.right, client.right);
  ps->rcPaint.bottom = std::min(ps->rcPaint.bottom, client.bottom);
}

// ---------------------------------------------------------------------------------------
// Default dialog procedure

LRESULT SashDialogDefaultWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto d = (SASH_DlgProc)GetWindowLong(h, DWL_DLGPROC);
  // Plain windows have no dialog procedure and go straight to the default handling.
  if (!d) return DefWindowProc(h, msg, wParam, lParam);
  // The procedure is asked first whether it erases the background itself; only an answer of 0
  // leads to the fill below.
  if (msg == WM_PAINT && d(h, WM_ERASEBKGND, 0, 0) == 0)
  {
    View* v = SASH_ViewOf(h);
    Window* w = v ? v->GetWindow() : nullptr;
    // Cairo composites every view: the platform-composited case.
    const bool fill = v && v->IsOpaque();
    if (v && (SASH_IsContentView(v) || fill))
    {
      (void)w;
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(h, &ps))
      {
        if (ps.rcPaint.right > ps.rcPaint.left && ps.rcPaint.bottom > ps.rcPaint.top)
        {
          const LRESULT brush = d(h, WM_CTLCOLORDLG, (WPARAM)dc, (LPARAM)h);
          // Answers of 0 and 1 are not taken as brushes. An opaque view then gets the dialog
          // background, any other is left unfilled.
          if (brush >= 2)
            SASH_FillRect(dc, &ps.rcPaint, (HBRUSH)brush);
          else if (fill)
            SASH_FillDialogBackground(dc, &ps.rcPaint, 3);
        }
        EndPaint(h, &ps);
      }
    }
  }
  // WM_PAINT arrives here too, after the background, so the dialog draws on top of it. An answer
  // of 0 passes the message on to DefWindowProc.
  if (const LRESULT r = d(h, msg, wParam, lParam)) return r;
  return DefWindowProc(h, msg, wParam, lParam);
}

void SASH_DoDialogColorUpdates(HWND dialog, SASH_DlgProc proc, bool reset)
{
  SASH_ControlsColorPass(dialog, proc, reset);
}
