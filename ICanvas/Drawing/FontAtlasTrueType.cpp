// The font atlas's TrueType layer: stb_truetype compiled here, privately, with its memory
// taken from the atlas's scratch buffer, and the checks that make it safe on damaged files.
//
// stb_truetype trusts the offsets inside a font. Before a face reaches it, every table it
// will read is checked against the file's size: the table directory, head, hhea, hmtx, maxp,
// loca, the character map subtable it will use and the kern table. A glyph's outline is
// checked (points, flags, coordinates, components) before it is measured or rasterised; a
// damaged glyph is treated as missing. Only TrueType outlines are accepted.
//
// Sections: temporary memory · byte readers · face checks · glyph checks · the wrappers.
#include <cstddef>
#include <cstdint>
#include <cstring>

void* fnt__tmpalloc(size_t size, void* up);
void fnt__tmpfree(void* ptr, void* up);

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_malloc(x, u) fnt__tmpalloc(x, u)
#define STBTT_free(x, u) fnt__tmpfree(x, u)
#define STBTT_assert(x) ((void)0)
#include "ICanvas/Drawing/FontAtlasFont.h"

// ---- temporary memory --------------------------------------------------------------------

void* fnt__tmpalloc(size_t size, void* up)
{
  auto* fctx = static_cast<FntContext*>(up);
  size = (size + 0xf) & ~static_cast<size_t>(0xf);
  if (static_cast<size_t>(fctx->nscratch) + size > FNT_SCRATCH_BUF_SIZE)
  {
    if (fctx->handleError) fctx->handleError(fctx->errorUptr, FNT_ERROR_SCRATCH_FULL, fctx->nscratch + (int)size);
    return nullptr;
  }
  unsigned char* ptr = fctx->scratch + fctx->nscratch;
  fctx->nscratch += (int)size;
  return ptr;
}

void fnt__tmpfree(void*, void*) {}

// ---- byte readers ------------------------------------------------------------------------

namespace {

// A bounds-checked view of the font's bytes.
struct Bytes
{
  const unsigned char* data;
  uint64_t size;

  bool Has(uint64_t offset, uint64_t count) const { return offset <= size && count <= size - offset; }
  unsigned U16(uint64_t o) const { return (unsigned)data[o] << 8 | data[o + 1]; }
  int S16(uint64_t o) const { return (int16_t)U16(o); }
  uint32_t U32(uint64_t o) const { return (uint32_t)U16(o) << 16 | U16(o + 2); }
};

struct Table
{
  uint64_t offset = 0, length = 0;
  bool found = false;
};

// The first table with this tag, as stb_truetype finds it; the directory is already checked.
Table FindTable(const Bytes& b, uint64_t face, const char* tag)
{
  Table t;
  unsigned n = b.U16(face + 4);
  for (unsigned i = 0; i < n; ++i)
  {
    uint64_t rec = face + 12 + 16 * (uint64_t)i;
    if (std::memcmp(b.data + rec, tag, 4) == 0)
    {
      t.offset = b.U32(rec + 8);
      t.length = b.U32(rec + 12);
      t.found = true;
      return t;
    }
  }
  return t;
}

// ---- face checks -------------------------------------------------------------------------

bool IsFaceTag(const Bytes& b, uint64_t o)
{
  if (!b.Has(o, 4)) return false;
  const unsigned char* p = b.data + o;
  return (p[0] == 0 && p[1] == 1 && p[2] == 0 && p[3] == 0) || std::memcmp(p, "true", 4) == 0;
}

// The face's offset for the index, or -1; a collection's directory is bounds-checked.
int64_t FaceOffset(const Bytes& b, int fontIndex)
{
  if (fontIndex < 0) return -1;
  if (IsFaceTag(b, 0)) return fontIndex == 0 ? 0 : -1;
  if (!b.Has(0, 12) || std::memcmp(b.data, "ttcf", 4) != 0) return -1;
  uint32_t version = b.U32(4);
  if (version != 0x00010000 && version != 0x00020000) return -1;
  int64_t n = (int32_t)b.U32(8);
  if (fontIndex >= n || !b.Has(12 + 4 * (uint64_t)fontIndex, 4)) return -1;
  uint64_t off = b.U32(12 + 4 * (uint64_t)fontIndex);
  return IsFaceTag(b, off) ? (int64_t)off : -1;
}

bool DirectoryOk(const Bytes& b, uint64_t face)
{
  if (!b.Has(face, 12)) return false;
  unsigned n = b.U16(face + 4);
  if (!b.Has(face + 12, 16 * (uint64_t)n)) return false;
  for (unsigned i = 0; i < n; ++i)
  {
    uint64_t rec = face + 12 + 16 * (uint64_t)i;
    if (!b.Has(b.U32(rec + 8), b.U32(rec + 12))) return false;
  }
  return true;
}

// The binary search of format 4 stays inside its arrays only when its header fields agree
// with the segment count; every glyph id it may read is checked too.
bool CmapFormat4Ok(const Bytes& b, uint64_t m)
{
  if (!b.Has(m, 14)) return false;
  unsigned segCount = b.U16(m + 6) >> 1;
  unsigned searchRange = b.U16(m + 8) >> 1, entrySelector = b.U16(m + 10), rangeShift = b.U16(m + 12) >> 1;
  if (segCount == 0) return false;
  unsigned pow = 1, log = 0;
  while (pow * 2 <= segCount) pow *= 2, ++log;
  if (searchRange != pow || entrySelector != log || rangeShift != segCount - pow) return false;
  if (!b.Has(m, 16 + 8 * (uint64_t)segCount)) return false;
  for (unsigned i = 0; i < segCount; ++i)
  {
    unsigned end = b.U16(m + 14 + 2 * i), start = b.U16(m + 16 + 2 * segCount + 2 * i);
    uint64_t rangePos = m + 16 + 6 * (uint64_t)segCount + 2 * i;
    unsigned rangeOffset = b.U16(rangePos);
    if (rangeOffset != 0 && end >= start && !b.Has(rangePos + rangeOffset, 2 * (uint64_t)(end - start) + 2))
      return false;
  }
  return true;
}

bool CmapSubtableOk(const Bytes& b, uint64_t m)
{
  if (!b.Has(m, 4)) return false;
  switch (b.U16(m))
  {
    case 0: return b.Has(m, 6) && b.U16(m + 2) >= 6 && b.Has(m, b.U16(m + 2));
    case 4: return CmapFormat4Ok(b, m);
    case 6: return b.Has(m, 10) && b.Has(m + 10, 2 * (uint64_t)b.U16(m + 8));
    case 12:
    case 13: return b.Has(m, 16) && b.Has(m + 16, 12 * (uint64_t)b.U32(m + 12));
    default: return true;  // stb_truetype maps nothing for other formats
  }
}

bool CmapHeaderOk(const Bytes& b, const Table& cmap)
{
  if (cmap.length < 4) return false;
  return b.Has(cmap.offset + 4, 8 * (uint64_t)b.U16(cmap.offset + 2));
}

bool MetricsTablesOk(const Bytes& b, uint64_t face, FntTTFont* font)
{
  Table head = FindTable(b, face, "head"), hhea = FindTable(b, face, "hhea"), hmtx = FindTable(b, face, "hmtx");
  Table maxp = FindTable(b, face, "maxp"), loca = FindTable(b, face, "loca"), glyf = FindTable(b, face, "glyf");
  Table cmap = FindTable(b, face, "cmap");
  if (!head.found || !hhea.found || !hmtx.found || !maxp.found || !loca.found || !glyf.found || !cmap.found)
    return false;
  if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || !CmapHeaderOk(b, cmap)) return false;
  unsigned locFormat = b.U16(head.offset + 50);
  int numGlyphs = (int)b.U16(maxp.offset + 4);
  unsigned longMetrics = b.U16(hhea.offset + 34);
  if (locFormat > 1 || numGlyphs < 1 || longMetrics < 1) return false;
  uint64_t hmtxNeed =
    4 * (uint64_t)longMetrics + 2 * (uint64_t)(numGlyphs > (int)longMetrics ? numGlyphs - longMetrics : 0);
  if (hmtx.length < hmtxNeed || loca.length < (uint64_t)(numGlyphs + 1) * (locFormat ? 4 : 2)) return false;
  int ascent = b.S16(hhea.offset + 4), descent = b.S16(hhea.offset + 6);
  if (ascent - descent <= 0) return false;
  font->numGlyphs = numGlyphs;
  font->glyf = (int)glyf.offset;
  font->glyfLength = (int)glyf.length;
  font->loca = (int)loca.offset;
  return true;
}

// stb_truetype reads the first kern subtable as format 0 pairs (and GPOS, which this atlas
// does not use): keep the kern table only when those pairs lie inside it.
void CheckKerning(const Bytes& b, uint64_t face, FntTTFont* font)
{
  font->font.gpos = 0;
  Table kern = FindTable(b, face, "kern");
  if (!font->font.kern) return;
  bool ok = kern.length >= 18;
  if (ok && b.U16(kern.offset + 2) >= 1 && b.U16(kern.offset + 8) == 1)
    ok = 18 + 6 * (uint64_t)b.U16(kern.offset + 10) <= kern.length;
  if (!ok) font->font.kern = 0;
}

// ---- glyph checks ------------------------------------------------------------------------

struct GlyphRange
{
  uint64_t offset, length;
  bool ok;
};

GlyphRange GlyphData(const Bytes& b, const FntTTFont* font, int glyph)
{
  bool longLoca = font->font.indexToLocFormat != 0;
  uint64_t g1, g2;
  if (longLoca)
  {
    g1 = b.U32(font->loca + 4 * (uint64_t)glyph);
    g2 = b.U32(font->loca + 4 * (uint64_t)glyph + 4);
  }
  else
  {
    g1 = 2 * (uint64_t)b.U16(font->loca + 2 * (uint64_t)glyph);
    g2 = 2 * (uint64_t)b.U16(font->loca + 2 * (uint64_t)glyph + 2);
  }
  if (g1 > g2 || g2 > (uint64_t)font->glyfLength) return {0, 0, false};
  return {font->glyf + g1, g2 - g1, true};
}

bool SimpleGlyphOk(const Bytes& b, uint64_t p, uint64_t len, int contours)
{
  uint64_t pos = 10 + 2 * (uint64_t)contours;
  if (pos + 2 > len) return false;
  unsigned points = b.U16(p + pos - 2) + 1;
  pos += 2 + b.U16(p + pos);
  uint64_t xBytes = 0, yBytes = 0;
  for (unsigned i = 0; i < points;)
  {
    if (pos >= len) return false;
    unsigned flags = b.data[p + pos++], repeat = 1;
    if (flags & 8)
    {
      if (pos >= len) return false;
      repeat += b.data[p + pos++];
    }
    for (unsigned r = 0; r < repeat && i < points; ++r, ++i)
    {
      xBytes += (flags & 2) ? 1 : (flags & 16) ? 0 : 2;
      yBytes += (flags & 4) ? 1 : (flags & 32) ? 0 : 2;
    }
  }
  return pos + xBytes + yBytes <= len;
}

bool GlyphOk(const Bytes& b, const FntTTFont* font, int glyph, int depth, int* budget);

bool CompositeGlyphOk(const Bytes& b, const FntTTFont* font, uint64_t p, uint64_t len, int depth, int* budget)
{
  uint64_t pos = 10;
  unsigned flags;
  do {
    if (pos + 4 > len || --*budget < 0 || depth >= 8) return false;
    flags = b.U16(p + pos);
    int child = (int)b.U16(p + pos + 2);
    pos += 4;
    if (!(flags & 2)) return false;  // point matching, which stb_truetype cannot place
    pos += (flags & 1) ? 4 : 2;
    pos += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
    if (pos > len || !GlyphOk(b, font, child, depth + 1, budget)) return false;
  } while (flags & 0x20);
  return true;
}

bool GlyphOk(const Bytes& b, const FntTTFont* font, int glyph, int depth, int* budget)
{
  if (glyph < 0 || glyph >= font->numGlyphs) return true;  // stb_truetype draws nothing for it
  GlyphRange r = GlyphData(b, font, glyph);
  if (!r.ok) return false;
  if (r.length == 0) return true;
  if (r.length < 10) return false;
  int contours = b.S16(r.offset);
  if (contours > 0) return SimpleGlyphOk(b, r.offset, r.length, contours);
  if (contours < 0) return CompositeGlyphOk(b, font, r.offset, r.length, depth, budget);
  return true;
}

bool GlyphUsable(const FntTTFont* font, int glyph)
{
  Bytes b{font->font.data, (uint64_t)font->dataSize};
  int budget = 256;
  return GlyphOk(b, font, glyph, 0, &budget);
}

}  // namespace

// ---- the wrappers ------------------------------------------------------------------------

int fnt__tt_loadFont(FntContext* fctx, FntTTFont* font, unsigned char* data, int dataSize, int fontIndex)
{
  if (!data || dataSize <= 0) return 0;
  Bytes b{data, (uint64_t)dataSize};
  int64_t face = FaceOffset(b, fontIndex);
  if (face < 0 || !DirectoryOk(b, (uint64_t)face) || !MetricsTablesOk(b, (uint64_t)face, font)) return 0;
  font->dataSize = dataSize;
  int offset = stbtt_GetFontOffsetForIndex(data, fontIndex);
  if (offset < 0) return 0;
  if (!stbtt_InitFont(&font->font, data, offset)) return 0;
  font->font.userdata = fctx;
  if (!CmapSubtableOk(b, (uint32_t)font->font.index_map)) return 0;
  CheckKerning(b, (uint64_t)face, font);
  return 1;
}

void fnt__tt_getFontVMetrics(FntTTFont* font, int* ascent, int* descent, int* lineGap)
{
  stbtt_GetFontVMetrics(&font->font, ascent, descent, lineGap);
}

float fnt__tt_getPixelHeightScale(FntTTFont* font, float size) { return stbtt_ScaleForPixelHeight(&font->font, size); }

int fnt__tt_getGlyphIndex(FntTTFont* font, int codepoint)
{
  int glyph = stbtt_FindGlyphIndex(&font->font, codepoint);
  if (glyph <= 0 || glyph >= font->numGlyphs || !GlyphUsable(font, glyph)) return 0;
  return glyph;
}

int fnt__tt_buildGlyphBitmap(FntTTFont* font, int glyph, float, float scale, int* advance, int* lsb, int* x0, int* y0,
                             int* x1, int* y1)
{
  stbtt_GetGlyphHMetrics(&font->font, glyph, advance, lsb);
  *x0 = *y0 = *x1 = *y1 = 0;
  if (GlyphUsable(font, glyph)) stbtt_GetGlyphBitmapBox(&font->font, glyph, scale, scale, x0, y0, x1, y1);
  if (*x1 < *x0 || *y1 < *y0) *x0 = *y0 = *x1 = *y1 = 0;  // a damaged glyph header with its box inside out
  return 1;
}

// Rasterised in strips of at most 64 columns: for wider bitmaps stb_truetype would take a
// scanline buffer without checking the allocation, and the scratch buffer may be spent.
// The scratch taken by one strip is given back before the next.
void fnt__tt_renderGlyphBitmap(FntTTFont* font, unsigned char* output, int outWidth, int outHeight, int outStride,
                               float scaleX, float scaleY, int glyph)
{
  if (outWidth <= 0 || outHeight <= 0 || !GlyphUsable(font, glyph)) return;
  auto* fctx = static_cast<FntContext*>(font->font.userdata);
  stbtt_vertex* vertices = nullptr;
  int nverts = stbtt_GetGlyphShape(&font->font, glyph, &vertices);
  if (nverts <= 0 || !vertices) return;
  int ix0, iy0;
  stbtt_GetGlyphBitmapBoxSubpixel(&font->font, glyph, scaleX, scaleY, 0, 0, &ix0, &iy0, nullptr, nullptr);
  int level = fctx->nscratch;
  for (int x = 0; x < outWidth; x += 64)
  {
    fctx->nscratch = level;
    stbtt__bitmap strip{outWidth - x < 64 ? outWidth - x : 64, outHeight, outStride, output + x};
    stbtt_Rasterize(&strip, 0.35f, vertices, nverts, scaleX, scaleY, 0, 0, ix0 + x, iy0, 1, fctx);
  }
}

int fnt__tt_getGlyphKernAdvance(FntTTFont* font, int glyph1, int glyph2)
{
  return stbtt_GetGlyphKernAdvance(&font->font, glyph1, glyph2);
}
