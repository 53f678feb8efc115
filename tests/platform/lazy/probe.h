// What the lazy-library test calls: each call reaches a library that the test program
// loads on its first use.
#pragma once

#include <string>
#include <vector>

namespace qm_lazy_probe {

// The audio library's display name of its ALSA interface.
std::string AudioApiName();
// The points of the first path of an SVG document with a rectangle of the given size, or
// none when the document is refused. Reading attributes has the XML library allocate texts
// that its deallocator frees.
std::vector<float> RectanglePoints(int width, int height);

}  // namespace qm_lazy_probe
