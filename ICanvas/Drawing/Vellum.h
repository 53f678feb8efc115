// Vellum: the immediate-mode vector renderer. Paths, paints, scissoring and text become
// triangles that a renderer draws through the callbacks of VLMrenderParams.
//
// Callers: the drawing back end of the graphics context, and the GPU renderer, which creates
// the context through its own creation function and implements the callbacks. Every
// function takes the context first; images and fonts are integer ids (0 or -1 = none).
// Main thread only. Coordinates are points, y downwards; the frame's device pixel ratio
// sets the tessellation tolerances and the text scale.
//
// Sections: constants · records · context and frame · state · transforms · colours and
// paints · scissor and compositing · images · paths · fill and stroke · text.
#pragma once

// Separates drawing commands from the GPU that carries them out. Calls change the state and the
// path kept in a VLMcontext, and the finished geometry goes to a renderer as plain records through
// a table of function pointers. Within a frame, begin a path, add shapes, set the colour or paint,
// then fill or stroke. The two contexts are only declared here, so callers hold pointers and
// cannot depend on their layout. Constants travel as plain int, so the compiler does not notice
// one from the wrong enum.
struct FntContext;
struct VLMcontext;

// ---- constants ---------------------------------------------------------------------------

enum
{
  VLM_LINE_BUTT = 0,
  VLM_LINE_ROUND = 1,
  VLM_LINE_SQUARE = 2,
  VLM_LINE_BEVEL = 3,
  VLM_LINE_MITER = 4
};

enum
{
  VLM_WINDING_CCW = 1,  // solid shapes
  VLM_WINDING_CW = 2  // holes
};

// Single bits, so a horizontal and a vertical choice are joined with a bitwise or: VLM_TEXT_CENTER
// | VLM_TEXT_MIDDLE is 2 | 16 = 18.
enum
{
  VLM_TEXT_LEFT = 1,
  VLM_TEXT_CENTER = 2,
  VLM_TEXT_RIGHT = 4,
  VLM_TEXT_TOP = 8,
  VLM_TEXT_MIDDLE = 16,
  VLM_TEXT_BOTTOM = 32,
  VLM_TEXT_BASELINE = 64
};

enum
{
  VLM_FACTOR_ZERO = 1 << 0,
  VLM_FACTOR_ONE = 1 << 1,
  VLM_FACTOR_SRC_COLOR = 1 << 2,
  VLM_FACTOR_ONE_MINUS_SRC_COLOR = 1 << 3,
  VLM_FACTOR_DST_COLOR = 1 << 4,
  VLM_FACTOR_ONE_MINUS_DST_COLOR = 1 << 5,
  VLM_FACTOR_SRC_ALPHA = 1 << 6,
  VLM_FACTOR_ONE_MINUS_SRC_ALPHA = 1 << 7,
  VLM_FACTOR_DST_ALPHA = 1 << 8,
  VLM_FACTOR_ONE_MINUS_DST_ALPHA = 1 << 9,
  VLM_FACTOR_SRC_ALPHA_SATURATE = 1 << 10
};

// Consecutive numbers from 0 to 10, not bits, so they cannot be combined;
// vlmGlobalCompositeOperation takes one of them.
enum
{
  VLM_OP_SOURCE_OVER = 0,
  VLM_OP_SOURCE_IN,
  VLM_OP_SOURCE_OUT,
  VLM_OP_ATOP,
  VLM_OP_DESTINATION_OVER,
  VLM_OP_DESTINATION_IN,
  VLM_OP_DESTINATION_OUT,
  VLM_OP_DESTINATION_ATOP,
  VLM_OP_LIGHTER,
  VLM_OP_COPY,
  VLM_OP_XOR
};

// The values are tags and not byte counts: VLM_TEX_RGBA is 2, so sizes must be computed from the
// type by a test, as the texture callbacks do.
enum
{
  VLM_TEX_ALPHA = 1,  // one byte per pixel
  VLM_TEX_RGBA = 2  // four bytes per pixel, red first
};

// Bits for imageFlags. With none set, the texture callbacks choose linear filtering, clamped edges
// and no mipmaps. They also test VLM_IMG_NODELETE in the same word, so a new flag must avoid its
// bit too.
enum
{
  VLM_IMG_MIPMAPS = 1,
  VLM_IMG_REPEAT_X = 2,
  VLM_IMG_REPEAT_Y = 4,
  VLM_IMG_FLIP_Y = 8,
  VLM_IMG_PREMULTIPLIED = 16,
  VLM_IMG_NEAREST = 32
};

// ---- records -----------------------------------------------------------------------------

struct VLMcolor
{
  // The two views share storage, so rgba[3] and a are the same float. Colours are given
  // unpremultiplied: mvlmClearWithColor multiplies by a itself.
  union
  {
    float rgba[4];
    struct
    {
      float r, g, b, a;
    };
  };
};

// One record describes solid colours, gradients and images alike. It is passed by value through
// the public calls, so changing a copy later does not affect a paint already set.
struct VLMpaint
{
  float xform[6];
  float extent[2];
  float radius;
  // Width of the blend between the two colours. In the shader a feather of 4 gives the inner
  // colour 2 units inside the edge, an even mix on the edge and the outer colour 2 units outside.
  float feather;
  VLMcolor innerColor;
  VLMcolor outerColor;
  int image;
};

// The shader compares absolute coordinates with the extent, so the rectangle is centred on its own
// origin: one of 40 by 20 has extents 20 and 10. A zero-filled record does not mean no scissor, as
// 0 is not negative; set the extent to -1 as the warm-up does.
struct VLMscissor
{
  float xform[6];
  float extent[2];  // half extent; a negative first extent means no scissor
};

// Colour and alpha have separate factor pairs; the common case repeats the same pair in both.
struct VLMcompositeOperationState
{
  int srcRGB;
  int dstRGB;
  int srcAlpha;
  int dstAlpha;
};

// For text, u and v are atlas coordinates. For anti-aliased edges they carry coverage: u of 0.5 is
// the middle and 0 or 1 the border, so u of 0.25 yields 0.5 before the stroke multiplier, and v
// below 1 fades the ends.
struct VLMvertex
{
  float x, y, u, v;
};

struct VLMpath
{
  int first;
  int count;
  unsigned char closed;
  int nbevel;
  // Pointer and count pairs. Copying a VLMpath copies only the pointers, so whoever owns the
  // vertices must keep them alive while the record is read.
  VLMvertex* fill;
  int nfill;
  VLMvertex* stroke;
  int nstroke;
  int winding;
  int convex;
};

// The text is referred to by pointer, not copied, so a row is of use only as long as the string it
// points into.
struct VLMtextBreakRow
{
  const char* start;
  const char* end;
  const char* next;
  float width;
  float minx, maxx;
};

struct VLMglyphPos
{
  const char* str;
  float x;
  float minx, maxx;
};

// The renderer's side of the contract. Other code may call the entries directly too, as the
// warm-up does for an alpha atlas, provided that it passes userPtr first.
struct VLMrenderParams
{
  // Handed back unchanged as the first argument of each callback; the GPU renderer stores its own
  // object here and casts it back.
  void* userPtr;
  int edgeAntiAlias;
  int (*renderCreate)(void* uptr);
  // Returns the new id. Null data asks for a texture without initial contents.
  int (*renderCreateTexture)(void* uptr, int type, int w, int h, int imageFlags, const unsigned char* data);
  int (*renderDeleteTexture)(void* uptr, int image);
  // The data pointer is the start of the full-size image; the renderer finds the rectangle by x
  // and y. Zero is returned for an unknown id.
  int (*renderUpdateTexture)(void* uptr, int image, int x, int y, int w, int h, const unsigned char* data);
  int (*renderGetTextureSize)(void* uptr, int image, int* w, int* h);
  void (*renderViewport)(void* uptr, float width, float height, float devicePixelRatio);
  void (*renderCancel)(void* uptr);
  void (*renderFlush)(void* uptr);
  // Paint and scissor may be the caller's local variables, so a renderer must take what it needs
  // during the call and not keep the pointers.
  void (*renderFill)(void* uptr, VLMpaint* paint, VLMcompositeOperationState compositeOperation, VLMscissor* scissor,
                     float fringe, const float* bounds, const VLMpath* paths, int npaths);
  void (*renderStroke)(void* uptr, VLMpaint* paint, VLMcompositeOperationState compositeOperation, VLMscissor* scissor,
                       float fringe, float strokeWidth, const VLMpath* paths, int npaths);
  // Three vertices make a triangle, nothing is shared between them: the warm-up's glyph quad is 6
  // vertices, with two corners repeated.
  void (*renderTriangles)(void* uptr, VLMpaint* paint, VLMcompositeOperationState compositeOperation,
                          VLMscissor* scissor, const VLMvertex* verts, int nverts, float fringe);
  void (*renderDelete)(void* uptr);
};

// ---- context and frame (VellumContext.cpp) -----------------------------------------------

VLMcontext* vlmCreateInternal(VLMrenderParams* params);
void vlmDeleteInternal(VLMcontext* ctx);
// Gives access to the callback table, for needs the public functions do not cover, such as
// creating a VLM_TEX_ALPHA texture.
VLMrenderParams* vlmInternalParams(VLMcontext* ctx);
// Sizes are in points: a window of 100 by 50 at a ratio of 2 covers 200 by 100 pixels. Choose the
// framebuffer with mvlmBindFramebuffer beforehand, as the warm-up does.
void vlmBeginFrame(VLMcontext* ctx, float windowWidth, float windowHeight, float devicePixelRatio);
void vlmCancelFrame(VLMcontext* ctx);
// End the frame that fills a framebuffer before beginning one that shows its image; the warm-up
// follows this order.
void vlmEndFrame(VLMcontext* ctx);

// ---- state -------------------------------------------------------------------------------

void vlmSave(VLMcontext* ctx);
void vlmRestore(VLMcontext* ctx);
void vlmReset(VLMcontext* ctx);
void vlmShapeAntiAlias(VLMcontext* ctx, int enabled);
void vlmStrokeWidth(VLMcontext* ctx, float width);
void vlmMiterLimit(VLMcontext* ctx, float limit);
void vlmLineCap(VLMcontext* ctx, int cap);
void vlmLineJoin(VLMcontext* ctx, int join);
void vlmGlobalAlpha(VLMcontext* ctx, float alpha);
void vlmStrokeColor(VLMcontext* ctx, VLMcolor color);
void vlmFillColor(VLMcontext* ctx, VLMcolor color);
void vlmStrokePaint(VLMcontext* ctx, VLMpaint paint);
// The paint is taken by value, so the result of a gradient or pattern function can be passed
// straight in.
void vlmFillPaint(VLMcontext* ctx, VLMpaint paint);

// ---- transforms --------------------------------------------------------------------------

void vlmResetTransform(VLMcontext* ctx);
void vlmTransform(VLMcontext* ctx, float a, float b, float c, float d, float e, float f);
void vlmTranslate(VLMcontext* ctx, float x, float y);
void vlmRotate(VLMcontext* ctx, float angle);
void vlmSkewX(VLMcontext* ctx, float angle);
void vlmSkewY(VLMcontext* ctx, float angle);
void vlmScale(VLMcontext* ctx, float x, float y);
// The pointer does not show a length: matrices are six floats, as in VLMpaint, and the caller
// supplies the room.
void vlmCurrentTransform(VLMcontext* ctx, float* xform);

// This group works on the caller's six floats and takes no context, so the current transform stays
// as it is; vlmTransform is the way to apply a matrix to it.
void vlmTransformIdentity(float* dst);
void vlmTransformTranslate(float* dst, float tx, float ty);
void vlmTransformScale(float* dst, float sx, float sy);
void vlmTransformRotate(float* dst, float a);
void vlmTransformSkewX(float* dst, float a);
void vlmTransformSkewY(float* dst, float a);
void vlmTransformMultiply(float* dst, const float* src);
// Not interchangeable with vlmTransformMultiply, since the order of a matrix product matters:
// scaling by 2 and then moving by 10 takes 1 to 12, while the other order takes it to 22.
void vlmTransformPremultiply(float* dst, const float* src);
// A matrix with a zero scale has no inverse, so look at the result before relying on dst.
int vlmTransformInverse(float* dst, const float* src);
// The source coordinates come by value, so dstx and dsty may point to the very variables that were
// passed.
void vlmTransformPoint(float* dstx, float* dsty, const float* xform, float srcx, float srcy);
float vlmDegToRad(float deg);
float vlmRadToDeg(float rad);

// ---- colours and paints ------------------------------------------------------------------

VLMcolor vlmRGB(unsigned char r, unsigned char g, unsigned char b);
VLMcolor vlmRGBf(float r, float g, float b);
// Components are bytes, so 255 is full strength and a larger int wraps round: 300 becomes 44. Use
// the float form for fractions, because 1.0 converts to the byte 1, which is almost nothing.
VLMcolor vlmRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
VLMcolor vlmRGBAf(float r, float g, float b, float a);
VLMcolor vlmLerpRGBA(VLMcolor c0, VLMcolor c1, float u);
VLMcolor vlmTransRGBA(VLMcolor c0, unsigned char a);
VLMcolor vlmTransRGBAf(VLMcolor c0, float a);
VLMcolor vlmHSL(float h, float s, float l);
VLMcolor vlmHSLA(float h, float s, float l, unsigned char a);

// The paint functions only return a record; nothing is drawn with it until vlmFillPaint or
// vlmStrokePaint receives it. The start colour belongs to the first point and the end colour to
// the second.
VLMpaint vlmLinearGradient(VLMcontext* ctx, float sx, float sy, float ex, float ey, VLMcolor icol, VLMcolor ocol);
VLMpaint vlmRadialGradient(VLMcontext* ctx, float cx, float cy, float inr, float outr, VLMcolor icol, VLMcolor ocol);
VLMpaint vlmBoxGradient(VLMcontext* ctx, float x, float y, float w, float h, float r, float f, VLMcolor icol,
                        VLMcolor ocol);
VLMpaint vlmImagePattern(VLMcontext* ctx, float cx, float cy, float w, float h, float angle, int image, float alpha);

// ---- scissor and compositing -------------------------------------------------------------

void vlmScissor(VLMcontext* ctx, float x, float y, float w, float h);
// Narrows the present scissor where vlmScissor replaces it: 0, 0, 100, 100 followed by 50, 50,
// 100, 100 leaves a square of 50 at 50, 50.
void vlmIntersectScissor(VLMcontext* ctx, float x, float y, float w, float h);
void vlmResetScissor(VLMcontext* ctx);
void vlmGlobalCompositeOperation(VLMcontext* ctx, int op);
void vlmGlobalCompositeBlendFunc(VLMcontext* ctx, int sfactor, int dfactor);
void vlmGlobalCompositeBlendFuncSeparate(VLMcontext* ctx, int srcRGB, int dstRGB, int srcAlpha, int dstAlpha);

// ---- images (VellumImage.cpp) ------------------------------------------------------------

int vlmCreateImage(VLMcontext* ctx, const char* filename, int imageFlags);
int vlmCreateImageMem(VLMcontext* ctx, int imageFlags, unsigned char* data, int ndata);
// Needs w * h * 4 bytes, 256 for an 8 by 8 image. Test the id for 0 before use, as the warm-up
// does.
int vlmCreateImageRGBA(VLMcontext* ctx, int w, int h, int imageFlags, const unsigned char* data);
// No size is passed, so the data must cover the whole image at the size it was created with.
void vlmUpdateImage(VLMcontext* ctx, int image, const unsigned char* data);
void vlmImageSize(VLMcontext* ctx, int image, int* w, int* h);
void vlmDeleteImage(VLMcontext* ctx, int image);

// ---- paths (VellumPath.cpp) --------------------------------------------------------------

void vlmBeginPath(VLMcontext* ctx);
void vlmMoveTo(VLMcontext* ctx, float x, float y);
void vlmLineTo(VLMcontext* ctx, float x, float y);
void vlmBezierTo(VLMcontext* ctx, float c1x, float c1y, float c2x, float c2y, float x, float y);
void vlmQuadTo(VLMcontext* ctx, float cx, float cy, float x, float y);
void vlmArcTo(VLMcontext* ctx, float x1, float y1, float x2, float y2, float radius);
void vlmArc(VLMcontext* ctx, float cx, float cy, float r, float a0, float a1, int dir);
void vlmClosePath(VLMcontext* ctx);
void vlmPathWinding(VLMcontext* ctx, int dir);
void vlmRect(VLMcontext* ctx, float x, float y, float w, float h);
void vlmRoundedRect(VLMcontext* ctx, float x, float y, float w, float h, float r);
void vlmRoundedRectVarying(VLMcontext* ctx, float x, float y, float w, float h, float radTopLeft, float radTopRight,
                           float radBottomRight, float radBottomLeft);
void vlmEllipse(VLMcontext* ctx, float cx, float cy, float rx, float ry);
void vlmCircle(VLMcontext* ctx, float cx, float cy, float r);

// ---- fill and stroke (VellumTessellate.cpp) ----------------------------------------------

void vlmFill(VLMcontext* ctx);
// Uses the path and the state as they are at this moment, so set width, colour or paint first. The
// warm-up begins a new path before each shape to keep the earlier ones out of it.
void vlmStroke(VLMcontext* ctx);
void vlmDebugDumpPathCache(VLMcontext* ctx);

// ---- text (VellumText.cpp) ---------------------------------------------------------------

int vlmCreateFont(VLMcontext* ctx, const char* name, const char* filename);
int vlmCreateFontFace(VLMcontext* ctx, const char* name, const char* filename, int faceIndex);
int vlmCreateFontMem(VLMcontext* ctx, const char* name, unsigned char* data, int ndata, int freeData);
int vlmCreateFontFaceMem(VLMcontext* ctx, const char* name, unsigned char* data, int ndata, int faceIndex,
                         int freeData);
int vlmFindFont(VLMcontext* ctx, const char* name);
int vlmAddFallbackFontId(VLMcontext* ctx, int baseFont, int fallbackFont);
int vlmAddFallbackFont(VLMcontext* ctx, const char* baseFont, const char* fallbackFont);
void vlmFontSize(VLMcontext* ctx, float size);
void vlmFontBlur(VLMcontext* ctx, float blur);
void vlmTextLetterSpacing(VLMcontext* ctx, float spacing);
void vlmTextLineHeight(VLMcontext* ctx, float lineHeight);
void vlmTextAlign(VLMcontext* ctx, int align);
// Takes an id where vlmFontFace takes a name, so a name found once with vlmFindFont need not be
// looked up again.
void vlmFontFaceId(VLMcontext* ctx, int font);
void vlmFontFace(VLMcontext* ctx, const char* font);
// The end pointer lets part of a longer string be drawn without copying it.
float vlmText(VLMcontext* ctx, float x, float y, const char* string, const char* end);
void vlmTextBox(VLMcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end);
float vlmTextBounds(VLMcontext* ctx, float x, float y, const char* string, const char* end, float* bounds);
void vlmTextBoxBounds(VLMcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end,
                      float* bounds);
// The caller owns the array and states its capacity in maxPositions, which must not exceed the
// real size.
int vlmTextGlyphPositions(VLMcontext* ctx, float x, float y, const char* string, const char* end,
                          VLMglyphPos* positions, int maxPositions);
void vlmTextMetrics(VLMcontext* ctx, float* ascender, float* descender, float* lineh);
// The caller supplies the rows and their number. When the text needs more rows than that, continue
// with another call from the last row's next pointer.
int vlmTextBreakLines(VLMcontext* ctx, const char* string, const char* end, float breakRowWidth, VLMtextBreakRow* rows,
                      int maxRows);
