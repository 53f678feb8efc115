// Vellum text: fonts, the text state, drawing glyph quads as textured triangles through the
// font atlas and up to four font images, measuring, line breaking and boxes of wrapped text.
// Called by the drawing back end of the graphics context.
//
// Text is laid out and rasterised at the font size times the text scale (the transform's
// average scale, quantised and capped at 4, times the device pixel ratio) and mapped back by
// its inverse, so glyphs stay sharp on screens of any scale.
//
// Sections: fonts · text state · scale and setup · font images · drawing · measuring · line
// breaking · boxes.
#include "ICanvas/Drawing/FontAtlas.h"
#include "ICanvas/Drawing/VellumInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- fonts -------------------------------------------------------------------------------

int vlmCreateFont(VLMcontext* ctx, const char* name, const char* filename)
{
  return fntAddFont(ctx->fs, name, filename, 0);
}

int vlmCreateFontFace(VLMcontext* ctx, const char* name, const char* filename, int faceIndex)
{
  return fntAddFont(ctx->fs, name, filename, faceIndex);
}

int vlmCreateFontMem(VLMcontext* ctx, const char* name, unsigned char* data, int ndata, int freeData)
{
  return fntAddFontMem(ctx->fs, name, data, ndata, 0, freeData);
}

int vlmCreateFontFaceMem(VLMcontext* ctx, const char* name, unsigned char* data, int ndata, int faceIndex, int freeData)
{
  return fntAddFontMem(ctx->fs, name, data, ndata, faceIndex, freeData);
}

int vlmFindFont(VLMcontext* ctx, const char* name)
{
  if (!name) return -1;
  return fntGetFontByName(ctx->fs, name);
}

int vlmAddFallbackFontId(VLMcontext* ctx, int baseFont, int fallbackFont)
{
  if (baseFont == -1 || fallbackFont == -1) return 0;
  return fntAddFallbackFont(ctx->fs, baseFont, fallbackFont);
}

int vlmAddFallbackFont(VLMcontext* ctx, const char* baseFont, const char* fallbackFont)
{
  return vlmAddFallbackFontId(ctx, vlmFindFont(ctx, baseFont), vlmFindFont(ctx, fallbackFont));
}

// ---- text state --------------------------------------------------------------------------

void vlmFontSize(VLMcontext* ctx, float size) { vlm__getState(ctx)->fontSize = size; }
void vlmFontBlur(VLMcontext* ctx, float blur) { vlm__getState(ctx)->fontBlur = blur; }
void vlmTextLetterSpacing(VLMcontext* ctx, float spacing) { vlm__getState(ctx)->letterSpacing = spacing; }
void vlmTextLineHeight(VLMcontext* ctx, float lineHeight) { vlm__getState(ctx)->lineHeight = lineHeight; }
void vlmTextAlign(VLMcontext* ctx, int align) { vlm__getState(ctx)->textAlign = align; }
void vlmFontFaceId(VLMcontext* ctx, int font) { vlm__getState(ctx)->fontId = font; }
void vlmFontFace(VLMcontext* ctx, const char* font) { vlm__getState(ctx)->fontId = fntGetFontByName(ctx->fs, font); }

// ---- scale and setup ---------------------------------------------------------------------

namespace {

float Quantize(float a, float d) { return (float)(int)(a / d + 0.5f) * d; }

float FontScale(VLMcontext* ctx)
{
  VLMdrawState* state = vlm__getState(ctx);
  return std::min(Quantize(vlm__getAverageScale(state->xform), 0.01f), 4.0f) * ctx->devicePxRatio;
}

void SetupAtlasState(VLMcontext* ctx, float scale)
{
  VLMdrawState* state = vlm__getState(ctx);
  fntSetSize(ctx->fs, state->fontSize * scale);
  fntSetSpacing(ctx->fs, state->letterSpacing * scale);
  fntSetBlur(ctx->fs, state->fontBlur * scale);
  fntSetAlign(ctx->fs, state->textAlign);
  fntSetFont(ctx->fs, state->fontId);
}

// A step without a glyph means the atlas is full, unless the size is too small for any
// glyph at all: then a fresh atlas would not help, and taking one would only grow the
// font images for nothing.
bool AtlasFull(const FntTextIter& iter) { return iter.prevGlyphIndex == -1 && iter.isize >= 2; }

// The next step; when the atlas is full, once more on a fresh atlas (when one can be had).
int NextGlyph(VLMcontext* ctx, FntTextIter* iter, FntTextIter* prevIter, FntQuad* q)
{
  if (!fntTextIterNext(ctx->fs, iter, q)) return 0;
  if (AtlasFull(*iter) && vlm__allocTextAtlas(ctx))
  {
    *iter = *prevIter;
    fntTextIterNext(ctx->fs, iter, q);
  }
  *prevIter = *iter;
  return 1;
}

}  // namespace

// ---- font images -------------------------------------------------------------------------

void vlm__flushTextTexture(VLMcontext* ctx)
{
  int dirty[4];
  if (!fntValidateTexture(ctx->fs, dirty)) return;
  int fontImage = ctx->fontImages[ctx->fontImageIdx];
  if (fontImage == 0) return;
  const unsigned char* data = fntGetTextureData(ctx->fs, nullptr, nullptr);
  ctx->params.renderUpdateTexture(ctx->params.userPtr, fontImage, dirty[0], dirty[1], dirty[2] - dirty[0],
                                  dirty[3] - dirty[1], data);
}

// A refused texture gives no fresh atlas: the glyphs would otherwise be packed into an atlas
// that no image shows, and the text drawn without its texture.
int vlm__allocTextAtlas(VLMcontext* ctx)
{
  vlm__flushTextTexture(ctx);
  if (ctx->fontImageIdx >= VLM_MAX_FONTIMAGES - 1) return 0;
  int iw = 0, ih = 0;
  int next = ctx->fontImageIdx + 1;
  if (ctx->fontImages[next] != 0)
  {
    vlmImageSize(ctx, ctx->fontImages[next], &iw, &ih);
  }
  else
  {
    vlmImageSize(ctx, ctx->fontImages[ctx->fontImageIdx], &iw, &ih);
    if (iw <= ih)
      iw *= 2;
    else
      ih *= 2;
    if (iw > VLM_MAX_FONTIMAGE_SIZE || ih > VLM_MAX_FONTIMAGE_SIZE) iw = ih = VLM_MAX_FONTIMAGE_SIZE;
    ctx->fontImages[next] = ctx->params.renderCreateTexture(ctx->params.userPtr, VLM_TEX_ALPHA, iw, ih, 0, nullptr);
    if (ctx->fontImages[next] == 0) return 0;
  }
  ++ctx->fontImageIdx;
  fntResetAtlas(ctx->fs, iw, ih);
  return 1;
}

// At the end of a frame the largest font image moves to slot 0 with its glyphs, and the
// smaller ones are deleted.
void vlm__compactFontImages(VLMcontext* ctx)
{
  if (ctx->fontImageIdx == 0) return;
  int fontImage = ctx->fontImages[ctx->fontImageIdx];
  if (fontImage == 0) return;
  ctx->fontImages[ctx->fontImageIdx] = 0;
  int iw = 0, ih = 0;
  vlmImageSize(ctx, fontImage, &iw, &ih);
  int j = 0;
  for (int i = 0; i < ctx->fontImageIdx; i++)
  {
    int image = ctx->fontImages[i];
    if (image == 0) continue;
    ctx->fontImages[i] = 0;
    int nw = 0, nh = 0;
    vlmImageSize(ctx, image, &nw, &nh);
    if (nw < iw || nh < ih)
      vlmDeleteImage(ctx, image);
    else
      ctx->fontImages[j++] = image;
  }
  ctx->fontImages[j] = ctx->fontImages[0];
  ctx->fontImages[0] = fontImage;
  for (int i = j + 1; i < VLM_MAX_FONTIMAGES; ++i) ctx->fontImages[i] = 0;
  ctx->fontImageIdx = 0;
}

// ---- drawing -----------------------------------------------------------------------------

namespace {

void RenderText(VLMcontext* ctx, VLMvertex* verts, int nverts)
{
  VLMdrawState* state = vlm__getState(ctx);
  VLMpaint paint = state->fill;
  paint.image = ctx->fontImages[ctx->fontImageIdx];
  paint.innerColor.a *= state->alpha;
  paint.outerColor.a *= state->alpha;
  ctx->params.renderTriangles(ctx->params.userPtr, &paint, state->compositeOperation, &state->scissor, verts, nverts,
                              ctx->fringeWidth);
}

// The quad's corners, transformed: 0-1 top left, 2-3 top right, 4-5 bottom right, 6-7 bottom left.
void QuadCorners(const float* xform, const FntQuad& q, float invscale, float* c)
{
  vlmTransformPoint(&c[0], &c[1], xform, q.x0 * invscale, q.y0 * invscale);
  vlmTransformPoint(&c[2], &c[3], xform, q.x1 * invscale, q.y0 * invscale);
  vlmTransformPoint(&c[4], &c[5], xform, q.x1 * invscale, q.y1 * invscale);
  vlmTransformPoint(&c[6], &c[7], xform, q.x0 * invscale, q.y1 * invscale);
}

// Each of the quad's texels lands on one whole pixel: its corners lie on pixel edges, as far
// apart in pixels as in texels (the glyph is drawn without a turn, a stretch or a move by parts
// of a pixel).
bool TexelsOnPixels(const float* c, const FntQuad& q, float ratio)
{
  auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
  const float x0 = c[0] * ratio, y0 = c[1] * ratio, x1 = c[4] * ratio, y1 = c[5] * ratio;
  return c[2] == c[4] && c[3] == c[1] && c[6] == c[0] && c[7] == c[5] && whole(x0) && whole(y0) && whole(x1) &&
         whole(y1) && std::fabs(x1 - x0 - (q.x1 - q.x0)) < 1e-3f && std::fabs(y1 - y0 - (q.y1 - q.y0)) < 1e-3f;
}

// Clear source pixels leave the destination as it is under the operation.
bool ClearKeepsDestination(const VLMcompositeOperationState& op)
{
  const int keeps = VLM_FACTOR_ONE | VLM_FACTOR_ONE_MINUS_SRC_ALPHA | VLM_FACTOR_ONE_MINUS_SRC_COLOR;
  return (op.dstRGB & keeps) && (op.dstAlpha & keeps);
}

void SetVertex(VLMvertex* v, float x, float y, float u, float t)
{
  v->x = x;
  v->y = y;
  v->u = u;
  v->v = t;
}

}  // namespace

float vlmText(VLMcontext* ctx, float x, float y, const char* string, const char* end)
{
  VLMdrawState* state = vlm__getState(ctx);
  if (!end) end = string + std::strlen(string);
  if (state->fontId == -1) return x;
  float scale = FontScale(ctx), invscale = 1.0f / scale;
  SetupAtlasState(ctx, scale);

  int cverts = std::max(2, (int)(end - string)) * 6;
  VLMvertex* verts = vlm__allocTempVerts(ctx, cverts);
  if (!verts) return x;
  int nverts = 0;

  FntTextIter iter, prevIter;
  FntQuad q;
  if (!fntTextIterInit(ctx->fs, &iter, x * scale, y * scale, string, end, FNT_BITMAP_REQUIRED)) return x;
  prevIter = iter;
  const bool trims = !ctx->untrimmedGlyphs && iter.iblur == 0 && ClearKeepsDestination(state->compositeOperation);
  while (fntTextIterNext(ctx->fs, &iter, &q))
  {
    if (AtlasFull(iter))
    {
      if (nverts != 0)
      {
        RenderText(ctx, verts, nverts);
        nverts = 0;
      }
      if (!vlm__allocTextAtlas(ctx)) break;
      iter = prevIter;
      fntTextIterNext(ctx->fs, &iter, &q);
      if (iter.prevGlyphIndex == -1) break;
    }
    prevIter = iter;
    if (iter.prevGlyphIndex == -1) continue;  // too small for any glyph
    float c[8];
    QuadCorners(state->xform, q, invscale, c);
    // The clear ring costs the renderer a pass over its pixels for nothing.
    if (trims && TexelsOnPixels(c, q, ctx->devicePxRatio))
    {
      ctx->trimmedGlyphs++;
      if (!fntTrimQuad(ctx->fs, &iter, &q)) continue;
      QuadCorners(state->xform, q, invscale, c);
    }
    if (nverts + 6 <= cverts)
    {
      SetVertex(&verts[nverts], c[0], c[1], q.s0, q.t0);
      SetVertex(&verts[nverts + 1], c[4], c[5], q.s1, q.t1);
      SetVertex(&verts[nverts + 2], c[2], c[3], q.s1, q.t0);
      SetVertex(&verts[nverts + 3], c[0], c[1], q.s0, q.t0);
      SetVertex(&verts[nverts + 4], c[6], c[7], q.s0, q.t1);
      SetVertex(&verts[nverts + 5], c[4], c[5], q.s1, q.t1);
      nverts += 6;
    }
  }
  vlm__flushTextTexture(ctx);
  RenderText(ctx, verts, nverts);
  return iter.nextx / scale;
}

// ---- measuring ---------------------------------------------------------------------------

float vlmTextBounds(VLMcontext* ctx, float x, float y, const char* string, const char* end, float* bounds)
{
  VLMdrawState* state = vlm__getState(ctx);
  if (state->fontId == -1) return 0;
  float scale = FontScale(ctx), invscale = 1.0f / scale;
  SetupAtlasState(ctx, scale);
  float width = fntTextBounds(ctx->fs, x * scale, y * scale, string, end, bounds);
  if (bounds)
  {
    fntLineBounds(ctx->fs, y * scale, &bounds[1], &bounds[3]);
    for (int i = 0; i < 4; ++i) bounds[i] *= invscale;
  }
  return width * invscale;
}

void vlmTextMetrics(VLMcontext* ctx, float* ascender, float* descender, float* lineh)
{
  VLMdrawState* state = vlm__getState(ctx);
  if (state->fontId == -1) return;
  float scale = FontScale(ctx), invscale = 1.0f / scale;
  SetupAtlasState(ctx, scale);
  fntVertMetrics(ctx->fs, ascender, descender, lineh);
  if (ascender) *ascender *= invscale;
  if (descender) *descender *= invscale;
  if (lineh) *lineh *= invscale;
}

int vlmTextGlyphPositions(VLMcontext* ctx, float x, float y, const char* string, const char* end,
                          VLMglyphPos* positions, int maxPositions)
{
  VLMdrawState* state = vlm__getState(ctx);
  if (state->fontId == -1) return 0;
  if (!end) end = string + std::strlen(string);
  if (string == end) return 0;
  float scale = FontScale(ctx), invscale = 1.0f / scale;
  SetupAtlasState(ctx, scale);
  FntTextIter iter, prevIter;
  FntQuad q{};
  fntTextIterInit(ctx->fs, &iter, x * scale, y * scale, string, end, FNT_BITMAP_OPTIONAL);
  prevIter = iter;
  int npos = 0, maxpos = std::max(1, maxPositions);
  while (NextGlyph(ctx, &iter, &prevIter, &q))
  {
    positions[npos].str = iter.str;
    positions[npos].x = iter.x * invscale;
    positions[npos].minx = std::min(iter.x, q.x0) * invscale;
    positions[npos].maxx = std::max(iter.nextx, q.x1) * invscale;
    if (++npos >= maxpos) break;
  }
  return npos;
}

// ---- line breaking -----------------------------------------------------------------------

namespace {

enum CodepointType
{
  VLM_SPACE,
  VLM_NEWLINE,
  VLM_CHAR,
  VLM_CJK_CHAR
};

int Classify(unsigned int codepoint, unsigned int previous)
{
  switch (codepoint)
  {
    case 9:
    case 11:
    case 12:
    case 32:
    case 0x00a0: return VLM_SPACE;
    case 10: return previous == 13 ? VLM_SPACE : VLM_NEWLINE;
    case 13: return previous == 10 ? VLM_SPACE : VLM_NEWLINE;
    case 0x0085: return VLM_NEWLINE;
    default: break;
  }
  if ((codepoint >= 0x4E00 && codepoint <= 0x9FFF) || (codepoint >= 0x3000 && codepoint <= 0x30FF) ||
      (codepoint >= 0xFF00 && codepoint <= 0xFFEF) || (codepoint >= 0x1100 && codepoint <= 0x11FF) ||
      (codepoint >= 0x3130 && codepoint <= 0x318F) || (codepoint >= 0xAC00 && codepoint <= 0xD7AF))
    return VLM_CJK_CHAR;
  return VLM_CHAR;
}

// The walk's state: the open row, the last break point and the last word start, in atlas
// units.
struct RowBreaker
{
  VLMtextBreakRow* rows;
  int maxRows;
  float invscale;
  int nrows = 0;
  const char* rowStart = nullptr;
  const char* rowEnd = nullptr;
  float rowStartX = 0, rowWidth = 0, rowMinX = 0, rowMaxX = 0;
  const char* wordStart = nullptr;
  float wordStartX = 0, wordMinX = 0;
  const char* breakEnd = nullptr;
  float breakWidth = 0, breakMaxX = 0;

  // Adds a row; true when the rows are used up.
  bool Emit(const char* start, const char* end, const char* next, float width, float minx, float maxx)
  {
    rows[nrows] = {start, end, next, width * invscale, minx * invscale, maxx * invscale};
    return ++nrows >= maxRows;
  }

  void OpenRow(const FntTextIter& iter, const FntQuad& q)
  {
    rowStartX = iter.x;
    rowStart = iter.str;
    rowEnd = iter.next;
    rowWidth = iter.nextx - rowStartX;
    rowMinX = q.x0 - rowStartX;
    rowMaxX = q.x1 - rowStartX;
    wordStart = iter.str;
    wordStartX = iter.x;
    wordMinX = q.x0;
  }

  void ResetBreak()
  {
    breakEnd = rowStart;
    breakWidth = 0;
    breakMaxX = 0;
  }

  bool Newline(const FntTextIter& iter)
  {
    if (Emit(rowStart ? rowStart : iter.str, rowEnd ? rowEnd : iter.str, iter.next, rowWidth, rowMinX, rowMaxX))
      return true;
    breakEnd = rowStart;
    breakWidth = breakMaxX = 0;
    rowStart = rowEnd = nullptr;
    rowWidth = rowMinX = rowMaxX = 0;
    return false;
  }

  bool Overflow(const FntTextIter& iter, const FntQuad& q)
  {
    if (breakEnd == rowStart)
    {
      if (Emit(rowStart, iter.str, iter.str, rowWidth, rowMinX, rowMaxX)) return true;
      OpenRow(iter, q);
    }
    else
    {
      if (Emit(rowStart, breakEnd, wordStart, breakWidth, rowMinX, breakMaxX)) return true;
      rowStartX = wordStartX;
      rowStart = wordStart;
      rowEnd = iter.next;
      rowWidth = iter.nextx - rowStartX;
      rowMinX = wordMinX - rowStartX;
      rowMaxX = q.x1 - rowStartX;
    }
    ResetBreak();
    return false;
  }

  // One glyph inside an open row; true when the rows are used up.
  bool Continue(const FntTextIter& iter, const FntQuad& q, int type, int ptype, float breakRowWidth)
  {
    bool isChar = type == VLM_CHAR || type == VLM_CJK_CHAR;
    bool wasChar = ptype == VLM_CHAR || ptype == VLM_CJK_CHAR;
    float nextWidth = iter.nextx - rowStartX;
    if (isChar)
    {
      rowEnd = iter.next;
      rowWidth = iter.nextx - rowStartX;
      rowMaxX = q.x1 - rowStartX;
    }
    if ((wasChar && type == VLM_SPACE) || type == VLM_CJK_CHAR)
    {
      breakEnd = iter.str;
      breakWidth = rowWidth;
      breakMaxX = rowMaxX;
    }
    if ((ptype == VLM_SPACE && isChar) || type == VLM_CJK_CHAR)
    {
      wordStart = iter.str;
      wordStartX = iter.x;
      wordMinX = q.x0;
    }
    if (isChar && nextWidth > breakRowWidth) return Overflow(iter, q);
    return false;
  }
};

}  // namespace

int vlmTextBreakLines(VLMcontext* ctx, const char* string, const char* end, float breakRowWidth, VLMtextBreakRow* rows,
                      int maxRows)
{
  VLMdrawState* state = vlm__getState(ctx);
  if (maxRows == 0 || state->fontId == -1) return 0;
  if (!end) end = string + std::strlen(string);
  if (string == end) return 0;
  float scale = FontScale(ctx);
  SetupAtlasState(ctx, scale);
  breakRowWidth *= scale;

  RowBreaker rb{rows, maxRows, 1.0f / scale};
  FntTextIter iter, prevIter;
  FntQuad q{};
  fntTextIterInit(ctx->fs, &iter, 0, 0, string, end, FNT_BITMAP_OPTIONAL);
  prevIter = iter;
  unsigned int pcodepoint = 0;
  int ptype = VLM_SPACE;
  while (NextGlyph(ctx, &iter, &prevIter, &q))
  {
    int type = Classify(iter.codepoint, pcodepoint);
    if (type == VLM_NEWLINE)
    {
      if (rb.Newline(iter)) return rb.nrows;
    }
    else if (!rb.rowStart)
    {
      if (type == VLM_CHAR || type == VLM_CJK_CHAR)
      {
        rb.OpenRow(iter, q);
        rb.ResetBreak();
      }
    }
    else if (rb.Continue(iter, q, type, ptype, breakRowWidth))
    {
      return rb.nrows;
    }
    pcodepoint = iter.codepoint;
    ptype = type;
  }
  if (rb.rowStart) rb.Emit(rb.rowStart, rb.rowEnd, end, rb.rowWidth, rb.rowMinX, rb.rowMaxX);
  return rb.nrows;
}

// ---- boxes -------------------------------------------------------------------------------

namespace {

// The row's offset from the box's left edge for the horizontal alignment; false when the
// alignment has no horizontal bit.
bool RowOffset(int halign, float breakRowWidth, float rowWidth, float* dx)
{
  if (halign & VLM_TEXT_LEFT)
    *dx = 0;
  else if (halign & VLM_TEXT_CENTER)
    *dx = breakRowWidth * 0.5f - rowWidth * 0.5f;
  else if (halign & VLM_TEXT_RIGHT)
    *dx = breakRowWidth - rowWidth;
  else
    return false;
  return true;
}

}  // namespace

namespace {

// Breaks the text into rows two at a time and hands each row, with its horizontal offset in
// the box (false when the alignment has no horizontal bit) and its y, to onRow. The
// alignment is reduced to left plus its vertical bits meanwhile.
template <class OnRow>
void WalkBoxRows(VLMcontext* ctx, float y, float breakRowWidth, const char* string, const char* end, OnRow onRow)
{
  VLMdrawState* state = vlm__getState(ctx);
  float lineh = 0;
  vlmTextMetrics(ctx, nullptr, nullptr, &lineh);
  int oldAlign = state->textAlign;
  int halign = state->textAlign & (VLM_TEXT_LEFT | VLM_TEXT_CENTER | VLM_TEXT_RIGHT);
  int valign = state->textAlign & (VLM_TEXT_TOP | VLM_TEXT_MIDDLE | VLM_TEXT_BOTTOM | VLM_TEXT_BASELINE);
  state->textAlign = VLM_TEXT_LEFT | valign;
  VLMtextBreakRow rows[2];
  int nrows;
  while ((nrows = vlmTextBreakLines(ctx, string, end, breakRowWidth, rows, 2)))
  {
    for (int i = 0; i < nrows; i++)
    {
      float dx = 0;
      bool aligned = RowOffset(halign, breakRowWidth, rows[i].width, &dx);
      onRow(rows[i], aligned, dx, y);
      y += lineh * state->lineHeight;
    }
    string = rows[nrows - 1].next;
  }
  state->textAlign = oldAlign;
}

}  // namespace

void vlmTextBox(VLMcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end)
{
  if (vlm__getState(ctx)->fontId == -1) return;
  WalkBoxRows(ctx, y, breakRowWidth, string, end, [&](const VLMtextBreakRow& row, bool aligned, float dx, float rowY) {
    if (aligned) vlmText(ctx, x + dx, rowY, row.start, row.end);
  });
}

void vlmTextBoxBounds(VLMcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end,
                      float* bounds)
{
  if (vlm__getState(ctx)->fontId == -1)
  {
    if (bounds) bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0.0f;
    return;
  }
  float scale = FontScale(ctx), invscale = 1.0f / scale;
  SetupAtlasState(ctx, scale);
  float rminy = 0, rmaxy = 0;
  fntLineBounds(ctx->fs, 0, &rminy, &rmaxy);  // only the vertical alignment bits matter here
  rminy *= invscale;
  rmaxy *= invscale;
  float minx = x, maxx = x, miny = y, maxy = y;
  WalkBoxRows(ctx, y, breakRowWidth, string, end, [&](const VLMtextBreakRow& row, bool, float dx, float rowY) {
    minx = std::min(minx, x + row.minx + dx);
    maxx = std::max(maxx, x + row.maxx + dx);
    miny = std::min(miny, rowY + rminy);
    maxy = std::max(maxy, rowY + rmaxy);
  });
  if (bounds)
  {
    bounds[0] = minx;
    bounds[1] = miny;
    bounds[2] = maxx;
    bounds[3] = maxy;
  }
}
