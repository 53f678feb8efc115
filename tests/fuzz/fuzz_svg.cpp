// SVG documents from untrusted bytes: the reader either refuses the text or gives a document
// whose every sub-path holds a first point and whole cubic segments within its bounds, and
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
      for (int i = 0; i < path.NPoints(); ++i)
      {
        const float x = path.pts[(size_t)i * 2], y = path.pts[(size_t)i * 2 + 1];
        if (std::isfinite(x) && std::isfinite(y))
          Check(x >= path.bounds[0] && x <= path.bounds[2] && y >= path.bounds[1] && y <= path.bounds[3]);
      }
    }
  static qmtest::NullPlug plug;
  static qmtest::RecordingCanvas g(plug);
  g.DrawSVG(ISVG(image.get()), IRECT(0, 0, 100, 100));
  g.log.clear();
  return 0;
}
