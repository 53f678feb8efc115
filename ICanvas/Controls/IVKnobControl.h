// IVKnobControl: a round vector knob. An arc from an anchor angle shows the value, a pointer
// shows its angle; the label and value text sit around it, the value text can be clicked for
// entry, and a double click resets the default. The stock control library; main thread only.
#pragma once

#include "ICanvas/Controls/IVContinuousControl.h"

namespace ideck::icanvas {

class IVKnobControl : public IVContinuousControl<IKnobControlBase>
{
public:
  // Angles in degrees, 0 up and clockwise.
  IVKnobControl(const IRECT& bounds, int paramIdx = -1, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                bool valueIsEditable = false, bool valueInWidget = false, float angleMin = -135.f,
                float angleMax = 135.f, float angleAnchor = -135.f, EDirection direction = kVertical,
                double gearing = 4., float trackSize = 2.f);
  IVKnobControl(const IRECT& bounds, IControlActionFunc action, const char* label = "",
                const IVStyle& style = DEFAULT_STYLE, bool valueIsEditable = false, bool valueInWidget = false,
                float angleMin = -135.f, float angleMax = 135.f, float angleAnchor = -135.f,
                EDirection direction = kVertical, double gearing = 4., float trackSize = 2.f);

  void DrawWidget(ICanvas& g) override;
  virtual void DrawIndicatorTrack(ICanvas& g, float angle, float cx, float cy, float radius);
  virtual void DrawPointer(ICanvas& g, float angle, float cx, float cy, float radius);

  // Redraws after a press, on the value text or on the knob.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;

  float GetRadius() const;
  IRECT GetTrackBounds() const;
  IRECT GetKnobDragBounds() override;

protected:
  float mTrackToHandleDistance = 4.f;
  float mInnerPointerFrac = 0.1f;
  float mOuterPointerFrac = 1.f;
  float mPointerThickness = 2.5f;
  float mAngleMin;
  float mAngleMax;
  float mAnchorAngle;
};

}  // namespace ideck::icanvas
