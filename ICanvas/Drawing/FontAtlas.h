// The font atlas: loaded fonts, a one-channel glyph atlas filled on first use, and text
// layout over it (states, glyph quads, a UTF-8 glyph iterator, measuring, a vertex batch).
//
// Vellum owns one atlas (VellumContext.cpp) and is its only caller in the application; it
// copies the atlas into its font images and draws the quads itself. Main thread only.
// Fonts are parsed and rasterised with stb_truetype, after FontAtlasTrueType.cpp has
// checked that every table it reads lies inside the font's bytes.
#pragma once

#include <cstdint>

struct FntFont;
struct FntAtlas;

enum
{
  FNT_FLAG_ZERO_TOPLEFT = 1  // y grows downwards
};

enum
{
  FNT_BITMAP_OPTIONAL = 1,  // metrics only
  FNT_BITMAP_REQUIRED = 2  // a bitmap in the atlas
};

enum
{
  FNT_ERROR_ATLAS_FULL = 1,
  FNT_ERROR_SCRATCH_FULL = 2,
  FNT_ERROR_STATES_OVERFLOW = 3,
  FNT_ERROR_STATES_UNDERFLOW = 4
};

// Alignment bits, the same values as Vellum's text alignment.
enum
{
  FNT_ALIGN_LEFT = 1,
  FNT_ALIGN_CENTER = 2,
  FNT_ALIGN_RIGHT = 4,
  FNT_ALIGN_TOP = 8,
  FNT_ALIGN_MIDDLE = 16,
  FNT_ALIGN_BOTTOM = 32,
  FNT_ALIGN_BASELINE = 64
};

constexpr int FNT_SCRATCH_BUF_SIZE = 96000;
constexpr int FNT_HASH_LUT_SIZE = 256;
constexpr int FNT_INIT_FONTS = 4;
constexpr int FNT_INIT_GLYPHS = 256;
constexpr int FNT_INIT_ATLAS_NODES = 256;
constexpr int FNT_VERTEX_COUNT = 1024;
constexpr int FNT_MAX_STATES = 20;
constexpr int FNT_MAX_FALLBACKS = 20;
constexpr int FNT_MAX_BLUR = 20;

struct FntParams
{
  int width, height;
  unsigned char flags;
  void* userPtr;
  int (*renderCreate)(void* uptr, int width, int height);
  int (*renderResize)(void* uptr, int width, int height);
  void (*renderUpdate)(void* uptr, int* rect, const unsigned char* data);
  void (*renderDraw)(void* uptr, const float* verts, const float* tcoords, const unsigned int* colors, int nverts);
  void (*renderDelete)(void* uptr);
};

struct FntQuad
{
  float x0, y0, s0, t0;
  float x1, y1, s1, t1;
};

struct FntTextIter
{
  float x, y, nextx, nexty, scale, spacing;
  unsigned int codepoint;
  short isize, iblur;
  FntFont* font;
  int prevGlyphIndex;
  const char* str;
  const char* next;
  const char* end;
  unsigned int utf8state;
  int bitmapOption;
};

struct FntGlyph
{
  unsigned int codepoint;
  int index;
  int next;
  short size, blur;
  short x0, y0, x1, y1;
  short xadv, xoff, yoff;
};

struct FntAtlasNode
{
  short x, y, width;
};

struct FntAtlas
{
  int width, height;
  FntAtlasNode* nodes;
  int nnodes;
  int cnodes;
};

struct FntState
{
  int font;
  int align;
  float size;
  unsigned int color;
  float blur;
  float spacing;
};

struct FntContext
{
  FntParams params;
  float itw, ith;
  unsigned char* texData;
  int dirtyRect[4];
  FntFont** fonts;
  int cfonts;
  int nfonts;
  FntAtlas* atlas;
  float verts[FNT_VERTEX_COUNT * 2];
  float tcoords[FNT_VERTEX_COUNT * 2];
  unsigned int colors[FNT_VERTEX_COUNT];
  int nverts;
  unsigned char* scratch;
  int nscratch;
  FntState states[FNT_MAX_STATES];
  int nstates;
  void (*handleError)(void* uptr, int error, int val);
  void* errorUptr;
};

// Context, fonts and the atlas (FontAtlas.cpp).
FntContext* fntCreateInternal(const FntParams* params);
void fntDeleteInternal(FntContext* fctx);
int fntAddFont(FntContext* fctx, const char* name, const char* path, int fontIndex);
int fntAddFontMem(FntContext* fctx, const char* name, unsigned char* data, int dataSize, int fontIndex, int freeData);
int fntAddFallbackFont(FntContext* fctx, int base, int fallback);
int fntGetFontByName(FntContext* fctx, const char* name);
int fntExpandAtlas(FntContext* fctx, int width, int height);
int fntResetAtlas(FntContext* fctx, int width, int height);
void fntGetAtlasSize(FntContext* fctx, int* width, int* height);
int fntValidateTexture(FntContext* fctx, int* dirty);
const unsigned char* fntGetTextureData(FntContext* fctx, int* width, int* height);
void fntSetErrorCallback(FntContext* fctx, void (*callback)(void* uptr, int error, int val), void* uptr);

// Internal steps, open to the tests.
FntGlyph* fnt__getGlyph(FntContext* fctx, FntFont* font, unsigned int codepoint, short isize, short iblur,
                        int bitmapOption);
int fnt__atlasAddRect(FntAtlas* atlas, int rw, int rh, int* rx, int* ry);
void fnt__blurRows(unsigned char* dst, int w, int h, int dstStride, int alpha);
void fnt__flush(FntContext* fctx);

// States, glyph placement, iteration and measuring (FontAtlasLayout.cpp).
void fntPushState(FntContext* fctx);
void fntPopState(FntContext* fctx);
void fntClearState(FntContext* fctx);
void fntSetSize(FntContext* fctx, float size);
void fntSetColor(FntContext* fctx, unsigned int color);
void fntSetSpacing(FntContext* fctx, float spacing);
void fntSetBlur(FntContext* fctx, float blur);
void fntSetAlign(FntContext* fctx, int align);
void fntSetFont(FntContext* fctx, int font);
void fnt__getQuad(FntContext* fctx, FntFont* font, int prevGlyphIndex, FntGlyph* glyph, float scale, float spacing,
                  float* x, float* y, FntQuad* q);
int fntTextIterInit(FntContext* fctx, FntTextIter* iter, float x, float y, const char* str, const char* end,
                    int bitmapOption);
int fntTextIterNext(FntContext* fctx, FntTextIter* iter, FntQuad* quad);
// A glyph's quad keeps a ring of clear texels around its bitmap, where filtering at parts of a
// pixel or at another scale spreads it. Drawn with each texel on a whole pixel, the ring draws
// nothing: this takes it off an unblurred glyph's quad. 0 when nothing is left to draw.
int fntTrimQuad(FntContext* fctx, const FntTextIter* iter, FntQuad* quad);
float fntTextBounds(FntContext* fctx, float x, float y, const char* str, const char* end, float* bounds);
void fntVertMetrics(FntContext* fctx, float* ascender, float* descender, float* lineh);
void fntLineBounds(FntContext* fctx, float y, float* miny, float* maxy);
float fntDrawText(FntContext* fctx, float x, float y, const char* str, const char* end);
void fntDrawDebug(FntContext* fctx, float x, float y);

// One step of the UTF-8 decoder; state 0 completes a code point, 12 rejects for good.
unsigned int fnt__decutf8(unsigned int* state, unsigned int* codep, unsigned int byte);
