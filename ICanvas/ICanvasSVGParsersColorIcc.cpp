// SVG++'s parser of colours with an optional ICC colour, compiled apart from the SVG reader's walk (ICanvasSVGParsers.h) for the
// types the walk uses.
#include "ICanvas/ICanvasSVGParsers.h"

#include "KIT/KIT_ThirdParty.h"
QM_THIRD_PARTY_BEGIN
#include <svgpp/factory/icc_color_stub.hpp>
#include <svgpp/factory/integer_color.hpp>
#include <svgpp/factory/unitless_length.hpp>
#include <svgpp/parser/external_function/parse_color_impl.hpp>

// The reader's colours: integers 0xRRGGBB, SVG++'s default.
using ColorFactory = svgpp::factory::color::integer<int, svgpp::factory::color::rgb8_policy>;
using IccFactory = svgpp::factory::icc_color::stub;
using Color = boost::tuple<ColorFactory::color_type, boost::optional<IccFactory::icc_color_type>>;

template bool
svgpp::detail::parse_color_optional_icc_color<ColorFactory, IccFactory, const char*, svgpp::tag::source::attribute>(
  const IccFactory&, const char*&, const char*, svgpp::tag::source::attribute, Color&);
template bool
svgpp::detail::parse_color_optional_icc_color<ColorFactory, IccFactory, const char*, svgpp::tag::source::css>(
  const IccFactory&, const char*&, const char*, svgpp::tag::source::css, Color&);

QM_THIRD_PARTY_END
