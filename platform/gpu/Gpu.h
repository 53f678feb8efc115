// The GPU layer: a small command-buffer API (device, queues, command buffers with completion
// handlers, render and blit encoders, buffers, textures, samplers, stencil and pipeline states,
// a shader library with functions by name, and a layer that hands out drawables), implemented
// on EGL and OpenGL ES 3.0. The vector renderer in ICanvas/Drawing and the window layer's GPU
// views are written against it.
//
// Sections: value types and descriptors; resources (Buffer, Texture, states, Library);
// encoders and command buffers; Device (and its loss); Layer and Drawable.
//
// Conventions every caller relies on:
// - Row 0 is the top everywhere: texture uploads and read-back, render targets, viewports.
//   Vertex functions write clip positions with y pointing up (+1 is the top row), and winding
//   is judged as the picture appears, rows growing downwards: a triangle that runs
//   counter-clockwise on screen is counter-clockwise here.
// - Every render target is an offscreen framebuffer; stencil attachments are 8 bits.
// - Shader functions are GLSL ES 3.00 (see Library). Resource slots map to names in the source:
//   vertex buffer N that no vertex attribute reads is the uniform block "VertexBufferN";
//   fragment buffer N is the uniform block "FragmentBufferN"; fragment texture N is the
//   sampler uniform "FragmentTextureN". Uniform blocks use the std140 layout.
// - Threads: objects are made and encoders are used on the thread that made the device (the
//   main thread). Completion handlers run on the device's worker thread, never on the main
//   loop. Objects may be released on any thread; their GL names are freed on the main thread.
// - Commands reach the GPU as they are encoded; Commit fences them, and the command buffer
//   completes when the GPU has finished them. Buffers are CPU memory, uploaded when they are
//   bound in an encoder.
// - Nothing throws: failures answer null, false or an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::gpu {

class Buffer;
class CommandBuffer;
class CommandQueue;
class Device;
class Drawable;
class Function;
class Texture;
struct DeviceImpl;

// ---- Value types and descriptors -------------------------------------------------------------

enum class PixelFormat
{
  Invalid,
  R8Unorm,  // one channel, sampled as (r, 0, 0, 1)
  RGBA8Unorm,  // bytes red, green, blue, alpha
  BGRA8Unorm,  // bytes blue, green, red, alpha in memory; the same colour channels as RGBA8
  Stencil8,  // 8-bit stencil, a render target only
};

enum class StorageMode
{
  Shared,
  Managed,
  Private,
};

enum TextureUsage : unsigned
{
  TextureUsageShaderRead = 1,
  TextureUsageShaderWrite = 2,
  TextureUsageRenderTarget = 4,
};

// A rectangle of pixels, rows counted from the top.
struct Region
{
  int x = 0, y = 0, width = 0, height = 0;
};

struct TextureDescriptor
{
  PixelFormat pixelFormat = PixelFormat::RGBA8Unorm;
  int width = 0, height = 0;
  bool mipmapped = false;
  unsigned usage = TextureUsageShaderRead;
  StorageMode storageMode = StorageMode::Shared;
};

enum class SamplerFilter
{
  Nearest,
  Linear,
};
enum class SamplerMipFilter
{
  NotMipmapped,
  Nearest,
  Linear,
};
enum class SamplerAddressMode
{
  ClampToEdge,
  Repeat,
};

struct SamplerDescriptor
{
  SamplerFilter minFilter = SamplerFilter::Nearest, magFilter = SamplerFilter::Nearest;
  SamplerMipFilter mipFilter = SamplerMipFilter::NotMipmapped;
  SamplerAddressMode sAddressMode = SamplerAddressMode::ClampToEdge;
  SamplerAddressMode tAddressMode = SamplerAddressMode::ClampToEdge;
};

enum class CompareFunction
{
  Never,
  Less,
  Equal,
  LessEqual,
  Greater,
  NotEqual,
  GreaterEqual,
  Always,
};

enum class StencilOperation
{
  Keep,
  Zero,
  Replace,
  IncrementClamp,
  DecrementClamp,
  Invert,
  IncrementWrap,
  DecrementWrap,
};

struct StencilDescriptor
{
  CompareFunction compare = CompareFunction::Always;
  StencilOperation stencilFail = StencilOperation::Keep;
  StencilOperation depthFail = StencilOperation::Keep;
  StencilOperation pass = StencilOperation::Keep;
  uint8_t readMask = 0xff, writeMask = 0xff;
};

// A face without a stencil descriptor passes the stencil test and leaves the stencil alone.
// There is no depth buffer: depth always passes.
struct DepthStencilDescriptor
{
  bool hasFrontFaceStencil = false, hasBackFaceStencil = false;
  StencilDescriptor frontFaceStencil, backFaceStencil;
};

enum class BlendFactor
{
  Zero,
  One,
  SourceColor,
  OneMinusSourceColor,
  SourceAlpha,
  OneMinusSourceAlpha,
  DestinationColor,
  OneMinusDestinationColor,
  DestinationAlpha,
  OneMinusDestinationAlpha,
  SourceAlphaSaturated,
};

enum ColorWriteMask : unsigned
{
  ColorWriteMaskNone = 0,
  ColorWriteMaskAll = 0xf,
};

enum class VertexFormat
{
  Invalid,
  Float,
  Float2,
  Float3,
  Float4,
};

struct VertexAttributeDescriptor
{
  VertexFormat format = VertexFormat::Invalid;  // Invalid: the attribute is not used
  size_t offset = 0;
  int bufferIndex = 0;
};

struct VertexBufferLayoutDescriptor
{
  size_t stride = 0;  // 0: the layout is not used
};

// Attribute N is read from the vertex function's input at location N.
struct VertexDescriptor
{
  static constexpr int kMaxAttributes = 8, kMaxBuffers = 8;
  VertexAttributeDescriptor attributes[kMaxAttributes];
  VertexBufferLayoutDescriptor layouts[kMaxBuffers];
};

struct RenderPipelineDescriptor
{
  std::shared_ptr<Function> vertexFunction;
  std::shared_ptr<Function> fragmentFunction;  // null: only the stencil changes
  VertexDescriptor vertexDescriptor;
  PixelFormat colorPixelFormat = PixelFormat::Invalid;
  PixelFormat stencilPixelFormat = PixelFormat::Invalid;
  bool blendingEnabled = false;
  BlendFactor sourceRGBBlendFactor = BlendFactor::One, destinationRGBBlendFactor = BlendFactor::Zero;
  BlendFactor sourceAlphaBlendFactor = BlendFactor::One, destinationAlphaBlendFactor = BlendFactor::Zero;
  unsigned writeMask = ColorWriteMaskAll;
};

enum class LoadAction
{
  DontCare,
  Load,
  Clear,
};
enum class StoreAction
{
  DontCare,
  Store,
};

struct ClearColor
{
  double red = 0, green = 0, blue = 0, alpha = 0;
};

struct RenderPassDescriptor
{
  std::shared_ptr<Texture> colorTexture;
  LoadAction colorLoadAction = LoadAction::Load;
  StoreAction colorStoreAction = StoreAction::Store;
  ClearColor clearColor;
  std::shared_ptr<Texture> stencilTexture;  // Stencil8, or null
  LoadAction stencilLoadAction = LoadAction::Clear;
  StoreAction stencilStoreAction = StoreAction::DontCare;
  uint8_t clearStencil = 0;
};

enum class PrimitiveType
{
  Triangle,
  TriangleStrip,
};
enum class IndexType
{
  UInt16,
  UInt32,
};
enum class CullMode
{
  None,
  Front,
  Back,
};
enum class Winding
{
  Clockwise,
  CounterClockwise,
};

// In pixels of the target, from its top-left corner.
struct Viewport
{
  double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

// Live GL objects of a device, after freeing those released so far; leak checks count these.
struct ObjectCounts
{
  int textures = 0, buffers = 0, framebuffers = 0, renderbuffers = 0, samplers = 0, programs = 0;
};

// ---- Resources -------------------------------------------------------------------------------

// CPU memory with a GPU copy that is refreshed whenever the buffer is bound in an encoder:
// the whole buffer, until DidModifyRange is first called; from then on only the ranges
// flagged since the last refresh (as a managed buffer's).
class Buffer
{
public:
  ~Buffer();
  void* Contents() { return bytes_.data(); }
  size_t Length() const { return bytes_.size(); }
  // The CPU wrote these bytes (clamped to the buffer); the next refresh copies them.
  void DidModifyRange(size_t offset, size_t length);

private:
  friend struct DeviceImpl;
  friend class Device;
  friend class RenderCommandEncoder;
  friend class BlitCommandEncoder;
  Buffer(std::shared_ptr<DeviceImpl> device, size_t length);
  unsigned Upload(unsigned target);  // the GL name, after copying the contents

  std::shared_ptr<DeviceImpl> device_;
  std::vector<uint8_t> bytes_;
  unsigned name_ = 0;
  size_t uploadedSize_ = 0;
  bool tracked_ = false;  // DidModifyRange was called: only modified_ is copied
  size_t modifiedBegin_ = 0, modifiedEnd_ = 0;
};

class Texture
{
public:
  ~Texture();
  int Width() const { return desc_.width; }
  int Height() const { return desc_.height; }
  PixelFormat GetPixelFormat() const { return desc_.pixelFormat; }
  StorageMode GetStorageMode() const { return desc_.storageMode; }
  unsigned Usage() const { return desc_.usage; }
  int MipmapLevelCount() const { return levels_; }

  // Writes a region of a mipmap level from rows bytesPerRow apart. False when the region does
  // not lie inside the level, the level does not exist or the texture holds stencil.
  bool ReplaceRegion(Region region, int level, const void* bytes, size_t bytesPerRow);
  // Reads a region of a mipmap level into rows bytesPerRow apart; false as for ReplaceRegion.
  // Waits for the GPU work that draws into the texture.
  bool GetBytes(void* bytes, size_t bytesPerRow, Region region, int level) const;
  // The same for a four-channel texture, with the bytes of each pixel in the order of order
  // (RGBA8Unorm or BGRA8Unorm) whatever the texture's own.
  bool GetBytes(void* bytes, size_t bytesPerRow, Region region, int level, PixelFormat order) const;
  // Whether the device that made the texture is lost (see Device::IsLost), asking the driver
  // on the main thread: a reset since the last commit or read-back is seen here too.
  bool DeviceLost() const;

private:
  friend struct DeviceImpl;
  friend class Device;
  friend class RenderCommandEncoder;
  friend class BlitCommandEncoder;
  Texture(std::shared_ptr<DeviceImpl> device, const TextureDescriptor& desc);
  bool Valid(Region r, int level) const;
  unsigned Framebuffer(const Texture* stencil);  // a framebuffer drawing into this texture

  std::shared_ptr<DeviceImpl> device_;
  TextureDescriptor desc_;
  int levels_ = 1;
  unsigned name_ = 0;  // GL texture, or renderbuffer for Stencil8
  unsigned framebuffer_ = 0;  // made on first use as a render target
  uint64_t serial_;  // GL names are reused; this is not
  uint64_t attachedStencil_ = 0;
};

class SamplerState
{
public:
  ~SamplerState();

private:
  friend struct DeviceImpl;
  friend class Device;
  friend class RenderCommandEncoder;
  SamplerState(std::shared_ptr<DeviceImpl> device) : device_(std::move(device)) {}
  std::shared_ptr<DeviceImpl> device_;
  unsigned name_ = 0;
};

class DepthStencilState
{
public:
  const DepthStencilDescriptor& Descriptor() const { return desc_; }

private:
  friend struct DeviceImpl;
  friend class Device;
  explicit DepthStencilState(const DepthStencilDescriptor& desc) : desc_(desc) {}
  DepthStencilDescriptor desc_;
};

struct Program;

class RenderPipelineState
{
public:
  const RenderPipelineDescriptor& Descriptor() const { return desc_; }

private:
  friend struct DeviceImpl;
  friend class Device;
  friend class RenderCommandEncoder;
  RenderPipelineState(const RenderPipelineDescriptor& desc, std::shared_ptr<Program> program)
      : desc_(desc), program_(std::move(program))
  {}
  RenderPipelineDescriptor desc_;
  std::shared_ptr<Program> program_;
};

enum class FunctionType
{
  Vertex,
  Fragment,
};

class Function
{
public:
  ~Function();
  const std::string& Name() const { return name_; }
  FunctionType Type() const { return type_; }

private:
  friend struct DeviceImpl;
  friend class Device;
  friend class Library;
  Function(std::shared_ptr<DeviceImpl> device, std::string name, FunctionType type, unsigned shader)
      : device_(std::move(device)), name_(std::move(name)), type_(type), shader_(shader)
  {}
  std::shared_ptr<DeviceImpl> device_;
  std::string name_;
  FunctionType type_;
  unsigned shader_;  // compiled GL shader
};

// Shader functions compiled from one source text. The text is split into sections by lines
//   //@ common
//   //@ vertex NAME [= SOURCE_NAME] [DEFINE...]
//   //@ fragment NAME [= SOURCE_NAME] [DEFINE...]
// A function's shader is "#version 300 es", its DEFINEs, the common sections, then its own
// section (or that of SOURCE_NAME, for variants of one body). A vertex function writes its
// clip position to gl_Position as described at the top of this file.
class Library
{
public:
  // Null when the library has no function of that name.
  std::shared_ptr<Function> NewFunction(const std::string& name) const;
  std::vector<std::string> FunctionNames() const;

private:
  friend struct DeviceImpl;
  friend class Device;
  std::vector<std::shared_ptr<Function>> functions_;
};

// ---- Encoders and command buffers ------------------------------------------------------------

class RenderCommandEncoder
{
public:
  ~RenderCommandEncoder();
  void SetRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state);
  void SetDepthStencilState(const std::shared_ptr<DepthStencilState>& state);
  void SetStencilReferenceValue(uint32_t value);
  void SetCullMode(CullMode mode);
  void SetFrontFacingWinding(Winding winding);
  void SetViewport(const Viewport& viewport);
  // Only pixels inside the rectangle (rows from the top, clamped to the target) are drawn,
  // stencil writes included; a fresh pass draws everywhere.
  void SetScissorRect(Region rect);
  void SetVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index);
  void SetFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index);
  void SetFragmentBufferOffset(size_t offset, int index);
  void SetFragmentTexture(const std::shared_ptr<Texture>& texture, int index);
  void SetFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, int index);
  void DrawPrimitives(PrimitiveType type, int vertexStart, int vertexCount);
  void DrawIndexedPrimitives(PrimitiveType type, int indexCount, IndexType indexType,
                             const std::shared_ptr<Buffer>& indexBuffer, size_t indexBufferOffset);
  // Copies a region of a colour texture into the pass's target at (x, y), in order with the
  // draws: only the part inside the scissor rectangle, the target and the source, and nothing
  // when the source is the target. No blending: the texels replace the pixels.
  void CopyTexture(const std::shared_ptr<Texture>& source, Region region, int x, int y);
  // Hands the draws so far to the driver. The software rasteriser takes its faster fixed-point
  // path only for a batch of work that is all simple (texels copied or blended as they are): a
  // run of such draws ended here gets it whatever follows.
  void FlushDraws();
  void EndEncoding();

private:
  friend class CommandBuffer;
  struct State;
  RenderCommandEncoder(CommandBuffer& owner, const RenderPassDescriptor& pass);
  bool PrepareDraw();
  std::unique_ptr<State> s_;
};

class BlitCommandEncoder
{
public:
  ~BlitCommandEncoder();
  // Copies rows of a buffer into a texture region at (x, y) of a level.
  void CopyFromBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, size_t bytesPerRow, int width, int height,
                      const std::shared_ptr<Texture>& texture, int level, int x, int y);
  // Copies a region of one texture into another at (x, y), level 0 of both.
  void CopyFromTexture(const std::shared_ptr<Texture>& source, Region region, const std::shared_ptr<Texture>& target,
                       int x, int y);
  void GenerateMipmaps(const std::shared_ptr<Texture>& texture);
  // Makes the GPU's writes to a managed texture visible to GetBytes (always true here).
  void SynchronizeResource(const std::shared_ptr<Texture>& texture);
  void EndEncoding();

private:
  friend class CommandBuffer;
  explicit BlitCommandEncoder(CommandBuffer& owner) : owner_(&owner) {}
  CommandBuffer* owner_;
  bool ended_ = false;
};

enum class CommandBufferStatus
{
  NotEnqueued,
  Enqueued,
  Committed,
  Scheduled,
  Completed,
  Error,
};

class CommandBuffer : public std::enable_shared_from_this<CommandBuffer>
{
public:
  using Handler = std::function<void(CommandBuffer&)>;
  ~CommandBuffer();

  void Enqueue();
  // Runs on the worker thread once the GPU has finished the buffer's commands, in the order
  // the handlers were added. Handlers added after Commit are ignored.
  void AddCompletedHandler(Handler handler);
  // Null once the buffer has been committed, or while another encoder is open.
  std::shared_ptr<RenderCommandEncoder> NewRenderCommandEncoder(const RenderPassDescriptor& pass);
  std::shared_ptr<BlitCommandEncoder> NewBlitCommandEncoder();
  // The drawable is presented when the buffer is committed (after its commands).
  void PresentDrawable(const std::shared_ptr<Drawable>& drawable);
  void Commit();
  void WaitUntilScheduled();
  void WaitUntilCompleted();
  CommandBufferStatus Status() const;

private:
  friend class CommandQueue;
  friend class RenderCommandEncoder;
  friend class BlitCommandEncoder;
  friend struct DeviceImpl;
  friend class Device;
  struct State;
  explicit CommandBuffer(std::shared_ptr<DeviceImpl> device);
  void Retain(std::shared_ptr<void> object);  // kept alive until the buffer completes
  bool Encodable() const;
  void EncoderEnded();
  void Complete();  // on the worker thread: the references are dropped, then the handlers run
  std::unique_ptr<State> s_;
};

class CommandQueue
{
public:
  std::shared_ptr<CommandBuffer> NewCommandBuffer();

private:
  friend struct DeviceImpl;
  friend class Device;
  explicit CommandQueue(std::shared_ptr<DeviceImpl> device) : device_(std::move(device)) {}
  std::shared_ptr<DeviceImpl> device_;
};

// ---- Device ----------------------------------------------------------------------------------

namespace testing {
void ResetDevice(Device& device);
}
}  // namespace platform::gpu

namespace platform::testing {
// Destroys the device's context under it, as a driver that goes away does: the device finds
// it gone at its next use and is lost from then on. Main thread.
void DestroyGpuContext(gpu::Device& device);
}  // namespace platform::testing

namespace platform::gpu {

class Device
{
public:
  // The shared device of the process: an OpenGL ES 3.0 context on EGL's surfaceless platform
  // (Mesa's software renderer when there is no GPU). Made when first asked for while no other
  // holder keeps it; null when EGL or OpenGL ES 3 is not available.
  static std::shared_ptr<Device> CreateSystemDefault();
  // A device of its own beside the shared one: another context on the same renderer, sharing
  // no objects with it (what a second GPU is to the window layer). Null as above.
  static std::shared_ptr<Device> CreateSeparate();
  // The device set to draw the screen with that display id, or null (then the shared default
  // device draws it). Only one renderer is known here, so only callers that know better set
  // one: null clears the screen's entry. Main thread only.
  static std::shared_ptr<Device> ForScreen(int displayId);
  static void SetForScreen(int displayId, std::shared_ptr<Device> device);
  // Loads and starts the driver on a thread of its own (on Mesa's software renderer that is
  // most of the cost of the first device), while the caller goes on with its own start; the
  // first device made waits for it. Any thread; once (later calls do nothing).
  static void PrepareDriver();

  std::string Name() const;
  // True once the device has lost its context (the GPU was reset, or its driver went away):
  // the driver's report is read at each commit and read-back. A lost device stays lost and
  // does no more work: what would make an object answers null, encoders are null, command
  // buffers complete at once with the Error status (their handlers still run) and present
  // nothing, read-back and uploads fail. Its objects are dead weight: drop them and draw with
  // another device (CreateSystemDefault makes a new shared one once the shared one is lost).
  bool IsLost() const;
  // IsLost, asking the driver now (main thread): for an owner that goes on showing a frame
  // without drawing, to see a loss while idle.
  bool CheckLost();
  std::shared_ptr<CommandQueue> NewCommandQueue();
  // Zero-filled; null for a length of 0.
  std::shared_ptr<Buffer> NewBuffer(size_t length);
  std::shared_ptr<Buffer> NewBuffer(const void* bytes, size_t length);
  // Null for sizes below 1 or above the GPU's limit, or an invalid format.
  std::shared_ptr<Texture> NewTexture(const TextureDescriptor& desc);
  std::shared_ptr<SamplerState> NewSamplerState(const SamplerDescriptor& desc);
  std::shared_ptr<DepthStencilState> NewDepthStencilState(const DepthStencilDescriptor& desc);
  // Null, with the reason in error, when the functions do not link.
  std::shared_ptr<RenderPipelineState> NewRenderPipelineState(const RenderPipelineDescriptor& desc,
                                                              std::string* error = nullptr);
  // Null, with the compiler's log in error, when a function does not compile or the text has
  // no function.
  std::shared_ptr<Library> NewLibrary(const std::string& source, std::string* error = nullptr);

  ObjectCounts LiveObjects() const;
  int MaxTextureSize() const;

  ~Device();

private:
  friend class Layer;
  friend class GLContext;
  friend void testing::ResetDevice(Device& device);
  friend void platform::testing::DestroyGpuContext(Device& device);
  explicit Device(std::shared_ptr<DeviceImpl> impl) : impl_(std::move(impl)) {}
  // Waits until some command buffer completes or the time runs out; false on time-out.
  bool WaitForAnyCompletion(int milliseconds);
  std::shared_ptr<DeviceImpl> impl_;
};

namespace testing {
// The device's next check of its context answers as the driver does after a GPU reset: from
// then on the device is lost (see IsLost). Main thread.
void ResetDevice(Device& device);
// Devices alive in the process: those made and not yet destroyed, which takes every holder of
// the device and of its objects letting go.
int LiveDevices();
// While refused, no device can be made (as on a machine whose driver went away): every
// Create answers null. Main thread.
void RefuseNewDevices(bool refuse);
}  // namespace testing

// ---- Contexts of their own -------------------------------------------------------------------

// An OpenGL ES 3.0 context for a caller that draws with GL itself (the window layer's OpenGL
// views): on the shared device's display, sharing no objects with it, made current without a
// surface (the caller draws into framebuffers it makes). The device makes its own context
// current again whenever it works. Main thread only.
class GLContext
{
public:
  // Null when there is no device.
  static std::unique_ptr<GLContext> Create();
  // Current no more when it was.
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  bool MakeCurrent();
  bool IsCurrent() const;
  // Leaves no context current.
  static void ClearCurrent();

private:
  GLContext(std::shared_ptr<DeviceImpl> device, void* context) : device_(std::move(device)), context_(context) {}
  std::shared_ptr<DeviceImpl> device_;  // keeps the display open
  void* context_;
};

// ---- Layer and drawables ---------------------------------------------------------------------

// The corner a layer's contents are anchored to when their size (the drawable's, at the
// contents scale) differs from the layer's bounds, as during a live resize before the next
// paint. Top and bottom are those of the layer's own geometry, y upward: for a flipped view
// they are swapped on screen.
enum class Gravity
{
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

// Hands out drawables: textures of the drawable size, at most three at a time, in the layer's
// pixel format. Presenting one makes it the layer's front texture and calls the present
// handler on the main thread; the window layer copies the pixels from there.
class Layer : public std::enable_shared_from_this<Layer>
{
public:
  using PresentHandler = std::function<void(const std::shared_ptr<Texture>&)>;
  static std::shared_ptr<Layer> Create() { return std::shared_ptr<Layer>(new Layer()); }

  std::shared_ptr<Device> GetDevice() const { return device_; }
  void SetDevice(std::shared_ptr<Device> device);
  PixelFormat GetPixelFormat() const { return format_; }
  void SetPixelFormat(PixelFormat format);  // RGBA8Unorm or BGRA8Unorm
  int DrawableWidth() const { return width_; }
  int DrawableHeight() const { return height_; }
  void SetDrawableSize(int width, int height);
  bool IsOpaque() const { return opaque_; }
  void SetOpaque(bool opaque) { opaque_ = opaque; }
  double ContentsScale() const { return scale_; }
  void SetContentsScale(double scale) { scale_ = scale; }
  bool FramebufferOnly() const { return framebufferOnly_; }
  void SetFramebufferOnly(bool only) { framebufferOnly_ = only; }
  bool PresentsWithTransaction() const { return false; }
  Gravity ContentsGravity() const { return gravity_; }
  void SetContentsGravity(Gravity gravity) { gravity_ = gravity; }

  // Null without a device or with a lost one, with an empty drawable size, or when all three
  // drawables are still in use after a second of waiting.
  std::shared_ptr<Drawable> NextDrawable();
  // The texture of the last drawable presented, or null.
  std::shared_ptr<Texture> FrontTexture() const { return front_; }
  void SetPresentHandler(PresentHandler handler) { onPresent_ = std::move(handler); }

private:
  friend class Drawable;
  Layer() = default;
  void Presented(const std::shared_ptr<Texture>& texture);

  std::shared_ptr<Device> device_;
  PixelFormat format_ = PixelFormat::BGRA8Unorm;
  int width_ = 0, height_ = 0;
  bool opaque_ = true, framebufferOnly_ = true;
  double scale_ = 1;
  Gravity gravity_ = Gravity::TopLeft;
  std::vector<std::shared_ptr<Texture>> pool_;
  std::shared_ptr<Texture> front_;
  PresentHandler onPresent_;
};

class Drawable
{
public:
  const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
  // Presents at once (the GL commands drawn so far come first).
  void Present();

private:
  friend class Layer;
  Drawable(std::weak_ptr<Layer> layer, std::shared_ptr<Texture> texture)
      : layer_(std::move(layer)), texture_(std::move(texture))
  {}
  std::weak_ptr<Layer> layer_;
  std::shared_ptr<Texture> texture_;
};

}  // namespace platform::gpu
