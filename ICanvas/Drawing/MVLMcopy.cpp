// The GPU renderer's image fills on pixel edges. A rectangle filled with an opaque image, one
// texel per device pixel on pixel edges, at full alpha and drawn over what is there, shows the
// texels as they are: such fills (backgrounds, most bitmaps) are recorded as copies, which the
// driver does without sampling, and a frame whose first copy covers the whole target needs no
// clear. Other image fills of rectangles on pixel edges are recorded as textured triangles,
// several in a row as one call; every other fill goes through the paint shaders. Also the test
// for a rectangle on pixel edges, which renderFill draws without its fringe. Called by
// renderFill and by the flush.
#include "ICanvas/Drawing/MVLMcontext.h"

#include <cmath>

namespace {

constexpr float kPixelTolerance = 1e-3f;

// The nearest whole number, when v is that close to one.
bool wholePixel(float v, int* out)
{
  const float r = std::round(v);
  if (!(std::fabs(v - r) < kPixelTolerance) || std::fabs(r) > 1e7f) return false;
  *out = int(r);
  return true;
}

// The triangle's texel coordinates are its pixel coordinates moved by a whole number of
// texels, inside the image.
bool texelsOnPixels(const VLMvertex* t, float ratio, int width, int height)
{
  int dx = 0, dy = 0;
  for (int i = 0; i < 3; i++)
  {
    const float tx = t[i].u * float(width), ty = t[i].v * float(height);
    int x, y;
    if (!wholePixel(tx - t[i].x * ratio, &x) || !wholePixel(ty - t[i].y * ratio, &y) || (i > 0 && (x != dx || y != dy)))
      return false;
    if (tx < -kPixelTolerance || ty < -kPixelTolerance || tx > float(width) + kPixelTolerance ||
        ty > float(height) + kPixelTolerance)
      return false;
    dx = x;
    dy = y;
  }
  return true;
}

bool sourceOver(const MVLMblend& b)
{
  using B = gpu::BlendFactor;
  return b == MVLMblend{B::One, B::OneMinusSourceAlpha, B::One, B::OneMinusSourceAlpha};
}

// The one path is the bounds' rectangle: its four fill vertices are the four corners, inset by
// at most half the fringe (anti-aliased fills are inset by that much and fringed outside).
bool isBoundsRectangle(const VLMpath* paths, int npaths, const float* bounds, float fringe)
{
  if (npaths != 1 || !paths[0].convex || paths[0].nfill != 4) return false;
  const float slack = fringe * 0.5f + kPixelTolerance;
  unsigned corners = 0;
  for (int i = 0; i < 4; i++)
  {
    const VLMvertex& v = paths[0].fill[i];
    const bool left = std::fabs(v.x - bounds[0]) <= slack, right = std::fabs(v.x - bounds[2]) <= slack;
    const bool top = std::fabs(v.y - bounds[1]) <= slack, bottom = std::fabs(v.y - bounds[3]) <= slack;
    if (left == right || top == bottom) return false;
    corners |= 1u << ((right ? 1 : 0) + (bottom ? 2 : 0));
  }
  return corners == 15;
}

}  // namespace

bool mvlmPixelRectangle(const VLMpath* paths, int npaths, const float* bounds, float fringe, float ratio,
                        VLMvertex* corners)
{
  int edge;
  for (int i = 0; i < 4; i++)
    if (!wholePixel(bounds[i] * ratio, &edge)) return false;
  if (!isBoundsRectangle(paths, npaths, bounds, fringe)) return false;
  for (int i = 0; i < 4; i++)
  {
    const VLMvertex& v = paths[0].fill[i];
    corners[i] = {std::fabs(v.x - bounds[0]) < std::fabs(v.x - bounds[2]) ? bounds[0] : bounds[2],
                  std::fabs(v.y - bounds[1]) < std::fabs(v.y - bounds[3]) ? bounds[1] : bounds[3], v.u, v.v};
  }
  return true;
}

bool mvlmTexelsOnPixels(const VLMvertex* verts, int nverts, float ratio, int width, int height)
{
  if (nverts % 3 != 0 || width < 1 || height < 1) return false;
  for (int i = 0; i < nverts; i += 3)
    if (!texelsOnPixels(verts + i, ratio, width, height)) return false;
  return true;
}

bool mvlmOpaquePixels(const unsigned char* rgba, int width, int height, size_t bytesPerRow)
{
  for (int y = 0; y < height; y++)
  {
    const unsigned char* row = rgba + size_t(y) * bytesPerRow;
    for (int x = 0; x < width; x++)
      if (row[size_t(x) * 4 + 3] != 255) return false;
  }
  return true;
}

bool MVLMcontext_vQuavermill_app::patternPixels(const VLMpaint* paint, int* size, int* origin) const
{
  const float* t = paint->xform;
  const float r = _pixelRatio;
  return t[1] == 0 && t[2] == 0 && wholePixel(t[0] * paint->extent[0] * r, &size[0]) &&
         wholePixel(t[3] * paint->extent[1] * r, &size[1]) && wholePixel(t[4] * r, &origin[0]) &&
         wholePixel(t[5] * r, &origin[1]);
}

bool MVLMcontext_vQuavermill_app::recordImageCopy(const VLMpaint* paint, VLMcompositeOperationState op,
                                                  const VLMscissor* scissor, float fringe, const float* bounds,
                                                  const VLMpath* paths, int npaths)
{
  MVLMtexture_vQuavermill_app* tex = paint->image ? findTexture(paint->image) : nullptr;
  if (!tex || !tex->tex || !tex->opaque || tex->type != VLM_TEX_RGBA || (tex->flags & VLM_IMG_FLIP_Y)) return false;
  const VLMcolor& c = paint->innerColor;
  if (c.r != 1 || c.g != 1 || c.b != 1 || c.a != 1 || !sourceOver(blendCompositeOperation(op))) return false;
  if (!isBoundsRectangle(paths, npaths, bounds, fringe)) return false;
  // Texels and pixels match one for one where the pattern's axes are the image's size in pixels,
  // or the size of a copy scaled to them.
  const float r = _pixelRatio;
  int size[2], origin[2], x0, y0, x1, y1;
  if (!patternPixels(paint, size, origin) || !wholePixel(bounds[0] * r, &x0) || !wholePixel(bounds[1] * r, &y0) ||
      !wholePixel(bounds[2] * r, &x1) || !wholePixel(bounds[3] * r, &y1))
    return false;
  // Outside the image the sampler would clamp or repeat its edge.
  if (x0 < origin[0] || y0 < origin[1] || x1 > origin[0] + size[0] || y1 > origin[1] + size[1] || x1 <= x0 || y1 <= y0)
    return false;
  MVLMcall probe{};
  clipCallToScissor(&probe, scissor);
  if (!probe.unclipped) return false;
  const bool ownSize = size[0] == tex->tex->Width() && size[1] == tex->tex->Height();
  if (!ownSize && !scaledCopy(tex, size[0], size[1])) return false;
  MVLMcall* call = allocCall();
  *call = probe;
  call->type = MVLM_COPY;
  call->image = paint->image;
  call->blendFunc = blendCompositeOperation(op);
  const int copy[6] = {x0, y0, x1 - x0, y1 - y0, x0 - origin[0], y0 - origin[1]};
  std::copy(copy, copy + 6, call->copy);
  if (!ownSize) std::copy(size, size + 2, call->scaled);
  return true;
}

// The paint's transform is affine, so the texture coordinates the image shader computes at each
// pixel are those of the corners, interpolated: the triangles carry them, and the uniforms no
// longer depend on where the image lies. Fills of one image in a row (the frames of a
// filmstrip) then have the same uniforms and draw as one call, and each pixel is spared the
// transform and the fringe's coverage.
bool MVLMcontext_vQuavermill_app::recordImageRectangle(const VLMpaint* paint, VLMcompositeOperationState op,
                                                       const VLMscissor* scissor, float fringe,
                                                       const VLMvertex* corners)
{
  MVLMtexture_vQuavermill_app* tex = findTexture(paint->image);
  if (!tex || !tex->tex) return false;
  int scaled[2] = {0, 0};
  if (_scaledTriangles) scaledCopyFor(tex, paint, corners, scaled);
  MVLMcall* call = allocCall();
  clipCallToScissor(call, scissor);
  std::copy(scaled, scaled + 2, call->scaled);
  call->type = MVLM_TRIANGLES;
  call->image = paint->image;
  call->blendFunc = blendCompositeOperation(op);
  const int v = allocVerts(6), u = v < 0 ? -1 : allocFragUniforms(1);
  if (u < 0)
  {
    dropCall();
    return true;
  }
  MVLMfragUniforms* frag = fragUniformAtIndex(u);
  convertPaintForFrag(frag, paint, scissor, 1.0f, fringe, -1.0f);
  const float* m = frag->paintMat;
  VLMvertex textured[4];
  for (int i = 0; i < 4; i++)
  {
    const float x = corners[i].x, y = corners[i].y;
    textured[i] = {x, y, (m[0] * x + m[4] * y + m[8]) / frag->extent[0],
                   (m[1] * x + m[5] * y + m[9]) / frag->extent[1]};
  }
  const VLMvertex triangles[6] = {textured[0], textured[1], textured[2], textured[0], textured[2], textured[3]};
  std::copy(triangles, triangles + 6, _buffers->verts + v);
  std::fill(frag->paintMat, frag->paintMat + 12, 0.0f);
  frag->extent[0] = frag->extent[1] = 0;
  frag->type = MVLM_SHADER_IMG;
  if (scaled[0] > 0) frag->texType = 0;  // a scaled copy's texels are premultiplied
  call->triangleOffset = v;
  call->triangleCount = 6;
  call->uniformOffset = u;
  mergeWithPreviousCall();
  return true;
}

// The size of the image's scaled copy that the rectangle draws from one texel per pixel, when
// the pattern is the image scaled to another size on pixel edges and the rectangle lies inside it.
void MVLMcontext_vQuavermill_app::scaledCopyFor(MVLMtexture_vQuavermill_app* tex, const VLMpaint* paint,
                                                const VLMvertex* corners, int* scaled)
{
  int size[2], origin[2];
  if (!patternPixels(paint, size, origin) || (size[0] == tex->tex->Width() && size[1] == tex->tex->Height())) return;
  const float r = _pixelRatio;
  for (int i = 0; i < 4; i++)
  {
    const float x = corners[i].x * r - float(origin[0]), y = corners[i].y * r - float(origin[1]);
    if (x < -kPixelTolerance || y < -kPixelTolerance || x > size[0] + kPixelTolerance || y > size[1] + kPixelTolerance)
      return;
  }
  if (scaledCopy(tex, size[0], size[1])) std::copy(size, size + 2, scaled);
}

// The image's copies in the frame being recorded become fills of their rectangle, blended as
// the texels now need: drawing happens at the flush, with the texels the image has then.
void MVLMcontext_vQuavermill_app::fillInsteadOfCopies(int image, bool scaledOnly)
{
  if (!_buffers) return;
  const MVLMtexture_vQuavermill_app* tex = findTexture(image);
  const float r = _pixelRatio;
  for (int i = 0; i < _buffers->ncalls; i++)
  {
    MVLMcall& call = _buffers->calls[size_t(i)];
    if (call.type != MVLM_COPY || call.image != image || (scaledOnly && call.scaled[0] < 1)) continue;
    call.type = MVLM_NONE;
    const int* c = call.copy;
    const int v = tex && tex->tex ? allocVerts(4) : -1, k = v < 0 ? -1 : allocIndexes(6);
    const int u = k < 0 ? -1 : allocFragUniforms(1);
    if (u < 0) continue;
    const float x0 = c[0] / r, y0 = c[1] / r, x1 = (c[0] + c[2]) / r, y1 = (c[1] + c[3]) / r;
    const VLMvertex corners[4] = {{x0, y0, 0.5f, 1}, {x0, y1, 0.5f, 1}, {x1, y1, 0.5f, 1}, {x1, y0, 0.5f, 1}};
    std::copy(corners, corners + 4, _buffers->verts + v);
    const uint32_t fan[6] = {uint32_t(v), uint32_t(v + 1), uint32_t(v + 2),
                             uint32_t(v), uint32_t(v + 2), uint32_t(v + 3)};
    std::copy(fan, fan + 6, _buffers->indexes + k);
    VLMpaint paint{};
    const float origin[2] = {float(c[0] - c[4]) / r, float(c[1] - c[5]) / r};
    const float xform[6] = {1, 0, 0, 1, origin[0], origin[1]};
    std::copy(xform, xform + 6, paint.xform);
    // A copy from a scaled copy draws the image at that copy's size.
    paint.extent[0] = float(call.scaled[0] > 0 ? call.scaled[0] : tex->tex->Width()) / r;
    paint.extent[1] = float(call.scaled[1] > 0 ? call.scaled[1] : tex->tex->Height()) / r;
    call.scaled[0] = call.scaled[1] = 0;
    paint.innerColor = paint.outerColor = VLMcolor{{{1, 1, 1, 1}}};
    paint.image = image;
    VLMscissor none{};
    none.extent[0] = none.extent[1] = -1;  // the call's scissor rectangle clips exactly
    convertPaintForFrag(fragUniformAtIndex(u), &paint, &none, 1 / r, 1 / r, -1.0f);
    call.type = MVLM_CONVEXFILL;
    call.indexOffset = k;
    call.indexCount = 6;
    call.strokeCount = 0;
    call.triangleCount = 0;
    call.uniformOffset = u;
  }
}

void MVLMcontext_vQuavermill_app::copyImage(const MVLMcall* call)
{
  std::shared_ptr<gpu::Texture> source = callTexture(call);
  if (!source) return;
  const int* c = call->copy;
  _renderEncoder->CopyTexture(source, {c[4], c[5], c[2], c[3]}, c[0], c[1]);
}

bool MVLMcontext_vQuavermill_app::firstCallCoversTarget(const gpu::Texture& color)
{
  if (!_buffers || _buffers->ncalls < 1) return false;
  const MVLMcall& call = _buffers->calls[0];
  const MVLMtexture_vQuavermill_app* tex = call.type == MVLM_COPY ? findTexture(call.image) : nullptr;
  // A copy from the target itself is skipped when drawn (CopyTexture).
  if (!tex || !tex->tex || !tex->opaque || tex->tex.get() == &color) return false;
  const int w = color.Width(), h = color.Height();
  const int* s = call.scissor;
  const bool scissorCovers = s[2] < 0 || (s[0] <= 0 && s[1] <= 0 && s[0] + s[2] >= w && s[1] + s[3] >= h);
  const int* c = call.copy;
  return scissorCovers && c[0] <= 0 && c[1] <= 0 && c[0] + c[2] >= w && c[1] + c[3] >= h;
}
