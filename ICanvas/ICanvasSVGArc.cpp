// Arc to cubic conversion for the SVG reader: end-point to centre form (as the SVG rules give
// it, worked in the unit circle of the arc's ellipse), then at most four quarter-turn segments.
#include "ICanvas/ICanvasSVGArc.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace ideck::icanvas {

namespace {

bool Finite(std::initializer_list<double> values)
{
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// A straight segment as a cubic, its control points at thirds (weighted so that far-apart
// finite ends do not overflow).
void AppendLine(double x0, double y0, double x, double y, SVGPoints& out)
{
  out.emplace_back(x0 * (2.0 / 3.0) + x * (1.0 / 3.0), y0 * (2.0 / 3.0) + y * (1.0 / 3.0));
  out.emplace_back(x0 * (1.0 / 3.0) + x * (2.0 / 3.0), y0 * (1.0 / 3.0) + y * (2.0 / 3.0));
  out.emplace_back(x, y);
}

// The arc's ellipse: centre (in the unit circle, relative to the chord's midpoint), radii,
// rotation, and the angles swept on the unit circle.
struct Ellipse
{
  double ucx, ucy;  // centre in unit-circle space
  double rx, ry, cosPhi, sinPhi, midX, midY;
  double theta1, dtheta;

  // A point given in unit-circle space, in user space.
  std::pair<double, double> Map(double u, double v) const
  {
    const double ex = (ucx + u) * rx, ey = (ucy + v) * ry;
    return {midX + cosPhi * ex - sinPhi * ey, midY + sinPhi * ex + cosPhi * ey};
  }
};

// False when the centre form cannot be computed in doubles. Worked with the half chord as a
// unit vector and the radii divided by the larger one, so that neither tiny radii nor far
// apart end points overflow; radii too small to reach grow, keeping their ratio.
bool CentreForm(double x0, double y0, double rx, double ry, double phi, bool largeArc, bool sweep, double x, double y,
                Ellipse& e)
{
  e.cosPhi = std::cos(phi), e.sinPhi = std::sin(phi);
  e.midX = x0 / 2 + x / 2, e.midY = y0 / 2 + y / 2;
  const double hx = x0 / 2 - x / 2, hy = y0 / 2 - y / 2, halfChord = std::hypot(hx, hy);
  const double rMax = std::max(rx, ry), rxUnit = rx / rMax, ryUnit = ry / rMax;
  // The start point relative to the midpoint, unrotated, over the half chord, in the unit
  // circle of radii (rxUnit, ryUnit).
  const double qx = (e.cosPhi * hx + e.sinPhi * hy) / halfChord / rxUnit;
  const double qy = (-e.sinPhi * hx + e.cosPhi * hy) / halfChord / ryUnit;
  const double q = std::hypot(qx, qy), scale = halfChord / rMax;
  if (!Finite({qx, qy, q}) || halfChord == 0 || scale == 0) return false;
  double px, py;
  if (!(q * scale <= 1))  // radii too small (or overflowing): grown until the arc just reaches
  {
    px = qx / q, py = qy / q;
    rx = rxUnit * q * halfChord, ry = ryUnit * q * halfChord;
  }
  else
    px = qx * scale, py = qy * scale;
  const double coef = (largeArc == sweep ? -1.0 : 1.0) * std::sqrt(std::max(0.0, 1.0 / (px * px + py * py) - 1.0));
  e.ucx = coef * py, e.ucy = -coef * px;
  e.rx = rx, e.ry = ry;
  e.theta1 = std::atan2(py - e.ucy, px - e.ucx);
  e.dtheta = std::atan2(-py - e.ucy, -px - e.ucx) - e.theta1;
  if (sweep && e.dtheta < 0) e.dtheta += 2 * M_PI;
  if (!sweep && e.dtheta > 0) e.dtheta -= 2 * M_PI;
  return Finite({e.ucx, e.ucy, e.rx, e.ry, e.theta1, e.dtheta}) && std::fabs(e.dtheta) <= 2 * M_PI + 1e-9;
}

}  // namespace

bool AppendArc(double x0, double y0, double rx, double ry, double rotationDeg, bool largeArc, bool sweep, double x,
               double y, SVGPoints& out)
{
  if (!Finite({x0, y0, rx, ry, rotationDeg, x, y})) return false;
  if (x0 == x && y0 == y) return true;
  rx = std::fabs(rx), ry = std::fabs(ry);
  Ellipse e;
  const double phi = std::fmod(rotationDeg, 360.0) * (M_PI / 180.0);
  if (rx == 0 || ry == 0 || !CentreForm(x0, y0, rx, ry, phi, largeArc, sweep, x, y, e))
  {
    AppendLine(x0, y0, x, y, out);
    return true;
  }
  const int segments = std::max(1, (int)std::ceil(std::fabs(e.dtheta) / (M_PI / 2) - 1e-9));
  const double step = e.dtheta / segments, alpha = 4.0 / 3.0 * std::tan(step / 4);
  const size_t first = out.size();
  for (int i = 0; i < segments; ++i)
  {
    const double a = e.theta1 + step * i, b = a + step;
    out.push_back(e.Map(std::cos(a) - alpha * std::sin(a), std::sin(a) + alpha * std::cos(a)));
    out.push_back(e.Map(std::cos(b) + alpha * std::sin(b), std::sin(b) - alpha * std::cos(b)));
    out.push_back(e.Map(std::cos(b), std::sin(b)));
  }
  out.back() = {x, y};  // the arc ends exactly where the command said
  for (size_t i = first; i < out.size(); ++i)
    if (!Finite({out[i].first, out[i].second}))
    {
      out.resize(first);
      AppendLine(x0, y0, x, y, out);
      break;
    }
  return true;
}

}  // namespace ideck::icanvas
