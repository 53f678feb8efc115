// Cursors on GDK: theme cursors by name (with the core X cursor of the same look when the
// theme has none), image cursors from a pixbuf, one current cursor applied to the drawing
// area of every realised window, and a blank cursor while hidden.
#include "platform/Cursor.h"

#include "platform/Display.h"
#include "platform/Window.h"
#include "platform/WindowNative.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <unordered_set>

namespace platform {
namespace {

// Keeps one current cursor and one hidden flag for the whole process, and pushes every change of
// either to all windows through ApplyTo. ApplyTo picks the blank cursor or the current one, whose
// GDK object Native makes on first need and then keeps. The set here holds the address of each
// existing Cursor, entered by the constructor and removed by the destructor, for IsLive to
// consult.
std::unordered_set<const void*>& LiveCursors()
{
  static std::unordered_set<const void*> live;
  return live;
}

// Null until the first Set, when Current answers with the standard arrow; the reference keeps the
// current cursor alive after its maker lets go.
Ref<Cursor> g_current;
bool g_hidden = false;

struct ThemeName
{
  const char* name;
  GdkCursorType core;
};

ThemeName ThemeNameOf(Cursor::Shape s)
{
  switch (s)
  {
    case Cursor::Shape::IBeam: return {"text", GDK_XTERM};
    case Cursor::Shape::ResizeUp: return {"n-resize", GDK_TOP_SIDE};
    case Cursor::Shape::ResizeLeftRight: return {"ew-resize", GDK_SB_H_DOUBLE_ARROW};
    case Cursor::Shape::ResizeUpDown: return {"ns-resize", GDK_SB_V_DOUBLE_ARROW};
    case Cursor::Shape::OpenHand: return {"grab", GDK_HAND1};
    default: return {"default", GDK_LEFT_PTR};
  }
}

GdkCursor* BlankCursor()
{
  static GdkCursor* blank = gdk_cursor_new_for_display(gdk_display_get_default(), GDK_BLANK_CURSOR);
  return blank;
}

}  // namespace

Cursor::Cursor(Shape shape, Image* image, Point hotSpot) : mShape(shape), mImage(image), mHotSpot(hotSpot)
{
  LiveCursors().insert(this);
}

Cursor::~Cursor()
{
  LiveCursors().erase(this);
  if (mNative) g_object_unref(mNative);
}

// Compares the address without dereferencing it, so p may point to a cursor already destroyed. A
// new cursor at a reused address counts as live.
bool Cursor::IsLive(const void* p) { return p && LiveCursors().count(p) != 0; }

Cursor* Cursor::Standard(Shape shape)
{
  // One slot for each shape before Image, which must therefore stay last in the enum. Image itself
  // has no picture here and falls back to slot 0, the arrow.
  static Ref<Cursor> made[(int)Shape::Image];
  const int i = shape == Shape::Image ? 0 : (int)shape;
  if (!made[i]) made[i] = Ref<Cursor>(new Cursor((Shape)i, nullptr, {}));
  return made[i].get();
}

Ref<Cursor> Cursor::FromImage(Image* image, Point hotSpot)
{
  // Native dereferences the image of an Image-shaped cursor, so none may be made without one.
  if (!image) return nullptr;
  return Ref<Cursor>(new Cursor(Shape::Image, image, hotSpot));
}

void* Cursor::Native()
{
  // Without a display this returns null but records no failure, so a later call can still make the
  // cursor.
  if (mNative || !IsDisplayOpen()) return mNative;
  GdkDisplay* d = gdk_display_get_default();
  if (mShape == Shape::Image)
  {
    auto* s = static_cast<cairo_surface_t*>(mImage->NativeSurface());
    mNative = gdk_cursor_new_from_surface(d, s, mHotSpot.x, mHotSpot.y);
  }
  else
  {
    const ThemeName t = ThemeNameOf(mShape);
    mNative = gdk_cursor_new_from_name(d, t.name);
    if (!mNative) mNative = gdk_cursor_new_for_display(d, t.core);
  }
  return mNative;
}

Cursor* Cursor::Current() { return g_current ? g_current.get() : Standard(Shape::Arrow); }

// While hidden, this only records the cursor: windows stay blank until SetHidden(false).
void Cursor::Set()
{
  g_current = Ref<Cursor>(this);
  for (Window* w : Window::Windows()) ApplyTo(w);
}

// A flag, not a count: one show undoes any number of hides.
void Cursor::SetHidden(bool hidden)
{
  g_hidden = hidden;
  for (Window* w : Window::Windows()) ApplyTo(w);
}

bool Cursor::IsHidden() { return g_hidden; }

void Cursor::ApplyTo(Window* w)
{
  // An unrealised window is skipped, so it needs this call once it is realised.
  if (!w || !w->IsRealised()) return;
  void* c = g_hidden ? BlankCursor() : Current()->Native();
  Window::Native::ShowCursor(w, c);
}

}  // namespace platform
