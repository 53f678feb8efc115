// IVectorBase: the colour set and style defaults, the layout of widget, label and value
// rectangles, and the background, label and value drawing of vector controls.
#include "ICanvas/IVectorBase.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

IColor GetDefaultIVColor(EVColor role)
{
  // The order must follow EVColor, since the role is used directly as the index.
  static const IColor defaults[kNumVColors] = {DEFAULT_BGCOLOR, DEFAULT_FGCOLOR, DEFAULT_PRCOLOR,
                                               DEFAULT_FRCOLOR, DEFAULT_HLCOLOR, DEFAULT_SHCOLOR,
                                               DEFAULT_X1COLOR, DEFAULT_X2COLOR, DEFAULT_X3COLOR};
  return role >= 0 && role < kNumVColors ? defaults[role] : IColor();
}

IVColorSpec::IVColorSpec(std::initializer_list<IColor> colors)
{
  // The index carries over from the first loop to the second: with two colours listed, kBG and kFG
  // are taken from the list and the defaults start at kPR.
  int i = 0;
  for (const IColor& c : colors)
    if (i < kNumVColors) mColors[i++] = c;
  for (; i < kNumVColors; ++i) mColors[i] = GetDefaultIVColor((EVColor)i);
}

const IVColorSpec DEFAULT_COLOR_SPEC{DEFAULT_BGCOLOR, DEFAULT_FGCOLOR, DEFAULT_PRCOLOR,
                                     DEFAULT_FRCOLOR, DEFAULT_HLCOLOR, DEFAULT_SHCOLOR,
                                     DEFAULT_X1COLOR, DEFAULT_X2COLOR, DEFAULT_X3COLOR};
const IVStyle DEFAULT_STYLE{};

// ---- base ----

IVectorBase::IVectorBase(const IVStyle& style, bool labelInWidget, bool valueInWidget)
    : mLabelInWidget(labelInWidget), mValueInWidget(valueInWidget)
{
  // Called here, the base's own SetStyle runs: the derived part does not exist yet.
  IVectorBase::SetStyle(style);
}

void IVectorBase::AttachIControl(IControl* control, const char* label)
{
  // Until this is set, ControlBlend answers a default blend, ControlIsAnimating answers false and
  // texts measure as zero.
  mControl = control;
  mLabelStr = label ? label : "";
}

void IVectorBase::SetStyle(const IVStyle& style)
{
  // The copy comes before the hook, so an override of OnStyleChanged already sees the new style.
  mStyle = style;
  OnStyleChanged();
}

IBlend IVectorBase::ControlBlend() const { return mControl ? mControl->GetBlend() : IBlend(); }

// Any animation on the control counts, not just the splash; the pressed shapes use this to decide
// whether to draw the splash.
bool IVectorBase::ControlIsAnimating() const { return mControl && mControl->GetAnimationFunction(); }

void IVectorBase::DrawBackground(ICanvas& g, const IRECT& r)
{
  const IBlend blend = ControlBlend();
  g.FillRect(GetColor(kBG), r, &blend);
}

void IVectorBase::DrawLabel(ICanvas& g)
{
  if (mLabelBounds.H() == 0.f || !mStyle.showLabel || mLabelStr.empty()) return;
  const IBlend blend = ControlBlend();
  g.DrawText(mStyle.labelText, mLabelStr.c_str(), mLabelBounds, &blend);
}

void IVectorBase::DrawValue(ICanvas& g, bool mouseOver)
{
  // The highlight is filled before the text so that the value stays readable on top, and it does
  // not depend on showValue.
  if (mouseOver) g.FillRect(COLOR_TRANSLUCENT, mValueBounds);
  if (!mStyle.showValue) return;
  const IBlend blend = ControlBlend();
  g.DrawText(mStyle.valueText, mValueStr.c_str(), mValueBounds, &blend);
}

// ---- layout ----

IRECT IVectorBase::GetAdjustedHandleBounds(IRECT r) const
{
  // Half the thickness, because the stroke is centred on the edge and its outer half would
  // otherwise fall outside r.
  if (mStyle.drawFrame) r = r.GetPadded(-mStyle.frameThickness / 2.f);
  if (mStyle.drawShadows)
  {
    // The shadow is the handle moved right and down, so the right and bottom need room; the left
    // inset keeps the handle centred across, and the top stays. With the default style, a 100 by
    // 50 area at the origin gives 3.5 to 96.5 across and 0.5 to 46.5 down, and the shadow ends at
    // 99.5 and 49.5.
    r.L += mStyle.shadowOffset;
    r.R -= mStyle.shadowOffset;
    r.B -= mStyle.shadowOffset;
  }
  return r;
}

namespace {
// Width and height of str in a text style, measured by the control's graphics context.
void Measure(IControl* control, const IText& text, const std::string& str, float& w, float& h)
{
  // Zeroes are the answer for an unattached control or an empty text, so the layout can still run
  // before there is a graphics context.
  w = h = 0.f;
  ICanvas* g = control ? control->GetUI() : nullptr;
  if (!g || str.empty()) return;
  IRECT r;
  g->MeasureText(text, str.c_str(), r);
  w = r.W();
  h = r.H();
}
}  // namespace

IRECT IVectorBase::MakeRects(const IRECT& parent, bool hasHandle)
{
  // The order matters: the label is cut from the parent first, the value is placed in what
  // remains, and the widget comes last. Labels and values drawn inside the widget take its final
  // rectangle at the end.
  IRECT clickable = parent;
  const float f = mStyle.widgetFraction;
  if (!mLabelInWidget)
  {
    mLabelBounds = IRECT();
    if (mStyle.showLabel && !mLabelStr.empty())
    {
      float tw, th;
      Measure(mControl, mStyle.labelText, mLabelStr, tw, th);
      IRECT strip;
      switch (mStyle.labelPosition)
      {
        case kLabelBottom: strip = parent.GetFromBottom(th); break;
        case kLabelLeft: strip = parent.GetFromLeft(tw); break;
        case kLabelRight: strip = parent.GetFromRight(tw); break;
        default: strip = parent.GetFromTop(th); break;
      }
      // The label box has the size of the text, centred in its strip, and is at least 1 wide. When
      // nothing could be measured it becomes 1 by 1, not empty.
      const float w = std::max(1.f, tw), h = th > 0.f ? th : w;
      const float l = strip.MW() - w / 2.f, t = strip.MH() - h / 2.f;
      mLabelBounds = IRECT(l, t, l + w, t + h);
    }
    if (!mLabelBounds.Empty())
    {
      // The side that holds the label gives up the label's size. A 40 by 12 label on top of a 100
      // by 80 parent at the origin lies at 30 to 70 across, and the clickable area starts at 12.
      switch (mStyle.labelPosition)
      {
        case kLabelBottom: clickable.B = parent.B - mLabelBounds.H(); break;
        case kLabelLeft: clickable.L = parent.L + mLabelBounds.W(); break;
        case kLabelRight: clickable.R = parent.R - mLabelBounds.W(); break;
        default: clickable.T = parent.T + mLabelBounds.H(); break;
      }
    }
  }

  if (!mStyle.showValue || mValueInWidget)
    mWidgetBounds = clickable.GetScaledAboutCentre(f);
  else
  {
    float tw = 0.f, th = 0.f;
    Measure(mControl, mStyle.valueText, mValueStr, tw, th);
    // vw is half the width of the value box, since it is laid off on both sides of the centre: a
    // text 50 wide gives 33, so a box 66 wide.
    const float vw = tw * mValueDisplayFrac, cx = clickable.MW(), cy = clickable.MH();
    IRECT widget = clickable;
    // A value at the top or bottom takes its height from the widget; one in the middle lies over
    // the widget and takes nothing.
    switch (mStyle.valueText.mVAlign)
    {
      case kVAlignTop:
        mValueBounds = IRECT(cx - vw, clickable.T, cx + vw, clickable.T + th);
        widget.T += th;
        break;
      case kVAlignBottom:
        mValueBounds = IRECT(cx - vw, clickable.B - th, cx + vw, clickable.B);
        widget.B -= th;
        break;
      default: mValueBounds = IRECT(cx - vw, cy - th / 2.f, cx + vw, cy + th / 2.f); break;
    }
    mWidgetBounds = widget.GetScaledAboutCentre(f);
  }

  // This replaces the widget rectangle found above. It starts from the clickable area, so a handle
  // does not shrink for the value, which then lies over it.
  if (hasHandle) mWidgetBounds = GetAdjustedHandleBounds(clickable).GetScaledAboutCentre(f);
  if (mLabelInWidget) mLabelBounds = mWidgetBounds;
  if (mValueInWidget) mValueBounds = mWidgetBounds;
  // Only the label has been cut from this area: the value strip and the margin left by
  // widgetFraction remain clickable.
  return clickable;
}

}  // namespace ideck::icanvas
