// Elliptical arcs of SVG path data turned into cubic Bézier segments. The SVG reader calls it
// for every arc (path "A" commands and rounded shapes), so that absurd arc values are handled
// here by the SVG rules instead of overflowing inside a library's own conversion.
#pragma once

#include <utility>
#include <vector>

namespace ideck::icanvas {

using SVGPoints = std::vector<std::pair<double, double>>;

// Appends to out, three points per cubic segment (two control points and the end point), the
// arc from (x0, y0) to (x, y) with radii rx, ry turned by rotationDeg degrees, as path data's
// arc command draws it: equal end points draw nothing, a zero radius is a straight line, radii
// too small to reach the end point grow until they do, and radii whose arc cannot be computed
// (so small or large that it overflows) give a straight line too. Returns false, appending
// nothing, when a value is not finite: the path is in error from that command on.
bool AppendArc(double x0, double y0, double rx, double ry, double rotationDeg, bool largeArc, bool sweep, double x,
               double y, SVGPoints& out);

}  // namespace ideck::icanvas
