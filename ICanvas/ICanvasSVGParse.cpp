// The SVG reader: libxml2 parses the text, SVG++ walks the elements and turns paths,
// basic shapes, transforms, colours, lengths and style attributes into events, and this file
// gathers them into the document model of ICanvasSVG.h. SVG++ and Boost are included here
// only, so that no other source pays for their templates.
//
// Sections: paints and gradients; the shape context; the gradient context; ParseSVG.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
// More attributes than Boost.MPL's preprocessed sets hold.
#define BOOST_MPL_CFG_NO_PREPROCESSED_HEADERS
#define BOOST_MPL_LIMIT_SET_SIZE 40
#include <svgpp/policy/xml/libxml2.hpp>
#include <svgpp/svgpp.hpp>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "ICanvas/ICanvasSVG.h"
#include "ICanvas/ICanvasSVGArc.h"

namespace ideck::icanvas {

namespace {

using namespace svgpp;

// Row-major 2-D affine transform [a b c d e f]: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine
{
  double m[6] = {1, 0, 0, 1, 0, 0};
  Affine() = default;
  Affine(double a, double b, double c, double d, double e, double f) : m{a, b, c, d, e, f} {}
  Affine operator*(const Affine& o) const
  {
    return {m[0] * o.m[0] + m[2] * o.m[1], m[1] * o.m[0] + m[3] * o.m[1],        m[0] * o.m[2] + m[2] * o.m[3],
            m[1] * o.m[2] + m[3] * o.m[3], m[0] * o.m[4] + m[2] * o.m[5] + m[4], m[1] * o.m[4] + m[3] * o.m[5] + m[5]};
  }
  void Apply(double x, double y, double& ox, double& oy) const
  {
    ox = m[0] * x + m[2] * y + m[4];
    oy = m[1] * x + m[3] * y + m[5];
  }
  bool Inverse(Affine& out) const
  {
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    const double id = 1.0 / det;
    out = Affine(m[3] * id, -m[1] * id, -m[2] * id, m[0] * id, (m[2] * m[5] - m[3] * m[4]) * id,
                 (m[1] * m[4] - m[0] * m[5]) * id);
    return true;
  }
};

uint32_t PackColor(int rgb, double opacity)
{
  // SVG++'s default colour is 0xRRGGBB; the model keeps red in the low byte.
  const uint32_t r = (uint32_t)((rgb >> 16) & 0xFF), g = (uint32_t)((rgb >> 8) & 0xFF), b = (uint32_t)(rgb & 0xFF);
  const uint32_t a = (uint32_t)std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0);
  return r | (g << 8) | (b << 16) | (a << 24);
}

// ---- paints and gradients ----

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

// Each element gets a context of its own, made from its parent's with the element's tag,
// so styles and transforms are inherited and undone on leaving the element.
template <class Child, class Tag>
class TaggedChild : boost::noncopyable
{
public:
  typedef Child type;
  template <class Parent, class XMLElement>
  TaggedChild(Parent& parent, const XMLElement&) : mContext(parent, Tag())
  {}
  type& get() { return mContext; }
  void on_exit_element() { mContext.on_exit_element(); }

private:
  type mContext;
};

struct ChildContexts
{
  template <class ParentContext, class ElementTag>
  struct apply
  {
    typedef TaggedChild<ParentContext, ElementTag> type;
  };
};

// Attribute values a context does not use (inherit, other keywords, references elsewhere).
struct IgnoredValues
{
  template <class A, class V>
  void set(A, V)
  {}
  template <class A, class V1, class V2>
  void set(A, V1, V2)
  {}
  template <class A, class V1, class V2, class V3>
  void set(A, V1, V2, V3)
  {}
  template <class A, class V1, class V2, class V3, class V4>
  void set(A, V1, V2, V3, V4)
  {}
};

// ---- the shape context: paths, shapes, groups ----

typedef boost::mpl::set<tag::element::svg, tag::element::g, tag::element::path, tag::element::rect,
                        tag::element::circle, tag::element::ellipse, tag::element::line, tag::element::polyline,
                        tag::element::polygon>::type ShapeElements;

typedef boost::mpl::set<
  // geometry
  tag::attribute::d, tag::attribute::x, tag::attribute::y, tag::attribute::width, tag::attribute::height,
  tag::attribute::rx, tag::attribute::ry, tag::attribute::cx, tag::attribute::cy, tag::attribute::r, tag::attribute::x1,
  tag::attribute::y1, tag::attribute::x2, tag::attribute::y2, tag::attribute::points, tag::attribute::transform,
  tag::attribute::viewBox,
  // paint
  tag::attribute::fill, tag::attribute::stroke, tag::attribute::fill_opacity, tag::attribute::stroke_opacity,
  tag::attribute::opacity, tag::attribute::stroke_width, tag::attribute::stroke_miterlimit,
  tag::attribute::stroke_dasharray, tag::attribute::stroke_dashoffset, tag::attribute::stroke_linejoin,
  tag::attribute::stroke_linecap, tag::attribute::fill_rule, tag::attribute::display, tag::attribute::visibility>::type
  ShapeAttrs;

thread_local const factory::length::unitless<>* sLengths = nullptr;

// Absolute lines and cubics only, but arcs reach the context as arcs: it converts them itself.
struct PathPolicy : policy::path::minimal
{
  static const bool arc_as_cubic_bezier = false;
};

class ShapeContext : public IgnoredValues
{
public:
  typedef const factory::length::unitless<> length_factory_type;
  length_factory_type& length_factory() const { return *sLengths; }

  ShapeContext(SVGImage& image, const Gradients& gradients, const Style& parent, double unitScale)
      : mImage(image), mGradients(gradients), mStyle(parent), mUnitScale(unitScale)
  {}

  // Children start from a copy of this element's state.
  ShapeContext(ShapeContext& parent, tag::element::any)
      : mImage(parent.mImage),
        mGradients(parent.mGradients),
        mStyle(parent.mStyle),
        mUnitScale(parent.mUnitScale),
        mRoot(false)
  {}

  void on_exit_element() {}

  // The root element's size (lengths already in user units).
  void set_viewport(double x, double y, double w, double h)
  {
    (void)x, (void)y;
    if (mRoot)
    {
      mImage.width = (float)(w * mUnitScale);
      mImage.height = (float)(h * mUnitScale);
    }
  }
  void set_viewbox_transform(double tx, double ty, double sx, double sy, bool)
  {
    mStyle.ctm = mStyle.ctm * Affine(sx, 0, 0, sy, tx, ty);
  }
  void set_viewbox_size(double, double) {}
  void disable_rendering() { mStyle.visible = false; }
  void get_reference_viewport_size(double& w, double& h)
  {
    w = mImage.width > 0 ? mImage.width : 100;
    h = mImage.height > 0 ? mImage.height : 100;
  }

  void transform_matrix(const boost::array<double, 6>& m)
  {
    mStyle.ctm = mStyle.ctm * Affine(m[0], m[1], m[2], m[3], m[4], m[5]);
  }

  // ---- path events (absolute, lines and cubics only) ----
  void path_move_to(double x, double y, tag::coordinate::absolute)
  {
    if (mInError) return;
    mPaths.emplace_back();
    AddPoint(x, y);
  }
  void path_line_to(double x, double y, tag::coordinate::absolute)
  {
    if (!StartedPath()) return;
    double px = mPaths.back().back().first, py = mPaths.back().back().second;
    AddPoint(px + (x - px) / 3.0, py + (y - py) / 3.0);
    AddPoint(x - (x - px) / 3.0, y - (y - py) / 3.0);
    AddPoint(x, y);
  }
  void path_cubic_bezier_to(double x1, double y1, double x2, double y2, double x, double y, tag::coordinate::absolute)
  {
    if (!StartedPath()) return;
    AddPoint(x1, y1);
    AddPoint(x2, y2);
    AddPoint(x, y);
  }
  void path_elliptical_arc_to(double rx, double ry, double rotation, bool largeArc, bool sweep, double x, double y,
                              tag::coordinate::absolute)
  {
    if (!StartedPath()) return;
    const auto [px, py] = mPaths.back().back();
    SVGPoints arc;
    if (!AppendArc(px, py, rx, ry, rotation, largeArc, sweep, x, y, arc))
    {
      mInError = true;  // drawn up to the command in error, nothing after it
      return;
    }
    for (const auto& [ax, ay] : arc) AddPoint(ax, ay);
  }
  void path_close_subpath()
  {
    if (mPaths.empty() || mInError) return;
    mClosed.resize(mPaths.size(), false);
    mClosed[mPaths.size() - 1] = true;
    // A later segment starts a new sub-path at the closing point.
    mReopen = true;
  }
  void path_exit() { FinishShape(); }

  // ---- paint and style attributes ----
  void set(tag::attribute::fill, tag::value::none) { mStyle.fill = PaintSpec(); }
  void set(tag::attribute::stroke, tag::value::none) { mStyle.stroke = PaintSpec(); }
  void set(tag::attribute::fill, tag::value::currentColor) { mStyle.fill = PaintSpec{SVGPaint::kColor, 0, {}}; }
  void set(tag::attribute::stroke, tag::value::currentColor) { mStyle.stroke = PaintSpec{SVGPaint::kColor, 0, {}}; }
  void set(tag::attribute::fill, int color, tag::skip_icc_color = tag::skip_icc_color())
  {
    mStyle.fill = PaintSpec{SVGPaint::kColor, color, {}};
  }
  void set(tag::attribute::stroke, int color, tag::skip_icc_color = tag::skip_icc_color())
  {
    mStyle.stroke = PaintSpec{SVGPaint::kColor, color, {}};
  }
  template <class IRI>
  void set(tag::attribute::fill, tag::iri_fragment, const IRI& iri)
  {
    mStyle.fill = Reference(iri);
  }
  template <class IRI>
  void set(tag::attribute::stroke, tag::iri_fragment, const IRI& iri)
  {
    mStyle.stroke = Reference(iri);
  }
  template <class IRI, class Fallback>
  void set(tag::attribute::fill, tag::iri_fragment, const IRI& iri, Fallback)
  {
    mStyle.fill = Reference(iri);
  }
  template <class IRI, class Fallback>
  void set(tag::attribute::stroke, tag::iri_fragment, const IRI& iri, Fallback)
  {
    mStyle.stroke = Reference(iri);
  }
  template <class IRI>
  void set(tag::attribute::fill, tag::iri_fragment, const IRI& iri, int, tag::skip_icc_color = tag::skip_icc_color())
  {
    mStyle.fill = Reference(iri);
  }
  template <class IRI>
  void set(tag::attribute::stroke, tag::iri_fragment, const IRI& iri, int, tag::skip_icc_color = tag::skip_icc_color())
  {
    mStyle.stroke = Reference(iri);
  }
  void set(tag::attribute::fill_opacity, double v) { mStyle.fillOpacity = std::clamp(v, 0.0, 1.0); }
  void set(tag::attribute::stroke_opacity, double v) { mStyle.strokeOpacity = std::clamp(v, 0.0, 1.0); }
  void set(tag::attribute::opacity, double v) { mStyle.opacity *= std::clamp(v, 0.0, 1.0); }
  void set(tag::attribute::stroke_width, double v) { mStyle.strokeWidth = v; }
  void set(tag::attribute::stroke_miterlimit, double v) { mStyle.miterLimit = v; }
  void set(tag::attribute::stroke_dashoffset, double v) { mStyle.dashOffset = v; }
  void set(tag::attribute::stroke_dasharray, tag::value::none) { mStyle.dashes.clear(); }
  template <class Range>
  void set(tag::attribute::stroke_dasharray, const Range& range)
  {
    mStyle.dashes.assign(boost::begin(range), boost::end(range));
  }
  void set(tag::attribute::stroke_linejoin, tag::value::miter) { mStyle.join = 0; }
  void set(tag::attribute::stroke_linejoin, tag::value::round) { mStyle.join = 1; }
  void set(tag::attribute::stroke_linejoin, tag::value::bevel) { mStyle.join = 2; }
  void set(tag::attribute::stroke_linecap, tag::value::butt) { mStyle.cap = 0; }
  void set(tag::attribute::stroke_linecap, tag::value::round) { mStyle.cap = 1; }
  void set(tag::attribute::stroke_linecap, tag::value::square) { mStyle.cap = 2; }
  void set(tag::attribute::fill_rule, tag::value::nonzero) { mStyle.fillRule = 0; }
  void set(tag::attribute::fill_rule, tag::value::evenodd) { mStyle.fillRule = 1; }
  void set(tag::attribute::display, tag::value::none) { mStyle.visible = false; }
  template <class V>
  void set(tag::attribute::display, V)
  {}
  void set(tag::attribute::visibility, tag::value::hidden) { mStyle.visible = false; }
  void set(tag::attribute::visibility, tag::value::collapse) { mStyle.visible = false; }
  void set(tag::attribute::visibility, tag::value::visible) { mStyle.visible = true; }
  template <class V>
  void set(tag::attribute::stroke_width, V)
  {}
  using IgnoredValues::set;

private:
  template <class IRI>
  static PaintSpec Reference(const IRI& iri)
  {
    std::string s(boost::begin(iri), boost::end(iri));
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    return PaintSpec{SVGPaint::kLinearGradient, 0, s};
  }

  bool StartedPath()
  {
    if (mPaths.empty() || mInError) return false;
    if (mReopen)
    {
      const auto last = mPaths.back().front();
      mPaths.emplace_back();
      mPaths.back().push_back(last);
      mReopen = false;
    }
    return true;
  }
  void AddPoint(double x, double y)
  {
    mReopen = false;
    mPaths.back().emplace_back(x, y);
  }

  SVGPaint ResolvePaint(const PaintSpec& spec, double opacity, const double bbox[4]) const;
  void FinishShape();

  SVGImage& mImage;
  const Gradients& mGradients;
  Style mStyle;
  double mUnitScale;
  bool mRoot = true;
  bool mReopen = false;
  bool mInError = false;  // a path command was in error: the rest of the path data is ignored
  std::vector<SVGPoints> mPaths;  // local coordinates
  std::vector<bool> mClosed;
};

SVGPaint ShapeContext::ResolvePaint(const PaintSpec& spec, double opacity, const double bbox[4]) const
{
  SVGPaint paint;
  if (spec.type == SVGPaint::kColor)
  {
    paint.type = SVGPaint::kColor;
    paint.color = PackColor(spec.color, opacity);
    return paint;
  }
  if (spec.type == SVGPaint::kNone) return paint;
  auto it = mGradients.find(spec.ref);
  if (it == mGradients.end() || it->second.stops.empty()) return paint;  // unknown reference: no paint
  const GradientSpec& g = it->second;
  // Gradient space: a linear gradient runs along y from 0 to 1; a radial one is the unit circle.
  Affine unit = g.radial ? Affine(g.r, 0, 0, g.r, g.cx, g.cy)
                         : Affine(g.y2 - g.y1, -(g.x2 - g.x1), g.x2 - g.x1, g.y2 - g.y1, g.x1, g.y1);
  Affine box;
  if (!g.userSpace) box = Affine(bbox[2] - bbox[0], 0, 0, bbox[3] - bbox[1], bbox[0], bbox[1]);
  const Affine toDrawing = Affine(mUnitScale, 0, 0, mUnitScale, 0, 0) * mStyle.ctm * box * g.transform * unit;
  Affine inverse;
  if (!toDrawing.Inverse(inverse)) return paint;
  auto gradient = std::make_shared<SVGGradient>();
  for (int i = 0; i < 6; ++i) gradient->xform[i] = (float)inverse.m[i];
  gradient->spread = g.spread;
  gradient->stops = g.stops;
  paint.type = g.radial ? SVGPaint::kRadialGradient : SVGPaint::kLinearGradient;
  paint.gradient = std::move(gradient);
  return paint;
}

void ShapeContext::FinishShape()
{
  if (mPaths.empty()) return;
  double bbox[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& path : mPaths)
    for (const auto& p : path)
    {
      bbox[0] = std::min(bbox[0], p.first), bbox[1] = std::min(bbox[1], p.second);
      bbox[2] = std::max(bbox[2], p.first), bbox[3] = std::max(bbox[3], p.second);
    }
  const Affine toImage = Affine(mUnitScale, 0, 0, mUnitScale, 0, 0) * mStyle.ctm;
  SVGShape shape;
  shape.visible = mStyle.visible;
  shape.opacity = (float)mStyle.opacity;
  shape.fill = ResolvePaint(mStyle.fill, mStyle.fillOpacity, bbox);
  shape.stroke = ResolvePaint(mStyle.stroke, mStyle.strokeOpacity, bbox);
  const double scale = std::sqrt(std::fabs(toImage.m[0] * toImage.m[3] - toImage.m[1] * toImage.m[2]));
  shape.strokeWidth = (float)(mStyle.strokeWidth * scale);
  shape.miterLimit = (float)mStyle.miterLimit;
  shape.strokeLineJoin = mStyle.join;
  shape.strokeLineCap = mStyle.cap;
  shape.fillRule = mStyle.fillRule;
  shape.strokeDashOffset = (float)(mStyle.dashOffset * scale);
  shape.strokeDashCount = (int)std::min<size_t>(mStyle.dashes.size(), 8);
  for (int i = 0; i < shape.strokeDashCount; ++i) shape.strokeDashArray[i] = (float)(mStyle.dashes[(size_t)i] * scale);
  mClosed.resize(mPaths.size(), false);
  for (size_t i = 0; i < mPaths.size(); ++i)
  {
    if (mPaths[i].size() < 2) continue;  // a lone move draws nothing
    SVGPath path;
    path.closed = mClosed[i];
    path.bounds[0] = path.bounds[1] = INFINITY;
    path.bounds[2] = path.bounds[3] = -INFINITY;
    for (const auto& p : mPaths[i])
    {
      double x, y;
      toImage.Apply(p.first, p.second, x, y);
      path.pts.push_back((float)x);
      path.pts.push_back((float)y);
      path.bounds[0] = std::min(path.bounds[0], (float)x), path.bounds[1] = std::min(path.bounds[1], (float)y);
      path.bounds[2] = std::max(path.bounds[2], (float)x), path.bounds[3] = std::max(path.bounds[3], (float)y);
    }
    // A closed path ends where it began.
    if (path.closed && (path.pts[0] != path.pts[path.pts.size() - 2] || path.pts[1] != path.pts.back()))
    {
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
    shape.paths.push_back(std::move(path));
  }
  mPaths.clear();
  mClosed.clear();
  mInError = false;
  if (!shape.paths.empty()) mImage.shapes.push_back(std::move(shape));
}

// ---- the gradient context ----

typedef boost::mpl::set<tag::element::svg, tag::element::defs, tag::element::g, tag::element::linearGradient,
                        tag::element::radialGradient, tag::element::stop>::type GradientElements;

typedef boost::mpl::set<tag::attribute::id, tag::attribute::x1, tag::attribute::y1, tag::attribute::x2,
                        tag::attribute::y2, tag::attribute::cx, tag::attribute::cy, tag::attribute::r,
                        tag::attribute::gradientUnits, tag::attribute::gradientTransform, tag::attribute::spreadMethod,
                        tag::attribute::offset, tag::attribute::stop_color, tag::attribute::stop_opacity>::type
  GradientAttrs;

class GradientContext : public IgnoredValues
{
public:
  typedef const factory::length::unitless<> length_factory_type;
  length_factory_type& length_factory() const { return *sLengths; }

  explicit GradientContext(Gradients& gradients) : mGradients(gradients) {}
  GradientContext(GradientContext& parent, tag::element::any) : mGradients(parent.mGradients), mParent(&parent) {}
  GradientContext(GradientContext& parent, tag::element::linearGradient)
      : mGradients(parent.mGradients), mParent(&parent), mIsGradient(true)
  {}
  GradientContext(GradientContext& parent, tag::element::radialGradient)
      : mGradients(parent.mGradients), mParent(&parent), mIsGradient(true)
  {
    mSpec.radial = true;
  }
  GradientContext(GradientContext& parent, tag::element::stop)
      : mGradients(parent.mGradients), mParent(&parent), mIsStop(true)
  {}

  void on_exit_element()
  {
    if (mIsGradient && !mId.empty()) mGradients[mId] = mSpec;
    if (mIsStop && mParent && mParent->mIsGradient)
      mParent->mSpec.stops.push_back({PackColor(mStopColor, mStopOpacity), (float)std::clamp(mOffset, 0.0, 1.0)});
  }

  void transform_matrix(const boost::array<double, 6>& m)
  {
    mSpec.transform = mSpec.transform * Affine(m[0], m[1], m[2], m[3], m[4], m[5]);
  }

  template <class Range>
  void set(tag::attribute::id, const Range& range)
  {
    mId.assign(boost::begin(range), boost::end(range));
  }
  void set(tag::attribute::x1, double v) { mSpec.x1 = v; }
  void set(tag::attribute::y1, double v) { mSpec.y1 = v; }
  void set(tag::attribute::x2, double v) { mSpec.x2 = v; }
  void set(tag::attribute::y2, double v) { mSpec.y2 = v; }
  void set(tag::attribute::cx, double v) { mSpec.cx = v; }
  void set(tag::attribute::cy, double v) { mSpec.cy = v; }
  void set(tag::attribute::r, double v) { mSpec.r = v; }
  void set(tag::attribute::gradientUnits, tag::value::userSpaceOnUse) { mSpec.userSpace = true; }
  void set(tag::attribute::gradientUnits, tag::value::objectBoundingBox) { mSpec.userSpace = false; }
  void set(tag::attribute::spreadMethod, tag::value::pad) { mSpec.spread = 0; }
  void set(tag::attribute::spreadMethod, tag::value::reflect) { mSpec.spread = 1; }
  void set(tag::attribute::spreadMethod, tag::value::repeat) { mSpec.spread = 2; }
  void set(tag::attribute::offset, double v) { mOffset = v; }
  void set(tag::attribute::stop_color, int color, tag::skip_icc_color = tag::skip_icc_color()) { mStopColor = color; }
  void set(tag::attribute::stop_opacity, double v) { mStopOpacity = v; }
  using IgnoredValues::set;

private:
  Gradients& mGradients;
  GradientContext* mParent = nullptr;
  bool mIsGradient = false;
  bool mIsStop = false;
  std::string mId;
  GradientSpec mSpec;
  double mOffset = 0;
  int mStopColor = 0;
  double mStopOpacity = 1;
};

// Lengths in user units: absolute units at the caller's dots per inch, percentages of the
// viewport.
class Lengths
{
public:
  explicit Lengths(double dpi) { mFactory.set_absolute_units_coefficient(dpi, tag::length_units::in()); }
  const factory::length::unitless<>& Get() const { return mFactory; }

private:
  factory::length::unitless<> mFactory;
};

// User units per output unit.
double UnitScale(const char* units, double dpi)
{
  if (!units || !strcmp(units, "px")) return 1.0;
  if (!strcmp(units, "pt")) return 72.0 / dpi;
  if (!strcmp(units, "pc")) return 6.0 / dpi;
  if (!strcmp(units, "mm")) return 25.4 / dpi;
  if (!strcmp(units, "cm")) return 2.54 / dpi;
  if (!strcmp(units, "in")) return 1.0 / dpi;
  return 1.0;
}

}  // namespace

}  // namespace ideck::icanvas

namespace ideck::icanvas {

std::unique_ptr<SVGImage> ParseSVG(const char* text, const char* units, float dpi)
{
  if (!text || !*text || !(dpi > 0.f)) return nullptr;
  std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
    xmlReadMemory(text, (int)strlen(text), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
    xmlFreeDoc);
  if (!doc) return nullptr;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !root->name || strcmp((const char*)root->name, "svg") != 0) return nullptr;

  Lengths lengths(dpi);
  sLengths = &lengths.Get();
  auto image = std::make_unique<SVGImage>();
  try
  {
    Gradients gradients;
    GradientContext gradientContext(gradients);
    document_traversal<
      processed_elements<GradientElements>, processed_attributes<GradientAttrs>, context_factories<ChildContexts>,
      length_policy<policy::length::forward_to_method<GradientContext>>>::load_document(root, gradientContext);

    ShapeContext shapes(*image, gradients, Style(), UnitScale(units, dpi));
    document_traversal<processed_elements<ShapeElements>, processed_attributes<ShapeAttrs>,
                       context_factories<ChildContexts>, length_policy<policy::length::forward_to_method<ShapeContext>>,
                       viewport_policy<policy::viewport::as_transform>, path_policy<PathPolicy>,
                       basic_shapes_policy<policy::basic_shapes::all_to_path>>::load_document(root, shapes);
  }
  catch (const std::exception&)
  {
    // SVG++ reports malformed attribute values by throwing: the document is refused.
    sLengths = nullptr;
    return nullptr;
  }
  sLengths = nullptr;
  return image;
}

}  // namespace ideck::icanvas
