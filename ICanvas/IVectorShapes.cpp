// The pressable shapes of vector controls (rectangle, ellipse, triangle) in their normal,
// hover, pressed and disabled looks, and the click splash that grows from the press point.
#include <cmath>

#include "ICanvas/ICanvas.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

void IVectorBase::DrawPressableShape(ICanvas& g, EVShape shape, const IRECT& bounds, bool pressed, bool mouseOver,
                                     bool disabled)
{
  switch (shape)
  {
    // Both shapes share one call because the corner radius comes from the style's roundness, and
    // zero gives square corners.
    case kShapeRectangle:
    case kShapeAllRounded: DrawPressableRectangle(g, bounds, pressed, mouseOver, disabled); break;
    case kShapeEndsRounded:
      // Only the top two corners are rounded.
      DrawPressableRectangle(g, bounds, pressed, mouseOver, disabled, true, true, false, false);
      break;
    case kShapeEllipse: DrawPressableEllipse(g, bounds, pressed, mouseOver, disabled); break;
    case kShapeTriangle: DrawPressableTriangle(g, bounds, pressed, mouseOver, mStyle.angle, disabled); break;
    default: break;
  }
}

IRECT IVectorBase::DrawPressableRectangle(ICanvas& g, const IRECT& bounds, bool pressed, bool mouseOver, bool disabled,
                                          bool rtl, bool rtr, bool rbl, bool rbr)
{
  // All the layers derive from this inset handle, so the frame and the shifted shadow stay within
  // bounds. It is also returned, telling the caller where the face was drawn.
  const IRECT handle = GetAdjustedHandleBounds(bounds);
  const float so = mStyle.shadowOffset;
  const IRECT centre = handle.GetPadded(-so);
  const IRECT shadow = handle.GetTranslated(so, so);
  const IRECT pressedFace(handle.L + so, handle.T + so, handle.R, handle.B);
  // Half the shorter side is the radius at roundness 1: an 80 by 20 handle then gets 10, which
  // makes its short ends half circles.
  const float r = std::min(handle.W(), handle.H()) * 0.5f * mStyle.roundness;
  const float tl = rtl ? r : 0.f, tr = rtr ? r : 0.f, bl = rbl ? r : 0.f, br = rbr ? r : 0.f;
  const IBlend blend = ControlBlend();
  // The faded flag only lets the colour react to disabled; for an enabled control Faded applies a
  // contrast of 0.
  auto fill = [&](EVColor role, const IRECT& rect, bool faded, const IBlend* b) {
    g.FillRoundRect(faded ? Faded(GetColor(role), disabled) : GetColor(role), rect, tl, tr, bl, br, b);
  };

  if (pressed)
  {
    if (mStyle.emboss)
    {
      fill(kPR, handle, false, &blend);
      fill(kSH, handle, false, &blend);
      // The face is shifted right and down, so the layers beneath show as a strip along the top
      // and left edges and the button looks sunk.
      fill(kFG, pressedFace, true, nullptr);
      fill(kPR, centre, false, &blend);
    }
    else
      fill(kPR, handle, true, nullptr);
    // Drawn over the pressed face but before the frame, so the growing circle does not cover the
    // outline.
    if (ControlIsAnimating()) DrawSplash(g, handle);
  }
  else
  {
    if (mStyle.drawShadows) fill(kSH, shadow, false, &blend);
    if (mStyle.emboss)
    {
      fill(kPR, handle, true, nullptr);
      // Here the shadow goes over the handle, leaving the kPR colour visible only along the top
      // and left as a lit edge; the centre then covers the middle.
      fill(kSH, shadow, true, nullptr);
      fill(kFG, centre, true, nullptr);
      if (mouseOver) fill(kHL, centre, false, &blend);
    }
    else
    {
      fill(kFG, handle, true, nullptr);
      if (mouseOver) fill(kHL, handle, false, &blend);
    }
  }
  if (mStyle.drawFrame) g.DrawRoundRect(GetColor(kFR), handle, tl, tr, bl, br, &blend, mStyle.frameThickness);
  return handle;
}

void IVectorBase::DrawPressableEllipse(ICanvas& g, const IRECT& bounds, bool pressed, bool mouseOver, bool disabled)
{
  const float so = mStyle.shadowOffset;
  // The ellipse fills bounds as given, without the inset used for the rectangle. Its shadow
  // therefore reaches shadowOffset past the right and bottom, and the caller has to leave that
  // room.
  const IRECT centre = bounds.GetPadded(-so);
  const IRECT shadow = bounds.GetTranslated(so, so);
  const IRECT pressedFace(bounds.L + so, bounds.T + so, bounds.R, bounds.B);
  const IBlend blend = ControlBlend();
  auto faded = [&](EVColor role) { return Faded(GetColor(role), disabled); };

  if (pressed)
  {
    if (mStyle.emboss)
    {
      g.FillEllipse(GetColor(kPR), bounds, &blend);
      g.FillEllipse(GetColor(kSH), bounds, &blend);
      g.FillEllipse(faded(kFG), pressedFace);
      g.FillEllipse(faded(kPR), centre);
    }
    else
      g.FillEllipse(faded(kPR), bounds);
    if (ControlIsAnimating()) DrawSplash(g, bounds);
  }
  else
  {
    // A disabled ellipse loses this shadow, whereas the rectangle and the triangle keep theirs.
    if (mStyle.drawShadows && !disabled) g.FillEllipse(GetColor(kSH), shadow);
    if (mStyle.emboss)
    {
      g.FillEllipse(faded(kPR), bounds);
      g.FillEllipse(faded(kSH), shadow);
      g.FillEllipse(faded(kFG), centre);
      if (mouseOver) g.FillEllipse(GetColor(kHL), centre, &blend);
    }
    else
    {
      g.FillEllipse(faded(kFG), bounds);
      if (mouseOver) g.FillEllipse(GetColor(kHL), bounds, &blend);
    }
  }
  if (mStyle.drawFrame) g.DrawEllipse(GetColor(kFR), bounds, &blend, mStyle.frameThickness);
}

IRECT IVectorBase::DrawPressableTriangle(ICanvas& g, const IRECT& bounds, bool pressed, bool mouseOver, float angle,
                                         bool disabled)
{
  const IRECT handle = GetAdjustedHandleBounds(bounds);
  const float cx = handle.MW(), cy = handle.MH();
  const float a = angle / 180.f * (float)M_PI, c = std::cos(a), s = std::sin(a);
  // Bottom left, top middle and bottom right, so the triangle points up at angle 0.
  float x[3] = {handle.L, cx, handle.R}, y[3] = {handle.B, handle.T, handle.B};
  for (int i = 0; i < 3; ++i)
  {
    // Rotation about the handle's centre. As y grows downwards, positive angles turn clockwise: in
    // a 20 by 20 handle at the origin, 90 degrees moves the tip from (10, 0) to (20, 10), pointing
    // right.
    const float dx = x[i] - cx, dy = y[i] - cy;
    x[i] = cx + dx * c - dy * s;
    y[i] = cy + dx * s + dy * c;
  }
  const IBlend blend = ControlBlend();
  const float so = mStyle.shadowOffset;
  if (!pressed && mStyle.drawShadows)
    g.FillTriangle(GetColor(kSH), x[0] + so, y[0] + so, x[1] + so, y[1] + so, x[2] + so, y[2] + so, &blend);
  g.FillTriangle(Faded(GetColor(pressed ? kPR : kFG), disabled), x[0], y[0], x[1], y[1], x[2], y[2]);
  // The hover colour also goes over a pressed triangle, while the other two shapes show it only
  // when not pressed.
  if (mouseOver) g.FillTriangle(GetColor(kHL), x[0], y[0], x[1], y[1], x[2], y[2], &blend);
  if (pressed && ControlIsAnimating()) DrawSplash(g);
  if (mStyle.drawFrame)
    g.DrawTriangle(GetColor(kFR), x[0], y[0], x[1], y[1], x[2], y[2], &blend, mStyle.frameThickness);
  // This is the unrotated handle; the corners of a turned triangle can lie outside it.
  return handle;
}

void IVectorBase::DrawSplash(ICanvas& g, const IRECT& clip)
{
  g.PathClipRegion(clip);
  g.FillCircle(GetColor(kHL), mSplashX, mSplashY, mSplashRadius);
  // Ends the clip, so that the frame drawn next is not cut by it.
  g.PathClipRegion(IRECT());
}

// ---- the click splash ----

void SplashClickActionFunc(IControl* caller)
{
  // IControl and IVectorBase are separate bases of one object, so reaching one from the other
  // needs a dynamic cast. It gives null for a control that is not a vector control, and then no
  // animation starts.
  auto* vb = dynamic_cast<IVectorBase*>(caller);
  ICanvas* g = caller->GetUI();
  if (!vb || !g) return;
  float x, y;
  // The action receives only the control, so the press point is fetched from the graphics context.
  // It is stored before the animation starts, so every step grows from there.
  g->GetMouseDownPoint(x, y);
  vb->SetSplashPoint(x, y);
  vb->OnStyleChanged();
  caller->SetAnimation(SplashAnimationFunc, 100);
}

void SplashAnimationFunc(IControl* caller)
{
  auto* vb = dynamic_cast<IVectorBase*>(caller);
  const double p = caller->GetAnimationProgress();
  // The end is handled before the check of vb, so the animation also finishes for a control
  // without the vector base. OnEndAnimation is what returns a momentary button to 0.
  if (p > 1.)
  {
    caller->OnEndAnimation();
    return;
  }
  if (!vb) return;
  // The radius grows linearly with progress: halfway through, the default maximum of 50 gives 25.
  vb->SetSplashRadius((float)p * vb->GetMaxSplashRadius());
  vb->OnStyleChanged();
  caller->SetDirty(false);
}

}  // namespace ideck::icanvas
