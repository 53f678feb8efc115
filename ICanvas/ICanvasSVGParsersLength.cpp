// SVG++'s length and viewBox parsers, compiled apart from the SVG reader's walk (ICanvasSVGParsers.h) for the
// types the walk uses.
#include "ICanvas/ICanvasSVGParsers.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <svgpp/factory/icc_color_stub.hpp>
#include <svgpp/factory/integer_color.hpp>
#include <svgpp/factory/unitless_length.hpp>
#include <svgpp/parser/external_function/parse_length_impl.hpp>
#include <svgpp/parser/external_function/parse_misc_impl.hpp>

SVGPP_PARSE_LENGTH_IMPL(const char*, svgpp::factory::length::unitless<>)
SVGPP_PARSE_MISC_IMPL(const char*, double)

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
