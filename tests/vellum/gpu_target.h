// A GPU renderer on the headless device drawing into an offscreen framebuffer, with the
// framebuffer's pixels read back for analytic checks. Used by the renderer's and Vellum's
// pixel tests.
#pragma once

#include "ICanvas/Drawing/MVLMcontext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using Rgba = std::array<int, 4>;  // premultiplied, as read back

class GpuTarget : public ::testing::Test
{
protected:
  static constexpr int W = 16, H = 16;

  void SetUp() override { Open(VLM_FLAG_ANTIALIAS | VLM_FLAG_TRIPLE_BUFFER); }

  void TearDown() override { Close(); }

  void Open(int flags)
  {
    layer = platform::gpu::Layer::Create();
    ctx = vlmCreateMTL(layer, flags);
    ASSERT_TRUE(ctx) << "no GPU renderer on the headless device";
    params = vlmInternalParams(ctx);
    renderer = mtlvlm__renderer(ctx);
    fb = mvlmCreateFramebuffer(ctx, W, H, 0);
    ASSERT_TRUE(fb);
    mvlmBindFramebuffer(fb);
    Clear();
  }

  void Close()
  {
    if (!ctx) return;
    mvlmDeleteFramebuffer(fb);
    vlmDeleteMTL(ctx);
    ctx = nullptr;
  }

  // The next frame starts from transparent black.
  void Clear() { mvlmClearWithColor(ctx, VLMcolor{{{0, 0, 0, 0}}}); }

  std::vector<Rgba> Pixels(int image = 0)
  {
    std::vector<uint8_t> bytes(W * H * 4);
    mvlmReadPixels(ctx, image ? image : fb->image, 0, 0, W, H, bytes.data());
    std::vector<Rgba> px(W * H);
    for (int i = 0; i < W * H; i++) px[i] = {bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]};
    return px;
  }

  Rgba At(int x, int y) { return Pixels()[y * W + x]; }

  // The pixels of a frame at the ratio that draws the scene over an opaque backdrop.
  std::vector<Rgba> DrawOverBackdrop(float ratio, const std::function<void()>& scene)
  {
    Clear();
    vlmBeginFrame(ctx, W / ratio, H / ratio, ratio);
    FillRect(ctx, 0, 0, W, H, Solid(0.1f, 0.3f, 0.5f, 1));
    scene();
    vlmEndFrame(ctx);
    return Pixels();
  }

  // The pixels where a channel differs by more than the tolerance.
  static std::string Diff(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int tolerance = 1)
  {
    std::string s;
    for (int i = 0; i < W * H; i++)
      for (size_t k = 0; k < 4; k++)
        if (std::abs(a[size_t(i)][k] - b[size_t(i)][k]) > tolerance)
        {
          s += " (" + std::to_string(i % W) + "," + std::to_string(i / W) + ")";
          break;
        }
    return s;
  }

  // The picture as rows of characters, for failure messages: '.' clear, '#' opaque, '+' partly.
  static std::string Picture(const std::vector<Rgba>& px)
  {
    std::string s = "\n";
    for (int y = 0; y < H; y++)
    {
      for (int x = 0; x < W; x++)
      {
        int a = px[y * W + x][3];
        s += a == 0 ? '.' : a == 255 ? '#' : '+';
      }
      s += '\n';
    }
    return s;
  }

  // Fills the rectangle with the paint.
  static void FillRect(VLMcontext* ctx, float x, float y, float w, float h, VLMpaint paint)
  {
    vlmBeginPath(ctx);
    vlmRect(ctx, x, y, w, h);
    vlmFillPaint(ctx, paint);
    vlmFill(ctx);
  }

  // Frame `frame` of a filmstrip image of `frames` stacked frames, filling a size x size
  // rectangle at (x, y).
  static void StripFrame(VLMcontext* ctx, int image, int frames, float x, float y, float size, int frame,
                         float alpha = 1)
  {
    FillRect(ctx, x, y, size, size, vlmImagePattern(ctx, x, y - frame * size, size, size * frames, 0, image, alpha));
  }

  static VLMpaint Solid(float r, float g, float b, float a)
  {
    VLMpaint p{};
    p.xform[0] = p.xform[3] = 1;
    p.feather = 1;
    p.innerColor = p.outerColor = VLMcolor{{{r, g, b, a}}};
    return p;
  }

  static VLMscissor NoScissor()
  {
    VLMscissor s{};
    s.extent[0] = s.extent[1] = -1;
    return s;
  }

  static constexpr VLMcompositeOperationState kSourceOver = {VLM_FACTOR_ONE, VLM_FACTOR_ONE_MINUS_SRC_ALPHA,
                                                             VLM_FACTOR_ONE, VLM_FACTOR_ONE_MINUS_SRC_ALPHA};

  std::shared_ptr<platform::gpu::Layer> layer;
  VLMcontext* ctx = nullptr;
  VLMrenderParams* params = nullptr;
  MVLMcontext_vQuavermill_app* renderer = nullptr;
  MVLMframebuffer* fb = nullptr;
};
