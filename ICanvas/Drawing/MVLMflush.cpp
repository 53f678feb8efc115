// The GPU renderer's flush: one render pass per Vellum frame into the bound framebuffer or the
// layer's next drawable, the stencil states and pipelines it draws with, and the draw sequence
// of each recorded call. The completion handler frees the frame's resources.
#include "ICanvas/Drawing/MVLMcontext.h"

#include <cmath>
#include <cstring>

#include "KIT/KIT_ThreadRole.h"

MVLMframebuffer* s_framebuffer = nullptr;

namespace {

gpu::DepthStencilDescriptor frontOnly(gpu::CompareFunction compare, gpu::StencilOperation fail,
                                      gpu::StencilOperation depthFail, gpu::StencilOperation pass)
{
  gpu::DepthStencilDescriptor d;
  d.hasFrontFaceStencil = true;
  d.frontFaceStencil = {compare, fail, depthFail, pass, 0xff, 0xff};
  return d;
}

}  // namespace

void MVLMcontext_vQuavermill_app::makeStencilStates()
{
  using C = gpu::CompareFunction;
  using O = gpu::StencilOperation;
  _defaultStencilState = device->NewDepthStencilState({});
  gpu::DepthStencilDescriptor shape = frontOnly(C::Always, O::Keep, O::Keep, O::IncrementWrap);
  shape.hasBackFaceStencil = true;
  shape.backFaceStencil = {C::Always, O::Keep, O::Keep, O::DecrementWrap, 0xff, 0xff};
  _fillShapeStencilState = device->NewDepthStencilState(shape);
  _fillAntiAliasStencilState = device->NewDepthStencilState(frontOnly(C::Equal, O::Keep, O::Keep, O::Zero));
  _fillStencilState = device->NewDepthStencilState(frontOnly(C::NotEqual, O::Zero, O::Zero, O::Zero));
  _strokeShapeStencilState = device->NewDepthStencilState(frontOnly(C::Equal, O::Keep, O::Keep, O::IncrementClamp));
  _strokeAntiAliasStencilState = device->NewDepthStencilState(frontOnly(C::Equal, O::Keep, O::Keep, O::Keep));
  _strokeClearStencilState = device->NewDepthStencilState(frontOnly(C::Always, O::Zero, O::Zero, O::Zero));
}

void MVLMcontext_vQuavermill_app::renderFlush()
{
  if (!_buffers || !_buffers->isBusy) return;
  if (_viewPortSize[0] == 0 || _viewPortSize[1] == 0) return renderCancel();
  MVLMbuffers_vQuavermill_app* frame = _buffers;
  std::shared_ptr<gpu::CommandBuffer> cb = _commandQueue->NewCommandBuffer();
  {
    std::lock_guard lock(frameMutex);
    frame->commandBuffer = cb;
  }
  cb->Enqueue();
  // The destructor waits for a frame as long as it holds its command buffer, so the handler gives
  // the frame back and lets go of the buffer under one lock: once it unlocks, it no longer touches
  // this context.
  cb->AddCompletedHandler([this, frame](gpu::CommandBuffer& done) {
    // The GPU layer's completion worker; the committing main thread when the device is lost.
    QM_ASSERT(kit::IsThreadRole(kit::ThreadRole::kWorker) || kit::IsThreadRole(kit::ThreadRole::kMain),
              "frames are given back by the GPU's completion handler only");
    std::lock_guard lock(frameMutex);
    frame->Reset();
    frame->isBusy.store(false, std::memory_order_release);
    _semaphore->release();
    if (frame->commandBuffer.get() == &done) frame->commandBuffer.reset();
  });

  // The target: our bound framebuffer, or else the layer's next drawable.
  std::shared_ptr<gpu::Texture> color;
  uint32_t size[2] = {_viewPortSize[0], _viewPortSize[1]};
  bool toLayer = !(s_framebuffer && s_framebuffer->ctx && vlmInternalParams(s_framebuffer->ctx)->userPtr == this);
  if (!toLayer)
  {
    frame->image = s_framebuffer->image;
    MVLMtexture_vQuavermill_app* tex = findTexture(s_framebuffer->image);
    color = tex ? tex->tex : nullptr;
    size[0] = color ? uint32_t(color->Width()) : 0;
    size[1] = color ? uint32_t(color->Height()) : 0;
  }
  if (size[0] == 0 || size[1] == 0) return renderCancel();
  updateStencilTextureToSize(size);

  std::shared_ptr<gpu::Drawable> drawable;
  if (toLayer)
  {
    // A layer whose drawable size nobody set takes the frame's.
    if (_metalLayer->DrawableWidth() < 1 || _metalLayer->DrawableHeight() < 1)
      _metalLayer->SetDrawableSize(int(size[0]), int(size[1]));
    drawable = _metalLayer->NextDrawable();
    color = drawable ? drawable->GetTexture() : nullptr;
  }
  // The frame as recorded, for the next one to compare with; valid once committed.
  if (!toLayer)
  {
    recordFrame(_lastFrame);
    _lastFrame.image = 0;
  }
  groupCalls();
  prepareBatches();
  markRecordedBytes();
  _renderEncoder = color ? renderCommandEncoderWithColorTexture(color) : nullptr;
  if (!_renderEncoder) return renderCancel();

  gpu::Region scissorSet = {0, 0, int(size[0]), int(size[1])};  // a fresh pass draws everywhere
  auto batch = frame->batches.begin();
  const int texelRun = _splitTexelRun ? leadingTexelRun() : 0;
  for (int i = 0; i < frame->ncalls; i++)
  {
    const MVLMcall* call = &frame->calls[size_t(i)];
    if (i > 0 && i == texelRun)
    {
      _renderEncoder->FlushDraws();
      _texelRunsSplit++;
    }
    const gpu::Region scissor = call->scissor[2] < 0
                                  ? gpu::Region{0, 0, int(size[0]), int(size[1])}
                                  : gpu::Region{call->scissor[0], call->scissor[1], call->scissor[2], call->scissor[3]};
    if (std::memcmp(&scissor, &scissorSet, sizeof scissor) != 0)
    {
      _renderEncoder->SetScissorRect(scissor);
      scissorSet = scissor;
    }
    updateRenderPipelineStatesForBlend(call->blendFunc, color->GetPixelFormat());
    if (batch != frame->batches.end() && batch->firstCall == i)
    {
      drawBatch(*batch);
      i += batch->ncalls - 1;
      ++batch;
      continue;
    }
    drawCall(call);
  }
  _renderEncoder->EndEncoding();
  _renderEncoder.reset();
  if (toLayer) cb->PresentDrawable(drawable);
  if (s_framebuffer)
    if (std::shared_ptr<gpu::BlitCommandEncoder> blit = cb->NewBlitCommandEncoder())
    {
      blit->SynchronizeResource(color);
      blit->EndEncoding();
    }
  const int target = frame->image;  // the completion handler may reset the frame once committed
  cb->Commit();
  if (!toLayer)
  {
    _lastFrame.image = target;
    _lastFrame.writes = ++_textureWrites;
  }
  // The frame is the GPU's until its completion handler gives it back: a flush without a new
  // frame begun must not commit it a second time.
  _buffers = nullptr;
}

// Only what the frame recorded reaches the GPU: the buffers keep the capacity of the largest
// frame so far, which a frame of one dirty control would otherwise copy whole.
void MVLMcontext_vQuavermill_app::markRecordedBytes()
{
  MVLMbuffers_vQuavermill_app& f = *_buffers;
  if (f.vertBuffer) f.vertBuffer->DidModifyRange(0, size_t(f.nverts) * sizeof(VLMvertex));
  if (f.indexBuffer) f.indexBuffer->DidModifyRange(0, size_t(f.nindexes) * size_t(_indexSize));
  if (f.uniformBuffer) f.uniformBuffer->DidModifyRange(0, size_t(f.nuniforms) * size_t(_fragSize));
}

void MVLMcontext_vQuavermill_app::drawCall(const MVLMcall* call)
{
  switch (call->type)
  {
    case MVLM_FILL: fill(call); break;
    case MVLM_CONVEXFILL: convexFill(call); break;
    case MVLM_STROKE: stroke(call); break;
    case MVLM_TRIANGLES: triangles(call); break;
    case MVLM_COPY: copyImage(call); break;
    default: break;
  }
}

void MVLMcontext_vQuavermill_app::updateStencilTextureToSize(const uint32_t* size)
{
  std::shared_ptr<gpu::Texture>& stencil = _buffers->stencilTexture;
  if (stencil && (uint32_t(stencil->Width()) < size[0] || uint32_t(stencil->Height()) < size[1])) stencil.reset();
  if (stencil) return;
  gpu::TextureDescriptor desc;
  desc.pixelFormat = gpu::PixelFormat::Stencil8;
  desc.width = int(size[0]);
  desc.height = int(size[1]);
  desc.usage = gpu::TextureUsageRenderTarget;
  desc.storageMode = gpu::StorageMode::Private;
  stencil = device->NewTexture(desc);
}

std::shared_ptr<gpu::RenderCommandEncoder>
MVLMcontext_vQuavermill_app::renderCommandEncoderWithColorTexture(const std::shared_ptr<gpu::Texture>& color)
{
  gpu::RenderPassDescriptor pass;
  pass.colorTexture = color;
  // A clear of the whole target is a pass over every pixel, which an opaque background
  // copied first would overwrite anyway.
  const bool clear = _clearBufferOnFlush && !firstCallCoversTarget(*color);
  pass.colorLoadAction = clear ? gpu::LoadAction::Clear : gpu::LoadAction::Load;
  pass.clearColor = {_clearColor[0], _clearColor[1], _clearColor[2], _clearColor[3]};
  pass.colorStoreAction = gpu::StoreAction::Store;
  _clearBufferOnFlush = false;
  // Clearing the stencil costs a pass over the whole target, which a frame of one dirty
  // control would pay in full, and a target with a stencil attached is drawn by the software
  // rasteriser's slower path: only frames that count windings in it have it.
  const bool stencil = usesStencil();
  pass.stencilTexture = stencil ? _buffers->stencilTexture : nullptr;
  pass.stencilLoadAction = stencil ? gpu::LoadAction::Clear : gpu::LoadAction::DontCare;
  pass.clearStencil = 0;
  pass.stencilStoreAction = gpu::StoreAction::DontCare;
  std::shared_ptr<gpu::RenderCommandEncoder> enc = _buffers->commandBuffer->NewRenderCommandEncoder(pass);
  if (!enc) return nullptr;
  enc->SetCullMode(gpu::CullMode::Back);
  enc->SetFrontFacingWinding(gpu::Winding::CounterClockwise);
  enc->SetStencilReferenceValue(0);
  enc->SetViewport({0, 0, double(_viewPortSize[0]), double(_viewPortSize[1]), 0, 1});
  enc->SetVertexBuffer(_buffers->vertBuffer, 0, 0);
  enc->SetVertexBuffer(_buffers->viewSizeBuffer, 0, 1);
  enc->SetFragmentBuffer(_buffers->uniformBuffer, 0, 0);
  return enc;
}

bool MVLMcontext_vQuavermill_app::usesStencil() const
{
  const bool strokes = _flags & VLM_FLAG_STENCIL_STROKES;
  for (int i = 0; i < _buffers->ncalls; i++)
  {
    const int type = _buffers->calls[size_t(i)].type;
    if (type == MVLM_FILL || (strokes && type == MVLM_STROKE)) return true;
  }
  return false;
}

bool MVLMcontext_vQuavermill_app::drawsTexels(const MVLMcall* call)
{
  const MVLMfragUniforms* frag = fragUniformAtIndex(call->uniformOffset);
  return _paintShaders && frag->type == MVLM_SHADER_IMG && call->scaled[0] > 0 && call->unclipped &&
         std::all_of(frag->innerCol, frag->innerCol + 4, [](float c) { return c == 1.0f; });
}

// How many calls the frame opens with that are copies or texel draws, when their texel draws
// cover enough pixels to pay for a flush and another call follows them; else 0.
int MVLMcontext_vQuavermill_app::leadingTexelRun()
{
  int run = 0;
  double area = 0;  // of the texel draws' triangles, in points
  while (run < _buffers->ncalls)
  {
    const MVLMcall* call = &_buffers->calls[size_t(run)];
    const bool draw = call->type == MVLM_TRIANGLES && drawsTexels(call);
    if (!draw && call->type != MVLM_COPY) break;
    for (int t = 0; draw && t + 2 < call->triangleCount; t += 3)
    {
      const VLMvertex* v = &_buffers->verts[size_t(call->triangleOffset + t)];
      area += std::abs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y)) / 2;
    }
    run++;
  }
  const bool pays = area > 0 && area * _pixelRatio * _pixelRatio >= _texelRunMinPixels;
  return pays && run < _buffers->ncalls ? run : 0;
}

void MVLMcontext_vQuavermill_app::updateRenderPipelineStatesForBlend(const MVLMblend& blend, gpu::PixelFormat format)
{
  if (_pipelineState && _stencilOnlyPipelineState && _piplelinePixelFormat == format && *_blendFunc == blend) return;
  if (takePipelineSet(blend, format)) return;
  gpu::RenderPipelineDescriptor desc;
  desc.colorPixelFormat = format;
  desc.stencilPixelFormat = gpu::PixelFormat::Stencil8;
  desc.vertexFunction = _vertexFunction;
  desc.fragmentFunction = _fragmentFunction;
  desc.vertexDescriptor = _vertexDescriptor;
  desc.blendingEnabled = true;
  desc.sourceRGBBlendFactor = blend.srcRGB;
  desc.sourceAlphaBlendFactor = blend.srcAlpha;
  desc.destinationRGBBlendFactor = blend.dstRGB;
  desc.destinationAlphaBlendFactor = blend.dstAlpha;
  *_blendFunc = blend;
  std::string error;
  _pipelineState = device->NewRenderPipelineState(desc, &error);
  checkError(error, "init pipeline state");
  for (int unclipped = 0; unclipped < 2; unclipped++)
    for (int type = 0; type < MVLM_PIPELINE_COUNT; type++)
    {
      desc.fragmentFunction = _paintFunctions[unclipped][type];
      error.clear();
      _paintPipelineStates[unclipped][type] =
        desc.fragmentFunction ? device->NewRenderPipelineState(desc, &error) : nullptr;
      checkError(error, "init paint pipeline state");
      desc.fragmentFunction = _coveredFunctions[unclipped][type];
      error.clear();
      _coveredPipelineStates[unclipped][type] =
        desc.fragmentFunction ? device->NewRenderPipelineState(desc, &error) : nullptr;
      checkError(error, "init covered paint pipeline state");
    }
  desc.vertexFunction = _batchVertexFunction;
  desc.vertexDescriptor = _batchVertexDescriptor;
  for (int edge = 0; edge < 2; edge++)
  {
    desc.fragmentFunction = _batchFunctions[edge];
    error.clear();
    _batchPipelineStates[edge] =
      desc.vertexFunction && desc.fragmentFunction ? device->NewRenderPipelineState(desc, &error) : nullptr;
    checkError(error, "init batch pipeline state");
  }
  desc.vertexFunction = _vertexFunction;
  desc.vertexDescriptor = _vertexDescriptor;
  desc.fragmentFunction = nullptr;
  desc.writeMask = gpu::ColorWriteMaskNone;
  error.clear();
  _stencilOnlyPipelineState = device->NewRenderPipelineState(desc, &error);
  checkError(error, "init pipeline stencil only state");
  _piplelinePixelFormat = format;
  keepPipelineSet();
}

void MVLMcontext_vQuavermill_app::keepPipelineSet()
{
  if (!_pipelineState || !_stencilOnlyPipelineState) return;
  constexpr size_t kMaxSets = 16;
  if (_pipelineSets.size() >= kMaxSets) _pipelineSets.erase(_pipelineSets.begin());
  PipelineSet set{_piplelinePixelFormat, *_blendFunc, _pipelineState, _stencilOnlyPipelineState, {}, {}, {}};
  std::copy(&_paintPipelineStates[0][0], &_paintPipelineStates[0][0] + 2 * MVLM_PIPELINE_COUNT, &set.paint[0][0]);
  std::copy(&_coveredPipelineStates[0][0], &_coveredPipelineStates[0][0] + 2 * MVLM_PIPELINE_COUNT, &set.covered[0][0]);
  std::copy(_batchPipelineStates, _batchPipelineStates + 2, set.batch);
  _pipelineSets.push_back(std::move(set));
}

bool MVLMcontext_vQuavermill_app::takePipelineSet(const MVLMblend& blend, gpu::PixelFormat format)
{
  for (const PipelineSet& set : _pipelineSets)
  {
    if (set.format != format || !(set.blend == blend)) continue;
    _pipelineState = set.main;
    _stencilOnlyPipelineState = set.stencilOnly;
    std::copy(&set.paint[0][0], &set.paint[0][0] + 2 * MVLM_PIPELINE_COUNT, &_paintPipelineStates[0][0]);
    std::copy(&set.covered[0][0], &set.covered[0][0] + 2 * MVLM_PIPELINE_COUNT, &_coveredPipelineStates[0][0]);
    std::copy(set.batch, set.batch + 2, _batchPipelineStates);
    *_blendFunc = blend;
    _piplelinePixelFormat = format;
    return true;
  }
  return false;
}

void MVLMcontext_vQuavermill_app::setPaintPipeline(const MVLMcall* call, bool covered)
{
  const MVLMfragUniforms* frag = fragUniformAtIndex(call->uniformOffset);
  int type = frag->type;
  if (type == MVLM_SHADER_FILLGRAD && std::equal(frag->innerCol, frag->innerCol + 4, frag->outerCol))
    type = MVLM_PIPELINE_SOLID;
  if (type == MVLM_SHADER_IMG && frag->texType == 2) type = MVLM_PIPELINE_ALPHA_TEXT;
  if (drawsTexels(call)) type = MVLM_PIPELINE_TEXELS;
  const int unclipped = call->unclipped ? 1 : 0;
  const auto& states = covered && _coveredWithoutEdge ? _coveredPipelineStates : _paintPipelineStates;
  const bool known = _paintShaders && type >= 0 && type < MVLM_PIPELINE_COUNT && states[unclipped][type];
  _renderEncoder->SetRenderPipelineState(known ? states[unclipped][type] : _pipelineState);
}

void MVLMcontext_vQuavermill_app::setUniforms(int uniformOffset, int image, const int* scaled)
{
  _renderEncoder->SetFragmentBufferOffset(size_t(uniformOffset), 0);
  MVLMtexture_vQuavermill_app* tex = image != 0 ? findTexture(image) : nullptr;
  const MVLMscaledCopy* copy = tex && scaled && scaled[0] > 0 ? tex->scaledAt(scaled) : nullptr;
  if (copy)
  {
    // Texel centres lie on pixel centres: the nearest texel is the one.
    _renderEncoder->SetFragmentTexture(copy->tex, 0);
    _renderEncoder->SetFragmentSamplerState(_pseudoSampler, 0);
  }
  else if (tex && tex->tex)
  {
    _renderEncoder->SetFragmentTexture(tex->tex, 0);
    _renderEncoder->SetFragmentSamplerState(tex->sampler, 0);
  }
  else
  {
    _renderEncoder->SetFragmentTexture(_pseudoTexture, 0);
    _renderEncoder->SetFragmentSamplerState(_pseudoSampler, 0);
  }
}

// ---- Draw sequences --------------------------------------------------------------------------

namespace {
constexpr gpu::PrimitiveType kStrip = gpu::PrimitiveType::TriangleStrip;
}

// The shape pass counts each pixel's winding in the stencil; the fringe goes where the count
// is 0 (outside), and the bounding quad colours every non-zero pixel and resets it.
void MVLMcontext_vQuavermill_app::fill(const MVLMcall* call)
{
  gpu::RenderCommandEncoder& enc = *_renderEncoder;
  enc.SetCullMode(gpu::CullMode::None);
  enc.SetDepthStencilState(_fillShapeStencilState);
  enc.SetRenderPipelineState(_stencilOnlyPipelineState);
  if (call->indexCount > 0)
    enc.DrawIndexedPrimitives(gpu::PrimitiveType::Triangle, call->indexCount, gpu::IndexType::UInt32,
                              _buffers->indexBuffer, size_t(call->indexOffset) * size_t(_indexSize));
  enc.SetCullMode(gpu::CullMode::Back);
  setPaintPipeline(call);
  setUniforms(call->uniformOffset, call->image);
  if ((_flags & VLM_FLAG_ANTIALIAS) && call->strokeCount > 0)
  {
    enc.SetDepthStencilState(_fillAntiAliasStencilState);
    enc.DrawPrimitives(kStrip, call->strokeOffset, call->strokeCount);
  }
  enc.SetDepthStencilState(_fillStencilState);
  setPaintPipeline(call, true);
  enc.DrawPrimitives(kStrip, call->triangleOffset, call->triangleCount);
  enc.SetDepthStencilState(_defaultStencilState);
}

void MVLMcontext_vQuavermill_app::convexFill(const MVLMcall* call)
{
  gpu::RenderCommandEncoder& enc = *_renderEncoder;
  setUniforms(call->uniformOffset, call->image);
  if (call->indexCount > 0)
  {
    setPaintPipeline(call, true);
    enc.DrawIndexedPrimitives(gpu::PrimitiveType::Triangle, call->indexCount, gpu::IndexType::UInt32,
                              _buffers->indexBuffer, size_t(call->indexOffset) * size_t(_indexSize));
  }
  if (call->strokeCount > 0)
  {
    setPaintPipeline(call);
    enc.DrawPrimitives(kStrip, call->strokeOffset, call->strokeCount);
  }
}

// With stencil strokes: the nearly opaque body once per pixel, then the anti-aliased edge
// where nothing was drawn yet, then the stencil is cleared without touching colour.
void MVLMcontext_vQuavermill_app::stroke(const MVLMcall* call)
{
  if (call->strokeCount < 1) return;
  gpu::RenderCommandEncoder& enc = *_renderEncoder;
  if (!(_flags & VLM_FLAG_STENCIL_STROKES))
  {
    setUniforms(call->uniformOffset, call->image);
    setPaintPipeline(call);
    enc.DrawPrimitives(kStrip, call->strokeOffset, call->strokeCount);
    return;
  }
  setUniforms(call->uniformOffset + _fragSize, call->image);
  enc.SetDepthStencilState(_strokeShapeStencilState);
  setPaintPipeline(call);
  enc.DrawPrimitives(kStrip, call->strokeOffset, call->strokeCount);
  setUniforms(call->uniformOffset, call->image);
  enc.SetDepthStencilState(_strokeAntiAliasStencilState);
  enc.DrawPrimitives(kStrip, call->strokeOffset, call->strokeCount);
  enc.SetDepthStencilState(_strokeClearStencilState);
  enc.SetRenderPipelineState(_stencilOnlyPipelineState);
  enc.DrawPrimitives(kStrip, call->strokeOffset, call->strokeCount);
  enc.SetDepthStencilState(_defaultStencilState);
}

void MVLMcontext_vQuavermill_app::triangles(const MVLMcall* call)
{
  setUniforms(call->uniformOffset, call->image, call->scaled);
  if (call->nearest && call->scaled[0] < 1)
  {
    _renderEncoder->SetFragmentSamplerState(_pseudoSampler, 0);
    _nearestDraws++;
  }
  setPaintPipeline(call);
  _renderEncoder->DrawPrimitives(gpu::PrimitiveType::Triangle, call->triangleOffset, call->triangleCount);
}
