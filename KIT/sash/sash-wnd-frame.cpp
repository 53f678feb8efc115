// Top-level frames of the window layer: the layer's window class with its owner and owned
// windows, and making a frame around a view. DestroyWindow, SetParent and the window longs
// (the tree file) and the view's destruction sequence call in here.
#include "KIT/sash/sash-wnd.h"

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
  if (!w || std::find(m_ownedwnds.begin(), m_ownedwnds.end(), w) != m_ownedwnds.end()) return;
  m_ownedwnds.insert(m_ownedwnds.begin(), w);
  if (auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w)) mw->SashSetOwner(this);
}

void Sash_vQuavermill_modelesswindow::SashRemoveOwnedWindow(Window* w)
{
  auto it = std::find(m_ownedwnds.begin(), m_ownedwnds.end(), w);
  if (it != m_ownedwnds.end()) m_ownedwnds.erase(it);
}

void Sash_vQuavermill_modelesswindow::SashDestroyAllOwnedWindows()
{
  const std::vector<Window*> owned = std::move(m_ownedwnds);
  m_ownedwnds.clear();
  for (Window* w : owned)
  {
    // An owned window that already went is skipped: its entry would be stale.
    if (!Window::IsLive(w)) continue;
    if (auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w); mw && mw->SashGetOwner() == this)
      mw->SashSetOwner(nullptr);
    DestroyWindow(SASH_HandleOf(w));
  }
}

void Sash_vQuavermill_modelesswindow::SashDoDestroyStuff()
{
  SashDestroyAllOwnedWindows();
  Window* owner = m_owner;
  if (!owner) return;
  const bool wasKey = IsKey();
  m_owner = nullptr;
  if (auto* mo = dynamic_cast<Sash_vQuavermill_modelesswindow*>(owner); mo && Window::IsLive(mo))
  {
    mo->SashRemoveOwnedWindow(this);
    if (wasKey && mo->IsVisible() && !mo->IsClosed()) mo->MakeKeyAndOrderFront();
  }
}

Sash_vQuavermill_modelesswindow* SASH_OwnerWindowOf(HWND h)
{
  Window* w = SASH_WindowOf(h);
  if (!w)
    if (View* v = SASH_ViewOf(h)) w = v->GetWindow();
  return dynamic_cast<Sash_vQuavermill_modelesswindow*>(w);
}

HWND SASH_CreateModelessFrameForWindow(HWND view, HWND owner, unsigned styleMask)
{
  View* v = SASH_ViewOf(view);
  if (!v) return nullptr;
  Ref<View> keep(v);
  const Rect f = v->Frame();
  Ref<Sash_vQuavermill_modelesswindow> w(new Sash_vQuavermill_modelesswindow({f.x, f.y, f.w, f.h}, styleMask));
  w->SetContentView(v);
  if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v)) w->SetTitle(lv->OnSashGetText());
  if (Sash_vQuavermill_modelesswindow* o = SASH_OwnerWindowOf(owner)) o->SashAddOwnedWindow(w.get());
  return SASH_HandleOf(w.get());
}
