// Mouse cursors: the theme's cursors by shape, cursors made from images with a hot spot, the
// one current cursor (shown over every realised window) and hiding it. Without a display a
// cursor is a model that remembers what it would show. Main thread only.
#pragma once

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Ref.h"

namespace platform {

class Window;

class Cursor : public RefCounted
{
public:
  enum class Shape
  {
    Arrow,
    IBeam,
    ResizeUp,
    ResizeLeftRight,
    ResizeUpDown,
    OpenHand,
    Image,  // made from a picture
  };

  // The theme's cursor of a shape: the same object on every call, kept for the process.
  static Cursor* Standard(Shape shape);
  // A new cursor showing an image (straight alpha) with its hot spot in image pixels from the
  // top left; null without an image.
  static Ref<Cursor> FromImage(Image* image, Point hotSpot);
  static bool IsLive(const void* p);

  // The current cursor: the arrow until another is set.
  static Cursor* Current();
  // Makes this the current cursor over every window of the application.
  void Set();
  // Hides or shows the current cursor over the application's windows.
  static void SetHidden(bool hidden);
  static bool IsHidden();

  Shape GetShape() const { return mShape; }
  Point HotSpot() const { return mHotSpot; }
  Image* GetImage() const { return mImage.get(); }

  // Shows the current cursor (or none while hidden) over a newly realised window.
  static void ApplyTo(Window* w);

private:
  Cursor(Shape shape, Image* image, Point hotSpot);
  ~Cursor() override;
  void* Native();  // GdkCursor*, made on first use on a display

  Shape mShape;
  Ref<Image> mImage;
  Point mHotSpot;
  void* mNative = nullptr;
};

}  // namespace platform
