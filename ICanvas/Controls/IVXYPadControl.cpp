// IVXYPadControl: layout, drawing of cross and handle, and the drag that sets both values
// from the pointer's place in the whole control.
#include "ICanvas/Controls/IVXYPadControl.h"

#include <algorithm>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Maps a pointer position to two values and draws a handle where those values lie. A press or drag
// ends in OnMouseDrag, which stores both slots and marks the control dirty; drawing works the
// other way, deriving the handle's square from the values each time, so no position is cached.
// mMouseDown links the two sides by giving the handle its pressed look. With fewer than two slots
// dragging does nothing, and a missing coordinate is drawn as 0.
IVXYPadControl::IVXYPadControl(const IRECT& bounds, const std::vector<int>& params, const char* label,
                               const IVStyle& style, float handleRadius, bool trackClipsHandle, bool drawCross)
    : IControl(bounds, params),
      IVectorBase(style),
      mHandleRadius(handleRadius),
      mTrackClipsHandle(trackClipsHandle),
      mDrawCross(drawCross)
{
  // DrawHandle passes mShape on, so this is what makes the handle round.
  mShape = kShapeEllipse;
  AttachIControl(this, label);
}

void IVXYPadControl::OnResize()
{
  SetTargetRECT(MakeRects(mRECT));
  mMouseIsOver = false;
  SetDirty(false);
}

IRECT IVXYPadControl::GetTravelBounds() const
{
  // With clipping, the centre may reach the widget's edges and the overhang is cut off. Without
  // it, the area shrinks by the radius so the whole handle fits: at width 200 and radius 10 the
  // centre runs from 10 to 190.
  return mTrackClipsHandle ? mWidgetBounds : mWidgetBounds.GetPadded(-mHandleRadius);
}

IRECT IVXYPadControl::GetHandleBounds() const
{
  const IRECT a = GetTravelBounds();
  const float x = NVals() > 0 ? (float)GetValue(0) : 0.f, y = NVals() > 1 ? (float)GetValue(1) : 0.f;
  // Screen y grows downwards, so y is measured up from the bottom. In a 200 by 200 area at the
  // origin, values 0.25 and 0.75 put the centre at (50, 50).
  const float cx = a.L + a.W() * x, cy = a.B - a.H() * y;
  return IRECT(cx - mHandleRadius, cy - mHandleRadius, cx + mHandleRadius, cy + mHandleRadius);
}

// ---- drawing ----

void IVXYPadControl::Draw(ICanvas& g)
{
  DrawBackground(g, mRECT);
  DrawLabel(g);
  if (mStyle.drawFrame)
  {
    const IBlend blend = ControlBlend();
    g.DrawRect(GetColor(kFR), mWidgetBounds, &blend, mStyle.frameThickness);
  }
  // Comes last because the clip set in DrawHandle would also cut the background, label and frame.
  DrawWidget(g);
}

void IVXYPadControl::DrawWidget(ICanvas& g)
{
  DrawTrack(g);
  DrawHandle(g, GetTravelBounds(), GetHandleBounds());
}

void IVXYPadControl::DrawTrack(ICanvas& g)
{
  if (!mDrawCross) return;
  g.DrawVerticalLine(GetColor(kSH), mWidgetBounds, 0.5f);
  g.DrawHorizontalLine(GetColor(kSH), mWidgetBounds, 0.5f);
}

void IVXYPadControl::DrawHandle(ICanvas& g, const IRECT& trackBounds, const IRECT& handleBounds)
{
  // The clip stays for the rest of this control's drawing.
  if (mTrackClipsHandle) g.PathClipRegion(trackBounds.GetPadded(-mStyle.frameThickness / 2.f));
  DrawPressableShape(g, mShape, handleBounds, mMouseDown, GetMouseIsOver(), IsDisabled());
}

// ---- mouse ----

void IVXYPadControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  if (mStyle.hideCursor && GetUI()) GetUI()->HideMouseCursor(true, false);
  // A press alone moves the handle to the pointer, treated as a drag with no movement.
  OnMouseDrag(x, y, 0.f, 0.f, mod);
}

void IVXYPadControl::OnMouseUp(float, float, const IMouseMod&)
{
  if (mStyle.hideCursor && GetUI()) GetUI()->HideMouseCursor(false, true);
  mMouseDown = false;
  SetDirty(true);
}

// The pointer's place in the whole control rectangle, label included, gives both values.
void IVXYPadControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  if (NVals() < 2) return;
  const IRECT& r = mRECT;
  // Keeps both values within 0 to 1 when a drag leaves the control.
  x = std::clamp(x, r.L, r.R);
  y = std::clamp(y, r.T, r.B);
  SetValue((x - r.L) / r.W(), 0);
  // Flipped so that the top gives 1: y = 50 in a height of 200 gives 0.75.
  SetValue(1. - (y - r.T) / r.H(), 1);
  // Called once both slots are set, so the pair is reported together.
  SetDirty(true);
}

}  // namespace ideck::icanvas
