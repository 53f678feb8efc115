// The vector tab switch and radio buttons: one button per state laid along the widget, a
// click selects the state under it, and each button shows its label.
#include "ICanvas/Controls/IVTabSwitchControl.h"

#include <algorithm>

#include "ICanvas/Controls/IVSwitchControl.h"
#include "ICanvas/ICanvas.h"
#include "IDeck/IDeckParameter.h"

namespace ideck::icanvas {

// ---- tab switch ----

IVTabSwitchControl::IVTabSwitchControl(const IRECT& bounds, int paramIdx, const std::vector<const char*>& options,
                                       const char* label, const IVStyle& style, EVShape shape, EDirection direction)
    : ISwitchControlBase(bounds, paramIdx, SplashClickActionFunc, (int)options.size()),
      IVectorBase(style),
      mDirection(direction)
{
  // Tab labels are copied here, but the state count has already gone to the base as
  // options.size(). An empty list therefore passes 0 states and leaves mTabLabels empty, which is
  // what makes OnInit read the labels from the parameter.
  SetUp(options, label, shape);
}

// The parameter index is fixed at -1, so this form reports through the given action instead of a
// bound parameter.
IVTabSwitchControl::IVTabSwitchControl(const IRECT& bounds, IControlActionFunc action,
                                       const std::vector<const char*>& options, const char* label, const IVStyle& style,
                                       EVShape shape, EDirection direction)
    : ISwitchControlBase(bounds, -1, std::move(action), (int)options.size()), IVectorBase(style), mDirection(direction)
{
  SetUp(options, label, shape);
}

void IVTabSwitchControl::SetUp(const std::vector<const char*>& options, const char* label, EVShape shape)
{
  // A null option becomes an empty string instead of being skipped, because label k belongs to
  // button k and a gap would shift all later labels.
  for (const char* o : options) mTabLabels.emplace_back(o ? o : "");
  mShape = shape;
  mStyle.valueText.mAlign = kAlignCenter;
  mStyle.valueText.mVAlign = kVAlignMiddle;
  // Copied only after both alignments are set, so that mText and the style's value text agree.
  mText = mStyle.valueText;
  AttachIControl(this, label);
}

// Rounds to the nearest state: with 4 states a value of 0.34 gives 3 * 0.34 + 0.5 = 1.52, so state
// 1.
int IVTabSwitchControl::SelectedIndex() const { return SelectedState(GetValue(), mNumStates); }

void IVTabSwitchControl::OnInit()
{
  // The base goes first, since the loop below relies on mNumStates.
  ISwitchControlBase::OnInit();
  const IParam* p = GetParam(0);
  if (!p) return;
  // Options given to the constructor win; the parameter's display texts fill in only when there
  // are none. The parameter is asked for state numbers 0 to mNumStates - 1, not for normalised
  // values.
  if (mTabLabels.empty())
    for (int i = 0; i < mNumStates; ++i)
    {
      const char* t = p->GetDisplayText((double)i);
      mTabLabels.emplace_back(t ? t : "");
    }
  // The parameter's name is a fallback and never replaces a label that was given.
  if (mLabelStr.empty()) mLabelStr = p->GetName();
}

void IVTabSwitchControl::OnResize()
{
  SetTargetRECT(MakeRects(mRECT, false));
  mMouseIsOver = false;
  // Rebuilt from nothing on each resize, since the loop appends. Entry i is the area of state i,
  // an order that drawing, hit testing and clicking all depend on.
  mButtons.clear();
  for (int i = 0; i < mNumStates; ++i) mButtons.push_back(mWidgetBounds.SubRect(mDirection, mNumStates, i));
  SetDirty(false);
}

// A linear search in state order, so the lower state wins if two areas contain the point. IsHit,
// OnMouseDown and OnMouseOver all go through this virtual method, so an override changes the three
// together.
int IVTabSwitchControl::GetButtonForPoint(float x, float y) const
{
  for (size_t i = 0; i < mButtons.size(); ++i)
    if (mButtons[i].Contains(x, y)) return (int)i;
  return -1;
}

// Only the buttons take the mouse; a point on the label outside them is not a hit.
bool IVTabSwitchControl::IsHit(float x, float y) const { return GetButtonForPoint(x, y) >= 0; }

void IVTabSwitchControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  const int k = GetButtonForPoint(x, y);
  // The inverse of SelectedState: button 2 of 4 stores 2/3, which reads back as 3 * 2/3 + 0.5 =
  // 2.5, so state 2. A single button stores 0, which avoids dividing by zero.
  if (k >= 0) SetValue(mNumStates > 1 ? (double)k / (mNumStates - 1) : 0.);
  SetDirty(true);
}

void IVTabSwitchControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  mMouseOverButton = GetButtonForPoint(x, y);
  ISwitchControlBase::OnMouseOver(x, y, mod);
  // Hover changes only the look, so the redraw is requested without a push.
  SetDirty(false);
}

void IVTabSwitchControl::OnMouseOut()
{
  // No button has index -1, so none is drawn as hovered.
  mMouseOverButton = -1;
  ISwitchControlBase::OnMouseOut();
  SetDirty(false);
}

void IVTabSwitchControl::Draw(ICanvas& g)
{
  DrawBackground(g, mRECT);
  DrawLabel(g);
  DrawWidget(g);
}

void IVTabSwitchControl::DrawWidget(ICanvas& g)
{
  const int s = SelectedIndex(), n = (int)mButtons.size();
  for (int k = 0; k < n; ++k)
  {
    // The last position is tested before the first, so the order of these tests matters when there
    // is one tab. Three tabs give Start, Mid, End.
    const ETabSegment segment = k == n - 1 ? End : k == 0 ? Start : Mid;
    const bool disabled = IsDisabled() || GetStateDisabled(k);
    const IRECT& r = mButtons[(size_t)k];
    DrawButton(g, r, k == s, k == mMouseOverButton, segment, disabled);
    // There can be fewer labels than buttons; a button beyond the last label is drawn without
    // text.
    if (k < (int)mTabLabels.size())
      DrawButtonText(g, r, k == s, k == mMouseOverButton, segment, disabled, mTabLabels[(size_t)k].c_str());
  }
}

void IVTabSwitchControl::DrawButton(ICanvas& g, const IRECT& r, bool pressed, bool mouseOver, ETabSegment segment,
                                    bool disabled)
{
  const bool row = mDirection == kHorizontal;
  switch (mShape)
  {
    case kShapeAllRounded:
      // The last four arguments pick the rounded corners. A row uses the first two and a column
      // the second and fourth, the same for each button whatever its segment.
      if (row)
        DrawPressableRectangle(g, r, pressed, mouseOver, disabled, true, true, false, false);
      else
        DrawPressableRectangle(g, r, pressed, mouseOver, disabled, false, true, false, true);
      break;
    case kShapeEndsRounded:
      // Only the outer buttons round: in a row of three, Start sets the first flag, End the
      // second, and Mid passes four false flags.
      if (row)
        DrawPressableRectangle(g, r, pressed, mouseOver, disabled, segment == Start, segment == End, false, false);
      else
        DrawPressableRectangle(g, r, pressed, mouseOver, disabled, false, segment == Start, false, segment == End);
      break;
    // Other shapes are drawn whole and ignore the segment.
    default: DrawPressableShape(g, mShape, r, pressed, mouseOver, disabled); break;
  }
}

// The state arguments are unused here, so text looks the same on selected, hovered and plain tabs;
// they are there for overrides.
void IVTabSwitchControl::DrawButtonText(ICanvas& g, const IRECT& r, bool, bool, ETabSegment, bool, const char* text)
{
  if (!text || !*text) return;
  const IBlend blend = ControlBlend();
  g.DrawText(mStyle.valueText, text, r, &blend);
}

const char* IVTabSwitchControl::GetSelectedLabelStr() const
{
  const int s = SelectedIndex();
  // The pointer refers to a string held in mTabLabels, so it is valid only while that label is
  // unchanged.
  return s >= 0 && s < (int)mTabLabels.size() ? mTabLabels[(size_t)s].c_str() : "";
}

// ---- radio buttons ----

IVRadioButtonControl::IVRadioButtonControl(const IRECT& bounds, int paramIdx,
                                           std::initializer_list<const char*> options, const char* label,
                                           const IVStyle& style, EVShape shape, EDirection direction, float buttonSize)
    : IVTabSwitchControl(bounds, paramIdx, options, label, style, shape, direction),
      mButtonSize(buttonSize),
      mTextOffset(3.f * buttonSize)
{
  // Must follow the base constructor, whose SetUp centres the text; here the text has to start
  // beside the button.
  AlignNear();
}

IVRadioButtonControl::IVRadioButtonControl(const IRECT& bounds, IControlActionFunc action,
                                           std::initializer_list<const char*> options, const char* label,
                                           const IVStyle& style, EVShape shape, EDirection direction, float buttonSize)
    : IVTabSwitchControl(bounds, std::move(action), options, label, style, shape, direction),
      mButtonSize(buttonSize),
      mTextOffset(3.f * buttonSize)
{
  AlignNear();
}

void IVRadioButtonControl::AlignNear()
{
  mStyle.valueText.mAlign = kAlignNear;
  mStyle.valueText.mVAlign = kVAlignMiddle;
  // SetUp copied the centred style into mText, so the copy is made again.
  mText = mStyle.valueText;
}

// Replaces the tab drawing: the cells in mButtons stay the click areas, while the visible button
// is a small square inside each. Text is drawn directly, so DrawButtonText is not called.
void IVRadioButtonControl::DrawWidget(ICanvas& g)
{
  const int s = SelectedIndex();
  const float b = std::max(1.f, mButtonSize);
  const IBlend blend = ControlBlend();
  for (int k = 0; k < (int)mButtons.size(); ++k)
  {
    const IRECT& cell = mButtons[(size_t)k];
    // The button is centred in the space before the text. With a size of 10 the offset is 30, so
    // the button spans 10 to 20 from the cell's left edge and the text starts at 30.
    const float cx = cell.L + mTextOffset / 2.f, cy = cell.MH();
    const IRECT button(cx - b / 2.f, cy - b / 2.f, cx + b / 2.f, cy + b / 2.f);
    // Each button stands alone, so all pass Mid and get no end rounding.
    DrawButton(g, button, k == s, k == mMouseOverButton, Mid, IsDisabled() || GetStateDisabled(k));
    if (k >= (int)mTabLabels.size()) continue;
    // A copy, so that the colour chosen for this entry does not leak into the shared style.
    IText text = mStyle.valueText;
    text.mFGColor = GetColor(k == s ? kPR : kX1);
    g.DrawText(text, mTabLabels[(size_t)k].c_str(), IRECT(cell.L + mTextOffset, cell.T, cell.R, cell.B), &blend);
  }
}

}  // namespace ideck::icanvas
