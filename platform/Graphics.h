// A 2-D drawing context: a cairo context behind calls shaped after what the window layer
// draws with (state, transforms, clipping, fills and strokes of rectangles, ellipses and
// paths, images, pixel buffers and lines of text). Contexts are top-down: y grows
// downward, as on every cairo surface.
#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <memory>

namespace platform {

class Image;
class TextLine;

struct Color
{
  double r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
};

class Graphics
{
public:
  enum class PathMode
  {
    Fill,
    Stroke,
    FillStroke
  };
  enum class Composite
  {
    Copy,
    SourceOver
  };

  // A context drawing into caller-owned pixels: 32-bit native-endian words 0xXXRRGGBB
  // (the top byte ignored), rows of stride bytes. Null for sizes that cairo refuses.
  static std::unique_ptr<Graphics> CreateForPixels(void* pixels, int width, int height, int stride);
  // The row length in bytes that CreateForPixels wants for width pixels (-1 when too wide).
  static int StrideForWidth(int width);

  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  void SaveState();
  void RestoreState();
  void Translate(double dx, double dy);
  void Scale(double sx, double sy);
  // Intersects the clip with the rectangle (in current user space).
  void ClipToRect(const Rect& r);
  // How many device pixels one point covers (the larger axis).
  double DeviceScale() const;

  void SetFillColor(const Color& c);
  void SetStrokeColor(const Color& c);
  void SetLineWidth(double w);
  double LineWidth() const;

  void FillRect(const Rect& r);
  void StrokeRect(const Rect& r);
  void FillEllipseInRect(const Rect& r);
  void StrokeEllipseInRect(const Rect& r);

  void BeginPath();
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  // Draws and then clears the current path.
  void DrawPath(PathMode mode);

  // Draws the whole image scaled into dst, without interpolation unless asked.
  void DrawImage(const Image& image, const Rect& dst, Composite op, bool interpolate = false);
  // Draws a block of 0xAARRGGBB words (rows of stride bytes). With useAlpha the top byte
  // is a straight (not premultiplied) alpha; without it the pixels are opaque.
  void DrawPixels(const void* pixels, int width, int height, int stride, bool useAlpha, const Rect& dst);
  // Draws a line of text with its baseline at (x, y), in color (black when null).
  void DrawText(const TextLine& line, double x, double y, const Color* color);

  // The cairo context behind it, for the rest of platform/ (a cairo_t*).
  void* Native() const { return mCr; }
  // Wraps a cairo context (retained).
  explicit Graphics(void* cairoContext);

private:
  void* mCr = nullptr;
  Color mFill, mStroke;
};

}  // namespace platform
