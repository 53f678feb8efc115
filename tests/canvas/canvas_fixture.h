// What the back end's tests share: a delegate without parameters, an offscreen Vellum canvas
// on the headless GPU, a control that draws what a test gives it, and pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "common/offscreen_canvas.h"
#include "common/temp_folders.h"

namespace qmtest {

inline const char* kRoboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

class QuietPlug : public ICEditorDelegate
{
public:
  QuietPlug() : ICEditorDelegate(0) {}
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
};

// Draws through the function it is given.
class Painter : public IControl
{
public:
  Painter(const IRECT& r, std::function<void(ICanvas&, const IRECT&)> paint) : IControl(r), mPaint(std::move(paint)) {}
  void Draw(ICanvas& g) override { mPaint(g, mRECT); }

private:
  std::function<void(ICanvas&, const IRECT&)> mPaint;
};

// Pixel components of a straight 0xAARRGGBB pixel.
inline int A(uint32_t p) { return (int)(p >> 24); }
inline int R(uint32_t p) { return (int)(p >> 16 & 255); }
inline int G(uint32_t p) { return (int)(p >> 8 & 255); }
inline int B(uint32_t p) { return (int)(p & 255); }

class VellumCanvasTest : public ::testing::Test
{
protected:
  void Make(int w, int h, float drawScale = 1.f, float screenScale = 1.f)
  {
    g = std::make_unique<OffscreenCanvas>(plug, w, h, drawScale);
    ASSERT_TRUE(g->Open(screenScale)) << "no GPU renderer on the headless device";
  }
  Painter* Paint(const IRECT& r, std::function<void(ICanvas&, const IRECT&)> f)
  {
    return static_cast<Painter*>(g->AttachControl(new Painter(r, std::move(f))));
  }
  // Draws a frame and reads the main framebuffer.
  platform::Ref<platform::Image> Frame()
  {
    g->Render();
    return g->Snapshot();
  }

  QuietPlug plug;
  std::unique_ptr<OffscreenCanvas> g;
};

}  // namespace qmtest
