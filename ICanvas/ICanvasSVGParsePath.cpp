// The SVG reader's attribute loading for the path element: a unit of its own, as SVG++'s
// attribute dispatch is heavy to compile for each element (ICanvasSVGReader.h).
#include "ICanvas/ICanvasSVGReader.h"

QM_SVG_ATTRIBUTES_DEFINE(path)
