// The SVG reader: libxml2 parses the text, SVG++ walks the elements and turns paths,
// basic shapes, transforms, colours, lengths and style attributes into events, and the
// context of ICanvasSVGReader.h gathers them into the document model of ICanvasSVG.h.
//
// This unit holds ParseSVG and the walk itself; the elements' attribute loading is in
// ICanvasSVGParseGroups.cpp, ICanvasSVGParseShapes.cpp, ICanvasSVGParsePath.cpp,
// ICanvasSVGParsePoints.cpp and ICanvasSVGParseGradients.cpp, and SVG++'s value parsers in
// ICanvasSVGParsers*.cpp. The shapes and paints themselves are built in ICanvasSVGModel.cpp,
// apart from SVG++.
#include "ICanvas/ICanvasSVGReader.h"

namespace ideck::icanvas {

using namespace svgread;

namespace {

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
    Reading reading{*image, UnitScale(units, dpi), {}, {}};
    ReaderContext context(reading);
    Traversal::load_document(root, context);
    ResolvePaints(reading);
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
