// The GPU renderer's call groups. Before the flush encodes a frame, its calls are sorted into
// layers: a call lies one layer above every earlier call it touches, or on the same layer when
// that call is of its draw state and one draw can take both in order (textured triangles).
// Calls of one layer touch no call of another state there, so within a layer they go by draw
// state (solid fills and strokes the batches take, triangles of one image and paint), and runs
// of like triangles (the knobs' frames, the labels' text) become one draw. Where pixels meet,
// painter's order still holds. The software rasteriser pays a fixed setup for every draw.
// Called by renderFlush (MVLMflush.cpp).
#include "ICanvas/Drawing/MVLMcontext.h"

#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// Calls a frame groups at most: the pass compares each call's box with every earlier one.
constexpr int kMaxGroupedCalls = 2048;

// Mixes whole 32-bit words of the bytes into the hash.
uint64_t mix(uint64_t h, const void* bytes, size_t n)
{
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i + 4 <= n; i += 4)
  {
    uint32_t w;
    std::memcpy(&w, p + i, 4);
    h = (h ^ w) * 0x100000001b3ull;
  }
  return h;
}

void extend(MVLMbox& box, const VLMvertex& v)
{
  box.x0 = std::min(box.x0, v.x);
  box.y0 = std::min(box.y0, v.y);
  box.x1 = std::max(box.x1, v.x);
  box.y1 = std::max(box.y1, v.y);
}

}  // namespace

// Pixels whose centres the call's triangles may cover: a pixel centre is never on the box's
// whole-pixel edges, so two boxes that only touch share none.
MVLMbox MVLMcontext_vQuavermill_app::callVertexBox(const MVLMcall& call) const
{
  const MVLMbuffers_vQuavermill_app& b = *_buffers;
  MVLMbox box = {1e30f, 1e30f, -1e30f, -1e30f};
  if (call.type == MVLM_NONE) return box;
  if (call.type == MVLM_COPY)
    return {float(call.copy[0]), float(call.copy[1]), float(call.copy[0] + call.copy[2]),
            float(call.copy[1] + call.copy[3])};
  for (int v = call.triangleOffset; v < call.triangleOffset + call.triangleCount; v++) extend(box, b.verts[v]);
  for (int v = call.strokeOffset; v < call.strokeOffset + call.strokeCount; v++) extend(box, b.verts[v]);
  for (int k = 0; k < call.indexCount; k++) extend(box, b.verts[b.indexes[call.indexOffset + k]]);
  const float r = _pixelRatio;
  return {std::floor(box.x0 * r), std::floor(box.y0 * r), std::ceil(box.x1 * r), std::ceil(box.y1 * r)};
}

// The box of the pixels the call may touch, its scissor included. A scissor rectangle that
// holds every pixel of an exactly clipped call clips nothing and is dropped, so that calls
// clipped each to a rectangle of their own can share a draw.
MVLMbox MVLMcontext_vQuavermill_app::touchedBox(MVLMcall& call) const
{
  MVLMbox box = callVertexBox(call);
  const int* s = call.scissor;
  if (s[2] < 0) return box;
  const MVLMbox scissor = {float(s[0]), float(s[1]), float(s[0] + s[2]), float(s[1] + s[3])};
  if (call.unclipped && call.type != MVLM_COPY && box.x0 >= scissor.x0 && box.y0 >= scissor.y0 &&
      box.x1 <= scissor.x1 && box.y1 <= scissor.y1)
  {
    call.scissor[0] = call.scissor[1] = 0;
    call.scissor[2] = call.scissor[3] = -1;
    return box;
  }
  return {std::max(box.x0, scissor.x0), std::max(box.y0, scissor.y0), std::min(box.x1, scissor.x1),
          std::min(box.y1, scissor.y1)};
}

bool MVLMcontext_vQuavermill_app::groupable(const MVLMcall& call)
{
  return batchable(call) || call.type == MVLM_TRIANGLES;
}

// What a call's shader reads of its uniforms: with the scissor rectangle clipping exactly, a
// per-paint shader skips the scissor edge, so calls clipped each to a rectangle of their own
// may share a record.
MVLMfragUniforms MVLMcontext_vQuavermill_app::drawnUniforms(const MVLMcall& call)
{
  MVLMfragUniforms u = *fragUniformAtIndex(call.uniformOffset);
  const bool edgeless = call.unclipped && _paintShaders &&
                        std::all_of(_paintFunctions[1], _paintFunctions[1] + MVLM_PIPELINE_COUNT,
                                    [](const auto& f) { return f != nullptr; });
  if (!edgeless) return u;
  std::fill(u.scissorMat, u.scissorMat + 12, 0.0f);
  u.scissorExt[0] = u.scissorExt[1] = u.scissorScale[0] = u.scissorScale[1] = 0;
  return u;
}

// Two calls that one draw can take: both in one batch, or triangles of one state.
bool MVLMcontext_vQuavermill_app::sameDrawState(const MVLMcall& a, const MVLMcall& b)
{
  if (!(a.blendFunc == b.blendFunc) || std::memcmp(a.scissor, b.scissor, sizeof a.scissor) != 0) return false;
  if (a.type != MVLM_TRIANGLES || b.type != MVLM_TRIANGLES) return batchable(a) && batchable(b);
  if (a.image != b.image || a.unclipped != b.unclipped || a.scaled[0] != b.scaled[0] || a.scaled[1] != b.scaled[1] ||
      a.nearest != b.nearest)
    return false;
  const MVLMfragUniforms ua = drawnUniforms(a), ub = drawnUniforms(b);
  return std::memcmp(&ua, &ub, sizeof ua) == 0;
}

// Equal for calls of one draw state (sameDrawState), else most likely not.
uint64_t MVLMcontext_vQuavermill_app::drawStateHash(const MVLMcall& call)
{
  uint64_t h = mix(0xcbf29ce484222325ull, &call.blendFunc, sizeof call.blendFunc);
  h = mix(h, call.scissor, sizeof call.scissor);
  if (call.type != MVLM_TRIANGLES) return h;
  const MVLMfragUniforms u = drawnUniforms(call);
  h = mix(h, &call.image, sizeof call.image);
  h = mix(h, call.scaled, sizeof call.scaled);
  h = mix(h, &u, sizeof u);
  return h + (call.nearest ? 2 : 0) + (call.unclipped ? 1 : 0);
}

// The first call of the call's draw state, or the call itself when it shares a draw with none.
int MVLMcontext_vQuavermill_app::drawStateKey(int i)
{
  const MVLMcall& call = _buffers->calls[size_t(i)];
  if (!groupable(call)) return i;
  const uint64_t h = drawStateHash(call);
  for (const auto& [hash, first] : _stateKeys)
    if (hash == h && sameDrawState(_buffers->calls[size_t(first)], call)) return first;
  _stateKeys.push_back({h, i});
  return i;
}

void MVLMcontext_vQuavermill_app::groupCalls()
{
  MVLMbuffers_vQuavermill_app& b = *_buffers;
  if (!_groupCalls || b.ncalls < 3 || b.ncalls > kMaxGroupedCalls) return;
  const size_t n = size_t(b.ncalls);
  _boxes.resize(n);
  _levels.resize(n);
  _keys.resize(n);
  _stateKeys.clear();
  for (size_t i = 0; i < n; i++)
  {
    _boxes[i] = touchedBox(b.calls[i]);
    _keys[i] = drawStateKey(int(i));
    const bool inOrder = b.calls[i].type == MVLM_TRIANGLES;  // one draw keeps their order
    int level = 0;
    for (size_t j = 0; j < i; j++)
      if (_levels[j] >= level && _boxes[j].overlaps(_boxes[i]))
        level = std::max(level, _levels[j] + (inOrder && _keys[j] == _keys[i] ? 0 : 1));
    _levels[i] = level;
  }
  _order.resize(n);
  std::iota(_order.begin(), _order.end(), 0);
  std::stable_sort(_order.begin(), _order.end(), [this](int x, int y) {
    return _levels[size_t(x)] != _levels[size_t(y)] ? _levels[size_t(x)] < _levels[size_t(y)]
                                                    : _keys[size_t(x)] < _keys[size_t(y)];
  });
  bool moved = false;
  for (size_t i = 0; i < n && !moved; i++) moved = _order[i] != int(i);
  if (moved)
  {
    _groupedOrder.resize(n);
    for (size_t i = 0; i < n; i++) _groupedOrder[i] = b.calls[size_t(_order[i])];
    std::copy(_groupedOrder.begin(), _groupedOrder.end(), b.calls.begin());
    _movedFrames++;
  }
  mergeTriangleRuns();
}

// Consecutive triangles of one state become one call, their vertices written again one after
// the other where they do not follow each other already.
void MVLMcontext_vQuavermill_app::mergeTriangleRuns()
{
  MVLMbuffers_vQuavermill_app& b = *_buffers;
  int out = 0;
  for (int i = 0; i < b.ncalls;)
  {
    int end = i + 1;
    bool contiguous = true;
    int nverts = b.calls[size_t(i)].triangleCount;
    while (b.calls[size_t(i)].type == MVLM_TRIANGLES && end < b.ncalls &&
           sameDrawState(b.calls[size_t(i)], b.calls[size_t(end)]))
    {
      const MVLMcall& prev = b.calls[size_t(end - 1)];
      contiguous = contiguous && prev.triangleOffset + prev.triangleCount == b.calls[size_t(end)].triangleOffset;
      nverts += b.calls[size_t(end++)].triangleCount;
    }
    const int v = end - i > 1 && !contiguous ? allocVerts(nverts) : -1;
    MVLMcall merged = b.calls[size_t(i)];
    if (end - i > 1 && (contiguous || v >= 0))
    {
      merged.triangleCount = nverts;
      for (int c = i, at = v; v >= 0 && c < end; c++)
      {
        const MVLMcall& call = b.calls[size_t(c)];
        std::copy(b.verts + call.triangleOffset, b.verts + call.triangleOffset + call.triangleCount, b.verts + at);
        at += call.triangleCount;
      }
      if (v >= 0) merged.triangleOffset = v;
      _groupedCalls += end - i;
    }
    else
      end = i + 1;
    b.calls[size_t(out++)] = merged;
    i = end;
  }
  b.ncalls = out;
}
