// SVG++'s value parsers as functions compiled apart (SVG++'s own "external parser" build):
// the SVG reader's walk (ICanvasSVGParse.cpp) calls them, and each ICanvasSVGParsers*.cpp
// instantiates some of them for the types the walk uses. Included before SVG++.
#pragma once

#define SVGPP_USE_EXTERNAL_COLOR_PARSER 1
#define SVGPP_USE_EXTERNAL_LENGTH_PARSER 1
#define SVGPP_USE_EXTERNAL_MISC_PARSER 1
#define SVGPP_USE_EXTERNAL_PAINT_PARSER 1
#define SVGPP_USE_EXTERNAL_PATH_DATA_PARSER 1
#define SVGPP_USE_EXTERNAL_PRESERVE_ASPECT_RATIO_PARSER 1
#define SVGPP_USE_EXTERNAL_TRANSFORM_PARSER 1
