// IVButtonControl: drawing, layout and hit test of the vector push button.
#include "ICanvas/Controls/IVButtonControl.h"

namespace ideck::icanvas {

// OnResize splits the control's rectangle into widget, label and value parts, and both the drawing
// and the hit test use the resulting widget rectangle, so the clickable area follows the layout.
IVButtonControl::IVButtonControl(const IRECT& bounds, IControlActionFunc action, const char* label,
                                 const IVStyle& style, bool labelInButton, bool valueInButton, EVShape shape)
    : IButtonControlBase(bounds, std::move(action)), IVectorBase(style, labelInButton, valueInButton)
{
  mText = style.valueText;
  mShape = shape;
  AttachIControl(this, label);
}

void IVButtonControl::Draw(ICanvas& g)
{
  DrawBackground(g, mRECT);
  DrawWidget(g);
  DrawLabel(g);
  // The value text is drawn without a hover state, since the hover belongs to the shape.
  DrawValue(g, false);
}

void IVButtonControl::DrawWidget(ICanvas& g)
{
  DrawPressableShape(g, mShape, mWidgetBounds, GetValue() != 0., GetMouseIsOver(), IsDisabled());
}

void IVButtonControl::OnResize()
{
  SetTargetRECT(MakeRects(mRECT, true));
  mMouseIsOver = false;
  // A new layout leaves the value alone, so nothing is pushed.
  SetDirty(false);
}

bool IVButtonControl::IsHit(float x, float y) const { return mWidgetBounds.Contains(x, y); }

}  // namespace ideck::icanvas
