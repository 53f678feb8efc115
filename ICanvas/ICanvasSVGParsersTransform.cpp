// SVG++'s transform list parser, compiled apart from the SVG reader's walk (ICanvasSVGParsers.h) for the
// types the walk uses.
#include "ICanvas/ICanvasSVGParsers.h"

#include "KIT/KIT_ThirdParty.h"
QM_THIRD_PARTY_BEGIN
#include <svgpp/factory/icc_color_stub.hpp>
#include <svgpp/factory/integer_color.hpp>
#include <svgpp/factory/unitless_length.hpp>
#include <svgpp/parser/external_function/parse_transform_impl.hpp>

SVGPP_PARSE_TRANSFORM_IMPL(const char*, double)

QM_THIRD_PARTY_END
