// Vellum path tessellation and render submission: the recorded commands are flattened into
// polylines (curves subdivided to the frame's tolerance) and joins are computed per point;
// the expansion into fill fans and stroke strips (VellumExpand.cpp) follows, and the result
// goes to the renderer's renderFill and renderStroke. Called by the drawing context's fill
// and stroke.
//
// Sections: cache growth · flattening · joins · fill and stroke · debug dump.
#include "ICanvas/Drawing/VellumInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ---- cache growth ------------------------------------------------------------------------

VLMpath* LastPath(VLMcontext* ctx)
{
  // The pointer is good only until the next AddPath, which may move the array.
  return ctx->cache->npaths > 0 ? &ctx->cache->paths[ctx->cache->npaths - 1] : nullptr;
}

VLMpathPoint* LastPoint(VLMcontext* ctx)
{
  return ctx->cache->npoints > 0 ? &ctx->cache->points[ctx->cache->npoints - 1] : nullptr;
}

void AddPath(VLMcontext* ctx)
{
  VLMtessCache* c = ctx->cache;
  if (c->npaths + 1 > c->cpaths)
  {
    int cpaths = c->npaths + 1 + c->cpaths / 2;
    auto* paths = static_cast<VLMpath*>(std::realloc(c->paths, sizeof(VLMpath) * (size_t)cpaths));
    if (!paths) return;
    c->paths = paths;
    c->cpaths = cpaths;
  }
  VLMpath* path = &c->paths[c->npaths];
  // Slots are reused from path to path, so old counts, closed marks and vertex pointers must not
  // remain.
  std::memset(path, 0, sizeof(*path));
  // The start is kept as an index, not a pointer, because the point array can move while it grows.
  path->first = c->npoints;
  path->winding = VLM_WINDING_CCW;
  c->npaths++;
}

void ClosePath(VLMcontext* ctx)
{
  if (VLMpath* path = LastPath(ctx)) path->closed = 1;
}

void PathWinding(VLMcontext* ctx, int winding)
{
  if (VLMpath* path = LastPath(ctx)) path->winding = winding;
}

}  // namespace

// Adds up a fan of triangles from the first point. For (0, 0), (0, 10), (10, 10) the one term is
// 10 * 10 - 0 * 10 = 100, giving +50; the reverse order gives -50. Fewer than three points give 0.
float vlm__polyArea(const VLMpathPoint* pts, int npts)
{
  float area = 0;
  for (int i = 2; i < npts; ++i)
  {
    const VLMpathPoint& a = pts[0];
    const VLMpathPoint& b = pts[i - 1];
    const VLMpathPoint& c = pts[i];
    area += (c.x - a.x) * (b.y - a.y) - (b.x - a.x) * (c.y - a.y);
  }
  return area * 0.5f;
}

// Swaps whole points, so directions and lengths measured before would belong to the wrong
// segments. It has to run before vlm__measureSegments.
void vlm__polyReverse(VLMpathPoint* pts, int npts)
{
  for (int i = 0, j = npts - 1; i < j; ++i, --j) std::swap(pts[i], pts[j]);
}

// Grows the vertex array to the need rounded up to a multiple of 256; null when it cannot.
VLMvertex* vlm__allocTempVerts(VLMcontext* ctx, int nverts)
{
  VLMtessCache* c = ctx->cache;
  if (nverts > c->cverts)
  {
    // For example, 300 vertices round up to 512. Growing may move the array, so vertex pointers
    // taken earlier are stale after this.
    int cverts = (nverts + 0xff) & ~0xff;
    auto* verts = static_cast<VLMvertex*>(std::realloc(c->verts, sizeof(VLMvertex) * (size_t)cverts));
    if (!verts) return nullptr;
    c->verts = verts;
    c->cverts = cverts;
  }
  return c->verts;
}

// ---- flattening --------------------------------------------------------------------------

void vlm__addPoint(VLMcontext* ctx, float x, float y, int flags)
{
  VLMpath* path = LastPath(ctx);
  // Points that come before any move have no sub-path and are dropped.
  if (!path) return;
  VLMtessCache* c = ctx->cache;
  // The count test stops the first point of a sub-path from being merged into the last point of
  // the one before it.
  if (path->count > 0 && c->npoints > 0)
  {
    VLMpathPoint* pt = LastPoint(ctx);
    if (vlm__ptEquals(pt->x, pt->y, x, y, ctx->distTol))
    {
      // The merged point keeps its own flags and gains the new ones, so a corner that falls on a
      // curve's point remains a corner.
      pt->flags |= (unsigned char)flags;
      return;
    }
  }
  if (c->npoints + 1 > c->cpoints)
  {
    int cpoints = c->npoints + 1 + c->cpoints / 2;
    auto* points = static_cast<VLMpathPoint*>(std::realloc(c->points, sizeof(VLMpathPoint) * (size_t)cpoints));
    if (!points) return;
    c->points = points;
    c->cpoints = cpoints;
  }
  VLMpathPoint* pt = &c->points[c->npoints];
  std::memset(pt, 0, sizeof(*pt));
  pt->x = x;
  pt->y = y;
  pt->flags = (unsigned char)flags;
  c->npoints++;
  path->count++;
}

void vlm__tesselateBezier(VLMcontext* ctx, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4, int level, int type)
{
  // Bounds the recursion for curves that never pass the flatness test; such a piece adds no point.
  if (level > 10) return;
  float dx = x4 - x1, dy = y4 - y1;
  // Each cross product is a control point's distance from the chord times the chord's length.
  // Comparing squares with tessTol times the squared length needs no root or division: for a chord
  // of 10 with both control points 1 away, 400 is compared with tessTol * 100.
  float d2 = std::fabs(((x2 - x4) * dy - (y2 - y4) * dx));
  float d3 = std::fabs(((x3 - x4) * dy - (y3 - y4) * dx));
  if ((d2 + d3) * (d2 + d3) < ctx->tessTol * (dx * dx + dy * dy))
  {
    vlm__addPoint(ctx, x4, y4, type);
    return;
  }
  // Repeated midpoints split the curve at its middle; (x1234, y1234) lies on the curve and is
  // shared by both halves.
  float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
  float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
  float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
  float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
  float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
  float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
  // The split point gets no flags, so it is joined smoothly; only the second half passes type on
  // to the curve's real end. The order of the calls is the order of the points.
  vlm__tesselateBezier(ctx, x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1, 0);
  vlm__tesselateBezier(ctx, x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1, type);
}

namespace {

void FlattenCommands(VLMcontext* ctx)
{
  int i = 0;
  while (i < ctx->ncommands)
  {
    const float* cmd = &ctx->commands[i];
    switch ((int)cmd[0])
    {
      case VLM_CMD_MOVE_TO:
        // Each move opens a new sub-path; closes and windings further on apply to the latest one.
        AddPath(ctx);
        vlm__addPoint(ctx, cmd[1], cmd[2], VLM_POINT_CORNER);
        i += 3;
        break;
      case VLM_CMD_LINE_TO:
        vlm__addPoint(ctx, cmd[1], cmd[2], VLM_POINT_CORNER);
        i += 3;
        break;
      case VLM_CMD_BEZIER_TO:
        // The curve starts at the last flattened point, whose coordinates are passed by value, so
        // the array may move during the recursion. Without a point the curve is skipped, but its 7
        // values are still stepped over.
        if (VLMpathPoint* last = LastPoint(ctx))
          vlm__tesselateBezier(ctx, last->x, last->y, cmd[1], cmd[2], cmd[3], cmd[4], cmd[5], cmd[6], 0,
                               VLM_POINT_CORNER);
        i += 7;
        break;
      case VLM_CMD_CLOSE:
        ClosePath(ctx);
        i++;
        break;
      case VLM_CMD_WINDING:
        PathWinding(ctx, (int)cmd[1]);
        i += 2;
        break;
      default: i++;
    }
  }
}

}  // namespace

// Needs at least one point, as it starts from the last one.
void vlm__measureSegments(VLMcontext* ctx, VLMpath* path)
{
  VLMtessCache* c = ctx->cache;
  VLMpathPoint* pts = &c->points[path->first];
  // Starting with the last point as p0 measures the closing segment first. Each point ends up
  // holding the direction and length to the point after it.
  VLMpathPoint* p0 = &pts[path->count - 1];
  VLMpathPoint* p1 = &pts[0];
  for (int j = 0; j < path->count; ++j)
  {
    p0->dx = p1->x - p0->x;
    p0->dy = p1->y - p0->y;
    p0->len = vlm__normalize(&p0->dx, &p0->dy);
    c->bounds[0] = std::min(c->bounds[0], p0->x);
    c->bounds[1] = std::min(c->bounds[1], p0->y);
    c->bounds[2] = std::max(c->bounds[2], p0->x);
    c->bounds[3] = std::max(c->bounds[3], p0->y);
    p0 = p1++;
  }
}

void vlm__flattenPaths(VLMcontext* ctx)
{
  VLMtessCache* c = ctx->cache;
  // Sub-paths already cached are kept, so a stroke after a fill of the same path does not flatten
  // again. Only vlm__clearPathCache makes way for new ones.
  if (c->npaths > 0) return;
  FlattenCommands(ctx);
  // The bounds start inside out so that the first point measured replaces both ends; with no
  // points they stay that way.
  c->bounds[0] = c->bounds[1] = 1e6f;
  c->bounds[2] = c->bounds[3] = -1e6f;
  for (int j = 0; j < c->npaths; ++j)
  {
    VLMpath* path = &c->paths[j];
    VLMpathPoint* pts = &c->points[path->first];
    if (path->count == 0) continue;
    VLMpathPoint* p0 = &pts[path->count - 1];
    VLMpathPoint* p1 = &pts[0];
    // A last point on top of the first would give a segment of no length, so it is no longer
    // counted and the sub-path is marked closed. A single point is exempt, since it would match
    // itself.
    if (path->count > 1 && vlm__ptEquals(p0->x, p0->y, p1->x, p1->y, ctx->distTol))
    {
      path->count--;
      path->closed = 1;
    }
    if (path->count > 2)
    {
      // The points are put into the direction the winding asks for, after the repeated point is
      // gone and before directions are measured.
      float area = vlm__polyArea(pts, path->count);
      if (path->winding == VLM_WINDING_CCW && area < 0.0f) vlm__polyReverse(pts, path->count);
      if (path->winding == VLM_WINDING_CW && area > 0.0f) vlm__polyReverse(pts, path->count);
    }
    vlm__measureSegments(ctx, path);
  }
}

// ---- joins -------------------------------------------------------------------------------

void vlm__calculateJoins(VLMcontext* ctx, float w, int lineJoin, float miterLimit)
{
  VLMtessCache* c = ctx->cache;
  // For a width of 0 the limit below falls back to 1.01 instead of dividing by zero.
  float iw = w > 0.0f ? 1.0f / w : 0.0f;
  for (int i = 0; i < c->npaths; ++i)
  {
    VLMpath* path = &c->paths[i];
    if (path->count == 0) continue;
    VLMpathPoint* pts = &c->points[path->first];
    VLMpathPoint* p0 = &pts[path->count - 1];
    VLMpathPoint* p1 = &pts[0];
    int nleft = 0;
    path->nbevel = 0;
    for (int j = 0; j < path->count; ++j)
    {
      float dlx0 = p0->dy, dly0 = -p0->dx;
      float dlx1 = p1->dy, dly1 = -p1->dx;
      // The mean of the two segments' normals, divided by its squared length, reaches the point
      // where the two offset edges meet. For a right angle with normals (1, 0) and (0, 1), the
      // mean is (0.5, 0.5), dmr2 is 0.5 and the result is (1, 1).
      p1->dmx = (dlx0 + dlx1) * 0.5f;
      p1->dmy = (dly0 + dly1) * 0.5f;
      float dmr2 = p1->dmx * p1->dmx + p1->dmy * p1->dmy;
      // When the path doubles back the normals cancel out; the test and the cap of 600 keep the
      // offset from blowing up.
      if (dmr2 > 0.000001f)
      {
        float scale = std::min(1.0f / dmr2, 600.0f);
        p1->dmx *= scale;
        p1->dmy *= scale;
      }
      // Drops the marks of an earlier run, perhaps for another width, and keeps only the corner
      // flag from flattening.
      p1->flags = (p1->flags & VLM_POINT_CORNER) ? VLM_POINT_CORNER : 0;
      if (Cross(p0->dx, p0->dy, p1->dx, p1->dy) > 0.0f)
      {
        nleft++;
        p1->flags |= VLM_POINT_LEFT;
      }
      // The shorter neighbouring segment measured in widths. At a right angle, w = 5 and segments
      // of 20 give 0.5 * 16 = 8 and no inner bevel, while segments of 5 give about 0.51, so the
      // inner edge would overrun the segment and is bevelled.
      float limit = std::max(1.01f, std::min(p0->len, p1->len) * iw);
      if ((dmr2 * limit * limit) < 1.0f) p1->flags |= VLM_POINT_INNER_BEVEL;
      if (p1->flags & VLM_POINT_CORNER)
      {
        // A miter longer than the limit is cut off: at a limit of 2.4 a right angle gives 2.88 and
        // stays pointed. Points inside a curve carry no corner flag and skip this.
        if ((dmr2 * miterLimit * miterLimit) < 1.0f || lineJoin == VLM_LINE_BEVEL || lineJoin == VLM_LINE_ROUND)
          p1->flags |= VLM_POINT_BEVEL;
      }
      if ((p1->flags & (VLM_POINT_BEVEL | VLM_POINT_INNER_BEVEL)) != 0) path->nbevel++;
      p0 = p1++;
    }
    // Every point must turn left; one point in the middle of a straight edge has a cross product
    // of 0 and already makes the path count as not convex.
    path->convex = (nleft == path->count) ? 1 : 0;
  }
}

// ---- fill and stroke ---------------------------------------------------------------------

void vlmFill(VLMcontext* ctx)
{
  VLMdrawState* state = vlm__getState(ctx);
  // A copy, so that the state's alpha is not multiplied into the stored paint again at each fill.
  VLMpaint fillPaint = state->fill;
  vlm__flattenPaths(ctx);
  if (ctx->params.edgeAntiAlias && state->shapeAntiAlias)
    vlm__expandFill(ctx, ctx->fringeWidth, VLM_LINE_MITER, 2.4f);
  else
    vlm__expandFill(ctx, 0.0f, VLM_LINE_MITER, 2.4f);
  fillPaint.innerColor.a *= state->alpha;
  fillPaint.outerColor.a *= state->alpha;
  ctx->params.renderFill(ctx->params.userPtr, &fillPaint, state->compositeOperation, &state->scissor, ctx->fringeWidth,
                         ctx->cache->bounds, ctx->cache->paths, ctx->cache->npaths);
}

void vlmStroke(VLMcontext* ctx)
{
  VLMdrawState* state = vlm__getState(ctx);
  // The points were transformed when recorded, so the width has to be scaled by the same transform
  // here.
  float scale = vlm__getAverageScale(state->xform);
  float strokeWidth = Clampf(state->strokeWidth * scale, 0.0f, 200.0f);
  VLMpaint strokePaint = state->stroke;
  if (strokeWidth < ctx->fringeWidth)
  {
    // A stroke thinner than a pixel: draw it a pixel wide, with the coverage as alpha.
    float alpha = Clampf(strokeWidth / ctx->fringeWidth, 0.0f, 1.0f);
    // The factor is squared: a stroke half as wide as the fringe gets a quarter of its alpha.
    strokePaint.innerColor.a *= alpha * alpha;
    strokePaint.outerColor.a *= alpha * alpha;
    strokeWidth = ctx->fringeWidth;
  }
  strokePaint.innerColor.a *= state->alpha;
  strokePaint.outerColor.a *= state->alpha;
  vlm__flattenPaths(ctx);
  if (ctx->params.edgeAntiAlias && state->shapeAntiAlias)
    vlm__expandStroke(ctx, strokeWidth * 0.5f, ctx->fringeWidth, state->lineCap, state->lineJoin, state->miterLimit);
  else
    vlm__expandStroke(ctx, strokeWidth * 0.5f, 0.0f, state->lineCap, state->lineJoin, state->miterLimit);
  ctx->params.renderStroke(ctx->params.userPtr, &strokePaint, state->compositeOperation, &state->scissor,
                           ctx->fringeWidth, strokeWidth, ctx->cache->paths, ctx->cache->npaths);
}

// ---- debug dump --------------------------------------------------------------------------

void vlmDebugDumpPathCache(VLMcontext* ctx)
{
  std::printf("Dumping %d cached paths\n", ctx->cache->npaths);
  for (int i = 0; i < ctx->cache->npaths; i++)
  {
    const VLMpath* path = &ctx->cache->paths[i];
    std::printf(" - Path %d\n", i);
    // AddPath zeroes both vertex counts, so a path that is flattened but not yet expanded prints
    // only its number.
    if (path->nfill)
    {
      std::printf("   - fill: %d\n", path->nfill);
      for (int j = 0; j < path->nfill; j++) std::printf("%f\t%f\n", path->fill[j].x, path->fill[j].y);
    }
    if (path->nstroke)
    {
      std::printf("   - stroke: %d\n", path->nstroke);
      for (int j = 0; j < path->nstroke; j++) std::printf("%f\t%f\n", path->stroke[j].x, path->stroke[j].y);
    }
  }
}
