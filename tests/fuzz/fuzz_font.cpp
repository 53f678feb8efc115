// libFuzzer target: arbitrary bytes loaded as a font into a font atlas, then measured and
// rasterised (plain, blurred, with a fallback) the way Vellum draws text. Nothing may crash or
// read outside the bytes, whatever the file says.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ICanvas/Drawing/FontAtlas.h"

namespace {

const char* const kTexts[] = {"Quavermill 1.2.1", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9 fi", "\x01\x7f\xef\xbf\xbf"};

void Exercise(FntContext* fctx, int font, float size, float blur)
{
  fntSetFont(fctx, font);
  fntSetSize(fctx, size);
  fntSetBlur(fctx, blur);
  for (const char* text : kTexts)
  {
    float bounds[4];
    fntTextBounds(fctx, 0, 0, text, nullptr, bounds);
    fntDrawText(fctx, 10, 10, text, nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1 << 20)) return 0;
  FntParams params{};
  params.width = 256;
  params.height = 256;
  params.flags = FNT_FLAG_ZERO_TOPLEFT;
  FntContext* fctx = fntCreateInternal(&params);
  if (!fctx) return 0;
  auto* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  int face = size ? data[0] % 2 : 0;
  int font = fntAddFontMem(fctx, "fuzz", copy, (int)size, face, 1);
  if (font >= 0)
  {
    Exercise(fctx, font, 14.0f, 0.0f);
    Exercise(fctx, font, 33.3f, 3.0f);
    fntAddFallbackFont(fctx, font, font);
    Exercise(fctx, font, 90.0f, 0.0f);
  }
  fntDeleteInternal(fctx);
  return 0;
}
