// Command queues, command buffers with their completion handlers, and the blit encoder. The
// render encoder is in RenderEncoder.cpp.
#include "platform/gpu/GpuInternal.h"

namespace platform::gpu {

// Holds a command buffer's life from encoding to completion. While the status is NotEnqueued or
// Enqueued, encoders and handlers are accepted one way or another through this state; Commit moves
// it to Scheduled and hands the buffer to the device, and Complete ends it as Completed or Error
// and wakes the waiters.
struct CommandBuffer::State
{
  std::shared_ptr<DeviceImpl> device;
  // Atomic because it is read without the mutex, which serves only the wait in WaitUntilCompleted
  // and its wake-up.
  std::atomic<CommandBufferStatus> status{CommandBufferStatus::NotEnqueued};
  std::vector<Handler> handlers;
  // Type-erased owners that keep objects of different types alive until Complete clears them.
  std::vector<std::shared_ptr<void>> retained;
  std::vector<std::shared_ptr<Drawable>> drawables;
  bool encoderOpen = false;
  std::mutex mutex;
  std::condition_variable completed;
};

std::shared_ptr<CommandBuffer> CommandQueue::NewCommandBuffer()
{
  return std::shared_ptr<CommandBuffer>(new CommandBuffer(device_));
}

CommandBuffer::CommandBuffer(std::shared_ptr<DeviceImpl> device) : s_(std::make_unique<State>())
{
  s_->device = std::move(device);
}

CommandBuffer::~CommandBuffer() = default;

CommandBufferStatus CommandBuffer::Status() const { return s_->status; }

void CommandBuffer::Enqueue()
{
  CommandBufferStatus expected = CommandBufferStatus::NotEnqueued;
  // The exchange succeeds only from NotEnqueued, so a late or repeated call cannot move a
  // committed buffer back to Enqueued.
  s_->status.compare_exchange_strong(expected, CommandBufferStatus::Enqueued);
}

bool CommandBuffer::Encodable() const
{
  CommandBufferStatus st = s_->status;
  return (st == CommandBufferStatus::NotEnqueued || st == CommandBufferStatus::Enqueued) && !s_->encoderOpen;
}

void CommandBuffer::AddCompletedHandler(Handler handler)
{
  CommandBufferStatus st = s_->status;
  if (handler && (st == CommandBufferStatus::NotEnqueued || st == CommandBufferStatus::Enqueued))
    s_->handlers.push_back(std::move(handler));
}

void CommandBuffer::EncoderEnded() { s_->encoderOpen = false; }

void CommandBuffer::Retain(std::shared_ptr<void> object)
{
  // Only the last entry is compared, which drops immediate repeats cheaply: A, A, B, A is stored
  // as A, B, A.
  if (object && (s_->retained.empty() || s_->retained.back() != object)) s_->retained.push_back(std::move(object));
}

std::shared_ptr<RenderCommandEncoder> CommandBuffer::NewRenderCommandEncoder(const RenderPassDescriptor& pass)
{
  const Texture* color = pass.colorTexture.get();
  const Texture* stencil = pass.stencilTexture.get();
  if (!Encodable() || !color || BytesPerPixel(color->GetPixelFormat()) == 0 ||
      color->GetPixelFormat() == PixelFormat::Stencil8 ||
      (stencil && stencil->GetPixelFormat() != PixelFormat::Stencil8))
    return nullptr;
  if (!s_->device->Use()) return nullptr;
  std::shared_ptr<RenderCommandEncoder> encoder(new RenderCommandEncoder(*this, pass));
  if (!encoder->s_) return nullptr;
  // Set only once the encoder has its state, so a failed attempt leaves the buffer free for
  // another encoder.
  s_->encoderOpen = true;
  return encoder;
}

std::shared_ptr<BlitCommandEncoder> CommandBuffer::NewBlitCommandEncoder()
{
  if (!Encodable() || !s_->device->Use()) return nullptr;
  s_->encoderOpen = true;
  return std::shared_ptr<BlitCommandEncoder>(new BlitCommandEncoder(*this));
}

void CommandBuffer::PresentDrawable(const std::shared_ptr<Drawable>& drawable)
{
  // Only collected here; Commit presents them in the order added, after the submission succeeds.
  if (drawable) s_->drawables.push_back(drawable);
}

void CommandBuffer::Commit()
{
  CommandBufferStatus st = s_->status;
  if (st != CommandBufferStatus::NotEnqueued && st != CommandBufferStatus::Enqueued) return;
  std::vector<std::shared_ptr<Drawable>> drawables;
  drawables.swap(s_->drawables);
  s_->encoderOpen = false;
  // Set before Submit, since a later store could overwrite the final status written by Complete
  // and leave waiters blocked.
  s_->status = CommandBufferStatus::Scheduled;
  // On a lost device the buffer fails at once, its handlers still run, and nothing is shown.
  if (!s_->device->Use() || !s_->device->Submit(shared_from_this()))
  {
    // Complete keeps an Error it finds, so this must come first; the handlers then see Error too.
    s_->status = CommandBufferStatus::Error;
    Complete();
    return;
  }
  for (const auto& d : drawables) d->Present();
}

void CommandBuffer::Complete()
{
  // The objects go first: whoever a handler wakes finds the finished frame's objects freed.
  s_->retained.clear();
  // On success the handlers still see Scheduled, so one that waited here for its own buffer would
  // never return. AddCompletedHandler refuses additions by now, so the list cannot grow during the
  // loop.
  for (Handler& h : s_->handlers) h(*this);
  s_->handlers.clear();
  // A waiter tests the status under this mutex; taking it here keeps the notification from falling
  // between that test and its sleep.
  std::lock_guard lock(s_->mutex);
  if (s_->status != CommandBufferStatus::Error) s_->status = CommandBufferStatus::Completed;
  s_->completed.notify_all();
}

void CommandBuffer::WaitUntilScheduled() {}

void CommandBuffer::WaitUntilCompleted()
{
  std::unique_lock lock(s_->mutex);
  s_->completed.wait(lock, [&] {
    CommandBufferStatus st = s_->status;
    // A buffer never committed never completes: waiting for it would hang.
    return st == CommandBufferStatus::Completed || st == CommandBufferStatus::Error ||
           st == CommandBufferStatus::NotEnqueued || st == CommandBufferStatus::Enqueued;
  });
}

// ---- Blit encoder ----------------------------------------------------------------------------

BlitCommandEncoder::~BlitCommandEncoder() { EndEncoding(); }

void BlitCommandEncoder::EndEncoding()
{
  // EndEncoding may be called explicitly and again by the destructor. Without this guard, the late
  // second call would clear encoderOpen while a newer encoder is using the buffer.
  if (ended_) return;
  ended_ = true;
  owner_->EncoderEnded();
}

void BlitCommandEncoder::CopyFromBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, size_t bytesPerRow,
                                        int width, int height, const std::shared_ptr<Texture>& texture, int level,
                                        int x, int y)
{
  // Refusing heights below 1 keeps height - 1 from going negative and becoming a huge unsigned row
  // count.
  if (ended_ || !buffer || !texture || height < 1 || offset + bytesPerRow * (height - 1) > buffer->Length()) return;
  texture->ReplaceRegion({x, y, width, height}, level, buffer->bytes_.data() + offset, bytesPerRow);
}

void BlitCommandEncoder::CopyFromTexture(const std::shared_ptr<Texture>& source, Region r,
                                         const std::shared_ptr<Texture>& target, int x, int y)
{
  // Both rectangles are checked at level 0 with the same size, as the copy does not scale: a 16 by
  // 16 region at (8, 8) sent to (0, 0) needs the target's (0, 0, 16, 16).
  if (ended_ || !source || !target || !source->Valid(r, 0) || !target->Valid({x, y, r.width, r.height}, 0) ||
      !source->device_->Use())
    return;
  owner_->Retain(source);
  owner_->Retain(target);
  // glCopyTexSubImage2D reads from the bound read framebuffer, so the source is attached there
  // while the target is bound as the texture.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source->device_->ReadFramebuffer());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->name_, 0);
  glBindTexture(GL_TEXTURE_2D, target->name_);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, r.x, r.y, r.width, r.height);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Detached while the framebuffer is still bound, since the call acts on the binding; a texture
  // left attached would keep its storage after deletion.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void BlitCommandEncoder::GenerateMipmaps(const std::shared_ptr<Texture>& texture)
{
  // Stencil textures are refused because GL cannot generate mipmaps for them.
  if (ended_ || !texture || texture->GetPixelFormat() == PixelFormat::Stencil8 || !texture->device_->Use()) return;
  owner_->Retain(texture);
  glBindTexture(GL_TEXTURE_2D, texture->name_);
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void BlitCommandEncoder::SynchronizeResource(const std::shared_ptr<Texture>& texture)
{
  // Read-back goes through GL, which already orders it after the drawing.
  if (texture && !ended_) owner_->Retain(texture);
}

}  // namespace platform::gpu
