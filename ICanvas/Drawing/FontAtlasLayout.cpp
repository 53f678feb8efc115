// Text layout on the font atlas: the state stack, glyph quads, the UTF-8 glyph iterator,
// measuring of strings and lines, and the atlas's own batched drawing.
// Vellum (VellumText.cpp) uses the states, the iterator and the measuring.
//
// Sections: UTF-8 decoder · states · glyph placement · iteration · measuring · drawing.
#include "ICanvas/Drawing/FontAtlasFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- UTF-8 decoder -----------------------------------------------------------------------

namespace {

// A deterministic automaton: 256 byte classes, then 9 states of 12 classes each. States are
// multiples of 12; 0 completes a code point, 12 rejects and is absorbing.
struct Utf8Table
{
  unsigned char t[364];

  // t() zeroes the array first, which a constexpr constructor needs before C++20; the table is
  // then built at compile time.
  constexpr Utf8Table() : t()
  {
    for (int b = 0; b < 256; ++b) t[b] = ByteClass(b);
    constexpr unsigned char transitions[9][12] = {
      {0, 12, 24, 36, 60, 96, 84, 12, 12, 12, 48, 72},  {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12},
      {12, 0, 12, 12, 12, 12, 12, 0, 12, 0, 12, 12},    {12, 24, 12, 12, 12, 12, 12, 24, 12, 24, 12, 12},
      {12, 12, 12, 12, 12, 12, 12, 24, 12, 12, 12, 12}, {12, 24, 12, 12, 12, 12, 12, 12, 12, 24, 12, 12},
      {12, 12, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12}, {12, 36, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12},
      {12, 36, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12}};
    for (int s = 0; s < 9; ++s)
      for (int c = 0; c < 12; ++c) t[256 + s * 12 + c] = transitions[s][c];
  }

  // The tests run in ascending order, so each needs only an upper bound. Continuation bytes fall
  // into three classes because 0xe0, 0xed, 0xf0 and 0xf4 each allow only part of them as second
  // byte, which shuts out overlong forms, surrogates and values above 0x10ffff.
  static constexpr unsigned char ByteClass(int b)
  {
    if (b <= 0x7f) return 0;
    if (b <= 0x8f) return 1;
    if (b <= 0x9f) return 9;
    if (b <= 0xbf) return 7;
    if (b <= 0xc1) return 8;
    if (b <= 0xdf) return 2;
    if (b == 0xe0) return 10;
    if (b == 0xed) return 4;
    if (b <= 0xef) return 3;
    if (b == 0xf0) return 11;
    if (b <= 0xf3) return 6;
    if (b == 0xf4) return 5;
    return 8;
  }
};

constexpr Utf8Table kUtf8;

}  // namespace

unsigned int fnt__decutf8(unsigned int* state, unsigned int* codep, unsigned int byte)
{
  // For a lead byte the class is also the shift that masks off its length bits, so classes cannot
  // be renumbered freely. 0xC3 has class 2 and leaves 0x03; 0xA9 then adds its low six bits,
  // giving 0xE9. byte must be 0 to 255, hence the callers' casts to unsigned char.
  unsigned int type = kUtf8.t[byte];
  *codep = (*state != 0) ? (byte & 0x3fu) | (*codep << 6) : (0xffu >> type) & byte;
  *state = kUtf8.t[256 + *state + type];
  return *state;
}

// ---- states ------------------------------------------------------------------------------

namespace {

// Needs at least one state: fntCreateInternal pushes the first and fntPopState refuses to remove
// the last.
FntState* GetState(FntContext* fctx) { return &fctx->states[fctx->nstates - 1]; }

// The state's font when it has one that is loaded, else null.
FntFont* StateFont(FntContext* fctx, FntState* state)
{
  // A -1 from a failed fntAddFont may be set as the font; it ends here, and the text functions
  // then draw and measure nothing.
  if (state->font < 0 || state->font >= fctx->nfonts) return nullptr;
  FntFont* font = fctx->fonts[state->font];
  return font->data ? font : nullptr;
}

// Pen positions are whole pixels; the conversion is held to a range that ints can carry.
float Whole(float v) { return (float)(int)std::clamp(v, -1e9f, 1e9f); }

// Gives the distance from the caller's y to the baseline. With y downwards, ascender 0.8,
// descender -0.2 and 20 pixels, top gives 16, middle 6, baseline 0 and bottom -4. When several
// bits are set, the first one tested wins.
float VertAlign(FntContext* fctx, FntFont* font, int align, short isize)
{
  float s = (float)isize / 10.0f;
  float sign = (fctx->params.flags & FNT_FLAG_ZERO_TOPLEFT) ? 1.0f : -1.0f;
  if (align & FNT_ALIGN_TOP) return sign * font->ascender * s;
  if (align & FNT_ALIGN_MIDDLE) return sign * (font->ascender + font->descender) / 2.0f * s;
  if (align & FNT_ALIGN_BASELINE) return 0.0f;
  if (align & FNT_ALIGN_BOTTOM) return sign * font->descender * s;
  return 0.0f;
}

// x moved left by the text's advance for right alignment, by half of it for centred text;
// left alignment takes precedence.
float AlignX(FntContext* fctx, FntState* state, float x, float y, const char* str, const char* end)
{
  if (state->align & FNT_ALIGN_LEFT) return x;
  // Measuring walks the whole text once more before it is placed. A null end is fine here, as
  // fntTextBounds resolves it itself.
  if (state->align & FNT_ALIGN_RIGHT) return x - fntTextBounds(fctx, x, y, str, end, nullptr);
  if (state->align & FNT_ALIGN_CENTER) return x - fntTextBounds(fctx, x, y, str, end, nullptr) * 0.5f;
  return x;
}

// Decodes [str, end) and places every glyph found, advancing the pen; onQuad sees each quad.
template <class OnQuad>
void PlaceGlyphs(FntContext* fctx, FntFont* font, FntState* state, short isize, int bitmapOption, const char* str,
                 const char* end, float* x, float* y, OnQuad onQuad)
{
  short iblur = (short)state->blur;
  float scale = fnt__tt_getPixelHeightScale(&font->font, (float)isize / 10.0f);
  unsigned int codepoint = 0, utf8state = 0;
  int prevGlyphIndex = -1;
  // end must not be null here; the callers resolve it. After an invalid byte the decoder completes
  // nothing more, so the rest of the text is passed over.
  for (; str != end; ++str)
  {
    if (fnt__decutf8(&utf8state, &codepoint, *(const unsigned char*)str)) continue;
    FntGlyph* glyph = fnt__getGlyph(fctx, font, codepoint, isize, iblur, bitmapOption);
    if (glyph)
    {
      FntQuad q;
      fnt__getQuad(fctx, font, prevGlyphIndex, glyph, scale, state->spacing, x, y, &q);
      onQuad(q);
    }
    // After a glyph that could not be made, the next one gets neither kerning nor spacing, as at
    // the start of the text.
    prevGlyphIndex = glyph ? glyph->index : -1;
  }
}

}  // namespace

// The new state starts as a copy of the top one. When all 20 are in use the error is reported and
// nothing is pushed, so a matching pop would then remove an earlier state.
void fntPushState(FntContext* fctx)
{
  if (fctx->nstates >= FNT_MAX_STATES)
  {
    if (fctx->handleError) fctx->handleError(fctx->errorUptr, FNT_ERROR_STATES_OVERFLOW, 0);
    return;
  }
  if (fctx->nstates > 0) std::memcpy(&fctx->states[fctx->nstates], &fctx->states[fctx->nstates - 1], sizeof(FntState));
  fctx->nstates++;
}

void fntPopState(FntContext* fctx)
{
  if (fctx->nstates <= 1)
  {
    if (fctx->handleError) fctx->handleError(fctx->errorUptr, FNT_ERROR_STATES_UNDERFLOW, 0);
    return;
  }
  fctx->nstates--;
}

// Resets only the top state; the depth of the stack and the states below stay.
void fntClearState(FntContext* fctx)
{
  FntState* state = GetState(fctx);
  state->size = 12.0f;
  state->color = 0xffffffff;
  state->font = 0;
  state->blur = 0;
  state->spacing = 0;
  state->align = FNT_ALIGN_LEFT | FNT_ALIGN_BASELINE;
}

// The setters store values as given. Layout later turns size into whole tenths of a pixel by
// cutting off the rest, so 12.34 is laid out as 12.3.
void fntSetSize(FntContext* fctx, float size) { GetState(fctx)->size = size; }
void fntSetColor(FntContext* fctx, unsigned int color) { GetState(fctx)->color = color; }
void fntSetSpacing(FntContext* fctx, float spacing) { GetState(fctx)->spacing = spacing; }
void fntSetBlur(FntContext* fctx, float blur) { GetState(fctx)->blur = blur; }
void fntSetAlign(FntContext* fctx, int align) { GetState(fctx)->align = align; }
void fntSetFont(FntContext* fctx, int font) { GetState(fctx)->font = font; }

// ---- glyph placement ---------------------------------------------------------------------

void fnt__getQuad(FntContext* fctx, FntFont* font, int prevGlyphIndex, FntGlyph* glyph, float scale, float spacing,
                  float* x, float* y, FntQuad* q)
{
  // Kerning and letter spacing go in front of a glyph and only between two glyphs, so -1 for the
  // first one adds nothing.
  if (prevGlyphIndex != -1)
  {
    float adv = (float)fnt__tt_getGlyphKernAdvance(&font->font, prevGlyphIndex, glyph->index) * scale;
    *x += Whole(adv + spacing + 0.5f);
  }
  // Cuts one texel off each side of the cell. A 14 x 16 cell gives a 12 x 14 quad: the 10 x 12
  // glyph with one clear texel around it, which lets filtered edges fade out.
  float xoff = (float)(short)(glyph->xoff + 1);
  float yoff = (float)(short)(glyph->yoff + 1);
  float x0 = (float)(glyph->x0 + 1), y0 = (float)(glyph->y0 + 1);
  float x1 = (float)(glyph->x1 - 1), y1 = (float)(glyph->y1 - 1);
  if (fctx->params.flags & FNT_FLAG_ZERO_TOPLEFT)
  {
    // The quad starts on a whole pixel and has the cell's size in texels, so unscaled text maps
    // one texel to one pixel.
    float rx = Whole(*x + xoff);
    float ry = Whole(*y + yoff);
    q->x0 = rx;
    q->y0 = ry;
    q->x1 = rx + x1 - x0;
    q->y1 = ry + y1 - y0;
  }
  else
  {
    float rx = Whole(*x + xoff);
    float ry = Whole(*y - yoff);
    q->x0 = rx;
    q->y0 = ry;
    q->x1 = rx + x1 - x0;
    q->y1 = ry - y1 + y0;
  }
  // These hold only for the current atlas size; quads have to be made again after it changes. Of
  // the pen only x is advanced, y is just read.
  q->s0 = x0 * fctx->itw;
  q->t0 = y0 * fctx->ith;
  q->s1 = x1 * fctx->itw;
  q->t1 = y1 * fctx->ith;
  *x += Whole((float)glyph->xadv / 10.0f + 0.5f);
}

int fntTrimQuad(FntContext* fctx, const FntTextIter* iter, FntQuad* q)
{
  if (iter->iblur > 0) return 1;  // the blur spreads into the ring
  // y1 lies above y0 when y grows upwards, so the inset has to follow the quad's direction.
  const float dy = q->y1 > q->y0 ? 1.0f : -1.0f;
  // A glyph with an empty box has a 4 x 4 cell and a 2 x 2 quad, which is all ring. The quad is
  // left as it was in that case.
  if (q->x1 - q->x0 <= 2 || (q->y1 - q->y0) * dy <= 2) return 0;
  // The texel coordinates as fnt__getQuad makes them, from the atlas's whole texels.
  const float x0 = std::round(q->s0 / fctx->itw) + 1, x1 = std::round(q->s1 / fctx->itw) - 1;
  const float y0 = std::round(q->t0 / fctx->ith) + 1, y1 = std::round(q->t1 / fctx->ith) - 1;
  // Position and texture coordinates move inward by the same single unit, so the texels that
  // remain stay on their pixels. This needs the atlas size the quad was made with.
  q->x0 += 1;
  q->x1 -= 1;
  q->y0 += dy;
  q->y1 -= dy;
  q->s0 = x0 * fctx->itw;
  q->t0 = y0 * fctx->ith;
  q->s1 = x1 * fctx->itw;
  q->t1 = y1 * fctx->ith;
  return 1;
}

// ---- iteration ---------------------------------------------------------------------------

int fntTextIterInit(FntContext* fctx, FntTextIter* iter, float x, float y, const char* str, const char* end,
                    int bitmapOption)
{
  // Zeroing starts the decoder in state 0. It also makes next equal end when there is no font, so
  // fntTextIterNext on such an iterator returns 0.
  std::memset(iter, 0, sizeof(*iter));
  FntState* state = GetState(fctx);
  FntFont* font = StateFont(fctx, state);
  if (!font) return 0;
  // Font, size, blur, scale and spacing are copied into the iterator, so later changes to the
  // state do not affect a walk already begun.
  iter->font = font;
  iter->isize = (short)(state->size * 10.0f);
  iter->iblur = (short)state->blur;
  iter->scale = fnt__tt_getPixelHeightScale(&font->font, (float)iter->isize / 10.0f);

  x = AlignX(fctx, state, x, y, str, end);
  y += VertAlign(fctx, font, state->align, iter->isize);

  if (!end) end = str + std::strlen(str);
  iter->x = iter->nextx = x;
  iter->y = iter->nexty = y;
  iter->spacing = state->spacing;
  iter->str = iter->next = str;
  iter->end = end;
  iter->codepoint = 0;
  iter->prevGlyphIndex = -1;
  iter->bitmapOption = bitmapOption;
  return 1;
}

// One glyph per call. A step whose bytes complete no code point (the text ends inside a
// sequence, or an invalid byte rejected the rest) ends the walk: it has no glyph to give, and
// answering 1 would leave the caller holding the previous glyph's quad as if it were new.
int fntTextIterNext(FntContext* fctx, FntTextIter* iter, FntQuad* quad)
{
  const char* str = iter->next;
  // After a step that gives a glyph, str to next spans the bytes of its code point, x is the pen
  // before it and nextx the pen after it.
  iter->str = iter->next;
  if (str == iter->end) return 0;
  bool completed = false;
  for (; str != iter->end; ++str)
  {
    if (fnt__decutf8(&iter->utf8state, &iter->codepoint, *(const unsigned char*)str)) continue;
    // The break skips the loop's own increment, so the last byte of the sequence is stepped over
    // here.
    ++str;
    completed = true;
    iter->x = iter->nextx;
    iter->y = iter->nexty;
    FntGlyph* glyph = fnt__getGlyph(fctx, iter->font, iter->codepoint, iter->isize, iter->iblur, iter->bitmapOption);
    if (glyph)
      fnt__getQuad(fctx, iter->font, iter->prevGlyphIndex, glyph, iter->scale, iter->spacing, &iter->nextx,
                   &iter->nexty, quad);
    // -1 also tells the caller that no glyph could be made: the call still returns 1, but quad was
    // not written and the pen did not move.
    iter->prevGlyphIndex = glyph ? glyph->index : -1;
    break;
  }
  iter->next = str;
  return completed ? 1 : 0;
}

// ---- measuring ---------------------------------------------------------------------------

float fntTextBounds(FntContext* fctx, float x, float y, const char* str, const char* end, float* bounds)
{
  // Returns the advance, which does not depend on the horizontal alignment; bounds may be null.
  // The box comes from the quads and so includes their clear ring.
  FntState* state = GetState(fctx);
  FntFont* font = StateFont(fctx, state);
  if (!font) return 0;
  short isize = (short)(state->size * 10.0f);
  y += VertAlign(fctx, font, state->align, isize);
  // The box starts as the pen's point, so empty text gives x, y, x, y and an advance of 0.
  float minx = x, maxx = x, miny = y, maxy = y, startx = x;
  if (!end) end = str + std::strlen(str);
  bool topLeft = fctx->params.flags & FNT_FLAG_ZERO_TOPLEFT;
  // Metrics are enough for measuring, so no atlas space is taken.
  PlaceGlyphs(fctx, font, state, isize, FNT_BITMAP_OPTIONAL, str, end, &x, &y, [&](const FntQuad& q) {
    minx = std::min(minx, q.x0);
    maxx = std::max(maxx, q.x1);
    miny = std::min(miny, topLeft ? q.y0 : q.y1);
    maxy = std::max(maxy, topLeft ? q.y1 : q.y0);
  });
  float advance = x - startx;
  // The glyphs were placed as if left aligned; the box is now shifted as AlignX would shift the
  // text. With x at 100 and an advance of 40, right gives a shift to 60 and centre to 80. Calling
  // AlignX here would recurse without end, since it calls this function.
  if (state->align & FNT_ALIGN_LEFT)
    ;
  else if (state->align & FNT_ALIGN_RIGHT)
  {
    minx -= advance;
    maxx -= advance;
  }
  else if (state->align & FNT_ALIGN_CENTER)
  {
    minx -= advance * 0.5f;
    maxx -= advance * 0.5f;
  }
  if (bounds)
  {
    bounds[0] = minx;
    bounds[1] = miny;
    bounds[2] = maxx;
    bounds[3] = maxy;
  }
  return advance;
}

void fntVertMetrics(FntContext* fctx, float* ascender, float* descender, float* lineh)
{
  FntState* state = GetState(fctx);
  FntFont* font = StateFont(fctx, state);
  // Without a font the outputs are not written, so callers should set them beforehand.
  if (!font) return;
  short isize = (short)(state->size * 10.0f);
  if (ascender) *ascender = font->ascender * (float)isize / 10.0f;
  if (descender) *descender = font->descender * (float)isize / 10.0f;
  if (lineh) *lineh = font->lineh * (float)isize / 10.0f;
}

void fntLineBounds(FntContext* fctx, float y, float* miny, float* maxy)
{
  FntState* state = GetState(fctx);
  FntFont* font = StateFont(fctx, state);
  if (!font) return;
  short isize = (short)(state->size * 10.0f);
  // Turns the aligned y into the baseline first. With y downwards, top alignment at 100, 20
  // pixels, ascender 0.8 and line height 1.1, the baseline is 116 and the line runs from 100 to
  // 122.
  y += VertAlign(fctx, font, state->align, isize);
  if (fctx->params.flags & FNT_FLAG_ZERO_TOPLEFT)
  {
    *miny = y - font->ascender * (float)isize / 10.0f;
    *maxy = *miny + font->lineh * (float)isize / 10.0f;
  }
  else
  {
    *maxy = y + font->descender * (float)isize / 10.0f;
    *miny = *maxy - font->lineh * (float)isize / 10.0f;
  }
}

// ---- drawing -----------------------------------------------------------------------------

namespace {

// Does not check for room: whoever adds a rectangle must first make sure that 6 vertices fit.
void Vertex(FntContext* fctx, float x, float y, float s, float t, unsigned int c)
{
  fctx->verts[fctx->nverts * 2 + 0] = x;
  fctx->verts[fctx->nverts * 2 + 1] = y;
  fctx->tcoords[fctx->nverts * 2 + 0] = s;
  fctx->tcoords[fctx->nverts * 2 + 1] = t;
  fctx->colors[fctx->nverts] = c;
  fctx->nverts++;
}

void Rect(FntContext* fctx, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
          unsigned int c)
{
  // Two triangles that share the diagonal from x0, y0 to x1, y1, written out in full because the
  // batch has no index list.
  Vertex(fctx, x0, y0, s0, t0, c);
  Vertex(fctx, x1, y1, s1, t1, c);
  Vertex(fctx, x1, y0, s1, t0, c);
  Vertex(fctx, x0, y0, s0, t0, c);
  Vertex(fctx, x0, y1, s0, t1, c);
  Vertex(fctx, x1, y1, s1, t1, c);
}

}  // namespace

float fntDrawText(FntContext* fctx, float x, float y, const char* str, const char* end)
{
  FntState* state = GetState(fctx);
  FntFont* font = StateFont(fctx, state);
  if (!font) return x;
  short isize = (short)(state->size * 10.0f);
  if (!end) end = str + std::strlen(str);
  x = AlignX(fctx, state, x, y, str, end);
  y += VertAlign(fctx, font, state->align, isize);
  PlaceGlyphs(fctx, font, state, isize, FNT_BITMAP_REQUIRED, str, end, &x, &y, [&](const FntQuad& q) {
    // 170 quads fill 1020 of the 1024 places; the next one would not fit, so the batch is drawn
    // first.
    if (fctx->nverts + 6 > FNT_VERTEX_COUNT) fnt__flush(fctx);
    Rect(fctx, q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, state->color);
  });
  // Draws what is left, so the batch is empty when the call returns. The result is the pen's x
  // after the last glyph.
  fnt__flush(fctx);
  return x;
}

void fntDrawDebug(FntContext* fctx, float x, float y)
{
  int w = fctx->params.width, h = fctx->params.height;
  // One texel in from the corner is the middle of the 2 x 2 white rectangle, which was packed
  // first and so lies at the origin. Sampling there gives plain white even with filtering.
  float u = w == 0 ? 0 : 1.0f / (float)w, v = h == 0 ? 0 : 1.0f / (float)h;
  if (fctx->nverts + 6 + 6 > FNT_VERTEX_COUNT) fnt__flush(fctx);
  Rect(fctx, x, y, x + (float)w, y + (float)h, u, v, u, v, 0x0fffffff);
  Rect(fctx, x, y, x + (float)w, y + (float)h, 0, 0, 1, 1, 0xffffffff);
  // Draws each skyline node as a line one unit high at its y. The number of nodes has no fixed
  // limit, so room is checked for each.
  for (int i = 0; i < fctx->atlas->nnodes; ++i)
  {
    const FntAtlasNode& n = fctx->atlas->nodes[i];
    if (fctx->nverts + 6 > FNT_VERTEX_COUNT) fnt__flush(fctx);
    Rect(fctx, x + n.x, y + n.y, x + n.x + n.width, y + n.y + 1, u, v, u, v, 0xc00000ff);
  }
  fnt__flush(fctx);
}
