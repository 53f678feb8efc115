// The view tree: parent links, frames, coordinate conversion, hiding and dirty areas.
#include "platform/View.h"

#include "platform/Graphics.h"
#include "platform/Window.h"

#include "KIT/KIT_ThreadRole.h"

#include <algorithm>
#include <unordered_set>

namespace platform {
namespace {

// Holds the address of each view from its constructor to its destructor. The pointers are only
// compared, never followed, so IsLive can be asked about an address whose view is already gone.
std::unordered_set<const void*>& LiveViews()
{
  static std::unordered_set<const void*> live;
  return live;
}

}  // namespace

View::View(const Rect& frame) : mFrame(frame) { LiveViews().insert(this); }

// Subviews can outlive their parent when other references hold them. Their back pointers are
// cleared here so that they end up as detached trees and don't point at freed memory.
View::~View()
{
  LiveViews().erase(this);
  for (auto& v : mSubviews)
  {
    v->mSuperview = nullptr;
    v->SetWindowOfTree(nullptr);
  }
}

bool View::IsLive(const void* p) { return p && LiveViews().count(p) != 0; }

// --- tree ---------------------------------------------------------------------------------

void View::AddSubview(View* view) { AddSubviewPositioned(view, true, nullptr); }

void View::AddSubviewPositioned(View* view, bool above, View* relativeTo)
{
  // Adding a view to itself or to one of its own descendants would make a cycle, and the loops
  // that climb mSuperview would never end.
  if (!view || view == this || IsDescendantOf(view)) return;
  // Detach drops the old parent's reference, which may be the last one; keep carries the view over
  // to the new parent.
  Ref<View> keep(view);
  // Detaching comes before the search for relativeTo. The view may already be in this list, and
  // erasing it later would shift the insert position.
  if (view->mSuperview) view->Detach(true);
  auto at = mSubviews.end();
  if (relativeTo)
  {
    // Subviews are stored back to front, so "above" means one place after relativeTo. If
    // relativeTo is not in the list, the view goes to the end, which is the top, whatever above
    // says.
    at = std::find(mSubviews.begin(), mSubviews.end(), relativeTo);
    if (at != mSubviews.end() && above) ++at;
  }
  else if (!above)
    at = mSubviews.begin();
  mSubviews.insert(at, keep);
  view->mSuperview = this;
  view->SetWindowOfTree(mWindow);
  DidAddSubview(view);
  view->SetNeedsDisplay(true);
}

void View::Detach(bool needDisplay)
{
  View* parent = mSuperview;
  if (!parent) return;
  Ref<View> keep(this);
  // The hook runs while the view is still linked, so the parent sees it in its place. The position
  // is looked up only afterwards, because the hook may change the list.
  parent->WillRemoveSubview(this);
  if (needDisplay) parent->SetNeedsDisplayInRect(mFrame);
  auto it = std::find(parent->mSubviews.begin(), parent->mSubviews.end(), this);
  mSuperview = nullptr;
  SetWindowOfTree(nullptr);
  if (it != parent->mSubviews.end()) parent->mSubviews.erase(it);
}

void View::RemoveFromSuperview() { Detach(true); }

void View::RemoveFromSuperviewWithoutNeedingDisplay() { Detach(false); }

bool View::IsDescendantOf(const View* ancestor) const
{
  for (const View* v = this; v; v = v->mSuperview)
    if (v == ancestor) return true;
  return false;
}

Window* View::GetWindow() const { return mWindow; }

// Sets the window on the whole subtree. On leaving a window, its first responder and mouse target
// are dropped if they lie in this subtree, without ResignFirstResponder being asked. The ancestor
// test works from the responder upward, so it holds even when Detach has already cut the link to
// the parent.
void View::SetWindowOfTree(Window* w)
{
  if (mWindow && mWindow != w)
  {
    if (mWindow->mFirstResponder && mWindow->mFirstResponder->IsDescendantOf(this)) mWindow->mFirstResponder = nullptr;
    if (mWindow->mMouseTarget && mWindow->mMouseTarget->IsDescendantOf(this)) mWindow->mMouseTarget = nullptr;
  }
  mWindow = w;
  for (auto& v : mSubviews) v->SetWindowOfTree(w);
}

// --- geometry ---------------------------------------------------------------------------------

void View::SetFrame(const Rect& frame)
{
  // The old area belongs to the superview once the view has moved away, so it is marked there
  // before mFrame changes. The new area is marked through the view itself.
  if (mSuperview) mSuperview->SetNeedsDisplayInRect(mFrame);
  mFrame = frame;
  SetNeedsDisplay(true);
}

void View::SetBoundsOrigin(Point origin)
{
  mBoundsOrigin = origin;
  SetNeedsDisplay(true);
}

bool View::ParentFlipped() const { return mSuperview ? mSuperview->IsFlipped() : false; }

// Takes off the bounds origin, then places the point in the frame, mirroring y when the view and
// its parent run in opposite directions. For an unflipped view with frame {10, 20, 100, 50} in a
// flipped parent, (0, 0) becomes (10, 20 + 50 - 0) = (10, 70). FromParent undoes this: 20 + 50 -
// 70 = 0.
Point View::ToParent(Point p) const
{
  p = {p.x - mBoundsOrigin.x, p.y - mBoundsOrigin.y};
  const double y = IsFlipped() == ParentFlipped() ? mFrame.y + p.y : mFrame.y + mFrame.h - p.y;
  return {mFrame.x + p.x, y};
}

Point View::FromParent(Point p) const
{
  const double y = IsFlipped() == ParentFlipped() ? p.y - mFrame.y : mFrame.y + mFrame.h - p.y;
  return {p.x - mFrame.x + mBoundsOrigin.x, y + mBoundsOrigin.y};
}

Point View::ConvertPointToView(Point p, const View* to) const
{
  // Up to the window's base, then down to the target.
  for (const View* v = this; v; v = v->mSuperview) p = v->ToParent(p);
  return to ? to->ConvertPointFromView(p, nullptr) : p;
}

Point View::ConvertPointFromView(Point p, const View* from) const
{
  if (from) p = from->ConvertPointToView(p, nullptr);
  // The path is collected from the view upward but applied from the top down, since each
  // FromParent expects coordinates of the level above it.
  std::vector<const View*> chain;
  for (const View* v = this; v; v = v->mSuperview) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->FromParent(p);
  return p;
}

// A flip on the way swaps the upper and lower corners, hence min and abs. In a flipped content
// view 100 high at the base origin, {10, 10, 30, 20} has corners at y 90 and 70 and becomes {10,
// 70, 30, 20}.
Rect View::ConvertRectToView(const Rect& r, const View* to) const
{
  const Point a = ConvertPointToView({r.x, r.y}, to);
  const Point b = ConvertPointToView({r.x + r.w, r.y + r.h}, to);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Subviews are tried from last to first because the last one is drawn on top. A point outside this
// frame ends the search, so the parts of subviews that stick out of it can't be hit.
View* View::HitTest(Point p)
{
  if (mHidden || !mFrame.Contains(p)) return nullptr;
  const Point local = FromParent(p);
  for (auto it = mSubviews.rbegin(); it != mSubviews.rend(); ++it)
    if (View* hit = (*it)->HitTest(local)) return hit;
  return this;
}

// --- visibility ---------------------------------------------------------------------------------

void View::SetHidden(bool hidden)
{
  if (mHidden == hidden) return;
  Ref<View> keep(this);
  // A hidden view is skipped when dirty areas are gathered, so the superview has to be marked to
  // repaint what was behind it.
  if (hidden && mSuperview) mSuperview->SetNeedsDisplayInRect(mFrame);
  mHidden = hidden;
  if (hidden)
  {
    // Unlike removal from the window, hiding goes through MakeFirstResponder, so the old
    // responder's ResignFirstResponder runs.
    if (mWindow && mWindow->mFirstResponder && mWindow->mFirstResponder->IsDescendantOf(this))
      mWindow->MakeFirstResponder(nullptr);
    ViewDidHide();
  }
  else
  {
    // Marks made while hidden may have been cleared by a draw cycle, so the whole view is marked
    // again.
    SetNeedsDisplay(true);
    ViewDidUnhide();
  }
}

bool View::IsHiddenOrHasHiddenAncestor() const
{
  for (const View* v = this; v; v = v->mSuperview)
    if (v->mHidden) return true;
  return false;
}

// --- display ---------------------------------------------------------------------------------

void View::SetNeedsDisplay(bool needs)
{
  if (!needs)
  {
    mDirty = {};
    return;
  }
  SetNeedsDisplayInRect(Bounds());
}

void View::SetNeedsDisplayInRect(const Rect& r)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain,
                 "views are marked for display on the main thread: post the change to the main loop");
  // Clipping to the bounds keeps mDirty inside the view; a rectangle wholly outside neither marks
  // the view nor wakes the window.
  const Rect clipped = r.Intersect(Bounds());
  if (clipped.IsEmpty()) return;
  mDirty = mDirty.Union(clipped);
  if (mWindow) mWindow->NoteViewDirty();
}

void View::Draw(Graphics&, const Rect&) {}

// Rebuilds, from the window base down, the transform that the draw cycle would have at this view,
// clipping to each ancestor on the way. For each level the order is frame corner, flip, bounds
// origin, clip, because the clip is given in the view's own bounds.
std::unique_ptr<Graphics> View::LockFocus()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "views are drawn on the main thread");
  if (!mWindow) return nullptr;
  auto g = mWindow->BackingGraphics();
  if (!g) return nullptr;
  // Parent transforms first, then this view's own.
  std::vector<const View*> chain;
  for (const View* v = this; v; v = v->mSuperview) chain.push_back(v);
  const double h = mWindow->ContentSize().h;
  g->Translate(0, h);
  g->Scale(1, -1);  // window base: y upward
  bool parentFlipped = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
  {
    const View* v = *it;
    if (v->IsFlipped() == parentFlipped)
      g->Translate(v->mFrame.x, v->mFrame.y);
    else
    {
      g->Translate(v->mFrame.x, v->mFrame.y + v->mFrame.h);
      g->Scale(1, -1);
    }
    g->Translate(-v->mBoundsOrigin.x, -v->mBoundsOrigin.y);
    g->ClipToRect(v->Bounds());
    parentFlipped = v->IsFlipped();
  }
  // Drawing done here is in no dirty area, so this flag makes the next draw cycle show the whole
  // window and not just its dirty part.
  mWindow->mNeedsFlush = true;
  return g;
}

bool View::RespondsTo(std::string_view) const { return false; }

// --- accessibility ------------------------------------------------------------------------

bool AccessibilityIsIgnored(const AccessibleObject& o)
{
  // The view decides when there is one; an object with neither view nor element counts as ignored.
  if (o.view) return o.view->AccessibilityIsIgnored();
  return !o.element || o.element->AccessibilityIsIgnored();
}

AccessibleObject View::AccessibilityHitTest(Point screen)
{
  Window* w = GetWindow();
  if (!w) return {this, nullptr};
  const Point base = w->ConvertScreenToBase(screen);
  // HitTest wants a point in the superview's coordinates; the content view has no superview and
  // takes the base point as it is.
  View* hit = HitTest(mSuperview ? mSuperview->ConvertPointFromView(base, nullptr) : base);
  // The view found answers for itself (it may have an element there).
  if (hit && hit != this) return hit->AccessibilityHitTest(screen);
  return {this, nullptr};
}

// The recursion goes on through nested ignored views, so their children rise to the nearest level
// that is reported, in subview order.
std::vector<AccessibleObject> View::AccessibilityChildren()
{
  // A subview that is left out is stood in for by its own children (an element that a
  // view without subviews supplies among them).
  std::vector<AccessibleObject> out;
  for (const Ref<View>& v : mSubviews)
  {
    if (!v->AccessibilityIsIgnored())
      out.push_back({v.get(), nullptr});
    else
      for (const AccessibleObject& o : v->AccessibilityChildren()) out.push_back(o);
  }
  return out;
}

}  // namespace platform
