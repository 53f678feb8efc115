// The device: an OpenGL ES 3.0 context on EGL's surfaceless platform, the objects made from it,
// the count of its live GL objects, the worker thread that completes command buffers, and the
// loss of the context (a GPU reset), after which the device refuses all work.
#include "platform/gpu/GpuInternal.h"

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "KIT/KIT_ThreadRole.h"

namespace platform::gpu {

namespace {

std::vector<std::string> LoadedModules()
{
  std::vector<std::string> names;
  dl_iterate_phdr(
    [](dl_phdr_info* info, size_t, void* out) {
      if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
      return 0;
    },
    &names);
  return names;
}

// Keeps the modules that opening the display loaded (the driver, its GL dispatch and
// compiler) for the life of the process: making a device again does not load them anew, and
// terminating a display does not unload code whose thread-local storage and allocations the
// leak checker still walks at exit.
void PinModulesLoadedSince(const std::vector<std::string>& before)
{
  for (const std::string& name : LoadedModules())
    if (std::find(before.begin(), before.end(), name) == before.end())
      dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

EGLDisplay OpenDisplay()
{
  auto getPlatformDisplay =
    reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = EGL_NO_DISPLAY;
  if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor) || major * 10 + minor < 15) return EGL_NO_DISPLAY;
  return display;
}

bool HasExtension(const char* list, const char* name)
{
  const size_t n = strlen(name);
  for (const char* p = list ? strstr(list, name) : nullptr; p; p = strstr(p + n, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
  return false;
}

// Asks for a context that is lost on a GPU reset and says so (glGetGraphicsResetStatus), where
// EGL can make one; a plain context otherwise.
EGLContext OpenContext(EGLDisplay display)
{
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return EGL_NO_CONTEXT;
  if (HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_EXT_create_context_robustness"))
  {
    const EGLint robust[] = {EGL_CONTEXT_MAJOR_VERSION,
                             3,
                             EGL_CONTEXT_MINOR_VERSION,
                             0,
                             EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT,
                             EGL_LOSE_CONTEXT_ON_RESET_EXT,
                             EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, robust);
    if (context != EGL_NO_CONTEXT) return context;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  return eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
}

// The current context's reset status query, when its driver reports resets.
GLenum(GL_APIENTRYP ResetStatusQuery())()
{
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const char* name = HasExtension(extensions, "GL_KHR_robustness")   ? "glGetGraphicsResetStatusKHR"
                     : HasExtension(extensions, "GL_EXT_robustness") ? "glGetGraphicsResetStatusEXT"
                                                                     : nullptr;
  return name ? reinterpret_cast<GLenum(GL_APIENTRYP)()>(eglGetProcAddress(name)) : nullptr;
}

std::atomic<int> s_liveDevices{0};
std::atomic<bool> s_refuseNewDevices{false};

// Workers whose device went away on the worker itself (its last holder was a completion).
// They end soon after, and are joined when the process exits, before the libraries' own
// teardown: a worker that was still ending while the libraries tore down at exit aborted a
// few exiting processes with a double free in its thread's memory.
struct WorkerReaper
{
  std::mutex mutex;
  std::vector<std::thread> threads;
  std::vector<std::weak_ptr<CompletionWorker>> workers;  // of every device made
  void Register(const std::shared_ptr<CompletionWorker>& w)
  {
    std::lock_guard lock(mutex);
    std::erase_if(workers, [](const std::weak_ptr<CompletionWorker>& x) { return x.expired(); });
    workers.push_back(w);
  }
  // Waits (a while at most) until no worker has work left: a worker whose work held the
  // last reference to its device is among the threads to join after that.
  void Drain()
  {
    std::vector<std::weak_ptr<CompletionWorker>> all;
    {
      std::lock_guard lock(mutex);
      all = workers;
    }
    for (const auto& weak : all)
      if (std::shared_ptr<CompletionWorker> w = weak.lock())
      {
        std::unique_lock lock(w->mutex);
        w->done.wait_for(lock, std::chrono::seconds(5), [&] { return w->inFlight == 0; });
      }
  }
  void Add(std::thread t)
  {
    std::lock_guard lock(mutex);
    threads.push_back(std::move(t));
  }
  void JoinAll()
  {
    std::vector<std::thread> ending;
    {
      std::lock_guard lock(mutex);
      ending.swap(threads);
    }
    for (std::thread& t : ending)
      if (t.joinable()) t.join();
  }
};

// Never destroyed: a device may still go away during the process's exit.
WorkerReaper& Reaper()
{
  static WorkerReaper* reaper = new WorkerReaper;
  return *reaper;
}

void JoinWorkers()
{
  Reaper().Drain();
  Reaper().JoinAll();
}

// Runs when the process exits, after the program's static objects (which may let the last
// devices go) and before the shared libraries' teardown.
__attribute__((destructor)) void JoinWorkersAtExit() { JoinWorkers(); }

// The workers ended by then are joined once more at exit, early: before the exit handlers of
// the tools that walk every thread of the exiting process (the leak checker of the sanitizer
// builds crashed on a worker that was still ending).
void JoinWorkersEarlyAtExit()
{
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(JoinWorkers); });
}

// Waits for each committed buffer's fence, then completes it, in commit order, until told to
// stop.
void RunCompletions(CompletionWorker* w)
{
  std::unique_lock lock(w->mutex);
  for (;;)
  {
    w->wake.wait(lock, [&] { return w->stop || !w->items.empty(); });
    if (w->items.empty()) return;
    CompletionWorker::Item item = std::move(w->items.front());
    w->items.pop_front();
    lock.unlock();
    eglClientWaitSync(w->display, item.fence, 0, EGL_FOREVER);
    eglDestroySync(w->display, item.fence);
    DeviceImpl::Complete(*item.buffer);
    item.buffer.reset();
    lock.lock();
    w->inFlight--;
    w->completed++;
    w->done.notify_all();
  }
}

// The worker thread; its EGL state goes with it.
void RunWorker(std::shared_ptr<CompletionWorker> w)
{
  kit::SetThreadRole(kit::ThreadRole::kWorker);
  RunCompletions(w.get());
  w.reset();
  ReleaseThread();
}

// The textures and frame buffers the first device's user makes next (the editor's: some
// 20 MB at scale 1) are the driver's heap blocks, which the driver clears when it makes
// them. Faulted in 4 KB at a time, that cost more than the rest of the editor's layout; the
// stretch of the heap they will take is set to be backed by 2 MB pages where the system
// allows it (a block that large is taken from the heap and given back to it at once: the
// heap keeps it, see below, and nothing of it is touched until it is used).
void AdviseHugeHeap()
{
  constexpr size_t kBytes = size_t(28) << 20, kHuge = size_t(2) << 20;
  char* block = static_cast<char*>(malloc(kBytes));
  if (!block) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + kBytes) & ~(kHuge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  free(block);
}

// Mesa's software renderer allocates each frame's scene anew (a copy of the draw state for
// every draw, tens of kilobytes each) and frees it when the frame is done. With the C
// library's default thresholds that memory went back to the system after most frames and
// was faulted in again by the next, page by page, which cost more than the drawing itself.
// The heap keeps up to 64 MiB of freed memory, and blocks up to 32 MiB come from it.
// Both this and AdviseHugeHeap were measured on Mesa's software renderers only, where the
// driver's memory is the process's heap: they are applied there and nowhere else (a GPU's
// driver keeps its textures in memory of its own).
void KeepFrameMemory()
{
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    AdviseHugeHeap();
  });
}

// The driver's start ahead of the first device (Device::PrepareDriver), joined by the first
// device made or, failing that, when the process exits. The thread only initialises the
// display, which stays so for the devices made later; the device that joins it pins what
// was loaded since the start.
class DriverStart
{
public:
  ~DriverStart() { Join(); }
  void Start()
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    before_ = LoadedModules();
    thread_ = std::thread([] {
      OpenDisplay();
      ReleaseThread();
    });
  }
  // The modules loaded before the start, once the thread has ended; empty when it never ran
  // or was joined before.
  std::vector<std::string> Join()
  {
    std::thread ending;
    std::vector<std::string> before;
    {
      std::lock_guard lock(mutex_);
      ending.swap(thread_);
      before.swap(before_);
    }
    if (ending.joinable()) ending.join();
    return before;
  }

private:
  std::mutex mutex_;
  std::thread thread_;
  std::vector<std::string> before_;
  bool started_ = false;
};

DriverStart s_driverStart;

std::mutex s_defaultMutex;
std::weak_ptr<DeviceImpl> s_default;
// Devices share the one display of the process: it is terminated when the last one goes.
std::mutex s_displayMutex;
int s_displayUsers = 0;
// Devices set for screens, by display id (main thread).
std::map<int, std::shared_ptr<Device>> s_screenDevices;

// Mesa's software renderers by their GL_RENDERER name.
bool IsSoftwareRenderer(const std::string& name)
{
  return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
}

}  // namespace

std::shared_ptr<DeviceImpl> DeviceImpl::Create()
{
  if (s_refuseNewDevices) return nullptr;
  std::vector<std::string> before = s_driverStart.Join();
  if (before.empty()) before = LoadedModules();
  auto d = std::make_shared<DeviceImpl>();
  s_liveDevices++;
  d->mainThread = std::this_thread::get_id();
  {
    std::lock_guard lock(s_displayMutex);
    d->display = OpenDisplay();
    if (d->display != EGL_NO_DISPLAY) s_displayUsers++;
  }
  PinModulesLoadedSince(before);
  if (d->display == EGL_NO_DISPLAY) return nullptr;
  d->context = OpenContext(d->display);
  if (d->context == EGL_NO_CONTEXT) return nullptr;
  if (!MakeCurrent(d->display, d->context)) return nullptr;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &d->maxTextureSize);
  if (const GLubyte* name = glGetString(GL_RENDERER)) d->renderer = reinterpret_cast<const char*>(name);
  // Before the device's user makes its first textures.
  if (IsSoftwareRenderer(d->renderer)) KeepFrameMemory();
  d->getResetStatus = ResetStatusQuery();
  glGenVertexArrays(1, &d->vertexArray);
  glBindVertexArray(d->vertexArray);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  d->worker = std::make_shared<CompletionWorker>();
  d->worker->display = d->display;
  d->workerThread = std::thread(RunWorker, d->worker);
  Reaper().Register(d->worker);
  JoinWorkersEarlyAtExit();
  return d;
}

DeviceImpl::~DeviceImpl()
{
  s_liveDevices--;
  if (worker)
  {
    {
      std::lock_guard lock(worker->mutex);
      worker->stop = true;
    }
    worker->wake.notify_all();
    // The last holder may be a completion on the worker itself: it ends on its own then.
    if (workerThread.get_id() == std::this_thread::get_id())
      Reaper().Add(std::move(workerThread));
    else if (workerThread.joinable())
      workerThread.join();
  }
  if (context == EGL_NO_CONTEXT) return;
  // Off the main thread the last holder was a completion, which may run while the process
  // exits: destroying the context here would race the driver's own teardown at exit. The
  // context stays with the display, which the process ends with.
  if (!OnMainThread()) return;
  if (MakeCurrent(display, context))
  {
    FreePending();
    if (readFramebuffer) glDeleteFramebuffers(1, &readFramebuffer);
    if (emptyFragmentShader) glDeleteShader(emptyFragmentShader);
    glDeleteVertexArrays(1, &vertexArray);
    MakeCurrent(display, EGL_NO_CONTEXT);
  }
  eglDestroyContext(display, context);
  ReleaseThread();
  // The last device of the process: the driver's threads end with the display, not at exit.
  std::lock_guard lock(s_displayMutex);
  if (--s_displayUsers == 0) eglTerminate(display);
}

bool DeviceImpl::Use()
{
  if (!OnMainThread() || lost) return false;
  if (context == EGL_NO_CONTEXT)
  {
    MarkLost(EGL_CONTEXT_LOST);  // destroyed under the device
    return false;
  }
  if (CurrentContext() != context && !MakeCurrent(display, context))
  {
    if (eglGetError() == EGL_CONTEXT_LOST) MarkLost(EGL_CONTEXT_LOST);
    return false;
  }
  FreePending();
  return true;
}

bool DeviceImpl::CheckReset()
{
  if (lost) return true;
  // GL_UNKNOWN_CONTEXT_RESET: what the driver answers after a reset it cannot blame on anyone.
  GLenum status = resetReported.exchange(false) ? 0x8255 : getResetStatus ? getResetStatus() : GL_NO_ERROR;
  if (status != GL_NO_ERROR) MarkLost(status);
  return lost;
}

void DeviceImpl::MarkLost(unsigned reason)
{
  if (!lost.exchange(true)) fprintf(stderr, "gpu: %s lost its context (0x%x)\n", renderer.c_str(), reason);
}

unsigned DeviceImpl::Gen(GlKind kind)
{
  GLuint name = 0;
  switch (kind)
  {
    case GlKind::Texture: glGenTextures(1, &name); break;
    case GlKind::Buffer: glGenBuffers(1, &name); break;
    case GlKind::Framebuffer: glGenFramebuffers(1, &name); break;
    case GlKind::Renderbuffer: glGenRenderbuffers(1, &name); break;
    case GlKind::Sampler: glGenSamplers(1, &name); break;
    case GlKind::Program: name = glCreateProgram(); break;
    case GlKind::Shader: break;  // made by the compiler with its stage
  }
  if (name) live[int(kind)]++;
  return name;
}

void DeviceImpl::Forget(GlKind kind, unsigned name)
{
  if (!name) return;
  std::lock_guard lock(gcMutex);
  pending.emplace_back(kind, name);
}

void DeviceImpl::FreePending()
{
  std::vector<std::pair<GlKind, unsigned>> names;
  {
    std::lock_guard lock(gcMutex);
    names.swap(pending);
  }
  for (auto [kind, name] : names)
  {
    switch (kind)
    {
      case GlKind::Texture: glDeleteTextures(1, &name); break;
      case GlKind::Buffer: glDeleteBuffers(1, &name); break;
      case GlKind::Framebuffer: glDeleteFramebuffers(1, &name); break;
      case GlKind::Renderbuffer: glDeleteRenderbuffers(1, &name); break;
      case GlKind::Sampler: glDeleteSamplers(1, &name); break;
      case GlKind::Program: glDeleteProgram(name); break;
      case GlKind::Shader: glDeleteShader(name); break;
    }
    live[int(kind)]--;
  }
}

unsigned DeviceImpl::ReadFramebuffer()
{
  if (!readFramebuffer) glGenFramebuffers(1, &readFramebuffer);
  return readFramebuffer;
}

bool DeviceImpl::Submit(const std::shared_ptr<CommandBuffer>& buffer)
{
  EGLSync fence = eglCreateSync(display, EGL_SYNC_FENCE, nullptr);
  glFlush();
  if (CheckReset())
  {
    if (fence != EGL_NO_SYNC) eglDestroySync(display, fence);
    return false;
  }
  if (fence == EGL_NO_SYNC)
  {
    glFinish();
    Complete(*buffer);
    return true;
  }
  {
    std::lock_guard lock(worker->mutex);
    worker->items.push_back({fence, buffer});
    worker->inFlight++;
  }
  worker->wake.notify_one();
  return true;
}

// ---- Device ----------------------------------------------------------------------------------

std::shared_ptr<Device> Device::CreateSystemDefault()
{
  std::lock_guard lock(s_defaultMutex);
  std::shared_ptr<DeviceImpl> impl = s_default.lock();
  if (!impl || impl->lost)
  {
    impl = DeviceImpl::Create();
    if (!impl) return nullptr;
    s_default = impl;
  }
  return std::shared_ptr<Device>(new Device(impl));
}

std::shared_ptr<Device> Device::CreateSeparate()
{
  std::lock_guard lock(s_defaultMutex);
  std::shared_ptr<DeviceImpl> impl = DeviceImpl::Create();
  return impl ? std::shared_ptr<Device>(new Device(impl)) : nullptr;
}

std::shared_ptr<Device> Device::ForScreen(int displayId)
{
  auto it = s_screenDevices.find(displayId);
  if (it == s_screenDevices.end()) return nullptr;
  if (!it->second->IsLost()) return it->second;
  s_screenDevices.erase(it);
  return nullptr;
}

void Device::SetForScreen(int displayId, std::shared_ptr<Device> device)
{
  if (device)
    s_screenDevices[displayId] = std::move(device);
  else
    s_screenDevices.erase(displayId);
}

void Device::PrepareDriver() { s_driverStart.Start(); }

Device::~Device() = default;

std::string Device::Name() const { return impl_->renderer; }

bool Device::IsLost() const { return impl_->lost; }

namespace testing {
void ResetDevice(Device& device) { device.impl_->resetReported = true; }
int LiveDevices() { return s_liveDevices; }
void RefuseNewDevices(bool refuse) { s_refuseNewDevices = refuse; }
}  // namespace testing

bool Device::CheckLost() { return impl_->lost || (impl_->Use() && impl_->CheckReset()); }

int Device::MaxTextureSize() const { return impl_->maxTextureSize; }

ObjectCounts Device::LiveObjects() const
{
  impl_->Use();  // what was released is not live
  ObjectCounts c;
  c.textures = impl_->live[int(GlKind::Texture)];
  c.buffers = impl_->live[int(GlKind::Buffer)];
  c.framebuffers = impl_->live[int(GlKind::Framebuffer)];
  c.renderbuffers = impl_->live[int(GlKind::Renderbuffer)];
  c.samplers = impl_->live[int(GlKind::Sampler)];
  c.programs = impl_->live[int(GlKind::Program)];
  return c;
}

std::shared_ptr<CommandQueue> Device::NewCommandQueue()
{
  return std::shared_ptr<CommandQueue>(new CommandQueue(impl_));
}

std::shared_ptr<Buffer> Device::NewBuffer(size_t length)
{
  if (length == 0) return nullptr;
  return std::shared_ptr<Buffer>(new Buffer(impl_, length));
}

std::shared_ptr<Buffer> Device::NewBuffer(const void* bytes, size_t length)
{
  std::shared_ptr<Buffer> buffer = NewBuffer(length);
  if (buffer && bytes) std::memcpy(buffer->Contents(), bytes, length);
  return buffer;
}

std::shared_ptr<Texture> Device::NewTexture(const TextureDescriptor& desc) { return impl_->MakeTexture(desc); }

std::shared_ptr<SamplerState> Device::NewSamplerState(const SamplerDescriptor& desc)
{
  if (!impl_->Use()) return nullptr;
  std::shared_ptr<SamplerState> sampler(new SamplerState(impl_));
  sampler->name_ = impl_->Gen(GlKind::Sampler);
  GLenum minFilter;
  bool linear = desc.minFilter == SamplerFilter::Linear;
  switch (desc.mipFilter)
  {
    case SamplerMipFilter::NotMipmapped: minFilter = linear ? GL_LINEAR : GL_NEAREST; break;
    case SamplerMipFilter::Nearest: minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    default: minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
  }
  auto wrap = [](SamplerAddressMode m) { return m == SamplerAddressMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE; };
  glSamplerParameteri(sampler->name_, GL_TEXTURE_MIN_FILTER, minFilter);
  glSamplerParameteri(sampler->name_, GL_TEXTURE_MAG_FILTER,
                      desc.magFilter == SamplerFilter::Linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler->name_, GL_TEXTURE_WRAP_S, wrap(desc.sAddressMode));
  glSamplerParameteri(sampler->name_, GL_TEXTURE_WRAP_T, wrap(desc.tAddressMode));
  return sampler;
}

SamplerState::~SamplerState() { device_->Forget(GlKind::Sampler, name_); }

std::shared_ptr<DepthStencilState> Device::NewDepthStencilState(const DepthStencilDescriptor& desc)
{
  return std::shared_ptr<DepthStencilState>(new DepthStencilState(desc));
}

std::shared_ptr<RenderPipelineState> Device::NewRenderPipelineState(const RenderPipelineDescriptor& desc,
                                                                    std::string* error)
{
  if (!desc.vertexFunction || desc.vertexFunction->Type() != FunctionType::Vertex ||
      (desc.fragmentFunction && desc.fragmentFunction->Type() != FunctionType::Fragment))
  {
    if (error) *error = "a pipeline needs a vertex function, and a fragment function of the fragment stage";
    return nullptr;
  }
  if (!impl_->Use()) return nullptr;
  std::shared_ptr<Program> program = impl_->LinkProgram(desc.vertexFunction.get(), desc.fragmentFunction.get(), error);
  if (!program) return nullptr;
  return std::shared_ptr<RenderPipelineState>(new RenderPipelineState(desc, std::move(program)));
}

std::shared_ptr<Library> Device::NewLibrary(const std::string& source, std::string* error)
{
  if (!impl_->Use())
  {
    if (error) *error = "the device is used off its thread";
    return nullptr;
  }
  return impl_->CompileLibrary(source, error);
}

// ---- Enumerations ----------------------------------------------------------------------------

unsigned GlCompare(CompareFunction f)
{
  static const GLenum map[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return map[int(f)];
}

unsigned GlStencilOp(StencilOperation op)
{
  static const GLenum map[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return map[int(op)];
}

unsigned GlBlendFactor(BlendFactor f)
{
  static const GLenum map[] = {GL_ZERO,
                               GL_ONE,
                               GL_SRC_COLOR,
                               GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_COLOR,
                               GL_ONE_MINUS_DST_COLOR,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_SRC_ALPHA_SATURATE};
  return map[int(f)];
}

int BytesPerPixel(PixelFormat format)
{
  switch (format)
  {
    case PixelFormat::R8Unorm:
    case PixelFormat::Stencil8: return 1;
    case PixelFormat::RGBA8Unorm:
    case PixelFormat::BGRA8Unorm: return 4;
    default: return 0;
  }
}

}  // namespace platform::gpu

namespace platform::testing {
void DestroyGpuContext(gpu::Device& device)
{
  gpu::DeviceImpl& d = *device.impl_;
  if (d.context == EGL_NO_CONTEXT || !d.OnMainThread()) return;
  if (gpu::CurrentContext() == d.context) gpu::MakeCurrent(d.display, EGL_NO_CONTEXT);
  eglDestroyContext(d.display, d.context);
  d.context = EGL_NO_CONTEXT;
}
}  // namespace platform::testing
