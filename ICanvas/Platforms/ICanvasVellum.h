// ideck::icanvas::ICanvasVellum: the drawing back end of the graphics context on Vellum and
// its GPU renderer. It owns the Vellum context, the offscreen main framebuffer every frame is
// drawn into (and then composited onto the view's drawable), its own bitmap cache, layers as
// framebuffers with their deferred deletion, and fills the context's path, paint, bitmap and
// text slots. The platform class derives from it and fills the platform slots.
//
// Main thread only. Locks: the shared font data cache's, then the deletion lock (that order);
// the bitmap cache's lock is held across a whole LoadBitmap and across the view's teardown.
//
// Sections (ICanvasVellum.cpp: lifetime, frame, bitmaps, layers; ICanvasVellumPaths.cpp: paths,
// paints, primitives; ICanvasVellumText.cpp: text; ICanvasFonts.cpp: fonts).
#pragma once

#include <memory>
#include <vector>

#include "ICanvas/ICanvas.h"
#include "ICanvas/ICanvasStaticStorage.h"
#include "ICanvas/Platforms/ICanvasFonts.h"
#include "KIT/KIT_Mutex.h"

struct VLMcontext;
struct VLMcolor;
struct VLMpaint;
struct MVLMframebuffer;

namespace ideck::icanvas {

// Vellum's colour of a context colour: alpha times the blend's weight (1 without a blend).
VLMcolor VellumColor(const IColor& color, const IBlend* blend = nullptr);
// A two-colour gradient from the first and last stops of the pattern.
VLMpaint VellumPaint(VLMcontext* ctx, const IPattern& pattern, const IBlend* blend);
// The composite operation of the blend's method.
void VellumSetBlendMode(VLMcontext* ctx, const IBlend* blend);
void VellumRect(VLMcontext* ctx, const IRECT& r);

class ICanvasVellum : public ICanvas
{
public:
  // The back end's image: a Vellum image, maybe one backed by a framebuffer (a layer).
  class Bitmap : public APIBitmap
  {
  public:
    // Wraps an existing image; the name is not kept.
    Bitmap(VLMcontext* ctx, const char* name, double sourceScale, int image, bool shared);
    // A cleared framebuffer of width x height pixels, left bound.
    Bitmap(ICanvasVellum* owner, VLMcontext* ctx, int width, int height, float scale, float drawScale);
    // An image of RGBA pixels.
    Bitmap(VLMcontext* ctx, int width, int height, const unsigned char* pixels, float scale, float drawScale);
    ~Bitmap() override;
    MVLMframebuffer* GetFBO() const { return mFBO; }

  private:
    ICanvasVellum* mOwner = nullptr;
    VLMcontext* mVG = nullptr;
    MVLMframebuffer* mFBO = nullptr;
    bool mShared = false;
  };

  ICanvasVellum(ICEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  ~ICanvasVellum() override;

  // ---- lifetime ----
  // layer: the view's platform::gpu::Layer*.
  void OnViewInitialized(void* layer) override;
  void OnViewDestroyed() override;

  // ---- frame ----
  void BeginFrame() override;
  void EndFrame() override;
  void DrawResize() override;
  bool InDraw() const { return mInDraw; }
  // What the frames composited onto the drawable since the platform last took it
  // (TakePresentRegion): rectangles in pixels of the drawable, the whole drawable after a
  // resize. Only these are composited, so only these need reading back.
  const IRECTList& GetPresentRegion() const { return mPresentRegion; }
  void TakePresentRegion() { mPresentRegion.Clear(); }
  MVLMframebuffer* GetMainFrameBuffer() const { return mMainFrameBuffer; }
  // A platform that shows the present region of the main framebuffer's texels itself does so
  // here and answers true; the frame is then not composited onto the drawable, a render pass
  // that would copy the same texels. False by default.
  virtual bool PresentMainFrameBuffer() { return false; }
  // The frame's size in Vellum units (points times the draw scale).
  int FrameWidth() const { return (int)((float)Width() * GetDrawScale()); }
  int FrameHeight() const { return (int)((float)Height() * GetDrawScale()); }

  // ---- bitmaps ----
  IBitmap LoadBitmap(const char* name, int nStates = 1, bool framesAreHorizontal = false, int targetScale = 0) override;
  using ICanvas::LoadBitmap;
  APIBitmap* LoadAPIBitmap(const char* path, int scale, EResourceLocation location, const char* ext) override;
  APIBitmap* LoadAPIBitmap(const char* name, const void* data, int dataSize, int scale) override;
  APIBitmap* CreateAPIBitmap(int width, int height, float scale, double drawScale, bool cacheable = false) override;
  bool BitmapExtSupported(const char* ext) override;
  void RetainBitmap(const IBitmap&, const char*) override {}
  void ReleaseBitmap(const IBitmap&) override {}
  int AlphaChannel() const override { return 3; }
  bool FlippedBitmap() const override { return false; }
  int BitmapCacheSize() { return mBitmapCache.Size(); }

  // ---- layers ----
  void UpdateLayer() override;
  // Fills data with the layer's pixels: RGBA, premultiplied, rows top to bottom.
  void GetLayerBitmapData(ILayer* layer, std::vector<unsigned char>& data);
  void GetLayerBitmapData(const ILayerPtr& layer, std::vector<uint8_t>& data) override
  {
    GetLayerBitmapData(layer.get(), data);
  }
  // Paints the shadow's pattern through the blurred mask behind the layer's content
  // (ICanvasVellumShadow.cpp).
  void ApplyShadowMask(ILayerPtr& layer, std::vector<uint8_t>& mask, const IShadow& shadow) override;
  // Deletes the framebuffer at once outside a frame, at the end of the frame inside one.
  void DeleteFBO(MVLMframebuffer* fbo);

  // ---- small slots ----
  const char* GetDrawingAPIStr() override { return "Vellum | GPU"; }
  void* GetDrawContext() override { return mVG; }
  // The back end does not read pixels back.
  IColor GetPoint(int, int) override { return COLOR_BLACK; }

  // ---- paths and paints (ICanvasVellumPaths.cpp) ----
  void PathClear() override;
  void PathClose() override;
  void PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding = kCW) override;
  void PathMoveTo(float x, float y) override;
  void PathLineTo(float x, float y) override;
  void PathSetWinding(bool clockwise) override;
  void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) override;
  void PathQuadraticBezierTo(float cx, float cy, float x2, float y2) override;
  void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options = IStrokeOptions(),
                  const IBlend* blend = nullptr) override;
  void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(),
                const IBlend* blend = nullptr) override;
  void PathTransformSetMatrix(const IMatrix& m) override;
  void SetClipRegion(const IRECT& r) override;
  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend = nullptr) override;
  using ICanvas::DrawBitmap;
  void DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend = nullptr,
                      float thickness = 1.f, float dashLen = 2.f) override;
  void DrawDottedRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr, float thickness = 1.f,
                      float dashLen = 2.f) override;
  void DrawFastDropShadow(const IRECT& innerBounds, const IRECT& outerBounds, float xyDrop = 5.f, float roundness = 5.f,
                          float blur = 10.f, const IBlend* blend = nullptr) override;

  // ---- text (ICanvasVellumText.cpp) ----
  float DoMeasureText(const IText& text, const char* str, IRECT& bounds) const override;
  void DoDrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr) override;
  void DrawMultiLineText(const IText& text, const char* str, const IRECT& bounds,
                         const IBlend* blend = nullptr) override;

  // ---- fonts (ICanvasFonts.cpp) ----
  bool LoadAPIFont(const char* fontID, const PlatformFontPtr& font) override;

protected:
  // Sets Vellum's text state for the text and measures the string placed by its alignment.
  void PrepareAndMeasureText(const IText& text, const char* str, IRECT& r, double& x, double& y) const;
  void ClearFBOStack();

private:
  // Binds the main framebuffer and begins a Vellum frame of the whole window on it.
  void BeginMainFrame();
  // Adds the frame's passes to the present region, in pixels of the drawable.
  void AddFrameToPresentRegion();
  // Composites the present region of the main framebuffer onto the drawable.
  void Composite();
  // Empties the bitmap cache, then deletes the main framebuffer and the Vellum context.
  void ReleaseVellum();

  bool mInDraw = false;
  KIT_Mutex mFBOMutex;
  std::vector<MVLMframebuffer*> mFBOStack;  // deferred deletions, last in first out
  StaticStorage<APIBitmap> mBitmapCache;
  VLMcontext* mVG = nullptr;
  MVLMframebuffer* mMainFrameBuffer = nullptr;
  IRECTList mPresentRegion;
  bool mPresentAll = true;  // the next frame composites the whole drawable (a new framebuffer)
};

}  // namespace ideck::icanvas
