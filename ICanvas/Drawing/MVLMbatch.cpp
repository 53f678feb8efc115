// The GPU renderer's batches: consecutive solid fills and strokes whose pixels do not overlap
// drawn in two draw calls (covered triangles, then edges and strokes) instead of one or two per
// call. The software rasteriser pays a fixed setup for each draw, more than the shading of a
// small shape. renderFlush finds them before it encodes and draws them (MVLMflush.cpp).
#include "ICanvas/Drawing/MVLMcontext.h"

#include <cstring>

namespace {

// The vertices a call draws from: its fill's indexed ones and its strip.
struct VertexRange
{
  int first, end;
};

VertexRange callVertices(const MVLMcall& call, const uint32_t* indexes)
{
  VertexRange r = {call.strokeOffset, call.strokeOffset + std::max(call.strokeCount, 0)};
  if (call.strokeCount < 1) r = {INT32_MAX, 0};
  if (call.type == MVLM_CONVEXFILL)
    for (int k = 0; k < call.indexCount; k++)
    {
      const int v = int(indexes[call.indexOffset + k]);
      r.first = std::min(r.first, v);
      r.end = std::max(r.end, v + 1);
    }
  return r;
}

int stripTriangles(const MVLMcall& call) { return std::max(call.strokeCount - 2, 0); }

// The size of a batch's slots: colours, then stroke multipliers, as the batch shader reads them.
constexpr int kSlotBytes = 2 * 4 * int(sizeof(float)) * kBatchSlots;

}  // namespace

bool MVLMcontext_vQuavermill_app::batchable(const MVLMcall& call)
{
  if (!_batches || !_paintShaders || !_coveredWithoutEdge || !_batchVertexFunction || !_batchFunctions[0] ||
      !_batchFunctions[1])
    return false;
  if ((call.type != MVLM_CONVEXFILL && call.type != MVLM_STROKE) || !call.unclipped || call.image != 0) return false;
  const MVLMfragUniforms* frag = fragUniformAtIndex(call.uniformOffset);
  return frag->type == MVLM_SHADER_FILLGRAD && std::equal(frag->innerCol, frag->innerCol + 4, frag->outerCol);
}

int MVLMcontext_vQuavermill_app::batchLength(int first)
{
  const MVLMbuffers_vQuavermill_app& b = *_buffers;
  const MVLMcall& head = b.calls[size_t(first)];
  std::vector<MVLMbox> boxes;
  int n = 0;
  for (; first + n < b.ncalls && n < kBatchSlots; n++)
  {
    const MVLMcall& call = b.calls[size_t(first + n)];
    if (!batchable(call) || !(call.blendFunc == head.blendFunc) ||
        std::memcmp(call.scissor, head.scissor, sizeof call.scissor) != 0)
      break;
    const MVLMbox box = callVertexBox(call);
    if (std::any_of(boxes.begin(), boxes.end(), [&](const MVLMbox& o) { return o.overlaps(box); })) break;
    boxes.push_back(box);
  }
  return n;
}

void MVLMcontext_vQuavermill_app::prepareBatches()
{
  _buffers->batches.clear();
  for (int i = 0; i < _buffers->ncalls;)
  {
    const int n = batchable(_buffers->calls[size_t(i)]) ? batchLength(i) : 0;
    if (n >= 2) recordBatch(i, n);
    i += std::max(n, 1);
  }
}

// Each vertex of the calls is written again with its call's slot after it; the fills'
// triangles and the strips' become indexed triangles, in the strips' own vertex order.
void MVLMcontext_vQuavermill_app::recordBatch(int first, int n)
{
  int nverts = 0, covered = 0, edges = 0;
  for (int c = first; c < first + n; c++)
  {
    const MVLMcall& call = _buffers->calls[size_t(c)];
    const VertexRange r = callVertices(call, _buffers->indexes);
    nverts += std::max(r.end - r.first, 0);
    covered += call.type == MVLM_CONVEXFILL ? call.indexCount : 0;
    edges += 3 * stripTriangles(call);
  }
  const int v = allocVerts(2 * nverts + 1), k = v < 0 ? -1 : allocIndexes(covered + edges);
  const int u = k < 0 ? -1 : allocFragUniforms(kSlotBytes / _fragSize);
  if (u < 0) return;
  MVLMbuffers_vQuavermill_app& b = *_buffers;
  const MVLMbatch batch = {first, n, k, covered, k + covered, edges, u};
  b.batches.push_back(batch);
  _batchedCalls += n;

  const int base = (v + 1) / 2;  // in batch vertices, two vertices wide
  VLMvertex* out = b.verts + 2 * base;
  uint32_t *coveredOut = b.indexes + batch.coveredOffset, *edgeOut = b.indexes + batch.edgeOffset;
  float* colors = reinterpret_cast<float*>(b.uniforms + u);
  float* strokeMults = colors + 4 * kBatchSlots;
  int next = base;
  for (int slot = 0; slot < n; slot++)
  {
    const MVLMcall& call = b.calls[size_t(first + slot)];
    const MVLMfragUniforms* frag = fragUniformAtIndex(call.uniformOffset);
    std::copy(frag->innerCol, frag->innerCol + 4, colors + 4 * slot);
    strokeMults[4 * slot] = frag->strokeMult;
    const VertexRange r = callVertices(call, b.indexes);
    for (int i = r.first; i < r.end; i++)
    {
      *out++ = b.verts[i];
      *out++ = {float(slot), 0, 0, 0};
    }
    const uint32_t shift = uint32_t(next - r.first);
    if (call.type == MVLM_CONVEXFILL)
      for (int i = 0; i < call.indexCount; i++) *coveredOut++ = b.indexes[call.indexOffset + i] + shift;
    for (int t = 0; t < stripTriangles(call); t++)
    {
      // A strip's odd triangles take their first two vertices the other way round.
      const uint32_t a = uint32_t(call.strokeOffset + t) + shift;
      *edgeOut++ = t % 2 ? a + 1 : a;
      *edgeOut++ = t % 2 ? a : a + 1;
      *edgeOut++ = a + 2;
    }
    next += std::max(r.end - r.first, 0);
  }
}

void MVLMcontext_vQuavermill_app::drawBatch(const MVLMbatch& batch)
{
  if (!_batchPipelineStates[0] || !_batchPipelineStates[1])
  {
    for (int i = batch.firstCall; i < batch.firstCall + batch.ncalls; i++) drawCall(&_buffers->calls[size_t(i)]);
    return;
  }
  gpu::RenderCommandEncoder& enc = *_renderEncoder;
  enc.SetVertexBuffer(_buffers->uniformBuffer, size_t(batch.uniformOffset), 2);
  const int counts[2] = {batch.coveredCount, batch.edgeCount}, offsets[2] = {batch.coveredOffset, batch.edgeOffset};
  for (int edge = 0; edge < 2; edge++)
  {
    if (counts[edge] < 1) continue;
    enc.SetRenderPipelineState(_batchPipelineStates[edge]);
    enc.DrawIndexedPrimitives(gpu::PrimitiveType::Triangle, counts[edge], gpu::IndexType::UInt32, _buffers->indexBuffer,
                              size_t(offsets[edge]) * size_t(_indexSize));
  }
}
