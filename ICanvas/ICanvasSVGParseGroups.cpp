// The SVG reader's attribute loading for svg, g and defs: a unit of its own, as SVG++'s
// attribute dispatch is heavy to compile for each element (ICanvasSVGReader.h).
#include "ICanvas/ICanvasSVGReader.h"

QM_SVG_ATTRIBUTES_DEFINE(svg)
QM_SVG_ATTRIBUTES_DEFINE(g)
QM_SVG_ATTRIBUTES_DEFINE(defs)
