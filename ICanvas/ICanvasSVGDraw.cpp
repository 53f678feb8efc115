// ICanvas SVG drawing: a parsed document becomes move, cubic, close, winding, fill and
// stroke calls on the path slots, and its paints become IPattern values.
#include <cmath>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

namespace {

struct Pt
{
  float x, y;
};

// Indexes in points, not floats: point 3 is pts[6] and pts[7]. The index isn't checked, so callers
// clamp it or test it against NPoints first.
Pt PointAt(const SVGPath& path, int i) { return {path.pts[(size_t)i * 2], path.pts[(size_t)i * 2 + 1]}; }

float Cross(Pt a, Pt c) { return a.x * c.y - a.y * c.x; }

// Whether the segment p2-p3 crosses the ray from p0 through p1.
bool RayCrosses(Pt p0, Pt p1, Pt p2, Pt p3)
{
  // Solves p0 + t·d = p2 + u·e, where u runs along the segment and t along the ray. Crossing both
  // sides with d leaves u alone, and crossing with e leaves t alone.
  const Pt d{p1.x - p0.x, p1.y - p0.y}, e{p3.x - p2.x, p3.y - p2.y}, b{p2.x - p0.x, p2.y - p0.y};
  const float de = Cross(d, e), ed = Cross(e, d);
  // Near-parallel lines give NAN, which fails every comparison below and so counts as no crossing.
  const float u = std::fabs(de) < 1e-8f ? NAN : -Cross(d, b) / de;
  const float t = std::fabs(ed) < 1e-8f ? NAN : -Cross(e, Pt{p0.x - p2.x, p0.y - p2.y}) / ed;
  // The range of u is half open, so a vertex shared by two segments counts once. t has no upper
  // limit, so the ray runs on past p1.
  return u >= 0.f && u < 1.f && t >= 0.f;
}

// A sub-path inside an odd number of the shape's other sub-paths is a hole.
bool IsHole(const SVGShape& shape, const SVGPath& path)
{
  if (path.NPoints() < 1) return false;
  // The ray starts at the sub-path's first point and heads just outside its own minimum corner.
  // The offset of 1 keeps the two points apart, so the ray has a direction.
  const Pt p0 = PointAt(path, 0), p1{path.bounds[0] - 1.f, path.bounds[1] - 1.f};
  int crossings = 0;
  for (const SVGPath& other : shape.paths)
  {
    if (&other == &path || other.NPoints() < 4) continue;
    const int n = other.NPoints();
    // Walks the chords between segment end points, ignoring the control points, so curves are
    // tested as polygons. With 7 points it tests 0-3, 3-6 and then 6-0. That last chord closes an
    // open sub-path; in a closed one it has no length and adds no crossing.
    for (int i = 1;; i += 3)
    {
      const Pt a = PointAt(other, std::min(i - 1, n - 1)),
               b = i >= n ? PointAt(other, 0) : PointAt(other, std::min(i + 2, n - 1));
      crossings += RayCrosses(p0, p1, a, b);
      if (i >= n) break;
    }
  }
  return crossings % 2 == 1;
}

// Takes the channels from the low byte up, red first: 0x0080FF gives red 255, green 128, blue 0.
IColor ColorOf(uint32_t c, int alpha)
{
  return IColor(alpha, (int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF));
}

}  // namespace

IPattern ICanvas::GetSVGPattern(const SVGPaint& paint, float opacity)
{
  const int alpha = std::clamp((int)std::round(opacity * 255.f), 0, 255);
  if (paint.type == SVGPaint::kColor) return IPattern(ColorOf(paint.color, alpha));
  if ((paint.type == SVGPaint::kLinearGradient || paint.type == SVGPaint::kRadialGradient) && paint.gradient)
  {
    const SVGGradient& g = *paint.gradient;
    IPattern pattern(paint.type == SVGPaint::kLinearGradient ? kLinearPattern : kRadialPattern);
    // The model counts spread from 0 and mExtend from 1, so reflect (1) becomes 2. A value out of
    // range leaves the pattern's default.
    if (g.spread >= 0 && g.spread <= 2) pattern.mExtend = g.spread + 1;
    for (const SVGGradientStop& stop : g.stops) pattern.AddStop(ColorOf(stop.color, 255), stop.offset);
    pattern.mTransform = IMatrix(g.xform[0], g.xform[1], g.xform[2], g.xform[3], g.xform[4], g.xform[5]);
    return pattern;
  }
  // Reached for kNone or for a gradient type that carries no gradient.
  return IPattern(IColor(alpha, 0, 0, 0));
}

void ICanvas::DrawSVG(const ISVG& svg, const IRECT& dest, const IBlend* blend, const IColor* strokeColor,
                      const IColor* fillColor)
{
  // An image without area would scale by infinity: nothing to draw.
  if (!svg.IsValid() || !(svg.W() > 0.f) || !(svg.H() > 0.f)) return;
  // The smaller ratio keeps the proportions: a 100 by 50 image in a 200 by 200 rectangle scales by
  // min(2, 4) = 2 and covers 200 by 100, starting at the top left corner.
  const float scale = std::min(dest.W() / svg.W(), dest.H() / svg.H());
  PathTransformSave();
  PathTransformTranslate(dest.L, dest.T);
  PathTransformScale(scale);
  DoDrawSVG(svg, blend, strokeColor, fillColor);
  PathTransformRestore();
}

void ICanvas::DrawRotatedSVG(const ISVG& svg, float destCentreX, float destCentreY, float width, float height,
                             double angle, const IBlend* blend)
{
  PathTransformSave();
  PathTransformTranslate(destCentreX, destCentreY);
  PathTransformRotate((float)angle);
  // The rectangle is laid around the origin, which the translation has put at the destination
  // centre, so the rotation turns it about that centre.
  DrawSVG(svg, IRECT(-width / 2.f, -height / 2.f, width / 2.f, height / 2.f), blend);
  PathTransformRestore();
}

void ICanvas::DoDrawSVG(const ISVG& svg, const IBlend* blend, const IColor* strokeColor, const IColor* fillColor)
{
  if (!svg.IsValid()) return;
  for (const SVGShape& shape : svg.Get()->shapes)
  {
    if (!shape.visible) continue;
    // Starts each shape with an empty path, so sub-paths of the shape before can't join it.
    PathClear();
    for (const SVGPath& path : shape.paths)
    {
      const int n = path.NPoints();
      if (n < 1) continue;
      PathMoveTo(path.pts[0], path.pts[1]);
      // Takes whole triples only: 4 points give one cubic, and leftover points that don't fill a
      // segment are ignored.
      for (int i = 1; i + 2 < n; i += 3)
      {
        const Pt c1 = PointAt(path, i), c2 = PointAt(path, i + 1), e = PointAt(path, i + 2);
        PathCubicBezierTo(c1.x, c1.y, c2.x, c2.y, e.x, e.y);
      }
      if (path.closed) PathClose();
      PathSetWinding(IsHole(shape, path));
    }
    if (shape.fill.type != SVGPaint::kNone)
    {
      IFillOptions options;
      // Holes are expressed by the winding set per sub-path above, so the fill has to keep it.
      options.mFillRule = kFillPreserveWinding;
      // The stroke below draws the same path, so the fill is asked to keep it when one follows.
      options.mPreserve = shape.stroke.type != SVGPaint::kNone;
      // An override colour replaces the whole paint, shape opacity included, but a shape without a
      // fill stays unfilled even then.
      PathFill(fillColor ? IPattern(*fillColor) : GetSVGPattern(shape.fill, shape.opacity), options, blend);
    }
    if (shape.stroke.type != SVGPaint::kNone)
    {
      IStrokeOptions options;
      options.mMiterLimit = shape.miterLimit;
      options.mCapOption =
        shape.strokeLineCap == kCapRound || shape.strokeLineCap == kCapSquare ? shape.strokeLineCap : kCapButt;
      // The model holds joins and caps as plain integers, so an unknown value falls back to miter
      // here and to butt above.
      options.mJoinOption = shape.strokeLineJoin >= 0 && shape.strokeLineJoin <= 2 ? shape.strokeLineJoin : kJoinMiter;
      options.mDash.Set(shape.strokeDashArray, shape.strokeDashCount, shape.strokeDashOffset);
      PathStroke(strokeColor ? IPattern(*strokeColor) : GetSVGPattern(shape.stroke, shape.opacity), shape.strokeWidth,
                 options, blend);
    }
  }
}

}  // namespace ideck::icanvas
