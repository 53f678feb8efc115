// A renderer for Vellum's CPU-side tests: it keeps what each callback receives (textures as
// byte arrays, and copies of every fill, stroke and triangle list), so the tests can check
// what Vellum submits without a GPU.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "ICanvas/Drawing/VellumInternal.h"

namespace vellumtest {

// Vellum is driven through a table of callbacks that write all they receive into one Recorder,
// reached through the user pointer. Texture callbacks keep a store of pixels keyed by id, draw
// callbacks append copies to one list in the order they come, and the others bump a counter, set a
// flag or answer from what is held. The table holds the Recorder's bare address, so the Recorder
// must neither move nor die while a context can still call it.
struct RecordedPath
{
  int count;
  bool closed;
  int convex;
  int winding;
  std::vector<VLMvertex> fill, stroke;
};

// Which fields mean something depends on kind: bounds and paths for Fill, strokeWidth and paths
// for Stroke, verts for Triangles. The others keep their zero or empty defaults.
struct RecordedCall
{
  enum Kind
  {
    Fill,
    Stroke,
    Triangles
  } kind;
  VLMpaint paint;
  VLMcompositeOperationState op;
  VLMscissor scissor;
  float fringe, strokeWidth = 0;
  float bounds[4] = {};
  std::vector<RecordedPath> paths;
  std::vector<VLMvertex> verts;
};

// Rows lie tightly packed from the top of data, four bytes a pixel for VLM_TEX_RGBA and one
// otherwise: an 8 x 2 RGBA texture holds 64 bytes.
struct Texture
{
  int type, w, h, flags;
  std::vector<unsigned char> data;
};

struct Recorder
{
  bool refuseCreate = false;
  // Compared with created, which deleting a texture doesn't lower: at 1, the first creation
  // succeeds and each later one returns 0.
  int refuseTextureAfter = -1;  // textures created before refusing; -1 never refuses
  // Ids start at 1 because 0 is what a refused creation returns, and a deleted texture's id isn't
  // given out again.
  int nextId = 1, created = 0, updates = 0, viewports = 0, flushes = 0, cancels = 0;
  bool deleted = false;
  std::map<int, Texture> textures;
  std::vector<RecordedCall> calls;

  // The lambdas capture nothing, so they convert to plain function pointers and reach the recorder
  // through u alone.
  VLMrenderParams Params(bool antiAlias = true)
  {
    VLMrenderParams p{};
    p.userPtr = this;
    p.edgeAntiAlias = antiAlias ? 1 : 0;
    p.renderCreate = [](void* u) { return static_cast<Recorder*>(u)->refuseCreate ? 0 : 1; };
    p.renderCreateTexture = [](void* u, int type, int w, int h, int flags, const unsigned char* data) {
      auto* r = static_cast<Recorder*>(u);
      if (r->refuseTextureAfter >= 0 && r->created >= r->refuseTextureAfter) return 0;
      ++r->created;
      Texture t{type, w, h, flags, std::vector<unsigned char>((size_t)w * h * (type == VLM_TEX_RGBA ? 4 : 1))};
      // Without data the pixels stay zero; with it, the source must hold the full w * h pixels.
      if (data) t.data.assign(data, data + t.data.size());
      r->textures[r->nextId] = t;
      return r->nextId++;
    };
    p.renderDeleteTexture = [](void* u, int image) { return (int)static_cast<Recorder*>(u)->textures.erase(image); };
    p.renderUpdateTexture = [](void* u, int image, int x, int y, int w, int h, const unsigned char* data) {
      auto* r = static_cast<Recorder*>(u);
      auto it = r->textures.find(image);
      if (it == r->textures.end()) return 0;
      Texture& t = it->second;
      int bpp = t.type == VLM_TEX_RGBA ? 4 : 1;
      // Source and target share one offset, so data is the whole texture's image, not just the
      // changed rectangle: in a one-byte texture 8 wide, pixel (2, 3) is byte 26 of both. The
      // rectangle must lie inside the texture.
      for (int row = y; row < y + h; ++row)
        for (int col = x * bpp; col < (x + w) * bpp; ++col) t.data[row * t.w * bpp + col] = data[row * t.w * bpp + col];
      ++r->updates;
      return 1;
    };
    p.renderGetTextureSize = [](void* u, int image, int* w, int* h) {
      auto* r = static_cast<Recorder*>(u);
      auto it = r->textures.find(image);
      if (it == r->textures.end()) return 0;
      *w = it->second.w;
      *h = it->second.h;
      return 1;
    };
    p.renderViewport = [](void* u, float, float, float) { ++static_cast<Recorder*>(u)->viewports; };
    p.renderCancel = [](void* u) { ++static_cast<Recorder*>(u)->cancels; };
    p.renderFlush = [](void* u) { ++static_cast<Recorder*>(u)->flushes; };
    p.renderFill = [](void* u, VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor, float fringe,
                      const float* bounds, const VLMpath* paths, int npaths) {
      RecordedCall c = Call(RecordedCall::Fill, paint, op, scissor, fringe);
      for (int i = 0; i < 4; ++i) c.bounds[i] = bounds[i];
      c.paths = Copy(paths, npaths);
      static_cast<Recorder*>(u)->calls.push_back(c);
    };
    p.renderStroke = [](void* u, VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor, float fringe,
                        float strokeWidth, const VLMpath* paths, int npaths) {
      RecordedCall c = Call(RecordedCall::Stroke, paint, op, scissor, fringe);
      c.strokeWidth = strokeWidth;
      c.paths = Copy(paths, npaths);
      static_cast<Recorder*>(u)->calls.push_back(c);
    };
    p.renderTriangles = [](void* u, VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor,
                           const VLMvertex* verts, int nverts, float fringe) {
      RecordedCall c = Call(RecordedCall::Triangles, paint, op, scissor, fringe);
      c.verts.assign(verts, verts + nverts);
      static_cast<Recorder*>(u)->calls.push_back(c);
    };
    // Only a flag is set, so the records can still be checked after the context is gone.
    p.renderDelete = [](void* u) { static_cast<Recorder*>(u)->deleted = true; };
    return p;
  }

  static RecordedCall Call(RecordedCall::Kind kind, const VLMpaint* paint, VLMcompositeOperationState op,
                           const VLMscissor* scissor, float fringe)
  {
    // Paint and scissor are copied by value, as the pointers are only borrowed for the callback.
    RecordedCall c;
    c.kind = kind;
    c.paint = *paint;
    c.op = op;
    c.scissor = *scissor;
    c.fringe = fringe;
    return c;
  }

  static std::vector<RecordedPath> Copy(const VLMpath* paths, int npaths)
  {
    std::vector<RecordedPath> out;
    for (int i = 0; i < npaths; ++i)
    {
      const VLMpath& p = paths[i];
      RecordedPath r;
      r.count = p.count;
      r.closed = p.closed != 0;
      r.convex = p.convex;
      r.winding = p.winding;
      // A path without a fill or stroke leaves that vector empty.
      if (p.fill) r.fill.assign(p.fill, p.fill + p.nfill);
      if (p.stroke) r.stroke.assign(p.stroke, p.stroke + p.nstroke);
      out.push_back(r);
    }
    return out;
  }
};

struct ContextDeleter
{
  void operator()(VLMcontext* ctx) const { vlmDeleteInternal(ctx); }
};

}  // namespace vellumtest
