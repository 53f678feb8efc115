// The SVG reader's attribute loading for rect, circle, ellipse and line: a unit of its own, as SVG++'s
// attribute dispatch is heavy to compile for each element (ICanvasSVGReader.h).
#include "ICanvas/ICanvasSVGReader.h"

QM_SVG_ATTRIBUTES_DEFINE(rect)
QM_SVG_ATTRIBUTES_DEFINE(circle)
QM_SVG_ATTRIBUTES_DEFINE(ellipse)
QM_SVG_ATTRIBUTES_DEFINE(line)
