// The layer and its drawables: up to three textures of the drawable size, handed out in turn,
// and presentation, which makes one the front texture and tells the layer's owner.
#include "platform/gpu/GpuInternal.h"

#include <chrono>

namespace platform::gpu {

namespace {
constexpr int kMaxDrawables = 3;
constexpr int kDrawableWaitMs = 1000;
}  // namespace

bool Device::WaitForAnyCompletion(int milliseconds)
{
  CompletionWorker& w = *impl_->worker;
  std::unique_lock lock(w.mutex);
  uint64_t seen = w.completed;
  if (w.items.empty()) return false;  // nothing in flight: nothing will complete
  return w.done.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return w.completed != seen; });
}

void Layer::SetDevice(std::shared_ptr<Device> device)
{
  if (device == device_) return;
  device_ = std::move(device);
  pool_.clear();
  front_.reset();
}

void Layer::SetPixelFormat(PixelFormat format)
{
  if (format != PixelFormat::RGBA8Unorm && format != PixelFormat::BGRA8Unorm) return;
  if (format != format_) pool_.clear();
  format_ = format;
}

void Layer::SetDrawableSize(int width, int height)
{
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  pool_.clear();
}

std::shared_ptr<Drawable> Layer::NextDrawable()
{
  if (!device_ || device_->IsLost() || width_ < 1 || height_ < 1) return nullptr;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrawableWaitMs);
  for (;;)
  {
    // A texture that only the pool holds is no longer drawn into or presented from.
    for (const auto& t : pool_)
      if (t.use_count() == 1 || (t == front_ && t.use_count() == 2))
        return std::shared_ptr<Drawable>(new Drawable(weak_from_this(), t));
    if (int(pool_.size()) < kMaxDrawables)
    {
      TextureDescriptor desc;
      desc.pixelFormat = format_;
      desc.width = width_;
      desc.height = height_;
      desc.usage = TextureUsageRenderTarget | TextureUsageShaderRead;
      desc.storageMode = StorageMode::Private;
      std::shared_ptr<Texture> t = device_->NewTexture(desc);
      if (!t) return nullptr;
      pool_.push_back(t);
      return std::shared_ptr<Drawable>(new Drawable(weak_from_this(), t));
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !device_->WaitForAnyCompletion(int(left.count()))) return nullptr;
  }
}

void Layer::Presented(const std::shared_ptr<Texture>& texture)
{
  front_ = texture;
  if (onPresent_) onPresent_(texture);
}

void Drawable::Present()
{
  if (std::shared_ptr<Layer> layer = layer_.lock()) layer->Presented(texture_);
}

}  // namespace platform::gpu
