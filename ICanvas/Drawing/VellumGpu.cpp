// The GPU renderer's record for Vellum: the twelve callbacks forward to the renderer object,
// and creation and deletion of a Vellum context drawing through it.
#include "ICanvas/Drawing/MVLMcontext.h"

namespace {

// The cast is right only because mtlvlm__renderParams stores exactly this type in userPtr. Storing
// another type there, even a base class pointer, would break all the callbacks below without a
// compile error.
MVLMcontext_vQuavermill_app* R(void* uptr) { return static_cast<MVLMcontext_vQuavermill_app*>(uptr); }

int renderCreate(void* uptr) { return R(uptr)->renderCreate(); }
int renderCreateTexture(void* uptr, int type, int w, int h, int imageFlags, const unsigned char* data)
{
  return R(uptr)->renderCreateTexture(type, w, h, imageFlags, data);
}
int renderDeleteTexture(void* uptr, int image) { return R(uptr)->renderDeleteTexture(image); }
int renderUpdateTexture(void* uptr, int image, int x, int y, int w, int h, const unsigned char* data)
{
  return R(uptr)->renderUpdateTexture(image, x, y, w, h, data);
}
int renderGetTextureSize(void* uptr, int image, int* w, int* h) { return R(uptr)->renderGetTextureSize(image, w, h); }
void renderViewport(void* uptr, float width, float height, float ratio)
{
  R(uptr)->renderViewport(width, height, ratio);
}
void renderCancel(void* uptr) { R(uptr)->renderCancel(); }
void renderFlush(void* uptr) { R(uptr)->renderFlush(); }
void renderFill(void* uptr, VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor, float fringe,
                const float* bounds, const VLMpath* paths, int npaths)
{
  R(uptr)->renderFill(paint, op, scissor, fringe, bounds, paths, npaths);
}
void renderStroke(void* uptr, VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor, float fringe,
                  float strokeWidth, const VLMpath* paths, int npaths)
{
  R(uptr)->renderStroke(paint, op, scissor, fringe, strokeWidth, paths, npaths);
}
void renderTriangles(void* uptr, VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor,
                     const VLMvertex* verts, int nverts, float fringe)
{
  R(uptr)->renderTriangles(paint, op, scissor, verts, nverts, fringe);
}
// Ends the ownership that began with the new in mtlvlm__renderParams. The record's userPtr dangles
// afterwards, so no other callback may follow.
void renderDelete(void* uptr) { delete R(uptr); }

}  // namespace

// The record is cleared before it is filled, so a field not set here is zero. vlmCreateMTL relies
// on this, since it passes an uninitialised record.
void mtlvlm__renderParams(std::shared_ptr<gpu::Layer> layer, int flags, VLMrenderParams* params)
{
  *params = {};
  // From here the record owns the renderer through a raw pointer, and only renderDelete frees it.
  params->userPtr = new MVLMcontext_vQuavermill_app(std::move(layer), flags);
  // Holds the masked bit, not a plain yes or no. vlmFill and vlmStroke test it together with the
  // state's shapeAntiAlias before they ask for a fringe.
  params->edgeAntiAlias = flags & VLM_FLAG_ANTIALIAS;
  params->renderCreate = renderCreate;
  params->renderCreateTexture = renderCreateTexture;
  params->renderDeleteTexture = renderDeleteTexture;
  params->renderUpdateTexture = renderUpdateTexture;
  params->renderGetTextureSize = renderGetTextureSize;
  params->renderViewport = renderViewport;
  params->renderCancel = renderCancel;
  params->renderFlush = renderFlush;
  params->renderFill = renderFill;
  params->renderStroke = renderStroke;
  params->renderTriangles = renderTriangles;
  params->renderDelete = renderDelete;
}

VLMcontext* vlmCreateMTL(std::shared_ptr<gpu::Layer> layer, int flags)
{
  // A local record: its address is good only during the vlmCreateInternal call. The context has a
  // record of its own, held by value.
  VLMrenderParams params;
  mtlvlm__renderParams(std::move(layer), flags, &params);
  return vlmCreateInternal(&params);
}

void vlmDeleteMTL(VLMcontext* ctx) { vlmDeleteInternal(ctx); }
