// The SVG reader's own state between SVG++'s events and the document of ICanvasSVG.h:
// transforms, paints as written, gradients, the style an element inherits, and the shapes
// built from an element's sub-paths. ICanvasSVGParse.cpp, which walks the document, is its
// only user; it is apart from that file so that it compiles without SVG++ and Boost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ICanvas/ICanvasSVG.h"
#include "ICanvas/ICanvasSVGArc.h"

namespace ideck::icanvas::svgread {

// Row-major 2-D affine transform [a b c d e f]: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine
{
  double m[6] = {1, 0, 0, 1, 0, 0};
  Affine() = default;
  Affine(double a, double b, double c, double d, double e, double f) : m{a, b, c, d, e, f} {}
  Affine operator*(const Affine& o) const;
  void Apply(double x, double y, double& ox, double& oy) const;
  bool Inverse(Affine& out) const;
};

// An SVG colour (0xRRGGBB) and opacity as the document keeps them.
uint32_t PackColor(int rgb, double opacity);

// A paint as written: none, a colour, or a reference to a gradient by id.
struct PaintSpec
{
  int type = SVGPaint::kNone;  // kNone, kColor, or kLinearGradient for "a reference"
  int color = 0;
  std::string ref;
};

struct GradientSpec
{
  bool radial = false;
  bool userSpace = false;  // gradientUnits="userSpaceOnUse"
  double x1 = 0, y1 = 0, x2 = 1, y2 = 0;
  double cx = 0.5, cy = 0.5, r = 0.5;
  Affine transform;
  int spread = 0;
  std::vector<SVGGradientStop> stops;
};

using Gradients = std::map<std::string, GradientSpec>;

// The state that an element inherits from its parent.
struct Style
{
  PaintSpec fill{SVGPaint::kColor, 0, {}};
  PaintSpec stroke;
  double fillOpacity = 1, strokeOpacity = 1, opacity = 1;
  double strokeWidth = 1, miterLimit = 4, dashOffset = 0;
  std::vector<double> dashes;
  int join = 0, cap = 0, fillRule = 0;
  bool visible = true;
  Affine ctm;
};

// A paint that refers to a gradient, as a shape left it: resolved after the walk, once every
// gradient of the document is known.
struct PendingPaint
{
  size_t shape = 0;
  bool stroke = false;
  PaintSpec spec;
  double bbox[4] = {};
  Affine ctm;
};

// What the walk gathers: the image, and the gradients and the paints that refer to them.
struct Reading
{
  SVGImage& image;
  double unitScale;  // user units per output unit
  Gradients gradients;
  std::vector<PendingPaint> pending;
};

// Adds to the image the shape of an element's sub-paths (local coordinates, closed or not)
// drawn with its style; a shape of no drawable sub-path adds nothing.
void AddShape(Reading& reading, const Style& style, const std::vector<SVGPoints>& paths, std::vector<bool> closed);

// Gives the shapes their gradient paints.
void ResolvePaints(Reading& reading);

}  // namespace ideck::icanvas::svgread
