// The font atlas's context: fonts, the glyph cache and its rasteriser, the blur, the skyline
// packer, atlas growth and reset, the dirty rectangle and the error callback.
// Called by Vellum (VellumContext.cpp, VellumText.cpp); layout is FontAtlasLayout.cpp.
//
// Sections: skyline packer · context · fonts · glyph cache · blur · atlas size and texture.
#include "ICanvas/Drawing/FontAtlasFont.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- skyline packer ----------------------------------------------------------------------

namespace {

// The skyline is a list of nodes ordered left to right, each giving a start x, a width and the y
// below which that stretch is free. A new atlas has one node over its whole width at y 0. Returns
// null with nothing left allocated when either allocation fails.
FntAtlas* AllocAtlas(int w, int h, int nnodes)
{
  auto* atlas = static_cast<FntAtlas*>(std::calloc(1, sizeof(FntAtlas)));
  if (!atlas) return nullptr;
  atlas->width = w;
  atlas->height = h;
  atlas->nodes = static_cast<FntAtlasNode*>(std::calloc((size_t)nnodes, sizeof(FntAtlasNode)));
  if (!atlas->nodes)
  {
    std::free(atlas);
    return nullptr;
  }
  atlas->cnodes = nnodes;
  atlas->nnodes = 1;
  atlas->nodes[0] = {0, 0, (short)w};
  return atlas;
}

void DeleteAtlas(FntAtlas* atlas)
{
  if (!atlas) return;
  std::free(atlas->nodes);
  std::free(atlas);
}

// Opens a gap at idx and writes the node there, doubling the array when it is full. Returns 0 with
// the list unchanged when memory runs out. The neighbours are not adjusted: AddSkylineLevel
// restores the rule that nodes do not overlap.
int InsertNode(FntAtlas* atlas, int idx, int x, int y, int w)
{
  if (atlas->nnodes + 1 > atlas->cnodes)
  {
    int cap = atlas->cnodes == 0 ? 8 : atlas->cnodes * 2;
    // The result goes through a local so that a failed realloc leaves atlas->nodes pointing at the
    // old, still valid block.
    auto* nodes = static_cast<FntAtlasNode*>(std::realloc(atlas->nodes, sizeof(FntAtlasNode) * (size_t)cap));
    if (!nodes) return 0;
    atlas->nodes = nodes;
    atlas->cnodes = cap;
  }
  std::memmove(atlas->nodes + idx + 1, atlas->nodes + idx, sizeof(FntAtlasNode) * (size_t)(atlas->nnodes - idx));
  atlas->nodes[idx] = {(short)x, (short)y, (short)w};
  atlas->nnodes++;
  return 1;
}

void RemoveNode(FntAtlas* atlas, int idx)
{
  std::memmove(atlas->nodes + idx, atlas->nodes + idx + 1, sizeof(FntAtlasNode) * (size_t)(atlas->nnodes - idx - 1));
  atlas->nnodes--;
}

// The height at which a w x h rectangle rests on node i, or -1 when it does not fit there.
int RectFits(const FntAtlas* atlas, int i, int w, int h)
{
  int x = atlas->nodes[i].x, y = atlas->nodes[i].y;
  if (x + w > atlas->width) return -1;
  int spaceLeft = w;
  // Walks right over every node the rectangle would cover and keeps the largest y, since it must
  // clear the tallest of them. With nodes {0,5,10} and {10,2,20}, a width of 15 from node 0 rests
  // at 5, and from node 1 at 2.
  while (spaceLeft > 0)
  {
    if (i == atlas->nnodes) return -1;
    if (atlas->nodes[i].y > y) y = atlas->nodes[i].y;
    if (y + h > atlas->height) return -1;
    spaceLeft -= atlas->nodes[i].width;
    ++i;
  }
  return y;
}

// Raises the skyline to the bottom of a placed rectangle, then cuts away what it covers to the
// right. In a 512 wide atlas, placing 2 x 2 at the origin turns {0,0,512} into {0,2,2} and
// {2,0,510}.
int AddSkylineLevel(FntAtlas* atlas, int idx, int x, int y, int w, int h)
{
  if (!InsertNode(atlas, idx, x, y + h, w)) return 0;
  for (int i = idx + 1; i < atlas->nnodes; ++i)
  {
    FntAtlasNode& prev = atlas->nodes[i - 1];
    FntAtlasNode& node = atlas->nodes[i];
    if (node.x >= prev.x + prev.width) break;
    int shrink = prev.x + prev.width - node.x;
    node.x = (short)(node.x + shrink);
    node.width = (short)(node.width - shrink);
    // A node with width left ends the cut, because the ones after it start beyond the rectangle. A
    // node shrunk to zero or less was covered completely; it is removed and the same index is
    // looked at again.
    if (node.width > 0) break;
    RemoveNode(atlas, i);
    --i;
  }
  // Neighbours at equal height are merged so that the list stays short. Stepping i back lets a run
  // of three or more collapse into one node.
  for (int i = 0; i < atlas->nnodes - 1; ++i)
  {
    if (atlas->nodes[i].y == atlas->nodes[i + 1].y)
    {
      atlas->nodes[i].width = (short)(atlas->nodes[i].width + atlas->nodes[i + 1].width);
      RemoveNode(atlas, i + 1);
      --i;
    }
  }
  return 1;
}

}  // namespace

// Tries the rectangle at each node and takes the place where its bottom edge ends highest up, with
// the narrower node winning a tie. Returns 0 when nothing fits or the node list cannot grow, and
// then rx and ry are not written.
int fnt__atlasAddRect(FntAtlas* atlas, int rw, int rh, int* rx, int* ry)
{
  int besth = atlas->height, bestw = atlas->width, besti = -1, bestx = -1, besty = -1;
  for (int i = 0; i < atlas->nnodes; ++i)
  {
    int y = RectFits(atlas, i, rw, rh);
    if (y == -1) continue;
    // The test for besti == -1 lets the first fit win outright: a rectangle ending exactly at the
    // atlas height is not below the starting besth.
    if (besti == -1 || y + rh < besth || (y + rh == besth && atlas->nodes[i].width < bestw))
    {
      besti = i;
      bestw = atlas->nodes[i].width;
      besth = y + rh;
      bestx = atlas->nodes[i].x;
      besty = y;
    }
  }
  if (besti == -1) return 0;
  if (!AddSkylineLevel(atlas, besti, bestx, besty, rw, rh)) return 0;
  *rx = bestx;
  *ry = besty;
  return 1;
}

// ---- context -----------------------------------------------------------------------------

namespace {

// Empty is stored inside out, minimum at the far edge and maximum at 0, so WidenDirtyRect needs no
// special case. At 512 x 256 it is {512, 256, 0, 0}, and widening by a 2 x 2 cell at the origin
// gives {0, 0, 2, 2}. The right and bottom edges are exclusive.
void EmptyDirtyRect(FntContext* fctx)
{
  fctx->dirtyRect[0] = fctx->params.width;
  fctx->dirtyRect[1] = fctx->params.height;
  fctx->dirtyRect[2] = 0;
  fctx->dirtyRect[3] = 0;
}

void WidenDirtyRect(FntContext* fctx, int x0, int y0, int x1, int y1)
{
  if (x0 < fctx->dirtyRect[0]) fctx->dirtyRect[0] = x0;
  if (y0 < fctx->dirtyRect[1]) fctx->dirtyRect[1] = y0;
  if (x1 > fctx->dirtyRect[2]) fctx->dirtyRect[2] = x1;
  if (y1 > fctx->dirtyRect[3]) fctx->dirtyRect[3] = y1;
}

// The 2 x 2 white rectangle that untextured batch vertices sample.
void AddWhiteRect(FntContext* fctx, int w, int h)
{
  int gx, gy;
  if (!fnt__atlasAddRect(fctx->atlas, w, h, &gx, &gy)) return;
  unsigned char* dst = &fctx->texData[gx + gy * fctx->params.width];
  for (int y = 0; y < h; ++y, dst += fctx->params.width) std::memset(dst, 0xff, (size_t)w);
  WidenDirtyRect(fctx, gx, gy, gx + w, gy + h);
}

// itw and ith turn texels into texture coordinates in fnt__getQuad, so they have to change
// together with the size.
void SetAtlasSize(FntContext* fctx, int width, int height)
{
  fctx->params.width = width;
  fctx->params.height = height;
  fctx->itw = 1.0f / (float)width;
  fctx->ith = 1.0f / (float)height;
}

}  // namespace

// Builds the context in dependency order; the white rectangle needs the packer, the texels and an
// emptied dirty rectangle. Both callbacks tested here and in fnt__flush may be null.
FntContext* fntCreateInternal(const FntParams* params)
{
  // Zeroed memory is what lets the error path delete a half-built context: the pointers not yet
  // set are null and nfonts is 0.
  auto* fctx = static_cast<FntContext*>(std::calloc(1, sizeof(FntContext)));
  if (!fctx) return nullptr;
  fctx->params = *params;
  fctx->scratch = static_cast<unsigned char*>(std::malloc(FNT_SCRATCH_BUF_SIZE));
  if (!fctx->scratch) goto error;
  if (fctx->params.renderCreate &&
      !fctx->params.renderCreate(fctx->params.userPtr, fctx->params.width, fctx->params.height))
    goto error;
  fctx->atlas = AllocAtlas(fctx->params.width, fctx->params.height, FNT_INIT_ATLAS_NODES);
  if (!fctx->atlas) goto error;
  fctx->fonts = static_cast<FntFont**>(std::calloc(FNT_INIT_FONTS, sizeof(FntFont*)));
  if (!fctx->fonts) goto error;
  fctx->cfonts = FNT_INIT_FONTS;
  SetAtlasSize(fctx, fctx->params.width, fctx->params.height);
  fctx->texData = static_cast<unsigned char*>(std::calloc((size_t)fctx->params.width * fctx->params.height, 1));
  if (!fctx->texData) goto error;
  EmptyDirtyRect(fctx);
  AddWhiteRect(fctx, 2, 2);
  // The push has to come first: fntClearState writes to the top state, and there is none while
  // nstates is 0.
  fntPushState(fctx);
  fntClearState(fctx);
  return fctx;
error:
  fntDeleteInternal(fctx);
  return nullptr;
}

namespace {

void FreeFont(FntFont* font)
{
  if (!font) return;
  std::free(font->glyphs);
  // Bytes added with freeData 0 stay the caller's, and must outlive the font because stb_truetype
  // reads outlines from them whenever a glyph is made.
  if (font->freeData) std::free(font->data);
  std::free(font);
}

}  // namespace

void fntDeleteInternal(FntContext* fctx)
{
  if (!fctx) return;
  if (fctx->params.renderDelete) fctx->params.renderDelete(fctx->params.userPtr);
  for (int i = 0; i < fctx->nfonts; ++i) FreeFont(fctx->fonts[i]);
  DeleteAtlas(fctx->atlas);
  std::free(fctx->fonts);
  std::free(fctx->texData);
  std::free(fctx->scratch);
  std::free(fctx);
}

// The callback runs in the middle of fnt__getGlyph when the packer is full. It may make room
// there, for instance with fntExpandAtlas, since the rectangle is tried once more after it
// returns.
void fntSetErrorCallback(FntContext* fctx, void (*callback)(void* uptr, int error, int val), void* uptr)
{
  if (!fctx) return;
  fctx->handleError = callback;
  fctx->errorUptr = uptr;
}

// ---- fonts -------------------------------------------------------------------------------

namespace {

// Appends an empty font and returns its index, or -1. The array holds pointers, so growing it
// moves only those: an FntFont* kept by an iterator stays valid.
int AllocFontSlot(FntContext* fctx)
{
  if (fctx->nfonts + 1 > fctx->cfonts)
  {
    int cap = fctx->cfonts == 0 ? 8 : fctx->cfonts * 2;
    auto* fonts = static_cast<FntFont**>(std::realloc(fctx->fonts, sizeof(FntFont*) * (size_t)cap));
    if (!fonts) return -1;
    fctx->fonts = fonts;
    fctx->cfonts = cap;
  }
  auto* font = static_cast<FntFont*>(std::calloc(1, sizeof(FntFont)));
  if (!font) return -1;
  font->glyphs = static_cast<FntGlyph*>(std::malloc(sizeof(FntGlyph) * FNT_INIT_GLYPHS));
  if (!font->glyphs)
  {
    std::free(font);
    return -1;
  }
  font->cglyphs = FNT_INIT_GLYPHS;
  fctx->fonts[fctx->nfonts++] = font;
  return fctx->nfonts - 1;
}

}  // namespace

// With freeData set, the font owns data from the moment of the call, and failure frees it too, so
// the caller must not free it after a -1. The bytes have to come from malloc in that case.
int fntAddFontMem(FntContext* fctx, const char* name, unsigned char* data, int dataSize, int fontIndex, int freeData)
{
  int idx = AllocFontSlot(fctx);
  if (idx == -1)
  {
    if (freeData) std::free(data);
    return -1;
  }
  FntFont* font = fctx->fonts[idx];
  std::strncpy(font->name, name ? name : "", sizeof(font->name));
  // strncpy writes no terminator when the name fills the array, so at most 63 characters are kept.
  font->name[sizeof(font->name) - 1] = '\0';
  // An entry of 0 would mean the first glyph; -1 marks an empty chain.
  for (int& entry : font->lut) entry = -1;
  // Ownership is recorded before the load so that FreeFont releases the bytes when the load fails.
  font->data = data;
  font->dataSize = dataSize;
  font->freeData = (unsigned char)freeData;
  fctx->nscratch = 0;
  if (!fnt__tt_loadFont(fctx, &font->font, data, dataSize, fontIndex))
  {
    FreeFont(font);
    // The failed font is the last one, so lowering the count is enough to give its slot back.
    fctx->nfonts--;
    return -1;
  }
  int ascent, descent, lineGap;
  fnt__tt_getFontVMetrics(&font->font, &ascent, &descent, &lineGap);
  // Metrics are stored as shares of ascent minus descent and multiplied by the pixel size later.
  // An ascent of 800, descent of -200 and gap of 100 give 0.8, -0.2 and 1.1.
  float fh = (float)(ascent - descent);
  font->ascender = (float)ascent / fh;
  font->descender = (float)descent / fh;
  font->lineh = (fh + (float)lineGap) / fh;
  return idx;
}

int fntAddFont(FntContext* fctx, const char* name, const char* path, int fontIndex)
{
  if (!path) return -1;
  // The atlas takes the bytes with malloc's ownership (freeData), so the reader fills a
  // malloc'd block; a font file is at most what an int counts.
  unsigned char* data = nullptr;
  size_t size = 0;
  const bool read = platform::ReadFile(path, 0x7fffffff, [&](size_t n) -> void* {
    // Asking for at least one byte avoids a realloc of size 0, whose result varies between
    // libraries. When it fails, data still points at the old block, which is freed below.
    void* grown = std::realloc(data, n ? n : 1);
    if (!grown) return nullptr;
    data = static_cast<unsigned char*>(grown);
    size = n;
    return data;
  });
  if (!read || size == 0)
  {
    std::free(data);
    return -1;
  }
  return fntAddFontMem(fctx, name, data, (int)size, fontIndex, 1);
}

// Only base is checked here; FindGlyphFont skips a fallback index that names no font. Fallbacks
// are tried in the order added. A glyph already cached with its bitmap keeps its shape until
// fntResetAtlas empties the cache.
int fntAddFallbackFont(FntContext* fctx, int base, int fallback)
{
  if (base < 0 || base >= fctx->nfonts) return 0;
  FntFont* baseFont = fctx->fonts[base];
  if (baseFont->nfallbacks >= FNT_MAX_FALLBACKS) return 0;
  baseFont->fallbacks[baseFont->nfallbacks++] = fallback;
  return 1;
}

// Returns the first font whose stored name matches exactly, so with duplicates the one added
// earliest wins; -1 when there is none.
int fntGetFontByName(FntContext* fctx, const char* name)
{
  for (int i = 0; i < fctx->nfonts; ++i)
    if (std::strcmp(fctx->fonts[i]->name, name) == 0) return i;
  return -1;
}

// ---- glyph cache -------------------------------------------------------------------------

namespace {

// Mixes the high bits of the code point into the low ones, because the callers keep only the low 8
// bits as the table index. The unsigned arithmetic wraps by design.
unsigned int HashInt(unsigned int a)
{
  a += ~(a << 15);
  a ^= (a >> 10);
  a += (a << 3);
  a ^= (a >> 6);
  a += ~(a << 11);
  a ^= (a >> 16);
  return a;
}

// Growth may move the array, so a FntGlyph* is good only until the font's next new glyph; the hash
// chains hold indices for that reason. The entry is not cleared, and fnt__getGlyph fills every
// field.
FntGlyph* AllocGlyph(FntFont* font)
{
  if (font->nglyphs + 1 > font->cglyphs)
  {
    int cap = font->cglyphs == 0 ? 8 : font->cglyphs * 2;
    auto* glyphs = static_cast<FntGlyph*>(std::realloc(font->glyphs, sizeof(FntGlyph) * (size_t)cap));
    if (!glyphs) return nullptr;
    font->glyphs = glyphs;
    font->cglyphs = cap;
  }
  font->nglyphs++;
  return &font->glyphs[font->nglyphs - 1];
}

FntGlyph* FindCachedGlyph(FntFont* font, unsigned int codepoint, short isize, short iblur, int bitmapOption,
                          bool* needsBitmap)
{
  // All sizes and blurs of a code point share one chain, and the three values together are the
  // key. An entry made for metrics only has x0 and y0 at -1; when a bitmap is wanted it is
  // returned with needsBitmap set, to be completed in place.
  int i = font->lut[HashInt(codepoint) & (FNT_HASH_LUT_SIZE - 1)];
  while (i != -1)
  {
    FntGlyph* g = &font->glyphs[i];
    if (g->codepoint == codepoint && g->size == isize && g->blur == iblur)
    {
      *needsBitmap = bitmapOption == FNT_BITMAP_REQUIRED && (g->x0 < 0 || g->y0 < 0);
      return g;
    }
    i = g->next;
  }
  return nullptr;
}

// The glyph index and the font it is drawn from: the base font, else the first fallback
// that has the code point, else the base font's missing-glyph shape.
int FindGlyphFont(FntContext* fctx, FntFont* font, unsigned int codepoint, FntFont** renderFont)
{
  *renderFont = font;
  int g = fnt__tt_getGlyphIndex(&font->font, (int)codepoint);
  if (g != 0) return g;
  // Only the base font's own list is searched, not the fallbacks of a fallback. The returned index
  // counts in renderFont's glyphs and has no meaning in another font.
  for (int i = 0; i < font->nfallbacks; ++i)
  {
    int f = font->fallbacks[i];
    if (f < 0 || f >= fctx->nfonts) continue;
    int fallbackIndex = fnt__tt_getGlyphIndex(&fctx->fonts[f]->font, (int)codepoint);
    if (fallbackIndex != 0)
    {
      *renderFont = fctx->fonts[f];
      return fallbackIndex;
    }
  }
  return 0;
}

// Zeroes the outermost texels of the cell, so that filtering at its edge does not pick up a
// neighbouring glyph.
void ClearBorder(FntContext* fctx, const FntGlyph* glyph, int gw, int gh)
{
  int stride = fctx->params.width;
  unsigned char* dst = &fctx->texData[glyph->x0 + glyph->y0 * stride];
  for (int y = 0; y < gh; ++y)
  {
    dst[y * stride] = 0;
    dst[gw - 1 + y * stride] = 0;
  }
  for (int x = 0; x < gw; ++x)
  {
    dst[x] = 0;
    dst[x + (gh - 1) * stride] = 0;
  }
}

void Blur(unsigned char* dst, int w, int h, int dstStride, int blur);

// A damaged font's metrics may not fit the cache's 16 bits: they are held at its limits.
short ToShort(float v) { return (short)std::clamp(v, -32768.0f, 32767.0f); }

}  // namespace

// Returns the cached glyph or makes it: find the font, measure, reserve a cell, record the entry,
// rasterise, blur, mark dirty. isize counts tenths of a pixel, so 180 is 18 pixels. Null means a
// size below 0.2 pixels, a full atlas or no memory.
FntGlyph* fnt__getGlyph(FntContext* fctx, FntFont* font, unsigned int codepoint, short isize, short iblur,
                        int bitmapOption)
{
  if (isize < 2) return nullptr;
  // Clamped before the lookup, so that a blur of 25 shares the entry of a blur of 20.
  if (iblur > FNT_MAX_BLUR) iblur = FNT_MAX_BLUR;
  // Two clear texels are kept on each side besides the blur's reach; fnt__getQuad cuts one off and
  // leaves the other inside the quad.
  int pad = iblur + 2;
  fctx->nscratch = 0;

  bool needsBitmap = false;
  FntGlyph* glyph = FindCachedGlyph(font, codepoint, isize, iblur, bitmapOption, &needsBitmap);
  if (glyph && !needsBitmap) return glyph;

  FntFont* renderFont;
  int g = FindGlyphFont(fctx, font, codepoint, &renderFont);
  float size = (float)isize / 10.0f;
  float scale = fnt__tt_getPixelHeightScale(&renderFont->font, size);
  int advance, lsb, x0, y0, x1, y1;
  fnt__tt_buildGlyphBitmap(&renderFont->font, g, size, scale, &advance, &lsb, &x0, &y0, &x1, &y1);
  // An unblurred box of 10 x 12 texels gets a pad of 2 and so a cell of 14 x 16.
  int gw = x1 - x0 + pad * 2, gh = y1 - y0 + pad * 2;

  int gx = -1, gy = -1;
  if (bitmapOption == FNT_BITMAP_REQUIRED)
  {
    int added = fnt__atlasAddRect(fctx->atlas, gw, gh, &gx, &gy);
    if (!added && fctx->handleError)
    {
      fctx->handleError(fctx->errorUptr, FNT_ERROR_ATLAS_FULL, 0);
      added = fnt__atlasAddRect(fctx->atlas, gw, gh, &gx, &gy);
    }
    // Leaving before an entry is made keeps the cache free of glyphs without a cell, so a later
    // call tries again.
    if (!added) return nullptr;
  }

  if (!glyph)
  {
    glyph = AllocGlyph(font);
    if (!glyph) return nullptr;
    glyph->codepoint = codepoint;
    glyph->size = isize;
    glyph->blur = iblur;
    // The new entry becomes the head of its chain. It is stored under the requested font even when
    // a fallback draws it, which spares the next lookup the search.
    int h = (int)(HashInt(codepoint) & (FNT_HASH_LUT_SIZE - 1));
    glyph->next = font->lut[h];
    font->lut[h] = font->nglyphs - 1;
  }
  glyph->index = g;
  glyph->x0 = (short)gx;
  glyph->y0 = (short)gy;
  glyph->x1 = (short)(glyph->x0 + gw);
  glyph->y1 = (short)(glyph->y0 + gh);
  // The advance is kept in tenths of a pixel: a scale of 0.02 and an advance of 512 give 102,
  // which fnt__getQuad rounds to 10 pixels.
  glyph->xadv = ToShort(scale * (float)advance * 10.0f);
  glyph->xoff = (short)(x0 - pad);
  glyph->yoff = (short)(y0 - pad);
  // Without a reserved cell x0 and y0 are -1 and must not index texData. The differences x1 - x0
  // and y1 - y0 still hold the cell's size, which is what measuring needs.
  if (bitmapOption == FNT_BITMAP_OPTIONAL) return glyph;

  unsigned char* dst = &fctx->texData[(glyph->x0 + pad) + (glyph->y0 + pad) * fctx->params.width];
  fnt__tt_renderGlyphBitmap(&renderFont->font, dst, gw - pad * 2, gh - pad * 2, fctx->params.width, scale, scale, g);
  ClearBorder(fctx, glyph, gw, gh);
  if (iblur > 0)
  {
    fctx->nscratch = 0;
    // The blur covers the whole cell, padding included, because that is the room it spreads into.
    Blur(&fctx->texData[glyph->x0 + glyph->y0 * fctx->params.width], gw, gh, fctx->params.width, iblur);
  }
  WidenDirtyRect(fctx, glyph->x0, glyph->y0, glyph->x1, glyph->y1);
  return glyph;
}

// ---- blur --------------------------------------------------------------------------------

namespace {

// Fixed point for the blur: alpha is a fraction of 1 << 16, and z carries a texel with 7 extra
// bits. The largest product, 65536 * (255 << 7), is 2139095040 and just fits an int; one more bit
// in either would overflow.
constexpr int APREC = 16;
constexpr int ZPREC = 7;

// One pass along a line of n pixels step bytes apart, forward then backward.
void BlurLine(unsigned char* p, int n, int step, int alpha)
{
  // z follows the texels, moving by alpha's share of the difference each step, which leaves a tail
  // behind each bright spot; the backward pass gives the other side its tail. With alpha at one
  // half, 0 200 0 0 0 becomes 0 100 50 25 0 and then 0 65 31 12 0. Both ends are forced to 0 to
  // keep the cell's border clear.
  int z = 0;
  for (int i = 1; i < n; ++i)
  {
    z += (alpha * (((int)p[i * step] << ZPREC) - z)) >> APREC;
    p[i * step] = (unsigned char)(z >> ZPREC);
  }
  p[(n - 1) * step] = 0;
  z = 0;
  for (int i = n - 2; i >= 0; --i)
  {
    z += (alpha * (((int)p[i * step] << ZPREC) - z)) >> APREC;
    p[i * step] = (unsigned char)(z >> ZPREC);
  }
  p[0] = 0;
}

void BlurCols(unsigned char* dst, int w, int h, int dstStride, int alpha)
{
  for (int y = 0; y < h; ++y) BlurLine(dst + y * dstStride, w, 1, alpha);
}

void Blur(unsigned char* dst, int w, int h, int dstStride, int blur)
{
  if (blur < 1) return;
  float sigma = (float)blur * 0.57735f;
  // A larger blur gives a smaller alpha and so longer tails: about 0.77 for a blur of 1, about
  // 0.17 for 20. Running both directions twice rounds off the peak a single round leaves.
  int alpha = (int)((1 << APREC) * (1.0f - std::exp(-2.3f / (sigma + 1.0f))));
  fnt__blurRows(dst, w, h, dstStride, alpha);
  BlurCols(dst, w, h, dstStride, alpha);
  fnt__blurRows(dst, w, h, dstStride, alpha);
  BlurCols(dst, w, h, dstStride, alpha);
}

}  // namespace

// The pass down the columns: for every x, the line runs down the rows.
void fnt__blurRows(unsigned char* dst, int w, int h, int dstStride, int alpha)
{
  for (int x = 0; x < w; ++x) BlurLine(dst + x, h, dstStride, alpha);
}

// ---- atlas size and texture --------------------------------------------------------------

void fnt__flush(FntContext* fctx)
{
  // The texture goes up before the vertices, since the batch may sample glyphs rasterised after
  // the last upload. The rectangle is emptied even without a renderUpdate callback, so
  // fntValidateTexture right after a flush reports nothing.
  if (fctx->dirtyRect[0] < fctx->dirtyRect[2] && fctx->dirtyRect[1] < fctx->dirtyRect[3])
  {
    if (fctx->params.renderUpdate) fctx->params.renderUpdate(fctx->params.userPtr, fctx->dirtyRect, fctx->texData);
    EmptyDirtyRect(fctx);
  }
  if (fctx->nverts > 0)
  {
    if (fctx->params.renderDraw)
      fctx->params.renderDraw(fctx->params.userPtr, fctx->verts, fctx->tcoords, fctx->colors, fctx->nverts);
    fctx->nverts = 0;
  }
}

int fntExpandAtlas(FntContext* fctx, int width, int height)
{
  if (!fctx) return 0;
  // The atlas only grows here: a smaller width or height is raised to the current one, and asking
  // for no growth succeeds at once.
  if (width < fctx->params.width) width = fctx->params.width;
  if (height < fctx->params.height) height = fctx->params.height;
  if (width == fctx->params.width && height == fctx->params.height) return 1;
  // Vertices waiting in the batch carry texture coordinates for the old size, so they must be
  // drawn before it changes.
  fnt__flush(fctx);
  if (fctx->params.renderResize && !fctx->params.renderResize(fctx->params.userPtr, width, height)) return 0;
  auto* data = static_cast<unsigned char*>(std::malloc((size_t)width * height));
  if (!data) return 0;
  int oldw = fctx->params.width, oldh = fctx->params.height;
  // Rows are copied one by one because the stride changes. Glyphs keep their texel positions, so
  // the cache stays valid, but quads made earlier do not match the new size.
  for (int i = 0; i < oldh; ++i)
  {
    std::memcpy(&data[i * width], &fctx->texData[i * oldw], (size_t)oldw);
    std::memset(&data[i * width + oldw], 0, (size_t)(width - oldw));
  }
  std::memset(&data[oldh * width], 0, (size_t)(height - oldh) * width);
  std::free(fctx->texData);
  fctx->texData = data;
  // Growing from 256 to 512 wide adds the node {256, 0, 256}. Extra height needs no node, since
  // nodes record only where free space starts.
  if (width > oldw) InsertNode(fctx->atlas, fctx->atlas->nnodes, oldw, 0, width - oldw);
  fctx->atlas->width = width;
  fctx->atlas->height = height;
  int maxy = 0;
  for (int i = 0; i < fctx->atlas->nnodes; ++i)
    if (fctx->atlas->nodes[i].y > maxy) maxy = fctx->atlas->nodes[i].y;
  // No glyph reaches below the highest y in the skyline, so this rectangle covers all texels in
  // use and has them uploaded again.
  fctx->dirtyRect[0] = 0;
  fctx->dirtyRect[1] = 0;
  fctx->dirtyRect[2] = oldw;
  fctx->dirtyRect[3] = maxy;
  SetAtlasSize(fctx, width, height);
  return 1;
}

// Unlike fntExpandAtlas this drops every cached glyph and may shrink the atlas. Fonts, fallbacks
// and states stay; FntGlyph pointers from before must not be used.
int fntResetAtlas(FntContext* fctx, int width, int height)
{
  if (!fctx) return 0;
  fnt__flush(fctx);
  if (fctx->params.renderResize && !fctx->params.renderResize(fctx->params.userPtr, width, height)) return 0;
  fctx->atlas->width = width;
  fctx->atlas->height = height;
  fctx->atlas->nnodes = 1;
  fctx->atlas->nodes[0] = {0, 0, (short)width};
  auto* data = static_cast<unsigned char*>(std::realloc(fctx->texData, (size_t)width * height));
  if (!data) return 0;
  fctx->texData = data;
  std::memset(fctx->texData, 0, (size_t)width * height);
  // The order matters: EmptyDirtyRect and AddWhiteRect read the new size, and emptying after the
  // white rectangle was added would lose its upload.
  SetAtlasSize(fctx, width, height);
  EmptyDirtyRect(fctx);
  for (int i = 0; i < fctx->nfonts; ++i)
  {
    FntFont* font = fctx->fonts[i];
    font->nglyphs = 0;
    for (int& entry : font->lut) entry = -1;
  }
  AddWhiteRect(fctx, 2, 2);
  return 1;
}

void fntGetAtlasSize(FntContext* fctx, int* width, int* height)
{
  if (!fctx) return;
  *width = fctx->params.width;
  *height = fctx->params.height;
}

// Hands over the changed area as left, top, right, bottom in texels and forgets it, so the caller
// has to copy it now. On 0, dirty is not written.
int fntValidateTexture(FntContext* fctx, int* dirty)
{
  if (fctx->dirtyRect[0] < fctx->dirtyRect[2] && fctx->dirtyRect[1] < fctx->dirtyRect[3])
  {
    for (int i = 0; i < 4; ++i) dirty[i] = fctx->dirtyRect[i];
    EmptyDirtyRect(fctx);
    return 1;
  }
  return 0;
}

// The texels stay owned by the context, one byte each and width bytes per row. Fetch the pointer
// again after fntExpandAtlas or fntResetAtlas, which may replace the block.
const unsigned char* fntGetTextureData(FntContext* fctx, int* width, int* height)
{
  if (width) *width = fctx->params.width;
  if (height) *height = fctx->params.height;
  return fctx->texData;
}
