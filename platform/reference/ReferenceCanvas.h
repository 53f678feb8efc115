// A reference renderer: a cairo image surface with the drawing calls Vellum's tests and
// benchmarks need, so that the same scene can be drawn by both and compared per pixel or
// timed. Used by tests/ and bench/ only, on one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class ReferenceCanvas
{
public:
  enum Cap
  {
    kButt,
    kRound,
    kSquare
  };
  enum Join
  {
    kMiter,
    kRoundJoin,
    kBevel
  };

  // A transparent canvas of width x height pixels; Ok() is false when cairo refused it.
  ReferenceCanvas(int width, int height);
  ~ReferenceCanvas();
  ReferenceCanvas(const ReferenceCanvas&) = delete;
  ReferenceCanvas& operator=(const ReferenceCanvas&) = delete;
  bool Ok() const;

  void Clear(double r, double g, double b, double a);
  void Save();
  void Restore();
  void Translate(double x, double y);
  void Scale(double sx, double sy);
  void Rotate(double radians);

  void NewPath();
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  // Clockwise on screen (y downwards) from a0 to a1, in radians.
  void Arc(double cx, double cy, double r, double a0, double a1);
  void Rectangle(double x, double y, double w, double h);
  void ClosePath();
  void ClipRect(double x, double y, double w, double h);

  // Colours are straight (not premultiplied), 0 to 1.
  void SetColor(double r, double g, double b, double a);
  void SetLinearGradient(double x0, double y0, double x1, double y1, const double from[4], const double to[4]);
  void SetRadialGradient(double cx, double cy, double r0, double r1, const double from[4], const double to[4]);
  // Keeps an image (straight RGBA, rows top to bottom) for drawing; returns its id.
  int CreateImage(const uint8_t* rgba, int width, int height);
  // The image as the source, its top-left corner at (x, y).
  void SetImage(int image, double x, double y);
  void Fill(bool evenOdd = false);
  void Stroke(double width, Cap cap = kButt, Join join = kMiter, double miterLimit = 10.0);
  // The current source painted everywhere inside the clip, with the alpha.
  void Paint(double alpha = 1.0);
  // Text in the family at the size (pixels), left end of the baseline at (x, y).
  void Text(const char* family, double size, double x, double y, const char* utf8);

  // The pixels as premultiplied RGBA, rows top to bottom (the GPU's read-back format).
  std::vector<uint8_t> ReadRGBA();
  // The same of a rectangle of pixels (inside the canvas).
  std::vector<uint8_t> ReadRGBA(int x, int y, int width, int height);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
