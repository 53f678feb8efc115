// Vellum path building: commands recorded into the context's command buffer, each point
// transformed by the state transform as it is appended. Shapes become moves, lines and cubic
// Bézier segments at once; VellumTessellate.cpp flattens them on fill or stroke.
#include "ICanvas/Drawing/VellumInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A control point's distance from the box corner as a fraction of the radius, about 0.448.
// vlmRoundedRectVarying measures from the corner, while vlmEllipse measures from the centre and so
// uses VLM_KAPPA90 itself.
constexpr float kOneMinusKappa = 1.0f - VLM_KAPPA90;

// Returns the squared distance from (x, y) to the segment from p to q, so callers compare it with
// a squared tolerance.
float DistPtSeg(float x, float y, float px, float py, float qx, float qy)
{
  float pqx = qx - px, pqy = qy - py;
  float dx = x - px, dy = y - py;
  float d = pqx * pqx + pqy * pqy;
  float t = pqx * dx + pqy * dy;
  // For a segment of no length both d and t are 0; skipping the division leaves t at 0, and the
  // result is the distance to p.
  if (d > 0) t /= d;
  if (t < 0)
    t = 0;
  else if (t > 1)
    t = 1;
  dx = px + t * pqx - x;
  dy = py + t * pqy - y;
  return dx * dx + dy * dy;
}

}  // namespace

// Compares squares to avoid a root. The test is strict, so with a tolerance of 0 even identical
// points count as different.
int vlm__ptEquals(float x1, float y1, float x2, float y2, float tol)
{
  float dx = x2 - x1, dy = y2 - y1;
  return dx * dx + dy * dy < tol * tol;
}

// Only the counts are reset; the arrays keep their capacity for the next path. A path count of 0
// is also what makes vlm__flattenPaths work again.
void vlm__clearPathCache(VLMcontext* ctx)
{
  ctx->cache->npoints = 0;
  ctx->cache->npaths = 0;
}

// Transforms vals in place, so the caller's array no longer holds its own coordinates afterwards.
// When the buffer cannot grow, the whole group of commands is dropped and the old buffer stays
// valid.
void vlm__appendCommands(VLMcontext* ctx, float* vals, int nvals)
{
  VLMdrawState* state = vlm__getState(ctx);
  if (ctx->ncommands + nvals > ctx->ccommands)
  {
    // Grows to the need plus half the old capacity, so that small appends seldom reallocate: with
    // 250 of 256 in use, 13 more values give 263 + 128 = 391.
    int ccommands = ctx->ncommands + nvals + ctx->ccommands / 2;
    auto* commands = static_cast<float*>(std::realloc(ctx->commands, sizeof(float) * (size_t)ccommands));
    if (!commands) return;
    ctx->commands = commands;
    ctx->ccommands = ccommands;
  }
  // Must come before the loop below, which overwrites vals: the current point is kept in
  // untransformed coordinates, as vlmQuadTo and vlmArcTo combine it with the caller's own.
  if ((int)vals[0] != VLM_CMD_CLOSE && (int)vals[0] != VLM_CMD_WINDING)
  {
    ctx->commandx = vals[nvals - 2];
    ctx->commandy = vals[nvals - 1];
  }
  // Command codes and coordinates share one float array, so each case must step over exactly its
  // own values: 3 for a move or line, 7 for a curve, 1 for a close, 2 for a winding. A wrong step
  // would read a coordinate as a command.
  for (int i = 0; i < nvals;)
  {
    switch ((int)vals[i])
    {
      case VLM_CMD_MOVE_TO:
      case VLM_CMD_LINE_TO:
        vlmTransformPoint(&vals[i + 1], &vals[i + 2], state->xform, vals[i + 1], vals[i + 2]);
        i += 3;
        break;
      case VLM_CMD_BEZIER_TO:
        vlmTransformPoint(&vals[i + 1], &vals[i + 2], state->xform, vals[i + 1], vals[i + 2]);
        vlmTransformPoint(&vals[i + 3], &vals[i + 4], state->xform, vals[i + 3], vals[i + 4]);
        vlmTransformPoint(&vals[i + 5], &vals[i + 6], state->xform, vals[i + 5], vals[i + 6]);
        i += 7;
        break;
      case VLM_CMD_CLOSE: i++; break;
      case VLM_CMD_WINDING: i += 2; break;
      default: i++;
    }
  }
  std::memcpy(&ctx->commands[ctx->ncommands], vals, (size_t)nvals * sizeof(float));
  ctx->ncommands += nvals;
}

void vlmBeginPath(VLMcontext* ctx)
{
  // Both resets are needed: with the old sub-paths still cached, vlm__flattenPaths would return
  // early and the new commands would not be drawn.
  ctx->ncommands = 0;
  vlm__clearPathCache(ctx);
}

void vlmMoveTo(VLMcontext* ctx, float x, float y)
{
  float vals[] = {(float)VLM_CMD_MOVE_TO, x, y};
  vlm__appendCommands(ctx, vals, 3);
}

void vlmLineTo(VLMcontext* ctx, float x, float y)
{
  float vals[] = {(float)VLM_CMD_LINE_TO, x, y};
  vlm__appendCommands(ctx, vals, 3);
}

void vlmBezierTo(VLMcontext* ctx, float c1x, float c1y, float c2x, float c2y, float x, float y)
{
  float vals[] = {(float)VLM_CMD_BEZIER_TO, c1x, c1y, c2x, c2y, x, y};
  vlm__appendCommands(ctx, vals, 7);
}

void vlmQuadTo(VLMcontext* ctx, float cx, float cy, float x, float y)
{
  float x0 = ctx->commandx, y0 = ctx->commandy;
  // Raises the quadratic curve to the same curve as a cubic: each control point lies two thirds of
  // the way from an end to the quadratic's one. With x from 0 to 6 and the control at 3, they fall
  // at 2 and 4.
  float vals[] = {(float)VLM_CMD_BEZIER_TO,
                  x0 + 2.0f / 3.0f * (cx - x0),
                  y0 + 2.0f / 3.0f * (cy - y0),
                  x + 2.0f / 3.0f * (cx - x),
                  y + 2.0f / 3.0f * (cy - y),
                  x,
                  y};
  vlm__appendCommands(ctx, vals, 7);
}

void vlmArcTo(VLMcontext* ctx, float x1, float y1, float x2, float y2, float radius)
{
  float x0 = ctx->commandx, y0 = ctx->commandy;
  // With no commands there is no current point to come from, so nothing is added.
  if (ctx->ncommands == 0) return;
  // No arc fits when two points coincide, when the corner lies on the segment between its
  // neighbours, or when the radius is below the tolerance. The corner is then a plain line end,
  // which also keeps zero-length directions out of the angle below.
  if (vlm__ptEquals(x0, y0, x1, y1, ctx->distTol) || vlm__ptEquals(x1, y1, x2, y2, ctx->distTol) ||
      DistPtSeg(x1, y1, x0, y0, x2, y2) < ctx->distTol * ctx->distTol || radius < ctx->distTol)
  {
    vlmLineTo(ctx, x1, y1);
    return;
  }
  float dx0 = x0 - x1, dy0 = y0 - y1, dx1 = x2 - x1, dy1 = y2 - y1;
  vlm__normalize(&dx0, &dy0);
  vlm__normalize(&dx1, &dy1);
  // The angle between the two legs seen from the corner; d is how far from the corner the arc
  // touches each leg. At a right angle tan(a / 2) is 1, so d equals the radius.
  float a = std::acos(dx0 * dx1 + dy0 * dy1);
  float d = radius / std::tan(a / 2.0f);
  // Legs that almost fold back on each other push the touching points very far away: a radius of
  // 10 passes this limit once tan(a / 2) is below 0.001.
  if (d > 10000.0f)
  {
    vlmLineTo(ctx, x1, y1);
    return;
  }
  float cx, cy, a0, a1;
  int dir;
  // The turn decides on which side of the legs the centre lies. From (0, 0) by corner (10, 0) to
  // (10, 10) with radius 2 the cross product is 1: the centre is (8, 2), and the arc runs from -90
  // to 0 degrees, that is from (8, 0) to (10, 2).
  if (Cross(dx0, dy0, dx1, dy1) > 0.0f)
  {
    cx = x1 + dx0 * d + dy0 * radius;
    cy = y1 + dy0 * d + -dx0 * radius;
    a0 = std::atan2(dx0, -dy0);
    a1 = std::atan2(-dx1, dy1);
    dir = VLM_WINDING_CW;
  }
  else
  {
    cx = x1 + dx0 * d + -dy0 * radius;
    cy = y1 + dy0 * d + dx0 * radius;
    a0 = std::atan2(-dx0, dy0);
    a1 = std::atan2(dx1, -dy1);
    dir = VLM_WINDING_CCW;
  }
  // The straight part up to the arc needs no call of its own, since vlmArc starts with a line when
  // commands exist.
  vlmArc(ctx, cx, cy, radius, a0, a1, dir);
}

void vlmArc(VLMcontext* ctx, float cx, float cy, float r, float a0, float a1, int dir)
{
  const float twoPi = VLM_PI * 2.0f, halfPi = VLM_PI * 0.5f;
  float da = a1 - a0;
  if (dir == VLM_WINDING_CW)
  {
    // Clockwise sweeps are made positive and limited to one turn: from 0 to -90 degrees becomes
    // +270.
    if (std::fabs(da) >= twoPi)
      da = twoPi;
    else
      while (da < 0.0f) da += twoPi;
  }
  else
  {
    // The mirror case: the sweep is made negative, so 0 to 90 degrees becomes -270.
    if (std::fabs(da) >= twoPi)
      da = -twoPi;
    else
      while (da > 0.0f) da -= twoPi;
  }
  // One curve for each quarter turn, rounded: 270 degrees gives 3 and a full turn 4. The lower
  // bound keeps the divisions by ndivs valid, and the upper bound of 5 is the number that vals
  // below is sized for.
  int ndivs = std::max(1, std::min((int)(std::fabs(da) / halfPi + 0.5f), 5));
  float hda = (da / (float)ndivs) / 2.0f;
  // The control point distance as a fraction of the radius. For a quarter turn hda is 45 degrees
  // and this gives 0.5523, the same as VLM_KAPPA90.
  float kappa = std::fabs(4.0f / 3.0f * (1.0f - std::cos(hda)) / std::sin(hda));
  if (dir == VLM_WINDING_CCW) kappa = -kappa;

  float vals[3 + 5 * 7];
  int nvals = 0;
  float px = 0, py = 0, ptanx = 0, ptany = 0;
  for (int i = 0; i <= ndivs; ++i)
  {
    float a = a0 + da * ((float)i / (float)ndivs);
    float dx = std::cos(a), dy = std::sin(a);
    float x = cx + dx * r, y = cy + dy * r;
    float tanx = -dy * r * kappa, tany = dx * r * kappa;
    if (i == 0)
    {
      // Joins the arc to an existing path with a line, or starts a sub-path when the buffer is
      // empty.
      vals[nvals++] = (float)(ctx->ncommands > 0 ? VLM_CMD_LINE_TO : VLM_CMD_MOVE_TO);
      vals[nvals++] = x;
      vals[nvals++] = y;
    }
    else
    {
      vals[nvals++] = (float)VLM_CMD_BEZIER_TO;
      // The first control point follows the tangent kept from the previous step, the second goes
      // back along the tangent at the new point, so neighbouring curves meet smoothly.
      vals[nvals++] = px + ptanx;
      vals[nvals++] = py + ptany;
      vals[nvals++] = x - tanx;
      vals[nvals++] = y - tany;
      vals[nvals++] = x;
      vals[nvals++] = y;
    }
    px = x;
    py = y;
    ptanx = tanx;
    ptany = tany;
  }
  vlm__appendCommands(ctx, vals, nvals);
}

void vlmClosePath(VLMcontext* ctx)
{
  float vals[] = {(float)VLM_CMD_CLOSE};
  vlm__appendCommands(ctx, vals, 1);
}

void vlmPathWinding(VLMcontext* ctx, int dir)
{
  float vals[] = {(float)VLM_CMD_WINDING, (float)dir};
  vlm__appendCommands(ctx, vals, 2);
}

void vlmRect(VLMcontext* ctx, float x, float y, float w, float h)
{
  // With positive sizes and no mirroring transform, this order of corners gives vlm__polyArea a
  // positive area. That fits the default winding, so flattening need not reverse it.
  float vals[] = {(float)VLM_CMD_MOVE_TO, x,     y,     (float)VLM_CMD_LINE_TO, x,     y + h,
                  (float)VLM_CMD_LINE_TO, x + w, y + h, (float)VLM_CMD_LINE_TO, x + w, y,
                  (float)VLM_CMD_CLOSE};
  vlm__appendCommands(ctx, vals, 13);
}

void vlmRoundedRect(VLMcontext* ctx, float x, float y, float w, float h, float r)
{
  vlmRoundedRectVarying(ctx, x, y, w, h, r, r, r, r);
}

void vlmRoundedRectVarying(VLMcontext* ctx, float x, float y, float w, float h, float radTopLeft, float radTopRight,
                           float radBottomRight, float radBottomLeft)
{
  // Only when all four radii are tiny does the plain rectangle serve; one larger radius sends
  // every corner through the curves below.
  if (radTopLeft < 0.1f && radTopRight < 0.1f && radBottomRight < 0.1f && radBottomLeft < 0.1f)
  {
    vlmRect(ctx, x, y, w, h);
    return;
  }
  float halfw = std::fabs(w) * 0.5f, halfh = std::fabs(h) * 0.5f;
  float sw = w >= 0 ? 1.0f : -1.0f, sh = h >= 0 ? 1.0f : -1.0f;
  // Each radius is limited to half the side, per axis, and takes the side's sign. With w = -20 and
  // a radius of 15, the x radius becomes -10, so a rectangle drawn backwards still curves inwards.
  float rxBL = std::min(radBottomLeft, halfw) * sw, ryBL = std::min(radBottomLeft, halfh) * sh;
  float rxBR = std::min(radBottomRight, halfw) * sw, ryBR = std::min(radBottomRight, halfh) * sh;
  float rxTR = std::min(radTopRight, halfw) * sw, ryTR = std::min(radTopRight, halfh) * sh;
  float rxTL = std::min(radTopLeft, halfw) * sw, ryTL = std::min(radTopLeft, halfh) * sh;
  const float k = kOneMinusKappa;
  float vals[] = {(float)VLM_CMD_MOVE_TO,
                  x,
                  y + ryTL,
                  (float)VLM_CMD_LINE_TO,
                  x,
                  y + h - ryBL,
                  (float)VLM_CMD_BEZIER_TO,
                  x,
                  y + h - ryBL * k,
                  x + rxBL * k,
                  y + h,
                  x + rxBL,
                  y + h,
                  (float)VLM_CMD_LINE_TO,
                  x + w - rxBR,
                  y + h,
                  (float)VLM_CMD_BEZIER_TO,
                  x + w - rxBR * k,
                  y + h,
                  x + w,
                  y + h - ryBR * k,
                  x + w,
                  y + h - ryBR,
                  (float)VLM_CMD_LINE_TO,
                  x + w,
                  y + ryTR,
                  (float)VLM_CMD_BEZIER_TO,
                  x + w,
                  y + ryTR * k,
                  x + w - rxTR * k,
                  y,
                  x + w - rxTR,
                  y,
                  (float)VLM_CMD_LINE_TO,
                  x + rxTL,
                  y,
                  (float)VLM_CMD_BEZIER_TO,
                  x + rxTL * k,
                  y,
                  x,
                  y + ryTL * k,
                  x,
                  y + ryTL,
                  (float)VLM_CMD_CLOSE};
  // The count must match the list above: a move (3), four lines (12), four curves (28) and a close
  // (1).
  vlm__appendCommands(ctx, vals, 44);
}

void vlmEllipse(VLMcontext* ctx, float cx, float cy, float rx, float ry)
{
  const float k = VLM_KAPPA90;
  // Four quarter curves starting at the leftmost point, turning the same way as vlmRect when both
  // radii are positive.
  float vals[] = {(float)VLM_CMD_MOVE_TO,
                  cx - rx,
                  cy,
                  (float)VLM_CMD_BEZIER_TO,
                  cx - rx,
                  cy + ry * k,
                  cx - rx * k,
                  cy + ry,
                  cx,
                  cy + ry,
                  (float)VLM_CMD_BEZIER_TO,
                  cx + rx * k,
                  cy + ry,
                  cx + rx,
                  cy + ry * k,
                  cx + rx,
                  cy,
                  (float)VLM_CMD_BEZIER_TO,
                  cx + rx,
                  cy - ry * k,
                  cx + rx * k,
                  cy - ry,
                  cx,
                  cy - ry,
                  (float)VLM_CMD_BEZIER_TO,
                  cx - rx * k,
                  cy - ry,
                  cx - rx,
                  cy - ry * k,
                  cx - rx,
                  cy,
                  (float)VLM_CMD_CLOSE};
  vlm__appendCommands(ctx, vals, 32);
}

void vlmCircle(VLMcontext* ctx, float cx, float cy, float r) { vlmEllipse(ctx, cx, cy, r, r); }
