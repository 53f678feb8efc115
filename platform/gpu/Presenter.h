// platform::gpu::Presenter: a GPU layer's presented frames kept for the window. Each
// presentation reads back only the regions its frame changed into a buffer kept from frame to
// frame (the whole texture when the kept frame has another size, or none), and the window
// paints from that buffer whenever it needs to, without going back to the GPU. A read-back
// that finds the device lost drops the frame and tells the owner. The editor's view and the
// window layer's GPU views present through it. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/Geometry.h"
#include "platform/gpu/Gpu.h"

namespace platform {
class Graphics;
}

namespace platform::gpu {

class Presenter
{
public:
  using LostHandler = std::function<void()>;
  // Runs when a read-back finds the texture's device lost: once, until a read-back succeeds.
  void SetLostHandler(LostHandler handler) { onLost_ = std::move(handler); }

  // Reads the changed regions of a four-channel texture (pixels, rows from the top, clipped to
  // it) into the kept frame, or all of it when the kept frame has another size or none.
  // Answers the regions read; none when nothing could be read (a lost device among others).
  const std::vector<Region>& Update(const Texture& texture, std::span<const Region> changed);
  const std::vector<Region>& UpdateAll(const Texture& texture);

  // Whether the kept frame still stands for the texture it was read from: false, with the frame
  // dropped and the owner told, once the texture's device is lost. The window's own redraws ask
  // this before painting, so that a loss is seen without waiting for the next frame.
  bool Check(const Texture& texture);

  bool HasFrame() const { return pixels_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // 0xAARRGGBB words (bytes blue, green, red, alpha), rows Width() apart; null without a frame.
  const uint32_t* Pixels() const { return pixels_.get(); }
  // Paints the kept frame, opaque, stretched over dst (in g's units). Cairo reads the buffer in
  // place as far as the caller's clip goes: clip to what changed to paint only that.
  void Paint(Graphics& g, const Rect& dst) const;
  // Drops the kept frame: the next update reads all of the texture.
  void Clear();

private:
  bool Read(const Texture& texture, const Region& r);
  void Lost();

  std::unique_ptr<uint32_t[]> pixels_;
  int width_ = 0, height_ = 0;
  std::vector<Region> read_;  // kept from frame to frame: no allocation per frame
  LostHandler onLost_;
  bool reported_ = false;
};

}  // namespace platform::gpu
