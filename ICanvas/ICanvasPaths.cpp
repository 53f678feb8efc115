// ICanvas drawing interface above the back end's path slots: stroked and filled
// primitives, path shapes, the transform stack, clipping, text rotation, and the text,
// filmstrip and line operations that controls use constantly.
//
// Sections: stroked primitives · filled primitives · bitmaps through the transform · path
// shapes · transform stack · text rotation · text, filmstrip and lines.
#include <cmath>
#include <cstring>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

namespace {

constexpr float kPi = 3.1415927f;

// The product is formed in float and widened afterwards, so callers get a double with float
// precision. 180 gives kPi, and 90 gives about 1.5708.
double DegToRad(float angle) { return (double)(angle / 180.f * kPi); }

// The pattern holds a single length, dashLen, and starts at offset 0. The other stroke options
// keep their defaults, so dotted and solid shapes differ just in the dash pattern.
IStrokeOptions DashedStroke(float dashLen)
{
  IStrokeOptions options;
  options.mDash.Set(&dashLen, 1, 0.f);
  return options;
}

}  // namespace

// ---- stroked primitives ----

void ICanvas::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                       float thickness)
{
  // Clearing comes first because PathMoveTo and PathLineTo add to the current path. Without it,
  // segments left by an earlier path call would be stroked again in this colour. The other Draw
  // and Fill shapes start the same way for the same reason.
  PathClear();
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                             float thickness, float dashLen)
{
  PathClear();
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  PathStroke(color, thickness, DashedStroke(dashLen), blend);
}

void ICanvas::DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                           const IBlend* blend, float thickness)
{
  PathClear();
  PathTriangle(x1, y1, x2, y2, x3, y3);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawRect(const IColor& color, const IRECT& bounds, const IBlend* blend, float thickness)
{
  PathClear();
  PathRect(bounds);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend,
                            float thickness)
{
  PathClear();
  PathRoundRect(bounds, cornerRadius);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR, float cRBL,
                            const IBlend* blend, float thickness)
{
  PathClear();
  PathRoundRect(bounds, cRTL, cRTR, cRBR, cRBL);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawDottedRect(const IColor& color, const IRECT& bounds, const IBlend* blend, float thickness,
                             float dashLen)
{
  PathClear();
  PathRect(bounds);
  PathStroke(color, thickness, DashedStroke(dashLen), blend);
}

void ICanvas::DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, const IBlend* blend,
                      float thickness)
{
  PathClear();
  PathArc(cx, cy, r, a1, a2);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend, float thickness)
{
  PathClear();
  PathCircle(cx, cy, r);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawEllipse(const IColor& color, const IRECT& bounds, const IBlend* blend, float thickness)
{
  PathClear();
  PathEllipse(bounds);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawEllipse(const IColor& color, float x, float y, float r1, float r2, float angle, const IBlend* blend,
                          float thickness)
{
  PathClear();
  PathEllipse(x, y, r1, r2, angle);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawConvexPolygon(const IColor& color, const float* x, const float* y, int npoints, const IBlend* blend,
                                float thickness)
{
  PathClear();
  PathConvexPolygon(x, y, npoints);
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawGrid(const IColor& color, const IRECT& bounds, float gridSizeH, float gridSizeV, const IBlend* blend,
                       float thickness)
{
  PathClear();
  // A spacing of 1 or less turns this direction off, which also keeps the loop finite, since a
  // zero step would never advance x. Lines start one step inside the left edge and stop before the
  // right one: with L = 0, R = 100 and a spacing of 25 they fall at 25, 50 and 75, so the border
  // itself is not drawn.
  if (gridSizeH > 1.f)
    for (float x = bounds.L + gridSizeH; x < bounds.R; x += gridSizeH)
    {
      PathMoveTo(x, bounds.T);
      PathLineTo(x, bounds.B);
    }
  if (gridSizeV > 1.f)
    for (float y = bounds.T + gridSizeV; y < bounds.B; y += gridSizeV)
    {
      PathMoveTo(bounds.L, y);
      PathLineTo(bounds.R, y);
    }
  // Both directions were collected into one path, so the whole grid costs a single stroke.
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

void ICanvas::DrawData(const IColor& color, const IRECT& bounds, const float* normYPoints, int nPoints,
                       const float* normXPoints, const IBlend* blend, float thickness, const IColor* fillColor)
{
  if (nPoints == 0) return;
  PathClear();
  // Values are measured upwards from the bottom edge, while y coordinates grow downwards, hence
  // the subtraction. With B = 110 and a height of 100, a value of 0.25 lands at y = 85. Nothing is
  // clamped, so values outside 0 to 1 draw outside the bounds.
  PathMoveTo(bounds.L, bounds.B - bounds.H() * normYPoints[0]);
  for (int i = 1; i < nPoints; ++i)
  {
    // Without x values the points are spread evenly, with the last one on the right edge: five
    // points over a width of 100 are 25 apart. The divisor nPoints - 1 cannot be zero here,
    // because the loop body runs just for two points or more.
    const float x =
      normXPoints ? bounds.L + bounds.W() * normXPoints[i] : bounds.L + (float)i * (bounds.W() / (float)(nPoints - 1));
    PathLineTo(x, bounds.B - bounds.H() * normYPoints[i]);
  }
  if (fillColor)
  {
    IFillOptions options;
    // The same path is needed twice. Preserving it through the fill leaves it in place for the
    // PathStroke below, and filling first puts the line on top of the filled area.
    options.mPreserve = true;
    PathFill(*fillColor, options, blend);
  }
  PathStroke(color, thickness, IStrokeOptions(), blend);
}

// ---- filled primitives ----

void ICanvas::DrawPoint(const IColor& color, float x, float y, const IBlend* blend)
{
  // A point is a filled square of one unit with (x, y) as its top left corner. It goes through the
  // current transform like other shapes, so it covers more than one unit when the canvas is scaled
  // up.
  FillRect(color, IRECT(x, y, x + 1.f, y + 1.f), blend);
}

void ICanvas::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                           const IBlend* blend)
{
  PathClear();
  PathTriangle(x1, y1, x2, y2, x3, y3);
  PathFill(color, IFillOptions(), blend);
}

void ICanvas::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend)
{
  PathClear();
  PathRect(bounds);
  PathFill(color, IFillOptions(), blend);
}

void ICanvas::FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend)
{
  PathClear();
  PathRoundRect(bounds, cornerRadius);
  PathFill(color, IFillOptions(), blend);
}

void ICanvas::FillRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR, float cRBL,
                            const IBlend* blend)
{
  PathClear();
  PathRoundRect(bounds, cRTL, cRTR, cRBR, cRBL);
  PathFill(color, IFillOptions(), blend);
}

void ICanvas::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend)
{
  PathClear();
  PathCircle(cx, cy, r);
  PathFill(color, IFillOptions(), blend);
}

void ICanvas::FillEllipse(const IColor& color, const IRECT& bounds, const IBlend* blend)
{
  PathClear();
  PathEllipse(bounds);
  PathFill(color, IFillOptions(), blend);
}

void ICanvas::FillEllipse(const IColor& color, float x, float y, float r1, float r2, float angle, const IBlend* blend)
{
  PathClear();
  PathEllipse(x, y, r1, r2, angle);
  PathFill(color, IFillOptions(), blend);
}

void ICanvas::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2, const IBlend* blend)
{
  PathClear();
  // Starting at the centre makes a wedge instead of a segment cut off by a chord: the outline runs
  // from the centre to the arc's start, along the arc, and PathClose brings it back to the centre.
  PathMoveTo(cx, cy);
  PathArc(cx, cy, r, a1, a2);
  PathClose();
  PathFill(color, IFillOptions(), blend);
}

void ICanvas::FillConvexPolygon(const IColor& color, const float* x, const float* y, int npoints, const IBlend* blend)
{
  PathClear();
  PathConvexPolygon(x, y, npoints);
  PathFill(color, IFillOptions(), blend);
}

// ---- bitmaps through the transform ----

void ICanvas::DrawFittedBitmap(const IBitmap& bitmap, const IRECT& bounds, const IBlend* blend)
{
  // The size is a divisor in the scale below, so an empty bitmap has to leave before the transform
  // is saved.
  if (bitmap.W() <= 0 || bitmap.H() <= 0) return;
  PathTransformSave();
  // Each transform call acts inside the ones before it, so the bitmap is first scaled and then
  // moved. With the two calls swapped, the offset to bounds would be scaled as well. A bitmap 100
  // wide drawn into bounds 50 wide gets a horizontal factor of 0.5.
  PathTransformTranslate(bounds.L, bounds.T);
  PathTransformScale(bounds.W() / (float)bitmap.W(), bounds.H() / (float)bitmap.H());
  DrawBitmap(bitmap, IRECT(0.f, 0.f, (float)bitmap.W(), (float)bitmap.H()), 0, 0, blend);
  PathTransformRestore();
}

void ICanvas::DrawRotatedBitmap(const IBitmap& bitmap, float destCentreX, float destCentreY, double angle,
                                const IBlend* blend)
{
  const float w = (float)bitmap.W() / bitmap.GetDrawScale(), h = (float)bitmap.H() / bitmap.GetDrawScale();
  PathTransformSave();
  PathTransformTranslate(destCentreX, destCentreY);
  PathTransformRotate((float)angle);
  // The rectangle is centred on the origin, so the rotation turns the bitmap about its own middle
  // and the translation puts that middle on the destination point. A 40 by 20 bitmap at draw scale
  // 1 is drawn from (-20, -10) to (20, 10).
  DrawBitmap(bitmap, IRECT(-w / 2.f, -h / 2.f, w / 2.f, h / 2.f), 0, 0, blend);
  PathTransformRestore();
}

void ICanvas::DrawMultiLineText(const IText& text, const char*, const IRECT& bounds, const IBlend* blend)
{
  DoDrawText(text, "Unsupported", bounds, blend);
}

// ---- path shapes ----

void ICanvas::PathTriangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  PathLineTo(x3, y3);
  PathClose();
}

void ICanvas::PathRect(const IRECT& bounds)
{
  PathMoveTo(bounds.L, bounds.T);
  PathLineTo(bounds.R, bounds.T);
  PathLineTo(bounds.R, bounds.B);
  PathLineTo(bounds.L, bounds.B);
  PathClose();
}

void ICanvas::PathRoundRect(const IRECT& bounds, float ctl, float ctr, float cbl, float cbr)
{
  // A NaN radius is not <= 0 and so counts as a rounded corner.
  if (ctl <= 0.f && ctr <= 0.f && cbl <= 0.f && cbr <= 0.f)
  {
    PathRect(bounds);
    return;
  }
  const float y = bounds.B - bounds.H();
  // The path starts where the first arc starts, on the left edge just below the top left corner.
  // Angles count clockwise from the top, so 270 to 360 runs from the left side up to the top. The
  // four arcs then follow clockwise; the straight sides rely on each arc being joined to the point
  // before it, and PathClose supplies the left side.
  PathMoveTo(bounds.L, y + ctl);
  PathArc(bounds.L + ctl, y + ctl, ctl, 270.f, 360.f);
  PathArc(bounds.R - ctr, y + ctr, ctr, 0.f, 90.f);
  PathArc(bounds.R - cbr, bounds.B - cbr, cbr, 90.f, 180.f);
  PathArc(bounds.L + cbl, bounds.B - cbl, cbl, 180.f, 270.f);
  PathClose();
}

void ICanvas::PathConvexPolygon(const float* x, const float* y, int nPoints)
{
  // The first point is read before the loop tests nPoints, so callers must pass at least one point
  // in both arrays.
  PathMoveTo(x[0], y[0]);
  for (int i = 1; i < nPoints; ++i) PathLineTo(x[i], y[i]);
  PathClose();
}

void ICanvas::PathCircle(float cx, float cy, float r)
{
  // Angle 0 is at the top of the circle, so the path has to begin there. From any other start the
  // arc would be joined to the outline by a stray line.
  PathMoveTo(cx, cy - r);
  PathArc(cx, cy, r, 0.f, 360.f);
  PathClose();
}

void ICanvas::PathEllipse(const IRECT& bounds)
{
  PathEllipse(bounds.MW(), bounds.MH(), bounds.W() / 2.f, bounds.H() / 2.f, 0.f);
}

void ICanvas::PathEllipse(float x, float y, float r1, float r2, float angle)
{
  // A zero radius would make the scale below collapse the matrix. Such an ellipse adds nothing to
  // the path, and the saved transform stack is left alone.
  if (r1 <= 0.f || r2 <= 0.f) return;
  PathTransformSave();
  PathTransformTranslate(x, y);
  PathTransformRotate(angle);
  PathTransformScale(r1, r2);
  // The ellipse is a unit circle seen through the transform: scaled to the two radii, then
  // rotated, then moved to its centre. The transform is restored before the caller strokes, so the
  // stroke runs under the caller's own matrix and not the stretched one.
  PathMoveTo(0.f, -1.f);
  PathArc(0.f, 0.f, 1.f, 0.f, 360.f);
  PathClose();
  PathTransformRestore();
}

// ---- transform stack ----

void ICanvas::SetPathTransform(const IMatrix& m)
{
  // mTransform is the canvas's copy of the matrix the back end uses, and the two change together
  // here. The translate, scale, rotate and skew calls derive their result from mTransform, so a
  // matrix sent straight to the back end would be lost at the next of them.
  mTransform = m;
  PathTransformSetMatrix(mTransform);
}

void ICanvas::PathTransformSave() { mTransformStates.push_back(mTransform); }

void ICanvas::PathTransformRestore()
{
  // A restore without a matching save leaves the current transform as it is, and avoids calling
  // back() on an empty deque.
  if (mTransformStates.empty()) return;
  const IMatrix m = mTransformStates.back();
  mTransformStates.pop_back();
  SetPathTransform(m);
}

void ICanvas::PathTransformReset(bool clearStates)
{
  // Swapping with a temporary drops the saved states together with their storage. When clearStates
  // is false they survive, so a later restore still returns to the transform saved before the
  // reset.
  if (clearStates) std::deque<IMatrix>().swap(mTransformStates);
  SetPathTransform(IMatrix());
}

void ICanvas::PathTransformTranslate(float x, float y)
{
  IMatrix m = mTransform;
  // The offset is given in the current, already transformed coordinates, so it passes through the
  // matrix before it is added. Under a scale of 2, translating by 10 adds 20 to mTX.
  m.mTX += x * m.mXX + y * m.mXY;
  m.mTY += x * m.mYX + y * m.mYY;
  SetPathTransform(m);
}

void ICanvas::PathTransformScale(float x, float y)
{
  IMatrix m = mTransform;
  m.mXX *= x;
  m.mYX *= x;
  m.mXY *= y;
  m.mYY *= y;
  SetPathTransform(m);
}

void ICanvas::PathTransformRotate(float angle)
{
  const double rad = DegToRad(angle), c = std::cos(rad), s = std::sin(rad);
  // Both new columns mix both old ones, so they are computed from an untouched copy; updating in
  // place would feed new values into the second column. Rotating the default axes by 90 sends (1,
  // 0) to (0, 1), which is clockwise on screen as y grows downwards.
  const IMatrix o = mTransform;
  IMatrix m = o;
  m.mXX = c * o.mXX + s * o.mXY;
  m.mYX = c * o.mYX + s * o.mYY;
  m.mXY = c * o.mXY - s * o.mXX;
  m.mYY = c * o.mYY - s * o.mYX;
  SetPathTransform(m);
}

void ICanvas::PathTransformSkew(float xAngle, float yAngle)
{
  // The tangent is the shift per unit of the other axis: an xAngle of 45 moves a point sideways by
  // about 1 for each unit of y. It grows without bound as an angle nears 90.
  const double tx = (double)std::tan((float)DegToRad(xAngle)), ty = (double)std::tan((float)DegToRad(yAngle));
  const IMatrix o = mTransform;
  IMatrix m = o;
  m.mXX = o.mXX + ty * o.mXY;
  m.mYX = o.mYX + ty * o.mYY;
  m.mXY = o.mXY + tx * o.mXX;
  m.mYY = o.mYY + tx * o.mYX;
  SetPathTransform(m);
}

void ICanvas::PathTransformMatrix(const IMatrix& m) { SetPathTransform(mTransform.Multiplied(m)); }

void ICanvas::PathClipRegion(const IRECT& r)
{
  // The clip never reaches beyond the area being drawn: the top layer's bounds while a layer is
  // pushed, otherwise mClipRECT. An empty r asks for that whole area, so it works as a way to
  // remove a narrower clip.
  const IRECT area = mLayers.empty() ? mClipRECT : mLayers.back()->Bounds();
  const IRECT clip = r.Empty() ? area : r.Intersect(area);
  // The clip rectangle is in untransformed canvas coordinates, so the back end's matrix is set
  // aside while it is applied. mTransform is deliberately not touched, which is what allows the
  // last call to put the matrix back.
  PathTransformSetMatrix(IMatrix());
  SetClipRegion(clip);
  PathTransformSetMatrix(mTransform);
}

// ---- text rotation ----

void ICanvas::CalculateTextRotation(const IText& text, const IRECT& bounds, IRECT& rect, double& tx, double& ty) const
{
  // With no angle, rect, tx and ty are left exactly as passed in, so the caller has to initialise
  // the offsets.
  if (text.mAngle == 0.f) return;
  const double rad = DegToRad(text.mAngle), c = std::cos(rad), s = std::sin(rad);
  auto corner = [&](float x, float y) {
    return std::pair<float, float>((float)(c * x - s * y), (float)(s * x + c * y));
  };
  auto box = [](std::pair<float, float> a, std::pair<float, float> b) {
    return IRECT(std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
                 std::max(a.second, b.second));
  };
  // The four corners are turned about the origin, and rect becomes the upright box around them.
  // The rotation also moves the text away from its place, so tx and ty then measure how far that
  // box must shift to meet its alignment in bounds. With near alignment, a box starting at -4 and
  // bounds starting at 20 give tx = 24.
  const IRECT left = box(corner(rect.L, rect.T), corner(rect.L, rect.B));
  const IRECT right = box(corner(rect.R, rect.T), corner(rect.R, rect.B));
  rect = left.Union(right);
  switch (text.mAlign)
  {
    case kAlignNear: tx = bounds.L - rect.L; break;
    case kAlignCenter: tx = bounds.MW() - rect.MW(); break;
    case kAlignFar: tx = bounds.R - rect.R; break;
    default: break;
  }
  switch (text.mVAlign)
  {
    case kVAlignTop: ty = bounds.T - rect.T; break;
    case kVAlignMiddle: ty = bounds.MH() - rect.MH(); break;
    case kVAlignBottom: ty = bounds.B - rect.B; break;
    default: break;
  }
}

void ICanvas::DoMeasureTextRotation(const IText& text, const IRECT& bounds, IRECT& rect) const
{
  double tx = 0., ty = 0.;
  CalculateTextRotation(text, bounds, rect, tx, ty);
  rect = rect.GetTranslated((float)tx, (float)ty);
}

// ---- text, filmstrip and lines ----

void ICanvas::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend)
{
  if (!str || !*str) return;
  DoDrawText(text, str, bounds, blend);
}

void ICanvas::DrawText(const IText& text, const char* str, float x, float y, const IBlend* blend)
{
  // The rectangle has no size, so its left edge, middle and right edge coincide at x. The text's
  // alignment therefore decides on which side of the point it lies.
  DrawText(text, str, IRECT(x, y, x, y), blend);
}

float ICanvas::MeasureText(const IText& text, const char* str, IRECT& bounds) const
{
  // Empty text measures as zero width and leaves bounds unchanged, so a caller must not expect it
  // to be reset.
  if (!str || !*str) return 0.f;
  return DoMeasureText(text, str, bounds);
}

void ICanvas::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* blend)
{
  // The empty bitmap has no image to draw from.
  if (!bitmap.IsValid()) return;
  const int n = bitmap.N();
  // Frames count from 1, and a number out of range takes the nearest frame instead of reading
  // beyond the strip. The inner max keeps the upper limit at 1 when the bitmap reports no frames;
  // frame is then 1, and the divisions by n below are not reached.
  frame = std::min(std::max(frame, 1), std::max(n, 1));
  int srcX = 0, srcY = 0;
  if (frame >= 2)
  {
    // Multiplying before dividing keeps rounding from piling up over the strip. In a horizontal
    // strip 400 wide with 4 frames, frame 3 starts at 2 * 400 / 4 = 200.
    if (bitmap.GetFramesAreHorizontal())
      srcX = (frame - 1) * bitmap.W() / n;
    else
      srcY = (frame - 1) * bitmap.H() / n;
  }
  DrawBitmap(bitmap, bounds, srcX, srcY, blend);
}

void ICanvas::DrawBitmapedText(const IBitmap& bitmap, const IRECT& bounds, IText& text, IBlend* blend, const char* str,
                               bool vCenter, bool multiline, int charWidth, int charHeight, int charOffset)
{
  if (!str || !*str || charWidth <= 0) return;
  const int len = (int)strlen(str);
  const float cw = (float)charWidth, ch = (float)charHeight;
  const float y0 = vCenter ? bounds.T + (bounds.H() - ch) * 0.5f : bounds.T;
  float x0 = bounds.L;
  if (text.mAlign == kAlignFar)
    x0 = bounds.R - (float)len * cw;
  else if (text.mAlign == kAlignCenter)
    x0 = bounds.L + (bounds.W() - (float)len * cw) * 0.5f;
  // perLine is the number of whole glyphs that fit across, and a single line is cut off there. In
  // multiline mode, 10 glyphs of width 8 in bounds 40 wide give 5 per line and 80 / 40 + 1 = 3
  // lines; the spare third line ends at once on the terminator.
  int lines = 1, perLine = (int)(bounds.W() / cw);
  if (multiline)
  {
    if ((float)len * cw > bounds.W())
      lines = (int)((float)len * cw / bounds.W()) + 1;
    else
      perLine = len;
  }
  if (perLine < 1) return;
  const int n = std::max(bitmap.N(), 1);
  const char* p = str;
  for (int line = 0; line < lines; ++line)
    for (int k = 0; k < perLine; ++k, ++p)
    {
      if (!*p) return;
      const float l = x0 + (float)k * (cw + (float)charOffset), t = y0 + (float)line * ch;
      // The cast keeps bytes above 127 from turning negative. Codes 33 to 127 map to frames from 2
      // on, so 'A' (65) is frame 34, limited to the frames present; a space or other code shows
      // frame 1.
      const int code = (unsigned char)*p;
      const int frame = code >= 33 && code <= 127 ? std::min(code - 31, n) : 1;
      DrawBitmap(bitmap, IRECT(l, t, l + cw, y0 + (float)(line + 1) * ch), frame, blend);
    }
}

void ICanvas::DrawLineAcross(const IColor& color, const IRECT& bounds, EDirection dir, float pos, const IBlend* blend,
                             float thickness)
{
  if (dir == kHorizontal)
    DrawHorizontalLine(color, bounds, pos, blend, thickness);
  else
    DrawVerticalLine(color, bounds, pos, blend, thickness);
}

void ICanvas::DrawVerticalLine(const IColor& color, const IRECT& bounds, float x, const IBlend* blend, float thickness)
{
  x = std::clamp(x, 0.f, 1.f);
  // x is a fraction of the width, and the offset is truncated to whole units so the line keeps a
  // steady position relative to the left edge. With a width of 101, 0.5 gives an offset of 50.
  const float xi = bounds.L + std::trunc(bounds.W() * x);
  DrawVerticalLine(color, xi, bounds.T, bounds.B, blend, thickness);
}

void ICanvas::DrawHorizontalLine(const IColor& color, const IRECT& bounds, float y, const IBlend* blend,
                                 float thickness)
{
  y = std::clamp(y, 0.f, 1.f);
  // The fraction is measured from the bottom, so 0 is the lower edge and 1 the upper one, the same
  // direction as in DrawData.
  const float yi = bounds.B - y * bounds.H();
  DrawHorizontalLine(color, yi, bounds.L, bounds.R, blend, thickness);
}

void ICanvas::DrawVerticalLine(const IColor& color, float xi, float yLo, float yHi, const IBlend* blend,
                               float thickness)
{
  DrawLine(color, xi, yLo, xi, yHi, blend, thickness);
}

void ICanvas::DrawHorizontalLine(const IColor& color, float yi, float xLo, float xHi, const IBlend* blend,
                                 float thickness)
{
  DrawLine(color, xLo, yi, xHi, yi, blend, thickness);
}

void ICanvas::DrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin, float rMax,
                             const IBlend* blend, float thickness)
{
  // Taking off 90 degrees puts angle 0 at the top, in step with the arcs. From a centre of (50,
  // 50), angle 90 with radii 10 and 40 draws from (60, 50) to (90, 50).
  const float a = (angle - 90.f) / 180.f * kPi;
  const float c = std::cos(a), s = std::sin(a);
  DrawLine(color, cx + rMin * c, cy + rMin * s, cx + rMax * c, cy + rMax * s, blend, thickness);
}

void ICanvas::PathRadialLine(float cx, float cy, float angle, float rMin, float rMax)
{
  const float a = (angle - 90.f) / 180.f * kPi;
  const float c = std::cos(a), s = std::sin(a);
  // The segment is added to the current path without clearing or stroking, so several radial lines
  // can be gathered and drawn by one PathStroke.
  PathMoveTo(cx + rMin * c, cy + rMin * s);
  PathLineTo(cx + rMax * c, cy + rMax * s);
}

}  // namespace ideck::icanvas
