// The Vellum drawing back end on the headless GPU, for pixel tests of what the toolkit and its
// controls draw: a graphics context with no window whose frames go into the main framebuffer
// and are composited onto a GPU layer's drawable, both read back as pictures.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Drawing/VellumGpu.h"
#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/Platforms/ICanvasVellum.h"
#include "platform/Image.h"

namespace qmtest {

using namespace ideck::icanvas;

class OffscreenCanvas : public ICanvasVellum
{
public:
  OffscreenCanvas(ICEditorDelegate& dlg, int w, int h, float drawScale = 1.f) : ICanvasVellum(dlg, w, h, 60, drawScale)
  {}
  ~OffscreenCanvas() override { CloseWindow(); }

  // Creates the layer and the Vellum context at the screen scale; false without a GPU.
  bool Open(float screenScale = 1.f)
  {
    mLayer = platform::gpu::Layer::Create();
    OnViewInitialized(mLayer.get());
    if (!GetDrawContext()) return false;
    mOpen = true;
    SetScreenScale(screenScale);
    return GetMainFrameBuffer() != nullptr;
  }
  // One display tick: draws what is dirty; false when nothing was.
  bool Render()
  {
    IRECTList rects;
    if (!IsDirty(rects)) return false;
    SetAllControlsClean();
    Draw(rects);
    return true;
  }
  // The main framebuffer's pixels (straight alpha).
  platform::Ref<platform::Image> Snapshot() { return ReadImage(GetMainFrameBuffer()->image); }
  // The last drawable the frame was composited onto.
  platform::Ref<platform::Image> Presented()
  {
    auto tex = mLayer ? mLayer->FrontTexture() : nullptr;
    if (!tex) return nullptr;
    std::vector<uint8_t> rgba((size_t)tex->Width() * tex->Height() * 4);
    tex->GetBytes(rgba.data(), (size_t)tex->Width() * 4, {0, 0, tex->Width(), tex->Height()}, 0);
    // The drawable is BGRA: swap to RGBA before conversion.
    for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
    return ToImage(rgba, tex->Width(), tex->Height());
  }
  platform::Ref<platform::Image> ReadImage(int image)
  {
    int w = 0, h = 0;
    vlmImageSize((VLMcontext*)GetDrawContext(), image, &w, &h);
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    mvlmReadPixels((VLMcontext*)GetDrawContext(), image, 0, 0, w, h, rgba.data());
    return ToImage(rgba, w, h);
  }
  // Premultiplied RGBA rows to an image of straight 0xAARRGGBB.
  static platform::Ref<platform::Image> ToImage(const std::vector<uint8_t>& rgba, int w, int h)
  {
    std::vector<uint32_t> px((size_t)w * h);
    for (size_t i = 0; i < px.size(); ++i)
    {
      const uint8_t* p = &rgba[i * 4];
      const uint32_t a = p[3];
      const auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      px[i] = a << 24 | un(p[0]) << 16 | un(p[1]) << 8 | un(p[2]);
    }
    return platform::Image::FromPixels(px.data(), w, h, w * 4);
  }
  platform::gpu::Layer* GetLayer() const { return mLayer.get(); }

  // ---- platform slots: a window that is only a model ----
  void GetMouseLocation(float& x, float& y) const override { x = y = 0.f; }
  void HideMouseCursor(bool, bool) override {}
  void MoveMouseCursor(float, float) override {}
  void ForceEndUserEdit() override {}
  void* OpenWindow(void*) override { return Open() ? this : nullptr; }
  void CloseWindow() override
  {
    if (!mOpen) return;
    mOpen = false;
    OnViewDestroyed();
    mLayer.reset();
  }
  void* GetWindow() override { return mOpen ? this : nullptr; }
  bool GetTextFromClipboard(KIT_String&) override { return false; }
  bool SetTextInClipboard(const char*) override { return false; }
  void UpdateTooltips() override {}
  EMsgBoxResult ShowMessageBox(const char*, const char*, EMsgBoxType) override { return kCANCEL; }
  void PromptForFile(KIT_String&, KIT_String&, EFileAction, const char*, const char*) override {}
  void PromptForDirectory(KIT_String&) override {}
  bool PromptForColor(IColor&, const char*) override { return false; }
  bool OpenURL(const char*, const char*, const char*, const char*) override { return false; }
  PlatformFontPtr LoadPlatformFont(const char* id, const char* file) override
  {
    return FontHelpers::LoadPlatformFont(id, file, GetBundleID(), GetSharedResourcesSubPath());
  }
  PlatformFontPtr LoadPlatformFont(const char* id, void* data, int size) override
  {
    return FontHelpers::LoadPlatformFont(id, data, size);
  }
  PlatformFontPtr LoadPlatformFont(const char* id, const char* name, ETextStyle style) override
  {
    return FontHelpers::LoadPlatformFont(id, name, style);
  }
  void CachePlatformFont(const char* id, const PlatformFontPtr& font) override
  {
    FontHelpers::CachePlatformFont(id, font, FontDescriptorCache());
  }
  void CreatePlatformTextEntry(int, const IText&, const IRECT&, int, const char*) override {}
  IPopupMenu* CreatePlatformPopupMenu(IPopupMenu&, const IRECT&, bool& isAsync) override
  {
    isAsync = false;
    return nullptr;
  }

private:
  std::shared_ptr<platform::gpu::Layer> mLayer;
  bool mOpen = false;
};

}  // namespace qmtest
