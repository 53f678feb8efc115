// The view tree: parent links, frames, coordinate conversion, hiding and dirty areas.
#include "platform/View.h"

#include "platform/Graphics.h"
#include "platform/Window.h"

#include <algorithm>
#include <unordered_set>

namespace platform {
namespace {

std::unordered_set<const void*>& LiveViews()
{
  static std::unordered_set<const void*> live;
  return live;
}

}  // namespace

View::View(const Rect& frame) : m_frame(frame) { LiveViews().insert(this); }

View::~View()
{
  LiveViews().erase(this);
  for (auto& v : m_subviews)
  {
    v->m_superview = nullptr;
    v->SetWindowOfTree(nullptr);
  }
}

bool View::IsLive(const void* p) { return p && LiveViews().count(p) != 0; }

// --- tree ---------------------------------------------------------------------------------

void View::AddSubview(View* view) { AddSubviewPositioned(view, true, nullptr); }

void View::AddSubviewPositioned(View* view, bool above, View* relativeTo)
{
  if (!view || view == this || IsDescendantOf(view)) return;
  Ref<View> keep(view);
  if (view->m_superview) view->Detach(true);
  auto at = m_subviews.end();
  if (relativeTo)
  {
    at = std::find(m_subviews.begin(), m_subviews.end(), relativeTo);
    if (at != m_subviews.end() && above) ++at;
  }
  else if (!above)
    at = m_subviews.begin();
  m_subviews.insert(at, keep);
  view->m_superview = this;
  view->SetWindowOfTree(m_window);
  DidAddSubview(view);
  view->SetNeedsDisplay(true);
}

void View::Detach(bool needDisplay)
{
  View* parent = m_superview;
  if (!parent) return;
  Ref<View> keep(this);
  parent->WillRemoveSubview(this);
  if (needDisplay) parent->SetNeedsDisplayInRect(m_frame);
  auto it = std::find(parent->m_subviews.begin(), parent->m_subviews.end(), this);
  m_superview = nullptr;
  SetWindowOfTree(nullptr);
  if (it != parent->m_subviews.end()) parent->m_subviews.erase(it);
}

void View::RemoveFromSuperview() { Detach(true); }

void View::RemoveFromSuperviewWithoutNeedingDisplay() { Detach(false); }

bool View::IsDescendantOf(const View* ancestor) const
{
  for (const View* v = this; v; v = v->m_superview)
    if (v == ancestor) return true;
  return false;
}

Window* View::GetWindow() const { return m_window; }

void View::SetWindowOfTree(Window* w)
{
  if (m_window && m_window != w)
  {
    if (m_window->m_firstResponder && m_window->m_firstResponder->IsDescendantOf(this))
      m_window->m_firstResponder = nullptr;
    if (m_window->m_mouseTarget && m_window->m_mouseTarget->IsDescendantOf(this)) m_window->m_mouseTarget = nullptr;
  }
  m_window = w;
  for (auto& v : m_subviews) v->SetWindowOfTree(w);
}

// --- geometry ---------------------------------------------------------------------------------

void View::SetFrame(const Rect& frame)
{
  if (m_superview) m_superview->SetNeedsDisplayInRect(m_frame);
  m_frame = frame;
  SetNeedsDisplay(true);
}

void View::SetBoundsOrigin(Point origin)
{
  m_boundsOrigin = origin;
  SetNeedsDisplay(true);
}

bool View::ParentFlipped() const { return m_superview ? m_superview->IsFlipped() : false; }

Point View::ToParent(Point p) const
{
  p = {p.x - m_boundsOrigin.x, p.y - m_boundsOrigin.y};
  const double y = IsFlipped() == ParentFlipped() ? m_frame.y + p.y : m_frame.y + m_frame.h - p.y;
  return {m_frame.x + p.x, y};
}

Point View::FromParent(Point p) const
{
  const double y = IsFlipped() == ParentFlipped() ? p.y - m_frame.y : m_frame.y + m_frame.h - p.y;
  return {p.x - m_frame.x + m_boundsOrigin.x, y + m_boundsOrigin.y};
}

Point View::ConvertPointToView(Point p, const View* to) const
{
  // Up to the window's base, then down to the target.
  for (const View* v = this; v; v = v->m_superview) p = v->ToParent(p);
  return to ? to->ConvertPointFromView(p, nullptr) : p;
}

Point View::ConvertPointFromView(Point p, const View* from) const
{
  if (from) p = from->ConvertPointToView(p, nullptr);
  std::vector<const View*> chain;
  for (const View* v = this; v; v = v->m_superview) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->FromParent(p);
  return p;
}

Rect View::ConvertRectToView(const Rect& r, const View* to) const
{
  const Point a = ConvertPointToView({r.x, r.y}, to);
  const Point b = ConvertPointToView({r.x + r.w, r.y + r.h}, to);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

View* View::HitTest(Point p)
{
  if (m_hidden || !m_frame.Contains(p)) return nullptr;
  const Point local = FromParent(p);
  for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
    if (View* hit = (*it)->HitTest(local)) return hit;
  return this;
}

// --- visibility ---------------------------------------------------------------------------------

void View::SetHidden(bool hidden)
{
  if (m_hidden == hidden) return;
  Ref<View> keep(this);
  if (hidden && m_superview) m_superview->SetNeedsDisplayInRect(m_frame);
  m_hidden = hidden;
  if (hidden)
  {
    if (m_window && m_window->m_firstResponder && m_window->m_firstResponder->IsDescendantOf(this))
      m_window->MakeFirstResponder(nullptr);
    ViewDidHide();
  }
  else
  {
    SetNeedsDisplay(true);
    ViewDidUnhide();
  }
}

bool View::IsHiddenOrHasHiddenAncestor() const
{
  for (const View* v = this; v; v = v->m_superview)
    if (v->m_hidden) return true;
  return false;
}

// --- display ---------------------------------------------------------------------------------

void View::SetNeedsDisplay(bool needs)
{
  if (!needs)
  {
    m_dirty = {};
    return;
  }
  SetNeedsDisplayInRect(Bounds());
}

void View::SetNeedsDisplayInRect(const Rect& r)
{
  const Rect clipped = r.Intersect(Bounds());
  if (clipped.IsEmpty()) return;
  m_dirty = m_dirty.Union(clipped);
  if (m_window) m_window->NoteViewDirty();
}

void View::Draw(Graphics&, const Rect&) {}

std::unique_ptr<Graphics> View::LockFocus()
{
  if (!m_window) return nullptr;
  auto g = m_window->BackingGraphics();
  if (!g) return nullptr;
  // Parent transforms first, then this view's own.
  std::vector<const View*> chain;
  for (const View* v = this; v; v = v->m_superview) chain.push_back(v);
  const double h = m_window->Frame().h;
  g->Translate(0, h);
  g->Scale(1, -1);  // window base: y upward
  bool parentFlipped = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
  {
    const View* v = *it;
    if (v->IsFlipped() == parentFlipped)
      g->Translate(v->m_frame.x, v->m_frame.y);
    else
    {
      g->Translate(v->m_frame.x, v->m_frame.y + v->m_frame.h);
      g->Scale(1, -1);
    }
    g->Translate(-v->m_boundsOrigin.x, -v->m_boundsOrigin.y);
    g->ClipToRect(v->Bounds());
    parentFlipped = v->IsFlipped();
  }
  m_window->m_needsFlush = true;
  return g;
}

bool View::RespondsTo(std::string_view) const { return false; }

}  // namespace platform
