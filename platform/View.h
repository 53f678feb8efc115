// The view tree: a reference-counted view with an ordered list of subviews, a frame in
// points in its parent's coordinates, and the hidden, flipped and opaque flags. The window
// layer's view class, the standard controls and the editor's view derive from it and
// override the virtual hooks (frame changes, hiding, drawing, input).
//
// Coordinates: a view's bounds start at (0, 0). A flipped view has its origin at the top
// left with y downward; an unflipped one at the bottom left with y upward. The top of the
// tree is its window's base coordinates: origin at the bottom left of the content area,
// y upward.
//
// Main thread only. Every live view is known to the handle registry (IsLive), so an
// address can be checked before it is used.
#pragma once

#include "platform/Accessible.h"
#include "platform/Geometry.h"
#include "platform/Ref.h"

#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class Event;
struct DragInfo;
class Graphics;
class Window;

class View : public RefCounted
{
public:
  explicit View(const Rect& frame = {});

  // Whether p is the address of a live view.
  static bool IsLive(const void* p);

  // --- tree -----------------------------------------------------------------------------
  View* Superview() const { return mSuperview; }
  const std::vector<Ref<View>>& Subviews() const { return mSubviews; }
  // Appends view (taken from its old parent first); the parent holds a reference.
  void AddSubview(View* view);
  // Inserts view directly above or below relativeTo (at the top or bottom without one).
  void AddSubviewPositioned(View* view, bool above, View* relativeTo);
  void RemoveFromSuperview();
  void RemoveFromSuperviewWithoutNeedingDisplay();
  bool IsDescendantOf(const View* ancestor) const;
  // The window whose tree holds the view, or null.
  Window* GetWindow() const;

  // --- geometry ---------------------------------------------------------------------------
  Rect Frame() const { return mFrame; }
  virtual void SetFrame(const Rect& frame);
  // The view's own coordinates of its frame's corner (the origin of its bounds), (0, 0)
  // until a scrolling view moves it.
  Rect Bounds() const { return {mBoundsOrigin.x, mBoundsOrigin.y, mFrame.w, mFrame.h}; }
  Point BoundsOrigin() const { return mBoundsOrigin; }
  void SetBoundsOrigin(Point origin);
  virtual bool IsFlipped() const { return false; }
  virtual bool IsOpaque() const { return false; }
  // Converts a point from this view to another view of the same window, or to the window's
  // base coordinates when to is null; ConvertPointFromView is the reverse.
  Point ConvertPointToView(Point p, const View* to) const;
  Point ConvertPointFromView(Point p, const View* from) const;
  Rect ConvertRectToView(const Rect& r, const View* to) const;
  // The deepest visible view under p (in the superview's coordinates), or null.
  virtual View* HitTest(Point p);

  // --- visibility -------------------------------------------------------------------------
  bool IsHidden() const { return mHidden; }
  void SetHidden(bool hidden);
  bool IsHiddenOrHasHiddenAncestor() const;

  // --- display ----------------------------------------------------------------------------
  bool NeedsDisplay() const { return !mDirty.IsEmpty(); }
  Rect DirtyRect() const { return mDirty; }
  void SetNeedsDisplay(bool needs);
  void SetNeedsDisplayInRect(const Rect& r);
  // Draws the part dirty (in bounds coordinates); the context is translated and clipped to
  // the view and flipped as the view says.
  virtual void Draw(Graphics& g, const Rect& dirty);
  // A context for drawing outside the draw cycle, straight into the window's backing
  // store, translated and clipped to the view; null when the view is in no window.
  std::unique_ptr<Graphics> LockFocus();

  // --- identity and responders --------------------------------------------------------------
  // Answers whether the view implements a named message of its class.
  virtual bool RespondsTo(std::string_view selector) const;
  virtual long Tag() const { return -1; }
  virtual bool AcceptsFirstResponder() const { return false; }
  virtual bool IsEnabled() const { return true; }
  virtual void MouseDown(const Event&) {}
  virtual void MouseUp(const Event&) {}
  virtual void MouseDragged(const Event&) {}
  virtual void MouseMoved(const Event&) {}
  virtual void RightMouseDown(const Event&) {}
  virtual void RightMouseUp(const Event&) {}
  virtual void ScrollWheel(const Event&) {}
  virtual void KeyDown(const Event&) {}
  virtual void KeyUp(const Event&) {}
  virtual void OtherMouseDown(const Event&) {}
  virtual void OtherMouseUp(const Event&) {}
  virtual void OtherMouseDragged(const Event&) {}
  virtual void RightMouseDragged(const Event&) {}
  // The pointer came into or left the view's frame, also while a button is held.
  virtual void MouseEntered(const Event&) {}
  virtual void MouseExited(const Event&) {}
  virtual void MagnifyWithEvent(const Event&) {}
  virtual void SwipeWithEvent(const Event&) {}
  virtual void RotateWithEvent(const Event&) {}
  // Whether a click that activates the view's window also reaches the view (it does
  // unless the view says otherwise).
  virtual bool AcceptsFirstMouse(const Event&) { return true; }
  virtual bool BecomeFirstResponder() { return true; }
  virtual bool ResignFirstResponder() { return true; }
  // Files dragged over the view (Drag.h), for views that want drags (else the drag goes to
  // the nearest ancestor that does): the operation it would take (0 none), and whether it
  // took the drop.
  virtual bool WantsDrags() const { return false; }
  virtual unsigned DraggingEntered(const DragInfo&) { return 0; }
  virtual unsigned DraggingUpdated(const DragInfo&) { return 0; }
  virtual void DraggingExited() {}
  virtual bool PerformDragOperation(const DragInfo&) { return false; }

  // --- accessibility (Accessible.h) -----------------------------------------------------------
  // The object at a screen point: the deepest view there answers (or this view).
  virtual AccessibleObject AccessibilityHitTest(Point screen);
  virtual AccessibleObject AccessibilityFocusedElement() { return {this, nullptr}; }
  // The subviews that are not left out; one that is, is stood in for by its children.
  virtual std::vector<AccessibleObject> AccessibilityChildren();
  virtual bool AccessibilityIsIgnored() const { return false; }
  virtual std::string AccessibilityLabel() const { return {}; }
  virtual AccessibleRole AccessibilityRole() const { return AccessibleRole::Group; }

protected:
  ~View() override;
  // Called after the view was hidden or shown (directly, not through an ancestor).
  virtual void ViewDidHide() {}
  virtual void ViewDidUnhide() {}
  // Called before a subview is removed and after one is added.
  virtual void WillRemoveSubview(View*) {}
  virtual void DidAddSubview(View*) {}

private:
  friend class Window;
  void Detach(bool needDisplay);
  void SetWindowOfTree(Window* w);
  // Maps a point of this view into its superview's coordinates (or the window's base).
  Point ToParent(Point p) const;
  Point FromParent(Point p) const;
  double ParentHeight() const;
  bool ParentFlipped() const;

  View* mSuperview = nullptr;
  Window* mWindow = nullptr;  // set on the content view and all below it
  std::vector<Ref<View>> mSubviews;
  Rect mFrame;
  Point mBoundsOrigin;
  Rect mDirty;
  bool mHidden = false;
};

}  // namespace platform
