// The SVG reader's walk, shared by the units that compile it: what is read, the context
// that gathers SVG++'s events into the model of ICanvasSVGModel.h, how errors refuse a
// document, and the walk's type. Included by ICanvasSVGParse*.cpp only, so that no other
// source pays for SVG++'s and Boost's templates.
//
// One walk over the document reads shapes and gradients alike, with one context type: SVG++
// instantiates its dispatch and value parsers per element and context type, so a second walk
// or a second context type would compile them all again. Even so, one unit of them took
// 2.2 GB and a minute and a half to compile: the value parsers are compiled apart
// (ICanvasSVGParsers.h), and each element's attribute loading is compiled in one of the
// ICanvasSVGParse*.cpp units (QM_SVG_ATTRIBUTES below), a few elements to a unit.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "KIT/KIT_ThirdParty.h"
QM_THIRD_PARTY_BEGIN
// SVG++'s value parsers are compiled apart (ICanvasSVGParsers.h).
#include "ICanvas/ICanvasSVGParsers.h"
#include <svgpp/policy/xml/libxml2.hpp>
#include <svgpp/svgpp.hpp>
QM_THIRD_PARTY_END

#include "ICanvas/ICanvasSVG.h"
#include "ICanvas/ICanvasSVGArc.h"
#include "ICanvas/ICanvasSVGModel.h"

namespace ideck::icanvas::svgread {

using namespace svgpp;

// ---- what is read ----

template <class... Tags>
struct TagList
{
  template <class T>
  static constexpr bool kHas = (std::is_same_v<T, Tags> || ...);
};

// Shapes are drawn from the elements and attributes of the first pair of lists, gradients
// read from those of the second; svg and g take the attributes of both.
using ShapeElements =
  TagList<tag::element::svg, tag::element::g, tag::element::path, tag::element::rect, tag::element::circle,
          tag::element::ellipse, tag::element::line, tag::element::polyline, tag::element::polygon>;
using ShapeAttributes = TagList<
  // geometry
  tag::attribute::d, tag::attribute::x, tag::attribute::y, tag::attribute::width, tag::attribute::height,
  tag::attribute::rx, tag::attribute::ry, tag::attribute::cx, tag::attribute::cy, tag::attribute::r, tag::attribute::x1,
  tag::attribute::y1, tag::attribute::x2, tag::attribute::y2, tag::attribute::points, tag::attribute::transform,
  tag::attribute::viewBox,
  // paint
  tag::attribute::fill, tag::attribute::stroke, tag::attribute::fill_opacity, tag::attribute::stroke_opacity,
  tag::attribute::opacity, tag::attribute::stroke_width, tag::attribute::stroke_miterlimit,
  tag::attribute::stroke_dasharray, tag::attribute::stroke_dashoffset, tag::attribute::stroke_linejoin,
  tag::attribute::stroke_linecap, tag::attribute::fill_rule, tag::attribute::display, tag::attribute::visibility>;
using GradientElements = TagList<tag::element::svg, tag::element::defs, tag::element::g, tag::element::linearGradient,
                                 tag::element::radialGradient, tag::element::stop>;
using GradientAttributes =
  TagList<tag::attribute::id, tag::attribute::x1, tag::attribute::y1, tag::attribute::x2, tag::attribute::y2,
          tag::attribute::cx, tag::attribute::cy, tag::attribute::r, tag::attribute::gradientUnits,
          tag::attribute::gradientTransform, tag::attribute::spreadMethod, tag::attribute::offset,
          tag::attribute::stop_color, tag::attribute::stop_opacity>;

typedef boost::mpl::set<tag::element::svg, tag::element::g, tag::element::defs, tag::element::path, tag::element::rect,
                        tag::element::circle, tag::element::ellipse, tag::element::line, tag::element::polyline,
                        tag::element::polygon, tag::element::linearGradient, tag::element::radialGradient,
                        tag::element::stop>::type ReadElements;

template <class Element, class Attribute>
constexpr bool kReadAttribute = (ShapeElements::kHas<Element> && ShapeAttributes::kHas<Attribute>) ||
                                (GradientElements::kHas<Element> && GradientAttributes::kHas<Attribute>);

// The (element, attribute) pairs read, as the Boost.MPL set SVG++ asks about (has_key, below):
// a plain test per pair instead of a lookup in a set of every pair.
struct ReadAttributesTag;
struct ReadAttributes
{
  typedef ReadAttributesTag tag;
  typedef ReadAttributes begin;  // what makes it a sequence to Boost.MPL
};

}  // namespace ideck::icanvas::svgread

namespace boost::mpl {

template <>
struct has_key_impl<ideck::icanvas::svgread::ReadAttributesTag>
{
  template <class Set, class Key>
  struct apply : false_
  {};
  template <class Set, class Element, class Attribute>
  struct apply<Set, pair<Element, Attribute>> : bool_<ideck::icanvas::svgread::kReadAttribute<Element, Attribute>>
  {};
};

}  // namespace boost::mpl

namespace ideck::icanvas::svgread {

// ---- the context ----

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

// Attribute values the reader does not use (inherit, other keywords, references elsewhere).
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

// The lengths of the document being read (ParseSVG sets them for its walk).
inline thread_local const factory::length::unitless<>* sLengths = nullptr;

// Absolute lines and cubics only, but arcs reach the context as arcs: it converts them itself.
struct PathPolicy : policy::path::minimal
{
  static const bool arc_as_cubic_bezier = false;
};

// One element's context: its style, its path while the path is read, and for gradients and
// their stops what they define.
class ReaderContext : public IgnoredValues
{
  enum Role
  {
    kOther,
    kGradient,
    kStop
  };

public:
  typedef const factory::length::unitless<> length_factory_type;
  length_factory_type& length_factory() const { return *sLengths; }

  explicit ReaderContext(Reading& reading) : mReading(reading) {}

  // Children start from a copy of this element's style.
  ReaderContext(ReaderContext& parent, tag::element::any) : ReaderContext(parent, kOther) {}
  ReaderContext(ReaderContext& parent, tag::element::defs) : ReaderContext(parent, kOther) { mInDefs = true; }
  ReaderContext(ReaderContext& parent, tag::element::linearGradient) : ReaderContext(parent, kGradient) {}
  ReaderContext(ReaderContext& parent, tag::element::radialGradient) : ReaderContext(parent, kGradient)
  {
    mGradient.radial = true;
  }
  ReaderContext(ReaderContext& parent, tag::element::stop) : ReaderContext(parent, kStop) {}

  // Within defs: only gradients are read there (shapes are skipped, see SkipShapesInDefs).
  bool InDefs() const { return mInDefs; }

  void on_exit_element()
  {
    if (mRole == kGradient && !mId.empty()) mReading.gradients[mId] = mGradient;
    if (mRole == kStop && mParent->mRole == kGradient)
      mParent->mGradient.stops.push_back({PackColor(mStopColor, mStopOpacity), (float)std::clamp(mOffset, 0.0, 1.0)});
  }

  // The root element's size (lengths already in user units).
  void set_viewport(double x, double y, double w, double h)
  {
    (void)x, (void)y;
    if (mRoot)
    {
      mReading.image.width = (float)(w * mReading.unitScale);
      mReading.image.height = (float)(h * mReading.unitScale);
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
    w = mReading.image.width > 0 ? mReading.image.width : 100;
    h = mReading.image.height > 0 ? mReading.image.height : 100;
  }

  // A gradient's gradientTransform, any other element's transform.
  void transform_matrix(const boost::array<double, 6>& m)
  {
    const Affine t(m[0], m[1], m[2], m[3], m[4], m[5]);
    if (mRole == kGradient)
      mGradient.transform = mGradient.transform * t;
    else
      mStyle.ctm = mStyle.ctm * t;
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

  // ---- gradient and stop attributes ----
  template <class Range>
  void set(tag::attribute::id, const Range& range)
  {
    mId.assign(boost::begin(range), boost::end(range));
  }
  void set(tag::attribute::x1, double v) { mGradient.x1 = v; }
  void set(tag::attribute::y1, double v) { mGradient.y1 = v; }
  void set(tag::attribute::x2, double v) { mGradient.x2 = v; }
  void set(tag::attribute::y2, double v) { mGradient.y2 = v; }
  void set(tag::attribute::cx, double v) { mGradient.cx = v; }
  void set(tag::attribute::cy, double v) { mGradient.cy = v; }
  void set(tag::attribute::r, double v) { mGradient.r = v; }
  void set(tag::attribute::gradientUnits, tag::value::userSpaceOnUse) { mGradient.userSpace = true; }
  void set(tag::attribute::gradientUnits, tag::value::objectBoundingBox) { mGradient.userSpace = false; }
  void set(tag::attribute::spreadMethod, tag::value::pad) { mGradient.spread = 0; }
  void set(tag::attribute::spreadMethod, tag::value::reflect) { mGradient.spread = 1; }
  void set(tag::attribute::spreadMethod, tag::value::repeat) { mGradient.spread = 2; }
  void set(tag::attribute::offset, double v) { mOffset = v; }
  void set(tag::attribute::stop_color, int color, tag::skip_icc_color = tag::skip_icc_color()) { mStopColor = color; }
  void set(tag::attribute::stop_opacity, double v) { mStopOpacity = v; }
  using IgnoredValues::set;

private:
  ReaderContext(ReaderContext& parent, Role role)
      : mReading(parent.mReading),
        mStyle(parent.mStyle),
        mParent(&parent),
        mRoot(false),
        mInDefs(parent.mInDefs),
        mRole(role)
  {}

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

  void FinishShape()
  {
    AddShape(mReading, mStyle, mPaths, std::move(mClosed));
    mPaths.clear();
    mClosed.clear();
    mInError = false;
  }

  Reading& mReading;
  Style mStyle;
  ReaderContext* mParent = nullptr;
  bool mRoot = true;
  bool mInDefs = false;
  Role mRole = kOther;
  // a gradient's definition, or a stop's
  std::string mId;
  GradientSpec mGradient;
  double mOffset = 0;
  int mStopColor = 0;
  double mStopOpacity = 1;
  // the shape being read
  bool mReopen = false;
  bool mInError = false;  // a path command was in error: the rest of the path data is ignored
  std::vector<SVGPoints> mPaths;  // local coordinates
  std::vector<bool> mClosed;
};

// ---- errors and skipped shapes ----

// SVG++ reports what is wrong with a document through this policy; every report refuses the
// document, except bad values on svg and g elements within defs of attributes gradients do not
// use: those elements hold no drawn shape, so their drawing attributes are never needed.
struct Refused : std::exception
{
  const char* what() const noexcept override { return "not a readable SVG document"; }
};

struct ReaderErrors
{
  typedef ReaderContext context_type;

  template <class XMLElement, class Name>
  static bool unknown_element(const ReaderContext&, const XMLElement&, const Name&)
  {
    throw Refused();
  }
  // Attributes of other namespaces than SVG's (XML's, XLink's) are passed over.
  template <class XMLAttribute, class Name>
  static bool unknown_attribute(const ReaderContext&, const XMLAttribute&, const Name&,
                                BOOST_SCOPED_ENUM(detail::namespace_id) ns, tag::source::attribute)
  {
    if (ns != detail::namespace_id::svg) return true;
    throw Refused();
  }
  template <class XMLAttribute, class Name>
  static bool unknown_attribute(const ReaderContext&, const XMLAttribute&, const Name&, tag::source::css)
  {
    throw Refused();
  }
  static bool unexpected_attribute(const ReaderContext&, detail::attribute_id, tag::source::attribute)
  {
    throw Refused();
  }
  template <class XMLElement>
  static bool unexpected_element(const ReaderContext&, const XMLElement&)
  {
    throw Refused();
  }
  template <class Attribute>
  static bool required_attribute_not_found(const ReaderContext& context, Attribute)
  {
    return Unused<Attribute>(context) || Refuse();
  }
  template <class Attribute, class Value>
  static bool parse_failed(const ReaderContext& context, Attribute, const Value&)
  {
    return Unused<Attribute>(context) || Refuse();
  }
  template <class Attribute>
  static bool negative_value(const ReaderContext& context, Attribute)
  {
    return Unused<Attribute>(context) || Refuse();
  }

private:
  template <class Attribute>
  static bool Unused(const ReaderContext& context)
  {
    return context.InDefs() && !GradientAttributes::kHas<Attribute>;
  }
  static bool Refuse() { throw Refused(); }
};

// Shapes within defs are only drawn where they are used, which the reader does not do: the
// walk passes over those that are children of svg, g or defs (where a shape is always
// allowed) as if they were not there. Any other shape within defs is a child of a gradient or
// a stop, which refuses the document.
struct SkipShapesInDefs : policy::xml::element_iterator<xmlNode*>
{
  typedef policy::xml::element_iterator<xmlNode*> base;

  static iterator_type get_child_elements(iterator_type element)
  {
    iterator_type child = base::get_child_elements(element);
    Skip(child);
    return child;
  }
  static void advance_element(iterator_type& element)
  {
    base::advance_element(element);
    Skip(element);
  }

private:
  static std::string_view Name(iterator_type element)
  {
    const auto name = base::get_local_name(element);
    return {name.begin(), (size_t)(name.end() - name.begin())};
  }
  static bool IsShape(std::string_view n)
  {
    return n == "path" || n == "rect" || n == "circle" || n == "ellipse" || n == "line" || n == "polyline" ||
           n == "polygon";
  }
  static bool IsSkipped(iterator_type element)
  {
    xmlNode* parent = element->parent;
    if (!IsShape(Name(element)) || !parent || parent->type != XML_ELEMENT_NODE) return false;
    const std::string_view p = Name(parent);
    if (p != "svg" && p != "g" && p != "defs") return false;
    for (xmlNode* n = parent; n && n->type == XML_ELEMENT_NODE; n = n->parent)
      if (Name(n) == "defs") return true;
    return false;
  }
  static void Skip(iterator_type& element)
  {
    while (!is_end(element) && IsSkipped(element)) base::advance_element(element);
  }
};

}  // namespace ideck::icanvas::svgread

// The context's default error and length policies, which every part of SVG++ asks for: SVG++
// takes at most seven policies as parameters of a walk, and this one has nine.
template <>
struct svgpp::policy::error::default_policy<ideck::icanvas::svgread::ReaderContext>
    : ideck::icanvas::svgread::ReaderErrors
{};
template <>
struct svgpp::policy::length::default_policy<ideck::icanvas::svgread::ReaderContext>
    : svgpp::policy::length::forward_to_method<ideck::icanvas::svgread::ReaderContext>
{};

namespace ideck::icanvas::svgread {

// The walk: shapes outside defs, gradients, lengths in user units, every basic shape as a path.
using Traversal = document_traversal<xml_element_policy<SkipShapesInDefs>, processed_elements<ReadElements>,
                                     processed_attributes<ReadAttributes>, context_factories<ChildContexts>,
                                     viewport_policy<policy::viewport::as_transform>, path_policy<PathPolicy>,
                                     basic_shapes_policy<policy::basic_shapes::all_to_path>>;

// One element's attributes into its context, as the walk's own load_attributes loads them
// (the walk never meets a referencing element such as use, so there is none here).
template <class ElementTag, class... Args>
bool LoadAttributes(const document_traversal<Args...>*, xmlNode* const& element, ReaderContext& context)
{
  typedef typename dispatcher_detail::referencing_element_if_needed<void, ElementTag, ReaderContext, Args...>::type
    referencing_element_tag;
  attribute_dispatcher<ElementTag, ReaderContext, referencing_element<referencing_element_tag>, Args...> dispatcher(
    context);
  if (!attribute_traversal<ElementTag, Args...>::type::load(SkipShapesInDefs::get_attributes(element), dispatcher))
    return false;
  return dispatcher.on_exit_attributes();
}

}  // namespace ideck::icanvas::svgread

// The walk's attribute loading for one element, declared for every unit of the reader and
// defined (QM_SVG_ATTRIBUTES_DEFINE) in exactly one: a declared specialization is not
// compiled where it is used.
#define QM_SVG_ATTRIBUTES(Element)                                                                                     \
  template <>                                                                                                          \
  template <>                                                                                                          \
  bool ideck::icanvas::svgread::Traversal::load_attributes<void, xmlNode*, ideck::icanvas::svgread::ReaderContext,     \
                                                           svgpp::tag::element::Element>(                              \
    xmlNode* const& element, ideck::icanvas::svgread::ReaderContext& context, svgpp::tag::element::Element)
#define QM_SVG_ATTRIBUTES_DEFINE(Element)                                                                              \
  QM_SVG_ATTRIBUTES(Element)                                                                                           \
  {                                                                                                                    \
    return ideck::icanvas::svgread::LoadAttributes<svgpp::tag::element::Element>(                                      \
      static_cast<const ideck::icanvas::svgread::Traversal*>(nullptr), element, context);                              \
  }

QM_SVG_ATTRIBUTES(svg);
QM_SVG_ATTRIBUTES(g);
QM_SVG_ATTRIBUTES(defs);
QM_SVG_ATTRIBUTES(path);
QM_SVG_ATTRIBUTES(rect);
QM_SVG_ATTRIBUTES(circle);
QM_SVG_ATTRIBUTES(ellipse);
QM_SVG_ATTRIBUTES(line);
QM_SVG_ATTRIBUTES(polyline);
QM_SVG_ATTRIBUTES(polygon);
QM_SVG_ATTRIBUTES(linearGradient);
QM_SVG_ATTRIBUTES(radialGradient);
QM_SVG_ATTRIBUTES(stop);
