// ICanvasVellum: painting a layer's drop shadow. The blurred mask (the layer's pixels with a
// blurred alpha, made by ICanvas::ApplyLayerDropShadow) is drawn into a temporary layer,
// coloured with the shadow's paint where the mask is, and composited behind the layer's
// content, moved by the shadow's offset and at its opacity.
#include <algorithm>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Platforms/ICanvasVellum.h"

namespace ideck::icanvas {

void ICanvasVellum::ApplyShadowMask(ILayerPtr& layer, std::vector<uint8_t>& mask, const IShadow& shadow)
{
  const APIBitmap* target = layer ? layer->GetAPIBitmap() : nullptr;
  if (!target || !mVG) return;
  const int pw = target->GetWidth(), ph = target->GetHeight();
  if (mask.size() < (size_t)pw * (size_t)ph * 4) return;
  const IRECT r = layer->Bounds();

  if (!shadow.mDrawForeground)
  {
    PushLayer(layer.get());
    vlmGlobalCompositeBlendFunc(mVG, VLM_FACTOR_ZERO, VLM_FACTOR_ZERO);
    PathRect(r);
    vlmFillColor(mVG, VellumColor(COLOR_TRANSPARENT));
    vlmFill(mVG);
    vlmGlobalCompositeOperation(mVG, VLM_OP_SOURCE_OVER);
    PopLayer();
  }

  const float scale = target->GetScale(), drawScale = target->GetDrawScale();
  Bitmap maskImage(mVG, pw, ph, mask.data(), scale, drawScale);
  const IBitmap maskBitmap(&maskImage, 1, false, "");
  ILayer shadowLayer(std::unique_ptr<APIBitmap>(CreateAPIBitmap(pw, ph, scale, drawScale)), r, nullptr, IRECT());
  if (!shadowLayer.GetAPIBitmap()) return;
  const IBitmap shadowBitmap = shadowLayer.GetBitmap();

  PathTransformSave();
  PushLayer(layer.get());
  PushLayer(&shadowLayer);
  DrawBitmap(maskBitmap, r, 0, 0, nullptr);
  PathRect(r);
  PathTransformTranslate(-shadow.mXOffset, -shadow.mYOffset);
  const IBlend sourceIn(kBlendSourceIn, 1.f);
  PathFill(shadow.mPattern, IFillOptions(), &sourceIn);
  PopLayer();
  const IBlend behind(kBlendDestOver, std::clamp(shadow.mOpacity, 0.f, 1.f));
  DrawBitmap(shadowBitmap, r.GetTranslated(shadow.mXOffset, shadow.mYOffset), 0, 0, &behind);
  PopLayer();
  PathTransformRestore();
}

}  // namespace ideck::icanvas
