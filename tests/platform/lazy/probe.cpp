// The lazy-library test's calls (probe.h).
#include "tests/platform/lazy/probe.h"

#include <RtAudio.h>

#include "ICanvas/ICanvasSVG.h"

namespace qm_lazy_probe {

// Makes one call into RtAudio and one SVG parse, and returns only standard types, so that a caller
// needs neither library's headers.
std::string AudioApiName() { return RtAudio::getApiDisplayName(RtAudio::LINUX_ALSA); }

std::vector<float> RectanglePoints(int width, int height)
{
  const std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><rect x=\"1\" "
                          "y=\"2\" width=\"" +
                          std::to_string(width) + "\" height=\"" + std::to_string(height) +
                          "\" fill=\"#ff0000\"/></svg>";
  std::unique_ptr<ideck::icanvas::SVGImage> image = ideck::icanvas::ParseSVG(doc.c_str());
  // Each check guards the next index: a refused document, or one without shapes or paths, gives no
  // points.
  if (!image || image->shapes.empty() || image->shapes[0].paths.empty()) return {};
  return image->shapes[0].paths[0].pts;
}

}  // namespace qm_lazy_probe
