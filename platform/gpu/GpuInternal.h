// Inside the GPU layer: the EGL context behind a device, the counting of its GL objects, the
// deferred freeing of GL names released on other threads, the worker thread that waits for
// committed command buffers and runs their completion handlers, and the loss of the context.
#pragma once

#include "platform/gpu/Gpu.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
// After gl3.h, whose types it uses: GL_BGRA_EXT.
#include <GLES2/gl2ext.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace platform::gpu {

enum class GlKind
{
  Texture,
  Buffer,
  Framebuffer,
  Renderbuffer,
  Sampler,
  Program,
  Shader,
};

// A linked GL program and where its resource slots are.
struct Program
{
  std::shared_ptr<DeviceImpl> device;
  unsigned name = 0;
  // Bytes of the uniform block at each slot, 0 where the program has none. Binding just
  // that much keeps the driver from copying the rest of the buffer at every draw.
  int vertexBlockSize[8] = {}, fragmentBlockSize[8] = {};
  ~Program();
};

// Committed command buffers waiting for their fence, served in commit order.
struct CompletionWorker
{
  struct Item
  {
    EGLSync fence;
    std::shared_ptr<CommandBuffer> buffer;
  };
  EGLDisplay display = EGL_NO_DISPLAY;
  std::mutex mutex;
  std::condition_variable wake;  // work arrived, or stop
  std::condition_variable done;  // a command buffer completed
  std::deque<Item> items;
  bool stop = false;
  uint64_t completed = 0;  // completions so far, for waiters
  int inFlight = 0;  // submitted and not completed yet
};

struct DeviceImpl : std::enable_shared_from_this<DeviceImpl>
{
  static std::shared_ptr<DeviceImpl> Create();
  ~DeviceImpl();

  // On the main thread: makes the context current and frees the GL names released since.
  // False off the main thread and once the device is lost.
  bool Use();
  bool OnMainThread() const { return std::this_thread::get_id() == mainThread; }

  unsigned Gen(GlKind kind);
  void Counted(GlKind kind) { live[int(kind)]++; }  // for names made elsewhere (shaders)
  static void Complete(CommandBuffer& buffer) { buffer.Complete(); }
  void Forget(GlKind kind, unsigned name);  // any thread: freed by the next Use()
  void FreePending();
  // Fences the buffer and hands it to the worker; false, with nothing handed over, when the
  // device turns out to be lost.
  bool Submit(const std::shared_ptr<CommandBuffer>& buffer);
  // Asks the driver whether the context was reset (the context current): true once the device
  // is lost. Called where the GPU's work meets the CPU (commits and read-back), not per draw.
  bool CheckReset();
  void MarkLost(unsigned reason);

  std::shared_ptr<Texture> MakeTexture(const TextureDescriptor& desc);
  std::shared_ptr<Program> LinkProgram(const Function* vertex, const Function* fragment, std::string* error);
  std::shared_ptr<Library> CompileLibrary(const std::string& source, std::string* error);
  unsigned ReadFramebuffer();  // one framebuffer for read-back and copies

  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  std::thread::id mainThread;
  int maxTextureSize = 0;
  std::string renderer;

  mutable std::mutex gcMutex;
  std::vector<std::pair<GlKind, unsigned>> pending;
  std::atomic<int> live[7] = {};
  unsigned readFramebuffer = 0;
  unsigned vertexArray = 0;
  unsigned emptyFragmentShader = 0;
  std::map<std::pair<unsigned, unsigned>, std::weak_ptr<Program>> programs;

  std::shared_ptr<CompletionWorker> worker;
  std::thread workerThread;

  // Lost for good: a reset the driver reported, or EGL's report of a lost context.
  std::atomic<bool> lost{false};
  // Set by testing::ResetDevice: the next reset check answers as the driver does after a reset.
  std::atomic<bool> resetReported{false};
  // The driver's reset status query; null when the context cannot report resets.
  GLenum(GL_APIENTRYP getResetStatus)() = nullptr;
};

// The context current on the calling thread, and changes of it (CurrentContext.cpp). The
// layer's only ways to set or ask it: they keep the answer without asking EGL each time.
EGLContext CurrentContext();
bool MakeCurrent(EGLDisplay display, EGLContext context);
void ReleaseThread();  // eglReleaseThread: nothing is current afterwards

// GL enumerations of the layer's values.
unsigned GlCompare(CompareFunction f);
unsigned GlStencilOp(StencilOperation op);
unsigned GlBlendFactor(BlendFactor f);
int BytesPerPixel(PixelFormat format);

}  // namespace platform::gpu
