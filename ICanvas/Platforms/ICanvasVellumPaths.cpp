// The Vellum back end's paths and paints (ICanvasVellum.h): the context's colours, blends,
// patterns and stroke options in Vellum's terms, the path slots, the bitmap draw, and the
// dotted line, dotted rectangle and fast drop shadow that the back end draws itself.
//
// Sections: conversions; path slots; fill and stroke; transform and clip; drawn primitives.
#include <cmath>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Platforms/ICanvasVellum.h"

namespace ideck::icanvas {

// ---- conversions ----

namespace {
// A pattern without stops paints nothing.
IColor FirstStopColor(const IPattern& p) { return p.mNStops > 0 ? p.mStops[0].mColor : COLOR_TRANSPARENT; }
}  // namespace

// The blend's weight scales the alpha alone, so A = 255 at weight 0.5 gives alpha 0.5 while red,
// green and blue stay as they are.
VLMcolor VellumColor(const IColor& c, const IBlend* blend)
{
  return vlmRGBAf((float)c.R / 255.f, (float)c.G / 255.f, (float)c.B / 255.f, (float)c.A * BlendWeight(blend) / 255.f);
}

void VellumRect(VLMcontext* ctx, const IRECT& r) { vlmRect(ctx, r.L, r.T, r.W(), r.H()); }

// A null blend counts as the default one. A method outside the branches makes no call and leaves
// the operation as it was; the drawing methods here return to source-over after each draw, so such
// a method then draws as source-over.
void VellumSetBlendMode(VLMcontext* ctx, const IBlend* blend)
{
  const int method = blend ? blend->mMethod : kBlendDefault;
  if (method >= kBlendDefault && method <= kBlendDestAtop)
    vlmGlobalCompositeOperation(ctx, method);  // the numbers agree up to destination atop
  else if (method == kBlendAdd)
    vlmGlobalCompositeBlendFunc(ctx, VLM_FACTOR_SRC_ALPHA, VLM_FACTOR_DST_ALPHA);
  else if (method == kBlendXOR)
    vlmGlobalCompositeOperation(ctx, VLM_OP_XOR);
}

// Only the first and last stops reach Vellum; the colours of stops between them are not used. The
// pattern's matrix leads from drawing space to gradient space, so it is inverted here to find
// where the gradient lies in the drawing.
VLMpaint VellumPaint(VLMcontext* ctx, const IPattern& pattern, const IBlend* blend)
{
  const IColor first = FirstStopColor(pattern);
  const IColor last = pattern.mNStops > 0 ? pattern.mStops[pattern.mNStops - 1].mColor : COLOR_TRANSPARENT;
  const VLMcolor inner = VellumColor(first, blend), outer = VellumColor(last, blend);
  const IMatrix& m = pattern.mTransform;
  // The inverse divides by this determinant, so the transform must not be singular.
  const double det = m.mXX * m.mYY - m.mXY * m.mYX;
  const IMatrix inv(m.mYY / det, -m.mYX / det, -m.mXY / det, m.mXX / det, (m.mXY * m.mTY - m.mYY * m.mTX) / det,
                    (m.mYX * m.mTX - m.mXX * m.mTY) / det);
  // The gradient's origin (0, 0), taken back to drawing space, is the radial centre or the start
  // of the linear axis.
  float sx = 0.f, sy = 0.f;
  inv.Transform(sx, sy);
  if (pattern.mType == kRadialPattern)
  {
    // The radius in gradient space is 1, so inv.mXX is the outer radius. With mXX = mYY = 0.02 and
    // mTX = -1 the centre's x is 50 and the radius 50; a first stop at 0.25 puts the inner radius
    // at 12.5.
    const float offset = pattern.mNStops > 0 ? pattern.mStops[0].mOffset : 0.f;
    return vlmRadialGradient(ctx, sx, sy, (float)(offset * inv.mXX), (float)inv.mXX, inner, outer);
  }
  // The linear axis runs from (0, 0) to (0, 1) in gradient space, hence y = 1 here.
  float ex = 0.f, ey = 1.f;
  inv.Transform(ex, ey);
  return vlmLinearGradient(ctx, sx, sy, ex, ey, inner, outer);
}

// ---- path slots ----

void ICanvasVellum::PathClear()
{
  if (mVG) vlmBeginPath(mVG);
}

void ICanvasVellum::PathClose()
{
  if (mVG) vlmClosePath(mVG);
}

// Angles come in degrees with 0 at the top: subtracting 90 turns 0 into -pi/2 and 90 into 0
// radians.
void ICanvasVellum::PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding)
{
  if (!mVG) return;
  constexpr float pi = 3.1415927f;
  vlmArc(mVG, cx, cy, r, (a1 - 90.f) / 180.f * pi, (a2 - 90.f) / 180.f * pi,
         winding == kCW ? VLM_WINDING_CW : VLM_WINDING_CCW);
}

void ICanvasVellum::PathMoveTo(float x, float y)
{
  if (mVG) vlmMoveTo(mVG, x, y);
}

void ICanvasVellum::PathLineTo(float x, float y)
{
  if (mVG) vlmLineTo(mVG, x, y);
}

void ICanvasVellum::PathSetWinding(bool clockwise)
{
  if (mVG) vlmPathWinding(mVG, clockwise ? VLM_WINDING_CW : VLM_WINDING_CCW);
}

void ICanvasVellum::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2)
{
  if (mVG) vlmBezierTo(mVG, c1x, c1y, c2x, c2y, x2, y2);
}

void ICanvasVellum::PathQuadraticBezierTo(float cx, float cy, float x2, float y2)
{
  if (mVG) vlmQuadTo(mVG, cx, cy, x2, y2);
}

// ---- fill and stroke ----

void ICanvasVellum::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend)
{
  if (!mVG) return;
  // Vellum gets the fill rule as a path winding, which replaces one set by PathSetWinding. Other
  // rule values leave the winding alone.
  if (options.mFillRule == kFillWinding)
    vlmPathWinding(mVG, VLM_WINDING_CCW);
  else if (options.mFillRule == kFillEvenOdd)
    vlmPathWinding(mVG, VLM_WINDING_CW);
  if (pattern.mType == kSolidPattern)
    vlmFillColor(mVG, VellumColor(FirstStopColor(pattern), blend));
  else
    vlmFillPaint(mVG, VellumPaint(mVG, pattern, blend));
  VellumSetBlendMode(mVG, blend);
  vlmFill(mVG);
  // The operation is context state, so it is put back before the next draw can inherit this blend.
  vlmGlobalCompositeOperation(mVG, VLM_OP_SOURCE_OVER);
  // Without mPreserve a new path starts, or the next shape would be filled together with this one.
  // With it, the same path can still be stroked.
  if (!options.mPreserve) vlmBeginPath(mVG);
}

void ICanvasVellum::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                               const IBlend* blend)
{
  if (!mVG) return;
  if (options.mCapOption >= kCapButt && options.mCapOption <= kCapSquare) vlmLineCap(mVG, options.mCapOption);
  // Cap numbers pass straight through, but joins go through this table, indexed by the option: its
  // order must follow miter, round, bevel.
  static constexpr int kJoins[] = {VLM_LINE_MITER, VLM_LINE_ROUND, VLM_LINE_BEVEL};
  if (options.mJoinOption >= kJoinMiter && options.mJoinOption <= kJoinBevel)
    vlmLineJoin(mVG, kJoins[options.mJoinOption]);
  vlmMiterLimit(mVG, options.mMiterLimit);
  vlmStrokeWidth(mVG, thickness);
  if (pattern.mType == kSolidPattern)
    vlmStrokeColor(mVG, VellumColor(FirstStopColor(pattern), blend));
  else
    vlmStrokePaint(mVG, VellumPaint(mVG, pattern, blend));
  // An even-odd PathFill that preserved its path leaves the winding clockwise; the stroke sets it
  // back.
  vlmPathWinding(mVG, VLM_WINDING_CCW);
  VellumSetBlendMode(mVG, blend);
  vlmStroke(mVG);
  vlmGlobalCompositeOperation(mVG, VLM_OP_SOURCE_OVER);
  if (!options.mPreserve) vlmBeginPath(mVG);
}

// ---- transform and clip ----

void ICanvasVellum::PathTransformSetMatrix(const IMatrix& m)
{
  if (!mVG) return;
  // m is absolute, so the transform is rebuilt from nothing instead of adding to the last one.
  vlmResetTransform(mVG);
  vlmScale(mVG, GetDrawScale(), GetDrawScale());
  if (!mLayers.empty())
  {
    // Layer pixels start at the layer's own corner: in a layer with L = 100, x = 110 falls 10
    // units from its left edge.
    const IRECT& r = mLayers.back()->Bounds();
    vlmTranslate(mVG, -r.L, -r.T);
  }
  vlmTransform(mVG, (float)m.mXX, (float)m.mYX, (float)m.mXY, (float)m.mYY, (float)m.mTX, (float)m.mTY);
}

void ICanvasVellum::SetClipRegion(const IRECT& r)
{
  if (mVG) vlmScissor(mVG, r.L, r.T, r.W(), r.H());
}

// ---- drawn primitives ----

namespace {
// A dash count rounded as given; a zero or negative dash length (an infinite or undefined
// count) draws no dashes, and a count is bounded so a tiny dash cannot stall a frame.
int DashCount(float count, float (*round)(float))
{
  // Written as a negated test so that NaN, as from 0 / 0, also returns 0.
  if (!(count >= 0.f)) return 0;
  // The bound is applied before the cast, since converting a float beyond int's range is
  // undefined.
  return (int)std::min(round(count), 65536.f);
}
}  // namespace

void ICanvasVellum::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend)
{
  const APIBitmap* b = bitmap.GetAPIBitmap();
  if (!mVG || !b || b->GetBitmap() <= 0) return;  // an empty bitmap draws nothing
  const float s = b->GetScale(), d = b->GetDrawScale();
  VLMpaint paint;
  // The extent is in bitmap pixels and this scale brings it to drawing units: W() = 200 with s = 1
  // and d = 2 covers 100 units.
  vlmTransformScale(paint.xform, 1.f / (s * d), 1.f / (s * d));
  // The image's origin is shifted so that source column srcX lands on dest's left edge: dest.L =
  // 10 and srcX = 30 put it at -20.
  paint.xform[4] = dest.L - (float)srcX;
  paint.xform[5] = dest.T - (float)srcY;
  paint.extent[0] = (float)bitmap.W() * s;
  paint.extent[1] = (float)bitmap.H() * s;
  paint.radius = 0.f;
  paint.feather = 0.f;
  paint.innerColor = paint.outerColor = vlmRGBAf(1, 1, 1, BlendWeight(blend));
  paint.image = b->GetBitmap();
  // This drops any path the caller was building.
  vlmBeginPath(mVG);
  VellumRect(mVG, dest);
  vlmFillPaint(mVG, paint);
  VellumSetBlendMode(mVG, blend);
  vlmFill(mVG);
  vlmGlobalCompositeOperation(mVG, VLM_OP_SOURCE_OVER);
  vlmBeginPath(mVG);
}

void ICanvasVellum::DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                                   float thickness, float dashLen)
{
  const float dx = x2 - x1, dy = y2 - y1;
  // The count covers dashes and gaps alike: 100 units at dashLen 25 give 4 steps, drawn from 0 to
  // 25 and from 50 to 75. With a count of 0 or 1 the path holds only the starting point.
  const int n = DashCount(std::sqrt(dx * dx + dy * dy) / dashLen, roundf);
  PathMoveTo(x1, y1);
  if (n > 1)
  {
    const float step = 1.f / (float)n;
    for (int i = 1; i < n; i += 2)
    {
      const float t = (float)i * step;
      PathLineTo(x1 + dx * t, y1 + dy * t);
      PathMoveTo(x1 + dx * (t + step), y1 + dy * (t + step));
    }
  }
  // The path was not cleared first, so sub-paths already in it are stroked too.
  PathStroke(IPattern(color), thickness, IStrokeOptions(), blend);
}

void ICanvasVellum::DrawDottedRect(const IColor& color, const IRECT& r, const IBlend* blend, float thickness,
                                   float dashLen)
{
  // One count is a dash plus its gap, rounded up so that a walk reaches the far corner: a width of
  // 45 at dashLen 10 gives 3, with dashes at 0-10, 20-30 and 40-45.
  const int nx = DashCount(r.W() / (2.f * dashLen), ceilf), ny = DashCount(r.H() / (2.f * dashLen), ceilf);
  float x = r.L, y = r.T;
  PathMoveTo(x, y);
  // nDashes dashes along (sx, sy), each a drawn step and a skipped step, clamped to r.
  const auto walk = [&](int nDashes, float sx, float sy) {
    // x and y carry over between walks, and the clamp stops each one exactly on the corner where
    // the next side begins.
    for (int i = 0; i < nDashes; ++i)
    {
      x = std::clamp(x + sx * dashLen, r.L, r.R);
      y = std::clamp(y + sy * dashLen, r.T, r.B);
      PathLineTo(x, y);
      x = std::clamp(x + sx * dashLen, r.L, r.R);
      y = std::clamp(y + sy * dashLen, r.T, r.B);
      PathMoveTo(x, y);
    }
  };
  if (nx >= 1 && ny >= 1)
  {
    walk(nx, 1, 0);
    walk(ny, 0, 1);
    walk(nx, -1, 0);
    walk(ny, 0, -1);
  }
  else if (nx < 1 && ny >= 1)
  {
    // With no width to walk, the rectangle is a vertical line, followed down and back up.
    walk(ny, 0, 1);
    walk(ny, 0, -1);
  }
  else if (nx >= 1)
  {
    walk(nx, 1, 0);
    walk(nx, -1, 0);
  }
  PathStroke(IPattern(color), thickness, IStrokeOptions(), blend);
}

void ICanvasVellum::DrawFastDropShadow(const IRECT& inner, const IRECT& outer, float xyDrop, float roundness,
                                       float blur, const IBlend* blend)
{
  if (!mVG) return;
  // The gradient's box is inner moved by xyDrop on both axes, while outer limits where the shadow
  // can show. Only the blend's weight counts; its method is not applied.
  const VLMpaint shadow = vlmBoxGradient(mVG, inner.L + xyDrop, inner.T + xyDrop, inner.W(), inner.H(), roundness, blur,
                                         VellumColor(COLOR_BLACK_DROP_SHADOW, blend), VellumColor(COLOR_TRANSPARENT));
  vlmBeginPath(mVG);
  VellumRect(mVG, outer);
  vlmFillPaint(mVG, shadow);
  vlmGlobalCompositeOperation(mVG, VLM_OP_SOURCE_OVER);
  vlmFill(mVG);
  vlmBeginPath(mVG);
}

}  // namespace ideck::icanvas
