// Vellum's context: creation and deletion, the frame, the render-state stack, transforms,
// colours, paints, scissoring and compositing. Paths, tessellation, text and images have
// files of their own beside this one.
//
// Sections: context · frame · state stack · state setters · transforms · colours · paints ·
// scissor · compositing.
#include "ICanvas/Drawing/FontAtlas.h"
#include "ICanvas/Drawing/VellumInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Turns thresholds meant in physical pixels into user units by dividing by the ratio, so curves
// and edges keep the same quality on dense screens. With a ratio of 2, tessTol becomes 0.125,
// distTol 0.005 and fringeWidth 0.5, which is one device pixel. The ratio is a divisor and has to
// be above zero.
void SetDevicePixelRatio(VLMcontext* ctx, float ratio)
{
  ctx->tessTol = 0.25f / ratio;
  ctx->distTol = 0.01f / ratio;
  ctx->fringeWidth = 1.0f / ratio;
  ctx->devicePxRatio = ratio;
}

// Looks up one source and destination factor pair and uses it for both colour and alpha. An op
// outside the list, negative values included, gets ONE and ZERO, the same pair as VLM_OP_COPY, so
// it replaces what lies beneath instead of blending.
VLMcompositeOperationState CompositeOperationState(int op)
{
  int sfactor, dfactor;
  switch ((unsigned)op)
  {
    case VLM_OP_SOURCE_OVER: sfactor = VLM_FACTOR_ONE, dfactor = VLM_FACTOR_ONE_MINUS_SRC_ALPHA; break;
    case VLM_OP_SOURCE_IN: sfactor = VLM_FACTOR_DST_ALPHA, dfactor = VLM_FACTOR_ZERO; break;
    case VLM_OP_SOURCE_OUT: sfactor = VLM_FACTOR_ONE_MINUS_DST_ALPHA, dfactor = VLM_FACTOR_ZERO; break;
    case VLM_OP_ATOP: sfactor = VLM_FACTOR_DST_ALPHA, dfactor = VLM_FACTOR_ONE_MINUS_SRC_ALPHA; break;
    case VLM_OP_DESTINATION_OVER: sfactor = VLM_FACTOR_ONE_MINUS_DST_ALPHA, dfactor = VLM_FACTOR_ONE; break;
    case VLM_OP_DESTINATION_IN: sfactor = VLM_FACTOR_ZERO, dfactor = VLM_FACTOR_SRC_ALPHA; break;
    case VLM_OP_DESTINATION_OUT: sfactor = VLM_FACTOR_ZERO, dfactor = VLM_FACTOR_ONE_MINUS_SRC_ALPHA; break;
    case VLM_OP_DESTINATION_ATOP: sfactor = VLM_FACTOR_ONE_MINUS_DST_ALPHA, dfactor = VLM_FACTOR_SRC_ALPHA; break;
    case VLM_OP_LIGHTER: sfactor = VLM_FACTOR_ONE, dfactor = VLM_FACTOR_ONE; break;
    case VLM_OP_COPY: sfactor = VLM_FACTOR_ONE, dfactor = VLM_FACTOR_ZERO; break;
    case VLM_OP_XOR: sfactor = VLM_FACTOR_ONE_MINUS_DST_ALPHA, dfactor = VLM_FACTOR_ONE_MINUS_SRC_ALPHA; break;
    default: sfactor = VLM_FACTOR_ONE, dfactor = VLM_FACTOR_ZERO; break;
  }
  return {sfactor, dfactor, sfactor, dfactor};
}

// Stores a flat colour in the same form as a gradient: both ends hold the same colour, so blending
// between them gives that colour at every point. The memset also clears the image handle, so an
// image or gradient set earlier leaves no trace.
void SetPaintColor(VLMpaint* p, VLMcolor color)
{
  std::memset(p, 0, sizeof(*p));
  vlmTransformIdentity(p->xform);
  p->radius = 0.0f;
  p->feather = 1.0f;
  p->innerColor = color;
  p->outerColor = color;
}

// Either returns a cache with all three buffers or returns null with nothing left allocated. The
// capacities are filled in only after every malloc has succeeded, and calloc has already put the
// element counts at zero.
VLMtessCache* AllocPathCache()
{
  auto* c = static_cast<VLMtessCache*>(std::calloc(1, sizeof(VLMtessCache)));
  if (!c) return nullptr;
  c->points = static_cast<VLMpathPoint*>(std::malloc(sizeof(VLMpathPoint) * VLM_INIT_POINTS_SIZE));
  c->paths = static_cast<VLMpath*>(std::malloc(sizeof(VLMpath) * VLM_INIT_PATHS_SIZE));
  c->verts = static_cast<VLMvertex*>(std::malloc(sizeof(VLMvertex) * VLM_INIT_VERTS_SIZE));
  // One test covers the three allocations because free accepts null, so the branch need not know
  // which of them failed.
  if (!c->points || !c->paths || !c->verts)
  {
    std::free(c->points);
    std::free(c->paths);
    std::free(c->verts);
    std::free(c);
    return nullptr;
  }
  c->cpoints = VLM_INIT_POINTS_SIZE;
  c->cpaths = VLM_INIT_PATHS_SIZE;
  c->cverts = VLM_INIT_VERTS_SIZE;
  return c;
}

// Accepts null, which vlmDeleteInternal relies on when creation stopped before the cache existed.
void DeletePathCache(VLMtessCache* c)
{
  if (!c) return;
  std::free(c->points);
  std::free(c->paths);
  std::free(c->verts);
  std::free(c);
}

}  // namespace

// ---- context -----------------------------------------------------------------------------

VLMcontext* vlmCreateInternal(VLMrenderParams* params)
{
  // Zeroed memory is what makes the shared error path work: pointers not yet filled are null and
  // font image handles are 0, so vlmDeleteInternal can run after a failure at any later step. It
  // also starts nstates at 0, which the first vlmSave depends on.
  auto* ctx = static_cast<VLMcontext*>(std::calloc(1, sizeof(VLMcontext)));
  if (!ctx) return nullptr;
  // The callback table is copied, so the caller's struct may go away after this call. What userPtr
  // points to is not copied and has to outlive the context, since vlmDeleteInternal still passes
  // it to the callbacks.
  ctx->params = *params;
  ctx->commands = static_cast<float*>(std::malloc(sizeof(float) * VLM_INIT_COMMANDS_SIZE));
  if (!ctx->commands) goto error;
  ctx->ncommands = 0;
  ctx->ccommands = VLM_INIT_COMMANDS_SIZE;
  ctx->cache = AllocPathCache();
  if (!ctx->cache) goto error;
  // The save has to precede the reset: with nstates at 0, vlm__getState would index states[-1].
  // The save makes slot 0 current and the reset fills it.
  vlmSave(ctx);
  vlmReset(ctx);
  SetDevicePixelRatio(ctx, 1.0f);
  // Failure here also goes through vlmDeleteInternal, so renderDelete, when set, is called even
  // after a renderCreate that returned 0.
  if (!ctx->params.renderCreate || !ctx->params.renderCreate(ctx->params.userPtr)) goto error;
  {
    // The enclosing braces end the life of fontParams before the error label. Without them the
    // earlier gotos would jump over its initialisation, which C++ rejects.
    FntParams fontParams{};
    fontParams.width = VLM_INIT_FONTIMAGE_SIZE;
    fontParams.height = VLM_INIT_FONTIMAGE_SIZE;
    fontParams.flags = FNT_FLAG_ZERO_TOPLEFT;
    ctx->fs = fntCreateInternal(&fontParams);
    if (!ctx->fs) goto error;
  }
  // The texture is created with the same width and height as the font atlas above, so the two
  // sizes have to change together. Handle 0 means failure here and an empty slot in fontImages.
  ctx->fontImages[0] = ctx->params.renderCreateTexture(ctx->params.userPtr, VLM_TEX_ALPHA, VLM_INIT_FONTIMAGE_SIZE,
                                                       VLM_INIT_FONTIMAGE_SIZE, 0, nullptr);
  if (ctx->fontImages[0] == 0) goto error;
  ctx->fontImageIdx = 0;
  return ctx;
error:
  vlmDeleteInternal(ctx);
  return nullptr;
}

// Also serves as the cleanup for a half-built context, hence the checks before each release.
// Textures are deleted before renderDelete, because deleting them still needs the backend.
void vlmDeleteInternal(VLMcontext* ctx)
{
  if (!ctx) return;
  std::free(ctx->commands);
  DeletePathCache(ctx->cache);
  if (ctx->fs) fntDeleteInternal(ctx->fs);
  for (int& image : ctx->fontImages)
  {
    if (image != 0) ctx->params.renderDeleteTexture(ctx->params.userPtr, image);
    image = 0;
  }
  if (ctx->params.renderDelete) ctx->params.renderDelete(ctx->params.userPtr);
  std::free(ctx);
}

// Points into the context itself, so changes made through it take effect at once and the pointer
// dies with the context.
VLMrenderParams* vlmInternalParams(VLMcontext* ctx) { return &ctx->params; }

// ---- frame -------------------------------------------------------------------------------

void vlmBeginFrame(VLMcontext* ctx, float windowWidth, float windowHeight, float devicePixelRatio)
{
  // Emptying the stack first discards saves left unbalanced by the previous frame. vlmSave then
  // finds nothing to copy and only raises the count to 1, and vlmReset supplies the defaults, so
  // no state carries over between frames.
  ctx->nstates = 0;
  vlmSave(ctx);
  vlmReset(ctx);
  SetDevicePixelRatio(ctx, devicePixelRatio);
  ctx->params.renderViewport(ctx->params.userPtr, windowWidth, windowHeight, devicePixelRatio);
}

// Unlike vlmEndFrame, this neither flushes nor runs the font image step.
void vlmCancelFrame(VLMcontext* ctx) { ctx->params.renderCancel(ctx->params.userPtr); }

void vlmEndFrame(VLMcontext* ctx)
{
  // Flushing comes first, so the frame's drawing has been handed to the backend before the font
  // image step runs.
  ctx->params.renderFlush(ctx->params.userPtr);
  vlm__compactFontImages(ctx);
}

// ---- state stack -------------------------------------------------------------------------

VLMdrawState* vlm__getState(VLMcontext* ctx) { return &ctx->states[ctx->nstates - 1]; }

// Duplicates the top state, so later setters change the copy and vlmRestore brings the old values
// back. When the stack is full the call does nothing and reports nothing, and the next vlmRestore
// then pops the last level that was really stored.
void vlmSave(VLMcontext* ctx)
{
  if (ctx->nstates >= VLM_MAX_STATES) return;
  if (ctx->nstates > 0) std::memcpy(&ctx->states[ctx->nstates], &ctx->states[ctx->nstates - 1], sizeof(VLMdrawState));
  ctx->nstates++;
}

// Keeps at least one state on the stack, because vlm__getState reads index nstates - 1. Surplus
// restores are ignored.
void vlmRestore(VLMcontext* ctx)
{
  if (ctx->nstates <= 1) return;
  ctx->nstates--;
}

// Affects only the top state; levels saved below keep their values. Fields not assigned after the
// memset stay at zero.
void vlmReset(VLMcontext* ctx)
{
  VLMdrawState* state = vlm__getState(ctx);
  std::memset(state, 0, sizeof(*state));
  SetPaintColor(&state->fill, vlmRGBA(255, 255, 255, 255));
  SetPaintColor(&state->stroke, vlmRGBA(0, 0, 0, 255));
  state->compositeOperation = CompositeOperationState(VLM_OP_SOURCE_OVER);
  state->shapeAntiAlias = 1;
  state->strokeWidth = 1.0f;
  state->miterLimit = 10.0f;
  state->lineCap = VLM_LINE_BUTT;
  state->lineJoin = VLM_LINE_MITER;
  state->alpha = 1.0f;
  vlmTransformIdentity(state->xform);
  // A negative extent marks "no scissor", which vlmIntersectScissor tests for. Leaving the zeros
  // from the memset would instead describe an empty clip rectangle.
  state->scissor.extent[0] = -1.0f;
  state->scissor.extent[1] = -1.0f;
  state->fontSize = 16.0f;
  state->letterSpacing = 0.0f;
  state->lineHeight = 1.0f;
  state->fontBlur = 0.0f;
  state->textAlign = VLM_TEXT_LEFT | VLM_TEXT_BASELINE;
  state->fontId = 0;
}

// ---- state setters -----------------------------------------------------------------------

void vlmShapeAntiAlias(VLMcontext* ctx, int enabled) { vlm__getState(ctx)->shapeAntiAlias = enabled; }
void vlmStrokeWidth(VLMcontext* ctx, float width) { vlm__getState(ctx)->strokeWidth = width; }
void vlmMiterLimit(VLMcontext* ctx, float limit) { vlm__getState(ctx)->miterLimit = limit; }
void vlmLineCap(VLMcontext* ctx, int cap) { vlm__getState(ctx)->lineCap = cap; }
void vlmLineJoin(VLMcontext* ctx, int join) { vlm__getState(ctx)->lineJoin = join; }
void vlmGlobalAlpha(VLMcontext* ctx, float alpha) { vlm__getState(ctx)->alpha = alpha; }
// Replaces the whole stroke paint, not just its colour, so a gradient or image set before is gone.
// No transform is applied, since a flat colour looks the same everywhere.
void vlmStrokeColor(VLMcontext* ctx, VLMcolor color) { SetPaintColor(&vlm__getState(ctx)->stroke, color); }
void vlmFillColor(VLMcontext* ctx, VLMcolor color) { SetPaintColor(&vlm__getState(ctx)->fill, color); }

// Fixes the paint in place with the transform in force now: the paint's own matrix acts first,
// then the state's. Transforms changed afterwards move new shapes but not this paint.
void vlmStrokePaint(VLMcontext* ctx, VLMpaint paint)
{
  VLMdrawState* state = vlm__getState(ctx);
  state->stroke = paint;
  vlmTransformMultiply(state->stroke.xform, state->xform);
}

// Binds the fill to the current transform just as vlmStrokePaint does for strokes, so set the
// transform before the paint.
void vlmFillPaint(VLMcontext* ctx, VLMpaint paint)
{
  VLMdrawState* state = vlm__getState(ctx);
  state->fill = paint;
  vlmTransformMultiply(state->fill.xform, state->xform);
}

// ---- transforms --------------------------------------------------------------------------

void vlmTransformIdentity(float* t)
{
  // Six floats hold a 2x3 matrix in the order used throughout: x' = x*t[0] + y*t[2] + t[4] and y'
  // = x*t[1] + y*t[3] + t[5]. The last two are the translation.
  t[0] = 1.0f, t[1] = 0.0f;
  t[2] = 0.0f, t[3] = 1.0f;
  t[4] = 0.0f, t[5] = 0.0f;
}

void vlmTransformTranslate(float* t, float tx, float ty)
{
  t[0] = 1.0f, t[1] = 0.0f;
  t[2] = 0.0f, t[3] = 1.0f;
  t[4] = tx, t[5] = ty;
}

void vlmTransformScale(float* t, float sx, float sy)
{
  t[0] = sx, t[1] = 0.0f;
  t[2] = 0.0f, t[3] = sy;
  t[4] = 0.0f, t[5] = 0.0f;
}

// The angle is in radians and positive values turn the x axis toward the y axis: at a quarter turn
// (1, 0) becomes (0, 1), which looks clockwise where y points down.
void vlmTransformRotate(float* t, float a)
{
  float cs = std::cos(a), sn = std::sin(a);
  t[0] = cs, t[1] = sn;
  t[2] = -sn, t[3] = cs;
  t[4] = 0.0f, t[5] = 0.0f;
}

// Shifts x in proportion to y and leaves y alone. At 45 degrees the tangent is 1, so (0, 10) moves
// to (10, 10).
void vlmTransformSkewX(float* t, float a)
{
  t[0] = 1.0f, t[1] = 0.0f;
  t[2] = std::tan(a), t[3] = 1.0f;
  t[4] = 0.0f, t[5] = 0.0f;
}

// The counterpart of vlmTransformSkewX: y shifts by x times the tangent, so at 45 degrees (10, 0)
// moves to (10, 10).
void vlmTransformSkewY(float* t, float a)
{
  t[0] = 1.0f, t[1] = std::tan(a);
  t[2] = 0.0f, t[3] = 1.0f;
  t[4] = 0.0f, t[5] = 0.0f;
}

// Leaves in t the transform that applies the old t first and s second. If t scales by 2 and s
// translates by (10, 0), the point (1, 0) ends at (12, 0). s must not be the same array as t,
// because elements of t are overwritten while s is still being read.
void vlmTransformMultiply(float* t, const float* s)
{
  // These three results wait in locals because the lines for t[1], t[3] and t[5] still need the
  // old t[0], t[2] and t[4].
  float t0 = t[0] * s[0] + t[1] * s[2];
  float t2 = t[2] * s[0] + t[3] * s[2];
  float t4 = t[4] * s[0] + t[5] * s[2] + s[4];
  t[1] = t[0] * s[1] + t[1] * s[3];
  t[3] = t[2] * s[1] + t[3] * s[3];
  t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
  t[0] = t0;
  t[2] = t2;
  t[4] = t4;
}

// The opposite order to vlmTransformMultiply: s acts first, then the old t. The product is built
// in a copy because the multiply writes into its first argument and s is const.
void vlmTransformPremultiply(float* t, const float* s)
{
  float s2[6];
  std::memcpy(s2, s, sizeof(float) * 6);
  vlmTransformMultiply(s2, t);
  std::memcpy(t, s2, sizeof(float) * 6);
}

// Returns 1 on success. A matrix that flattens the plane, or nearly so, yields identity and 0, so
// callers who care must check the result. A uniform scale of 0.0005 already counts, its
// determinant being 2.5e-7. inv and t must be separate arrays, since inv[0] is written before t[0]
// is read.
int vlmTransformInverse(float* inv, const float* t)
{
  // Doubles limit the cancellation when two nearly equal products are subtracted.
  double det = (double)t[0] * t[3] - (double)t[2] * t[1];
  if (det > -1e-6 && det < 1e-6)
  {
    vlmTransformIdentity(inv);
    return 0;
  }
  double invdet = 1.0 / det;
  inv[0] = (float)(t[3] * invdet);
  inv[2] = (float)(-t[2] * invdet);
  inv[4] = (float)(((double)t[2] * t[5] - (double)t[3] * t[4]) * invdet);
  inv[1] = (float)(-t[1] * invdet);
  inv[3] = (float)(t[0] * invdet);
  inv[5] = (float)(((double)t[1] * t[4] - (double)t[0] * t[5]) * invdet);
  return 1;
}

void vlmTransformPoint(float* dx, float* dy, const float* t, float sx, float sy)
{
  *dx = sx * t[0] + sy * t[2] + t[4];
  *dy = sx * t[1] + sy * t[3] + t[5];
}

float vlmDegToRad(float deg) { return deg / 180.0f * VLM_PI; }
float vlmRadToDeg(float rad) { return rad / VLM_PI * 180.0f; }

void vlmResetTransform(VLMcontext* ctx) { vlmTransformIdentity(vlm__getState(ctx)->xform); }

void vlmTransform(VLMcontext* ctx, float a, float b, float c, float d, float e, float f)
{
  float t[6] = {a, b, c, d, e, f};
  // Premultiplying makes the newest call act closest to the shape. After a translate by (10, 0)
  // and then a scale by 2, the point (1, 0) is first scaled to 2 and then moved to 12. The
  // translate, rotate, skew and scale calls below share this order.
  vlmTransformPremultiply(vlm__getState(ctx)->xform, t);
}

void vlmTranslate(VLMcontext* ctx, float x, float y)
{
  float t[6];
  vlmTransformTranslate(t, x, y);
  vlmTransformPremultiply(vlm__getState(ctx)->xform, t);
}

void vlmRotate(VLMcontext* ctx, float angle)
{
  float t[6];
  vlmTransformRotate(t, angle);
  vlmTransformPremultiply(vlm__getState(ctx)->xform, t);
}

void vlmSkewX(VLMcontext* ctx, float angle)
{
  float t[6];
  vlmTransformSkewX(t, angle);
  vlmTransformPremultiply(vlm__getState(ctx)->xform, t);
}

void vlmSkewY(VLMcontext* ctx, float angle)
{
  float t[6];
  vlmTransformSkewY(t, angle);
  vlmTransformPremultiply(vlm__getState(ctx)->xform, t);
}

void vlmScale(VLMcontext* ctx, float x, float y)
{
  float t[6];
  vlmTransformScale(t, x, y);
  vlmTransformPremultiply(vlm__getState(ctx)->xform, t);
}

void vlmCurrentTransform(VLMcontext* ctx, float* xform)
{
  if (!xform) return;
  std::memcpy(xform, vlm__getState(ctx)->xform, sizeof(float) * 6);
}

// Scales the vector to length 1 in place and returns the length it had: (3, 4) becomes about (0.6,
// 0.8) and 5 is returned. Vectors no longer than 1e-6 are left as they are, which avoids dividing
// by zero, so the result is not always a unit vector.
float vlm__normalize(float* x, float* y)
{
  float d = std::sqrt((*x) * (*x) + (*y) * (*y));
  if (d > 1e-6f)
  {
    float id = 1.0f / d;
    *x *= id;
    *y *= id;
  }
  return d;
}

// Reduces a transform to one size factor by averaging how strongly x and y outputs respond. A
// scale of (2, 4) gives 3, a pure rotation gives 1, and mirroring does not make it negative.
float vlm__getAverageScale(const float* t)
{
  float sx = std::sqrt(t[0] * t[0] + t[2] * t[2]);
  float sy = std::sqrt(t[1] * t[1] + t[3] * t[3]);
  return (sx + sy) * 0.5f;
}

// ---- colours -----------------------------------------------------------------------------

VLMcolor vlmRGB(unsigned char r, unsigned char g, unsigned char b) { return vlmRGBA(r, g, b, 255); }
VLMcolor vlmRGBf(float r, float g, float b) { return vlmRGBAf(r, g, b, 1.0f); }

VLMcolor vlmRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
  return vlmRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

VLMcolor vlmRGBAf(float r, float g, float b, float a)
{
  VLMcolor color;
  color.r = r;
  color.g = g;
  color.b = b;
  color.a = a;
  return color;
}

// Overwrites the alpha rather than multiplying it; c is passed by value, so the caller's colour
// stays unchanged.
VLMcolor vlmTransRGBA(VLMcolor c, unsigned char a)
{
  c.a = a / 255.0f;
  return c;
}

VLMcolor vlmTransRGBAf(VLMcolor c, float a)
{
  c.a = a;
  return c;
}

// Blends all four components, alpha included, after limiting u to 0..1 so the result cannot run
// past either colour. From 0.2 to 0.6 with u = 0.25 gives 0.3.
VLMcolor vlmLerpRGBA(VLMcolor c0, VLMcolor c1, float u)
{
  u = Clampf(u, 0.0f, 1.0f);
  float oneminu = 1.0f - u;
  VLMcolor cint;
  for (int i = 0; i < 4; ++i) cint.rgba[i] = c0.rgba[i] * oneminu + c1.rgba[i] * u;
  return cint;
}

VLMcolor vlmHSL(float h, float s, float l) { return vlmHSLA(h, s, l, 255); }

namespace {

// Computes one channel as a function of hue: it climbs from m1 to m2 over the first sixth of the
// circle, stays at m2 up to one half, falls back by two thirds and then rests at m1. The wrap adds
// or subtracts a single turn, enough for the thirds that vlmHSLA adds or subtracts.
float Hue(float h, float m1, float m2)
{
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h < 1.0f / 6.0f) return m1 + (m2 - m1) * h * 6.0f;
  if (h < 3.0f / 6.0f) return m2;
  if (h < 4.0f / 6.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6.0f;
  return m1;
}

}  // namespace

// Hue is counted in turns, not degrees. For h = 0, s = 1, l = 0.5, m2 is 1 and m1 is 0; red
// samples Hue at 1/3 and gets 1, while green at 0 and blue at -1/3 get 0.
VLMcolor vlmHSLA(float h, float s, float l, unsigned char a)
{
  h = std::fmod(h, 1.0f);
  // fmod keeps the sign of its input, so -0.25 stays negative and needs a full turn added to
  // become 0.75.
  if (h < 0.0f) h += 1.0f;
  s = Clampf(s, 0.0f, 1.0f);
  l = Clampf(l, 0.0f, 1.0f);
  // m2 is the highest channel value and m1 the lowest; they lie evenly around l. The two formulas
  // keep m2 within 1 for light and dark colours alike.
  float m2 = l <= 0.5f ? (l * (1 + s)) : (l + s - l * s);
  float m1 = 2 * l - m2;
  VLMcolor col;
  col.r = Clampf(Hue(h + 1.0f / 3.0f, m1, m2), 0.0f, 1.0f);
  col.g = Clampf(Hue(h, m1, m2), 0.0f, 1.0f);
  col.b = Clampf(Hue(h - 1.0f / 3.0f, m1, m2), 0.0f, 1.0f);
  col.a = a / 255.0f;
  return col;
}

// ---- paints ------------------------------------------------------------------------------

VLMpaint vlmLinearGradient(VLMcontext*, float sx, float sy, float ex, float ey, VLMcolor icol, VLMcolor ocol)
{
  VLMpaint p;
  std::memset(&p, 0, sizeof(p));
  // The gradient is one edge of a huge box whose other edges are far away. From (0, 0) to (0,
  // 100), the centre sits at y = -100000 and the half height is 100050, so the near edge falls at
  // y = 50, the middle of the gradient. A feather of 100 centred there spans 0 to 100.
  const float large = 1e5f;
  float dx = ex - sx, dy = ey - sy;
  float d = std::sqrt(dx * dx + dy * dy);
  // Start and end points that coincide give no direction, so a vertical one is used instead of
  // dividing by almost zero.
  if (d > 0.0001f)
  {
    dx /= d;
    dy /= d;
  }
  else
  {
    dx = 0;
    dy = 1;
  }
  // Turns the box so its y axis runs along the gradient; its x axis lies across it, where the
  // colour does not change.
  p.xform[0] = dy;
  p.xform[1] = -dx;
  p.xform[2] = dx;
  p.xform[3] = dy;
  p.xform[4] = sx - dx * large;
  p.xform[5] = sy - dy * large;
  p.extent[0] = large;
  p.extent[1] = large + d * 0.5f;
  p.radius = 0.0f;
  // A feather of at least 1 keeps the width of the transition from reaching zero when the ends are
  // close.
  p.feather = std::max(1.0f, d);
  p.innerColor = icol;
  p.outerColor = ocol;
  return p;
}

VLMpaint vlmRadialGradient(VLMcontext*, float cx, float cy, float inr, float outr, VLMcolor icol, VLMcolor ocol)
{
  VLMpaint p;
  std::memset(&p, 0, sizeof(p));
  // A square whose corner radius equals its half size is a circle, placed midway between the two
  // radii. With 10 and 30, r is 20 and the feather is 20, so the transition runs from 10 to 30.
  float r = (inr + outr) * 0.5f, f = outr - inr;
  vlmTransformIdentity(p.xform);
  p.xform[4] = cx;
  p.xform[5] = cy;
  p.extent[0] = r;
  p.extent[1] = r;
  p.radius = r;
  p.feather = std::max(1.0f, f);
  p.innerColor = icol;
  p.outerColor = ocol;
  return p;
}

VLMpaint vlmBoxGradient(VLMcontext*, float x, float y, float w, float h, float r, float f, VLMcolor icol, VLMcolor ocol)
{
  VLMpaint p;
  std::memset(&p, 0, sizeof(p));
  vlmTransformIdentity(p.xform);
  // Converts a corner and size into a centre and half sizes: x = 10 with w = 100 gives a centre of
  // 60 and an extent of 50.
  p.xform[4] = x + w * 0.5f;
  p.xform[5] = y + h * 0.5f;
  p.extent[0] = w * 0.5f;
  p.extent[1] = h * 0.5f;
  p.radius = r;
  p.feather = std::max(1.0f, f);
  p.innerColor = icol;
  p.outerColor = ocol;
  return p;
}

VLMpaint vlmImagePattern(VLMcontext*, float cx, float cy, float w, float h, float angle, int image, float alpha)
{
  VLMpaint p;
  std::memset(&p, 0, sizeof(p));
  vlmTransformRotate(p.xform, angle);
  // (cx, cy) is where the pattern's origin lands and the point it rotates about, not its middle.
  // The extent is the full image size, whereas the gradients above store half sizes.
  p.xform[4] = cx;
  p.xform[5] = cy;
  p.extent[0] = w;
  p.extent[1] = h;
  p.image = image;
  // White leaves the image's own colours unchanged under multiplication, so only alpha has an
  // effect.
  p.innerColor = p.outerColor = vlmRGBAf(1, 1, 1, alpha);
  return p;
}

// ---- scissor -----------------------------------------------------------------------------

void vlmScissor(VLMcontext* ctx, float x, float y, float w, float h)
{
  VLMdrawState* state = vlm__getState(ctx);
  // Negative sizes become 0, an empty clip, because a negative extent would be taken for "no
  // scissor".
  w = std::max(0.0f, w);
  h = std::max(0.0f, h);
  vlmTransformIdentity(state->scissor.xform);
  state->scissor.xform[4] = x + w * 0.5f;
  state->scissor.xform[5] = y + h * 0.5f;
  // The rectangle is fixed under the transform in force now, so transforms set later do not move
  // it. Any earlier scissor is replaced.
  vlmTransformMultiply(state->scissor.xform, state->xform);
  state->scissor.extent[0] = w * 0.5f;
  state->scissor.extent[1] = h * 0.5f;
}

void vlmIntersectScissor(VLMcontext* ctx, float x, float y, float w, float h)
{
  VLMdrawState* state = vlm__getState(ctx);
  // With no scissor set there is nothing to intersect, so the new rectangle is taken as it stands.
  if (state->scissor.extent[0] < 0)
  {
    vlmScissor(ctx, x, y, w, h);
    return;
  }
  float pxform[6], invxorm[6];
  std::memcpy(pxform, state->scissor.xform, sizeof(float) * 6);
  float ex = state->scissor.extent[0], ey = state->scissor.extent[1];
  // Moves the old scissor into the current coordinate space: its own matrix leads out to the base
  // space and the inverse of the current transform leads back in. Both rectangles can then be
  // compared along the same axes.
  vlmTransformInverse(invxorm, state->xform);
  vlmTransformMultiply(pxform, invxorm);
  // Half sizes of the upright box around the old scissor. When the two spaces are rotated against
  // each other this box exceeds the real rectangle: a 50 by 50 half size at 45 degrees grows to
  // about 70.7, so the result may admit more than the exact overlap.
  float tex = ex * std::fabs(pxform[0]) + ey * std::fabs(pxform[2]);
  float tey = ex * std::fabs(pxform[1]) + ey * std::fabs(pxform[3]);
  float ax = pxform[4] - tex, ay = pxform[5] - tey, aw = tex * 2, ah = tey * 2;
  float minx = std::max(ax, x), miny = std::max(ay, y);
  float maxx = std::min(ax + aw, x + w), maxy = std::min(ay + ah, y + h);
  // Old 0..100 and new 50..150 leave 50..100. Rectangles that do not meet would give a negative
  // size, which becomes 0: everything is clipped, and the scissor still counts as set.
  vlmScissor(ctx, minx, miny, std::max(0.0f, maxx - minx), std::max(0.0f, maxy - miny));
}

// Returns to the same "no scissor" marker that vlmReset sets, for the current state only.
void vlmResetScissor(VLMcontext* ctx)
{
  VLMdrawState* state = vlm__getState(ctx);
  std::memset(state->scissor.xform, 0, sizeof(state->scissor.xform));
  state->scissor.extent[0] = -1.0f;
  state->scissor.extent[1] = -1.0f;
}

// ---- compositing -------------------------------------------------------------------------

void vlmGlobalCompositeOperation(VLMcontext* ctx, int op)
{
  // The op is turned into factors at once; the state does not remember which op was asked for.
  vlm__getState(ctx)->compositeOperation = CompositeOperationState(op);
}

void vlmGlobalCompositeBlendFunc(VLMcontext* ctx, int sfactor, int dfactor)
{
  vlmGlobalCompositeBlendFuncSeparate(ctx, sfactor, dfactor, sfactor, dfactor);
}

void vlmGlobalCompositeBlendFuncSeparate(VLMcontext* ctx, int srcRGB, int dstRGB, int srcAlpha, int dstAlpha)
{
  // The factors are stored as given, without checking them against the known VLM_FACTOR values.
  vlm__getState(ctx)->compositeOperation = {srcRGB, dstRGB, srcAlpha, dstAlpha};
}
