// The GTK side of a realised window (private to platform/): a GtkWindow holding one
// GtkDrawingArea that shows the backing store and turns GDK events into platform events,
// with the window's menu bar above it when it has one.
#pragma once

#include "platform/Window.h"

#include <deque>
#include <utility>

namespace platform {

struct Window::Native
{
  explicit Native(Window* owner);
  ~Native();
  void Show();
  void Hide();
  void Present();
  void ApplyFrame();
  void ApplyTitle();
  void ApplySizeLimits();
  void ApplyDialogOwner();
  void QueueDraw();
  // Only a rectangle of the drawing area (top-left coordinates, points) needs showing again.
  void QueueDrawArea(const Rect& r);
  // Shows the menu as the window's bar (null: none); answers the bar's height.
  double ShowMenuBar(Menu* menu);
  unsigned long XId() const;
  static void NotePresented(Window* w);
  static void FromSystem(Window* w, const Rect& frame);
  static void CloseRequested(Window* w);
  // The X server's keyboard focus came to the window, or left it.
  static void FocusArrived(Window* w);
  static void FocusLeft(Window* w);
  // The next press starts a new click count (one that began a drag is no click).
  static void ForgetClicks();
  // Shows a GdkCursor over the window's drawing area.
  static void ShowCursor(Window* w, void* gdkCursor);
  static Native* Of(Window* w) { return w->mNative.get(); }

  // Takes the window's content (menu bar, drawing area and the field editor's overlay) out
  // of its GtkWindow, to be placed in another window (a desktop dialog's extra area): it
  // goes on showing the backing store and feeding events, and the field editor works in
  // it. Unembed puts it back.
  void* Embed();
  void Unembed();

  // The decoration's width and height beyond the window's (Window::DecorationSize).
  Size DecorationSize() const;
  // Notes a size asked of the server (see OnConfigure).
  void NoteAsked(int width, int height);
  // Whether the server's report of the window at (x, y) (its decoration's top-left corner)
  // and of this size tells where the window is: not while a move of ours is on its way.
  bool TakesPosition(int x, int y, int width, int height);
  // True when a configure event of this size answers an older request of ours while the
  // newest is still on its way.
  bool IsStaleAnswer(int width, int height);

  Window* owner;
  void* window = nullptr;  // GtkWidget*
  void* area = nullptr;  // GtkWidget*
  void* box = nullptr;  // GtkWidget*: the bar (when there is one) above the area
  void* bar = nullptr;  // GtkWidget*
  void* overlay = nullptr;  // GtkWidget*: holds the area and, while a field is edited, the field editor
  std::deque<std::pair<int, int>> asked;  // the latest sizes asked, newest last
  bool awaiting = false;  // the newest is still unanswered
  bool embedded = false;  // the content lies in another window (Embed)
  std::pair<int, int> current{-1, -1};  // the size the server last reported
  std::pair<int, int> askedPosition{0, 0};  // the decoration's top-left corner asked last
  bool movePending = false;  // that move is still unanswered
  bool fromSystem = false;  // the frame follows the server: nothing to ask of it
};

// Places a desktop dialog centred on the window it is transient for, where that is one of
// ours (whose frame we know before the server has moved it), else lets GTK centre it.
void CentreOnParent(void* gtkWindow);
// A window manager's close request for one of our windows that is no dialog, while a
// modal window holds GTK's grab (which would drop it): it reaches the window, whose class
// decides. False for any other event.
bool CloseRequestUnderGrab(void* gdkEvent);
// Makes the drawing area an XDND target for files (Drag.cpp).
void AcceptFileDrops(Window::Native* n);
// The drawing area that shows a window: a GtkDrawingArea whose accessible shows the
// window's view tree to assistive technology (AccessibleAtk.cpp).
void* NewViewArea(Window* owner);
// Tells assistive technology where the keyboard focus is now, when it moved.
void NoteAccessibleFocus();
// Makes the window's key status follow the X server's keyboard focus (WindowFocus.cpp).
void FollowXFocus(Window::Native* n);

}  // namespace platform
