// The GPU renderer's repeated frames. A frame recorded for a framebuffer that is the same, call
// for call and byte for byte, as the last frame flushed into it, with no texture written since,
// would leave every pixel as it is when each place it draws on is first covered by opaque
// texels or an opaque colour: the drawing after that depends only on the frame. The back end
// drops such a frame instead of flushing it (an idle refresh that marks a control dirty whose
// drawing has not changed). Called by the flush, which keeps the record, and by the back end.
#include "ICanvas/Drawing/MVLMcontext.h"

#include <algorithm>
#include <cstring>

namespace {

struct PixelRect
{
  int x0, y0, x1, y1;
  bool Contains(const PixelRect& r) const { return x0 <= r.x0 && y0 <= r.y0 && x1 >= r.x1 && y1 >= r.y1; }
};

bool sameCall(const MVLMcall& a, const MVLMcall& b)
{
  return a.type == b.type && a.image == b.image && a.triangleOffset == b.triangleOffset &&
         a.triangleCount == b.triangleCount && a.indexOffset == b.indexOffset && a.indexCount == b.indexCount &&
         a.strokeOffset == b.strokeOffset && a.strokeCount == b.strokeCount && a.uniformOffset == b.uniformOffset &&
         a.blendFunc == b.blendFunc && std::equal(a.scissor, a.scissor + 4, b.scissor) && a.unclipped == b.unclipped &&
         std::equal(a.copy, a.copy + 6, b.copy) && std::equal(a.scaled, a.scaled + 2, b.scaled) &&
         a.nearest == b.nearest;
}

// What the call may touch: its scissor rectangle, or the whole target.
PixelRect touched(const MVLMcall& call, int width, int height)
{
  const int* s = call.scissor;
  if (s[2] < 0) return {0, 0, width, height};
  return {s[0], s[1], s[0] + s[2], s[1] + s[3]};
}

bool replacesColour(const MVLMblend& b)
{
  using B = gpu::BlendFactor;
  return b.srcRGB == B::One && b.srcAlpha == B::One && (b.dstRGB == B::OneMinusSourceAlpha || b.dstRGB == B::Zero) &&
         (b.dstAlpha == B::OneMinusSourceAlpha || b.dstAlpha == B::Zero);
}

}  // namespace

void MVLMcontext_vQuavermill_app::recordFrame(MVLMframeRecord& record) const
{
  const MVLMbuffers_vQuavermill_app& f = *_buffers;
  record.image = f.image;
  record.viewport[0] = _viewPortSize[0];
  record.viewport[1] = _viewPortSize[1];
  record.calls.assign(f.calls.begin(), f.calls.begin() + f.ncalls);
  record.verts.assign(f.verts, f.verts + f.nverts);
  record.indexes.assign(f.indexes, f.indexes + f.nindexes);
  // Only the records of the uniform slots; the rest of a slot is never written.
  record.uniforms.resize(size_t(f.nuniforms) * sizeof(MVLMfragUniforms));
  for (int i = 0; i < f.nuniforms; i++)
    std::memcpy(record.uniforms.data() + size_t(i) * sizeof(MVLMfragUniforms),
                f.uniforms + size_t(i) * size_t(_fragSize), sizeof(MVLMfragUniforms));
}

bool MVLMcontext_vQuavermill_app::sameAsRecord(const MVLMframeRecord& record) const
{
  const MVLMbuffers_vQuavermill_app& f = *_buffers;
  if (record.viewport[0] != _viewPortSize[0] || record.viewport[1] != _viewPortSize[1] ||
      record.calls.size() != size_t(f.ncalls) || record.verts.size() != size_t(f.nverts) ||
      record.indexes.size() != size_t(f.nindexes) ||
      record.uniforms.size() != size_t(f.nuniforms) * sizeof(MVLMfragUniforms))
    return false;
  for (int i = 0; i < f.ncalls; i++)
    if (!sameCall(record.calls[size_t(i)], f.calls[size_t(i)])) return false;
  if (f.nverts > 0 && std::memcmp(record.verts.data(), f.verts, sizeof(VLMvertex) * size_t(f.nverts)) != 0)
    return false;
  if (f.nindexes > 0 && std::memcmp(record.indexes.data(), f.indexes, sizeof(uint32_t) * size_t(f.nindexes)) != 0)
    return false;
  for (int i = 0; i < f.nuniforms; i++)
    if (std::memcmp(record.uniforms.data() + size_t(i) * sizeof(MVLMfragUniforms),
                    f.uniforms + size_t(i) * size_t(_fragSize), sizeof(MVLMfragUniforms)) != 0)
      return false;
  return true;
}

namespace {

// The call paints every pixel of rect with an opaque colour or opaque texels, whatever was there.
bool coversOpaquely(MVLMcontext_vQuavermill_app& renderer, const MVLMcall& call, const PixelRect& rect)
{
  if (call.type == MVLM_COPY)
  {
    const MVLMtexture_vQuavermill_app* tex = renderer.findTexture(call.image);
    const int* c = call.copy;
    return tex && tex->tex && tex->opaque && PixelRect{c[0], c[1], c[0] + c[2], c[1] + c[3]}.Contains(rect);
  }
  if (call.type != MVLM_CONVEXFILL || call.image != 0 || !call.unclipped || call.indexCount != 6 ||
      !replacesColour(call.blendFunc))
    return false;
  const MVLMfragUniforms* frag = renderer.fragUniformAtIndex(call.uniformOffset);
  if (frag->type != MVLM_SHADER_FILLGRAD || frag->innerCol[3] != 1.0f || frag->strokeMult < 1.0f ||
      !std::equal(frag->innerCol, frag->innerCol + 4, frag->outerCol))
    return false;
  // Two triangles over the corners of one rectangle, split along a diagonal, each point of it
  // inside the shape (full coverage: the anti-aliasing coordinates of the inside).
  const MVLMbuffers_vQuavermill_app& f = *renderer._buffers;
  const uint32_t* idx = f.indexes + call.indexOffset;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int i = 0; i < 6; i++)
  {
    if (idx[i] >= uint32_t(f.nverts)) return false;
    const VLMvertex& v = f.verts[idx[i]];
    if (v.u != 0.5f || v.v < 1.0f) return false;
    x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
  }
  unsigned omitted = 0;
  for (int t = 0; t < 2; t++)
  {
    unsigned corners = 0;
    for (int i = 0; i < 3; i++)
    {
      const VLMvertex& v = f.verts[idx[t * 3 + i]];
      const bool left = v.x == x0, right = v.x == x1, top = v.y == y0, bottom = v.y == y1;
      if (left == right || top == bottom) return false;
      corners |= 1u << ((right ? 1 : 0) + (bottom ? 2 : 0));
    }
    if (__builtin_popcount(corners) != 3) return false;
    omitted |= 15u & ~corners;
  }
  // Corners 0 and 3 (top left, bottom right) or 1 and 2 are opposite.
  if (omitted != 9u && omitted != 6u) return false;
  const float r = renderer._pixelRatio;
  return x0 * r <= float(rect.x0) && y0 * r <= float(rect.y0) && x1 * r >= float(rect.x1) && y1 * r >= float(rect.y1);
}

// Each place the frame draws on is first covered opaquely by one of its calls.
bool drawsOverItself(MVLMcontext_vQuavermill_app& renderer, int width, int height)
{
  const MVLMbuffers_vQuavermill_app& f = *renderer._buffers;
  std::vector<PixelRect> covered;
  for (int i = 0; i < f.ncalls; i++)
  {
    const MVLMcall& call = f.calls[size_t(i)];
    if (call.type == MVLM_NONE) continue;
    const PixelRect r = touched(call, width, height);
    if (r.x1 <= r.x0 || r.y1 <= r.y0) continue;
    if (coversOpaquely(renderer, call, r))
      covered.push_back(r);
    else if (std::none_of(covered.begin(), covered.end(), [&](const PixelRect& c) { return c.Contains(r); }))
      return false;
  }
  return true;
}

}  // namespace

bool MVLMcontext_vQuavermill_app::frameRepeats()
{
  if (!_buffers || !_buffers->isBusy || _clearBufferOnFlush || !s_framebuffer || !s_framebuffer->ctx ||
      vlmInternalParams(s_framebuffer->ctx)->userPtr != this)
    return false;
  const MVLMframeRecord& last = _lastFrame;
  if (last.image != s_framebuffer->image || last.writes != _textureWrites || !sameAsRecord(last)) return false;
  const MVLMtexture_vQuavermill_app* target = findTexture(last.image);
  if (!target || !target->tex || !drawsOverItself(*this, target->tex->Width(), target->tex->Height())) return false;
  _repeatedFrames++;
  return true;
}

bool mvlmFrameRepeats(VLMcontext* ctx)
{
  MVLMcontext_vQuavermill_app* r = mtlvlm__renderer(ctx);
  return r && r->frameRepeats();
}
