// Top-level windows as models: the window lists, frame, ordering, key state, the backing
// store and the draw cycle, and event routing. The GTK side lives in WindowNative.cpp.
//
// Sections: content · frame · menu bar · ordering · drawing · events.
#include "platform/Window.h"

#include "KIT/KIT_StartupTrace.h"
#include "KIT/KIT_ThreadRole.h"

#include "platform/Application.h"
#include "platform/Display.h"
#include "platform/Event.h"
#include "platform/Menu.h"
#include "platform/Pointer.h"
#include "platform/Screen.h"
#include "platform/WindowNative.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace platform {
namespace {

// Addresses of windows between construction and destruction, for IsLive. A closed window stays in
// here for as long as something still holds a reference to it.
std::unordered_set<const void*>& LiveWindows()
{
  static std::unordered_set<const void*> live;
  return live;
}

// Open windows in creation order (holding them) and front to back.
std::vector<Ref<Window>>& WindowList()
{
  static std::vector<Ref<Window>> list;
  return list;
}

// Plain pointers, front window first. WindowList holds the references, so Close must take a window
// out of both lists.
std::vector<Window*>& Ordered()
{
  static std::vector<Window*> list;
  return list;
}

Window* g_keyWindow = nullptr;

constexpr int kMaxBacking = 8192;  // pixels a side

cairo_surface_t* Surface(void* p) { return static_cast<cairo_surface_t*>(p); }

// The part of clipBase (window base coordinates) inside the view, in the view's bounds.
Rect LocalDirty(const View* v, const Rect& clipBase)
{
  // Two opposite corners are converted and put in order again, since a flipped view turns the
  // lower corner into the upper one.
  const Point a = v->ConvertPointFromView({clipBase.x, clipBase.y}, nullptr);
  const Point b = v->ConvertPointFromView({clipBase.MaxX(), clipBase.MaxY()}, nullptr);
  const Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  return r.Intersect(v->Bounds());
}

// Clears hidden views too. Nothing is lost by that, because SetHidden(false) marks the view's
// whole bounds again.
void ClearDirty(View* v)
{
  v->SetNeedsDisplay(false);
  for (auto& s : v->Subviews()) ClearDirty(s.get());
}

// The union of the dirty areas of the visible views, in base coordinates.
Rect DirtyInBase(const View* v)
{
  // A hidden view takes its whole subtree out of the sum, whatever marks its subviews carry.
  if (v->IsHidden()) return {};
  Rect r = v->NeedsDisplay() ? v->ConvertRectToView(v->DirtyRect(), nullptr) : Rect{};
  for (auto& s : v->Subviews()) r = r.Union(DirtyInBase(s.get()));
  return r;
}

}  // namespace

// The window list takes a reference, so a window stays alive until Close even if its creator lets
// go of it. It starts at the back of the front-to-back order and is not visible until OrderFront.
// The native side is made only when a display is open; without one the model still draws into its
// backing store.
Window::Window(const Rect& frame, unsigned styleMask) : mFrame(frame), mStyleMask(styleMask)
{
  LiveWindows().insert(this);
  mContent = MakeRef<View>(Rect{0, 0, frame.w, frame.h});
  mContent->SetWindowOfTree(this);
  ResizeBacking();
  WindowList().push_back(Ref<Window>(this));
  Ordered().push_back(this);
  if (IsDisplayOpen()) Realise();
}

Window::~Window()
{
  LiveWindows().erase(this);
  // Others may still hold the content view; clearing the window pointer through its tree keeps
  // those views from reaching this window afterwards.
  if (mContent) mContent->SetWindowOfTree(nullptr);
  if (mBacking) cairo_surface_destroy(Surface(mBacking));
}

bool Window::IsLive(const void* p) { return p && LiveWindows().count(p) != 0; }

std::vector<Window*> Window::Windows()
{
  std::vector<Window*> out;
  for (auto& w : WindowList()) out.push_back(w.get());
  return out;
}

std::vector<Window*> Window::OrderedWindows() { return Ordered(); }

Window* Window::KeyWindow() { return g_keyWindow; }

// --- content ----------------------------------------------------------------------------------

void Window::SetContentView(View* view)
{
  // Assigning mContent and detaching the view from its old parent can each drop a reference, so
  // one is held throughout.
  Ref<View> keep(view);
  if (mContent) mContent->SetWindowOfTree(nullptr);
  mFirstResponder = nullptr;
  mMouseTarget = nullptr;
  mContent = view;
  if (!view) return;
  // Detaching sets the window of the view's tree to null, so it must come before
  // SetWindowOfTree(this).
  view->RemoveFromSuperviewWithoutNeedingDisplay();
  view->SetWindowOfTree(this);
  view->SetFrame({0, 0, ContentSize().w, ContentSize().h});
  view->SetNeedsDisplay(true);
}

// The view must belong to this window; null clears the responder. The present responder is asked
// first and can refuse, in which case nothing changes and the new view is never asked.
bool Window::MakeFirstResponder(View* view)
{
  if (view == mFirstResponder) return true;
  if (view && view->GetWindow() != this) return false;
  if (mFirstResponder && !mFirstResponder->ResignFirstResponder()) return false;
  if (view && !view->BecomeFirstResponder()) return false;
  mFirstResponder = view;
  if (mNative) NoteAccessibleFocus();
  return true;
}

// --- frame ----------------------------------------------------------------------------------

void Window::SetFrame(const Rect& frame, bool display)
{
  // DidResize, DidMove and the other calls below may lead to the window being closed, which would
  // drop the list's reference.
  Ref<Window> keep(this);
  const bool resized = frame.w != mFrame.w || frame.h != mFrame.h;
  const bool moved = frame.x != mFrame.x || frame.y != mFrame.y;
  const Rect before = mFrame;
  mFrame = frame;
  if (resized)
  {
    // The store is replaced before the content view gets its new frame, so whatever that triggers
    // already draws into a surface of the new size.
    ResizeBacking();
    if (mContent) mContent->SetFrame({0, 0, ContentSize().w, ContentSize().h});
  }
  if (mNative && (resized || moved)) mNative->ApplyFrame();
  // The hooks run after model, store and native window agree on the new frame. A call with an
  // unchanged frame runs none of them, but still redraws if display is set.
  if (resized) DidResize();
  if (moved) DidMove();
  if (resized || moved) NoteWindowFrameChange(before, frame);
  if (display) Display();
}

void Window::SetMinSize(Size s)
{
  mMinSize = s;
  UpdateSizeLimits();
}

void Window::SetMaxSize(Size s)
{
  mMaxSize = s;
  UpdateSizeLimits();
}

void Window::UpdateSizeLimits()
{
  if (mNative) mNative->ApplySizeLimits();
}

Size Window::DecorationSize() const { return mNative ? mNative->DecorationSize() : Size{}; }

namespace {
// The frame with its decoration, which lies above and left of the content: the bottom edge
// (y upward) moves down by the decoration's height.
Rect WithDecoration(const Rect& f, const Size& d) { return {f.x, f.y - d.h, f.w + d.w, f.h + d.h}; }
}  // namespace

// The work area is chosen by where the window is now, not by the requested frame. Only the
// position is adjusted: the size asked for is returned even if it does not fit. Adding d.h turns
// the outer bottom edge back into the frame's, so with a decoration 30 high an outer y of 180
// gives a frame y of 210.
Rect Window::KeptInsideWorkArea(const Rect& frame) const
{
  const Size d = DecorationSize();
  const Rect kept = KeepInside(WithDecoration(frame, d), WorkAreaFor(WithDecoration(mFrame, d)));
  return {kept.x, kept.y + d.h, frame.w, frame.h};
}

// With the frame's left edge at 100 and top at 600, a decoration of 10 by 30 and a work area {0,
// 0, 1000, 800}, the room is 1000 - 100 - 10 = 890 wide and 600 - 30 - 0 = 570 high. When there is
// no work area, room is left untouched and the result is false.
bool Window::RoomInWorkArea(Size* room) const
{
  const Size d = DecorationSize();
  const Rect area = WorkAreaFor(WithDecoration(mFrame, d));
  if (area.IsEmpty()) return false;
  // The decoration's top-left corner stays; its right and bottom edges go as far as the area's.
  *room = {area.MaxX() - mFrame.x - d.w, mFrame.MaxY() - d.h - area.y};
  return true;
}

void Window::ResizeBacking()
{
  if (mBacking) cairo_surface_destroy(Surface(mBacking));
  const Size content = ContentSize();
  // Rounding up covers a last partial pixel: 100.5 points at scale 1.5 are 150.75, so 151 pixels.
  // At least one pixel a side keeps an empty content area from giving an empty surface.
  const int w = std::max(1, (int)std::ceil(content.w * mScale));
  const int h = std::max(1, (int)std::ceil(content.h * mScale));
  // A frame beyond any screen keeps a bounded store; what lies outside it is not drawn.
  mBacking = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::min(w, kMaxBacking), std::min(h, kMaxBacking));
  auto g = BackingGraphics();
  if (g)
  {
    g->SetFillColor({232 / 255.0, 232 / 255.0, 232 / 255.0, 1});
    g->FillRect({0, 0, content.w, content.h});
  }
  // The new surface holds none of the old picture, so everything has to be drawn again.
  if (mContent) mContent->SetNeedsDisplay(true);
}

// --- menu bar -------------------------------------------------------------------------------

Menu* Window::MenuBar() const { return mMenuBar.get(); }

void Window::SetMenuBar(Menu* menu)
{
  if (menu == mMenuBar.get()) return;
  mMenuBar = menu;
  UpdateMenuBar();
}

void Window::UpdateMenuBar()
{
  // Without a native window, or once closed, the bar counts as 0 high, so space taken earlier is
  // given back.
  const double height = mNative && !mClosed ? mNative->ShowMenuBar(mMenuBar.get()) : 0;
  if (height == mBarHeight) return;
  // The content keeps its size; the frame's top edge stays where it was.
  Rect f = mFrame;
  // When a bar 25 high appears on a frame with y 100 and height 400, the height becomes 425 and y
  // 75; the top edge stays at 500.
  f.h += height - mBarHeight;
  f.y -= height - mBarHeight;
  // Stored before SetFrame, so a hook that comes back here compares with the new height and does
  // not grow the frame twice.
  mBarHeight = height;
  SetFrame(f, mVisible);
}

// --- ordering ---------------------------------------------------------------------------------

void Window::OrderFront()
{
  if (mClosed) return;
  auto& o = Ordered();
  // Removing first keeps a single entry per window, and also puts back one that is not in the
  // list.
  o.erase(std::remove(o.begin(), o.end(), this), o.end());
  o.insert(o.begin(), this);
  mVisible = true;
  mMiniaturized = false;
  if (mNative) mNative->Show();
  kit::StartupMark("window shown");
  DisplayIfNeeded();
}

// The window keeps its place in the order and is only marked invisible. If it was key, no other
// window becomes key in its stead.
void Window::OrderOut()
{
  mVisible = false;
  if (mNative) mNative->Hide();
  if (g_keyWindow == this) SetKey(false);
}

void Window::MakeKeyAndOrderFront()
{
  OrderFront();
  // Checked again because OrderFront does nothing on a closed window, and the drawing it starts
  // may close an open one.
  if (!mClosed) SetKey(true);
}

// With present false the window becomes key in the model without asking the native window to come
// forward.
void Window::SetKey(bool key, bool present)
{
  Ref<Window> keep(this);
  if (key)
  {
    if (g_keyWindow == this) return;
    if (Window* old = g_keyWindow)
    {
      // Cleared before the old window is told, so its hook finds no key window and not itself. The
      // new one is set before DidBecomeKey for the same reason.
      g_keyWindow = nullptr;
      old->DidResignKey();
    }
    g_keyWindow = this;
    if (mNative && present) mNative->Present();
    DidBecomeKey();
    Application::NoteKeyWindowChanged();
    if (mNative) NoteAccessibleFocus();
  }
  else if (g_keyWindow == this)
  {
    g_keyWindow = nullptr;
    DidResignKey();
    Application::NoteKeyWindowChanged();
    if (mNative) NoteAccessibleFocus();
  }
}

void Window::Miniaturize()
{
  mMiniaturized = true;
  OrderOut();
}

// Switches between the first screen's visible frame and the frame saved before zooming. With no
// screens the state stays as it was, so a later call can still zoom.
void Window::Zoom()
{
  if (mZoomed)
  {
    mZoomed = false;
    SetFrame(mUnzoomedFrame, true);
    return;
  }
  auto screens = Screens();
  if (screens.empty()) return;
  mUnzoomedFrame = mFrame;
  mZoomed = true;
  SetFrame(screens[0].visibleFrame, true);
}

void Window::Close()
{
  if (mClosed) return;
  // The lists and the parent may hold the last references, and members are still used after those
  // are dropped.
  Ref<Window> keep(this);
  // Hiding comes before mNative is reset, so the native window is still there to be hidden and the
  // key state is given up while the window still counts as open.
  OrderOut();
  if (mParent) mParent->RemoveChildWindow(this);
  mClosed = true;
  mNative.reset();
  auto& o = Ordered();
  o.erase(std::remove(o.begin(), o.end(), this), o.end());
  auto& l = WindowList();
  l.erase(std::remove(l.begin(), l.end(), Ref<Window>(this)), l.end());
}

// Asks ShouldClose, which can refuse; Close itself does not ask.
void Window::PerformClose()
{
  Ref<Window> keep(this);
  if (!mClosed && ShouldClose()) Close();
}

void Window::SetTitle(const std::string& title)
{
  mTitle = title;
  if (mNative) mNative->ApplyTitle();
}

void Window::AddChildWindow(Window* child)
{
  if (!child || child == this || child->mParent == this) return;
  // A child has one parent at a time, so it leaves the old one before this window takes its
  // reference.
  if (child->mParent) child->mParent->RemoveChildWindow(child);
  mChildren.push_back(Ref<Window>(child));
  child->mParent = this;
}

void Window::RemoveChildWindow(Window* child)
{
  auto it = std::find(mChildren.begin(), mChildren.end(), Ref<Window>(child));
  if (it == mChildren.end()) return;
  // The child is updated before the erase, which may drop the last reference to it.
  child->mParent = nullptr;
  mChildren.erase(it);
}

void Window::SetDialogOwner(Window* owner, bool modal)
{
  // The owner is kept as a plain pointer without a reference, so it may go away first. Naming the
  // window as its own owner counts as having none.
  mDialogOwner = owner == this ? nullptr : owner;
  mModal = modal;
  mIsDialog = true;
  if (mNative) mNative->ApplyDialogOwner();
}

Window* Window::DialogOwner() const
{
  // IsLive has to come first: it looks only at the address, while IsClosed reads the object. A
  // closed owner is reported as null even while it still exists.
  return IsLive(mDialogOwner) && !mDialogOwner->IsClosed() ? mDialogOwner : nullptr;
}

// --- drawing ----------------------------------------------------------------------------------

bool Window::ViewsNeedDisplay() const { return mContent && !DirtyInBase(mContent.get()).IsEmpty(); }

void Window::Display()
{
  if (mContent) mContent->SetNeedsDisplay(true);
  DisplayIfNeeded();
}

// Gathers the dirty area, repaints it in the backing store and passes it to the native window. The
// store is drawn with y upward but shown top-down, so in a content area 400 high a dirty part at y
// 50, 100 high, is queued at 400 - 150 = 250.
void Window::DisplayIfNeeded(bool dirtyOnly)
{
  Ref<Window> keep(this);
  if (!mContent) return;
  const Size area = ContentSize();
  const Rect dirty = DirtyInBase(mContent.get()).Intersect({0, 0, area.w, area.h});
  if (dirty.IsEmpty())
  {
    // Marks on hidden views or outside the content area give nothing to draw, and are dropped
    // here.
    ClearDirty(mContent.get());
    return;
  }
  Ref<View> content = mContent;
  // Cleared before drawing, not after, so that a view marked by some Draw in this pass stays dirty
  // for the next one.
  ClearDirty(content.get());
  auto g = BackingGraphics();
  if (!g) return;
  g->Translate(0, area.h);
  g->Scale(1, -1);
  g->SetFillColor({232 / 255.0, 232 / 255.0, 232 / 255.0, 1});
  // The background is painted first because views that are not opaque let it show through, and the
  // old picture would otherwise remain under them.
  g->FillRect(dirty);
  DrawTree(content.get(), *g, dirty);
  mNeedsDisplay = false;
  // Only what was drawn is shown again, when asked and nothing drew outside the cycle.
  if (mNeedsFlush || !dirtyOnly)
    FlushWindow();
  else if (mNative)
    mNative->QueueDrawArea({dirty.x, area.h - dirty.MaxY(), dirty.w, dirty.h});
}

// Draws each visible view that touches the area, not only the dirty ones, since they share the
// pixels that were just filled. Parents come before their subviews, and later subviews cover
// earlier ones.
void Window::DrawTree(View* v, Graphics& g, const Rect& clipBase)
{
  if (v->IsHidden()) return;
  const Rect local = LocalDirty(v, clipBase);
  if (local.IsEmpty()) return;
  Ref<View> keep(v);
  const Rect f = v->Frame();
  // The content view has no superview; the window base above it runs y upward, so it counts as
  // unflipped.
  const bool parentFlipped = v->Superview() ? v->Superview()->IsFlipped() : false;
  g.SaveState();
  if (v->IsFlipped() == parentFlipped)
    g.Translate(f.x, f.y);
  else
  {
    g.Translate(f.x, f.y + f.h);
    g.Scale(1, -1);
  }
  g.Translate(-v->BoundsOrigin().x, -v->BoundsOrigin().y);
  // Clips add up within the saved state, so a subview can't draw outside its ancestors;
  // RestoreState lifts the clip again for the next sibling.
  g.ClipToRect(local);
  v->Draw(g, local);
  // The list may change while views draw: walk a copy.
  const std::vector<Ref<View>> subs = v->Subviews();
  // The copy keeps a removed subview alive, and the parent test keeps it from being drawn. One
  // added during the loop is not in the copy; AddSubview marked it dirty, so the next cycle draws
  // it.
  for (auto& s : subs)
    if (s->Superview() == v) DrawTree(s.get(), g, clipBase);
  g.RestoreState();
}

void Window::FlushWindow()
{
  mNeedsFlush = false;
  if (mNative) mNative->QueueDraw();
}

// Makes a fresh context on each call, so no transform or clip carries over from earlier drawing.
// It is scaled to take points, with y downward as cairo has it; callers add the flip.
std::unique_ptr<Graphics> Window::BackingGraphics()
{
  if (!mBacking) return nullptr;
  cairo_t* cr = cairo_create(Surface(mBacking));
  // cairo_create returns a context in an error state, not null, when the surface is unusable, so
  // the status has to be checked.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
  {
    cairo_destroy(cr);
    return nullptr;
  }
  cairo_scale(cr, mScale, mScale);
  auto g = std::make_unique<Graphics>(cr);
  cairo_destroy(cr);
  return g;
}

// Takes pixels, not points, counted from the top left. A position outside the store gives 0, which
// differs from black (0xFF000000) because the top byte is set on every real pixel; RGB24 leaves
// that byte undefined.
uint32_t Window::BackingPixel(int x, int y) const
{
  cairo_surface_t* s = Surface(mBacking);
  if (!s || x < 0 || y < 0 || x >= BackingWidth() || y >= BackingHeight()) return 0;
  // cairo may hold back drawing, so it must be flushed before the memory is read directly. Rows
  // are stride bytes apart, which can be more than the width needs.
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x] | 0xFF000000u;
}

int Window::BackingWidth() const { return mBacking ? cairo_image_surface_get_width(Surface(mBacking)) : 0; }

int Window::BackingHeight() const { return mBacking ? cairo_image_surface_get_height(Surface(mBacking)) : 0; }

// Writes the store as it stands; areas marked dirty but not yet drawn show their old content.
bool Window::WriteBackingPng(const std::string& path) const
{
  return mBacking && cairo_surface_write_to_png(Surface(mBacking), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

unsigned long Window::NativeId() const { return mNative ? mNative->XId() : 0; }

// --- events ----------------------------------------------------------------------------------

namespace {
// One handler serves all windows. While none is set, KeyEquivalentItem returns an empty choice and
// the key goes on to the views.
Menu::Choice (*gKeyEquivalentHandler)(Window*, const Event&) = nullptr;
}  // namespace

void Window::SetKeyEquivalentHandler(Menu::Choice (*handler)(Window*, const Event&))
{
  gKeyEquivalentHandler = handler;
}

Menu::Choice Window::KeyEquivalentItem(const Event& key)
{
  if (!gKeyEquivalentHandler) return {};
  Ref<Window> keep(this);
  return gKeyEquivalentHandler(this, key);
}

// A click on a shown window that is not key makes it key; the view under the click says
// whether the click reaches it as well. False when the click only activated the window.
bool Window::ActivateByClick(View* target, const Event& e)
{
  if (!mVisible || IsKey()) return true;
  Ref<View> keep(target);
  // Asked before the window becomes key, while the view can still tell that this click is the
  // activating one. A click that hits no view only activates.
  const bool deliver = target && target->AcceptsFirstMouse(e);
  MakeKeyAndOrderFront();
  // Becoming key runs hooks and draws, which may take the view out of this window; the click is
  // then not delivered.
  return deliver && View::IsLive(target) && target->GetWindow() == this;
}

void Window::SetHoverView(View* v, const Event& e)
{
  // mHoverView holds no reference, so a view that has been destroyed since is treated as none and
  // gets no exit event.
  View* old = mHoverView && View::IsLive(mHoverView) ? mHoverView : nullptr;
  if (v == old) return;
  // Set before the exit event is sent: if that handler moves the hover view on, the test below
  // sees it and sends no enter event to a view already left.
  mHoverView = v;
  Event crossing = e;
  if (old)
  {
    Ref<View> keepOld(old);
    crossing.type = Event::Type::MouseExited;
    old->MouseExited(crossing);
  }
  if (v && v == mHoverView)
  {
    Ref<View> keepNew(v);
    crossing.type = Event::Type::MouseEntered;
    v->MouseEntered(crossing);
  }
}

bool Window::PerformKeyEquivalent(const Event& key)
{
  Ref<Window> keep(this);
  const Menu::Choice item = KeyEquivalentItem(key);
  if (!item.menu) return false;
  Menu::Activate(item.menu, item.index);
  DisplayIfNeeded();
  return true;
}

// Routes one event: hover changes first, then menu keys, then the target is chosen and called.
// Handlers need only mark what changed, since the draw at the end brings the window up to date.
void Window::SendEvent(const Event& e)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "events reach windows on the main thread: post them to the main loop");
  Ref<Window> keep(this);
  pointer::NoteEvent(e, this);
  if (!mContent) return;
  // The view under the pointer hears when the pointer comes and goes, drags included.
  if (e.type == Event::Type::MouseExited || e.type == Event::Type::MouseEntered)
  {
    SetHoverView(e.type == Event::Type::MouseEntered ? mContent->HitTest(e.location) : nullptr, e);
    DisplayIfNeeded();
    return;
  }
  if (e.IsMouse() && e.type != Event::Type::MouseUp && e.type != Event::Type::RightMouseUp &&
      e.type != Event::Type::OtherMouseUp)
    SetHoverView(mContent->HitTest(e.location), e);
  if (e.type == Event::Type::KeyDown && PerformKeyEquivalent(e)) return;
  Ref<View> target;
  switch (e.type)
  {
    case Event::Type::MouseDown:
    case Event::Type::RightMouseDown:
    case Event::Type::OtherMouseDown:
      target = mContent->HitTest(e.location);
      // Remembered beyond this event, so that the drags and the release of a click that only
      // activated the window are held back as well.
      mClickOnlyActivated = !ActivateByClick(target.get(), e);
      if (mClickOnlyActivated) return;
      // The pressed view keeps the following drags and the release, even when the pointer leaves
      // it.
      mMouseTarget = target.get();
      if (target && target->AcceptsFirstResponder()) MakeFirstResponder(target.get());
      break;
    case Event::Type::MouseDragged:
    case Event::Type::RightMouseDragged:
    case Event::Type::OtherMouseDragged:
    case Event::Type::MouseUp:
    case Event::Type::RightMouseUp:
    case Event::Type::OtherMouseUp:
      if (mClickOnlyActivated)
      {
        // A drag leaves the flag set, a release clears it; the release itself is still swallowed
        // by the return.
        mClickOnlyActivated = !(e.type == Event::Type::MouseUp || e.type == Event::Type::RightMouseUp ||
                                e.type == Event::Type::OtherMouseUp);
        return;
      }
      // If the pressed view is gone, or there was none, the view now under the pointer takes the
      // event.
      target = mMouseTarget && View::IsLive(mMouseTarget) ? mMouseTarget : mContent->HitTest(e.location);
      if (e.type == Event::Type::MouseUp || e.type == Event::Type::RightMouseUp || e.type == Event::Type::OtherMouseUp)
        mMouseTarget = nullptr;
      break;
    case Event::Type::MouseMoved:
    case Event::Type::ScrollWheel:
    case Event::Type::Magnify:
    case Event::Type::Swipe:
    case Event::Type::Rotate: target = mContent->HitTest(e.location); break;
    case Event::Type::MouseEntered:
    case Event::Type::MouseExited: break;  // handled above
    case Event::Type::KeyDown:
    // Keys that match no menu item go to the first responder, or to the content view when there is
    // none.
    case Event::Type::KeyUp: target = mFirstResponder ? mFirstResponder : mContent.get(); break;
  }
  if (!target) return;
  switch (e.type)
  {
    case Event::Type::MouseDown: target->MouseDown(e); break;
    case Event::Type::MouseUp: target->MouseUp(e); break;
    case Event::Type::MouseDragged: target->MouseDragged(e); break;
    case Event::Type::MouseMoved: target->MouseMoved(e); break;
    case Event::Type::RightMouseDown: target->RightMouseDown(e); break;
    case Event::Type::RightMouseUp: target->RightMouseUp(e); break;
    case Event::Type::ScrollWheel: target->ScrollWheel(e); break;
    case Event::Type::KeyDown: target->KeyDown(e); break;
    case Event::Type::KeyUp: target->KeyUp(e); break;
    case Event::Type::OtherMouseDown: target->OtherMouseDown(e); break;
    case Event::Type::OtherMouseUp: target->OtherMouseUp(e); break;
    case Event::Type::OtherMouseDragged: target->OtherMouseDragged(e); break;
    case Event::Type::RightMouseDragged: target->RightMouseDragged(e); break;
    case Event::Type::Magnify: target->MagnifyWithEvent(e); break;
    case Event::Type::Swipe: target->SwipeWithEvent(e); break;
    case Event::Type::Rotate: target->RotateWithEvent(e); break;
    case Event::Type::MouseEntered: target->MouseEntered(e); break;
    case Event::Type::MouseExited: target->MouseExited(e); break;
  }
  DisplayIfNeeded();
}

}  // namespace platform
