// The Vellum back end's text (ICanvasVellum.h): measuring and drawing a string placed by the
// text style's alignment, rotated by its angle, and text broken into lines that fit a width.
// Text that is not UTF-8 (a program name from an older tool) is measured and drawn in its
// shown form (KIT_Utf8Shown), whole, where Vellum would stop at its first bad byte.
#include <string>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Platforms/ICanvasVellum.h"
#include "KIT/KIT_Utf8.h"

namespace ideck::icanvas {

namespace {
// Vellum's alignment flags and the anchor of a rectangle for the text style; k is how much of
// a block's height lies above the anchor. Values outside the enumerations set no flag.
struct Anchor
{
  int flags = 0;
  bool hasX = false, hasY = false;
  double x = 0., y = 0., k = 0.;
};

Anchor AnchorFor(const IText& text, const IRECT& r)
{
  Anchor a;
  switch (text.mAlign)
  {
    case kAlignNear: a = {VLM_TEXT_LEFT, true, false, r.L, 0., 0.}; break;
    case kAlignCenter: a = {VLM_TEXT_CENTER, true, false, (r.L + r.R) * 0.5, 0., 0.}; break;
    case kAlignFar: a = {VLM_TEXT_RIGHT, true, false, r.R, 0., 0.}; break;
    default: break;
  }
  a.hasY = true;
  switch (text.mVAlign)
  {
    case kVAlignTop: a.flags |= VLM_TEXT_TOP, a.y = r.T, a.k = 0.; break;
    case kVAlignMiddle: a.flags |= VLM_TEXT_MIDDLE, a.y = (r.T + r.B) * 0.5, a.k = 0.5; break;
    case kVAlignBottom: a.flags |= VLM_TEXT_BOTTOM, a.y = r.B, a.k = 1.; break;
    default: a.hasY = false; break;
  }
  return a;
}
}  // namespace

void ICanvasVellum::PrepareAndMeasureText(const IText& text, const char* str, IRECT& r, double& x, double& y) const
{
  vlmFontBlur(mVG, 0);
  vlmFontSize(mVG, text.mSize);
  vlmFontFace(mVG, text.mFont);
  const Anchor a = AnchorFor(text, r);
  if (a.hasX) x = a.x;
  if (a.hasY) y = a.y;
  vlmTextAlign(mVG, a.flags);
  float bounds[4] = {0, 0, 0, 0};
  vlmTextBounds(mVG, (float)x, (float)y, str, nullptr, bounds);
  r = IRECT(bounds[0], bounds[1], bounds[2], bounds[3]);
}

float ICanvasVellum::DoMeasureText(const IText& text, const char* str, IRECT& bounds) const
{
  if (!mVG || !str) return 0.f;
  std::string scratch;
  const char* shown = KIT_Utf8Shown(str, scratch);
  const IRECT given = bounds;
  double x = 0., y = 0.;
  PrepareAndMeasureText(text, shown, bounds, x, y);
  DoMeasureTextRotation(text, given, bounds);
  return bounds.W();
}

void ICanvasVellum::DoDrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend)
{
  if (!mVG || !str) return;
  std::string scratch;
  const char* shown = KIT_Utf8Shown(str, scratch);
  IRECT measured = bounds;
  double x = 0., y = 0.;
  PrepareAndMeasureText(text, shown, measured, x, y);
  PathTransformSave();
  if (text.mAngle != 0.f)
  {
    double tx = 0., ty = 0.;
    CalculateTextRotation(text, bounds, measured, tx, ty);
    PathTransformTranslate((float)tx, (float)ty);
    PathTransformRotate(text.mAngle);
  }
  vlmFillColor(mVG, VellumColor(text.mFGColor, blend));
  VellumSetBlendMode(mVG, blend);
  vlmText(mVG, (float)x, (float)y, shown, nullptr);
  vlmGlobalCompositeOperation(mVG, VLM_OP_SOURCE_OVER);
  PathTransformRestore();
}

void ICanvasVellum::DrawMultiLineText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend)
{
  if (!mVG || !str) return;
  std::string scratch;
  const char* shown = KIT_Utf8Shown(str, scratch);
  vlmSave(mVG);
  vlmFontSize(mVG, text.mSize);
  vlmFontFace(mVG, text.mFont);
  const Anchor a = AnchorFor(text, bounds);
  const float x = a.hasX ? (float)a.x : 0.f;
  float y = a.hasY ? (float)a.y : 0.f;
  const float k = a.hasY ? (float)a.k : 0.f;
  vlmTextAlign(mVG, a.flags);
  float lineHeight = 0.f;
  vlmTextMetrics(mVG, nullptr, nullptr, &lineHeight);
  vlmFillColor(mVG, VellumColor(text.mFGColor, blend));
  const float width = bounds.W();
  // Runs fn over every row that fits the width, in order.
  const auto forRows = [&](auto fn) {
    VLMtextBreakRow rows[3];
    const char* start = shown;
    while (int n = vlmTextBreakLines(mVG, start, nullptr, width, rows, 3))
    {
      for (int i = 0; i < n; ++i) fn(rows[i]);
      start = rows[n - 1].next;
    }
  };
  int nLines = 0;
  forRows([&](const VLMtextBreakRow&) { ++nLines; });
  const float top = lineHeight * (float)nLines * k;
  forRows([&](const VLMtextBreakRow& row) {
    vlmText(mVG, x, y - top, row.start, row.end);
    y += lineHeight;
  });
  vlmRestore(mVG);
}

}  // namespace ideck::icanvas
