// Vellum's expansion of flattened paths into triangles: fill fans with an anti-aliasing
// fringe, and stroke strips with caps and joins (bevel, miter, round). Called by the
// tessellation (VellumTessellate.cpp) for each fill and stroke; the vertices it writes go
// to the renderer.
//
// Sections: vertex helpers · fill expansion · caps and joins of strokes · stroke expansion.
#include "ICanvas/Drawing/VellumInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

// ---- vertex helpers ----------------------------------------------------------------------

namespace {

// Writes one vertex and returns the next free slot, so calls chain through dst. Nothing checks the
// buffer's end; the counts made before allocation have to cover every call.
VLMvertex* Vset(VLMvertex* vtx, float x, float y, float u, float v)
{
  vtx->x = x;
  vtx->y = y;
  vtx->u = u;
  vtx->v = v;
  return vtx + 1;
}

// Left and right points of a bevel or round join: both from the segment normals when the
// inner side cannot use the miter point, else both the miter point.
void ChooseBevel(int bevel, const VLMpathPoint* p0, const VLMpathPoint* p1, float w, float* x0, float* y0, float* x1,
                 float* y1)
{
  // (dy, -dx) is the left normal of a segment, with p0 holding the incoming one and p1 the
  // outgoing one. The bevel case gives two separate points, the other gives the same point twice.
  // Callers pass a negative w to get the right side.
  if (bevel)
  {
    *x0 = p1->x + p0->dy * w;
    *y0 = p1->y - p0->dx * w;
    *x1 = p1->x + p1->dy * w;
    *y1 = p1->y - p1->dx * w;
  }
  else
  {
    *x0 = p1->x + p1->dmx * w;
    *y0 = p1->y + p1->dmy * w;
    *x1 = p1->x + p1->dmx * w;
    *y1 = p1->y + p1->dmy * w;
  }
}

}  // namespace

// Continues a triangle strip through one corner, alternating left and right vertices. It writes 8
// vertices when VLM_POINT_BEVEL is set and 10 otherwise; the callers reserve 12 for each point
// counted in nbevel, so new vertices here must fit that reserve.
VLMvertex* vlm__bevelJoin(VLMvertex* dst, VLMpathPoint* p0, VLMpathPoint* p1, float lw, float rw, float lu, float ru,
                          float)
{
  float dlx0 = p0->dy, dly0 = -p0->dx;
  float dlx1 = p1->dy, dly1 = -p1->dx;
  float rx0, ry0, rx1, ry1, lx0, ly0, lx1, ly1;
  // The LEFT flag tells which side is the inside of the turn. Here it is the left one, so
  // ChooseBevel settles the left points and the corner is shaped on the right.
  if (p1->flags & VLM_POINT_LEFT)
  {
    ChooseBevel(p1->flags & VLM_POINT_INNER_BEVEL, p0, p1, lw, &lx0, &ly0, &lx1, &ly1);
    dst = Vset(dst, lx0, ly0, lu, 1);
    dst = Vset(dst, p1->x - dlx0 * rw, p1->y - dly0 * rw, ru, 1);
    // Cuts the outer corner straight from one segment's normal to the next. The repeated vertices
    // only produce triangles without area, which keep the strip's alternation intact.
    if (p1->flags & VLM_POINT_BEVEL)
    {
      dst = Vset(dst, lx0, ly0, lu, 1);
      dst = Vset(dst, p1->x - dlx0 * rw, p1->y - dly0 * rw, ru, 1);
      dst = Vset(dst, lx1, ly1, lu, 1);
      dst = Vset(dst, p1->x - dlx1 * rw, p1->y - dly1 * rw, ru, 1);
    }
    else
    {
      // Without the BEVEL flag the outer corner keeps its point at the miter position. The strip
      // passes through the centre, with u = 0.5, to fill both halves of the corner; rx0, ry0
      // appears twice to join the halves without a visible triangle.
      rx0 = p1->x - p1->dmx * rw;
      ry0 = p1->y - p1->dmy * rw;
      dst = Vset(dst, p1->x, p1->y, 0.5f, 1);
      dst = Vset(dst, p1->x - dlx0 * rw, p1->y - dly0 * rw, ru, 1);
      dst = Vset(dst, rx0, ry0, ru, 1);
      dst = Vset(dst, rx0, ry0, ru, 1);
      dst = Vset(dst, p1->x, p1->y, 0.5f, 1);
      dst = Vset(dst, p1->x - dlx1 * rw, p1->y - dly1 * rw, ru, 1);
    }
    dst = Vset(dst, lx1, ly1, lu, 1);
    dst = Vset(dst, p1->x - dlx1 * rw, p1->y - dly1 * rw, ru, 1);
  }
  else
  {
    // Mirror of the branch above: the inside of the turn is on the right, so ChooseBevel gets -rw
    // and the outer corner is built on the left with lw.
    ChooseBevel(p1->flags & VLM_POINT_INNER_BEVEL, p0, p1, -rw, &rx0, &ry0, &rx1, &ry1);
    dst = Vset(dst, p1->x + dlx0 * lw, p1->y + dly0 * lw, lu, 1);
    dst = Vset(dst, rx0, ry0, ru, 1);
    if (p1->flags & VLM_POINT_BEVEL)
    {
      dst = Vset(dst, p1->x + dlx0 * lw, p1->y + dly0 * lw, lu, 1);
      dst = Vset(dst, rx0, ry0, ru, 1);
      dst = Vset(dst, p1->x + dlx1 * lw, p1->y + dly1 * lw, lu, 1);
      dst = Vset(dst, rx1, ry1, ru, 1);
    }
    else
    {
      lx0 = p1->x + p1->dmx * lw;
      ly0 = p1->y + p1->dmy * lw;
      dst = Vset(dst, p1->x + dlx0 * lw, p1->y + dly0 * lw, lu, 1);
      dst = Vset(dst, p1->x, p1->y, 0.5f, 1);
      dst = Vset(dst, lx0, ly0, lu, 1);
      dst = Vset(dst, lx0, ly0, lu, 1);
      dst = Vset(dst, p1->x + dlx1 * lw, p1->y + dly1 * lw, lu, 1);
      dst = Vset(dst, p1->x, p1->y, 0.5f, 1);
    }
    dst = Vset(dst, p1->x + dlx1 * lw, p1->y + dly1 * lw, lu, 1);
    dst = Vset(dst, rx1, ry1, ru, 1);
  }
  return dst;
}

// ---- fill expansion ----------------------------------------------------------------------

namespace {

// Writes the outline of one sub-path's fill. Without a fringe these are the points themselves;
// with one, each point moves by woff along its left side, to meet the fringe strip. At most count
// + nbevel vertices are written.
VLMvertex* FillVertices(VLMpath* path, VLMpathPoint* pts, VLMvertex* dst, bool fringe, float woff)
{
  if (!fringe)
  {
    for (int j = 0; j < path->count; ++j) dst = Vset(dst, pts[j].x, pts[j].y, 0.5f, 1);
    return dst;
  }
  // The last point acts as the one before the first, so the closing corner is treated like the
  // others. From there p0 trails p1 by one.
  VLMpathPoint* p0 = &pts[path->count - 1];
  VLMpathPoint* p1 = &pts[0];
  for (int j = 0; j < path->count; ++j)
  {
    // Only a bevel on a right turn has its cut corner on the left, the side the outline moves to,
    // and so needs two points. On a left turn the left side is the inside of the corner and one
    // point is enough.
    if ((p1->flags & VLM_POINT_BEVEL) && !(p1->flags & VLM_POINT_LEFT))
    {
      float dlx0 = p0->dy, dly0 = -p0->dx;
      float dlx1 = p1->dy, dly1 = -p1->dx;
      dst = Vset(dst, p1->x + dlx0 * woff, p1->y + dly0 * woff, 0.5f, 1);
      dst = Vset(dst, p1->x + dlx1 * woff, p1->y + dly1 * woff, 0.5f, 1);
    }
    else
    {
      dst = Vset(dst, p1->x + (p1->dmx * woff), p1->y + (p1->dmy * woff), 0.5f, 1);
    }
    p0 = p1++;
  }
  return dst;
}

// Builds the anti-aliasing band along the whole outline as one strip, lw to the left and rw to the
// right of each point, with u running from lu to ru across it. It needs at least one point, since
// the closing step reads the first two vertices back.
VLMvertex* FringeStrip(VLMpath* path, VLMpathPoint* pts, VLMvertex* dst, float lw, float rw, float lu, float ru,
                       float fringe)
{
  VLMvertex* start = dst;
  VLMpathPoint* p0 = &pts[path->count - 1];
  VLMpathPoint* p1 = &pts[0];
  for (int j = 0; j < path->count; ++j)
  {
    if (p1->flags & (VLM_POINT_BEVEL | VLM_POINT_INNER_BEVEL))
    {
      dst = vlm__bevelJoin(dst, p0, p1, lw, rw, lu, ru, fringe);
    }
    else
    {
      dst = Vset(dst, p1->x + (p1->dmx * lw), p1->y + (p1->dmy * lw), lu, 1);
      dst = Vset(dst, p1->x - (p1->dmx * rw), p1->y - (p1->dmy * rw), ru, 1);
    }
    p0 = p1++;
  }
  // Repeating the first pair closes the ring; without it a gap would remain between the last point
  // and the first.
  dst = Vset(dst, start[0].x, start[0].y, lu, 1);
  dst = Vset(dst, start[1].x, start[1].y, ru, 1);
  return dst;
}

// How many times a closed polygon winds around (x, y), counted positive the way solid shapes
// run (vlm__polyArea > 0).
int WindingAround(const VLMpathPoint* pts, int n, float x, float y)
{
  // Counts the edges that cross the horizontal line through y on one side of the point, adding or
  // subtracting by direction. For the triangle (0,0), (0,1), (1,1) and the point (0.2, 0.5), only
  // the edge from (1,1) back to (0,0) counts, wn becomes -1 and the result is 1.
  int wn = 0;
  for (int i = 0, j = n - 1; i < n; j = i++)
  {
    const VLMpathPoint& a = pts[j];
    const VLMpathPoint& b = pts[i];
    const float cross = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    // One end is compared with <= and the other with >, so a vertex exactly level with the point
    // is not counted for both of its edges, and horizontal edges never count.
    if (a.y <= y)
    {
      if (b.y > y && cross > 0) wn++;
    }
    else if (b.y <= y && cross < 0)
      wn--;
  }
  return -wn;
}

// The fringe and the inset of a sub-path go to the side its points' left normals face, which
// must be the side the fill leaves empty. That holds for solid shapes and the holes inside
// them; a sub-path wound the other way (a hole drawn around a solid, a lone hole) has the
// empty side on its left instead. Marks the sub-paths whose points must run the other way
// while their fringe is built.
std::vector<char> FringeOnLeftSide(VLMtessCache* c)
{
  std::vector<char> reverse((size_t)c->npaths, 0);
  for (int j = 0; j < c->npaths; ++j)
  {
    const VLMpath& path = c->paths[j];
    // Fewer than three points enclose nothing, so such a sub-path is never flipped, and the inner
    // loop ignores it too.
    if (path.count < 3) continue;
    const VLMpathPoint* pts = &c->points[path.first];
    const float area = vlm__polyArea(pts, path.count);
    // The middle of the first edge stands for the whole sub-path. If sub-paths cross each other,
    // the decision rests on the winding at this one spot.
    const float x = (pts[0].x + pts[1].x) * 0.5f, y = (pts[0].y + pts[1].y) * 0.5f;
    int around = 0;  // the other sub-paths' winding on this one's edge
    for (int k = 0; k < c->npaths; ++k)
      if (k != j && c->paths[k].count > 2)
        around += WindingAround(&c->points[c->paths[k].first], c->paths[k].count, x, y);
    // Crossing the edge changes the winding from around to around + own. A hole of negative area
    // in a positive solid has around = 1 and own = -1, so its inside is 0 and it keeps its order;
    // with both directions swapped, both are marked. When neither side is 0 the sub-path is left
    // alone.
    const int own = area > 0 ? 1 : -1;
    if (around == 0)
      reverse[j] = area < 0;  // empty outside
    else if (around + own == 0)
      reverse[j] = area > 0;  // empty inside
  }
  return reverse;
}

// The points' directions describe the segment to the next point, so after reversing the order they
// have to be measured again. Running this twice with the same flags brings the order back.
void ReverseSubPaths(VLMcontext* ctx, const std::vector<char>& which)
{
  VLMtessCache* c = ctx->cache;
  for (int j = 0; j < c->npaths; ++j)
    if (which[(size_t)j])
    {
      vlm__polyReverse(&c->points[c->paths[j].first], c->paths[j].count);
      vlm__measureSegments(ctx, &c->paths[j]);
    }
}

}  // namespace

// Expands every sub-path in the cache and returns 0 if no vertex space could be had. A w of 0 or
// less means plain fans without a fringe. The results are slices of one shared block: each
// sub-path's fill, followed by its fringe, which is stored in path->stroke.
int vlm__expandFill(VLMcontext* ctx, float w, int lineJoin, float miterLimit)
{
  VLMtessCache* c = ctx->cache;
  float aa = ctx->fringeWidth;
  bool fringe = w > 0.0f;
  const std::vector<char> reversed = fringe ? FringeOnLeftSide(c) : std::vector<char>((size_t)c->npaths, 0);
  ReverseSubPaths(ctx, reversed);
  // Has to follow the reversal, because left and right turns depend on the direction of the
  // points, and has to precede the counting below, which reads nbevel.
  vlm__calculateJoins(ctx, w, lineJoin, miterLimit);

  // An upper bound, not an exact count. A square without bevels reserves 5 for its fill and 10 for
  // its fringe, and uses 4 and 10.
  int cverts = 0;
  for (int i = 0; i < c->npaths; ++i)
  {
    VLMpath* path = &c->paths[i];
    cverts += path->count + path->nbevel + 1;
    if (fringe) cverts += (path->count + path->nbevel * 5 + 1) * 2;
  }
  VLMvertex* verts = vlm__allocTempVerts(ctx, cverts);
  if (!verts) return 0;

  // A single convex outline can be drawn without the stencil; two convex sub-paths cannot, as one
  // may be a hole in the other.
  bool convex = c->npaths == 1 && c->paths[0].convex;
  float woff = 0.5f * aa;
  for (int i = 0; i < c->npaths; ++i)
  {
    VLMpath* path = &c->paths[i];
    VLMpathPoint* pts = &c->points[path->first];
    // An empty sub-path gets null slices, so pointers from an earlier expansion do not linger.
    // FringeStrip could not handle it either.
    if (path->count == 0)
    {
      path->fill = path->stroke = nullptr;
      path->nfill = path->nstroke = 0;
      continue;
    }
    VLMvertex* dst = FillVertices(path, pts, verts, fringe, woff);
    path->fill = verts;
    path->nfill = (int)(dst - verts);
    // The stencil counts each sub-path's winding as drawn: its fan keeps the caller's order.
    if (reversed[(size_t)i] && c->npaths > 1) std::reverse(path->fill, dst);
    verts = dst;
    if (fringe)
    {
      // In a sub-path of positive area the left normals point inward: the edge (0,0) to (0,1) of
      // the triangle (0,0), (0,1), (1,1) has the normal (1, 0). With w and aa both 1, the band
      // therefore runs from 1.5 inside to 0.5 outside. For a convex shape it starts at 0.5 inside,
      // exactly where the fan ends, with u = 0.5.
      float lw = w + woff, rw = w - woff, lu = 0, ru = 1;
      if (convex)
      {
        lw = woff;  // only the outer half of the fringe: the shape needs no stencil
        lu = 0.5f;
      }
      dst = FringeStrip(path, pts, verts, lw, rw, lu, ru, ctx->fringeWidth);
      path->stroke = verts;
      path->nstroke = (int)(dst - verts);
      verts = dst;
    }
    else
    {
      path->stroke = nullptr;
      path->nstroke = 0;
    }
  }
  ReverseSubPaths(ctx, reversed);  // a stroke of the same path sees the points as they were
  return 1;
}

// ---- caps and joins of strokes -----------------------------------------------------------

namespace {

// The measurements shared by the cap builders: w is the half width with half the fringe already
// added, fringe the length of the fade at flat ends, and u0 and u1 the texture coordinates of the
// left and right edges.
struct StrokeSide
{
  float w, fringe, u0, u1;
};

// Starts the strip with two pairs: the outer one has v = 0 and the inner one v = 1, so the end
// fades over one fringe length. d moves the cap outward from the point when positive and into the
// line when negative.
VLMvertex* ButtCapStart(VLMvertex* dst, const VLMpathPoint* p, float dx, float dy, const StrokeSide& s, float d)
{
  float px = p->x - dx * d, py = p->y - dy * d;
  float dlx = dy, dly = -dx;
  dst = Vset(dst, px + dlx * s.w - dx * s.fringe, py + dly * s.w - dy * s.fringe, s.u0, 0);
  dst = Vset(dst, px - dlx * s.w - dx * s.fringe, py - dly * s.w - dy * s.fringe, s.u1, 0);
  dst = Vset(dst, px + dlx * s.w, py + dly * s.w, s.u0, 1);
  dst = Vset(dst, px - dlx * s.w, py - dly * s.w, s.u1, 1);
  return dst;
}

// ButtCapStart in mirror image: the solid pair comes first and the fading pair last, since the
// strip is now leaving the line.
VLMvertex* ButtCapEnd(VLMvertex* dst, const VLMpathPoint* p, float dx, float dy, const StrokeSide& s, float d)
{
  float px = p->x + dx * d, py = p->y + dy * d;
  float dlx = dy, dly = -dx;
  dst = Vset(dst, px + dlx * s.w, py + dly * s.w, s.u0, 1);
  dst = Vset(dst, px - dlx * s.w, py - dly * s.w, s.u1, 1);
  dst = Vset(dst, px + dlx * s.w + dx * s.fringe, py + dly * s.w + dy * s.fringe, s.u0, 0);
  dst = Vset(dst, px - dlx * s.w + dx * s.fringe, py - dly * s.w + dy * s.fringe, s.u1, 0);
  return dst;
}

// Sweeps a half circle behind the first point, from the right edge round to the left, joining each
// rim vertex to the centre. The closing left and right pair hands over to the body of the line.
// ncap must be at least 2 because of the division by ncap - 1; CurveDivs ensures that.
VLMvertex* RoundCapStart(VLMvertex* dst, const VLMpathPoint* p, float dx, float dy, const StrokeSide& s, int ncap)
{
  float px = p->x, py = p->y;
  float dlx = dy, dly = -dx;
  for (int i = 0; i < ncap; ++i)
  {
    float a = (float)i / (float)(ncap - 1) * VLM_PI;
    float ax = std::cos(a) * s.w, ay = std::sin(a) * s.w;
    dst = Vset(dst, px - dlx * ax - dx * ay, py - dly * ax - dy * ay, s.u0, 1);
    dst = Vset(dst, px, py, 0.5f, 1);
  }
  dst = Vset(dst, px + dlx * s.w, py + dly * s.w, s.u0, 1);
  dst = Vset(dst, px - dlx * s.w, py - dly * s.w, s.u1, 1);
  return dst;
}

// Begins with the left and right pair that ends the body, then sweeps the half circle ahead of the
// last point from right to left. Like the start cap it writes ncap * 2 + 2 vertices.
VLMvertex* RoundCapEnd(VLMvertex* dst, const VLMpathPoint* p, float dx, float dy, const StrokeSide& s, int ncap)
{
  float px = p->x, py = p->y;
  float dlx = dy, dly = -dx;
  dst = Vset(dst, px + dlx * s.w, py + dly * s.w, s.u0, 1);
  dst = Vset(dst, px - dlx * s.w, py - dly * s.w, s.u1, 1);
  for (int i = 0; i < ncap; ++i)
  {
    float a = (float)i / (float)(ncap - 1) * VLM_PI;
    float ax = std::cos(a) * s.w, ay = std::sin(a) * s.w;
    dst = Vset(dst, px, py, 0.5f, 1);
    dst = Vset(dst, px - dlx * ax + dx * ay, py - dly * ax + dy * ay, s.u0, 1);
  }
  return dst;
}

// Same frame as vlm__bevelJoin, an opening pair and a closing pair, but the outer corner is filled
// with an arc around the point.
VLMvertex* RoundJoin(VLMvertex* dst, VLMpathPoint* p0, VLMpathPoint* p1, float lw, float rw, float lu, float ru,
                     int ncap)
{
  float dlx0 = p0->dy, dly0 = -p0->dx;
  float dlx1 = p1->dy, dly1 = -p1->dx;
  if (p1->flags & VLM_POINT_LEFT)
  {
    float lx0, ly0, lx1, ly1;
    ChooseBevel(p1->flags & VLM_POINT_INNER_BEVEL, p0, p1, lw, &lx0, &ly0, &lx1, &ly1);
    float a0 = std::atan2(-dly0, -dlx0), a1 = std::atan2(-dly1, -dlx1);
    // atan2 jumps at half a turn, so the end angle is shifted to keep the sweep going one way.
    // From -170 to 170 degrees, a1 becomes -190 and the arc covers 20 degrees instead of 340 the
    // wrong way round.
    if (a1 > a0) a1 -= VLM_PI * 2;
    dst = Vset(dst, lx0, ly0, lu, 1);
    dst = Vset(dst, p1->x - dlx0 * rw, p1->y - dly0 * rw, ru, 1);
    // Divides the arc in proportion to its angle: a quarter turn with ncap = 8 takes 4 rim points.
    // The lower limit of 2 protects the division by n - 1, and the upper limit keeps the join
    // within the space StrokeVertexCount reserves.
    int n = std::clamp((int)std::ceil(((a0 - a1) / VLM_PI) * (float)ncap), 2, ncap);
    for (int i = 0; i < n; i++)
    {
      float u = (float)i / (float)(n - 1);
      float a = a0 + u * (a1 - a0);
      float rx = p1->x + std::cos(a) * rw, ry = p1->y + std::sin(a) * rw;
      dst = Vset(dst, p1->x, p1->y, 0.5f, 1);
      dst = Vset(dst, rx, ry, ru, 1);
    }
    dst = Vset(dst, lx1, ly1, lu, 1);
    dst = Vset(dst, p1->x - dlx1 * rw, p1->y - dly1 * rw, ru, 1);
  }
  else
  {
    float rx0, ry0, rx1, ry1;
    ChooseBevel(p1->flags & VLM_POINT_INNER_BEVEL, p0, p1, -rw, &rx0, &ry0, &rx1, &ry1);
    float a0 = std::atan2(dly0, dlx0), a1 = std::atan2(dly1, dlx1);
    // On a right turn the arc lies on the left and its angle grows, so the correction adds a full
    // turn instead.
    if (a1 < a0) a1 += VLM_PI * 2;
    dst = Vset(dst, p1->x + dlx0 * lw, p1->y + dly0 * lw, lu, 1);
    dst = Vset(dst, rx0, ry0, ru, 1);
    int n = std::clamp((int)std::ceil(((a1 - a0) / VLM_PI) * (float)ncap), 2, ncap);
    for (int i = 0; i < n; i++)
    {
      float u = (float)i / (float)(n - 1);
      float a = a0 + u * (a1 - a0);
      float lx = p1->x + std::cos(a) * lw, ly = p1->y + std::sin(a) * lw;
      dst = Vset(dst, lx, ly, lu, 1);
      dst = Vset(dst, p1->x, p1->y, 0.5f, 1);
    }
    dst = Vset(dst, p1->x + dlx1 * lw, p1->y + dly1 * lw, lu, 1);
    dst = Vset(dst, rx1, ry1, ru, 1);
  }
  return dst;
}

// Finds how many steps an arc needs for straight pieces to stay within tol of the curve, taking
// the angle whose half has the cosine r / (r + tol). For r = 10, tol = 0.25 and a half circle, da
// is about 0.44 and the answer is 8.
int CurveDivs(float r, float arc, float tol)
{
  float da = std::acos(r / (r + tol)) * 2.0f;
  return std::max(2, (int)std::ceil(arc / da));
}

// Gives an upper bound for the whole stroke and needs nbevel from vlm__calculateJoins. The + 1
// pays for the pair that closes a loop. Round caps are counted exactly, both ends together; flat
// ones reserve 12 and use 8. A join or cap that writes more vertices needs a larger figure here.
int StrokeVertexCount(const VLMtessCache* c, int lineCap, int lineJoin, int ncap)
{
  int cverts = 0;
  for (int i = 0; i < c->npaths; ++i)
  {
    const VLMpath* path = &c->paths[i];
    if (lineJoin == VLM_LINE_ROUND)
      cverts += (path->count + path->nbevel * (ncap + 2) + 1) * 2;
    else
      cverts += (path->count + path->nbevel * 5 + 1) * 2;
    if (!path->closed) cverts += lineCap == VLM_LINE_ROUND ? (ncap * 2 + 2) * 2 : (3 + 3) * 2;
  }
  return cverts;
}

}  // namespace

// ---- stroke expansion --------------------------------------------------------------------

int vlm__expandStroke(VLMcontext* ctx, float w, float fringe, int lineCap, int lineJoin, float miterLimit)
{
  VLMtessCache* c = ctx->cache;
  // Taken from the width before the fringe is added, and used for both round caps and round joins.
  int ncap = CurveDivs(w, VLM_PI, ctx->tessTol);
  // Widens by half the fringe so the fade lies centred on the true edge: a half width of 2 with a
  // fringe of 1 reaches 2.5.
  w += fringe * 0.5f;
  StrokeSide side{w, fringe, 0.0f, 1.0f};
  // Without a fringe both edges take the middle coordinate, so nothing fades across the width.
  if (fringe == 0.0f) side.u0 = side.u1 = 0.5f;
  vlm__calculateJoins(ctx, w, lineJoin, miterLimit);

  VLMvertex* verts = vlm__allocTempVerts(ctx, StrokeVertexCount(c, lineCap, lineJoin, ncap));
  if (!verts) return 0;

  for (int i = 0; i < c->npaths; ++i)
  {
    VLMpath* path = &c->paths[i];
    VLMpathPoint* pts = &c->points[path->first];
    // Clears what an earlier vlm__expandFill left in the same path, so only stroke vertices remain
    // attached to it.
    path->fill = nullptr;
    path->nfill = 0;
    bool loop = path->closed != 0;
    VLMvertex* dst = verts;
    path->stroke = dst;
    path->nstroke = 0;
    if (path->count < (loop ? 1 : 2)) continue;  // nothing to stroke, and no second point to aim a cap
    VLMpathPoint *p0, *p1;
    int s, e;
    if (loop)
    {
      // In a loop every point is a corner, the first one having the last as its predecessor.
      p0 = &pts[path->count - 1];
      p1 = &pts[0];
      s = 0;
      e = path->count;
    }
    else
    {
      // In an open path the two end points get caps and only those between get joins. With two
      // points s and e are both 1, so no join is made, and p0 and p1 already name the segment the
      // end cap needs.
      p0 = &pts[0];
      p1 = &pts[1];
      s = 1;
      e = path->count - 1;
    }
    if (!loop)
    {
      float dx = p1->x - p0->x, dy = p1->y - p0->y;
      vlm__normalize(&dx, &dy);
      // With w = 2.5 and fringe = 1, the true half width being 2, a butt cap passes -0.5 and fades
      // from 0.5 inside the end to 0.5 beyond it. A square cap passes 1.5 and fades from 1.5 to
      // 2.5, centred on 2.
      if (lineCap == VLM_LINE_BUTT)
        dst = ButtCapStart(dst, p0, dx, dy, side, -fringe * 0.5f);
      else if (lineCap == VLM_LINE_SQUARE)
        dst = ButtCapStart(dst, p0, dx, dy, side, w - fringe);
      else if (lineCap == VLM_LINE_ROUND)
        dst = RoundCapStart(dst, p0, dx, dy, side, ncap);
    }
    for (int j = s; j < e; ++j)
    {
      // Either flag means that one miter pair will not do for this corner. The remaining corners
      // need just a left and a right vertex.
      if (p1->flags & (VLM_POINT_BEVEL | VLM_POINT_INNER_BEVEL))
      {
        if (lineJoin == VLM_LINE_ROUND)
          dst = RoundJoin(dst, p0, p1, w, w, side.u0, side.u1, ncap);
        else
          dst = vlm__bevelJoin(dst, p0, p1, w, w, side.u0, side.u1, fringe);
      }
      else
      {
        dst = Vset(dst, p1->x + (p1->dmx * w), p1->y + (p1->dmy * w), side.u0, 1);
        dst = Vset(dst, p1->x - (p1->dmx * w), p1->y - (p1->dmy * w), side.u1, 1);
      }
      p0 = p1++;
    }
    if (loop)
    {
      // Joins the end of the loop to its beginning by repeating its first pair; verts still points
      // at the start of this sub-path.
      dst = Vset(dst, verts[0].x, verts[0].y, side.u0, 1);
      dst = Vset(dst, verts[1].x, verts[1].y, side.u1, 1);
    }
    else
    {
      // The loop has left p0 and p1 on the last two points, which gives the direction of the final
      // segment.
      float dx = p1->x - p0->x, dy = p1->y - p0->y;
      vlm__normalize(&dx, &dy);
      if (lineCap == VLM_LINE_BUTT)
        dst = ButtCapEnd(dst, p1, dx, dy, side, -fringe * 0.5f);
      else if (lineCap == VLM_LINE_SQUARE)
        dst = ButtCapEnd(dst, p1, dx, dy, side, w - fringe);
      else if (lineCap == VLM_LINE_ROUND)
        dst = RoundCapEnd(dst, p1, dx, dy, side, ncap);
    }
    path->nstroke = (int)(dst - verts);
    // The next sub-path begins where this one ended, so space reserved but not used collects at
    // the end of the block.
    verts = dst;
  }
  return 1;
}
