// The bitmap handles of the GUI toolkit: APIBitmap, the drawing back end's image (owned by
// a cache entry, a layer or a loader), and IBitmap, the value handle controls keep. Also
// the platform font object that font loading hands from the platform to the back end.
#pragma once

#include <memory>
#include <string>

namespace ideck::icanvas {

class APIBitmap
{
public:
  APIBitmap() = default;
  APIBitmap(int image, int width, int height, float scale, float drawScale)
      : mImage(image), mWidth(width), mHeight(height), mScale(scale), mDrawScale(drawScale)
  {}
  virtual ~APIBitmap() = default;
  APIBitmap(const APIBitmap&) = delete;
  APIBitmap& operator=(const APIBitmap&) = delete;

  int GetBitmap() const { return mImage; }
  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  // Pixels per point the image was made for.
  float GetScale() const { return mScale; }
  float GetDrawScale() const { return mDrawScale; }

protected:
  void SetBitmap(int image, int width, int height, float scale, float drawScale)
  {
    mImage = image;
    mWidth = width;
    mHeight = height;
    mScale = scale;
    mDrawScale = drawScale;
  }

private:
  int mImage = 0;
  int mWidth = 0;
  int mHeight = 0;
  float mScale = 1.f;
  float mDrawScale = 1.f;
};

// A loaded bitmap as controls hold it; it does not own the back end's image.
class IBitmap
{
public:
  IBitmap() = default;
  IBitmap(APIBitmap* api, int nStates, bool framesAreHorizontal, const char* name)
      : mAPIBitmap(api),
        mW(api ? (int)((float)api->GetWidth() / api->GetScale()) : 0),
        mH(api ? (int)((float)api->GetHeight() / api->GetScale()) : 0),
        mN(nStates),
        mFramesAreHorizontal(framesAreHorizontal),
        mResourceName(name ? name : "")
  {}

  APIBitmap* GetAPIBitmap() const { return mAPIBitmap; }
  int W() const { return mW; }
  int H() const { return mH; }
  int N() const { return mN; }
  int FW() const { return mN > 0 && mFramesAreHorizontal ? mW / mN : mW; }
  int FH() const { return mN > 0 && !mFramesAreHorizontal ? mH / mN : mH; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  const char* GetResourceName() const { return mResourceName.c_str(); }
  bool IsValid() const { return mAPIBitmap != nullptr; }
  float GetScale() const { return mAPIBitmap ? mAPIBitmap->GetScale() : 1.f; }
  float GetDrawScale() const { return mAPIBitmap ? mAPIBitmap->GetDrawScale() : 1.f; }

private:
  APIBitmap* mAPIBitmap = nullptr;
  int mW = 0;
  int mH = 0;
  int mN = 0;
  bool mFramesAreHorizontal = false;
  std::string mResourceName;
};

// A font found by the platform; the platform class derives its own.
class PlatformFont
{
public:
  virtual ~PlatformFont() = default;
};
using PlatformFontPtr = std::unique_ptr<PlatformFont>;

}  // namespace ideck::icanvas
