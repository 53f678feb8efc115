// Making dialogs: finding a resource, modeless dialogs (child views or top-level windows
// placed by their owner), modal dialog boxes run in the application's nested modal loop,
// EndDialog, and the default menus.
#include "KIT/sash/sash-dlg.h"

#include "KIT/KIT_ThreadRole.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash.h"
#include "platform/Application.h"

#include <cstdint>

using platform::Application;
using platform::Rect;
using platform::Ref;
using platform::View;
using platform::Window;

SASH_DialogResourceIndex* SASH_curmodule_dialogresource_head = nullptr;
Window* last_key_window = nullptr;

namespace {

HMENU g_sash_defaultmenu = nullptr;
HMENU g_sash_defaultmenumodal = nullptr;
HMENU g_appmenu = nullptr;

// Ids are compared as pointers, never as text, so an equal string at another address does not
// match. A null id matches an entry whose resid is null; the first match wins.
SASH_DialogResourceIndex* FindResource(SASH_DialogResourceIndex* list, const char* id)
{
  for (SASH_DialogResourceIndex* r = list; r; r = r->_next)
    if (r->resid == id) return r;
  return nullptr;
}

// What a resource-less id asks for.
struct Resourceless
{
  bool is = false;
  bool child = false;
  unsigned style = 0;
};

// 0x400003 has bits 0 and 1 set: the resizable mask 15 loses the minimise bit 4 and becomes 11.
// 0x400004 starts at 7 and loses the close bit 2, giving 5. Plain 0x400000 asks for a child view.
Resourceless ReadResourcelessId(const char* id)
{
  Resourceless r;
  const uintptr_t v = (uintptr_t)id;
  if ((v & ~(uintptr_t)0xF) != SASH_RESOURCELESS_DIALOG) return r;
  r.is = true;
  r.style = (v & 1) ? 15 : 7;
  if (v & 2) r.style &= ~4u;
  if (v & 4) r.style &= ~2u;
  r.child = (v & 0xF) == 0;
  return r;
}

// A view stays; a window stands for its content view; anything else is no parent.
View* NormaliseParent(HWND parent) { return SASH_ViewOrContentOf(parent); }

// The rectangle new top-level dialogs are placed by: the parent's frame, else the work area.
RECT ReferenceRect(HWND parent)
{
  RECT b;
  // A parent whose rectangle cannot be read is treated like no parent.
  if (parent && GetWindowRect(parent, &b)) return b;
  SASH_GetViewPort(&b, nullptr, true);
  return b;
}

void RegisterWithOwner(HWND parent, Window* w)
{
  // A parent with no owner window behind it leaves the new window unowned.
  if (Sash_vQuavermill_modelesswindow* o = SASH_OwnerWindowOf(parent)) o->SashAddOwnedWindow(w);
}

void SetTitleFrom(const SASH_DialogResourceIndex* r, Window* w)
{
  if (r && r->title) SetDlgItemText(SASH_HandleOf(w), 0, r->title);
}

// The dialog view takes the window's title as its text unless its procedure gave it one.
void ShareTitle(Window* w, Sash_vQuavermill_hwnd* content)
{
  if (content && !content->OnSashGetText()[0] && !w->Title().empty()) content->OnSashSetText(w->Title().c_str());
}

HWND CreateModelessWindow(const SASH_DialogResourceIndex* r, HWND parent, DLGPROC proc, LPARAM param, unsigned style)
{
  const RECT b = ReferenceRect(parent);
  // Without a resource the window starts as a 10 by 10 placeholder, which the procedure or the
  // caller has to size.
  const double w = r ? r->width : 10, h = r ? r->height : 10;
  if (r) style |= 7 | ((r->windowTypeFlags & 2) ? 8u : 0u);
  // With a reference rectangle of left 100 and bottom 900, a dialog 300 high lands at x 150, y
  // 500.
  const Rect frame{(double)b.left + 50, (double)b.bottom - h - 100, w, h};
  Ref<Sash_vQuavermill_modelesswindow> win(new Sash_vQuavermill_modelesswindow(frame, style));
  SetTitleFrom(r, win.get());
  // Title and owner are set before InitChild, so that the dialog procedure already finds them when
  // it is initialised.
  RegisterWithOwner(parent, win.get());
  Ref<Sash_vQuavermill_hwnd> content = Sash_vQuavermill_hwnd::InitChild(r, SASH_HandleOf(win.get()), proc, param);
  content->SetSashCreateWindowFlags(style);
  ShareTitle(win.get(), content.get());
  if (!Window::IsLive(win.get()) || win->IsClosed()) return nullptr;  // destroyed while it was made
  win->Display();
  return SASH_HandleOf(content.get());
}

// Centred on the parent's frame, else on the work area.
Rect DialogBoxFrame(const SASH_DialogResourceIndex* r, HWND parent)
{
  RECT b;
  if (!parent || !GetWindowRect(parent, &b)) SASH_GetViewPort(&b, nullptr, true);
  const double w = r->width, h = r->height;
  // With a parent from 100 to 900 and a dialog 300 wide, x is (1000 - 300) / 2 = 350.
  return {(double)SASH_Round((b.left + b.right - w) / 2), (double)SASH_Round((b.top + b.bottom - h) / 2), w, h};
}

Ref<Sash_vQuavermill_dialogbox> CreateDialogBoxWindow(const SASH_DialogResourceIndex* r, HWND parent, DLGPROC proc,
                                                      LPARAM param)
{
  // Resizable or not, the minimise bit 4 is left out, unlike the modeless windows made from a
  // resource.
  const unsigned style = (r->windowTypeFlags & 2) ? 11 : 3;
  Ref<Sash_vQuavermill_dialogbox> win(new Sash_vQuavermill_dialogbox(DialogBoxFrame(r, parent), style));
  // Above its owner and modal to it: the owner, menu bar included, takes no input meanwhile.
  View* owner = NormaliseParent(parent);
  win->SetDialogOwner(owner ? owner->GetWindow() : nullptr, true);
  RegisterWithOwner(parent, win.get());
  SetTitleFrom(r, win.get());
  Ref<Sash_vQuavermill_hwnd> content = Sash_vQuavermill_hwnd::InitChild(r, SASH_HandleOf(win.get()), proc, param);
  content->SetSashCreateWindowFlags(style);
  ShareTitle(win.get(), content.get());
  // The procedure may have destroyed the view or closed the window during initialisation; neither
  // is then shown.
  if (!content->SashHasBeenDestroyed()) content->SetHidden(false);
  if (!win->IsClosed()) win->Display();
  return win;
}

// The dialog's view and window for EndDialog; false for anything else.
bool DialogOf(HWND h, View** view, Window** window)
{
  if (View* v = SASH_ViewOf(h))
  {
    *view = v;
    *window = v->GetWindow();
    // A view outside any window is no dialog that could be ended.
    return *window != nullptr;
  }
  if (Window* w = SASH_WindowOf(h))
  {
    *window = w;
    *view = w->ContentView();
    return true;
  }
  return false;
}

void SendDestroy(View* v)
{
  // A null view, or one that takes no messages, fails the cast and is skipped.
  if (auto* t = dynamic_cast<SashMessageTarget*>(v)) t->OnSashMessage(WM_DESTROY, 0, 0);
}

}  // namespace

HWND SASH_CreateDialog(SASH_DialogResourceIndex* list, const char* resid, HWND parent, DLGPROC proc, LPARAM param)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "windows are made on the main thread: PostMessage a message that makes it");
  const Resourceless rl = ReadResourcelessId(resid);
  const char* searched = rl.is ? nullptr : resid;
  SASH_DialogResourceIndex* r = FindResource(list, searched);
  // An ordinary id must be found. A null or resource-less id may go on without a resource, a null
  // one as a child dialog.
  if (!r && searched) return nullptr;
  const bool child = r ? (r->windowTypeFlags & 1) != 0 : (rl.is ? rl.child : true);
  // A child dialog without a usable parent falls through and becomes a top-level window.
  if (View* p = NormaliseParent(parent); child && p)
  {
    Ref<Sash_vQuavermill_hwnd> v = Sash_vQuavermill_hwnd::InitChild(r, SASH_HandleOf(p), proc, param);
    v->SetSashCreateWindowFlags(15);
    return SASH_HandleOf(v.get());
  }
  return CreateModelessWindow(r, parent, proc, param, rl.is ? rl.style : 0);
}

int SASH_DialogBox(SASH_DialogResourceIndex* list, const char* resid, HWND parent, DLGPROC proc, LPARAM param)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "dialog boxes run on the main thread");
  SASH_DialogResourceIndex* r = FindResource(list, resid);
  if (!r || (r->windowTypeFlags & 1)) return -1;
  void* pool = SASH_InitAutoRelease();
  Ref<Sash_vQuavermill_dialogbox> win = CreateDialogBoxWindow(r, parent, proc, param);
  // Remembered before the loop, so that afterwards WM_DESTROY goes only to a view that is still
  // the window's content.
  View* content = win->ContentView();
  // A result stored during initialisation means EndDialog was already called, and starting the
  // loop then would wait for an ending that has passed.
  if (!win->SashHasModalRetVal() && !win->IsClosed()) Application::RunModalForWindow(win.get());
  // Ended during WM_INITDIALOG, or the loop was ended by something else than EndDialog:
  // the dialog still gets its WM_DESTROY and its window goes.
  if (!win->IsClosed() && content == win->ContentView())
  {
    SendDestroy(content);
    win->Close();
  }
  // The reference still holds the window after Close, so the result can be read; it is 0 if
  // EndDialog never ran.
  const int result = win->SashGetModalRetVal();
  SASH_QuitAutoRelease(pool);
  return result;
}

void EndDialog(HWND dialog, int result)
{
  View* view = nullptr;
  Window* w = nullptr;
  if (!dialog || !DialogOf(dialog, &view, &w)) return;
  // Keeps the window alive through WM_DESTROY and Close, either of which may drop other references
  // to it.
  Ref<Window> keep(w);
  // Stored before the modal test: during initialisation the loop is not running yet, so EndDialog
  // returns just below and SASH_DialogBox picks the value up afterwards.
  if (auto* db = dynamic_cast<Sash_vQuavermill_dialogbox*>(w)) db->SashSetModalRetVal(result);
  if (w != Application::ModalWindow()) return;
  // WM_DESTROY goes out while the window is still open. Closing it here also keeps SASH_DialogBox
  // from sending the message a second time.
  SendDestroy(view);
  Application::StopModal(result);
  w->Close();
}

HMENU SASH_GetDefaultWindowMenu() { return g_sash_defaultmenu; }
void SASH_SetDefaultWindowMenu(HMENU menu) { g_sash_defaultmenu = menu; }
HMENU SASH_GetDefaultModalWindowMenu() { return g_sash_defaultmenumodal; }
void SASH_SetDefaultModalWindowMenu(HMENU menu) { g_sash_defaultmenumodal = menu; }
HMENU SASH_Internal_GetApplicationMenu() { return g_appmenu; }
void SASH_Internal_SetApplicationMenu(HMENU menu) { g_appmenu = menu; }

// Strict looks at the given view alone. Otherwise each round moves to the owner window and its
// content view until a menu turns up or the chain ends.
HMENU sash_getEffectiveMenuForWindow(View* view, Window* window, bool strict)
{
  for (int guard = 0; guard < 1000; guard++)
  {
    auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(view);
    if (lv)
    {
      if (lv->SashGetMenu() || strict) return lv->SashGetMenu();
    }
    else if (strict)
      return nullptr;
    auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(window);
    if (!mw) return nullptr;
    Window* owner = mw->SashGetOwner();
    // Ends the climb at a window without an owner, one that owns itself, or an owner already
    // destroyed.
    if (!owner || owner == window || !Window::IsLive(owner)) return nullptr;
    view = owner->ContentView();
    window = owner;
  }
  return nullptr;  // an owner cycle
}

// A modal box does not borrow its owner's menu: after its own view's menu come the modal default
// and then the ordinary one.
HMENU Sash_vQuavermill_dialogbox::SashMenuWhenKey()
{
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(ContentView());
  if (lv && lv->SashGetMenu()) return lv->SashGetMenu();
  return g_sash_defaultmenumodal ? g_sash_defaultmenumodal : g_sash_defaultmenu;
}

HMENU Sash_vQuavermill_modelesswindow::SashMenuWhenKey()
{
  if (HMENU m = sash_getEffectiveMenuForWindow(ContentView(), this, false)) return m;
  return g_sash_defaultmenu;
}
