// The drawing back end on Vellum (ICanvasVellum.h): lifetime, the frame drawn into the main
// framebuffer and composited onto the view's drawable, bitmaps with their per-back-end cache,
// and layers as framebuffers.
//
// Sections: back-end bitmap; lifetime; frame; bitmaps; layers.
#include "ICanvas/Platforms/ICanvasVellum.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Drawing/VellumGpu.h"

namespace ideck::icanvas {

// ---- back-end bitmap ----

ICanvasVellum::Bitmap::Bitmap(VLMcontext* ctx, const char*, double sourceScale, int image, bool shared)
    : mVG(ctx), mShared(shared)
{
  int w = 0, h = 0;
  if (ctx && image > 0) vlmImageSize(ctx, image, &w, &h);
  SetBitmap(image, w, h, (float)sourceScale, 1.f);
}

ICanvasVellum::Bitmap::Bitmap(ICanvasVellum* owner, VLMcontext* ctx, int width, int height, float scale,
                              float drawScale)
    : mOwner(owner), mVG(ctx)
{
  mFBO = mvlmCreateFramebuffer(ctx, width, height, 0);
  mvlmBindFramebuffer(mFBO);
  mvlmClearWithColor(ctx, vlmRGBAf(0, 0, 0, 0));
  vlmBeginFrame(ctx, (float)width, (float)height, 1.f);
  vlmEndFrame(ctx);
  SetBitmap(mFBO ? mFBO->image : 0, width, height, scale, drawScale);
}

ICanvasVellum::Bitmap::Bitmap(VLMcontext* ctx, int width, int height, const unsigned char* pixels, float scale,
                              float drawScale)
    : mVG(ctx)
{
  SetBitmap(vlmCreateImageRGBA(ctx, width, height, 0, pixels), width, height, scale, drawScale);
}

ICanvasVellum::Bitmap::~Bitmap()
{
  if (mShared) return;
  if (mFBO)
    mOwner->DeleteFBO(mFBO);
  else if (mVG && GetBitmap() > 0)
    vlmDeleteImage(mVG, GetBitmap());
}

// ---- lifetime ----

ICanvasVellum::ICanvasVellum(ICEditorDelegate& dlg, int w, int h, int fps, float scale) : ICanvas(dlg, w, h, fps, scale)
{
  FontDataCache().Retain();
}

ICanvasVellum::~ICanvasVellum()
{
  {
    StaticStorage<IFontData>::Accessor lock(FontDataCache());
    FontDataCache().Release();
    ClearFBOStack();
  }
  // A platform class closes its view first; a back end destroyed with its context still alive
  // gives its layers and images back before the context goes.
  if (mVG) RemoveAllControls();
  ReleaseVellum();
}

void ICanvasVellum::OnViewInitialized(void* layer)
{
  auto* l = static_cast<platform::gpu::Layer*>(layer);
  if (l) mVG = vlmCreateMTL(l->shared_from_this(), VLM_FLAG_ANTIALIAS | VLM_FLAG_TRIPLE_BUFFER);
}

void ICanvasVellum::OnViewDestroyed()
{
  RemoveAllControls();
  ReleaseVellum();
}

void ICanvasVellum::ReleaseVellum()
{
  StaticStorage<APIBitmap>::Accessor lock(mBitmapCache);
  mBitmapCache.Clear();
  mvlmDeleteFramebuffer(mMainFrameBuffer);
  mMainFrameBuffer = nullptr;
  if (mVG) vlmDeleteMTL(mVG);
  mVG = nullptr;
}

// ---- frame ----

void ICanvasVellum::DrawResize()
{
  ActivateGLContext();
  mvlmDeleteFramebuffer(mMainFrameBuffer);
  mMainFrameBuffer = nullptr;
  if (mVG)
  {
    const float ss = GetScreenScale();
    mMainFrameBuffer = mvlmCreateFramebuffer(mVG, (int)((float)FrameWidth() * ss), (int)((float)FrameHeight() * ss), 0);
  }
  mPresentAll = true;
  DeactivateGLContext();
}

void ICanvasVellum::BeginMainFrame()
{
  mvlmBindFramebuffer(mMainFrameBuffer);
  vlmBeginFrame(mVG, (float)FrameWidth(), (float)FrameHeight(), GetScreenScale());
}

void ICanvasVellum::BeginFrame()
{
  mInDraw = true;
  ICanvas::BeginFrame();
  if (mVG && mMainFrameBuffer) BeginMainFrame();
}

void ICanvasVellum::EndFrame()
{
  // A frame that would draw again what the framebuffer already shows (a control marked dirty
  // whose drawing did not change) is dropped: no GPU work, nothing to present.
  if (mVG && mMainFrameBuffer && mvlmFrameRepeats(mVG))
    vlmCancelFrame(mVG);
  else if (mVG && mMainFrameBuffer)
  {
    vlmEndFrame(mVG);
    AddFrameToPresentRegion();
    if (!PresentMainFrameBuffer()) Composite();
  }
  mInDraw = false;
  ClearFBOStack();
}

void ICanvasVellum::AddFrameToPresentRegion()
{
  // Drawable pixels per Vellum unit, and the drawable's size.
  const float ss = GetScreenScale(), px = GetDrawScale() * ss;
  const float w = (float)(int)((float)FrameWidth() * ss), h = (float)(int)((float)FrameHeight() * ss);
  const IRECTList& frame = GetFrameRegion();
  // A moved frame, or more pieces than are worth compositing one by one: all of it.
  constexpr int kMaxPieces = 64;
  if (mPresentAll || mXTranslation != 0.f || mYTranslation != 0.f || mPresentRegion.Size() + frame.Size() > kMaxPieces)
  {
    mPresentRegion.Clear();
    mPresentRegion.Add(IRECT(0.f, 0.f, w, h));
    mPresentAll = false;
    return;
  }
  for (int i = 0; i < frame.Size(); ++i)
  {
    const IRECT& r = frame.Get(i);
    // The passes are pixel-aligned; rounding only takes float noise away.
    const IRECT p(std::max(0.f, std::round(r.L * px)), std::max(0.f, std::round(r.T * px)),
                  std::min(w, std::round(r.R * px)), std::min(h, std::round(r.B * px)));
    if (p.W() > 0.f && p.H() > 0.f) mPresentRegion.Add(p);
  }
}

void ICanvasVellum::Composite()
{
  mvlmBindFramebuffer(nullptr);
  const float fw = (float)FrameWidth(), fh = (float)FrameHeight(), ss = GetScreenScale();
  vlmBeginFrame(mVG, fw, fh, ss);
  const VLMpaint p = vlmImagePattern(mVG, 0, 0, fw, fh, 0, mMainFrameBuffer->image, 1);
  vlmSave(mVG);
  vlmResetTransform(mVG);
  vlmTranslate(mVG, mXTranslation, mYTranslation);
  // One rectangle per piece: each is a copy of texels, which a single path of several would
  // not be.
  for (int i = 0; i < mPresentRegion.Size(); ++i)
  {
    const IRECT& r = mPresentRegion.Get(i);
    vlmBeginPath(mVG);
    vlmRect(mVG, r.L / ss, r.T / ss, r.W() / ss, r.H() / ss);
    vlmFillPaint(mVG, p);
    vlmFill(mVG);
  }
  vlmRestore(mVG);
  vlmEndFrame(mVG);
}

// ---- bitmaps ----

bool ICanvasVellum::BitmapExtSupported(const char* ext)
{
  if (!ext) return false;
  std::string lower(ext, strnlen(ext, 31));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return lower.find("png") != std::string::npos || lower.find("jpg") != std::string::npos ||
         lower.find("jpeg") != std::string::npos;
}

IBitmap ICanvasVellum::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale)
{
  if (!name || !*name) return IBitmap();
  if (targetScale == 0) targetScale = (int)std::ceil(GetScreenScale());
  StaticStorage<APIBitmap>::Accessor lock(mBitmapCache);
  APIBitmap* image = mBitmapCache.Find(name, targetScale);
  if (!image)
  {
    const char* dot = strrchr(name, '.');
    const char* ext = dot ? dot + 1 : name;
    KIT_String path;
    int sourceScale = 0;
    const EResourceLocation location = SearchImageResource(name, ext, path, targetScale, sourceScale);
    if (location == kNotFound || !BitmapExtSupported(ext)) return IBitmap();
    // Only another scale's file exists: the entry under that scale serves it once loaded.
    image = mBitmapCache.Find(name, sourceScale);
    if (!image)
    {
      image = LoadAPIBitmap(path.Get(), sourceScale, location, ext);
      mBitmapCache.Add(image, name, sourceScale);
    }
  }
  return IBitmap(image, nStates, framesAreHorizontal, name);
}

APIBitmap* ICanvasVellum::LoadAPIBitmap(const char* path, int scale, EResourceLocation location, const char*)
{
  int image = 0;
  if (location == kAbsolutePath && mVG)
  {
    ActivateGLContext();
    image = vlmCreateImage(mVG, path, 0);
    DeactivateGLContext();
  }
  return new Bitmap(mVG, path, scale, image, false);
}

APIBitmap* ICanvasVellum::LoadAPIBitmap(const char* name, const void* data, int dataSize, int scale)
{
  StaticStorage<APIBitmap>::Accessor lock(mBitmapCache);
  if (APIBitmap* cached = mBitmapCache.Find(name, scale)) return cached;
  int image = 0;
  if (mVG && data && dataSize > 0)
  {
    ActivateGLContext();
    image = vlmCreateImageMem(mVG, 0, (unsigned char*)data, dataSize);
    DeactivateGLContext();
  }
  auto* bitmap = new Bitmap(mVG, name, (float)scale, image, false);
  mBitmapCache.Add(bitmap, name, scale);
  return bitmap;
}

APIBitmap* ICanvasVellum::CreateAPIBitmap(int width, int height, float scale, double drawScale, bool)
{
  if (!mVG) return nullptr;
  if (mInDraw) vlmEndFrame(mVG);
  auto* bitmap = new Bitmap(this, mVG, width, height, scale, (float)drawScale);
  if (mInDraw) BeginMainFrame();
  return bitmap;
}

// ---- layers ----

void ICanvasVellum::UpdateLayer()
{
  if (!mVG) return;
  vlmEndFrame(mVG);
  if (mLayers.empty())
  {
    // Outside a frame (reading a layer back) no frame is left begun on the main target.
    if (mInDraw) BeginMainFrame();
    return;
  }
  const ILayer* top = mLayers.back();
  const IRECT& r = top->Bounds();
  mvlmBindFramebuffer(static_cast<Bitmap*>(top->GetAPIBitmap())->GetFBO());
  vlmBeginFrame(mVG, r.W() * GetDrawScale(), r.H() * GetDrawScale(), GetScreenScale());
}

void ICanvasVellum::GetLayerBitmapData(ILayer* layer, std::vector<unsigned char>& data)
{
  const APIBitmap* bitmap = layer ? layer->GetAPIBitmap() : nullptr;
  if (!bitmap || !mVG) return;
  const size_t n = (size_t)bitmap->GetWidth() * (size_t)bitmap->GetHeight() * 4;
  data.resize(n);
  if (data.size() < n) return;
  PushLayer(layer);
  mvlmReadPixels(mVG, bitmap->GetBitmap(), 0, 0, bitmap->GetWidth(), bitmap->GetHeight(), data.data());
  PopLayer();
}

void ICanvasVellum::DeleteFBO(MVLMframebuffer* fbo)
{
  if (!mInDraw)
  {
    mvlmDeleteFramebuffer(fbo);
    return;
  }
  KIT_MutexLock lock(&mFBOMutex);
  mFBOStack.push_back(fbo);
}

void ICanvasVellum::ClearFBOStack()
{
  KIT_MutexLock lock(&mFBOMutex);
  while (!mFBOStack.empty())
  {
    mvlmDeleteFramebuffer(mFBOStack.back());
    mFBOStack.pop_back();
  }
}

}  // namespace ideck::icanvas
