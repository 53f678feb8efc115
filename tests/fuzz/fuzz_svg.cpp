// SVG documents from untrusted bytes: the reader either refuses the text or gives a document
// whose every sub-path holds a first point and whole cubic segments whose end points lie within its bounds, and
// drawing it through the graphics context never crashes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/common/recording_canvas.h"

namespace {

void Check(bool ok)
{
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace ideck::icanvas;
  const std::string text((const char*)data, size);
  std::unique_ptr<SVGImage> image = ParseSVG(text.c_str(), "px", 72.f);
  if (!image) return 0;
  for (const SVGShape& shape : image->shapes)
    for (const SVGPath& path : shape.paths)
    {
      Check(path.NPoints() >= 1 && (path.NPoints() - 1) % 3 == 0);
      // The bounds hold the curve; control points may lie outside, end points may not.
      for (int i = 0; i < path.NPoints(); i += 3)
      {
        const float x = path.pts[(size_t)i * 2], y = path.pts[(size_t)i * 2 + 1];
        const float slack = 1e-3f * (1.f + std::fabs(x) + std::fabs(y));
        if (std::isfinite(x) && std::isfinite(y))
          Check(x >= path.bounds[0] - slack && x <= path.bounds[2] + slack && y >= path.bounds[1] - slack &&
                y <= path.bounds[3] + slack);
      }
    }
  static qmtest::NullPlug plug;
  static qmtest::RecordingCanvas g(plug);
  g.DrawSVG(ISVG(image.get()), IRECT(0, 0, 100, 100));
  g.log.clear();
  return 0;
}
