// The SVG reader's shapes and paints (see ICanvasSVGModel.h): sub-paths turned into the
// document's paths in output units, and gradient references resolved into gradient paints.
#include "ICanvas/ICanvasSVGModel.h"

#include <algorithm>
#include <cmath>

namespace ideck::icanvas::svgread {

// The product applies o first and this transform second. Scale by 2 times translate by (3, 0) has
// e = 2·3 = 6, so the origin moves to 3 and is then scaled to 6.
Affine Affine::operator*(const Affine& o) const
{
  return {m[0] * o.m[0] + m[2] * o.m[1], m[1] * o.m[0] + m[3] * o.m[1],        m[0] * o.m[2] + m[2] * o.m[3],
          m[1] * o.m[2] + m[3] * o.m[3], m[0] * o.m[4] + m[2] * o.m[5] + m[4], m[1] * o.m[4] + m[3] * o.m[5] + m[5]};
}

void Affine::Apply(double x, double y, double& ox, double& oy) const
{
  ox = m[0] * x + m[2] * y + m[4];
  oy = m[1] * x + m[3] * y + m[5];
}

// On failure out is left untouched. A determinant that isn't finite or is below 1e-12 counts as
// singular, which covers transforms that flatten an axis.
bool Affine::Inverse(Affine& out) const
{
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  const double id = 1.0 / det;
  out = Affine(m[3] * id, -m[1] * id, -m[2] * id, m[0] * id, (m[2] * m[5] - m[3] * m[4]) * id,
               (m[1] * m[4] - m[0] * m[5]) * id);
  return true;
}

uint32_t PackColor(int rgb, double opacity)
{
  // SVG++'s default colour is 0xRRGGBB; the model keeps red in the low byte.
  const uint32_t r = (uint32_t)((rgb >> 16) & 0xFF), g = (uint32_t)((rgb >> 8) & 0xFF), b = (uint32_t)(rgb & 0xFF);
  // Opacity is clamped before scaling, so the result fits one byte. 0xFF8000 at 0.5 gives alpha
  // 128 and packs to 0x800080FF.
  const uint32_t a = (uint32_t)std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0);
  return r | (g << 8) | (b << 16) | (a << 24);
}

namespace {

SVGPaint ResolvePaint(const Reading& reading, const PendingPaint& p)
{
  SVGPaint paint;
  auto it = reading.gradients.find(p.spec.ref);
  if (it == reading.gradients.end() || it->second.stops.empty()) return paint;  // unknown reference: no paint
  // For a linear gradient, the unit matrix sends (0, 0) to (x1, y1) and (0, 1) to (x2, y2); its x
  // axis is the perpendicular of equal length. From (0, 0) to (1, 0) it is [0 -1 1 0 0 0], which
  // takes (0, 1) to (1, 0).
  const GradientSpec& g = it->second;
  // Gradient space: a linear gradient runs along y from 0 to 1; a radial one is the unit circle.
  Affine unit = g.radial ? Affine(g.r, 0, 0, g.r, g.cx, g.cy)
                         : Affine(g.y2 - g.y1, -(g.x2 - g.x1), g.x2 - g.x1, g.y2 - g.y1, g.x1, g.y1);
  // Stays the identity for user space units; otherwise it stretches the unit square over the
  // shape's bounding box.
  Affine box;
  if (!g.userSpace) box = Affine(p.bbox[2] - p.bbox[0], 0, 0, p.bbox[3] - p.bbox[1], p.bbox[0], p.bbox[1]);
  // Read from right to left: gradient space, the gradient's own transform, the box, the element's
  // transform, then output units. The order matters, as these matrices don't commute.
  const Affine toDrawing = Affine(reading.unitScale, 0, 0, reading.unitScale, 0, 0) * p.ctm * box * g.transform * unit;
  Affine inverse;
  // A shape with a flat bounding box, such as a horizontal line, makes the product singular under
  // bounding box units and gets no paint.
  if (!toDrawing.Inverse(inverse)) return paint;
  // Each paint gets its own gradient object, because the matrix depends on the shape's box and
  // transform even when the definition is shared.
  auto gradient = std::make_shared<SVGGradient>();
  for (int i = 0; i < 6; ++i) gradient->xform[i] = (float)inverse.m[i];
  gradient->spread = g.spread;
  gradient->stops = g.stops;
  paint.type = g.radial ? SVGPaint::kRadialGradient : SVGPaint::kLinearGradient;
  paint.gradient = std::move(gradient);
  return paint;
}

// A colour or none at once; a gradient reference is left for ResolvePaints.
SVGPaint Paint(Reading& reading, const PaintSpec& spec, double opacity, const Style& style, const double bbox[4],
               bool stroke)
{
  SVGPaint paint;
  if (spec.type == SVGPaint::kColor)
  {
    paint.type = SVGPaint::kColor;
    paint.color = PackColor(spec.color, opacity);
  }
  else if (spec.type != SVGPaint::kNone)
  {
    // The shape isn't in the list yet, so the current size is the index it will get. AddShape must
    // therefore append it after both Paint calls, with no other shape in between.
    PendingPaint p{reading.image.shapes.size(), stroke, spec, {}, style.ctm};
    std::copy(bbox, bbox + 4, p.bbox);
    reading.pending.push_back(std::move(p));
  }
  return paint;
}

// One sub-path in output units; a closed one ends where it began.
SVGPath MakePath(const SVGPoints& points, bool closed, const Affine& toImage)
{
  SVGPath path;
  path.closed = closed;
  // Inverted infinities let the first point set all four bounds. Control points count too, so the
  // bounds may be larger than the curve.
  path.bounds[0] = path.bounds[1] = INFINITY;
  path.bounds[2] = path.bounds[3] = -INFINITY;
  for (const auto& p : points)
  {
    double x, y;
    toImage.Apply(p.first, p.second, x, y);
    path.pts.push_back((float)x);
    path.pts.push_back((float)y);
    path.bounds[0] = std::min(path.bounds[0], (float)x), path.bounds[1] = std::min(path.bounds[1], (float)y);
    path.bounds[2] = std::max(path.bounds[2], (float)x), path.bounds[3] = std::max(path.bounds[3], (float)y);
  }
  // Reads the first and last point, so there must be at least one; AddShape passes only sub-paths
  // of two or more.
  if (path.closed && (path.pts[0] != path.pts[path.pts.size() - 2] || path.pts[1] != path.pts.back()))
  {
    // Adds a straight closing cubic with control points at thirds: from (9, 0) back to (0, 0) they
    // are (6, 0) and (3, 0). They lie between points already counted, so the bounds need no
    // update.
    const float x0 = path.pts[0], y0 = path.pts[1], xl = path.pts[path.pts.size() - 2], yl = path.pts.back();
    for (double t : {1.0 / 3.0, 2.0 / 3.0})
    {
      path.pts.push_back((float)(xl + ((double)x0 - xl) * t));
      path.pts.push_back((float)(yl + ((double)y0 - yl) * t));
    }
    // The closing segment ends exactly on the start, whatever rounding did at huge sizes.
    path.pts.push_back(x0);
    path.pts.push_back(y0);
  }
  return path;
}

}  // namespace

void AddShape(Reading& reading, const Style& style, const std::vector<SVGPoints>& paths, std::vector<bool> closed)
{
  if (paths.empty()) return;
  // Measured in the element's local coordinates, before its transform, because ResolvePaint
  // applies the box inside the element's transform.
  double bbox[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& path : paths)
    for (const auto& p : path)
    {
      bbox[0] = std::min(bbox[0], p.first), bbox[1] = std::min(bbox[1], p.second);
      bbox[2] = std::max(bbox[2], p.first), bbox[3] = std::max(bbox[3], p.second);
    }
  const Affine toImage = Affine(reading.unitScale, 0, 0, reading.unitScale, 0, 0) * style.ctm;
  SVGShape shape;
  shape.visible = style.visible;
  shape.opacity = (float)style.opacity;
  // The square root of the area factor gives one width for an uneven transform: scaling by 4 and 1
  // gives 2, so a stroke of 3 becomes 6. The absolute value keeps mirrored shapes valid.
  const double scale = std::sqrt(std::fabs(toImage.m[0] * toImage.m[3] - toImage.m[1] * toImage.m[2]));
  shape.strokeWidth = (float)(style.strokeWidth * scale);
  shape.miterLimit = (float)style.miterLimit;
  shape.strokeLineJoin = style.join;
  shape.strokeLineCap = style.cap;
  shape.fillRule = style.fillRule;
  shape.strokeDashOffset = (float)(style.dashOffset * scale);
  // strokeDashArray has room for 8 entries; later ones are dropped.
  shape.strokeDashCount = (int)std::min<size_t>(style.dashes.size(), 8);
  for (int i = 0; i < shape.strokeDashCount; ++i) shape.strokeDashArray[i] = (float)(style.dashes[(size_t)i] * scale);
  // The reader extends this list only when a sub-path closes, so it can be shorter than paths. The
  // missing entries mean open.
  closed.resize(paths.size(), false);
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i].size() >= 2)
      shape.paths.push_back(MakePath(paths[i], closed[i], toImage));  // a lone move draws nothing
  // Has to come before the Paint calls, or a pending paint would hold the index of a shape that is
  // never added.
  if (shape.paths.empty()) return;
  shape.fill = Paint(reading, style.fill, style.fillOpacity, style, bbox, false);
  shape.stroke = Paint(reading, style.stroke, style.strokeOpacity, style, bbox, true);
  reading.image.shapes.push_back(std::move(shape));
}

void ResolvePaints(Reading& reading)
{
  // The stored indexes hold because shapes are only ever appended. A paint that can't be resolved
  // is assigned as kNone, and DoDrawSVG skips it.
  for (const PendingPaint& p : reading.pending)
  {
    SVGShape& shape = reading.image.shapes[p.shape];
    (p.stroke ? shape.stroke : shape.fill) = ResolvePaint(reading, p);
  }
}

}  // namespace ideck::icanvas::svgread
