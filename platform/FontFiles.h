// Font files for the GUI toolkit's own renderer: installed fonts found by exact family and
// style through fontconfig (FcFontList, never a substituting match, so a lookup can fail),
// and FreeType's reading of font bytes: whether they are a font, and a face's names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct FontFile
{
  std::string path;
  int faceIndex = 0;
};

// The installed files of that family whose style name is style, in fontconfig's order;
// empty when none is installed.
std::vector<FontFile> FindInstalledFonts(const std::string& family, const std::string& style);
// The number of faces FreeType finds in the bytes; 0 when they are not a font.
int CountFontFaces(const void* data, size_t size);
// The family and style names of one face; false when FreeType cannot open it.
bool ReadFontNames(const void* data, size_t size, int faceIndex, std::string& family, std::string& style);

}  // namespace platform
