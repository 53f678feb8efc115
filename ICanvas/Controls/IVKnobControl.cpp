// IVKnobControl: the knob's geometry and drag area, and the drawing of the arc, the handle and
// the pointer. The label, value text, hit test and reset come from IVContinuousControl.
#include "ICanvas/Controls/IVKnobControl.h"

#include <algorithm>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Turns the normalised value into an angle and draws the knob around it. DrawWidget leads: it
// takes the radius from GetRadius, maps the value between mAngleMin and mAngleMax, and passes both
// on to DrawIndicatorTrack and DrawPointer, which a subclass can override. The geometry is worked
// out from mWidgetBounds on each call, so no rectangle is stored here that a resize could leave
// stale.
IVKnobControl::IVKnobControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                             bool valueIsEditable, bool valueInWidget, float angleMin, float angleMax,
                             float angleAnchor, EDirection direction, double gearing, float trackSize)
    : IVContinuousControl(label, style, valueIsEditable, valueInWidget, trackSize, bounds, paramIdx, direction,
                          gearing),
      mAngleMin(angleMin),
      mAngleMax(angleMax),
      mAnchorAngle(angleAnchor)
{}

IVKnobControl::IVKnobControl(const IRECT& bounds, IControlActionFunc action, const char* label, const IVStyle& style,
                             bool valueIsEditable, bool valueInWidget, float angleMin, float angleMax,
                             float angleAnchor, EDirection direction, double gearing, float trackSize)
    : IVContinuousControl(label, style, valueIsEditable, valueInWidget, trackSize, bounds, std::move(action), direction,
                          gearing),
      mAngleMin(angleMin),
      mAngleMax(angleMax),
      mAnchorAngle(angleAnchor)
{}

float IVKnobControl::GetRadius() const
{
  // The arc's stroke is centred on this radius, so half its width comes off to keep its outer edge
  // inside the widget: 100 by 80 with a track of 2 gives 40 - 1 = 39.
  return std::min(mWidgetBounds.W(), mWidgetBounds.H()) * 0.5f - mTrackSize * 0.5f;
}

IRECT IVKnobControl::GetTrackBounds() const
{
  const float side = std::max(1.f, 2.f * (GetRadius() + mTrackSize));
  return mWidgetBounds.GetCentredInside(side, side);
}

IRECT IVKnobControl::GetKnobDragBounds()
{
  const IRECT& w = mWidgetBounds;
  // A wide widget gets an upright drag area, the others a flat one: 100 by 80 gives 40 by 80,
  // while 60 by 80 gives 60 by 30.
  if (w.W() > w.H()) return w.GetCentredInside(std::max(1.f, w.H() / 2.f), w.H());
  const float width = std::max(1.f, w.W()), height = w.W() / 2.f;
  return w.GetCentredInside(width, height > 0.f ? height : width);
}

void IVKnobControl::DrawWidget(ICanvas& g)
{
  const float r = GetRadius(), cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH();
  const float side = std::max(1.f, 2.f * (r - mTrackToHandleDistance));
  const IRECT handle(cx - side / 2.f, cy - side / 2.f, cx + side / 2.f, cy + side / 2.f);
  // With the default angles a value of 0.5 gives -135 + 270 * 0.5 = 0, straight up. The pointer is
  // drawn last so that the handle does not cover it.
  const float angle = mAngleMin + (mAngleMax - mAngleMin) * (float)GetValue();
  DrawIndicatorTrack(g, angle, cx, cy, r);
  DrawPressableShape(g, kShapeEllipse, handle, mMouseDown, mMouseIsOver, IsDisabled());
  DrawPointer(g, angle, cx, cy, side / 2.f);
}

void IVKnobControl::DrawIndicatorTrack(ICanvas& g, float angle, float cx, float cy, float radius)
{
  if (mTrackSize <= 0.f) return;
  const IBlend blend = ControlBlend();
  // The angle can lie on either side of the anchor, so the ends are sorted: anchor 0 and angle -60
  // give an arc from -60 to 0.
  g.DrawArc(GetColor(kX1), cx, cy, radius, std::min(angle, mAnchorAngle), std::max(angle, mAnchorAngle), &blend,
            mTrackSize);
}

void IVKnobControl::DrawPointer(ICanvas& g, float angle, float cx, float cy, float radius)
{
  const IBlend blend = ControlBlend();
  g.DrawRadialLine(GetColor(kFR), cx, cy, angle, mInnerPointerFrac * radius, mOuterPointerFrac * radius, &blend,
                   mPointerThickness);
}

void IVKnobControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  IVContinuousControl::OnMouseDown(x, y, mod);
  SetDirty(false);
}

}  // namespace ideck::icanvas
