// Inside the GPU renderer: the renderer object behind a Vellum context, the resources of one
// frame in flight, the recorded draw calls, texture slots and the fragment-uniform record the
// shaders read. Shared by MVLMcontext.cpp (creation, frames, recording), MVLMflush.cpp
// (encoding), MVLMtextures.cpp (images, framebuffers, read-back) and the renderer's tests.
#pragma once

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Drawing/VellumGpu.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <type_traits>
#include <vector>

namespace gpu = platform::gpu;

struct MVLMblend
{
  gpu::BlendFactor srcRGB, dstRGB, srcAlpha, dstAlpha;
  bool operator==(const MVLMblend&) const = default;
};

enum MVLMcallType
{
  MVLM_NONE = 0,
  MVLM_FILL = 1,
  MVLM_CONVEXFILL = 2,
  MVLM_STROKE = 3,
  MVLM_TRIANGLES = 4,
  MVLM_COPY = 5,  // an opaque image's texels copied to pixels one for one
};

struct MVLMcall
{
  int type;
  int image;
  int triangleOffset;
  int triangleCount;
  int indexOffset;
  int indexCount;
  int strokeOffset;
  int strokeCount;
  int uniformOffset;
  MVLMblend blendFunc;
  int scissor[4];  // pixels the call may touch: x, y, width, height; width -1: all of them
  bool unclipped;  // the scissor rectangle above clips exactly: the shader skips its scissor edge
  int copy[6];  // MVLM_COPY: the target pixels x, y, width, height and the texel at their origin
  // The size of the image's scaled copy drawn from, one texel per pixel, its texels
  // premultiplied; 0: the image.
  int scaled[2];
  bool nearest;  // MVLM_TRIANGLES: texel centres lie on pixel centres; sampled without filtering
};

// The fragment stage's record, std140: each 3 x 3 matrix is three columns of four floats.
struct MVLMfragUniforms
{
  float scissorMat[12];
  float paintMat[12];
  float innerCol[4];
  float outerCol[4];
  float scissorExt[2];
  float scissorScale[2];
  float extent[2];
  float radius;
  float feather;
  float strokeMult;
  float strokeThr;
  int texType;
  int type;
};
static_assert(sizeof(MVLMfragUniforms) == 176, "the shaders read a 176-byte record");

enum MVLMshaderType
{
  MVLM_SHADER_FILLGRAD = 0,
  MVLM_SHADER_FILLIMG = 1,
  MVLM_SHADER_IMG = 2,
};

// The pipelines of one paint type each: the shader types above, a solid colour (a gradient of
// one colour, as the uniforms describe it), premultiplied texels drawn as they are
// (textured triangles of full alpha from a scaled copy), and text from a one-channel atlas.
enum MVLMpaintPipeline
{
  MVLM_PIPELINE_SOLID = 3,
  MVLM_PIPELINE_TEXELS = 4,
  MVLM_PIPELINE_ALPHA_TEXT = 5,
  MVLM_PIPELINE_COUNT = 6,
};

// Solid fills and strokes of consecutive calls drawn together (MVLMbatch.cpp): the calls'
// covered triangles in one draw, then their edges and strokes in another. Their pixels do not
// overlap, so the order within each draw does not matter.
struct MVLMbatch
{
  int firstCall, ncalls;
  int coveredOffset, coveredCount;  // indexes of the fills' covered triangles
  int edgeOffset, edgeCount;  // indexes of the edges' and strokes' triangles
  int uniformOffset;  // the calls' colours and stroke multipliers, by slot
};

// A box of pixels, edges on whole pixels: x0, y0 inclusive, x1, y1 exclusive.
struct MVLMbox
{
  float x0, y0, x1, y1;
  bool overlaps(const MVLMbox& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

// Calls in one batch at most: the batch shader's slots.
constexpr int kBatchSlots = 128;

// The resources of one frame in flight. Taken (isBusy) by renderViewport, freed by the
// completion handler on the GPU layer's worker thread or by renderCancel.
struct MVLMbuffers_vQuavermill_app
{
  std::shared_ptr<gpu::CommandBuffer> commandBuffer;  // under the renderer's frameMutex
  std::atomic<bool> isBusy{false};
  std::atomic<int> image{0};
  std::shared_ptr<gpu::Buffer> viewSizeBuffer;
  std::shared_ptr<gpu::Texture> stencilTexture;
  std::vector<MVLMcall> calls;  // capacity ccalls = calls.size()
  int ncalls = 0;
  std::shared_ptr<gpu::Buffer> indexBuffer;
  uint32_t* indexes = nullptr;
  int cindexes = 0, nindexes = 0;
  std::shared_ptr<gpu::Buffer> vertBuffer;
  VLMvertex* verts = nullptr;
  int cverts = 0, nverts = 0;
  std::shared_ptr<gpu::Buffer> uniformBuffer;
  uint8_t* uniforms = nullptr;
  int cuniforms = 0, nuniforms = 0;
  std::vector<MVLMbatch> batches;  // found at the flush, in call order

  void Reset();  // counts and image to 0
};

// A copy of an image scaled on the GPU, by the image's own sampler, to a size it is drawn at
// (MVLMscaled.cpp).
struct MVLMscaledCopy
{
  int width = 0, height = 0;
  std::shared_ptr<gpu::Texture> tex;
  uint64_t lastFrame = 0;  // the last frame recorded that draws from it
};

// One image: a texture and its sampler under an id that is never reused.
struct MVLMtexture_vQuavermill_app
{
  int id = 0;  // 0: a free slot
  int type = 0;
  int flags = 0;
  bool opaque = false;  // every pixel uploaded so far has full alpha, and nothing drew into it
  std::shared_ptr<gpu::Texture> tex;
  std::shared_ptr<gpu::SamplerState> sampler;
  // Made from pixels and changed only by updates (no render target, no handle given out): its
  // texels are known, and scaled copies of them can be kept until the next update.
  bool scalable = false;
  uint64_t updatedFrame = 0;  // the frame recorded when it was last updated
  std::vector<MVLMscaledCopy> scaled;

  MVLMscaledCopy* scaledAt(const int* size)
  {
    for (MVLMscaledCopy& c : scaled)
      if (c.width == size[0] && c.height == size[1]) return &c;
    return nullptr;
  }
};

// The last frame flushed into a framebuffer, as recorded (MVLMrepeat.cpp).
struct MVLMframeRecord
{
  int image = 0;  // 0: none
  uint64_t writes = 0;  // the renderer's texture writes after its flush
  uint32_t viewport[2] = {0, 0};
  std::vector<MVLMcall> calls;
  std::vector<VLMvertex> verts;
  std::vector<uint32_t> indexes;
  std::vector<uint8_t> uniforms;  // the records of the slots, without their padding
};

class MVLMcontext_vQuavermill_app
{
public:
  MVLMcontext_vQuavermill_app(std::shared_ptr<gpu::Layer> layer, int flags);
  ~MVLMcontext_vQuavermill_app();

  // Renderer callbacks.
  bool renderCreate();
  int renderCreateTexture(int type, int width, int height, int imageFlags, const unsigned char* data);
  bool renderDeleteTexture(int image);
  bool renderUpdateTexture(int image, int x, int y, int width, int height, const unsigned char* data);
  bool renderGetTextureSize(int image, int* width, int* height);
  void renderViewport(float width, float height, float devicePixelRatio);
  void renderCancel();
  void renderFlush();
  void renderFill(VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor, float fringe,
                  const float* bounds, const VLMpath* paths, int npaths);
  void renderStroke(VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor, float fringe,
                    float strokeWidth, const VLMpath* paths, int npaths);
  void renderTriangles(VLMpaint* paint, VLMcompositeOperationState op, VLMscissor* scissor, const VLMvertex* verts,
                       int nverts, float fringe);

  // Recording.
  MVLMcall* allocCall();
  // Bounds the call's pixels by the scissor's box, so the GPU shades nothing outside it.
  void clipCallToScissor(MVLMcall* call, const VLMscissor* scissor) const;
  int allocVerts(int n);
  int allocIndexes(int n);
  int allocFragUniforms(int n);
  MVLMfragUniforms* fragUniformAtIndex(int offset);
  MVLMblend blendCompositeOperation(VLMcompositeOperationState op) const;
  bool convertPaintForFrag(MVLMfragUniforms* frag, const VLMpaint* paint, const VLMscissor* scissor, float width,
                           float fringe, float strokeThr);
  void dropCall();
  // Records a fill of a rectangle with an opaque image, one texel per pixel, as a copy (MVLMcopy.cpp).
  bool recordImageCopy(const VLMpaint* paint, VLMcompositeOperationState op, const VLMscissor* scissor, float fringe,
                       const float* bounds, const VLMpath* paths, int npaths);
  // Records a fill of a rectangle on pixel edges with an image as two textured triangles,
  // joined to the call before when it can (MVLMcopy.cpp).
  bool recordImageRectangle(const VLMpaint* paint, VLMcompositeOperationState op, const VLMscissor* scissor,
                            float fringe, const VLMvertex* corners);

  // Encoding (MVLMflush.cpp).
  void setUniforms(int uniformOffset, int image, const int* scaled = nullptr);
  // The pipeline of the paint type the uniforms at the offset use; covered: for pixels inside
  // the shape, whose edge coverage is 1 (a convex fill's triangles, a stencil fill's cover).
  void setPaintPipeline(const MVLMcall* call, bool covered = false);
  bool usesStencil() const;  // a recorded call of the frame draws with the stencil
  bool drawsTexels(const MVLMcall* call);  // the call draws with the texels shader
  int leadingTexelRun();  // the copies and texel draws the frame opens with, to go on their own
  void mergeWithPreviousCall();  // the last recorded call joins the one before, when it can
  void drawCall(const MVLMcall* call);  // the draw sequence of the call's type
  void fill(const MVLMcall* call);
  void convexFill(const MVLMcall* call);
  void stroke(const MVLMcall* call);
  void triangles(const MVLMcall* call);
  void copyImage(const MVLMcall* call);

  // Groups (MVLMgroups.cpp). Sorts the frame's calls into layers of pixels that do not meet
  // and, within a layer, by draw state, then joins runs of like triangles into one call.
  void groupCalls();
  MVLMbox callVertexBox(const MVLMcall& call) const;
  MVLMbox touchedBox(MVLMcall& call) const;  // drops a scissor that clips nothing
  bool groupable(const MVLMcall& call);
  MVLMfragUniforms drawnUniforms(const MVLMcall& call);
  bool sameDrawState(const MVLMcall& a, const MVLMcall& b);
  uint64_t drawStateHash(const MVLMcall& call);
  int drawStateKey(int i);
  void mergeTriangleRuns();

  // Batches (MVLMbatch.cpp). Finds the frame's batches and writes their vertices, indexes and
  // slots, before the flush hands the buffers to the GPU.
  void prepareBatches();
  bool batchable(const MVLMcall& call);
  int batchLength(int first);  // the calls from first that can be drawn as one batch
  void recordBatch(int first, int n);
  void drawBatch(const MVLMbatch& batch);
  // The frame's first call copies opaque texels onto every pixel of the target: a clear
  // before it would be overwritten (MVLMcopy.cpp).
  bool firstCallCoversTarget(const gpu::Texture& color);
  // The image is no longer known to be opaque, or (scaledOnly) its scaled copies are gone.
  void fillInsteadOfCopies(int image, bool scaledOnly = false);

  // Scaled copies (MVLMscaled.cpp). The copy of the image at width x height pixels for a call
  // of the frame being recorded, made when missing; null when the image has none and gets none.
  const MVLMscaledCopy* scaledCopy(MVLMtexture_vQuavermill_app* tex, int width, int height);
  bool renderScaledCopy(const MVLMtexture_vQuavermill_app& tex, MVLMscaledCopy& copy);
  // Frees the image's scaled copies; the frame's calls that drew from them draw from the image.
  void dropScaledCopies(MVLMtexture_vQuavermill_app* tex);
  // The texture a call draws from: the image's, or its scaled copy's.
  std::shared_ptr<gpu::Texture> callTexture(const MVLMcall* call);
  // The texture type the shaders convert the image's texels by (0 premultiplied, 1 not, 2 alpha).
  static int texType(const MVLMtexture_vQuavermill_app& tex);
  // The pattern's size and origin in pixels, when it is its image scaled along the axes, on
  // pixel edges.
  bool patternPixels(const VLMpaint* paint, int* size, int* origin) const;
  void scaledCopyFor(MVLMtexture_vQuavermill_app* tex, const VLMpaint* paint, const VLMvertex* corners, int* scaled);
  void updateRenderPipelineStatesForBlend(const MVLMblend& blend, gpu::PixelFormat format);
  void updateStencilTextureToSize(const uint32_t* size);
  std::shared_ptr<gpu::RenderCommandEncoder>
  renderCommandEncoderWithColorTexture(const std::shared_ptr<gpu::Texture>& color);
  void checkError(const std::string& error, const char* message) const;
  void makeStencilStates();

  // Images (MVLMtextures.cpp).
  MVLMtexture_vQuavermill_app* findTexture(int id);
  MVLMtexture_vQuavermill_app* allocTexture();
  void readPixels(int image, int x, int y, int width, int height, void* data);
  std::shared_ptr<gpu::Texture> imageHandle(int image);
  int createImageFromHandle(std::shared_ptr<gpu::Texture> texture, int imageFlags);

  // The instance variables, named as the accessors that read and write them.
  bool _clearBufferOnFlush = false;
  int _fragSize = 256;
  int _indexSize = 4;
  int _flags = 0;
  int _textureId = 0;
  int _maxBuffers = 1;
  std::shared_ptr<gpu::CommandQueue> _commandQueue;
  std::shared_ptr<gpu::Layer> _metalLayer;
  std::shared_ptr<gpu::RenderCommandEncoder> _renderEncoder;
  uint32_t _viewPortSize[2] = {0, 0};
  float _pixelRatio = 1;
  std::vector<std::unique_ptr<MVLMtexture_vQuavermill_app>> _textures;
  MVLMbuffers_vQuavermill_app* _buffers = nullptr;
  std::vector<std::unique_ptr<MVLMbuffers_vQuavermill_app>> _cbuffers;
  std::unique_ptr<std::counting_semaphore<16>> _semaphore;
  std::unique_ptr<MVLMblend> _blendFunc;
  std::shared_ptr<gpu::DepthStencilState> _defaultStencilState, _fillShapeStencilState, _fillAntiAliasStencilState,
    _fillStencilState, _strokeShapeStencilState, _strokeAntiAliasStencilState, _strokeClearStencilState;
  std::shared_ptr<gpu::Function> _fragmentFunction, _vertexFunction;
  gpu::PixelFormat _piplelinePixelFormat = gpu::PixelFormat::Invalid;
  std::shared_ptr<gpu::RenderPipelineState> _pipelineState, _stencilOnlyPipelineState;
  // Per paint type (MVLM_SHADER_*), with and without the scissor edge ([0] and [1]): shaders
  // that do one type's work only, and their pipelines.
  std::shared_ptr<gpu::Function> _paintFunctions[2][MVLM_PIPELINE_COUNT];
  std::shared_ptr<gpu::RenderPipelineState> _paintPipelineStates[2][MVLM_PIPELINE_COUNT];
  // The same without the edge coverage, for pixels the shape covers wholly.
  std::shared_ptr<gpu::Function> _coveredFunctions[2][MVLM_PIPELINE_COUNT];
  std::shared_ptr<gpu::RenderPipelineState> _coveredPipelineStates[2][MVLM_PIPELINE_COUNT];
  std::shared_ptr<gpu::SamplerState> _pseudoSampler;
  std::shared_ptr<gpu::Texture> _pseudoTexture;
  gpu::VertexDescriptor _vertexDescriptor;
  double _clearColor[4] = {0, 0, 0, 0};
  // Image fills of rectangles on pixel edges draw as textured triangles; off, through the
  // paint's shader (the tests compare the two).
  bool _imageRectanglesAsTriangles = true;
  // Pixels a fill covers wholly are shaded without the edge coverage; off, with it (the
  // tests compare the two).
  bool _coveredWithoutEdge = true;
  // Each paint type draws with a shader of its own; off, every call with the general one (the
  // tests compare the two).
  bool _paintShaders = true;
  // Images drawn at another size than their own, on pixel edges, draw from a copy scaled to that
  // size; off, by sampling the image (the tests compare the two).
  bool _scaledCopies = true;
  bool _scaledTriangles = true;  // also for images drawn as textured triangles
  // Convex fills' triangles split them in halves; off, they fan out from the first point (the
  // tests compare the two).
  bool _halvedConvexFills = true;
  // Consecutive solid fills and strokes that do not overlap draw as batches; off, each call on
  // its own (the tests compare the two).
  bool _batches = true;
  int _batchedCalls = 0;  // the calls drawn in batches so far
  // Calls of one draw state are moved together past calls that do not touch their pixels, and
  // like triangles drawn as one; off, in the order recorded (the tests compare the two).
  bool _groupCalls = true;
  int _groupedCalls = 0;  // triangle calls joined into others so far
  int _movedFrames = 0;  // frames whose calls were moved so far
  std::vector<MVLMbox> _boxes;  // per call, while grouping
  std::vector<int> _levels, _keys, _order;
  std::vector<std::pair<uint64_t, int>> _stateKeys;  // the frame's draw states: hash, first call
  std::vector<MVLMcall> _groupedOrder;
  std::shared_ptr<gpu::Function> _batchVertexFunction, _batchFunctions[2];  // [1]: edge coverage
  std::shared_ptr<gpu::RenderPipelineState> _batchPipelineStates[2];
  gpu::VertexDescriptor _batchVertexDescriptor;
  // The pipelines made so far, per target format and blend: a frame drawn into the main
  // framebuffer and composited onto a drawable of another format switches twice.
  struct PipelineSet
  {
    gpu::PixelFormat format;
    MVLMblend blend;
    std::shared_ptr<gpu::RenderPipelineState> main, stencilOnly, paint[2][MVLM_PIPELINE_COUNT],
      covered[2][MVLM_PIPELINE_COUNT], batch[2];
  };
  std::vector<PipelineSet> _pipelineSets;
  void keepPipelineSet();
  void markRecordedBytes();
  bool takePipelineSet(const MVLMblend& blend, gpu::PixelFormat format);
  // Triangles whose texel centres lie on pixel centres (text, mostly) sample the nearest texel;
  // off, through the image's sampler (the tests compare the two).
  bool _nearestTexels = true;
  int _nearestDraws = 0;  // draws that sampled the nearest texel so far
  // The frame's leading copies and texel draws go to the driver on their own, so that the
  // software rasteriser draws them by its faster path; off, with the rest (the tests compare the
  // two).
  bool _splitTexelRun = true;
  // The flush costs a few hundredths of a millisecond: a run drawing fewer pixels (one dirty
  // control's) goes with the rest.
  double _texelRunMinPixels = 128 * 128;
  int _texelRunsSplit = 0;  // frames whose leading texel draws went on their own so far
  uint64_t _frameSerial = 0;  // counts the frames begun
  // Repeated frames (MVLMrepeat.cpp): every write into a texture counts (updates, deletions,
  // flushes into framebuffers, handles given out), so that a frame equal to the last one flushed
  // into its framebuffer is known to meet the pixels that frame left.
  uint64_t _textureWrites = 0;
  MVLMframeRecord _lastFrame;
  int _repeatedFrames = 0;  // frames found repeated so far
  void recordFrame(MVLMframeRecord& record) const;
  bool sameAsRecord(const MVLMframeRecord& record) const;
  // The frame being recorded would leave the bound framebuffer's pixels as they are.
  bool frameRepeats();
  std::shared_ptr<gpu::RenderPipelineState> _scalePipelineState;  // draws a scaled copy's texels

  std::mutex frameMutex;  // guards the frames' commandBuffer against the completion handler
  std::shared_ptr<gpu::Device> device;

  // Property accessors: a getter named as the property and a setter after it. Objects are
  // held strongly, except buffers, a pointer into cbuffers; scalars and structures are copied.
#define MVLM_PROPERTY(name, Setter)                                                                                    \
  const auto& name() const { return _##name; }                                                                         \
  void Setter(std::remove_cvref_t<decltype(_##name)> value) { _##name = std::move(value); }
  MVLM_PROPERTY(commandQueue, setCommandQueue)
  MVLM_PROPERTY(metalLayer, setMetalLayer)
  MVLM_PROPERTY(renderEncoder, setRenderEncoder)
  MVLM_PROPERTY(fragSize, setFragSize)
  MVLM_PROPERTY(indexSize, setIndexSize)
  MVLM_PROPERTY(flags, setFlags)
  const uint32_t* viewPortSize() const { return _viewPortSize; }
  void setViewPortSize(const uint32_t size[2]) { std::copy(size, size + 2, _viewPortSize); }
  const double* clearColor() const { return _clearColor; }
  void setClearColor(const double color[4]) { std::copy(color, color + 4, _clearColor); }
  MVLM_PROPERTY(clearBufferOnFlush, setClearBufferOnFlush)
  MVLM_PROPERTY(textures, setTextures)
  MVLM_PROPERTY(textureId, setTextureId)
  MVLM_PROPERTY(buffers, setBuffers)
  MVLM_PROPERTY(cbuffers, setCbuffers)
  MVLM_PROPERTY(maxBuffers, setMaxBuffers)
  MVLM_PROPERTY(semaphore, setSemaphore)
  MVLM_PROPERTY(blendFunc, setBlendFunc)
  MVLM_PROPERTY(defaultStencilState, setDefaultStencilState)
  MVLM_PROPERTY(fillShapeStencilState, setFillShapeStencilState)
  MVLM_PROPERTY(fillAntiAliasStencilState, setFillAntiAliasStencilState)
  MVLM_PROPERTY(fillStencilState, setFillStencilState)
  MVLM_PROPERTY(strokeShapeStencilState, setStrokeShapeStencilState)
  MVLM_PROPERTY(strokeAntiAliasStencilState, setStrokeAntiAliasStencilState)
  MVLM_PROPERTY(strokeClearStencilState, setStrokeClearStencilState)
  MVLM_PROPERTY(fragmentFunction, setFragmentFunction)
  MVLM_PROPERTY(vertexFunction, setVertexFunction)
  MVLM_PROPERTY(piplelinePixelFormat, setPiplelinePixelFormat)
  MVLM_PROPERTY(pipelineState, setPipelineState)
  MVLM_PROPERTY(stencilOnlyPipelineState, setStencilOnlyPipelineState)
  MVLM_PROPERTY(pseudoSampler, setPseudoSampler)
  MVLM_PROPERTY(pseudoTexture, setPseudoTexture)
  MVLM_PROPERTY(vertexDescriptor, setVertexDescriptor)
#undef MVLM_PROPERTY
};

// The bound framebuffer, shared by every renderer.
extern MVLMframebuffer* s_framebuffer;

// A fill of one rectangle whose edges are pixel edges covers exactly the pixels inside: every
// pixel centre is half a pixel or more inside or outside, where the anti-aliased fringe is 1
// or 0. True for such a fill, with the rectangle's corners in the order of its fill vertices
// (MVLMcopy.cpp).
bool mvlmPixelRectangle(const VLMpath* paths, int npaths, const float* bounds, float fringe, float ratio,
                        VLMvertex* corners);

// True when each triangle's texel coordinates in an image of width x height texels are its
// pixel coordinates moved by whole texels, inside the image: every pixel centre is a texel
// centre, where the nearest texel is what filtering gives (MVLMcopy.cpp).
bool mvlmTexelsOnPixels(const VLMvertex* verts, int nverts, float ratio, int width, int height);

// True when every pixel of the RGBA rows has full alpha (MVLMcopy.cpp).
bool mvlmOpaquePixels(const unsigned char* rgba, int width, int height, size_t bytesPerRow);

// The shader library's source (MVLMshaders.cpp).
extern const char* const mvlm_shader_source;

MVLMcontext_vQuavermill_app* mtlvlm__renderer(VLMcontext* ctx);
