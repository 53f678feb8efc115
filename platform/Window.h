// A top-level window: a content view and a backing store (a cairo image surface at device
// scale) that the view tree is drawn into. Once a display has been opened (Display.h) a
// window is realised as a GtkWindow with one GtkDrawingArea, which shows the backing store
// and feeds events into the view tree; without one it stays a model that tests drive
// through the same entry points.
//
// Frames are in screen coordinates: origin at the bottom left of the primary screen,
// y upward. Under a bare X server there is no title bar, so the frame is the content area.
//
// Main thread only. The window list holds a reference to every open window until Close.
#pragma once

#include "platform/Geometry.h"
#include "platform/Graphics.h"
#include "platform/Menu.h"
#include "platform/Ref.h"
#include "platform/View.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Event;
class Menu;

class Window : public RefCounted
{
public:
  enum : unsigned
  {
    kTitled = 1,
    kClosable = 2,
    kMiniaturizable = 4,
    kResizable = 8,
  };

  // A new hidden window with an empty content view of the frame's size, in the window list.
  Window(const Rect& frame, unsigned styleMask);
  static bool IsLive(const void* p);

  // Open windows in the order they were made, and front to back.
  static std::vector<Window*> Windows();
  static std::vector<Window*> OrderedWindows();
  static Window* KeyWindow();

  // --- content ----------------------------------------------------------------------------
  View* ContentView() const { return mContent.get(); }
  // The view becomes the content view, sized to the content area (null leaves none).
  void SetContentView(View* view);
  View* FirstResponder() const { return mFirstResponder; }
  // Whether the keyboard has moved the focus in this window, so that controls show their
  // focus ring (the mouse alone shows none).
  bool ShowsFocusRing() const { return mFocusRing; }
  void SetShowsFocusRing(bool on) { mFocusRing = on; }
  // Moves the focus; null makes the window itself the first responder. False when the
  // view is not in this window or refuses.
  bool MakeFirstResponder(View* view);

  // --- frame ------------------------------------------------------------------------------
  Rect Frame() const { return mFrame; }
  void SetFrame(const Rect& frame, bool display);
  Size MinSize() const { return mMinSize; }
  Size MaxSize() const { return mMaxSize; }
  void SetMinSize(Size s);
  void SetMaxSize(Size s);
  // The limits a resize by the user keeps to: MinSize and MaxSize unless the window's
  // class decides otherwise. A realised window gives them to the window manager as size
  // hints and takes a size that the server reports beyond them back into them (under a
  // bare X server nothing else would).
  virtual Size ResizeMinSize() { return mMinSize; }
  virtual Size ResizeMaxSize() { return mMaxSize; }
  // Gives the limits to the window manager again (when they may have changed).
  void UpdateSizeLimits();
  // What a window manager adds around the frame (title bar, borders), once the window is
  // shown; zero without one. The frame's left and top edges are those of this decoration:
  // a window manager puts the decoration's top-left corner where the frame says.
  Size DecorationSize() const;
  // The frame, moved back inside the work area of the screen the window is on now where it
  // would leave it, its decoration included (KeepInside, Screen.h).
  Rect KeptInsideWorkArea(const Rect& frame) const;
  // The largest frame size that keeps the window's top-left corner where it is and its
  // decoration inside the work area of the screen it is on now (smaller than the frame where
  // the window already reaches past that area); false without screens.
  bool RoomInWorkArea(Size* room) const;
  // While the user resizes the window by dragging inside it (the editor's corner handle):
  // the window layer then keeps the window where it is and moves nothing into the work area,
  // which would move the window under the pointer and lengthen the drag's next step.
  void SetInLiveResize(bool on) { mLiveResize = on; }
  bool InLiveResize() const { return mLiveResize; }
  unsigned StyleMask() const { return mStyleMask; }
  Point ConvertBaseToScreen(Point p) const { return {p.x + mFrame.x, p.y + mFrame.y}; }
  Point ConvertScreenToBase(Point p) const { return {p.x - mFrame.x, p.y - mFrame.y}; }
  double BackingScale() const { return mScale; }
  Rect ConvertRectToBacking(const Rect& r) const { return {r.x * mScale, r.y * mScale, r.w * mScale, r.h * mScale}; }

  // --- ordering and state -----------------------------------------------------------------
  bool IsVisible() const { return mVisible; }
  bool IsKey() const { return KeyWindow() == this; }
  void OrderFront();
  void OrderOut();
  void MakeKeyAndOrderFront();
  void Miniaturize();
  bool IsMiniaturized() const { return mMiniaturized; }
  bool IsZoomed() const { return mZoomed; }
  void Zoom();
  // Hides the window and takes it out of the window list (the list's reference goes).
  void Close();
  // The close button: the window's class decides (ShouldClose), then it closes.
  void PerformClose();
  bool IsClosed() const { return mClosed; }
  const std::string& Title() const { return mTitle; }
  void SetTitle(const std::string& title);
  int Level() const { return mLevel; }
  void SetLevel(int level) { mLevel = level; }
  Window* ParentWindow() const { return mParent; }
  const std::vector<Ref<Window>>& ChildWindows() const { return mChildren; }
  void AddChildWindow(Window* child);
  void RemoveChildWindow(Window* child);
  // Makes the window a dialog of owner (null: of none): kept above it and centred on it by a
  // window manager, told to it as a dialog, and, without kResizable, of the one size its
  // frame gives. modal: while it is shown no other window of the application takes input,
  // their menu bars included.
  void SetDialogOwner(Window* owner, bool modal);
  // The owner given to SetDialogOwner while it is open, else null.
  Window* DialogOwner() const;
  bool IsDialog() const { return mIsDialog; }
  // A dialog whose size the user cannot change.
  bool IsFixedSize() const { return mIsDialog && !(mStyleMask & kResizable); }

  // --- menu bar ---------------------------------------------------------------------------
  // The menu shown as a bar above the content area, or none. On a display the bar is a
  // GtkMenuBar and the content area keeps its size: the frame grows or shrinks by the bar's
  // height, its top edge staying put. Without a display there is no bar (height 0).
  void SetMenuBar(Menu* menu);
  Menu* MenuBar() const;
  // Rebuilds the bar's top level from the model (submenus refill themselves as they open).
  void UpdateMenuBar();
  double MenuBarHeight() const { return mBarHeight; }
  // The content area: the frame without the menu bar.
  Size ContentSize() const { return {mFrame.w, std::max(0.0, mFrame.h - mBarHeight)}; }

  // --- drawing ----------------------------------------------------------------------------
  // Draws every view that needs display into the backing store, parent first, and shows it.
  // dirtyOnly: the realised window repaints only what was drawn, for a view that presents its
  // own frames piece by piece (what the window layer's views draw may reach further).
  void DisplayIfNeeded(bool dirtyOnly = false);
  // Marks everything and draws it.
  void Display();
  bool ViewsNeedDisplay() const;
  // Shows what was drawn into the backing store (on a display: asks GTK to repaint).
  void FlushWindow();
  // A context on the whole backing store (top-down, in points).
  std::unique_ptr<Graphics> BackingGraphics();
  // One backing-store pixel as 0xAARRGGBB (premultiplied), 0 outside.
  uint32_t BackingPixel(int x, int y) const;
  int BackingWidth() const;
  int BackingHeight() const;
  bool WriteBackingPng(const std::string& path) const;

  // --- display ----------------------------------------------------------------------------
  bool IsRealised() const { return mNative != nullptr; }
  // The X window id of a realised window, 0 otherwise.
  unsigned long NativeId() const;
  // How many times the realised window has shown the backing store (GTK draw signals).
  int PresentCount() const { return mPresents; }

  // --- events -----------------------------------------------------------------------------
  // Routes an event (location in base coordinates) to the view tree: mouse events to the
  // view under the pointer, or to the view that took the button press until its release;
  // keys to the first responder.
  void SendEvent(const Event& event);
  // Key presses are first offered to this handler (the window layer's menu key
  // equivalents): it answers the menu item the key stands for in the window, or a null
  // menu. That item runs through Menu::Activate, as a click on it would, and the key goes
  // no further.
  static void SetKeyEquivalentHandler(Menu::Choice (*handler)(Window*, const Event&));
  // The item a key press stands for, without running it (an open menu closes first).
  Menu::Choice KeyEquivalentItem(const Event& key);
  // Offers a key press to that handler alone (the field editor's keys); true when taken.
  bool PerformKeyEquivalent(const Event& key);

protected:
  ~Window() override;
  // Hooks for window classes of the window layer.
  virtual bool ShouldClose() { return true; }
  virtual void DidResize() {}
  virtual void DidMove() {}
  virtual void DidBecomeKey() {}
  virtual void DidResignKey() {}

public:
  struct Native;  // the GTK side (platform/ only)

private:
  friend struct Native;
  friend class View;
  void ResizeBacking();
  void DrawTree(View* v, Graphics& g, const Rect& clipBase);
  void NoteViewDirty() { mNeedsDisplay = true; }
  // present: also give the realised window the X server's keyboard focus (not when the
  // change follows that focus).
  void SetKey(bool key, bool present = true);
  void Realise();
  bool ActivateByClick(View* target, const Event& e);
  // Sends the old view under the pointer MouseExited and the new one MouseEntered.
  void SetHoverView(View* v, const Event& e);

  Rect mFrame;
  unsigned mStyleMask;
  Ref<View> mContent;
  View* mFirstResponder = nullptr;
  View* mMouseTarget = nullptr;
  bool mClickOnlyActivated = false;  // the buttons go no further until released
  View* mHoverView = nullptr;  // the view under the pointer (weak: checked with View::IsLive)
  Size mMinSize{1, 1};
  Size mMaxSize{1e6, 1e6};
  double mScale = 1;
  bool mVisible = false;
  bool mClosed = false;
  bool mMiniaturized = false;
  bool mZoomed = false;
  bool mLiveResize = false;
  bool mNeedsDisplay = false;
  bool mNeedsFlush = false;
  Rect mUnzoomedFrame;
  std::string mTitle;
  int mLevel = 0;
  Window* mParent = nullptr;
  std::vector<Ref<Window>> mChildren;
  Window* mDialogOwner = nullptr;  // weak: checked with IsLive
  bool mModal = false;
  bool mIsDialog = false;
  bool mFocusRing = false;  // SetDialogOwner made it a dialog
  void* mBacking = nullptr;  // cairo_surface_t*
  std::unique_ptr<Native> mNative;
  int mPresents = 0;
  Ref<Menu> mMenuBar;
  double mBarHeight = 0;
};

}  // namespace platform
