// The SVG reader's attribute loading for the gradients and their stops: a unit of its own, as SVG++'s
// attribute dispatch is heavy to compile for each element (ICanvasSVGReader.h).
#include "ICanvas/ICanvasSVGReader.h"

QM_SVG_ATTRIBUTES_DEFINE(linearGradient)
QM_SVG_ATTRIBUTES_DEFINE(radialGradient)
QM_SVG_ATTRIBUTES_DEFINE(stop)
