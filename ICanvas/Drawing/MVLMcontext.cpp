// The GPU renderer's object: creation, the frame's resources and their limit in flight, the
// growth of the per-frame buffers, the conversion of paints into the fragment-uniform record,
// and the recording of Vellum's fills, strokes and triangles as draw calls.
//
// Sections: creation and deletion · frames · buffers · blends and paints · recording.
#include "ICanvas/Drawing/MVLMcontext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "KIT/KIT_StartupTrace.h"

namespace {

constexpr int kMinVerts = 4096, kMinIndexes = 4096, kMinUniforms = 128, kMinCalls = 128;
constexpr float kStencilStrokeThreshold = 1.0f - 0.5f / 255.0f;

// A 2 x 3 transform as the three std140 columns of a 3 x 3 matrix.
void xformToMat3x4(float* m, const float* t)
{
  const float cols[12] = {t[0], t[1], 0, 0, t[2], t[3], 0, 0, t[4], t[5], 1, 0};
  std::memcpy(m, cols, sizeof cols);
}

void premulColor(float* out, const VLMcolor& c)
{
  out[0] = c.r * c.a;
  out[1] = c.g * c.a;
  out[2] = c.b * c.a;
  out[3] = c.a;
}

// Grows a frame's GPU buffer to hold count + n elements, keeping the first count; the new
// capacity adds half the old one. False when the device cannot make the buffer.
bool growBuffer(gpu::Device& device, std::shared_ptr<gpu::Buffer>& buffer, int& capacity, int count, int n, int minimum,
                int elementSize)
{
  if (count + n <= capacity) return true;
  int grown = std::max(count + n, minimum) + capacity / 2;
  std::shared_ptr<gpu::Buffer> bigger = device.NewBuffer(size_t(grown) * elementSize);
  if (!bigger) return false;
  if (buffer && count > 0) std::memcpy(bigger->Contents(), buffer->Contents(), size_t(count) * elementSize);
  buffer = std::move(bigger);
  capacity = grown;
  return true;
}

// Takes n elements of a frame's buffer: the index of the first, or -1.
template <class T>
int allocElements(gpu::Device& device, std::shared_ptr<gpu::Buffer>& buffer, T*& contents, int& capacity, int& count,
                  int n, int minimum, int elementSize)
{
  if (!growBuffer(device, buffer, capacity, count, n, minimum, elementSize)) return -1;
  if (buffer) contents = static_cast<T*>(buffer->Contents());
  int first = count;
  count += n;
  return first;
}

}  // namespace

// ---- Creation and deletion -------------------------------------------------------------------

MVLMcontext_vQuavermill_app::MVLMcontext_vQuavermill_app(std::shared_ptr<gpu::Layer> layer, int flags)
    : _flags(flags), _metalLayer(std::move(layer))
{}

bool MVLMcontext_vQuavermill_app::renderCreate()
{
  if (!_metalLayer) return false;
  if (!_metalLayer->GetDevice()) _metalLayer->SetDevice(gpu::Device::CreateSystemDefault());
  device = _metalLayer->GetDevice();
  if (!device) return false;
  kit::StartupMark("GPU device made");
  _metalLayer->SetOpaque(false);

  std::string error;
  std::shared_ptr<gpu::Library> library = device->NewLibrary(mvlm_shader_source, &error);
  checkError(error, "init library");
  kit::StartupMark("shaders compiled");
  if (!library) return false;
  _vertexFunction = library->NewFunction("vertexShader");
  const bool aa = _flags & VLM_FLAG_ANTIALIAS;
  _fragmentFunction = library->NewFunction(aa ? "fragmentShaderAA" : "fragmentShader");
  // Stencil strokes need the stroke threshold, which only the general shader tests.
  if (!(_flags & VLM_FLAG_STENCIL_STROKES))
    for (int unclipped = 0; unclipped < 2; unclipped++)
    {
      const std::string suffix = std::string(aa ? "AA" : "") + (unclipped ? "Unclipped" : "");
      _paintFunctions[unclipped][MVLM_SHADER_FILLGRAD] = library->NewFunction("fragmentShaderGradient" + suffix);
      _paintFunctions[unclipped][MVLM_PIPELINE_SOLID] = library->NewFunction("fragmentShaderSolid" + suffix);
      _paintFunctions[unclipped][MVLM_SHADER_FILLIMG] = library->NewFunction("fragmentShaderImage" + suffix);
      _paintFunctions[unclipped][MVLM_SHADER_IMG] =
        library->NewFunction(unclipped ? "fragmentShaderTextUnclipped" : "fragmentShaderText");
      _paintFunctions[unclipped][MVLM_PIPELINE_ALPHA_TEXT] =
        library->NewFunction(unclipped ? "fragmentShaderAlphaTextUnclipped" : "fragmentShaderAlphaText");
      // Pixels a fill covers wholly have an edge coverage of exactly 1: their shaders skip it.
      const std::string covered = unclipped ? "Unclipped" : "";
      _coveredFunctions[unclipped][MVLM_SHADER_FILLGRAD] = library->NewFunction("fragmentShaderGradient" + covered);
      _coveredFunctions[unclipped][MVLM_PIPELINE_SOLID] = library->NewFunction("fragmentShaderSolid" + covered);
      _coveredFunctions[unclipped][MVLM_SHADER_FILLIMG] = library->NewFunction("fragmentShaderImage" + covered);
      _coveredFunctions[unclipped][MVLM_SHADER_IMG] = _paintFunctions[unclipped][MVLM_SHADER_IMG];
      _coveredFunctions[unclipped][MVLM_PIPELINE_ALPHA_TEXT] = _paintFunctions[unclipped][MVLM_PIPELINE_ALPHA_TEXT];
    }
  if (aa && !(_flags & VLM_FLAG_STENCIL_STROKES))
  {
    _batchVertexFunction = library->NewFunction("batchVertexShader");
    _batchFunctions[0] = library->NewFunction("batchFragmentShader");
    _batchFunctions[1] = library->NewFunction("batchFragmentShaderAA");
  }
  // Drawn as they are, texels have no scissor edge.
  _paintFunctions[1][MVLM_PIPELINE_TEXELS] = library->NewFunction("fragmentShaderTexels");
  _commandQueue = device->NewCommandQueue();

  _maxBuffers = _flags & VLM_FLAG_TRIPLE_BUFFER ? 3 : _flags & VLM_FLAG_DOUBLE_BUFFER ? 2 : 1;
  for (int i = 0; i < _maxBuffers; i++) _cbuffers.push_back(std::make_unique<MVLMbuffers_vQuavermill_app>());
  _clearBufferOnFlush = false;
  _semaphore = std::make_unique<std::counting_semaphore<16>>(_maxBuffers);

  _vertexDescriptor = {};
  _vertexDescriptor.attributes[0] = {gpu::VertexFormat::Float2, offsetof(VLMvertex, x), 0};
  _vertexDescriptor.attributes[1] = {gpu::VertexFormat::Float2, offsetof(VLMvertex, u), 0};
  _vertexDescriptor.layouts[0].stride = sizeof(VLMvertex);
  // A batch's vertex is two vertices wide: the vertex, then its call's slot.
  _batchVertexDescriptor = _vertexDescriptor;
  _batchVertexDescriptor.attributes[2] = {gpu::VertexFormat::Float, sizeof(VLMvertex), 0};
  _batchVertexDescriptor.layouts[0].stride = 2 * sizeof(VLMvertex);

  _textureId = 0;
  _textures.clear();
  _pseudoSampler = device->NewSamplerState({});
  _blendFunc = std::make_unique<MVLMblend>(MVLMblend{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSourceAlpha,
                                                     gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSourceAlpha});
  makeStencilStates();
  return _vertexFunction && _fragmentFunction && _commandQueue;
}

// Frames still on the GPU finish first: their completion handlers reach into this object.
MVLMcontext_vQuavermill_app::~MVLMcontext_vQuavermill_app()
{
  for (auto& frame : _cbuffers)
  {
    std::shared_ptr<gpu::CommandBuffer> cb;
    {
      std::lock_guard lock(frameMutex);
      cb = frame->commandBuffer;
    }
    if (cb) cb->WaitUntilCompleted();
  }
  if (_metalLayer) _metalLayer->SetDevice(nullptr);
}

void MVLMcontext_vQuavermill_app::checkError(const std::string& error, const char* message) const
{
  if ((_flags & VLM_FLAG_DEBUG) && !error.empty()) std::printf("Error occurs after %s: %s\n", message, error.c_str());
}

// ---- Frames ----------------------------------------------------------------------------------

void MVLMbuffers_vQuavermill_app::Reset()
{
  image = 0;
  ncalls = nindexes = nverts = nuniforms = 0;
  batches.clear();
}

void MVLMcontext_vQuavermill_app::renderViewport(float width, float height, float devicePixelRatio)
{
  _viewPortSize[0] = uint32_t(width * devicePixelRatio);
  _viewPortSize[1] = uint32_t(height * devicePixelRatio);
  _pixelRatio = devicePixelRatio;
  _frameSerial++;
  renderCancel();  // a frame begun and never flushed gives its slot back
  _semaphore->acquire();
  for (auto& frame : _cbuffers)
    if (!frame->isBusy.load(std::memory_order_acquire))
    {
      frame->isBusy = true;
      _buffers = frame.get();
      break;
    }
  if (!_buffers) return;
  if (!_buffers->viewSizeBuffer) _buffers->viewSizeBuffer = device->NewBuffer(sizeof(float) * 2);
  if (_buffers->viewSizeBuffer)
  {
    float size[2] = {width, height};
    std::memcpy(_buffers->viewSizeBuffer->Contents(), size, sizeof size);
  }
}

// Only a frame that was taken is given back: a stray cancel must not let a fourth frame in.
void MVLMcontext_vQuavermill_app::renderCancel()
{
  if (!_buffers || !_buffers->isBusy) return;
  {
    std::lock_guard lock(frameMutex);
    _buffers->commandBuffer.reset();
  }
  _buffers->Reset();
  _buffers->isBusy.store(false, std::memory_order_release);
  _buffers = nullptr;
  _semaphore->release();
}

// ---- Buffers ---------------------------------------------------------------------------------

int MVLMcontext_vQuavermill_app::allocVerts(int n)
{
  MVLMbuffers_vQuavermill_app& b = *_buffers;
  return allocElements(*device, b.vertBuffer, b.verts, b.cverts, b.nverts, n, kMinVerts, sizeof(VLMvertex));
}

int MVLMcontext_vQuavermill_app::allocIndexes(int n)
{
  MVLMbuffers_vQuavermill_app& b = *_buffers;
  return allocElements(*device, b.indexBuffer, b.indexes, b.cindexes, b.nindexes, n, kMinIndexes, _indexSize);
}

// Answers a byte offset.
int MVLMcontext_vQuavermill_app::allocFragUniforms(int n)
{
  MVLMbuffers_vQuavermill_app& b = *_buffers;
  int first = allocElements(*device, b.uniformBuffer, b.uniforms, b.cuniforms, b.nuniforms, n, kMinUniforms, _fragSize);
  return first < 0 ? -1 : first * _fragSize;
}

MVLMfragUniforms* MVLMcontext_vQuavermill_app::fragUniformAtIndex(int offset)
{
  return reinterpret_cast<MVLMfragUniforms*>(_buffers->uniforms + offset);
}

MVLMcall* MVLMcontext_vQuavermill_app::allocCall()
{
  MVLMbuffers_vQuavermill_app& b = *_buffers;
  int ccalls = int(b.calls.size());
  if (b.ncalls >= ccalls) b.calls.resize(size_t(std::max(b.ncalls + 1, kMinCalls) + ccalls / 2));
  MVLMcall* call = &b.calls[size_t(b.ncalls++)];
  *call = {};
  return call;
}

// A scissor whose edges are pixel edges clips as the shader's anti-aliased edge would: every
// pixel centre lies half a pixel or more inside (covered) or outside (not). The GL scissor
// rectangle then does all the clipping, and the shader skips its per-pixel scissor work.
void MVLMcontext_vQuavermill_app::clipCallToScissor(MVLMcall* call, const VLMscissor* s) const
{
  call->scissor[0] = call->scissor[1] = 0;
  call->scissor[2] = call->scissor[3] = -1;
  call->unclipped = true;
  if (!s || s->extent[0] < -0.5f || s->extent[1] < -0.5f) return;
  call->unclipped = false;
  const float* t = s->xform;
  const float hx = std::fabs(t[0]) * s->extent[0] + std::fabs(t[2]) * s->extent[1];
  const float hy = std::fabs(t[1]) * s->extent[0] + std::fabs(t[3]) * s->extent[1];
  if (t[1] == 0 && t[2] == 0)
  {
    const float edges[4] = {(t[4] - hx) * _pixelRatio, (t[5] - hy) * _pixelRatio, (t[4] + hx) * _pixelRatio,
                            (t[5] + hy) * _pixelRatio};
    if (std::all_of(edges, edges + 4,
                    [](float e) { return std::fabs(e - std::round(e)) < 1e-3f && e > -1e7f && e < 1e7f; }))
    {
      call->scissor[0] = int(std::round(edges[0]));
      call->scissor[1] = int(std::round(edges[1]));
      call->scissor[2] = std::max(int(std::round(edges[2])) - call->scissor[0], 0);
      call->scissor[3] = std::max(int(std::round(edges[3])) - call->scissor[1], 0);
      call->unclipped = true;
      return;
    }
  }
  // A pixel more on each side: the shader's scissor edge is anti-aliased across one.
  auto pixel = [this](float v, float towards) {
    return std::clamp(towards < 0 ? std::floor(v * _pixelRatio) - 1 : std::ceil(v * _pixelRatio) + 1, -1.0f, 1e7f);
  };
  const float x0 = pixel(t[4] - hx, -1), y0 = pixel(t[5] - hy, -1), x1 = pixel(t[4] + hx, 1), y1 = pixel(t[5] + hy, 1);
  call->scissor[0] = int(x0);
  call->scissor[1] = int(y0);
  call->scissor[2] = int(x1 - x0);
  call->scissor[3] = int(y1 - y0);
}

void MVLMcontext_vQuavermill_app::dropCall()
{
  if (_buffers->ncalls > 0) _buffers->ncalls--;
}

// ---- Blends and paints -----------------------------------------------------------------------

MVLMblend MVLMcontext_vQuavermill_app::blendCompositeOperation(VLMcompositeOperationState op) const
{
  auto factor = [](int f, bool& ok) {
    using B = gpu::BlendFactor;
    switch (f)
    {
      case VLM_FACTOR_ZERO: return B::Zero;
      case VLM_FACTOR_ONE: return B::One;
      case VLM_FACTOR_SRC_COLOR: return B::SourceColor;
      case VLM_FACTOR_ONE_MINUS_SRC_COLOR: return B::OneMinusSourceColor;
      case VLM_FACTOR_DST_COLOR: return B::DestinationColor;
      case VLM_FACTOR_ONE_MINUS_DST_COLOR: return B::OneMinusDestinationColor;
      case VLM_FACTOR_SRC_ALPHA: return B::SourceAlpha;
      case VLM_FACTOR_ONE_MINUS_SRC_ALPHA: return B::OneMinusSourceAlpha;
      case VLM_FACTOR_DST_ALPHA: return B::DestinationAlpha;
      case VLM_FACTOR_ONE_MINUS_DST_ALPHA: return B::OneMinusDestinationAlpha;
      case VLM_FACTOR_SRC_ALPHA_SATURATE: return B::SourceAlphaSaturated;
      default: ok = false; return B::Zero;
    }
  };
  bool ok = true;
  MVLMblend blend{factor(op.srcRGB, ok), factor(op.dstRGB, ok), factor(op.srcAlpha, ok), factor(op.dstAlpha, ok)};
  if (ok) return blend;
  return {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSourceAlpha, gpu::BlendFactor::One,
          gpu::BlendFactor::OneMinusSourceAlpha};
}

int MVLMcontext_vQuavermill_app::texType(const MVLMtexture_vQuavermill_app& tex)
{
  if (tex.type != VLM_TEX_RGBA) return 2;
  return tex.flags & VLM_IMG_PREMULTIPLIED ? 0 : 1;
}

bool MVLMcontext_vQuavermill_app::convertPaintForFrag(MVLMfragUniforms* frag, const VLMpaint* paint,
                                                      const VLMscissor* scissor, float width, float fringe,
                                                      float strokeThr)
{
  std::memset(frag, 0, sizeof *frag);
  premulColor(frag->innerCol, paint->innerColor);
  premulColor(frag->outerCol, paint->outerColor);
  if (scissor->extent[0] < -0.5f || scissor->extent[1] < -0.5f)
  {
    frag->scissorExt[0] = frag->scissorExt[1] = 1.0f;
    frag->scissorScale[0] = frag->scissorScale[1] = 1.0f;
  }
  else
  {
    const float* t = scissor->xform;
    float inverse[6];
    vlmTransformInverse(inverse, t);
    xformToMat3x4(frag->scissorMat, inverse);
    frag->scissorExt[0] = scissor->extent[0];
    frag->scissorExt[1] = scissor->extent[1];
    frag->scissorScale[0] = std::sqrt(t[0] * t[0] + t[2] * t[2]) / fringe;
    frag->scissorScale[1] = std::sqrt(t[1] * t[1] + t[3] * t[3]) / fringe;
  }
  frag->extent[0] = paint->extent[0];
  frag->extent[1] = paint->extent[1];
  frag->strokeMult = (width * 0.5f + fringe * 0.5f) / fringe;
  frag->strokeThr = strokeThr;

  float inverse[6];
  if (paint->image != 0)
  {
    MVLMtexture_vQuavermill_app* tex = findTexture(paint->image);
    if (!tex) return false;
    frag->type = MVLM_SHADER_FILLIMG;
    const float* t = paint->xform;
    if (tex->flags & VLM_IMG_FLIP_Y)
    {
      const float flipped[6] = {
        t[0], t[1], -t[2], -t[3], t[4] + t[2] * paint->extent[1], t[5] + t[3] * paint->extent[1]};
      vlmTransformInverse(inverse, flipped);
    }
    else
      vlmTransformInverse(inverse, t);
    frag->texType = texType(*tex);
  }
  else
  {
    frag->type = MVLM_SHADER_FILLGRAD;
    frag->radius = paint->radius;
    frag->feather = paint->feather;
    vlmTransformInverse(inverse, paint->xform);
  }
  xformToMat3x4(frag->paintMat, inverse);
  return true;
}

// ---- Recording -------------------------------------------------------------------------------

namespace {

struct PathCounts
{
  int fillVerts = 0, fanIndexes = 0, stripVerts = 0;
};

PathCounts countPaths(const VLMpath* paths, int npaths)
{
  PathCounts c;
  for (int i = 0; i < npaths; i++)
  {
    if (paths[i].nfill > 2)
    {
      c.fillVerts += paths[i].nfill;
      c.fanIndexes += (paths[i].nfill - 2) * 3;
    }
    if (paths[i].nstroke > 0) c.stripVerts += paths[i].nstroke + 2;
  }
  return c;
}

// A fill's triangles fanned out from its first point; returns the next free index.
uint32_t* writeFan(uint32_t* out, uint32_t first, int n)
{
  for (int j = 2; j < n; j++)
  {
    *out++ = first;
    *out++ = first + uint32_t(j - 1);
    *out++ = first + uint32_t(j);
  }
  return out;
}

// A convex fill's points i to j as triangles: the one through i, j and the point halfway,
// then each half the same way. A fan's triangles all reach across the shape, and the
// rasteriser pays for a triangle's edges over every block of pixels they cross; halves leave
// short edges inside. Both cover the same pixels, with the fan's winding.
uint32_t* writeHalves(uint32_t* out, uint32_t first, int i, int j)
{
  if (j - i < 2) return out;
  const int m = (i + j) / 2;
  *out++ = first + uint32_t(i);
  *out++ = first + uint32_t(m);
  *out++ = first + uint32_t(j);
  out = writeHalves(out, first, i, m);
  return writeHalves(out, first, m, j);
}

// Appends each path's strip, with its first and last vertex repeated, so that all paths form
// one strip joined by degenerate triangles. Returns the next free vertex.
VLMvertex* writeStrips(VLMvertex* dst, const VLMpath* paths, int npaths)
{
  for (int i = 0; i < npaths; i++)
  {
    const VLMpath& p = paths[i];
    if (p.nstroke <= 0) continue;
    *dst++ = p.stroke[0];
    std::memcpy(dst, p.stroke, sizeof(VLMvertex) * size_t(p.nstroke));
    dst += p.nstroke;
    *dst++ = p.stroke[p.nstroke - 1];
  }
  return dst;
}

}  // namespace

void MVLMcontext_vQuavermill_app::renderFill(VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor,
                                             float fringe, const float* bounds, const VLMpath* paths, int npaths)
{
  if (!_buffers || recordImageCopy(paint, op, scissor, fringe, bounds, paths, npaths)) return;
  // A rectangle on pixel edges is drawn as its two triangles, without the fringe's eight, when
  // the fringe's clear pixels leave the destination as it is.
  const MVLMblend blend = blendCompositeOperation(op);
  auto keeps = [](gpu::BlendFactor f) {
    return f == gpu::BlendFactor::One || f == gpu::BlendFactor::OneMinusSourceAlpha;
  };
  VLMvertex corners[4];
  VLMpath rectangle;
  if (keeps(blend.dstRGB) && keeps(blend.dstAlpha) &&
      mvlmPixelRectangle(paths, npaths, bounds, fringe, _pixelRatio, corners))
  {
    if (paint->image != 0 && _imageRectanglesAsTriangles && recordImageRectangle(paint, op, scissor, fringe, corners))
      return;
    rectangle = paths[0];
    rectangle.fill = corners;
    rectangle.stroke = nullptr;
    rectangle.nstroke = 0;
    paths = &rectangle;
  }
  MVLMcall* call = allocCall();
  clipCallToScissor(call, scissor);
  call->type = MVLM_FILL;
  call->triangleCount = 4;
  call->image = paint->image;
  call->blendFunc = blend;
  if (npaths == 1 && paths[0].convex)
  {
    call->type = MVLM_CONVEXFILL;
    call->triangleCount = 0;
  }
  PathCounts c = countPaths(paths, npaths);
  int v = allocVerts(c.fillVerts + c.stripVerts + call->triangleCount);
  int i = v < 0 ? -1 : allocIndexes(c.fanIndexes);
  if (v < 0 || i < 0) return dropCall();
  call->indexOffset = i;
  call->indexCount = c.fanIndexes;
  call->strokeOffset = v + c.fillVerts + call->triangleCount + 1;
  call->strokeCount = c.stripVerts - 2;

  // Only where every pixel inside gets the same colour: a paint or scissor edge interpolated
  // over other triangles may round the other way at a texel's or pixel's edge.
  const bool solid = paint->image == 0 && std::memcmp(&paint->innerColor, &paint->outerColor, sizeof(VLMcolor)) == 0;
  const bool halves = _halvedConvexFills && call->type == MVLM_CONVEXFILL && solid && call->unclipped;
  VLMvertex* verts = _buffers->verts;
  uint32_t* indexes = _buffers->indexes + i;
  int f = v;
  for (int p = 0; p < npaths; p++)
  {
    const VLMpath& path = paths[p];
    if (path.nfill <= 2) continue;
    std::memcpy(verts + f, path.fill, sizeof(VLMvertex) * size_t(path.nfill));
    if (halves)
      indexes = writeHalves(indexes, uint32_t(f), 0, path.nfill - 1);
    else
      indexes = writeFan(indexes, uint32_t(f), path.nfill);
    f += path.nfill;
  }
  writeStrips(verts + v + c.fillVerts + call->triangleCount, paths, npaths);

  if (call->type == MVLM_FILL)
  {
    call->triangleOffset = v + c.fillVerts;
    VLMvertex* quad = verts + call->triangleOffset;
    quad[0] = {bounds[2], bounds[3], 0.5f, 1.0f};
    quad[1] = {bounds[2], bounds[1], 0.5f, 1.0f};
    quad[2] = {bounds[0], bounds[3], 0.5f, 1.0f};
    quad[3] = {bounds[0], bounds[1], 0.5f, 1.0f};
  }
  call->uniformOffset = allocFragUniforms(1);
  if (call->uniformOffset < 0) return dropCall();
  convertPaintForFrag(fragUniformAtIndex(call->uniformOffset), paint, scissor, fringe, fringe, -1.0f);
}

void MVLMcontext_vQuavermill_app::renderStroke(VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor,
                                               float fringe, float strokeWidth, const VLMpath* paths, int npaths)
{
  if (!_buffers) return;
  MVLMcall* call = allocCall();
  clipCallToScissor(call, scissor);
  call->type = MVLM_STROKE;
  call->image = paint->image;
  call->blendFunc = blendCompositeOperation(op);
  PathCounts c = countPaths(paths, npaths);
  int v = allocVerts(c.fillVerts + c.stripVerts);
  if (v < 0) return dropCall();
  call->strokeOffset = v + 1;
  call->strokeCount = c.stripVerts - 2;
  writeStrips(_buffers->verts + v, paths, npaths);

  bool stencilStrokes = _flags & VLM_FLAG_STENCIL_STROKES;
  call->uniformOffset = allocFragUniforms(stencilStrokes ? 2 : 1);
  if (call->uniformOffset < 0) return dropCall();
  convertPaintForFrag(fragUniformAtIndex(call->uniformOffset), paint, scissor, strokeWidth, fringe, -1.0f);
  if (stencilStrokes)
    convertPaintForFrag(fragUniformAtIndex(call->uniformOffset + _fragSize), paint, scissor, strokeWidth, fringe,
                        kStencilStrokeThreshold);
}

void MVLMcontext_vQuavermill_app::renderTriangles(VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor,
                                                  const VLMvertex* verts, int nverts, float fringe)
{
  if (!_buffers) return;
  MVLMcall* call = allocCall();
  clipCallToScissor(call, scissor);
  call->type = MVLM_TRIANGLES;
  call->image = paint->image;
  call->blendFunc = blendCompositeOperation(op);
  call->triangleOffset = allocVerts(nverts);
  if (call->triangleOffset < 0) return dropCall();
  call->triangleCount = nverts;
  if (nverts > 0) std::memcpy(_buffers->verts + call->triangleOffset, verts, sizeof(VLMvertex) * size_t(nverts));
  // Filtering costs the software rasteriser several texel reads and blends per pixel.
  const MVLMtexture_vQuavermill_app* tex = findTexture(call->image);
  call->nearest = _nearestTexels && tex && tex->tex &&
                  mvlmTexelsOnPixels(verts, nverts, _pixelRatio, tex->tex->Width(), tex->tex->Height());
  call->uniformOffset = allocFragUniforms(1);
  if (call->uniformOffset < 0) return dropCall();
  MVLMfragUniforms* frag = fragUniformAtIndex(call->uniformOffset);
  convertPaintForFrag(frag, paint, scissor, 1.0f, fringe, -1.0f);
  frag->type = MVLM_SHADER_IMG;
  mergeWithPreviousCall();
}

// Text comes as one triangles call per run, most of them with the same paint: a call that
// continues the one before it (same state, its vertices right after) becomes part of it.
// The draw calls saved each cost the driver a state record, which the software renderer
// copies for every draw.
void MVLMcontext_vQuavermill_app::mergeWithPreviousCall()
{
  MVLMbuffers_vQuavermill_app& b = *_buffers;
  if (b.ncalls < 2) return;
  MVLMcall& prev = b.calls[size_t(b.ncalls - 2)];
  const MVLMcall& call = b.calls[size_t(b.ncalls - 1)];
  if (prev.type != MVLM_TRIANGLES || call.type != MVLM_TRIANGLES || prev.image != call.image ||
      !(prev.blendFunc == call.blendFunc) || prev.unclipped != call.unclipped ||
      std::memcmp(prev.scissor, call.scissor, sizeof prev.scissor) != 0 || prev.scaled[0] != call.scaled[0] ||
      prev.scaled[1] != call.scaled[1] || prev.nearest != call.nearest ||
      prev.triangleOffset + prev.triangleCount != call.triangleOffset ||
      call.uniformOffset != prev.uniformOffset + _fragSize ||
      std::memcmp(fragUniformAtIndex(prev.uniformOffset), fragUniformAtIndex(call.uniformOffset),
                  sizeof(MVLMfragUniforms)) != 0)
    return;
  prev.triangleCount += call.triangleCount;
  b.nuniforms--;
  b.ncalls--;
}
