// IVGroupControl: bounds from a group of controls, the caption's place on the top edge, and
// the frame drawn as one open path that leaves a gap for the caption.
#include "ICanvas/Controls/IVGroupControl.h"

#include <algorithm>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

IVGroupControl::IVGroupControl(const IRECT& bounds, const char* label, float labelOffset, const IVStyle& style,
                               AttachFunc attachFunc, ResizeFunc resizeFunc)
    : IContainerBase(bounds, std::move(attachFunc), std::move(resizeFunc)),
      IVectorBase(style),
      mLabelOffset(labelOffset)
{
  AttachIControl(this, label);
}

IVGroupControl::IVGroupControl(const char* label, const char* groupName, float padL, float padT, float padR, float padB,
                               const IVStyle& style)
    : IContainerBase(IRECT()),
      IVectorBase(style),
      mGroupName(groupName ? groupName : ""),
      mPadL(padL),
      mPadT(padT),
      mPadR(padR),
      mPadB(padB),
      mLabelOffset(10.f)
{
  AttachIControl(this, label);
}

void IVGroupControl::OnInit()
{
  if (!mGroupName.empty()) SetBoundsBasedOnGroup(mGroupName.c_str(), mPadL, mPadT, mPadR, mPadB);
}

void IVGroupControl::SetBoundsBasedOnGroup(const char* groupName, float padL, float padT, float padR, float padB)
{
  mGroupName = groupName ? groupName : "";
  IRECT u;
  if (ICanvas* g = GetUI())
    g->ForControlInGroup(mGroupName.c_str(), [&](IControl* c) {
      if (c != this && !c->GetRECT().Empty()) u = u.Union(c->GetRECT());
    });
  // A group with no control in it leaves the rectangle as it was.
  if (!u.Empty()) mRECT = IRECT(u.L - padL, u.T - padT, u.R + padR, u.B + padB);
  OnResize();
}

float IVGroupControl::CornerRadius() const
{
  return std::min(mWidgetBounds.W(), mWidgetBounds.H()) * 0.5f * mStyle.roundness;
}

// The frame's top edge runs through the middle of the caption, which sits near the left
// corner, widened by its padding.
void IVGroupControl::OnResize()
{
  SetTargetRECT(MakeRects(mRECT));
  mMouseIsOver = false;
  const float ft = mStyle.frameThickness;
  mWidgetBounds.T -= (mLabelBounds.H() + ft) / 2.f;
  if (!mLabelBounds.Empty())
  {
    const float w = mLabelBounds.W() + 2.f * mLabelPadding;
    const float l = mRECT.L + ft + mLabelOffset + CornerRadius();
    mLabelBounds.L = l;
    mLabelBounds.R = l + w;
  }
  IContainerBase::OnResize();
  SetDirty(false);
}

void IVGroupControl::Draw(ICanvas& g)
{
  DrawLabel(g);
  DrawWidget(g);
}

void IVGroupControl::DrawWidget(ICanvas& g)
{
  const IRECT& w = mWidgetBounds;
  const float h = mStyle.frameThickness / 2.f, cr = CornerRadius();
  const bool gap = !mLabelBounds.Empty();
  const float gs = gap ? mLabelBounds.L : mRECT.MW(), ge = gap ? mLabelBounds.R : mRECT.MW();
  g.PathClear();
  g.PathMoveTo(ge, w.T + h);
  g.PathArc(w.R - cr - h, w.T + cr + h, cr, 0.f, 90.f);
  g.PathArc(w.R - cr - h, w.B - cr - h, cr, 90.f, 180.f);
  g.PathArc(w.L + cr + h, w.B - cr - h, cr, 180.f, 270.f);
  g.PathArc(w.L + cr + h, w.T + cr + h, cr, 270.f, 360.f);
  g.PathLineTo(gs, w.T + h);
  g.PathStroke(IPattern(GetColor(mStyle.drawShadows ? kSH : kFR)), mStyle.frameThickness);
}

}  // namespace ideck::icanvas
