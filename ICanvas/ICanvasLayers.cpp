// ICanvas layers: offscreen bitmaps a control draws into once and composites many times
// (the layer stack, the check whether a cached layer is still good, compositing), and the
// drop shadow: the layer's alpha blurred by two separable passes and handed to the back end.
#include <algorithm>
#include <cmath>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// ---- the stack ----

void ICanvas::StartLayer(IControl* control, const IRECT& r, bool cacheable)
{
  const float s = GetBackingPixelScale();
  const IRECT aligned = r.GetPixelAligned(s);
  const int w = (int)std::ceil(s * std::ceil(aligned.W()));
  const int h = (int)std::ceil(s * std::ceil(aligned.H()));
  std::unique_ptr<APIBitmap> bitmap(CreateAPIBitmap(w, h, mScreenScale, mDrawScale, cacheable));
  PushLayer(new ILayer(std::move(bitmap), aligned, control, control ? control->GetRECT() : IRECT()));
}

ILayerPtr ICanvas::EndLayer() { return ILayerPtr(PopLayer()); }

void ICanvas::PushLayer(ILayer* layer)
{
  mLayers.push_back(layer);
  UpdateLayer();
  PathTransformReset(false);
  PathClipRegion(layer->Bounds());
  PathClear();
}

ILayer* ICanvas::PopLayer()
{
  ILayer* layer = nullptr;
  if (!mLayers.empty())
  {
    layer = mLayers.back();
    mLayers.pop_back();
  }
  UpdateLayer();
  PathTransformReset(false);
  PathClipRegion();
  PathClear();
  return layer;
}

void ICanvas::ResumeLayer(ILayerPtr& layer)
{
  if (ILayer* l = layer.release()) PushLayer(l);
}

bool ICanvas::CheckLayer(const ILayerPtr& layer)
{
  if (!layer || !layer->GetAPIBitmap()) return false;
  if (IControl* c = layer->GetControl(); c && c->GetRECT() != layer->mControlRECT)
  {
    layer->mControlRECT = c->GetRECT();
    layer->Invalidate();
  }
  const APIBitmap* b = layer->GetAPIBitmap();
  return !layer->IsInvalid() && b->GetDrawScale() == mDrawScale && b->GetScale() == mScreenScale;
}

// ---- compositing ----

void ICanvas::DrawLayer(const ILayerPtr& layer, const IBlend* blend)
{
  if (!layer) return;
  PathTransformSave();
  PathTransformReset(false);
  DrawBitmap(layer->GetBitmap(), layer->Bounds(), 0, 0, blend);
  PathTransformRestore();
}

void ICanvas::DrawFittedLayer(const ILayerPtr& layer, const IRECT& bounds, const IBlend* blend)
{
  if (!layer) return;
  const IRECT& r = layer->Bounds();
  PathTransformSave();
  PathTransformTranslate(bounds.L, bounds.T);
  PathTransformScale(bounds.W() / r.W(), bounds.H() / r.H());
  DrawBitmap(layer->GetBitmap(), IRECT(0.f, 0.f, r.W(), r.H()), 0, 0, blend);
  PathTransformRestore();
}

void ICanvas::DrawRotatedLayer(const ILayerPtr& layer, double angle)
{
  if (!layer) return;
  PathTransformSave();
  PathTransformReset(false);
  DrawRotatedBitmap(layer->GetBitmap(), layer->Bounds().MW(), layer->Bounds().MH(), angle);
  PathTransformRestore();
}

// ---- drop shadow ----

namespace {

// A Gaussian kernel of k bytes for blur radius b and its normaliser (both sides counted).
struct BlurKernel
{
  std::vector<uint8_t> weights;
  uint64_t norm = 0;

  BlurKernel(float b, int k)
  {
    const float c = 4.5f / (b * b);
    weights.resize((size_t)k);
    for (int i = 0; i < k; ++i) weights[(size_t)i] = (uint8_t)std::lround(std::exp(-(float)(i * i) * c) * 255.f);
    norm = weights[0];
    for (int i = 1; i < k; ++i) norm += 2u * (uint64_t)weights[(size_t)i];
  }
};

// One pass: blurs the byte at offset channel of each 4-byte sample along rows of width
// samples, and writes sample j of row i at out[j * outStride + i * 4 + channel] (transposed).
// Samples outside a row count as zero. A window of equal samples gives that value back
// without convolving.
void BlurPass(const uint8_t* in, uint8_t* out, int width, int height, size_t inStride, size_t outStride, int channel,
              const BlurKernel& kernel, bool lastRowFirst)
{
  const int k = (int)kernel.weights.size();
  for (int i = 0; i < height; ++i)
  {
    const uint8_t* row = in + (size_t)(lastRowFirst ? height - 1 - i : i) * inStride + (size_t)channel;
    auto sample = [row](int j) -> unsigned { return row[(size_t)j * 4]; };
    // How many equal samples end at the window's right edge (the window of j is j - k + 1
    // to j + k - 1), fed one sample ahead of the window.
    int run = 0;
    unsigned runValue = 256;
    auto feed = [&](int m) {
      run = sample(m) == runValue ? run + 1 : 1;
      runValue = sample(m);
    };
    for (int m = 0; m < std::min(k - 1, width); ++m) feed(m);
    for (int j = 0; j < width; ++j)
    {
      const int right = j + k - 1;
      if (right < width) feed(right);
      uint64_t value;
      if (j >= k - 1 && right < width && run >= 2 * k - 1)
        value = runValue;
      else
      {
        uint64_t sum = (uint64_t)kernel.weights[0] * sample(j);
        for (int m = 1; m < k; ++m)
        {
          if (j - m >= 0) sum += (uint64_t)kernel.weights[(size_t)m] * sample(j - m);
          if (j + m < width) sum += (uint64_t)kernel.weights[(size_t)m] * sample(j + m);
        }
        value = std::min<uint64_t>(255, sum / kernel.norm);
      }
      out[(size_t)j * outStride + (size_t)i * 4 + (size_t)channel] = (uint8_t)value;
    }
  }
}

}  // namespace

void ICanvas::ApplyLayerDropShadow(ILayerPtr& layer, const IShadow& shadow)
{
  if (!layer || !layer->GetAPIBitmap()) return;
  std::vector<uint8_t> pixels;
  GetLayerBitmapData(layer, pixels);
  const APIBitmap* b = layer->GetAPIBitmap();
  const int width = b->GetWidth(), height = b->GetHeight();
  if (pixels.empty() || width <= 0 || height <= 0 || pixels.size() < (size_t)width * (size_t)height * 4) return;
  std::vector<uint8_t> transposed(pixels.size());

  const float radius = std::max(1.f, b->GetScale() * b->GetDrawScale() * shadow.mBlurSize + 1.f);
  // Kernel entries past the layer's longer side never meet a sample; a blur that large is
  // cut there so that an absurd size cannot ask for an absurd kernel.
  const int k = (int)std::min(std::ceil(radius), (float)(std::max(width, height) + 1));
  const BlurKernel kernel(radius, k);
  const size_t size = pixels.size();
  const size_t rowStride = size / (size_t)height, columnStride = size / (size_t)width;
  const int a = AlphaChannel();
  BlurPass(pixels.data(), transposed.data(), width, height, rowStride, columnStride, a, kernel, FlippedBitmap());
  BlurPass(transposed.data(), pixels.data(), height, width, columnStride, rowStride, a, kernel, false);
  ApplyShadowMask(layer, pixels, shadow);
}

}  // namespace ideck::icanvas
