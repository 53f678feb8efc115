// The parsed SVG document as the graphics context draws it: shapes with fill and stroke
// paints, linear and radial gradients, and sub-paths of cubic Bézier points with their
// bounds, all in the image's own user units. SVGHolder owns a document (in the SVG cache);
// ISVG is the handle controls keep. ParseSVG reads a document from text; it refuses a text
// that is not an SVG document and never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ideck::icanvas {

struct SVGGradientStop
{
  uint32_t color = 0;  // red in the low byte, then green, blue, alpha
  float offset = 0.f;
};

struct SVGGradient
{
  float xform[6] = {1.f, 0.f, 0.f, 1.f, 0.f, 0.f};  // maps drawing coordinates into gradient space
  int spread = 0;  // 0 pad, 1 reflect, 2 repeat
  std::vector<SVGGradientStop> stops;
};

struct SVGPaint
{
  enum EType : int
  {
    kNone = 0,
    kColor = 1,
    kLinearGradient = 2,
    kRadialGradient = 3
  };
  int type = kNone;
  uint32_t color = 0;  // red in the low byte, then green, blue, alpha
  std::shared_ptr<SVGGradient> gradient;
};

struct SVGPath
{
  std::vector<float> pts;  // x, y pairs: the first point, then three per cubic segment
  bool closed = false;
  float bounds[4] = {};  // min x, min y, max x, max y
  int NPoints() const { return (int)pts.size() / 2; }
};

struct SVGShape
{
  SVGPaint fill;
  SVGPaint stroke;
  float opacity = 1.f;
  float strokeWidth = 1.f;
  float strokeDashOffset = 0.f;
  float strokeDashArray[8] = {};
  int strokeDashCount = 0;
  int strokeLineJoin = 0;  // 0 miter, 1 round, 2 bevel
  int strokeLineCap = 0;  // 0 butt, 1 round, 2 square
  float miterLimit = 4.f;
  int fillRule = 0;  // 0 non-zero, 1 even-odd
  bool visible = true;
  std::vector<SVGPath> paths;
};

struct SVGImage
{
  float width = 0.f;
  float height = 0.f;
  std::vector<SVGShape> shapes;
};

// Parses a NUL-terminated SVG text; lengths in units ("px", "pt", "mm", "cm", "in", "pc")
// convert at dpi. Null when the text is not a well-formed SVG document.
std::unique_ptr<SVGImage> ParseSVG(const char* text, const char* units = "px", float dpi = 72.f);

class SVGHolder
{
public:
  explicit SVGHolder(std::unique_ptr<SVGImage> image) : mImage(std::move(image)) {}
  const SVGImage* Get() const { return mImage.get(); }

private:
  std::unique_ptr<SVGImage> mImage;
};

// A non-owning handle to a cached document; the empty handle has none.
class ISVG
{
public:
  ISVG() = default;
  explicit ISVG(const SVGImage* image) : mImage(image) {}
  const SVGImage* Get() const { return mImage; }
  bool IsValid() const { return mImage != nullptr; }
  float W() const { return mImage ? mImage->width : 0.f; }
  float H() const { return mImage ? mImage->height : 0.f; }

private:
  const SVGImage* mImage = nullptr;
};

}  // namespace ideck::icanvas
