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
#include "platform/Ref.h"
#include "platform/View.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Event;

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
  View* ContentView() const { return m_content.get(); }
  // The view becomes the content view, sized to the content area (null leaves none).
  void SetContentView(View* view);
  View* FirstResponder() const { return m_firstResponder; }
  // Moves the focus; null makes the window itself the first responder. False when the
  // view is not in this window or refuses.
  bool MakeFirstResponder(View* view);

  // --- frame ------------------------------------------------------------------------------
  Rect Frame() const { return m_frame; }
  void SetFrame(const Rect& frame, bool display);
  Size MinSize() const { return m_minSize; }
  Size MaxSize() const { return m_maxSize; }
  void SetMinSize(Size s) { m_minSize = s; }
  void SetMaxSize(Size s) { m_maxSize = s; }
  unsigned StyleMask() const { return m_styleMask; }
  Point ConvertBaseToScreen(Point p) const { return {p.x + m_frame.x, p.y + m_frame.y}; }
  Point ConvertScreenToBase(Point p) const { return {p.x - m_frame.x, p.y - m_frame.y}; }
  double BackingScale() const { return m_scale; }
  Rect ConvertRectToBacking(const Rect& r) const
  {
    return {r.x * m_scale, r.y * m_scale, r.w * m_scale, r.h * m_scale};
  }

  // --- ordering and state -----------------------------------------------------------------
  bool IsVisible() const { return m_visible; }
  bool IsKey() const { return KeyWindow() == this; }
  void OrderFront();
  void OrderOut();
  void MakeKeyAndOrderFront();
  void Miniaturize();
  bool IsMiniaturized() const { return m_miniaturized; }
  bool IsZoomed() const { return m_zoomed; }
  void Zoom();
  // Hides the window and takes it out of the window list (the list's reference goes).
  void Close();
  // The close button: the window's class decides (ShouldClose), then it closes.
  void PerformClose();
  bool IsClosed() const { return m_closed; }
  const std::string& Title() const { return m_title; }
  void SetTitle(const std::string& title);
  int Level() const { return m_level; }
  void SetLevel(int level) { m_level = level; }
  Window* ParentWindow() const { return m_parent; }
  const std::vector<Ref<Window>>& ChildWindows() const { return m_children; }
  void AddChildWindow(Window* child);
  void RemoveChildWindow(Window* child);

  // --- drawing ----------------------------------------------------------------------------
  // Draws every view that needs display into the backing store, parent first.
  void DisplayIfNeeded();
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
  bool IsRealised() const { return m_native != nullptr; }
  // The X window id of a realised window, 0 otherwise.
  unsigned long NativeId() const;
  // How many times the realised window has shown the backing store (GTK draw signals).
  int PresentCount() const { return m_presents; }

  // --- events -----------------------------------------------------------------------------
  // Routes an event (location in base coordinates) to the view tree: mouse events to the
  // view under the pointer, or to the view that took the button press until its release;
  // keys to the first responder.
  void SendEvent(const Event& event);
  // Key presses are first offered to this handler (the window layer's menu key
  // equivalents); when it answers true the key goes no further.
  static void SetKeyEquivalentHandler(bool (*handler)(Window*, const Event&));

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
  void NoteViewDirty() { m_needsDisplay = true; }
  void SetKey(bool key);
  void Realise();

  Rect m_frame;
  unsigned m_styleMask;
  Ref<View> m_content;
  View* m_firstResponder = nullptr;
  View* m_mouseTarget = nullptr;
  Size m_minSize{1, 1};
  Size m_maxSize{1e6, 1e6};
  double m_scale = 1;
  bool m_visible = false;
  bool m_closed = false;
  bool m_miniaturized = false;
  bool m_zoomed = false;
  bool m_needsDisplay = false;
  bool m_needsFlush = false;
  Rect m_unzoomedFrame;
  std::string m_title;
  int m_level = 0;
  Window* m_parent = nullptr;
  std::vector<Ref<Window>> m_children;
  void* m_backing = nullptr;  // cairo_surface_t*
  std::unique_ptr<Native> m_native;
  int m_presents = 0;
};

}  // namespace platform
