// The fonts the Vellum tests use (Debian's Roboto and DejaVu), read whole, and a font atlas
// made as Vellum makes it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ICanvas/Drawing/FontAtlas.h"

namespace vellumtest {

inline const char* kRoboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
inline const char* kRobotoCondensedLight = "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Light.ttf";
inline const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::vector<unsigned char> ReadFile(const char* path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A malloc'ed copy, for fonts the atlas is to own and free.
inline unsigned char* MallocCopy(const std::vector<unsigned char>& bytes)
{
  auto* p = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// The atlas as Vellum creates it: zero top-left, no render callbacks.
inline FntContext* MakeAtlas(int w = 512, int h = 512)
{
  FntParams params{};
  params.width = w;
  params.height = h;
  params.flags = FNT_FLAG_ZERO_TOPLEFT;
  return fntCreateInternal(&params);
}

struct AtlasDeleter
{
  void operator()(FntContext* f) const { fntDeleteInternal(f); }
};

}  // namespace vellumtest
