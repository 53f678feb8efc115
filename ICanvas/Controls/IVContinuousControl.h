// IVContinuousControl: what the vector knob and slider share over their dragging behaviour
// base (IKnobControlBase or ISliderControlBase): the label and value text laid out around the
// widget, a press on the shown value text asking for a value, hover on the value text, a
// double click back to the default, and the value text following the bound parameter.
// IVKnobControl and IVSliderControl derive from it; main thread only.
#pragma once

#include <utility>

#include "ICanvas/Controls/IVParamText.h"
#include "ICanvas/IControlBases.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

template <class TBehaviour>
class IVContinuousControl : public TBehaviour, public IVectorBase
{
public:
  // behaviourArgs go to TBehaviour: the bounds, the parameter index or action, and its own.
  // The handle is an ellipse; the value text is editable when asked for.
  template <class... BehaviourArgs>
  IVContinuousControl(const char* label, const IVStyle& style, bool valueIsEditable, bool valueInWidget,
                      float trackSize, BehaviourArgs&&... behaviourArgs)
      : TBehaviour(std::forward<BehaviourArgs>(behaviourArgs)...), IVectorBase(style, false, valueInWidget)
  {
    mShape = kShapeEllipse;
    mTrackSize = trackSize;
    this->mHideCursorOnDrag = mStyle.hideCursor;
    this->mDisablePrompt = !valueIsEditable;
    this->mText = mStyle.valueText;
    AttachIControl(this, label);
  }

  void Draw(ICanvas& g) override
  {
    DrawBackground(g, this->mRECT);
    DrawLabel(g);
    DrawWidget(g);
    DrawValue(g, mValueMouseOver);
  }

  void OnInit() override { ShowParamNameAndValue(*this, this->GetParam(0)); }

  void OnResize() override
  {
    LayOutRects();
    SetDirty(false);
  }

  // The value text is a hit only where it can be edited.
  bool IsHit(float x, float y) const override
  {
    return (!this->mDisablePrompt && mValueBounds.Contains(x, y)) || mWidgetBounds.Contains(x, y);
  }

  // A press on the shown value text asks for a value (nothing happens when prompting is
  // off); elsewhere it starts the behaviour's drag.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override
  {
    if (mStyle.showValue && mValueBounds.Contains(x, y))
      this->PromptUserInput(mValueBounds, 0);
    else
      TBehaviour::OnMouseDown(x, y, mod);
  }

  // The value is sent and the action runs once more at the end of a drag.
  void OnMouseUp(float x, float y, const IMouseMod& mod) override
  {
    TBehaviour::OnMouseUp(x, y, mod);
    SetDirty(true);
  }

  void OnMouseDblClick(float x, float y, const IMouseMod&) override
  {
    this->SetValueToDefault(this->GetValIdxForPos(x, y));
  }

  void OnMouseOver(float x, float y, const IMouseMod& mod) override
  {
    if (mStyle.showValue && !this->mDisablePrompt) mValueMouseOver = mValueBounds.Contains(x, y);
    TBehaviour::OnMouseOver(x, y, mod);
    SetDirty(false);
  }

  void OnMouseOut() override
  {
    mValueMouseOver = false;
    TBehaviour::OnMouseOut();
  }

  // All value slots, whatever index is given; the value text follows the parameter.
  void SetDirty(bool push = true, int = -1) override
  {
    IControl::SetDirty(push, -1);
    if (const IParam* p = this->GetParam(0)) mValueStr = ParamDisplayWithLabel(p);
  }

protected:
  // The widget, label and value rectangles in the control's; the hover is forgotten.
  void LayOutRects()
  {
    this->SetTargetRECT(MakeRects(this->mRECT, false));
    this->mMouseIsOver = false;
  }

  bool mValueMouseOver = false;
};

}  // namespace ideck::icanvas
