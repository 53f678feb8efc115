// Vellum drawing through the GPU renderer into an offscreen framebuffer of any size, with
// the pixels read back as a picture (premultiplied RGBA, top row first). Used by the
// reference comparisons with cairo and the text goldens.
#pragma once

#include <functional>
#include <memory>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Drawing/VellumGpu.h"
#include "common/golden_png.h"

namespace vellumtest {

class VellumCanvas
{
public:
  // A canvas of width x height points at the pixel ratio; Ok() is false without a GPU device.
  VellumCanvas(int width, int height, float ratio) : width_(width), height_(height), ratio_(ratio)
  {
    layer_ = platform::gpu::Layer::Create();
    ctx_ = vlmCreateMTL(layer_, VLM_FLAG_ANTIALIAS | VLM_FLAG_TRIPLE_BUFFER);
    if (!ctx_) return;
    fb_ = mvlmCreateFramebuffer(ctx_, PixelWidth(), PixelHeight(), 0);
  }
  ~VellumCanvas()
  {
    if (fb_)
    {
      mvlmBindFramebuffer(nullptr);
      mvlmDeleteFramebuffer(fb_);
    }
    if (ctx_) vlmDeleteMTL(ctx_);
  }
  VellumCanvas(const VellumCanvas&) = delete;
  VellumCanvas& operator=(const VellumCanvas&) = delete;

  bool Ok() const { return ctx_ && fb_; }
  VLMcontext* Context() const { return ctx_; }
  int PixelWidth() const { return (int)(width_ * ratio_); }
  int PixelHeight() const { return (int)(height_ * ratio_); }

  // One frame on a cleared target: draw() runs between begin and end.
  void Frame(const VLMcolor& clear, const std::function<void(VLMcontext*)>& draw)
  {
    mvlmBindFramebuffer(fb_);
    mvlmClearWithColor(ctx_, clear);
    vlmBeginFrame(ctx_, (float)width_, (float)height_, ratio_);
    draw(ctx_);
    vlmEndFrame(ctx_);
  }

  qmtest::Picture Read()
  {
    qmtest::Picture p{PixelWidth(), PixelHeight(), std::vector<uint8_t>((size_t)PixelWidth() * PixelHeight() * 4)};
    mvlmReadPixels(ctx_, fb_->image, 0, 0, p.width, p.height, p.rgba.data());
    return p;
  }

private:
  int width_, height_;
  float ratio_;
  std::shared_ptr<platform::gpu::Layer> layer_;
  VLMcontext* ctx_ = nullptr;
  MVLMframebuffer* fb_ = nullptr;
};

}  // namespace vellumtest
