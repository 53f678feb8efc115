// Top-level frames of the window layer: the layer's window class with its owner and owned
// windows, and making a frame around a view. DestroyWindow, SetParent and the window longs
// (the tree file) and the view's destruction sequence call in here.
#include "KIT/sash/sash-dlg.h"

#include <algorithm>

using platform::Rect;
using platform::Ref;
using platform::View;
using platform::Window;

Sash_vQuavermill_modelesswindow::Sash_vQuavermill_modelesswindow(const Rect& frame, unsigned styleMask)
    : Window(frame, styleMask)
{}

Sash_vQuavermill_modelesswindow::~Sash_vQuavermill_modelesswindow() { SashDoDestroyStuff(); }

void Sash_vQuavermill_modelesswindow::SashAddOwnedWindow(Window* w)
{
  // Null and windows already listed are ignored, so an entry is never doubled. The newest goes to
  // the front. The list holds plain pointers and does not keep a window alive.
  if (!w || std::find(m_ownedwnds.begin(), m_ownedwnds.end(), w) != m_ownedwnds.end()) return;
  m_ownedwnds.insert(m_ownedwnds.begin(), w);
  if (auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w)) mw->SashSetOwner(this);
}

void Sash_vQuavermill_modelesswindow::SashRemoveOwnedWindow(Window* w)
{
  // Drops only the list entry; the window's own link to its owner is left for the caller to clear.
  auto it = std::find(m_ownedwnds.begin(), m_ownedwnds.end(), w);
  if (it != m_ownedwnds.end()) m_ownedwnds.erase(it);
}

void Sash_vQuavermill_modelesswindow::SashDestroyAllOwnedWindows()
{
  // The list is taken out first, because destroying a window can call back into
  // SashRemoveOwnedWindow, which would otherwise change the vector during the loop.
  const std::vector<Window*> owned = std::move(m_ownedwnds);
  m_ownedwnds.clear();
  for (Window* w : owned)
  {
    // An owned window that already went is skipped: its entry would be stale.
    if (!Window::IsLive(w)) continue;
    // With its owner cleared, the owned window's SashDoDestroyStuff stops early and does not try
    // to make this dying window key again.
    if (auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w); mw && mw->SashGetOwner() == this)
      mw->SashSetOwner(nullptr);
    DestroyWindow(SASH_HandleOf(w));
  }
}

void Sash_vQuavermill_modelesswindow::SashDoDestroyStuff()
{
  if (last_key_window == this) last_key_window = nullptr;
  SashDestroyAllOwnedWindows();
  // Checked a second time because destroying the owned windows may have changed the key window
  // meanwhile.
  if (last_key_window == this) last_key_window = nullptr;
  Window* owner = m_owner;
  if (!owner) return;
  const bool wasKey = IsKey();
  // Clearing the link before calling the owner makes a second run harmless, such as the one from
  // the destructor: it finds no owner and returns.
  m_owner = nullptr;
  if (auto* mo = dynamic_cast<Sash_vQuavermill_modelesswindow*>(owner); mo && Window::IsLive(mo))
  {
    mo->SashRemoveOwnedWindow(this);
    if (wasKey && mo->IsVisible() && !mo->IsClosed()) mo->MakeKeyAndOrderFront();
  }
}

Sash_vQuavermill_modelesswindow* SASH_OwnerWindowOf(HWND h)
{
  // Accepts a window handle or the handle of a view inside one. The result is null if the window
  // is not of the layer's class.
  Window* w = SASH_WindowOf(h);
  if (!w)
    if (View* v = SASH_ViewOf(h)) w = v->GetWindow();
  return dynamic_cast<Sash_vQuavermill_modelesswindow*>(w);
}

HWND SASH_CreateModelessFrameForWindow(HWND view, HWND owner, unsigned styleMask)
{
  View* v = SASH_ViewOf(view);
  if (!v) return nullptr;
  // Holds the view while it moves from its old place into the new window.
  Ref<View> keep(v);
  const Rect f = v->Frame();
  Ref<Sash_vQuavermill_modelesswindow> w(new Sash_vQuavermill_modelesswindow({f.x, f.y, f.w, f.h}, styleMask));
  w->SetContentView(v);
  if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v)) w->SetTitle(lv->OnSashGetText());
  if (Sash_vQuavermill_modelesswindow* o = SASH_OwnerWindowOf(owner)) o->SashAddOwnedWindow(w.get());
  return SASH_HandleOf(w.get());
}

namespace {

unsigned MaskForCaptionStyle(unsigned style)
{
  // No caption gives a borderless frame. A caption alone gives a title bar without buttons; the
  // thick frame adds closing, minimizing and resizing.
  if (!(style & WS_CAPTION)) return 0;
  if (style & WS_THICKFRAME) return Window::kTitled | Window::kClosable | Window::kMiniaturizable | Window::kResizable;
  return Window::kTitled;
}

// The owned windows of old move to next, which becomes their owner.
void MoveOwnedWindows(Window* old, Window* next)
{
  auto* from = dynamic_cast<Sash_vQuavermill_modelesswindow*>(old);
  auto* to = dynamic_cast<Sash_vQuavermill_modelesswindow*>(next);
  if (!from || !to) return;
  // Replaces whatever list next had, so next should be a fresh frame with no owned windows yet.
  to->SashGetOwnerWindowHead() = std::move(from->SashGetOwnerWindowHead());
  from->SashGetOwnerWindowHead().clear();
  for (Window* w : to->SashGetOwnerWindowHead())
    if (auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w)) mw->SashSetOwner(to);
}

void MoveChildWindows(Window* old, Window* next)
{
  while (!old->ChildWindows().empty())
  {
    // The reference keeps the child alive between leaving one parent and joining the other. Each
    // removal shortens the list, which ends the loop.
    Ref<Window> child = old->ChildWindows().front();
    old->RemoveChildWindow(child.get());
    next->AddChildWindow(child.get());
  }
}

}  // namespace

void SASH_RebuildTopLevelWindow(Window* w, unsigned style)
{
  if (!w || !w->ContentView()) return;
  // The window's style is changed by building a new frame around the same content view and
  // destroying the old one. Title, frame, level, visibility, parent and owner are read first,
  // while the content still sits in the old window.
  Ref<Window> old(w);
  Ref<View> content(w->ContentView());
  HWND c = SASH_HandleOf(content.get());
  const bool visible = IsWindowVisible(SASH_HandleOf(w));
  Window* parent = w->ParentWindow();
  char title[2048];
  GetDlgItemText(c, 0, title, sizeof title);
  const platform::Rect frame = w->Frame();
  auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w);
  Window* owner = mw ? mw->SashGetOwner() : nullptr;
  const int level = w->Level();

  // A placeholder takes the content's place, so the real view is free to go into the new frame and
  // the old window still has a content view until it is destroyed.
  Ref<Sash_vQuavermill_hwnd> empty = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, nullptr, 0);
  w->SetContentView(empty.get());
  Window* next = SASH_WindowOf(SASH_CreateModelessFrameForWindow(c, SASH_HandleOf(owner), MaskForCaptionStyle(style)));
  if (!next)
  {
    w->SetContentView(content.get());
    return;
  }
  // Must come before DestroyWindow below: the old frame destroys the windows it still owns when it
  // goes.
  MoveOwnedWindows(w, next);
  MoveChildWindows(w, next);
  if (parent)
  {
    parent->RemoveChildWindow(w);
    parent->AddChildWindow(next);
  }
  if (title[0]) SetDlgItemText(c, 0, title);
  next->SetFrame(frame, visible);
  next->SetLevel(level);
  if (visible) ShowWindow(SASH_HandleOf(next), SW_SHOW);
  DestroyWindow(SASH_HandleOf(w));
}
