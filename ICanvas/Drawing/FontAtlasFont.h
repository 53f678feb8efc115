// What the font atlas keeps per font, and the thin TrueType layer over stb_truetype that
// FontAtlas.cpp and FontAtlasLayout.cpp call. Internal to the font atlas (and its tests).
#pragma once

#include "ICanvas/Drawing/FontAtlas.h"

#include <cstddef>

#include <stb/stb_truetype.h>

// The stb_truetype face plus what the checks found out about it.
struct FntTTFont
{
  stbtt_fontinfo font;
  int dataSize;
  int numGlyphs;
  int glyf, glyfLength;  // offset and length of the glyph table
  int loca;  // offset of the location table
};

struct FntFont
{
  FntTTFont font;
  char name[64];
  unsigned char* data;
  int dataSize;
  unsigned char freeData;
  float ascender;
  float descender;
  float lineh;
  FntGlyph* glyphs;
  int cglyphs;
  int nglyphs;
  int lut[FNT_HASH_LUT_SIZE];
  int fallbacks[FNT_MAX_FALLBACKS];
  int nfallbacks;
};

// Checks the face's tables (bounds, the character map stb_truetype will use, metrics) and
// then hands it to stb_truetype with the atlas as its allocator. 1 on success, 0 when the
// bytes are not a usable TrueType face.
int fnt__tt_loadFont(FntContext* fctx, FntTTFont* font, unsigned char* data, int dataSize, int fontIndex);
void fnt__tt_getFontVMetrics(FntTTFont* font, int* ascent, int* descent, int* lineGap);
float fnt__tt_getPixelHeightScale(FntTTFont* font, float size);
// The glyph for a code point; 0 (the missing-glyph shape) when the font has none or when
// the glyph's outline data is damaged.
int fnt__tt_getGlyphIndex(FntTTFont* font, int codepoint);
int fnt__tt_buildGlyphBitmap(FntTTFont* font, int glyph, float size, float scale, int* advance, int* lsb, int* x0,
                             int* y0, int* x1, int* y1);
void fnt__tt_renderGlyphBitmap(FntTTFont* font, unsigned char* output, int outWidth, int outHeight, int outStride,
                               float scaleX, float scaleY, int glyph);
int fnt__tt_getGlyphKernAdvance(FntTTFont* font, int glyph1, int glyph2);

// stb_truetype's temporary memory, served from the atlas's scratch buffer.
void* fnt__tmpalloc(size_t size, void* up);
void fnt__tmpfree(void* ptr, void* up);
