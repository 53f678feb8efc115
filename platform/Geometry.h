// Points, sizes and rectangles in points (doubles), as the view tree and drawing use them.
#pragma once

#include <algorithm>

namespace platform {

// Plain value types for layout and drawing, in which a Rect includes its left and top edges but
// not its right and bottom ones.
struct Point
{
  double x = 0, y = 0;
};

struct Size
{
  double w = 0, h = 0;
};

struct Rect
{
  double x = 0, y = 0, w = 0, h = 0;

  double MaxX() const { return x + w; }
  double MaxY() const { return y + h; }
  bool IsEmpty() const { return w <= 0 || h <= 0; }
  bool Contains(Point p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  bool Intersects(const Rect& o) const { return !Intersect(o).IsEmpty(); }
  Rect Intersect(const Rect& o) const
  {
    const double l = std::max(x, o.x), t = std::max(y, o.y);
    const double r = std::min(MaxX(), o.MaxX()), b = std::min(MaxY(), o.MaxY());
    // Rects that merely touch share nothing: {0, 0, 10, 10} and {10, 0, 5, 5} give l = r = 10, so
    // an all-zero Rect.
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
  }
  Rect Union(const Rect& o) const
  {
    // An empty Rect adds nothing wherever it lies, so a union can be built up from Rect{}.
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    const double l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(MaxX(), o.MaxX()) - l, std::max(MaxY(), o.MaxY()) - t};
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace platform
