// The editor's bitmap controls but the switches (IHMSwitchControl.cpp): knobs with their
// value text, the tempo knob and its digits, the learn switch, the push buttons, the slider
// and the digit displays.
#include "sources/IHMControls.h"

#include <cmath>

#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_String.h"
#include "sources/quavermill.h"
#include "sources/quavermill.tags.h"

using namespace ideck::icanvas;
using ideck::IParam;

namespace qmeditor {

// Draws the editor's bitmap controls and turns mouse presses into parameter changes or direct
// calls on the instrument. A control reaches the instrument by casting its editor delegate, and
// gets null when the delegate is of another type, so users of the result test it first. Drawing
// reads the current value, picks a filmstrip frame counted from 1, and places it in rectangles
// worked out once in the constructor. Several constructors widen mRECT past the bitmap so that
// text, digits or a bubble fall inside the drawn area.
Quavermill* InstrumentOf(const IControl& control) { return dynamic_cast<Quavermill*>(control.GetDelegate()); }

const IParam* EditorParam(Quavermill* plug, int index)
{
  // A negative index names no parameter, so callers may pass control identifiers here and test for
  // null.
  if (!plug || index < 0) return nullptr;
  return plug->getParameter(index);
}

double NormalisedValueOf(const IParam& param)
{
  const double n = param.ToNormalized(param.Value());
  // Keeps a conversion that lands slightly outside the range, such as 1.0000001, within what a
  // control value may be.
  return n < 0.0 ? 0.0 : n > 1.0 ? 1.0 : n;
}

}  // namespace qmeditor

using namespace qmeditor;

namespace {

const IText kValueText(28.f, IColor(160, 255, 255, 192), "Roboto-Regular.ttf", kAlignCenter, kVAlignMiddle, 0.f);
const IText kSliderText(28.f, IColor(255, 64, 255, 64), "Roboto-Regular.ttf", kAlignCenter, kVAlignMiddle, 0.f);

int Frame(const IControl& c, const IBitmap& b) { return IBitmapBase::FrameForValue(c.GetValue(0), b.N()); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Knob

IHMKnobControl::IHMKnobControl(float x, float y, int paramIdx, const IBitmap& bitmap)
    : IBKnobControl(x, y, bitmap, paramIdx, kVertical, 4.0)
{
  mHideCursorOnDrag = false;
  const float fw = (float)bitmap.FW(), fh = (float)bitmap.FH();
  mKnobRECT = IRECT(x, y, x + fw, y + fh);
  // A 60 x 60 knob at (100, 200) gets its text at x 92 to 168 and y 262 to 284, so mRECT becomes
  // 92, 200, 168, 284.
  mValueTextRECT = IRECT(x - 8.f, y + fh + 2.f, x + fw + 8.f, y + fh + 24.f);
  mRECT = mKnobRECT.Union(mValueTextRECT);
  // The mouse target stays the knob, although the drawn area now includes the text.
  mTargetRECT = mKnobRECT;
  mText = kValueText;
}

Quavermill* IHMKnobControl::Instrument() const
{
  // Looked up on first use and then kept; while the result is null, the next call tries again.
  if (!mPlug) mPlug = InstrumentOf(*this);
  return mPlug;
}

void IHMKnobControl::OnInit()
{
  // Without an instrument or parameter the control keeps the value it had.
  if (const IParam* p = EditorParam(Instrument(), GetParamIdx(0))) SetValue(NormalisedValueOf(*p), 0);
}

const IParam* IHMKnobControl::GetParam(int valIdx) const
{
  const int index = GetParamIdx(valIdx);
  // Indexes from kNumParams up are resolved by the instrument; lower ones go through the base's
  // own lookup.
  if (index > Quavermill::kNumParams - 1) return EditorParam(Instrument(), index);
  return IControl::GetParam(valIdx);
}

void IHMKnobControl::SetDirty(bool push, int valIdx)
{
  // The base's work without the action function.
  IControlActionFunc action = std::move(mActionFunc);
  // Moving from a function object does not guarantee that it is left empty, so it is cleared
  // before the base runs. The action is put back afterwards.
  mActionFunc = nullptr;
  IBKnobControl::SetDirty(push, valIdx);
  mActionFunc = std::move(action);
}

void IHMKnobControl::Draw(ICanvas& g)
{
  g.DrawBitmap(mBitmap, mKnobRECT, Frame(*this, mBitmap), &mBlend);
  const IParam* p = GetParam(0);
  // A knob without a parameter still shows its bitmap, just no text.
  if (!p) return;
  KIT_String text;
  p->GetDisplayWithLabel(text, true);
  // Never dimmed: the text is drawn without the control's blend.
  if (text.GetLength() > 0) g.DrawText(mText, text.Get(), mValueTextRECT);
}

// ---------------------------------------------------------------------------------------
// Tempo

IHMTempoControl::IHMTempoControl(float x, float y, int paramIdx, const IBitmap& knob, const IBitmap& digits)
    : IHMKnobControl(x, y, paramIdx, knob), mDigits(digits)
{
  const float k = x + (float)knob.FW(), right = k + 92.f;
  // Extends the drawn area over the digits; the mouse target set by the knob constructor is
  // unchanged.
  mRECT.R = right;
  // With a 60 pixel knob at x = 100, k is 160 and the digits start at 190, 210 and 230. All three
  // share the right edge, 252.
  for (int i = 0; i < 3; ++i) mDigitRECTs[i] = IRECT(k + 30.f + 20.f * (float)i, y + 26.f, right, y + 54.f);
}

void IHMTempoControl::Draw(ICanvas& g)
{
  g.DrawBitmap(mBitmap, mKnobRECT, Frame(*this, mBitmap));
  Quavermill* plug = Instrument();
  const double tempo = plug ? plug->getTempo() : 0.0;
  // The digits below need n in 0 to 999, since the hundreds are not reduced modulo 10.
  const int n = Quavermill::shownTempo(tempo);
  // Frame 1 is the digit 0, hence the + 1: a tempo of 128 draws frames 2, 3 and 9.
  g.DrawBitmap(mDigits, mDigitRECTs[0], n / 100 + 1);
  g.DrawBitmap(mDigits, mDigitRECTs[1], (n / 10) % 10 + 1);
  g.DrawBitmap(mDigits, mDigitRECTs[2], n % 10 + 1);
}

// ---------------------------------------------------------------------------------------
// MIDI learn switch

IHMSwitchMidiLearn::IHMSwitchMidiLearn(float x, float y, const IBitmap& bitmap)
    : IBSwitchControl(x, y, bitmap, kIdLearn)
{}

void IHMSwitchMidiLearn::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  Quavermill* plug = InstrumentOf(*this);
  if (!plug) return;
  const Quavermill::SeqStatus& seq = plug->pollSeqStatus();
  // Learn mode can be neither switched nor swapped while the sequencer plays or records.
  if (seq.playing || seq.recording) return;
  if (mod.L)
  {
    // The base handles the press first, because the value read after it decides whether the mode
    // is being entered or left.
    IBSwitchControl::OnMouseDown(x, y, mod);
    if (mLearn)
      plug->doMidiLearn(GetValue(0) > 0.0);
    else
      plug->doMidiUnlearn(GetValue(0) > 0.0);
  }
  else if (mod.R && GetValue(0) == 0.0 && GetUI())
  {
    // Reached only while the switch is off, so the kind of learning cannot change in the middle of
    // a session.
    mLearn = !mLearn;
    mBitmap = GetUI()->LoadBitmap(mLearn ? "learn.png" : "unlearn.png", 2);
    SetDirty(true, -1);
  }
}

void IHMSwitchMidiLearn::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IBSwitchControl::OnMouseOver(x, y, mod);
  if (GetUI()) GetUI()->SetMouseCursor(kHand);
}

void IHMSwitchMidiLearn::OnMouseOut()
{
  IBSwitchControl::OnMouseOut();
  if (GetUI()) GetUI()->SetMouseCursor(kArrow);
}

// ---------------------------------------------------------------------------------------
// Push buttons

IHMUtilityKick::IHMUtilityKick(float x, float y, int identifier, const IBitmap& bitmap)
    : IButtonControlBase(FrameRectAt(x, y, bitmap), nullptr), IBitmapBase(bitmap), mIdentifier(identifier)
{
  AttachIControl(this);
}

void IHMUtilityKick::OnInit() { mPlug = InstrumentOf(*this); }

void IHMUtilityKick::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  IButtonControlBase::OnMouseDown(x, y, mod);
  // mPlug is set in OnInit; without it the button still shows the press but does nothing.
  if (!mPlug) return;
  const int current = mPlug->GetCurrentPresetIdx();
  switch (mIdentifier)
  {
    case kIdReset:
      if (mPlug->isMidiLearnActive())
        mPlug->setMidiLearnParam(-kIdReset);
      else
        mPlug->seqReset();
      break;
    // Stepping wraps at both ends: with 64 programs, next from 63 gives 0 and previous from 0
    // gives 63.
    case kIdNextProgram: mPlug->changePreset(current >= Quavermill::kNumPrograms - 1 ? 0 : current + 1); break;
    case kIdPrevProgram: mPlug->changePreset(current < 1 ? Quavermill::kNumPrograms - 1 : current - 1); break;
    default: break;
  }
}

void IHMUtilityKick::OnMouseUp(float, float, const IMouseMod&)
{
  // Drops the value back to rest so that the released frame is drawn.
  SetValue(0.0, 0);
  SetDirty(true, -1);
}

void IHMUtilityKick::Draw(ICanvas& g) { DrawBitmap(g); }

IHMButtonKick::IHMButtonKick(float x, float y, int paramIdx, const IBitmap& off, const IBitmap& on)
    : IBButtonControl(x, y, off, nullptr), mOff(off), mOn(on), mParamIdx(paramIdx)
{}

void IHMButtonKick::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  IBButtonControl::OnMouseDown(x, y, mod);
  mPressed = true;
}

void IHMButtonKick::OnMouseUp(float, float, const IMouseMod&)
{
  mPressed = false;
  // The parameter is read at release, so the toggle starts from its value then, not from the one
  // at the press.
  const IParam* p = GetDelegate() ? GetDelegate()->GetParam(mParamIdx) : nullptr;
  // Anything from 0.5 up counts as on: 0.5 is sent as 0, 0.3 as 1.
  if (p && GetDelegate()) GetDelegate()->SendParameterValueFromUI(mParamIdx, p->Value() >= 0.5 ? 0.0 : 1.0);
  // The new value has already gone through the delegate, so nothing is pushed here.
  SetDirty(false, -1);
}

void IHMButtonKick::setOn(bool overrideOn, bool overrideState)
{
  // With overrideOn true, Draw shows overrideState and ignores the parameter; false hands the
  // picture back to the parameter.
  mOverrideOn = overrideOn;
  mOverrideState = overrideState;
  SetDirty(true, -1);
}

void IHMButtonKick::Draw(ICanvas& g)
{
  bool on = mOverrideState;
  if (!mOverrideOn)
  {
    const IParam* p = GetDelegate() ? GetDelegate()->GetParam(mParamIdx) : nullptr;
    on = p && p->Value() >= 0.5;
  }
  // The parameter or override picks the bitmap, and the mouse button picks the frame within it.
  g.DrawBitmap(on ? mOn : mOff, mRECT, mPressed ? 2 : 1);
}

// ---------------------------------------------------------------------------------------
// Slider

IHMSliderControl::IHMSliderControl(float x, float y, float length, const IBitmap& handle, int paramIdx)
    : IBSliderControl(x, y, length, handle, IBitmap(), paramIdx, kHorizontal, 1.0)
{
  mHideCursorOnDrag = false;
  mText = kSliderText;
  // The track's edges are saved before mRECT grows, as Draw places the handle by them.
  mLeft = mRECT.L;
  mRight = mRECT.R;
  mTop = mRECT.T;
  const float h = mRECT.H();
  mBubbleRECT = IRECT(mRECT.L, mRECT.T - h, mRECT.R, mRECT.B - h);
  // Has to come after the bubble is placed. With a track at y 100 to 120, the bubble takes 80 to
  // 100 and mRECT then starts at 80, while mTop stays 100.
  mRECT.T -= h;
}

void IHMSliderControl::OnInit() { mPlug = InstrumentOf(*this); }

void IHMSliderControl::Draw(ICanvas& g)
{
  if (GetMouseIsOver())
  {
    g.FillRoundRect(IColor(160, 64, 64, 64), mBubbleRECT, 5.f);
    if (const IParam* p = GetParam(0))
    {
      KIT_String text;
      p->GetDisplay(p->Value(), false, text, true);
      g.DrawText(mText, text.Get(), mBubbleRECT);
    }
  }
  const float fw = (float)mBitmap.FW(), fh = (float)mBitmap.FH();
  // The travel is the track less the handle's width, so the handle stays inside at both ends. For
  // a track from 200 to 400 and a handle 20 wide, 0.5 gives 290 and 1 gives 380.
  const float a = mLeft + (mRight - mLeft - fw) * (float)GetValue(0);
  g.DrawBitmap(mBitmap, IRECT(a, mTop + 1.f, a + fw, mTop + 1.f + fh), 1, &mBlend);
}

// ---------------------------------------------------------------------------------------
// Digits and step numbers

IHMDigitsControl::IHMDigitsControl(const IRECT& bounds, const IBitmap& digits, int paramIdx)
    : IControl(bounds, paramIdx), mDigits(digits)
{
  mDisablePrompt = false;
  // Truncated so that the units digit starts a whole number of pixels from the left edge: 20 for a
  // width of 41.
  const float h = std::trunc(bounds.W() / 2.f);
  mTensRECT = IRECT(bounds.L + 2.f, bounds.T, bounds.R + h, bounds.B);
  mUnitsRECT = IRECT(bounds.L + h, bounds.T, bounds.R, bounds.B);
}

void IHMDigitsControl::Draw(ICanvas& g)
{
  // 7 draws frames 1 and 8, so the leading zero shows. setNumber does not check its argument; the
  // digits hold for 0 to 99.
  g.DrawBitmap(mDigits, mTensRECT, mNumber / 10 + 1);
  g.DrawBitmap(mDigits, mUnitsRECT, mNumber % 10 + 1);
}

IHMStepControl::IHMStepControl(const IRECT& bounds, const IBitmap& digits, int index)
    : IHMDigitsControl(bounds, digits, index)
{
  const int h = (int)std::trunc(bounds.W() / 2.f);
  // Starts about a quarter of the width in, to centre the single mark: a width of 41 gives 20,
  // then 10, so the mark begins at L + 12.
  mSkipRECT = IRECT(bounds.L + 2.f + (float)(h / 2), bounds.T, bounds.R + (float)h, bounds.B);
}

void IHMStepControl::OnMouseDown(float, float, const IMouseMod&)
{
  // Flips between 0 and 1; the push that follows passes the change on.
  SetValue(1.0 - GetValue(0), 0);
  SetDirty(true, -1);
}

void IHMStepControl::Draw(ICanvas& g)
{
  if (GetValue(0) >= 0.5)
    g.DrawBitmap(mDigits, mSkipRECT, 11);
  else
    IHMDigitsControl::Draw(g);
}
