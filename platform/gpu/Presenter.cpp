// Reading presented frames back into the kept buffer, and painting from it (Presenter.h).
#include "platform/gpu/Presenter.h"

#include <algorithm>

#include "platform/Graphics.h"

namespace platform::gpu {

namespace {
// r clipped to a w x h frame; empty (zero width or height) when nothing of it is inside.
Region ClipTo(const Region& r, int w, int h)
{
  const int l = std::max(r.x, 0), t = std::max(r.y, 0);
  const int rt = std::min(r.x + r.width, w), b = std::min(r.y + r.height, h);
  if (rt <= l || b <= t) return {};
  return {l, t, rt - l, b - t};
}
}  // namespace

const std::vector<Region>& Presenter::Update(const Texture& texture, std::span<const Region> changed)
{
  const int w = texture.Width(), h = texture.Height();
  if (!pixels_ || w != width_ || h != height_) return UpdateAll(texture);
  read_.clear();
  for (const Region& c : changed)
  {
    const Region r = ClipTo(c, w, h);
    if (r.width == 0) continue;
    if (!Read(texture, r))
    {
      read_.clear();
      break;
    }
    read_.push_back(r);
  }
  return read_;
}

const std::vector<Region>& Presenter::UpdateAll(const Texture& texture)
{
  read_.clear();
  const int w = texture.Width(), h = texture.Height();
  if (w != width_ || h != height_ || !pixels_)
  {
    // Not cleared: it is read whole right away.
    pixels_ = std::make_unique_for_overwrite<uint32_t[]>((size_t)w * (size_t)h);
    width_ = w;
    height_ = h;
  }
  const Region all{0, 0, w, h};
  if (Read(texture, all))
    read_.push_back(all);
  else
    Clear();  // part of a frame is not a frame
  return read_;
}

bool Presenter::Read(const Texture& texture, const Region& r)
{
  uint32_t* at = pixels_.get() + (size_t)r.y * (size_t)width_ + (size_t)r.x;
  if (texture.GetBytes(at, (size_t)width_ * 4, r, 0, PixelFormat::BGRA8Unorm))
  {
    reported_ = false;
    return true;
  }
  if (texture.DeviceLost()) Lost();
  return false;
}

bool Presenter::Check(const Texture& texture)
{
  if (!texture.DeviceLost()) return HasFrame();
  Lost();
  return false;
}

void Presenter::Lost()
{
  Clear();
  if (reported_) return;
  reported_ = true;
  if (onLost_) onLost_();
}

void Presenter::Paint(Graphics& g, const Rect& dst) const
{
  if (pixels_) g.DrawPixels(pixels_.get(), width_, height_, width_ * 4, false, dst);
}

void Presenter::Clear()
{
  pixels_.reset();
  width_ = height_ = 0;
}

}  // namespace platform::gpu
