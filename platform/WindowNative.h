// The GTK side of a realised window (private to platform/): a GtkWindow holding one
// GtkDrawingArea that shows the backing store and turns GDK events into platform events.
#pragma once

#include "platform/Window.h"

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
  void QueueDraw();
  unsigned long XId() const;
  static void NotePresented(Window* w);
  static void FromSystem(Window* w, const Rect& frame);
  static void CloseRequested(Window* w);
  // Shows a GdkCursor over the window's drawing area.
  static void ShowCursor(Window* w, void* gdkCursor);
  static Native* Of(Window* w) { return w->mNative.get(); }

  Window* owner;
  void* window = nullptr;  // GtkWidget*
  void* area = nullptr;  // GtkWidget*
};

// Makes the drawing area an XDND target for files (Drag.cpp).
void AcceptFileDrops(Window::Native* n);

}  // namespace platform
